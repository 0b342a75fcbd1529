// A terminal for tests: typed bytes come from chunks (a pause between each
// chunk and the next), what is written lands on a FakeScreen, and settings
// are kept with a record of every change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "terminal/fake_byte_source.h"
#include "terminal/fake_screen.h"
#include "terminal/terminal_io.h"

namespace tovek {

termios SampleCookedSettings();

// The screen as it stood when the program sat out a pause in the typing.
struct ScreenSnapshot {
  std::string text;
  int row = 0;
  int column = 0;
  bool cursor_visible = false;
  std::string cursor_shape;
};

class FakeTerminalIo : public TerminalIo {
 public:
  FakeTerminalIo(int rows, int columns, std::vector<std::string> typed);

  std::optional<termios> GetSettings() override { return settings_; }
  void ApplySettings(const termios& settings) override;
  // Drops what has arrived and not been read, as the real one does.
  void GiveBackSettings(const termios& settings) override;
  std::optional<ScreenSize> Size() override { return size_; }
  ReadResult ReadByte(int timeout_ms) override;
  void WriteScreen(std::string_view bytes) override;
  void DiscardInput() override {
    typed_.DropAvailable();
    ++discards_;
  }
  void Pause(int milliseconds) override { paused_ms_ += milliseconds; }

  // Throws the signal set by DeliverOnHangUp, as if it came in the wait.
  void AwaitStopSignal(int milliseconds) override;
  void KeepAcrossJobStops(const termios&, const termios&, const std::string& stopped_bytes) override {
    keeping_across_stops_ = true;
    stopped_bytes_ = stopped_bytes;
  }
  void StopKeepingAcrossJobStops() override { keeping_across_stops_ = false; }
  bool TakeContinued() override { return std::exchange(continued_, false); }

  // As if the run had been stopped and continued while a key was awaited.
  void MarkContinued() { continued_ = true; }
  // As if the run were stopped and continued once the typing reaches the
  // pause numbered `pause` (0 for the first): the terminal is given back,
  // and a shell writes `shell_output` on it meanwhile.
  void ContinueAtPause(size_t pause, std::string shell_output) {
    continue_at_pause_ = pause;
    shell_output_ = std::move(shell_output);
  }
  // The stop signal that comes after the terminal's end, if any.
  void DeliverOnHangUp(int signal) { hang_up_signal_ = signal; }
  int stop_signal_waits() const { return stop_signal_waits_; }
  const std::string& stopped_bytes() const { return stopped_bytes_; }
  // How many of the applied settings were given back with pending input
  // dropped.
  int given_back() const { return given_back_; }
  bool keeping_across_stops() const { return keeping_across_stops_; }
  FakeScreen& screen() { return screen_; }
  const std::string& written() const { return written_; }
  int writes() const { return writes_; }
  const termios& settings() const { return settings_; }
  const std::vector<termios>& applied() const { return applied_; }
  const std::vector<ScreenSnapshot>& snapshots() const { return snapshots_; }
  int discards() const { return discards_; }
  int paused_ms() const { return paused_ms_; }
  void set_size(std::optional<ScreenSize> size) { size_ = size; }

 private:
  FakeScreen screen_;
  FakeByteSource typed_;
  std::optional<ScreenSize> size_;
  termios settings_;
  std::vector<termios> applied_;
  std::vector<ScreenSnapshot> snapshots_;
  std::string written_;
  int writes_ = 0;
  int discards_ = 0;
  int paused_ms_ = 0;
  bool keeping_across_stops_ = false;
  bool continued_ = false;
  std::string stopped_bytes_;
  std::optional<size_t> continue_at_pause_;
  std::string shell_output_;
  size_t pauses_seen_ = 0;
  int hang_up_signal_ = 0;
  int stop_signal_waits_ = 0;
  int given_back_ = 0;
};

}  // namespace tovek
