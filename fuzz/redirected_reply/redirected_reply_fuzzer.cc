// A reply read from redirected input, any bytes: what is written is the
// prompt, a beep for each refused key, and at Enter the rest of the reply
// from the cursor followed by the whole reply and a line end. Input is read
// up to the Enter or the Ctrl-C and not a byte further.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/redirected_console.h"
#include "console/reply_editor.h"
#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "terminal/fake_standard_streams.h"

namespace {

constexpr std::string_view kPrompt = "Search for  : ";

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  tovek::FakeStandardStreams streams(input);
  tovek::RedirectedConsole console(streams);
  tovek::ReplyResult reply;
  try {
    reply = console.ReadReply(kPrompt);
  } catch (const tovek::RunTimeError& e) {
    // Only the end of the input stops a reply short, and all of it was read.
    Check(e.number() == tovek::error::kInputPastEnd);
    Check(streams.bytes_read() == input.size());
    return 0;
  }
  const std::string& text = reply.text;
  Check(text.size() <= tovek::kMaxReplyLength);
  Check(text.find('\a') == std::string::npos);
  const std::string& output = streams.output();
  Check(output.starts_with(kPrompt));
  std::string_view echo = std::string_view(output).substr(kPrompt.size());
  echo.remove_prefix(std::min(echo.find_first_not_of('\a'), echo.size()));

  Check(streams.bytes_read() >= 1);
  const char last = input[streams.bytes_read() - 1];
  if (reply.ending == tovek::ReplyResult::Ending::kBreak) {
    Check(last == '\x03');
    Check(echo.empty());
    return 0;
  }
  Check(last == '\r');
  Check(echo.ends_with(text + "\r\n"));
  const std::string_view rest = echo.substr(0, echo.size() - text.size() - 2);
  Check(text.ends_with(rest));
  return 0;
}
