#include "failure/run_ending.h"

#include <new>
#include <string>

#include "failure/failure_report.h"
#include "failure/message_table.h"
#include "failure/run_time_error.h"
#include "failure/stop_signal.h"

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

// Runs the procedure and the ordinary end's close; says how it ended.
Ending RunAndClose(Console& console, RecordFiles& files, uint16_t ending_site,
                   const std::function<void()>& main_procedure, ErrorLines& errors) {
  try {
    main_procedure();
    files.CloseAll();
    return Ending{};
  } catch (const RunTimeError& e) {
    const Ending ending = Report(console, e.key, e.site.value_or(ending_site));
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

int RunToEnd(Console& console, RecordFiles& files, uint16_t ending_site,
             const std::function<void()>& main_procedure, ErrorLines& errors) {
  Ending ending;
  try {
    ending = RunAndClose(console, files, ending_site, main_procedure, errors);
  } catch (const StopBySignal& stop) {
    // Stopped between whole records: the written ones are made durable.
    files.CloseAllQuietly();
    console.Restore();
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
