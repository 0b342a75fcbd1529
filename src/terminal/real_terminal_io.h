// The terminal of this run on its file descriptors: keys read with poll and
// read, the screen written with write, settings by termios, the size by
// TIOCGWINSZ.
#pragma once

#include <memory>

#include "terminal/terminal_io.h"

namespace tovek {

class RealTerminalIo : public TerminalIo {
 public:
  // The keyboard is standard input when that is a terminal; the screen is
  // standard output's terminal, or standard input's when only output is
  // redirected. Where one side is redirected, the terminal of the other is
  // opened once more for the side that is missing.
  static std::unique_ptr<RealTerminalIo> ForStandardStreams(bool input_is_terminal, bool output_is_terminal);
  ~RealTerminalIo() override;
  RealTerminalIo(const RealTerminalIo&) = delete;
  RealTerminalIo& operator=(const RealTerminalIo&) = delete;

  std::optional<termios> GetSettings() override;
  void ApplySettings(const termios& settings) override;
  void GiveBackSettings(const termios& settings) override;
  std::optional<ScreenSize> Size() override;
  ReadResult ReadByte(int timeout_ms) override;
  void WriteScreen(std::string_view bytes) override;
  void DiscardInput() override;
  void Pause(int milliseconds) override;
  void AwaitStopSignal(int milliseconds) override;
  void KeepAcrossJobStops(const termios& found, const termios& raw, const std::string& stopped_bytes) override;
  void StopKeepingAcrossJobStops() override;
  bool TakeContinued() override;

 private:
  RealTerminalIo(int key_fd, int screen_fd, int owned_fd)
      : key_fd_(key_fd), screen_fd_(screen_fd), owned_fd_(owned_fd) {}

  int key_fd_;
  int screen_fd_;
  int owned_fd_;
};

}  // namespace tovek
