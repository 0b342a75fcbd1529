#include "dialogue/main_procedure.h"

#include <new>
#include <string>

#include "failure/break_requested.h"
#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "dialogue/file_exists_probe.h"
#include "dialogue/dialogue_texts.h"
#include "files/error_mapping.h"
#include "journal/journal_name.h"
#include "journal/journal_playback.h"
#include "journal/recovery_line.h"
#include "search/record_walk.h"
#include "text/cp437.h"
#include "text/upper_case.h"

namespace tovek {

namespace {

constexpr int kScheduleFile = 1;

// Runs one call of the procedure, marking a failure with the call's site;
// no memory left for a text is reported from the call that wanted it.
template <typename Call>
auto At(uint16_t call_site, Call call) {
  try {
    return call();
  } catch (RunTimeError& e) {
    if (!e.site) e.site = call_site;
    throw;
  } catch (const std::bad_alloc&) {
    RunTimeError e = NumberedRunTimeError(error::kOutOfStringSpace);
    e.site = call_site;
    throw e;
  }
}

ReplyResult AskReply(Console& console, std::string_view prompt, uint16_t call_site) {
  ReplyResult reply = At(call_site, [&] { return console.ReadReply(prompt); });
  if (reply.ending == ReplyResult::Ending::kBreak) throw BreakRequested{};
  return reply;
}

std::string Ask(Console& console, std::string_view prompt, uint16_t call_site) {
  return AskReply(console, prompt, call_site).text;
}

// Names live in the file system's encoding, the locale's: typed at a UTF-8
// terminal, the glyphs the typist saw are the name. A typed character the
// reply could not hold as itself would name another file (Plan–A.SCH would
// become PlanA.SCH), so such a name is refused before anything is looked
// up or opened.
std::string AskFileName(Console& console) {
  ReplyResult reply = AskReply(console, text::kFileNamePrompt, site::kReadFileName);
  if (reply.character_changed) At(site::kReadFileName, [] { RaiseRunTimeError(error::kBadFileName); });
  if (reply.typed_as_glyphs) return At(site::kReadFileName, [&] { return NameFromGlyphs(reply.text); });
  return std::move(reply.text);
}

// One key, not echoed: only Y or y goes on. The end of the input says no.
bool Confirmed(Console& console) {
  console.PrintLine("");
  console.PrintText(text::kConfirmation);
  const std::optional<std::string> key = At(site::kConfirm, [&] { return console.WaitKey(); });
  return key && UpperCase(*key) == "Y";
}

std::string PaddedTo(std::string text, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  return text;
}

// A command-line edit that never finished left its journal beside the file:
// it is played back under the lock just taken, before the walk, so the
// dialogue edits the file as it was before that edit. The line is held with
// the others until the terminal is given back. A journal of another file is
// left alone; one that cannot be played back stops the run, since an edit
// over it would be undone by the next put-back.
void RecoverFirst(RecordFiles& files, DiskInterface& disk, const std::string& file_name) {
  const std::string path = files.PathOf(kScheduleFile);
  FileStatus found;
  if (disk.PathStatus(JournalPathFor(path), &found) < 0) return;
  const PlaybackResult result = PlayBackJournal(disk, files.DescriptorOf(kScheduleFile), path);
  if (result.kind == PlaybackResult::Kind::kFailed) RaiseRunTimeError(TransferErrorNumber(result.error));
  if (result.kind == PlaybackResult::Kind::kPlayedBack) {
    files.errors().WriteLine(RecoveredLine(file_name, result.records));
  }
  if (result.kind == PlaybackResult::Kind::kForeign) {
    files.errors().WriteLine("tovek: " + TerminalText(file_name, /*utf8=*/false) + ": the journal " +
                             TerminalText(JournalPathFor(path), /*utf8=*/false) +
                             " beside it is of another file; left alone");
  }
}

}  // namespace

void PrintNo87Message(Console& console, const char* no87_value) {
  if (no87_value == nullptr) return;
  std::string_view value(no87_value);
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  if (!value.empty()) console.PrintLine(value);
}

void RunMainProcedure(Console& console, RecordFiles& files, DiskInterface& disk) {
  console.PrintLine(text::kBanner);
  console.PrintLine("");
  console.PrintLine(text::kBackupWarning);
  console.PrintLine("");

  const std::string file_name = AskFileName(console);
  if (!At(site::kProbe, [&] { return FileExistsProbe(file_name, disk); })) {
    console.PrintLine(text::kFileNotFound);
    return;
  }
  const std::string search_text = Ask(console, text::kSearchPrompt, site::kReadSearchText);
  const std::string typed_replacement = Ask(console, text::kReplacementPrompt, site::kReadReplacementText);
  if (!Confirmed(console)) return;
  console.PrintLine("");

  // Padded in memory only: nothing touches the file before this point.
  const std::string replacement_text = PaddedTo(typed_replacement, search_text.size());
  At(site::kOpenRecordFile, [&] {
    files.OpenRecordFile(file_name, kScheduleFile);
    RecoverFirst(files, disk, file_name);
  });
  const std::optional<int64_t> replacement_count =
      At(site::kWalkRecords, [&] { return WalkRecords(files, kScheduleFile, search_text, replacement_text); });
  if (!replacement_count) {
    console.PrintLine(text::kLengthInvalid);
    return;
  }
  At(site::kCloseAll, [&] { files.CloseAll(); });
  console.PrintLine(text::kDone);
  console.PrintCount(*replacement_count);
  console.PrintLine(text::kReplacedWords);
}

}  // namespace tovek
