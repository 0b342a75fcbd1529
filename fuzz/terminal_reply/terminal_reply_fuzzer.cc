// A reply typed at a terminal, any bytes with pauses anywhere, echoed on a
// screen model of 80 by 25: once the reply is handed over, the rows from the
// prompt on show the prompt and the reply's glyphs and nothing else, the
// console sent only what a terminal knows and never leaned on its wrapping,
// and the terminal's settings are given back as found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/reply_editor.h"
#include "console/terminal_console.h"
#include "posix/stop_signal.h"
#include "terminal/fake_standard_streams.h"
#include "terminal/fake_terminal_io.h"
#include "terminal/terminal_settings.h"
#include "text/cp437.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::string_view kPrompt = "Search for  : ";

void Check(bool holds) {
  if (!holds) std::abort();
}

// The row as the screen model gives it: the glyphs, trailing blanks dropped
// (00h shows as a blank too).
std::string RowOf(std::string_view bytes) {
  const size_t last = bytes.find_last_not_of(std::string_view("\0 ", 2));
  return tovek::TerminalText(last == std::string_view::npos ? "" : bytes.substr(0, last + 1), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The terminal says the cursor stands at the top left; FEh marks a pause.
  std::vector<std::string> typed = {"\x1b[1;1R", ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE) {
      typed.emplace_back();
      continue;
    }
    typed.back() += static_cast<char>(data[i]);
  }
  auto owned = std::make_unique<tovek::FakeTerminalIo>(kRows, kColumns, std::move(typed));
  tovek::FakeTerminalIo& io = *owned;
  tovek::FakeStandardStreams streams("");
  tovek::ReplyResult reply;
  {
    // The console owns the terminal: everything is looked at before it goes.
    tovek::TerminalConsole console(std::move(owned), streams, tovek::TerminalConsoleOptions{});
    try {
      reply = console.ReadReply(kPrompt);
    } catch (const tovek::StopBySignal&) {
      // The terminal went away before Enter: the run ends as on a hang-up.
      console.Restore();
      Check(tovek::SameSettings(io.settings(), tovek::SampleCookedSettings()));
      return 0;
    }
    Check(reply.text.size() <= tovek::kMaxReplyLength);
    const std::string shown = std::string(kPrompt) + reply.text;
    const int used = static_cast<int>((shown.size() + kColumns - 1) / kColumns);
    for (int row = 1; row < kRows; ++row) {
      const size_t from = static_cast<size_t>(row - 1) * kColumns;
      const std::string expected = row <= used ? RowOf(std::string_view(shown).substr(from, kColumns)) : "";
      Check(io.screen().Row(row) == expected);
    }
    console.Restore();
    Check(io.screen().unexpected().empty());
    Check(io.screen().autowraps() == 0);
    Check(tovek::SameSettings(io.settings(), tovek::SampleCookedSettings()));
  }
  return 0;
}
