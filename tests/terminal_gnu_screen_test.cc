// The dialogue in a real GNU screen window, with a tmux pane as the terminal
// GNU screen runs in. GNU screen writes the body of a control string it does
// not know to that terminal as text, so the program asks it nothing of the
// kind: the window, read back with screen's own hardcopy, holds the dialogue
// as any terminal would, and the terminal outside shows no stray text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

constexpr int kRows = 25;

bool GnuScreenInstalled() { return RunCommand({"sh", "-c", "command -v screen"}).status == 0; }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One GNU screen session of its own: its sockets in a folder of its own, no
// configuration but its defaults, everything its window's programs write
// logged. It is ended with the test, since killing the terminal it runs in
// would only detach it.
class GnuScreen {
 public:
  GnuScreen() : name_("tovek-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions_)) {
    // GNU screen takes a folder for its sockets that only its owner may enter.
    ::chmod(sockets_.path().c_str(), 0700);
  }
  ~GnuScreen() { Command({"quit"}); }
  GnuScreen(const GnuScreen&) = delete;
  GnuScreen& operator=(const GnuScreen&) = delete;

  // Starts the run in a window; TMUX is dropped, as in a GNU screen started
  // from any other terminal.
  std::string Launcher() const {
    return "env -u TMUX SCREENDIR=" + sockets_.path() + " SYSSCREENRC=/dev/null screen -S " + name_ +
           " -c /dev/null -L -Logfile " + Log();
  }

  // The window's rows as screen's hardcopy has them, trailing blanks dropped.
  std::vector<std::string> Hardcopy() {
    const std::string path = files_.Join("hardcopy");
    Command({"hardcopy", path});
    std::string text;
    // Written by screen's own process once it has taken the command.
    WaitFor([&] {
      text = ReadWhole(path);
      return static_cast<int>(std::count(text.begin(), text.end(), '\n')) >= kRows;
    });
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      while (line.ends_with(' ')) line.pop_back();
      rows.push_back(line);
    }
    return rows;
  }

  // Everything the window's programs wrote, once the log is closed.
  std::string LoggedOutput(const std::string& ending) {
    Command({"log", "off"});
    std::string logged;
    WaitFor([&] {
      logged = ReadWhole(Log());
      return logged.find(ending) != std::string::npos;
    });
    return logged;
  }

 private:
  std::string Log() const { return files_.Join("log"); }
  void Command(std::vector<std::string> command) {
    command.insert(command.begin(), {"env", "SCREENDIR=" + sockets_.path(), "screen", "-S", name_, "-X"});
    RunCommand(command);
  }
  static void WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TmuxSession::kDeadlineMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static inline int sessions_ = 0;
  std::string name_;
  ScratchDir sockets_;
  ScratchDir files_;
};

TEST(TerminalGnuScreen, TheDialogueIsDrawnAndNothingStrayReachesTheTerminalOutside) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  if (!GnuScreenInstalled()) GTEST_SKIP() << "GNU screen is not installed (Debian package screen)";
  ScratchDir dir;
  dir.Write("A.SCH", ScheduleFile({"HEAD", "one abc"}));
  GnuScreen screen;
  TmuxOptions options;
  options.workdir = dir.path();
  options.launcher = screen.Launcher();
  options.height = kRows;
  TmuxSession t(options);
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.TypeReplies({"A.SCH", "abc"});
  // Alt with a key, sent as Esc and the key: a key the editor does not know.
  t.Type("x");
  t.Keys({"M-q"});
  t.Type("yz");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("Are you sure?")) << t.Dump();
  t.Type("Y");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  ASSERT_TRUE(t.WaitForText("strings were replaced.")) << t.Dump();
  const std::vector<std::string> dialogue = {
      "ZEB Schedule File Search and Replace Utility",
      "",
      "Make SURE you have made a backup copy of your file!",
      "",
      "Enter name of schedule file (include .SCH): A.SCH",
      "Search for  : abc",
      "Replace with: xyz",
      "",
      "Are you sure?",
      "Done.",
      " 1 strings were replaced.",
  };
  const std::vector<std::string> window = screen.Hardcopy();
  ASSERT_EQ(window.size(), static_cast<size_t>(kRows)) << t.Dump();
  EXPECT_EQ(std::vector<std::string>(window.begin(), window.begin() + static_cast<long>(dialogue.size())), dialogue);
  // The terminal outside shows the window, and nothing else on any row.
  const std::vector<std::string> outside = t.Rows();
  ASSERT_GE(outside.size(), dialogue.size());
  EXPECT_EQ(std::vector<std::string>(outside.begin(), outside.begin() + static_cast<long>(dialogue.size())), dialogue);
  for (size_t row = dialogue.size(); row < outside.size(); ++row) EXPECT_EQ(outside[row], "") << "row " << row + 1;
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"HEAD", "one xyz"}));
  // Asked where the cursor is, and neither for the cursor style, a control
  // string, nor for the Alt mode, which it neither answers nor passes on.
  const std::string written = screen.LoggedOutput("strings were replaced.");
  EXPECT_NE(written.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(written.find("\x1bP"), std::string::npos);
  EXPECT_EQ(written.find("1036"), std::string::npos);
  EXPECT_EQ(written.find(" q"), std::string::npos) << "a cursor style it would not put back";
}

}  // namespace
}  // namespace tovek::testing_support
