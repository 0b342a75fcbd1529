#include "emulator_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// Bounds a failing run only: every wait is for a state that lasts.
constexpr int kDeadlineMs = 30000;
// Written as the window's title just before and after the program, so its
// bytes can be cut out of the recording.
const std::string kStartMark = "\x1b]2;tovek-run\x07";
const std::string kEndMark = "\x1b]2;tovek-ended\x07";

const std::map<std::string, EmulatorKind>& Kinds() {
  // Konsole and mlterm take no X selection from a drag made of X test
  // events under Xvfb without a window manager (tried with the pointer
  // moved in steps and the button held). mlterm writes its screen to a
  // file when asked (its control sequence "snapshot"); Konsole offers
  // nothing of the kind to a test from outside.
  const std::string no_selection =
      " takes no X selection from a drag of X test events under Xvfb, and offers no screen dump to read instead";
  // alacritty 0.11 (winit) drops the Alt that xdotool holds: Alt+x arrives
  // as a plain x.
  static const std::map<std::string, EmulatorKind> kinds = {
      {"sakura", {"sakura", false, true, true, ""}},
      {"konsole", {"konsole", false, false, true, "konsole" + no_selection}},
      {"kitty", {"kitty", true, true, true, ""}},
      {"alacritty", {"alacritty", true, false, false, ""}},
      {"stterm", {"stterm", false, false, true, ""}},
      {"mlterm",
       {"mlterm", false, true, true, "",
        "mlterm 3.9's snapshot drops the screen's top row once the screen has scrolled (it put \"Hit any key\" on "
        "its line 22 where the cursor report put it on row 23), so rows read after a scroll are not the screen's"}},
      {"zutty", {"zutty", true, false, true, ""}},
  };
  return kinds;
}

