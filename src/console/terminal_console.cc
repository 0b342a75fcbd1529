#include "console/terminal_console.h"

#include <chrono>

#include "console/print_rules.h"
#include "console/reply_reader.h"
#include "console/stream_keys.h"
#include "console/terminal_echo.h"
#include "console/terminal_settings.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

constexpr ScreenSize kUsualScreen{25, 80};

ScreenSize UsableSize(const std::optional<ScreenSize>& told) {
  if (!told || told->rows <= 0 || told->columns <= 0) return kUsualScreen;
  return *told;
}

// Keys typed at the terminal, decoded.
class DecodedKeys : public ReplyKeys {
 public:
  DecodedKeys(KeyDecoder& decoder, TerminalScreen& screen) : decoder_(decoder), screen_(screen) {}
  std::optional<Key> NextKey() override {
    screen_.Flush();
    const TerminalKey key = decoder_.Next();
    if (key.kind == TerminalKey::Kind::kEnd) return std::nullopt;
    if (ChangedInTheReply(key)) character_changed_ = true;
    return EditorKeyFor(key);
  }
  bool KeyWaiting() override { return decoder_.KeyWaiting(); }
  bool character_changed() const { return character_changed_; }

 private:
  KeyDecoder& decoder_;
  TerminalScreen& screen_;
  bool character_changed_ = false;
};

}  // namespace

ReadResult TerminalConsole::Keyboard::ReadByte(int timeout_ms) {
  const ReadResult r = console_.io_->ReadByte(timeout_ms);
  if (console_.io_->TakeContinued() && console_.screen_) console_.screen_->Reestablish();
  return r;
}

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalIo> io, StandardStreams& streams,
                                 TerminalConsoleOptions options)
    : io_(std::move(io)), streams_(streams), options_(options), keyboard_(*this), output_(streams) {
  Start();
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Start() {
  found_ = io_->GetSettings();
  KeyDecoderOptions key_options;
  key_options.utf8 = options_.utf8;
  key_options.escape_timeout_ms = options_.escape_timeout_ms;
  if (found_ && found_->c_cc[VERASE] != _POSIX_VDISABLE) key_options.erase = found_->c_cc[VERASE];
  decoder_.emplace(keyboard_, key_options);

  const termios raw = found_ ? RawSettings(*found_) : termios{};
  if (found_) io_->ApplySettings(raw);
  const ScreenSize size = UsableSize(io_->Size());
  const CursorPosition start = AskCursorPosition(size);
  // Without the keyboard as the source the terminal keeps its own settings
  // for the run; raw mode was only for the answer.
  if (found_ && !KeyboardIsSource()) io_->ApplySettings(*found_);

  screen_.emplace(*io_, ScreenOptions{options_.utf8, options_.linux_console}, size, start.row, start.column);
  screen_->Begin();
  screen_->Flush();
  if (found_) io_->KeepAcrossJobStops(*found_, KeyboardIsSource() ? raw : *found_, screen_->text_bottom());
}

CursorPosition TerminalConsole::AskCursorPosition(const ScreenSize& size) {
  // Without an answer the cursor is taken to stand at the start of the
  // bottom row.
  CursorPosition position{size.rows, 1};
  if (!found_) return position;
  io_->WriteScreen("\x1b[6n");
  CursorReportScanner scanner;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options_.cursor_report_timeout_ms);
  try {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      const ReadResult r = io_->ReadByte(static_cast<int>(left));
      if (r.kind != ReadResult::Kind::kByte) break;
      if (scanner.Feed(r.byte)) break;
    }
  } catch (const StopBySignal&) {
    // Still setting up: the stop stays pending and ends the run at the
    // first key awaited, through the ending that gives the terminal back.
  }
  scanner.Finish();
  // Keys typed before the answer stay queued for the replies.
  if (KeyboardIsSource()) decoder_->Queue(scanner.type_ahead());
  if (scanner.report()) position = *scanner.report();
  return position;
}

RedirectedOutput& TerminalConsole::Output() {
  screen_->Flush();
  return output_;
}

