/*
 * Plays one small run through each form of the report and compares all of standard output with the
 * text expected. Report makes the same calls on fake streams each time, so the results differ only
 * by the form. A second test checks the status chosen for outcomes built by hand.
 */
#include "report/run_report.h"

#include <gtest/gtest.h>

#include "report/fake_script_output.h"
#include "failure/fake_error_lines.h"

namespace tovek {
namespace {

// The kind is left at its default, which has to be kEdited for the expected statuses to hold.
FileOutcome Edited(int64_t count) {
  FileOutcome outcome;
  outcome.count = count;
  return outcome;
}

FileOutcome OfKind(FileOutcome::Kind kind) {
  FileOutcome outcome;
  outcome.kind = kind;
  return outcome;
}

// Two files, the first with one replacement, the second without, then a
// name the run passed over: what each form of the report writes.
struct Written {
  std::string output;
  std::vector<std::string> errors;
};

// Follows the order RunReport needs: a replacement, its file, the next file, the name passed over,
// then the end. The streams are declared before the report because it holds references to them.
Written Report(const ReportForm& form) {
  FakeScriptOutput streams;
  FakeErrorLines errors;
  RunReport report(streams, errors, form);
  const std::string before = "x Ann y";
  const std::string after = "x Eva y";
  // Record 2, column 3, with 3 bytes matched and 3 written: offset 2 gives Ann and Eva, or 416E6E
  // and 457661 in hex.
  report.Replacement("A.SCH", ReplacementSite{2, 3, 3, 3, before, after});
  report.FileDone("A.SCH", Edited(1));
  // The line feed in this name sets the forms apart: shell quotes for people, C escapes for
  // porcelain, and the raw byte under NUL ends.
  report.FileDone("B\nC.SCH", Edited(0));
  report.Skipped("-", "when reading file names from standard input, no file name of '-' allowed");
  // Three names are enough for a totals line. The file without a match and the name passed over
  // make the 2 left untouched.
  report.Finish(3);
  return {streams.output(), errors.lines()};
}

TEST(RunReport, WritesTheFormAskedFor) {
  using namespace std::string_literals;
  ReportForm people;
  EXPECT_EQ(Report(people).output,
            "A.SCH: 1 string was replaced.\n'B'$'\\n''C.SCH': 0 strings were replaced.\n"
            "Total: 1 file edited, 1 string replaced, 2 files left untouched.\n");
  ReportForm verbose = people;
  verbose.verbose = true;
  EXPECT_EQ(Report(verbose).output,
            "A.SCH:2:3: x Ann y -> x Eva y\nA.SCH: 1 string was replaced.\n'B'$'\\n''C.SCH': 0 strings were replaced.\n"
            "Total: 1 file edited, 1 string replaced, 2 files left untouched.\n");
  ReportForm porcelain = verbose;
  porcelain.porcelain = true;
  EXPECT_EQ(Report(porcelain).output,
            "2\t3\t416E6E\t457661\n1\tedited\tA.SCH\n0\tuntouched\t\"B\\nC.SCH\"\n0\tskipped\t-\n");
  porcelain.null_ends = true;
  // The s suffix keeps the text past the first NUL, where a plain C string would end. The literal
  // is split after each \0 because a digit right behind it would be read as part of the octal
  // escape.
  EXPECT_EQ(Report(porcelain).output,
            "2\t3\t416E6E\t457661\0"
            "1\tedited\tA.SCH\0"
            "0\tuntouched\tB\nC.SCH\0"
            "0\tskipped\t-\0"s);
  // Copied from the verbose form, so it shows that quiet drops the file and totals lines but keeps
  // the replacement's.
  ReportForm quiet = verbose;
  quiet.quiet = true;
  EXPECT_EQ(Report(quiet).output, "A.SCH:2:3: x Ann y -> x Eva y\n");
  // Quiet does not silence standard error: the reason for the skipped name is still told.
  EXPECT_EQ(
      Report(quiet).errors,
      std::vector<std::string>{"tovek: when reading file names from standard input, no file name of '-' allowed"});
  // Porcelain keeps every file line: a replacement line must have its file.
  porcelain.null_ends = false;
  porcelain.quiet = true;
  EXPECT_EQ(Report(porcelain).output,
            "2\t3\t416E6E\t457661\n1\tedited\tA.SCH\n0\tuntouched\t\"B\\nC.SCH\"\n0\tskipped\t-\n");
}

TEST(RunReport, EachOutcomeHasItsStatusWord) {
  EXPECT_EQ(StatusFor(Edited(2)), PorcelainStatus::kEdited);
  EXPECT_EQ(StatusFor(Edited(0)), PorcelainStatus::kUntouched);
  EXPECT_EQ(StatusFor(OfKind(FileOutcome::Kind::kNotFound)), PorcelainStatus::kNotFound);
  EXPECT_EQ(StatusFor(OfKind(FileOutcome::Kind::kLengthInvalid)), PorcelainStatus::kInvalidLength);
  EXPECT_EQ(StatusFor(OfKind(FileOutcome::Kind::kFailed)), PorcelainStatus::kFailed);
  FileOutcome overflow = OfKind(FileOutcome::Kind::kFailed);
  // StatusFor compares this number with error::kOverflow and also needs untouched to be set; with
  // either one missing, the status would be kFailed.
  overflow.failure.number = 6;
  overflow.untouched = true;
  EXPECT_EQ(StatusFor(overflow), PorcelainStatus::kInvalidLength);
}

}  // namespace
}  // namespace tovek
