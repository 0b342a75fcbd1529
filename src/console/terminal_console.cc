#include "console/terminal_console.h"

#include <chrono>
#include <csignal>

#include "console/plain_echo.h"
#include "console/reply_reader.h"
#include "console/script_hint.h"
#include "console/terminal_echo.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"
#include "keys/stream_keys.h"
#include "posix/stop_signal.h"
#include "screen/print_rules.h"
#include "terminal/terminal_sequences.h"
#include "terminal/terminal_settings.h"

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
  DecodedKeys(KeyDecoder& decoder, Screen& screen) : decoder_(decoder), screen_(screen) {}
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
  Screen& screen_;
  bool character_changed_ = false;
};

// Points the console at the echo of the reply being read, for as long as
// it is read.
class ActiveEcho {
 public:
  ActiveEcho(RedrawableEcho*& slot, RedrawableEcho& echo) : slot_(slot) { slot_ = &echo; }
  ~ActiveEcho() { slot_ = nullptr; }
  ActiveEcho(const ActiveEcho&) = delete;
  ActiveEcho& operator=(const ActiveEcho&) = delete;

 private:
  RedrawableEcho*& slot_;
};

}  // namespace

ReadResult TerminalConsole::Keyboard::ReadByte(int timeout_ms) {
  const ReadResult r = console_.io_->ReadByte(timeout_ms);
  console_.CatchUpAfterContinue();
  return r;
}

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalIo> io, StandardStreams& streams,
                                 TerminalConsoleOptions options, ErrorLines& errors)
    : io_(std::move(io)), streams_(streams), errors_(errors), options_(options), keyboard_(*this), output_(streams) {
  Start();
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Start() {
  found_ = io_->GetSettings();
  KeyDecoderOptions key_options;
  key_options.utf8 = options_.utf8;
  key_options.escape_timeout_ms = options_.escape_timeout_ms;
  key_options.line_feed_is_enter = Kind().line_feed_is_enter;
  if (found_ && found_->c_cc[VERASE] != _POSIX_VDISABLE) key_options.erase = found_->c_cc[VERASE];
  decoder_.emplace(keyboard_, key_options);

  if (found_) raw_ = RawSettings(*found_, Plain());
  const ScreenSize size = UsableSize(io_->Size());
  if (Plain()) {
    // Nothing is asked of a terminal that takes no sequences.
    if (found_ && KeyboardIsSource()) io_->ApplySettings(raw_);
    plain_ = std::make_unique<PlainScreen>(*io_, options_.utf8, size.columns);
    screen_ = plain_.get();
  } else {
    if (found_) io_->ApplySettings(raw_);
    const TerminalAnswerScanner answers =
        Ask({Kind().asked_alt_sends_escape && KeyboardIsSource(), Kind().asked_cursor_style});
    // Without the keyboard as the source the terminal keeps its own settings
    // for the run; raw mode was only for the answers.
    if (found_ && !KeyboardIsSource()) io_->ApplySettings(*found_);
    // Without an answer the cursor is taken to stand at the start of the
    // bottom row.
    const CursorPosition start = answers.cursor().value_or(CursorPosition{size.rows, 1});
    if (answers.cursor_after() && *answers.cursor_after() != start) {
      io_->WriteScreen(sequence::EraseFrom(start.row, start.column));
    }
    ScreenOptions screen_options;
    screen_options.utf8 = options_.utf8;
    screen_options.modes =
        ModesFor(Kind(), KeyboardIsSource(), ModeAnswers{answers.cursor_style(), answers.alt_sends_escape()});
    positioned_ = std::make_unique<TerminalScreen>(*io_, screen_options, size, start.row, start.column);
    screen_ = positioned_.get();
  }
  screen_->Begin();
  screen_->Flush();
  if (found_) {
    io_->KeepAcrossJobStops(*found_, KeyboardIsSource() ? raw_ : *found_,
                            positioned_ ? positioned_->StoppedBytes() : std::string());
  }
}

TerminalAnswerScanner TerminalConsole::Ask(Questions questions) {
  TerminalAnswerScanner scanner;
  if (!found_) return scanner;
  std::string asked;
  if (questions.alt_sends_escape) asked += sequence::kAskAltSendsEscape;
  if (questions.cursor_style) asked += sequence::kAskCursorStyle;
  // The position before the questions as well as after them: a terminal
  // that writes a question it does not know out as text (zutty the "p" of
  // the Alt one) moves its cursor, and what it wrote is erased.
  if (!asked.empty()) {
    asked.insert(0, sequence::kAskCursorPosition);
    scanner = TerminalAnswerScanner(2);
  }
  io_->WriteScreen(asked + std::string(sequence::kAskCursorPosition));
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
    // The stop stays pending and ends the run at the first key awaited,
    // through the ending that gives the terminal back.
  }
  scanner.Finish();
  if (!KeyboardIsSource()) return scanner;
  // Keys typed before the answer stay queued for the replies.
  decoder_->Queue(scanner.type_ahead());
  for (int due = scanner.positions_due(); due > 0; --due) decoder_->ExpectLateAnswer(TerminalAnswer::kCursorPosition);
  if (questions.alt_sends_escape && !scanner.alt_sends_escape()) {
    decoder_->ExpectLateAnswer(TerminalAnswer::kAltSendsEscape);
  }
  return scanner;
}

