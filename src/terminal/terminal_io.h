// The terminal the console drives, behind a thin seam: its settings, its
// size, its keys and its screen. The real one works on file descriptors
// with termios, TIOCGWINSZ, poll, read and write; tests use a fake that
// holds a screen model.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/byte_source.h"

namespace tovek {

struct ScreenSize {
  int rows = 25;
  int columns = 80;
};

class TerminalIo : public ByteSource {
 public:
  // The terminal's settings; nullopt when they cannot be read.
  virtual std::optional<termios> GetSettings() = 0;
  // Applied once the output written so far has gone out (TCSADRAIN), so
  // nothing typed ahead is lost.
  virtual void ApplySettings(const termios& settings) = 0;
  // At the end: applied once the output has gone out, with what was typed
  // and not read dropped, so no key meant for the program reaches the shell.
  virtual void GiveBackSettings(const termios& settings) = 0;
  // nullopt when the terminal tells no size.
  virtual std::optional<ScreenSize> Size() = 0;
  // All of `bytes` to the screen, in one write where the terminal takes it.
  virtual void WriteScreen(std::string_view bytes) = 0;
  // Drops what has been typed and not yet read.
  virtual void DiscardInput() = 0;
  virtual void Pause(int milliseconds) = 0;

  // The terminal has gone away (its end was read): waits up to
  // `milliseconds` for the hang-up signal that follows, which throws
  // StopBySignal as any stop signal does.
  virtual void AwaitStopSignal(int milliseconds) = 0;

  // While the run holds the terminal: a stop from outside (SIGTSTP) sends
  // `stopped_bytes` and gives the settings back as found, and the continue
  // takes the raw settings back.
  virtual void KeepAcrossJobStops(const termios& found, const termios& raw, const std::string& stopped_bytes) = 0;
  virtual void StopKeepingAcrossJobStops() = 0;
  // True once after the run has been stopped and continued: the screen's
  // state must be sent again.
  virtual bool TakeContinued() = 0;
};

}  // namespace tovek