bool Have(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The emulator's command line for a window of 80 by 25 running `script`.
std::vector<std::string> EmulatorArgv(const std::string& name, const std::string& script,
                                      const std::string& kitty_socket) {
  const std::string size = std::to_string(kColumns) + "x" + std::to_string(kRows);
  if (name == "sakura") {
    return {"sakura", "-c", std::to_string(kColumns), "-r", std::to_string(kRows), "-e", "bash " + script};
  }
  if (name == "konsole") {
    return {"konsole", "--nofork",        "--separate", "-p",   "TerminalColumns=80",
            "-p",      "TerminalRows=25", "-e",         "bash", script};
  }
  if (name == "kitty") {
    return {"kitty",
            "-o",
            "allow_remote_control=yes",
            "--listen-on",
            "unix:" + kitty_socket,
            "-o",
            "initial_window_width=80c",
            "-o",
            "initial_window_height=25c",
            "-o",
            "remember_window_size=no",
            "-o",
            "placement_strategy=top-left",
            "-o",
            "window_padding_width=0",
            "bash",
            script};
  }
  if (name == "alacritty") {
    return {"alacritty", "-o",  "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e",
            "bash",      script};
  }
  if (name == "stterm") return {"stterm", "-g", size, "-e", "bash", script};
  // No backlog: mlterm's snapshot holds it above the screen.
  if (name == "mlterm") return {"mlterm", "-g", size, "--sl=0", "-e", "bash", script};
  return {"zutty", "-geometry", size, "-e", "bash", script};
}

// Reads a line from the FIFO at `path` once a writer has written it,
// waiting for the writer's event rather than polling; empty at the deadline.
std::string ReadFifo(const std::string& path, int deadline_ms) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
      if (got.find('\n') != std::string::npos) break;
      continue;
    }
    if (n == 0 && !got.empty()) break;
    // A writer that came and went without a line end: the line is whole.
    if (n == 0) break;
  }
  ::close(fd);
  if (const size_t end = got.find('\n'); end != std::string::npos) got.resize(end);
  return got;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
            const std::string& log, int extra_fd = -1) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setsid();
  // A test killed at its timeout takes the server and the emulator along.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, STDIN_FILENO);
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(log_fd, STDOUT_FILENO);
  ::dup2(log_fd, STDERR_FILENO);
  if (extra_fd >= 0) ::fcntl(extra_fd, F_SETFD, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

const EmulatorKind& EmulatorNamed(const std::string& name) { return Kinds().at(name); }

// The emulators draw in software under Xvfb, and X's key events and
// selection each take a round through the server: on fewer processors than
// this, with the program and the emulator's renderer sharing them, a typed
// key or a drawn row missed its deadline (zutty's typed ü, on two
// processors beside another build).
constexpr int kFewestProcessors = 4;

int ProcessorsToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::optional<std::string> EmulatorSession::Unavailable(const std::string& name) {
  if (const int processors = ProcessorsToRunOn(); processors < kFewestProcessors) {
    return "the emulators need " + std::to_string(kFewestProcessors) + " processors to draw within their deadlines; " +
           std::to_string(processors) + " are free to this run";
  }
  for (const char* tool : {"Xvfb", "xdotool", "xclip", "script"}) {
    if (!Have(tool)) return std::string(tool) + " is not installed; the emulator tests need it";
  }
  if (!Have(EmulatorNamed(name).command)) return name + " is not installed";
  if (!EmulatorNamed(name).unreadable.empty()) return EmulatorNamed(name).unreadable;
  return std::nullopt;
}

EmulatorSession::EmulatorSession(const std::string& name, const EmulatorRunOptions& options)
    : dir_(options.workdir), kitty_(name == "kitty"), snapshot_(name == "mlterm") {
  const std::string marks = dir_ + "/.emulator";
  std::filesystem::create_directories(marks + "/home/.config");
  std::filesystem::create_directories(marks + "/run");
  ::chmod((marks + "/run").c_str(), 0700);
  for (const char* fifo : {"/window.fifo", "/done.fifo"}) ::mkfifo((marks + fifo).c_str(), 0600);
  kitty_socket_ = marks + "/kitty.socket";
  const std::string m = ShellQuoted(marks);
  // The checks before and after the run: the keypad Enter's bytes at a
  // shell's read, the cursor-style answer, the settings.
  const std::string inner = "cd " + ShellQuoted(dir_) +
                            "\n"
                            "keypad() { printf 'keypad %s?' \"$2\"; s=$(stty -g); stty raw -echo;"
                            " a=$(dd bs=1 count=1 2>/dev/null | od -An -tx1); case $a in *1b*) a=\"$a $(dd bs=1 "
                            "count=2 2>/dev/null | od -An -tx1)\";; esac;"
                            " stty \"$s\"; echo $a > " +
                            m +
                            "/$1; printf '\\r\\n'; }\n"
                            "style() { s=$(stty -g); stty raw -echo; printf '\\033P$q q\\033\\\\\\033[6n';"
                            " IFS= read -r -d R a; stty \"$s\"; printf '%s' \"$a\" > " +
                            m +
                            "/$1; }\n"
                            "stty size > " +
                            m +
                            "/size\n"
                            "keypad keypad.before before\n"
                            "style style.before\n"
                            "stty -g > " +
                            m +
                            "/settings.before\n"
                            "printf '\\033[H\\033[2J" +
                            std::string(options.start_on_bottom_row ? "\\033[25;1H" : "") +
                            "'\n"
                            "printf '\\033]2;tovek-run\\007'\n" +
                            ShellQuoted(TOVEK_BINARY) +
                            "\n"
                            "status=$?\n"
                            "printf '\\033]2;tovek-ended\\007'\n"
                            "stty -g > " +
                            m +
                            "/settings.after\n"
                            "style style.after\n"
                            "printf '\\r\\n'\n"
                            "keypad keypad.after after\n"
                            "echo \"$status\" > " +
                            m +
                            "/done.fifo\n"
                            "exec sleep 600\n";
  WriteWhole(marks + "/inner.sh", inner);
  WriteWhole(marks + "/outer.sh", "tty > " + m + "/outer.tty\nprintf '%s\\n' \"$WINDOWID\" > " + m +
                                      "/window.fifo\n"
                                      "exec script -q -f -e -I " +
                                      m + "/in.log -O " + m + "/out.log -c 'bash " + marks + "/inner.sh'\n");
  StartServer();
  if (!failure_.empty()) return;
  StartEmulator(name);
  if (!failure_.empty()) return;
  if (!AnswerKeypadPrompt("keypad before?")) {
    failure_ = name + " never showed the first check's prompt; it said: " +
               ReadWhole(marks + "/emulator.log").substr(0, 2000) + "\nscreen:\n" + Dump();
  }
}

EmulatorSession::~EmulatorSession() { Stop(); }

void EmulatorSession::StartServer() {
  int fds[2];
  if (::pipe(fds) != 0) {
    failure_ = "pipe failed";
    return;
  }
  // Xvfb picks a free display itself and writes its number once it takes
  // clients.
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  {}, dir_ + "/.emulator/xvfb.log", fds[1]);
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, kDeadlineMs) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb did not start: " + ReadWhole(dir_ + "/.emulator/xvfb.log");
    return;
  }
  display_ = ":" + number;
  // A keyboard with ü on a key of its own: xdotool types a character the
  // layout lacks by remapping a key for a moment, and an emulator that reads
  // the key after the mapping is back sends a NUL instead.
  RunCommand({"setxkbmap", "-display", display_, "de"});
}