void TerminalConsole::CatchUpAfterContinue() {
  if (screen_ == nullptr || restored_ || !io_->TakeContinued()) return;
  screen_->Flush();
  std::optional<CursorPosition> at;
  if (!Plain()) {
    if (found_ && !KeyboardIsSource()) io_->ApplySettings(raw_);
    at = Ask({}).cursor();
    if (found_ && !KeyboardIsSource()) io_->ApplySettings(*found_);
  }
  if (screen_->ResumeAt(at)) {
    if (screen_->column() != 1) screen_->LineEnd();
    screen_->Write(open_line_);
    if (echo_ != nullptr) echo_->Redraw();
  } else if (echo_ != nullptr) {
    echo_->ShowCursorAgain();
  }
  screen_->Flush();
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
  open_line_ += bytes;
}

void TerminalConsole::PutLineEnd() {
  if (options_.output_redirected) {
    Output().LineEnd();
    return;
  }
  screen_->LineEnd();
  open_line_.clear();
}

int64_t TerminalConsole::Column() const { return options_.output_redirected ? output_.column() : screen_->column(); }

void TerminalConsole::PutItem(std::string_view item) {
  if (ItemNeedsLineEnd(Column(), item.size(), screen_->width())) PutLineEnd();
  Put(item);
}

void TerminalConsole::PrintLine(std::string_view text) {
  CatchUpAfterContinue();
  PutItem(text);
  PutLineEnd();
  screen_->Flush();
}

void TerminalConsole::PrintText(std::string_view text) {
  CatchUpAfterContinue();
  PutItem(text);
  screen_->Flush();
}

void TerminalConsole::PrintCount(int64_t count) {
  CatchUpAfterContinue();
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
  CatchUpAfterContinue();
  Put(prompt);
  const auto beep = [this] { Beep(); };
  std::unique_ptr<RedrawableEcho> echo;
  if (plain_) {
    echo = std::make_unique<PlainEcho>(*plain_, beep);
  } else {
    echo = std::make_unique<TerminalEcho>(*positioned_, beep);
  }
  const ActiveEcho active(echo_, *echo);
  DecodedKeys decoded(*decoder_, *screen_);
  StreamKeys bytes(streams_, [this] {
    CatchUpAfterContinue();
    screen_->Flush();
  });
  ReplyKeys& keys = KeyboardIsSource() ? static_cast<ReplyKeys&>(decoded) : static_cast<ReplyKeys&>(bytes);
  const std::optional<EditedReply> edited = EditReply(keys, *echo);
  if (!edited) {
    if (KeyboardIsSource()) EndOnHangUp();
    hint_due_ = hint_due_ || bytes.saw_line_feed();
    RaiseRunTimeError(error::kInputPastEnd);
  }
  const ReplyEditor& editor = edited->editor;
  if (edited->ending == ReplyResult::Ending::kBreak) {
    // The echo stands on the line, the cursor after it.
    if (!options_.output_redirected) open_line_ += editor.reply;
    screen_->Flush();
    return {ReplyResult::Ending::kBreak, editor.reply};
  }
  if (options_.output_redirected) {
    Output().PutEnteredReply(editor);
  }
  // The line end is made from where the cursor stood.
  screen_->LineEnd();
  open_line_.clear();
  screen_->Flush();
  ReplyResult result{ReplyResult::Ending::kEnter, editor.reply};
  if (KeyboardIsSource()) {
    result.typed_as_glyphs = options_.utf8;
    result.character_changed = decoded.character_changed();
  }
  return result;
}

void TerminalConsole::EndOnHangUp() {
  // A terminal in raw mode has no end of input of its own: its end means it
  // was closed, and the hang-up signal is on its way. Whichever stop signal
  // comes first ends the run; if none comes, the hang-up is taken as given.
  io_->AwaitStopSignal(options_.hang_up_wait_ms);
  throw StopBySignal{SIGHUP};
}

std::optional<std::string> TerminalConsole::NextKeyBytes() {
  screen_->Flush();
  if (!KeyboardIsSource()) {
    const int byte = streams_.ReadByte();
    if (byte < 0) return std::nullopt;
    return std::string(1, static_cast<char>(byte));
  }
  const TerminalKey key = decoder_->Next();
  if (key.kind == TerminalKey::Kind::kEnd) EndOnHangUp();
  return KeyBytesFor(key);
}

std::optional<std::string> TerminalConsole::WaitKey() {
  CatchUpAfterContinue();
  screen_->HideCursor();
  std::optional<std::string> key = NextKeyBytes();
  if (!KeyboardIsSource() && key) hint_due_ = hint_due_ || IsLineEndKey(*key);
  return key;
}

void TerminalConsole::WriteFailureText(std::string_view text) {
  CatchUpAfterContinue();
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
  CatchUpAfterContinue();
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
  if (restored_ || screen_ == nullptr) return;
  restored_ = true;
  // The shell's prompt gets a line of its own, as it would after any line.
  if (screen_->column() != 1) screen_->LineEnd();
  screen_->End();
  if (found_) {
    io_->StopKeepingAcrossJobStops();
    // What was typed and not read (the rest of "yes" after its "y") is
    // dropped, so it never runs as a command.
    if (KeyboardIsSource()) io_->GiveBackSettings(*found_);
  }
  if (hint_due_) errors_.WriteLine(kScriptHint);
}

}  // namespace tovek
