// How every run ends. main() hands the whole dialogue to RunToEnd, and each
// way out of it comes back here, so the files and the terminal are given
// back in one place:
//
// - An ordinary end (the count printed, "** File not found!", a refused
//   confirmation, an unusable length): the procedure returns, CloseAll makes
//   the written records durable and closes the file, exit code 0.
// - A failure (a RunTimeError, or memory that cannot be had): its report is
//   written through the console (and a record the failure may have left half
//   edited is named on standard error), the file is closed without raising more,
//   and at a terminal "Hit any key to return to system" waits for one key,
//   dropping what was typed before it and during a short pause after it;
//   exit code 255.
// - Ctrl-C in a reply (BreakRequested): "*Break*" after the reply's text,
//   then the same close and key as a failure, exit code 0.
// - SIGTERM, SIGHUP or SIGQUIT: the handler in posix/stop_signal.cc only
//   records the signal. It is acted on at a safe point, between two records
//   of the walk or while a key is awaited (WaitForInput), by throwing
//   StopBySignal up to here: the file is closed, the console given back,
//   exit code 128 + the signal. No report and no key are asked for; a stop
//   in the walk is followed by a line on standard error that says which
//   records are edited and which are not.
//
// Giving the console back is Console::Restore, the last step of every path.
// At a terminal that is TerminalConsole::Restore (console/terminal_console.cc):
// it ends the line the cursor is on, asks TerminalScreen::End
// (screen/terminal_screen.cc) to blank the key-label row, reset the scroll
// region, put the cursor's shape and the modes taken back and show the
// cursor, then removes the job-stop handlers (terminal/job_control.cc) and
// gives the settings found at the start back through
// TerminalIo::GiveBackSettings (terminal/real_terminal_io.cc), dropping keys
// typed and not read. Redirected, there is nothing to give back. A job stop
// (SIGTSTP) is not an ending: terminal/job_control.cc gives the screen and the
// settings back while stopped and takes raw mode again on SIGCONT, and the
// console then draws afresh.

#include "dialogue/run_ending.h"

#include <new>
#include <string>

#include "failure/failure_report.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

struct Ending {
  MessageKey reported = 0;
  int exit_code = 0;
};

Ending Report(Console& console, MessageKey key, uint16_t site) {
  console.WriteFailureText(FormatFailureReport(key, FailureSite{kMainSegment, site}));
  return Ending{key, 255};
}

// Which record the operator must check, and against what.
std::string HalfEditedLine(int64_t record) {
  return "tovek: record " + std::to_string(record) + std::string(kHalfEditedLineEnd);
}

std::string RecordsAre(int64_t from, int64_t to) {
  if (from == to) return "record " + std::to_string(from) + " is";
  return "records " + std::to_string(from) + " to " + std::to_string(to) + " are";
}

// After a stop in the walk: where the file now stands edited, and where not.
std::string WalkStopLine(const StopBySignal& stop) {
  const std::string stopped = "tovek: stopped by " + SignalName(stop.signal);
  if (stop.last_done >= stop.last) return stopped + " after the last record; " + RecordsAre(2, stop.last) + " edited.";
  return stopped + "; " + RecordsAre(2, stop.last_done) + " edited, " + RecordsAre(stop.last_done + 1, stop.last) +
         " not.";
}

// Runs the procedure and the ordinary end's close; says how it ended.
Ending RunAndClose(Console& console, RecordFiles& files, uint16_t ending_site,
                   const std::function<void()>& main_procedure, ErrorLines& errors) {
  try {
    main_procedure();
    files.CloseAll();
    return Ending{};
  } catch (const RunTimeError& e) {
    const Ending ending = Report(console, e.key(), e.site.value_or(ending_site));
    if (e.half_edited_record) errors.WriteLine(HalfEditedLine(*e.half_edited_record));
    return ending;
  } catch (const std::bad_alloc&) {
    return Report(console, NumberedErrorKey(error::kOutOfStringSpace), ending_site);
  } catch (const BreakRequested&) {
    console.DiscardTypeAhead();
    console.WriteFailureText(*LookUpMessage(message::kBreak));
    return Ending{message::kBreak, 0};
  }
}

}  // namespace

int RunToEnd(Console& console, RecordFiles& files, uint16_t ending_site, const std::function<void()>& main_procedure,
             ErrorLines& errors) {
  Ending ending;
  try {
    ending = RunAndClose(console, files, ending_site, main_procedure, errors);
  } catch (const StopBySignal& stop) {
    // Stopped between whole records: the written ones are made durable.
    files.CloseAllQuietly();
    console.Restore();
    // The exit code alone cannot say that the file is partly edited.
    if (stop.last_done > 0) errors.WriteLine(WalkStopLine(stop));
    return 128 + stop.signal;
  }
  // What was written before a failure stays written.
  files.CloseAllQuietly();
  if (ending.reported != 0 && !console.InputRedirected() && !console.OutputRedirected()) {
    try {
      console.WaitForAnyKey();
    } catch (const StopBySignal& stop) {
      console.Restore();
      return 128 + stop.signal;
    }
  }
  console.Restore();
  return ending.exit_code;
}

}  // namespace tovek