void EmulatorSession::StartEmulator(const std::string& name) {
  const std::string marks = dir_ + "/.emulator";
  std::map<std::string, std::string> environment = {
      {"DISPLAY", display_},
      {"HOME", marks + "/home"},
      {"XDG_CONFIG_HOME", marks + "/home/.config"},
      {"XDG_RUNTIME_DIR", marks + "/run"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"SHELL", "/bin/bash"},
  };
  if (EmulatorNamed(name).needs_gl) environment["LIBGL_ALWAYS_SOFTWARE"] = "1";
  emulator_ = Spawn(EmulatorArgv(name, marks + "/outer.sh", kitty_socket_), environment, marks + "/emulator.log");
  window_ = ReadFifo(marks + "/window.fifo", kDeadlineMs);
  if (window_.empty()) {
    failure_ = name + " did not start: " + ReadWhole(marks + "/emulator.log").substr(0, 2000);
    return;
  }
  // Without a window manager the keys go to the window under the pointer,
  // which every drag puts back there.
  RunCommand({"env", "DISPLAY=" + display_, "xdotool", "mousemove", "20", "20"});
}

bool EmulatorSession::AnswerKeypadPrompt(const std::string& prompt) {
  if (!WaitForText(prompt)) return false;
  // The window is mapped by now: the input focus goes to it for good, so
  // no key depends on where the pointer stands.
  RunCommand({"env", "DISPLAY=" + display_, "xdotool", "windowfocus", window_});
  Keys({"KP_Enter"});
  return true;
}

void EmulatorSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"env", "DISPLAY=" + display_, "xdotool", "key", "--delay", "20"};
  argv.insert(argv.end(), names.begin(), names.end());
  RunCommand(argv);
}

void EmulatorSession::Type(const std::string& text) {
  RunCommand({"env", "DISPLAY=" + display_, "xdotool", "type", "--delay", "20", "--", text});
}

std::string EmulatorSession::SelectedScreen() {
  // A drag made before the window was mapped, or while it was busy, may
  // never take the selection: it is made again until one does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<std::string> text = SelectionOfADrag()) return *text;
  }
  return "";
}

std::optional<std::string> EmulatorSession::SelectionOfADrag() {
  const std::string x = "DISPLAY=" + display_;
  // The selection is first taken by a mark, so an answer from before the
  // drag is told from the screen. xclip keeps it from a process of its own
  // until the drag takes it.
  const std::string mark = "(no selection yet)";
  RunCommand(
      {"sh", "-c", "printf %s " + ShellQuoted(mark) + " | env " + x + " xclip -i -selection primary 2>/dev/null"},
      false);
  // Drags closer together than a double click would be taken for one (and
  // select a word): the next waits out the time between clicks. This paces
  // the key events; the program is not waited on here.
  constexpr auto kClickApart = std::chrono::milliseconds(600);
  const auto since = std::chrono::steady_clock::now() - last_drag_;
  if (since < kClickApart) std::this_thread::sleep_for(kClickApart - since);
  last_drag_ = std::chrono::steady_clock::now();
  // The window stands at the screen's corner, there being no window
  // manager; a drag from its first cell to its last selects it all (VTE
  // takes a point past the window for a row of its own choosing).
  const std::string geometry = RunCommand({"env", x, "xdotool", "getwindowgeometry", "--shell", window_}).output;
  int width = 1270;
  int height = 1015;
  if (const size_t at = geometry.find("WIDTH="); at != std::string::npos) width = std::atoi(geometry.c_str() + at + 6);
  if (const size_t at = geometry.find("HEIGHT="); at != std::string::npos) {
    height = std::atoi(geometry.c_str() + at + 7);
  }
  RunCommand({"env", x, "xdotool", "mousemove", "2", "2", "mousedown", "1", "mousemove", std::to_string(width / 2),
              std::to_string(height / 2), "mousemove", std::to_string(width - 3), std::to_string(height - 3), "mouseup",
              "1", "mousemove", "20", "20"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < deadline) {
    // An owner that never answers would hold xclip for good.
    const std::string text = RunCommand({"timeout", "5", "env", x, "xclip", "-o", "-selection", "primary"}).output;
    // Every screen read here holds some text: an empty answer is a
    // selection the drag has not made yet.
    if (!text.empty() && text != mark) return text;
    // The emulator has not yet taken the drag in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string EmulatorSession::Snapshot() {
  // Two snapshots asked at once: mlterm carries them out in turn, so once
  // the second's file is there the first's is whole.
  const std::string n = std::to_string(++snapshots_);
  const std::string folder = dir_ + "/.emulator/home/.mlterm";
  std::string tty = Read("outer.tty");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  const int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  const std::string ask = "\x1b]5379;snapshot s" + n + "\x07\x1b]5379;snapshot d" + n + "\x07";
  const bool sent = ::write(fd, ask.data(), ask.size()) == static_cast<ssize_t>(ask.size());
  ::close(fd);
  if (!sent) return "";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string screen;
    bool done = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("d" + n + "-")) done = true;
      if (name.starts_with("s" + n + "-")) screen = ReadWhole(entry.path().string());
    }
    if (done) return screen;
    // The file is written from mlterm's own loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

std::vector<std::string> EmulatorSession::Rows() {
  std::string text;
  if (snapshot_) {
    text = Snapshot();
  } else if (kitty_) {
    text = RunCommand({"env", "DISPLAY=" + display_, "kitty", "@", "--to", "unix:" + kitty_socket_, "get-text"}).output;
  } else {
    text = SelectedScreen();
  }
  last_text_ = text;
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    rows.push_back(line);
  }
  rows.resize(kRows);
  return rows;
}

