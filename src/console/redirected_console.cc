#include "console/redirected_console.h"

#include "console/print_rules.h"
#include "console/reply_reader.h"
#include "console/stream_keys.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"

namespace tovek {

namespace {

// Nothing is echoed while a reply comes from redirected input; only the beep
// lands in the output.
class BeepOnlyEcho : public ReplyEcho {
 public:
  explicit BeepOnlyEcho(StandardStreams& streams) : streams_(streams) {}
  void Refresh(const ReplyEditor&) override {}
  void Beep() override { streams_.Write("\a"); }
  void ToggleKeyLabels() override {}

 private:
  StandardStreams& streams_;
};

}  // namespace

void RedirectedConsole::Put(std::string_view bytes) {
  streams_.Write(bytes);
  for (char c : bytes) {
    ++output_column_;
    if (c == '\n') output_column_ = 1;
  }
}

void RedirectedConsole::PutItem(std::string_view item) {
  if (ItemNeedsLineEnd(output_column_, item.size(), width_)) LineEnd();
  Put(item);
}

void RedirectedConsole::PrintLine(std::string_view text) {
  PutItem(text);
  LineEnd();
}

void RedirectedConsole::PrintText(std::string_view text) { PutItem(text); }

void RedirectedConsole::PrintCount(int64_t count) { PutItem(FormatCount(count)); }

ReplyResult RedirectedConsole::ReadReply(std::string_view prompt) {
  Put(prompt);
  StreamKeys keys(streams_);
  BeepOnlyEcho echo(streams_);
  const std::optional<EditedReply> edited = EditReply(keys, echo);
  if (!edited) RaiseRunTimeError(error::kInputPastEnd);
  const ReplyEditor& editor = edited->editor;
  if (edited->ending == ReplyResult::Ending::kBreak) return {ReplyResult::Ending::kBreak, editor.reply};
  // Moving the cursor to the end writes the rest of the reply, then the
  // reply is written whole: once, when the cursor was already at the end.
  Put(std::string_view(editor.reply).substr(editor.cursor));
  Put(editor.reply);
  LineEnd();
  return {ReplyResult::Ending::kEnter, editor.reply};
}

std::optional<std::string> RedirectedConsole::WaitKey() {
  const int byte = streams_.ReadByte();
  if (byte < 0) return std::nullopt;
  return std::string(1, static_cast<char>(byte));
}

void RedirectedConsole::WaitForAnyKey() {
  LineEnd();
  Put(*LookUpMessage(message::kHitAnyKey));
  streams_.ReadByte();
  LineEnd();
}

}  // namespace tovek
