// Runs the built program inside a tmux pane of a given size and terminal
// type, types into it, and reads the screen back, for tests of the console
// at a real terminal. Each session has a tmux server of its own, killed at
// the end, its socket removed with the session's folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovek::testing_support {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a program with its arguments (no shell) and collects its output. A
// command that starts a server (tmux's) must not capture: the server would
// hold the pipe open for as long as it lives.
CommandResult RunCommand(const std::vector<std::string>& argv, bool capture = true);

struct PaneCursor {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
  friend bool operator==(const PaneCursor&, const PaneCursor&) = default;
};

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // The directory the program runs in.
  std::string workdir;
  // Shell words run before the program in the pane (to place the cursor,
  // say), the program's arguments as shell words, and what follows them (a
  // redirection).
  std::string before;
  std::string arguments;
  std::string redirection;
  // Everything the pane's programs write is kept as raw bytes from the
  // first one on (the run waits until the recording has begun).
  bool record_output = false;
  // After the run, what was typed and left unread in the terminal is read
  // (for half a second) and kept.
  bool read_leftover_input = false;
  // Shell words the whole run is started through inside the pane: a
  // terminal that runs in it (GNU screen), whose screen the pane then shows.
  std::string launcher;
  // NAME=VALUE for the pane's programs.
  std::vector<std::string> environment;
};

class TmuxSession {
 public:
  static bool Available();

  explicit TmuxSession(const TmuxOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux knows them: "Enter", "Left", "C-c", "IC", ...
  void Keys(const std::vector<std::string>& names);
  // Characters typed as they are (UTF-8).
  void Type(const std::string& text);
  // Each reply typed and ended with Enter, in turn, as an operator answers
  // the prompts one after the other.
  void TypeReplies(const std::vector<std::string>& replies);
  // Raw bytes, as a terminal would send them.
  void Bytes(const std::string& bytes);
  // Bytes written to the pane's terminal from outside, as a shell writes
  // its lines while the run is stopped.
  void WriteToPane(const std::string& bytes);
  // Closes the pane, as closing a terminal window does: the run's terminal
  // hangs up.
  void ClosePane();

  // With record_output: the raw bytes the pane was sent up to the end of the
  // run, once they are all recorded (they reach the recording through a
  // process of tmux's, which may lag behind the screen).
  std::string RawOutput();
  // With read_leftover_input: what was left unread, once the run has ended.
  std::string LeftoverInput() const;

  // The visible rows, trailing blanks dropped.
  std::vector<std::string> Rows();
  std::string Row(int row);
  PaneCursor Cursor();
  bool CursorVisible();

  // Polls the screen until `done` holds or the deadline passes; true if it
  // held. Every wait is for a state that lasts once reached, so the deadline
  // only bounds a failing run: it is long enough for a machine busy with
  // other builds, where each look at the pane starts a tmux client.
  static constexpr int kDeadlineMs = 30000;
  bool WaitUntil(const std::function<bool()>& done, int deadline_ms = kDeadlineMs);
  bool WaitForRow(int row, const std::string& text);
  bool WaitForText(const std::string& text);
  bool WaitForCursor(PaneCursor cursor);
  // The program's exit code once it has ended and the pane shows all it
  // wrote; nullopt at the deadline.
  std::optional<int> WaitForExit(int deadline_ms = kDeadlineMs);
  // The acknowledgement drops keys typed during its pause, so the key is
  // pressed again until the program has taken one and ended (or the
  // deadline has passed).
  std::optional<int> AcknowledgeWith(const std::string& key);

  // The program's process id, once it has started.
  std::optional<int> ProgramPid();
  // The pane's terminal settings now (stty -g), read from outside.
  std::string SettingsNow();
  // Until the program has put the terminal in raw mode: what is typed from
  // then on goes to it, not to the terminal's own line editing.
  bool WaitForRawMode();

  // The terminal's settings (stty -g) just before and just after the run.
  std::string SettingsBefore() const;
  std::string SettingsAfter() const;

  // The whole screen as text, for failure messages.
  std::string Dump();

 private:
  std::string Tmux(std::vector<std::string> arguments);
  std::string PaneTty();
  // Whether tmux has taken in the mark the pane's script writes once the
  // program has ended: then the screen holds everything the program wrote.
  bool ShowsTheEndMark();
  // Kills the server and removes the session's folder with its socket.
  void EndServer();

  std::string socket_;
  std::string state_dir_;
  // The pane's own process (the script, then the sleep it becomes): killed at
  // the end, since a server killed under it does not always take it along.
  pid_t pane_pid_ = 0;
  // A closed pane shows nothing more, the end mark neither.
  bool pane_closed_ = false;
};

}  // namespace tovek::testing_support