bool EmulatorSession::WaitForRow(int row, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Rows()[static_cast<size_t>(row - 1)] == text) return true;
  }
  return false;
}

bool EmulatorSession::WaitForText(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Dump().find(text) != std::string::npos) return true;
  }
  return false;
}

std::string EmulatorSession::Dump() {
  std::string out;
  int n = 0;
  for (const std::string& row : Rows()) out += std::to_string(++n) + "|" + row + "\n";
  // What a failure needs besides: the size the emulator gave, and the bytes
  // its keys and answers came as.
  return out + "size " + Read("size") + "sent " + Readable(Read("in.log")) + "\nread " + Readable(last_text_) + "\n";
}

std::optional<int> EmulatorSession::AcknowledgeWith(const std::string& key) {
  // The acknowledgement drops keys typed during its pause: the key is
  // pressed again until the run has ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  while (std::chrono::steady_clock::now() < deadline) {
    Keys({key});
    if (Dump().find("keypad after?") != std::string::npos) return WaitForExit();
  }
  return std::nullopt;
}

std::optional<int> EmulatorSession::WaitForExit() {
  if (!WaitForText("keypad after?")) return std::nullopt;
  Keys({"KP_Enter"});
  const std::string status = ReadFifo(dir_ + "/.emulator/done.fifo", kDeadlineMs);
  if (status.empty()) return std::nullopt;
  return std::atoi(status.c_str());
}

std::string EmulatorSession::Read(const std::string& name) const { return ReadWhole(dir_ + "/.emulator/" + name); }

std::string EmulatorSession::ProgramOutput() const {
  const std::string all = Read("out.log");
  const size_t start = all.find(kStartMark);
  const size_t end = all.find(kEndMark);
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return all.substr(start + kStartMark.size(), end - start - kStartMark.size());
}

std::string EmulatorSession::ProgramInput() const { return Read("in.log"); }
std::string EmulatorSession::SettingsBefore() const { return Read("settings.before"); }
std::string EmulatorSession::SettingsAfter() const { return Read("settings.after"); }
std::string EmulatorSession::KeypadEnterBefore() const { return Read("keypad.before"); }
std::string EmulatorSession::KeypadEnterAfter() const { return Read("keypad.after"); }
std::string EmulatorSession::StyleBefore() const { return Read("style.before"); }
std::string EmulatorSession::StyleAfter() const { return Read("style.after"); }

void EmulatorSession::Stop() {
  for (const pid_t pid : {emulator_, server_}) {
    if (pid <= 0) continue;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  emulator_ = -1;
  server_ = -1;
}

std::string Readable(const std::string& bytes) {
  std::string out;
  char cell[8];
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += " ESC ";
    } else if (b < 0x20 || b == 0x7F) {
      std::snprintf(cell, sizeof cell, "<%02x>", b);
      out += cell;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tovek::testing_support