void TerminalConsole::Put(std::string_view bytes) {
  if (options_.output_redirected) {
    Output().Put(bytes);
    return;
  }
  screen_->Write(bytes);
}

void TerminalConsole::PutLineEnd() {
  if (options_.output_redirected) {
    Output().LineEnd();
    return;
  }
  screen_->LineEnd();
}

int64_t TerminalConsole::Column() const { return options_.output_redirected ? output_.column() : screen_->column(); }

void TerminalConsole::PutItem(std::string_view item) {
  if (ItemNeedsLineEnd(Column(), item.size(), screen_->width())) PutLineEnd();
  Put(item);
}

void TerminalConsole::PrintLine(std::string_view text) {
  PutItem(text);
  PutLineEnd();
  screen_->Flush();
}

void TerminalConsole::PrintText(std::string_view text) {
  PutItem(text);
  screen_->Flush();
}

void TerminalConsole::PrintCount(int64_t count) {
  PutItem(FormatCount(count));
  screen_->Flush();
}

void TerminalConsole::Beep() {
  // The bell goes to standard output, so it lands in the output file when
  // that is redirected.
  screen_->Flush();
  streams_.Write("\a");
}

ReplyResult TerminalConsole::ReadReply(std::string_view prompt) {
  Put(prompt);
  TerminalEcho echo(*screen_, [this] { Beep(); });
  DecodedKeys decoded(*decoder_, *screen_);
  StreamKeys bytes(streams_, [this] { screen_->Flush(); });
  ReplyKeys& keys = KeyboardIsSource() ? static_cast<ReplyKeys&>(decoded) : static_cast<ReplyKeys&>(bytes);
  const std::optional<EditedReply> edited = EditReply(keys, echo);
  if (!edited) RaiseRunTimeError(error::kInputPastEnd);
  const ReplyEditor& editor = edited->editor;
  if (edited->ending == ReplyResult::Ending::kBreak) {
    screen_->Flush();
    return {ReplyResult::Ending::kBreak, editor.reply};
  }
  if (options_.output_redirected) {
    Output().PutEnteredReply(editor);
  }
  // The line end is made from where the cursor stood.
  screen_->LineEnd();
  screen_->Flush();
  ReplyResult result{ReplyResult::Ending::kEnter, editor.reply};
  if (KeyboardIsSource()) {
    result.typed_as_glyphs = options_.utf8;
    result.character_changed = decoded.character_changed();
  }
  return result;
}

std::optional<std::string> TerminalConsole::NextKeyBytes() {
  screen_->Flush();
  if (!KeyboardIsSource()) {
    const int byte = streams_.ReadByte();
    if (byte < 0) return std::nullopt;
    return std::string(1, static_cast<char>(byte));
  }
  const TerminalKey key = decoder_->Next();
  if (key.kind == TerminalKey::Kind::kEnd) return std::nullopt;
  return KeyBytesFor(key);
}

std::optional<std::string> TerminalConsole::WaitKey() {
  screen_->HideCursor();
  return NextKeyBytes();
}

void TerminalConsole::WriteFailureText(std::string_view text) {
  while (!text.empty()) {
    const size_t line_end = text.find("\r\n");
    Put(text.substr(0, line_end));
    if (line_end == std::string_view::npos) break;
    PutLineEnd();
    text.remove_prefix(line_end + 2);
  }
  screen_->Flush();
}

void TerminalConsole::DiscardTypeAhead() {
  if (!KeyboardIsSource()) return;
  io_->DiscardInput();
  decoder_->DiscardQueued();
}

void TerminalConsole::WaitForAnyKey() {
  PutLineEnd();
  Put(*LookUpMessage(message::kHitAnyKey));
  screen_->Flush();
  io_->Pause(options_.acknowledgement_pause_ms);
  DiscardTypeAhead();
  NextKeyBytes();
  DiscardTypeAhead();
  PutLineEnd();
  screen_->Flush();
}

void TerminalConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  screen_->End();
  if (!found_) return;
  io_->StopKeepingAcrossJobStops();
  if (KeyboardIsSource()) io_->ApplySettings(*found_);
}

}  // namespace tovek
