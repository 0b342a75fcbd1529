/*
 * Drives a program in a private tmux server by running tmux client commands and by exchanging
 * small files with a generated shell script. The constructor writes the script and starts it in a
 * pane; the script leaves the process id, terminal settings and exit code in the session's folder,
 * where the wait methods poll for them. Keys go in through send-keys, and the screen comes back
 * through capture-pane and display. The end of a run is known from two signs together, the exit
 * file and a pane title set after the program's last output. EndServer undoes it all, from the
 * destructor or a failed start.
 */
#include "tmux_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "run_support.h"

extern char** environ;

namespace tovek::testing_support {

// The status stays -1 if the program can't be started or is ended by a signal. Standard error is
// not redirected, so a command's complaints show up in the test's own output.
CommandResult RunCommand(const std::vector<std::string>& argv, bool capture) {
  int pipe_fds[2];
  // With O_CLOEXEC neither pipe end leaks into the child; the copy dup2 makes for standard output
  // lacks the flag and survives the exec.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  CommandResult result;
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return result;
  }
  char buffer[4096];
  // Reading to the end comes before waitpid: a child with more output than the pipe holds would
  // block, and waiting for it first would never return. The loop ends because the parent's own
  // write end is already closed.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

// A file that doesn't exist yet reads as empty, which the polling methods take as "not written so
// far".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Two hex digits and a blank for each byte: "\x1b[A" gives "1b 5b 41 ". The cast keeps bytes from
// 80 up from being sign-extended into more digits than the cell holds.
std::string Hex(const std::string& bytes) {
  std::string out;
  char cell[4];
  for (const char c : bytes) {
    std::snprintf(cell, sizeof cell, "%02x", static_cast<unsigned char>(c));
    out += cell;
    out += ' ';
  }
  return out;
}

// The pane's title the script sets once the program has ended. tmux takes in
// what the pane is sent in order, so once the title is this, the screen and
// the recording hold all the program wrote.
constexpr const char* kEndMark = "tovek-run-ended";

// The escape sequence that sets a terminal's title. It must stay byte for byte what the script's
// printf sends, or RawOutput won't find the end.
std::string EndMarkBytes() { return std::string("\x1b]2;") + kEndMark + "\x1b\\"; }

std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

bool TmuxSession::Available() { return RunCommand({"tmux", "-V"}).status == 0; }

// The order matters: the folder and both files must exist before tmux starts, and the recording
// must run before the script gets its go.
TmuxSession::TmuxSession(const TmuxOptions& options) {
  char pattern[] = "/tmp/tovek-tmux-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  state_dir_ = pattern;
  // The server's socket lives in the session's own folder, so removing the
  // folder removes it, and none piles up in tmux's folder for the user.
  socket_ = state_dir_ + "/socket";
  // The temporary stream closes the file at the end of the statement, so tmux finds it complete. A
  // status line would take a row from the pane, and a nonzero escape-time would let tmux hold back
  // an Escape to see what follows.
  std::ofstream(state_dir_ + "/tmux.conf") << "set -g default-terminal " << options.term << "\n"
                                           << "set -g status off\n"
                                           << "set -g escape-time 0\n";
  // The exit file is written last, so once it is there the settings and any leftover input are
  // complete. If the cd fails the script ends without an exit file, and WaitForExit runs to its
  // deadline. Paths are put in single quotes and must not contain one.
  std::ofstream(state_dir_ + "/run.sh")
      // The script's own shell, which ends as the pane's sleep: under a
      // launcher (GNU screen) it is not the pane's own process.
      << "echo $$ > '" << state_dir_ << "/script'\n"
      << (options.record_output ? "while [ ! -e '" + state_dir_ + "/go' ]; do sleep 0.01; done\n" : "") << "cd '"
      << options.workdir << "' || exit 120\n"
      << options.before << "\n"
      << "stty -g > '" << state_dir_
      << "/before'\n"
      // The shell that writes its process id becomes the program.
      << "sh -c 'echo $$ > \"$0\"; exec \"$@\"' '" << state_dir_ << "/pid' '" << TovekBinary() << "' "
      << options.arguments << " " << options.redirection << "\n"
      << "code=$?\n"
      // Sent after everything the program wrote, and taken in by tmux after it.
      << "printf '\\033]2;" << kEndMark << "\\033\\\\'\n"
      << "stty -g > '" << state_dir_
      << "/after'\n"
      // Read as a shell's line editor would: byte by byte, not by lines.
      << (options.read_leftover_input
              ? "stty -icanon min 0 time 5; dd bs=256 count=1 2>/dev/null > '" + state_dir_ + "/leftover'\n"
              : "")
      << "echo $code > '" << state_dir_
      << "/exit'\n"
      // The pane stays as the program left it, so its screen can be read.
      << "exec sleep 3600\n";
  std::vector<std::string> command = {"tmux",
                                      "-S",
                                      socket_,
                                      "-f",
                                      state_dir_ + "/tmux.conf",
                                      "new-session",
                                      "-d",
                                      "-s",
                                      "run",
                                      "-x",
                                      std::to_string(options.width),
                                      "-y",
                                      std::to_string(options.height),
                                      "-e",
                                      "LANG=" + options.locale,
                                      "-e",
                                      "LC_ALL=" + options.locale,
                                      "-e",
                                      "TERM=" + options.term};
  for (const std::string& variable : options.environment) command.insert(command.end(), {"-e", variable});
  // The launcher's words go in front with a blank between: "screen" gives "screen sh
  // <folder>/run.sh", and no launcher gives just "sh <folder>/run.sh".
  command.push_back(options.launcher + (options.launcher.empty() ? "" : " ") + "sh " + state_dir_ + "/run.sh");
  const CommandResult started = RunCommand(command, false);
  if (started.status != 0) {
    // No destructor runs for a constructor that throws.
    EndServer();
    throw std::runtime_error("tmux new-session failed");
  }
  // An answer that is no number gives 0, which EndServer takes as no process to kill.
  pane_pid_ = static_cast<pid_t>(std::atol(Tmux({"display", "-p", "-t", "run", "#{pane_pid}"}).c_str()));
  // The script loops until the go file appears. Creating it after pipe-pane keeps the program's
  // first bytes from being written before the recording is set up.
  if (options.record_output) {
    Tmux({"pipe-pane", "-t", "run", "cat > '" + state_dir_ + "/output'"});
    std::ofstream(state_dir_ + "/go") << "\n";
  }
}

TmuxSession::~TmuxSession() { EndServer(); }

// The folder goes last, since the script's process id is read from it and the kill-server command
// needs the socket in it. Under a launcher the script is a process apart from the pane's, hence
// the two kills.
void TmuxSession::EndServer() {
  if (pane_pid_ > 0) ::kill(pane_pid_, SIGKILL);
  std::ifstream script(state_dir_ + "/script");
  if (pid_t script_pid = 0; script >> script_pid && script_pid > 0) ::kill(script_pid, SIGKILL);
  RunCommand({"tmux", "-S", socket_, "kill-server"});
  // The overload with an error code reports a failed removal instead of throwing, which in the
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(state_dir_, ignored);
}

// The status is dropped: a failed command shows up only as whatever output it gave, often none.
std::string TmuxSession::Tmux(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  return RunCommand(arguments).output;
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> arguments = {"send-keys", "-t", "run"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  Tmux(arguments);
}

// With -l tmux takes the text literally, so "Enter" types five letters instead of pressing the
// key.
void TmuxSession::Type(const std::string& text) { Tmux({"send-keys", "-t", "run", "-l", text}); }

void TmuxSession::TypeReplies(const std::vector<std::string>& replies) {
  for (const std::string& reply : replies) {
    Type(reply);
    Keys({"Enter"});
  }
}

void TmuxSession::Bytes(const std::string& bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", "run", "-H"};
  std::istringstream cells(Hex(bytes));
  for (std::string cell; cells >> cell;) arguments.push_back(cell);
  Tmux(arguments);
}

std::string TmuxSession::PaneTty() {
  std::string tty = Tmux({"display", "-p", "-t", "run", "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

void TmuxSession::WriteToPane(const std::string& bytes) {
  // O_NOCTTY keeps the pane's terminal from becoming the test process's controlling terminal.
  const int fd = ::open(PaneTty().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the pane's terminal");
  const ssize_t put = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (put != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("short write to the pane");
}

// The flag tells WaitForExit to stop asking for the title, which a closed pane can no longer give.
void TmuxSession::ClosePane() {
  Tmux({"kill-pane", "-t", "run"});
  pane_closed_ = true;
}

// Cuts the recording just before the end mark. If the mark never comes, the find yields npos and
// the whole recording so far is returned.
std::string TmuxSession::RawOutput() {
  std::string output;
  WaitUntil([&] {
    output = ReadFile(state_dir_ + "/output");
    return output.find(EndMarkBytes()) != std::string::npos;
  });
  return output.substr(0, output.find(EndMarkBytes()));
}

bool TmuxSession::ShowsTheEndMark() {
  return Tmux({"display", "-p", "-t", "run", "#{pane_title}"}) == std::string(kEndMark) + "\n";
}

std::string TmuxSession::LeftoverInput() const { return ReadFile(state_dir_ + "/leftover"); }

std::vector<std::string> TmuxSession::Rows() {
  std::vector<std::string> rows;
  std::istringstream lines(Tmux({"capture-pane", "-p", "-t", "run"}));
  for (std::string line; std::getline(lines, line);) rows.push_back(Trimmed(line));
  return rows;
}

// Takes a fresh capture at each call, so two calls may see different screens. A row outside the
// capture reads as "", the same as a blank one.
std::string TmuxSession::Row(int row) {
  const std::vector<std::string> rows = Rows();
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return "";
  return rows[static_cast<size_t>(row - 1)];
}

// tmux counts from 0 and gives the column first: "44 4" becomes row 5, column 45. An empty answer
// comes out as row 1, column 1.
PaneCursor TmuxSession::Cursor() {
  std::istringstream answer(Tmux({"display", "-p", "-t", "run", "#{cursor_x} #{cursor_y}"}));
  PaneCursor cursor;
  answer >> cursor.column >> cursor.row;
  ++cursor.column;
  ++cursor.row;
  return cursor;
}

bool TmuxSession::CursorVisible() { return Tmux({"display", "-p", "-t", "run", "#{cursor_flag}"}) == "1\n"; }

// The condition is tried before the clock is looked at, so it runs at least once even with a
// deadline of 0.
bool TmuxSession::WaitUntil(const std::function<bool()>& done, int deadline_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::WaitForRow(int row, const std::string& text) {
  return WaitUntil([&] { return Row(row) == text; });
}

// Rows are joined by newlines, so a text the terminal wrapped over two rows is not found.
bool TmuxSession::WaitForText(const std::string& text) {
  return WaitUntil([&] { return Dump().find(text) != std::string::npos; });
}

bool TmuxSession::WaitForCursor(PaneCursor cursor) {
  return WaitUntil([&] { return Cursor() == cursor; });
}

std::optional<int> TmuxSession::AcknowledgeWith(const std::string& key) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    Keys({key});
    if (const std::optional<int> code = WaitForExit(250)) return code;
  }
  return std::nullopt;
}

// The exit file alone is not enough, since tmux may still be taking in the program's last output;
// the title shows it has caught up.
std::optional<int> TmuxSession::WaitForExit(int deadline_ms) {
  std::optional<int> code;
  WaitUntil(
      [&] {
        // The newline is written last, so without it the number may be cut short, "12" for "128".
        const std::string written = ReadFile(state_dir_ + "/exit");
        if (written.empty() || written.back() != '\n') return false;
        if (!pane_closed_ && !ShowsTheEndMark()) return false;
        code = std::stoi(written);
        return true;
      },
      deadline_ms);
  return code;
}

// The shell writes its id and then becomes the program by exec, which keeps the id. The file can
// therefore be seen a moment before the program itself runs.
std::optional<int> TmuxSession::ProgramPid() {
  std::optional<int> pid;
  WaitUntil([&] {
    const std::string written = ReadFile(state_dir_ + "/pid");
    if (written.empty() || written.back() != '\n') return false;
    pid = std::stoi(written);
    return true;
  });
  return pid;
}

std::string TmuxSession::SettingsNow() { return RunCommand({"stty", "-F", PaneTty(), "-g"}).output; }

// Any difference from the settings before the run counts as raw mode. While the script has not
// saved those, there is nothing to compare with, and the empty string must not pass as a
// difference.
bool TmuxSession::WaitForRawMode() {
  return WaitUntil([&] {
    const std::string before = SettingsBefore();
    return !before.empty() && SettingsNow() != before;
  });
}

std::string TmuxSession::SettingsBefore() const { return ReadFile(state_dir_ + "/before"); }
std::string TmuxSession::SettingsAfter() const { return ReadFile(state_dir_ + "/after"); }

std::string TmuxSession::Dump() {
  std::string out;
  for (const std::string& row : Rows()) out += row + "\n";
  return out;
}

}  // namespace tovek::testing_support
