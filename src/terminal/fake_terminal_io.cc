/*
 * Joins scripted typing to the model screen, so that a test can run a console session without a
 * terminal. Reads come from the typed chunks and writes go to the screen, and each pause a read
 * sits out stores a snapshot of what had been drawn by then.
 */
#include "terminal/fake_terminal_io.h"

#include "posix/stop_signal.h"

namespace tovek {

termios SampleCookedSettings() {
  termios t{};
  t.c_iflag = ICRNL | IXON | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VMIN] = 1;
  return t;
}

FakeTerminalIo::FakeTerminalIo(int rows, int columns, std::vector<std::string> typed)
    : screen_(rows, columns),
      typed_(std::move(typed)),
      size_(ScreenSize{rows, columns}),
      settings_(SampleCookedSettings()) {}

void FakeTerminalIo::ApplySettings(const termios& settings) {
  settings_ = settings;
  applied_.push_back(settings);
}

// Goes through ApplySettings, so the change also shows in the list of applied settings.
void FakeTerminalIo::GiveBackSettings(const termios& settings) {
  ApplySettings(settings);
  typed_.DropAvailable();
  ++given_back_;
}

void FakeTerminalIo::AwaitStopSignal(int) {
  ++stop_signal_waits_;
  if (hang_up_signal_ != 0) throw StopBySignal{hang_up_signal_};
}

ReadResult FakeTerminalIo::ReadByte(int timeout_ms) {
  // One snapshot for every pause sat out, even a wait that sits out several.
  while (typed_.AtPause()) {
    // A read that may not wait leaves the pause standing and takes no snapshot.
    if (timeout_ms == 0) return ReadResult::Timeout();
    snapshots_.push_back({screen_.Text(), screen_.cursor_row(), screen_.cursor_column(), screen_.cursor_visible(),
                          screen_.cursor_shape()});
    typed_.SkipPause();
    // Compared before the count goes up, so 0 means the first pause; with no pause set this is
    // never true.
    const bool stopped_here = continue_at_pause_ == pauses_seen_;
    ++pauses_seen_;
    if (stopped_here) {
      // What the stop handler sends, then the shell's lines, then the
      // continue breaks the wait.
      written_ += stopped_bytes_;
      screen_.Receive(stopped_bytes_);
      // Only the screen gets the shell's lines, as the program did not write them.
      screen_.Receive(shell_output_);
      continued_ = true;
      return ReadResult::Timeout();
    }
    if (timeout_ms != kWaitForever) return ReadResult::Timeout();
  }
  return typed_.ReadByte(timeout_ms);
}

void FakeTerminalIo::WriteScreen(std::string_view bytes) {
  if (bytes.empty()) return;
  ++writes_;
  written_ += bytes;
  screen_.Receive(bytes);
}

}  // namespace tovek
