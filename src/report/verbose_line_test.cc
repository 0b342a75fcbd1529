/*
 * Compares whole lines from VerboseLine with the expected text, so context width, cut marks,
 * glyphs and colour sequences are all held at once. Records are built in memory as blanks with
 * text laid over them, then passed in a ReplacementSite with the column and both span lengths. A
 * table covers the uncoloured lines; two further tests take a replacement longer than its match,
 * and colour.
 */
#include "report/verbose_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tovek {
namespace {

// A record of `length` bytes: `text` at column `column`, blanks elsewhere.
std::string RecordWith(const std::string& text, size_t column, size_t length = 60) {
  std::string record(length, ' ');
  // Overwrites as many bytes as the text has, so the length holds unless the text runs past the
  // end, where the record grows.
  record.replace(column - 1, text.size(), text);
  return record;
}

struct LineCase {
  const char* name;
  std::string before;
  std::string after;
  int64_t column;
  size_t matched;
  // Bytes of the replacement that are in the record, which may be fewer than it has.
  size_t written;
  VerboseStyle style;
  std::string line;
};

TEST(VerboseLine, ShowsTheRecordAroundTheMatchBeforeAndAfter) {
  const std::string names = "Room 4, Smith, Bob; Lee, Miller, Ann  ROOM 12, 08:00 to 09:30";
  std::string hansen = names;
  // Offset 25 is column 26. Twenty bytes of context then start at offset 5, the "4" of "Room 4",
  // and stop at offset 51, inside "08:00".
  hansen.replace(25, 6, "Hansen");
  const std::string edge = RecordWith("Ann", 1, 30);
  const std::string edge_after = RecordWith("Eva", 1, 30);
  const std::string end = RecordWith("Ann", 28, 30);
  // Five bytes laid at column 28 of 30 make a record of 32; cutting it back to 30 leaves "Lin".
  const std::string end_after = RecordWith("Lindq", 28, 30).substr(0, 30);
  // The match is the "B" at column 12, so the tab and the line feed fall in the context on either
  // side.
  const std::string control = RecordWith("A\tB\nC", 10, 30);
  const std::string control_after = RecordWith("A\tX\nC", 10, 30);
  const VerboseStyle utf8{true, false};
  const VerboseStyle plain{false, false};
  const LineCase cases[] = {
      {"CutOnBothSides", names, hansen, 26, 6, 6, utf8,
       "F:3:26: …4, Smith, Bob; Lee, Miller, Ann  ROOM 12, 08:0… → …4, Smith, Bob; Lee, Hansen, Ann  ROOM 12, 08:0…"},
      {"PlainCharacterSet", names, hansen, 26, 6, 6, plain,
       "F:3:26: ...4, Smith, Bob; Lee, Miller, Ann  ROOM 12, 08:0... -> ...4, Smith, Bob; Lee, Hansen, Ann  ROOM 12, "
       "08:0..."},
      {"AtTheRecordsStart", edge, edge_after, 1, 3, 3, utf8,
       "F:3:1: Ann                    … → Eva                    …"},
      // Cut at the record's end: 3 of the 5 bytes written, and no mark.
      {"CutAtTheRecordsEnd", end, end_after, 28, 3, 3, utf8,
       "F:3:28: …                    Ann → …                    Lin"},
      {"ControlBytesAsGlyphs", control, control_after, 12, 1, 1, utf8,
       "F:3:12:          A○B◙C                 →          A○X◙C                "},
      {"ControlBytesNeverRaw", control, control_after, 12, 1, 1, plain,
       "F:3:12:          A?B?C                 ->          A?X?C                "},
  };
  for (const LineCase& c : cases) {
    const ReplacementSite site{3, c.column, c.matched, c.written, c.before, c.after};
    EXPECT_EQ(VerboseLine("F", site, c.style), c.line) << c.name;
  }
}

TEST(VerboseLine, ALongerReplacementShowsWhatItOverwrote) {
  const std::string before = RecordWith("Li, Wei  ROOM 12", 5, 40);
  // Nine bytes replace "Li" and also cover ", Wei  ", so "ROOM 12" keeps its column. The context
  // after the span starts 2 bytes on in the old record and 9 in the new.
  const std::string after = RecordWith("LindqvistROOM 12", 5, 40);
  const ReplacementSite site{2, 5, 2, 9, before, after};
  EXPECT_EQ(VerboseLine("F", site, {true, false}),
            "F:2:5:     Li, Wei  ROOM 12      … →     LindqvistROOM 12             …");
}

TEST(VerboseLine, ColourMarksTheMatchAndTheReplacementOnly) {
  // At 7 bytes the record fits inside the context, so no cut marks appear among the colour
  // sequences.
  const std::string before = RecordWith("x Ann y", 1, 7);
  const std::string after = RecordWith("x Eva y", 1, 7);
  const ReplacementSite site{2, 3, 3, 3, before, after};
  EXPECT_EQ(VerboseLine("F", site, {true, true}),
            "F:2:3: x \x1b[01;31m\x1b[KAnn\x1b[m\x1b[K y → x \x1b[01;32m\x1b[KEva\x1b[m\x1b[K y");
}

}  // namespace
}  // namespace tovek
