/*
 * Checks the exact bytes of the porcelain lines, line ends included. A table covers the file lines
 * with their quoting, and one hand-made site covers the replacement line under both line ends.
 */
#include "report/porcelain_lines.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

// The first four fields are the arguments of PorcelainFileLine in their order; the last is the
// whole line expected.
struct FileLineCase {
  int64_t count;
  PorcelainStatus status;
  std::string file;
  bool null_ends;
  std::string line;
};

TEST(PorcelainLines, OneLinePerFile) {
  const FileLineCase cases[] = {
      {3, PorcelainStatus::kEdited, "A.SCH", false, "3\tedited\tA.SCH\n"},
      {0, PorcelainStatus::kUntouched, "B.SCH", false, "0\tuntouched\tB.SCH\n"},
      {0, PorcelainStatus::kNotFound, "C.SCH", false, "0\tnot-found\tC.SCH\n"},
      {0, PorcelainStatus::kInvalidLength, "D.SCH", false, "0\tinvalid-length\tD.SCH\n"},
      {2, PorcelainStatus::kFailed, "E.SCH", false, "2\tfailed\tE.SCH\n"},
      {0, PorcelainStatus::kSkipped, "F.SCH", false, "0\tskipped\tF.SCH\n"},
      // A tab stays: FILE is all that follows the second tab.
      {1, PorcelainStatus::kEdited, "a\tb", true, std::string("1\tedited\ta\tb") + '\0'},
      {1, PorcelainStatus::kEdited, "a\nb", true, std::string("1\tedited\ta\nb") + '\0'},
      {1, PorcelainStatus::kEdited, "a\nb", false, "1\tedited\t\"a\\nb\"\n"},
  };
  for (const FileLineCase& c : cases) {
    EXPECT_EQ(PorcelainFileLine(c.count, c.status, c.file, c.null_ends), c.line) << c.file;
  }
}

TEST(PorcelainLines, AReplacementAsItsBytesInHex) {
  const std::string before = "xx Ann\x82\tyy";
  const std::string after = "xx Eva  \tyy";
  // Column 4 skips "xx ". The 4 bytes matched give 416E6E82 and the 5 written, with their two
  // spaces, give 4576612020; the tab after them must stay out of both. The byte 82h shows that
  // bytes above 7Fh come out as two digits.
  const ReplacementSite site{12, 4, 4, 5, before, after};
  EXPECT_EQ(PorcelainReplacementLine(site, false), "12\t4\t416E6E82\t4576612020\n");
  EXPECT_EQ(PorcelainReplacementLine(site, true), std::string("12\t4\t416E6E82\t4576612020") + '\0');
}

}  // namespace
}  // namespace tovek
