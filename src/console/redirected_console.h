// The console when standard input and standard output are both redirected:
// every character is a byte of the streams, nothing is echoed while typing,
// and the reply is written out at its Enter.
#pragma once

#include "console/console.h"
#include "console/redirected_output.h"
#include "failure/error_lines.h"
#include "terminal/standard_streams.h"

namespace tovek {

class RedirectedConsole : public Console {
 public:
  // `width` is used by the item-fit rule: the terminal's width where there
  // is one, 80 otherwise. The hint for scripts goes to `errors`.
  explicit RedirectedConsole(StandardStreams& streams, int width = 80, ErrorLines& errors = StandardError())
      : streams_(streams), output_(streams), width_(width), errors_(errors) {}

  bool InputRedirected() const override { return true; }
  bool OutputRedirected() const override { return true; }
  void PrintLine(std::string_view text) override;
  void PrintText(std::string_view text) override;
  void PrintCount(int64_t count) override;
  ReplyResult ReadReply(std::string_view prompt) override;
  std::optional<std::string> WaitKey() override;
  void WriteFailureText(std::string_view text) override { output_.Put(text); }
  void DiscardTypeAhead() override {}
  void WaitForAnyKey() override;
  // Writes the hint for scripts, when the input called for one.
  void Restore() override;

 private:
  void PutItem(std::string_view item);

  StandardStreams& streams_;
  RedirectedOutput output_;
  int width_;
  ErrorLines& errors_;
  bool hint_due_ = false;
};

}  // namespace tovek
