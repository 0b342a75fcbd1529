/*
 * Reads replies and keys from the redirected input and writes items, prompts and entered replies
 * through `output_`, whose column helps `PutItem` decide whether an item needs a new line first.
 * `ReadReply` and `WaitKey` note in `hint_due_` that line ends in the input call for the script
 * hint, and `Restore` writes it later to the error lines.
 */
#include "console/redirected_console.h"

#include "console/reply_reader.h"
#include "console/script_hint.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"
#include "keys/stream_keys.h"
#include "screen/print_rules.h"

namespace tovek {

namespace {

// Nothing is echoed while a reply comes from redirected input; only the beep
// lands in the output.
class BeepOnlyEcho : public ReplyEcho {
 public:
  explicit BeepOnlyEcho(StandardStreams& streams) : streams_(streams) {}
  void Refresh(const ReplyEditor&) override {}
  // Goes straight to the streams, so the beep does not count in the column that `output_` keeps.
  void Beep() override { streams_.Write("\a"); }
  void ToggleKeyLabels() override {}

 private:
  StandardStreams& streams_;
};

}  // namespace

void RedirectedConsole::PutItem(std::string_view item) {
  if (ItemNeedsLineEnd(output_.column(), item.size(), width_)) output_.LineEnd();
  output_.Put(item);
}

void RedirectedConsole::PrintLine(std::string_view text) {
  PutItem(text);
  output_.LineEnd();
}

void RedirectedConsole::PrintText(std::string_view text) { PutItem(text); }

void RedirectedConsole::PrintCount(int64_t count) { PutItem(FormatCount(count)); }

ReplyResult RedirectedConsole::ReadReply(std::string_view prompt) {
  output_.Put(prompt);
  StreamKeys keys(streams_);
  BeepOnlyEcho echo(streams_);
  const std::optional<EditedReply> edited = EditReply(keys, echo);
  if (!edited) {
    // Noted before the error is raised, as control must not come back: the code below reads
    // `edited` unchecked.
    hint_due_ = hint_due_ || keys.saw_line_feed();
    RaiseRunTimeError(error::kInputPastEnd);
  }
  const ReplyEditor& editor = edited->editor;
  // A break leaves the typed text out of the output.
  if (edited->ending == ReplyResult::Ending::kBreak) return {ReplyResult::Ending::kBreak, editor.reply};
  output_.PutEnteredReply(editor);
  return {ReplyResult::Ending::kEnter, editor.reply};
}

std::optional<std::string> RedirectedConsole::WaitKey() {
  const int byte = streams_.ReadByte();
  if (byte < 0) return std::nullopt;
  std::string key(1, static_cast<char>(byte));
  hint_due_ = hint_due_ || IsLineEndKey(key);
  return key;
}

void RedirectedConsole::Restore() {
  if (hint_due_) errors_.WriteLine(kScriptHint);
  // A second call then writes nothing, unless a new hint has come due.
  hint_due_ = false;
}

void RedirectedConsole::WaitForAnyKey() {
  output_.LineEnd();
  output_.Put(*LookUpMessage(message::kHitAnyKey));
  streams_.ReadByte();
  output_.LineEnd();
}

}  // namespace tovek
