// The console whenever standard input or standard output is a terminal.
// With both, keys come from the keyboard and everything is shown on the
// screen. With output redirected, prompts and messages go to standard output
// while the typist sees the echo on the keyboard's terminal. With input
// redirected, keys are the bytes of standard input and output and echo are
// on the screen.
#pragma once

#include <memory>
#include <optional>

#include "console/console.h"
#include "console/redirected_output.h"
#include "console/redrawable_echo.h"
#include "failure/error_lines.h"
#include "keys/key_decoder.h"
#include "screen/plain_screen.h"
#include "screen/terminal_screen.h"
#include "terminal/standard_streams.h"
#include "terminal/terminal_answers.h"
#include "terminal/terminal_io.h"
#include "terminal/terminal_kind.h"

namespace tovek {

struct TerminalConsoleOptions {
  bool input_redirected = false;
  bool output_redirected = false;
  bool utf8 = true;
  // What the terminal is asked and sent.
  TerminalKind kind = TerminalKind::kXtermFamily;
  // How long the terminal has to answer where its cursor is.
  int cursor_report_timeout_ms = 300;
  // How long the end of the terminal's input waits for the hang-up signal
  // that comes with it.
  int hang_up_wait_ms = 500;
  int escape_timeout_ms = 75;
  // The pause before the acknowledgement key, during which keys are dropped.
  int acknowledgement_pause_ms = 250;
};

class TerminalConsole : public Console {
 public:
  // The hint for scripts goes to `errors`.
  TerminalConsole(std::unique_ptr<TerminalIo> io, StandardStreams& streams, TerminalConsoleOptions options,
                  ErrorLines& errors = StandardError());
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool InputRedirected() const override { return options_.input_redirected; }
  bool OutputRedirected() const override { return options_.output_redirected; }
  void PrintLine(std::string_view text) override;
  void PrintText(std::string_view text) override;
  void PrintCount(int64_t count) override;
  ReplyResult ReadReply(std::string_view prompt) override;
  std::optional<std::string> WaitKey() override;
  void WriteFailureText(std::string_view text) override;
  void DiscardTypeAhead() override;
  void WaitForAnyKey() override;
  void Restore() override;

 private:
  // The terminal's bytes for the decoder; after a stop and continue it sends
  // the screen's state again.
  class Keyboard : public ByteSource {
   public:
    explicit Keyboard(TerminalConsole& console) : console_(console) {}
    ReadResult ReadByte(int timeout_ms) override;

   private:
    TerminalConsole& console_;
  };

  bool KeyboardIsSource() const { return !options_.input_redirected; }
  const TerminalTraits& Kind() const { return TraitsOf(options_.kind); }
  bool Plain() const { return !Kind().positioned; }
  void Start();
  // Asked besides the cursor position.
  struct Questions {
    bool alt_sends_escape = false;
    bool cursor_style = false;
  };
  // Sends the questions (the cursor position asked last) and reads the
  // answers until the cursor's comes or the time is up; keys typed
  // meanwhile stay queued for the replies, and an answer that is late is
  // passed over when it comes.
  TerminalAnswerScanner Ask(Questions questions);
  // After a stop and continue: the screen taken over again where the cursor
  // now stands, on a line of its own, the open line and the reply drawn
  // afresh.
  void CatchUpAfterContinue();
  // The terminal has gone away: the run ends as the hang-up signal ends it.
  [[noreturn]] void EndOnHangUp();
  // Standard output while it is redirected, after the screen has shown
  // what it holds.
  RedirectedOutput& Output();
  // Message output: to standard output or to the screen.
  void Put(std::string_view bytes);
  void PutLineEnd();
  void PutItem(std::string_view item);
  int64_t Column() const;
  void Beep();
  // The next key at the confirmation or acknowledgement; nullopt at the end.
  std::optional<std::string> NextKeyBytes();

  std::unique_ptr<TerminalIo> io_;
  StandardStreams& streams_;
  ErrorLines& errors_;
  TerminalConsoleOptions options_;
  Keyboard keyboard_;
  std::optional<termios> found_;
  termios raw_{};
  std::optional<KeyDecoder> decoder_;
  std::unique_ptr<TerminalScreen> positioned_;
  std::unique_ptr<PlainScreen> plain_;
  Screen* screen_ = nullptr;
  RedirectedOutput output_;
  // What stands on the screen's current line since its last line end,
  // drawn again after a continue.
  std::string open_line_;
  RedrawableEcho* echo_ = nullptr;
  bool restored_ = false;
  // Redirected input called for the hint for scripts; it is written once the
  // terminal is given back, so it lands below the dialogue.
  bool hint_due_ = false;
};

}  // namespace tovek
