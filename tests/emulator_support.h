// Runs the built program in a real terminal emulator under a virtual X
// server, types at it with X key events and reads the screen back from the
// emulator itself: kitty through its remote control, mlterm through its
// snapshot, the others through the X selection of the whole window. Between the emulator and the program
// `script` records every byte each way, and a script around the run notes
// the terminal's settings, the keypad Enter's bytes and the cursor style
// before and after it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tovek::testing_support {

struct EmulatorKind {
  // The Debian package's command.
  std::string command;
  // Mesa's software renderer stands in for a GPU.
  bool needs_gl = false;
  // It answers the cursor-style question, so its shape can be read back.
  bool tells_cursor_style = false;
  // Alt held with xdotool's key events reaches it as Alt.
  bool takes_xtest_alt = true;
  // Why its screen cannot be read back here (empty: it can).
  std::string unreadable;
  // Why its screen cannot be read back once it has scrolled (empty: it can).
  std::string unreadable_after_scrolling = {};
};

// The emulators the tests run the program in, by name: sakura (VTE),
// konsole, kitty, alacritty, stterm (st), mlterm, zutty.
const EmulatorKind& EmulatorNamed(const std::string& name);

struct EmulatorRunOptions {
  // The directory the program runs in.
  std::string workdir;
  // The program starts on the bottom row rather than the top one.
  bool start_on_bottom_row = false;
};

class EmulatorSession {
 public:
  // Why the emulator cannot be run here, or nullopt when it can.
  static std::optional<std::string> Unavailable(const std::string& name);

  EmulatorSession(const std::string& name, const EmulatorRunOptions& options);
  ~EmulatorSession();
  EmulatorSession(const EmulatorSession&) = delete;
  EmulatorSession& operator=(const EmulatorSession&) = delete;

  // Why the emulator did not start, or empty.
  const std::string& failure() const { return failure_; }

  // Keys by their X names ("Home", "KP_Enter", "ctrl+c", "alt+x"), as real
  // key events to the emulator's window.
  void Keys(const std::vector<std::string>& names);
  // Text typed key by key (UTF-8).
  void Type(const std::string& text);

  // The rows of the emulator's screen, 25 of them, trailing blanks dropped.
  std::vector<std::string> Rows();
  // Reads the screen until `row` (1-based) is `text`; a state the program
  // holds while it waits for a key, so it lasts once reached.
  bool WaitForRow(int row, const std::string& text);
  bool WaitForText(const std::string& text);
  std::string Dump();

  // Once the run and the checks after it have ended: the program's exit
  // code, nullopt when it did not end in time.
  std::optional<int> WaitForExit();
  // Presses `key` until the acknowledgement has taken one and the run has
  // ended, then as WaitForExit.
  std::optional<int> AcknowledgeWith(const std::string& key);
  // The bytes the program wrote and the bytes it was sent (keys and
  // answers), from the recording; complete once WaitForExit has returned.
  std::string ProgramOutput() const;
  std::string ProgramInput() const;
  std::string SettingsBefore() const;
  std::string SettingsAfter() const;
  // The keypad Enter's bytes at the shell before and after the run.
  std::string KeypadEnterBefore() const;
  std::string KeypadEnterAfter() const;
  // The cursor-style answers before and after the run.
  std::string StyleBefore() const;
  std::string StyleAfter() const;

 private:
  std::string Read(const std::string& name) const;
  void StartServer();
  void StartEmulator(const std::string& name);
  // True once the screen shows the prompt for the keypad Enter, which was
  // then pressed.
  bool AnswerKeypadPrompt(const std::string& prompt);
  std::string SelectedScreen();
  // What one drag over the window selected; nullopt when it took no
  // selection in time.
  std::optional<std::string> SelectionOfADrag();
  // mlterm's own dump of its screen.
  std::string Snapshot();
  void Stop();

  std::string dir_;
  std::string display_;
  std::string window_;
  std::string kitty_socket_;
  bool kitty_ = false;
  bool snapshot_ = false;
  int snapshots_ = 0;
  std::chrono::steady_clock::time_point last_drag_{};
  pid_t server_ = -1;
  pid_t emulator_ = -1;
  std::string failure_;
  std::string last_text_;
};

// Bytes written out readably: ESC as "ESC", other controls as hex.
std::string Readable(const std::string& bytes);

}  // namespace tovek::testing_support
