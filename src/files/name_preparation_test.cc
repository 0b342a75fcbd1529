/*
 * Checks which path a typed name leads to and which names are refused. The first table holds
 * MakeFullPath and ResolveForProbe to one expected path, so the two cannot drift apart unnoticed;
 * the second covers the path where a missing file would be made. Both share the tree of
 * AddWorkTree, while the single tests after them build their own disk, some with a failing working
 * directory or listing. The last fixture repeats a selection of names on RealDisk, which ties the
 * in-memory disk's answers to those of the system.
 */
#include "files/name_preparation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/fake_disk.h"
#include "files/real_disk.h"

namespace tovek {
namespace {

// What MakeFullPath made of a name: the path, or the number it raised.
struct Outcome {
  // Empty when the name was refused, but also for an accepted empty name; only the error tells the
  // two apart.
  std::string path;
  int error = 0;
};

// Turns the exception into a value so that a table can compare it. Only RunTimeError is caught:
// anything else escapes and fails the test. The path for creating is dropped here;
// PathToCreateTable looks at that one.
Outcome Prepared(std::string_view typed, DiskInterface& disk) {
  try {
    return Outcome{MakeFullPath(typed, disk).path, 0};
  } catch (const RunTimeError& failure) {
    return Outcome{"", failure.number()};
  }
}

struct NameCase {
  const char* label;
  std::string typed;
  // The prepared path; for a refused name, the path the probe looks at.
  std::string path;
  // 0 for a name that is accepted; the cases that leave it out rely on this.
  int error = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of a dump of
// the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// An absolute name whose prepared path has exactly `length` bytes.
std::string PathOfLength(size_t length) { return "/" + Repeat('n', length - 1); }

// Short names that keep the rows of the table readable.
constexpr int kBadName = error::kBadFileName;
constexpr int kBadMode = error::kBadFileMode;
constexpr int kNoDevice = error::kDeviceUnavailable;

// The working directory is /work:
//   /work/SCHEDULE.SCH  /work/Mixed.Sch  /work/Dup.sch  /work/DUP.SCH
//   /work/PADDED.SCH_ (a trailing blank)  /work/A*.SCH  /work/ÉTÉ.SCH
//   /work/SCHED/WEEK1.SCH  /work/SCHED/Nested/DEEP.SCH  /other/X.SCH
void AddWorkTree(FakeDisk& disk) {
  // Parents come before their children, as FakeDisk asks of its set-up calls.
  disk.AddDirectory("/work");
  disk.AddDirectory("/other");
  disk.AddDirectory("/work/SCHED");
  disk.AddDirectory("/work/SCHED/Nested");
  for (const char* file :
       {"/work/SCHEDULE.SCH", "/work/Mixed.Sch", "/work/Dup.sch", "/work/DUP.SCH", "/work/PADDED.SCH ", "/work/A*.SCH",
        "/work/\xC3\x89T\xC3\x89.SCH", "/work/SCHED/WEEK1.SCH", "/work/SCHED/Nested/DEEP.SCH", "/other/X.SCH"}) {
    disk.AddFile(file, "");
  }
  // Relative names start from here, so a typed "x.sch" is looked for under /work.
  disk.SetCurrentDirectory("/work");
}

class NamePreparationTable : public testing::TestWithParam<NameCase> {
 protected:
  // GoogleTest makes a new fixture for each case, so the tree is built afresh and no call log
  // carries over.
  void SetUp() override { AddWorkTree(disk_); }

  FakeDisk disk_;
};

TEST_P(NamePreparationTable, OpenAndProbeAgree) {
  const NameCase& c = GetParam();
  const Outcome outcome = Prepared(c.typed, disk_);
  EXPECT_EQ(outcome.error, c.error);
  // A refused name yields no path from MakeFullPath; its expected path is compared with the
  // probe's answer below.
  if (c.error == 0) {
    EXPECT_EQ(outcome.path, c.path);
  }

  std::string probed;
  // The probe must give a path even for a name the open refuses, so it is called for both kinds of
  // case.
  EXPECT_NO_THROW(probed = ResolveForProbe(c.typed, disk_));
  EXPECT_EQ(probed, c.path);
  // Preparing a name looks, it never opens or creates.
  EXPECT_TRUE(disk_.opened_paths().empty());
}

// The first refusal met is the one reported: "C:\a|b" expects the drive's error, not the one for
// "|". A refused byte counts even in a component that ".." removes, while a wildcard counts only
// in the last component left. The NUL cases pass a length, since a plain literal would stop at the
// NUL: 12 letters of "schedule.sch", the NUL and "|*" make 15. In LimitCountsWorkingDirectory, the
// 6 bytes of "/work/" and PATH_MAX - 6 more make PATH_MAX, one over the limit. The labels become
// test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamePreparationTable,
    testing::Values(
        // Letter case and trailing blanks.
        NameCase{"ExactName", "SCHEDULE.SCH", "/work/SCHEDULE.SCH"},
        NameCase{"LowerCaseFindsUpperCaseFile", "schedule.sch", "/work/SCHEDULE.SCH"},
        NameCase{"TrailingBlanksDropped", "Schedule.Sch  ", "/work/SCHEDULE.SCH"},
        NameCase{"MixedCaseEntry", "MIXED.sch", "/work/Mixed.Sch"},
        NameCase{"EntryWithTrailingBlank", "padded.sch", "/work/PADDED.SCH "},
        NameCase{"LeadingBlankCounts", " schedule.sch", "/work/ schedule.sch"},
        NameCase{"OnlyAsciiLettersFold", "\xC3\xA9t\xC3\xA9.sch", "/work/\xC3\xA9t\xC3\xA9.sch"},
        NameCase{"MissingFileKeptAsTyped", "new.sch", "/work/new.sch"},
        NameCase{"TwoCaseMatchesKeepTyped", "dup.SCH", "/work/dup.SCH"},
        NameCase{"ExactAmongCaseTwinsUpper", "DUP.SCH", "/work/DUP.SCH"},
        NameCase{"ExactAmongCaseTwinsMixed", "Dup.sch", "/work/Dup.sch"},
        // Directories and separators.
        NameCase{"DosSeparatorNested", "sched\\week1.sch", "/work/SCHED/WEEK1.SCH"},
        NameCase{"SlashNestedTwoLevels", "sched/nested/deep.sch", "/work/SCHED/Nested/DEEP.SCH"},
        NameCase{"BlanksAfterDirectory", "sched  \\Week1.Sch", "/work/SCHED/WEEK1.SCH"},
        NameCase{"DoubledSeparatorCollapses", "SCHED\\\\/WEEK1.SCH", "/work/SCHED/WEEK1.SCH"},
        NameCase{"MissingDirectoryKeptAsTyped", "new\\file.sch", "/work/new/file.sch"},
        NameCase{"AbsoluteWithBackslash", "\\other\\x.sch", "/other/X.SCH"},
        NameCase{"AbsoluteWithSlash", "/OTHER/X.SCH", "/other/X.SCH"}, NameCase{"RootAlone", "\\", "/"},
        NameCase{"TrailingSeparatorKept", "sched\\", "/work/SCHED/"},
        // "." and "..".
        NameCase{"DotRemoved", ".\\schedule.sch", "/work/SCHEDULE.SCH"},
        NameCase{"DotDotPopsTypedComponent", "SCHED\\..\\schedule.sch", "/work/SCHEDULE.SCH"},
        NameCase{"DotDotPopsWorkingDirectory", "..\\other\\x.sch", "/other/X.SCH"},
        NameCase{"FinalDotDot", "sched\\nested\\..", "/work/SCHED"}, NameCase{"DotDotToRoot", "..", "/"},
        NameCase{"DotDotAboveRoot", "..\\..\\x.sch", "/x.sch", kBadName},
        NameCase{"DotDotAboveAbsoluteRoot", "\\..", "/", kBadName},
        // No short form and no dot rules of it.
        NameCase{"LongBaseNameNotCut", "SCHEDULE1.SCH", "/work/SCHEDULE1.SCH"},
        NameCase{"NinthCharacterStartsNoExtension", "SCHEDULE12", "/work/SCHEDULE12"},
        NameCase{"SeveralDots", "a.b.c", "/work/a.b.c"}, NameCase{"ThreeDots", "...", "/work/..."},
        NameCase{"LeadingDot", ".profile", "/work/.profile"},
        // Refused characters, wherever they stand.
        NameCase{"BarInFileName", "A|B.SCH", "/work/A|B.SCH", kBadName},
        NameCase{"PlusInDirectory", "a+b\\x.sch", "/work/a+b/x.sch", kBadName},
        NameCase{"RefusedInPoppedComponent", "a<b\\..\\schedule.sch", "/work/SCHEDULE.SCH", kBadName},
        NameCase{"ColonLaterInName", "ab:c", "/work/ab:c", kBadName},
        NameCase{"ControlByte", "A\x1B.SCH", "/work/A\x1B.SCH", kBadName},
        // Wildcards.
        NameCase{"StarInFileNameEvenWhenFileExists", "A*.SCH", "/work/A*.SCH", kBadName},
        NameCase{"QuestionMarkInNestedFileName", "sched\\week?.sch", "/work/SCHED/week?.sch", kBadName},
        NameCase{"StarAlone", "*", "/work/*", kBadName},
        NameCase{"StarInDirectoryLeftToSystem", "SCH*\\WEEK1.SCH", "/work/SCH*/WEEK1.SCH"},
        NameCase{"StarDirectoryPoppedAway", "sched\\*\\..", "/work/SCHED"},
        // Named devices, then drives.
        NameCase{"PrinterUpperCase", "LPT1:", "/work/LPT1:", kBadMode},
        NameCase{"PrinterLowerCaseWithTail", "lpt2:report", "/work/lpt2:report", kBadMode},
        NameCase{"ThirdPrinter", "Lpt3:", "/work/Lpt3:", kBadMode},
        NameCase{"Keyboard", "kybd:", "/work/kybd:", kBadMode}, NameCase{"Screen", "SCRN:", "/work/SCRN:", kBadMode},
        NameCase{"Console", "cons:", "/work/cons:", kBadMode},
        NameCase{"SerialPortWithSettings", "com1:9600,n,8,1", "/work/com1:9600,n,8,1", kBadMode},
        NameCase{"SecondSerialPort", "COM2:", "/work/COM2:", kBadMode},
        NameCase{"PipeUpperCase", "PIPE:", "/work/PIPE:", error::kFeatureRemoved},
        NameCase{"PipeLowerCase", "pipe:sort", "/work/pipe:sort", error::kFeatureRemoved},
        NameCase{"DeviceNameWithoutColonIsAName", "LPT1", "/work/LPT1"},
        NameCase{"UnknownDeviceHitsRefusedColon", "LPT4:", "/work/LPT4:", kBadName},
        NameCase{"DevicePrefixLongerName", "LPT12:", "/work/LPT12:", kBadName},
        NameCase{"DriveWithPath", "C:\\SCHEDULE.SCH", "/work/C:/SCHEDULE.SCH", kNoDevice},
        NameCase{"DriveWithRelativeName", "a:x.sch", "/work/a:x.sch", kNoDevice},
        NameCase{"DriveAlone", "C:", "/work/C:", kNoDevice},
        NameCase{"DeviceTestedBeforeRefusedCharacters", "lpt1:<|>", "/work/lpt1:<|>", kBadMode},
        NameCase{"DriveTestedBeforeRefusedCharacters", "C:\\a|b", "/work/C:/a|b", kNoDevice},
        // NUL, empty, length.
        NameCase{"NulEndsName", std::string("schedule.sch\0|*", 15), "/work/SCHEDULE.SCH"},
        NameCase{"NulEndsDeviceName", std::string("LPT1\0:", 6), "/work/LPT1"},
        NameCase{"EmptyNameNamesNoFile", "", ""}, NameCase{"NulFirstNamesNoFile", std::string("\0x", 2), ""},
        NameCase{"PathAtSystemLimit", PathOfLength(PATH_MAX - 1), PathOfLength(PATH_MAX - 1)},
        NameCase{"PathOneByteOverLimit", PathOfLength(PATH_MAX), PathOfLength(PATH_MAX), kBadName},
        NameCase{"LimitCountsWorkingDirectory", Repeat('w', PATH_MAX - 6), "/work/" + Repeat('w', PATH_MAX - 6),
                 kBadName}),
    [](const testing::TestParamInfo<NameCase>& param_info) { return std::string(param_info.param.label); });

// Where a missing file would be made: the path to open, but each component
// that names no entry loses the blanks at its end. Entries keep their names
// as they are, blanks and all. (Tree as for the table above.)
struct CreateCase {
  // Holds both results of one call, so a case shows where they part.
  const char* label;
  std::string typed;
  std::string path;
  std::string path_to_create;
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.label; }

class PathToCreateTable : public testing::TestWithParam<CreateCase> {
 protected:
  void SetUp() override { AddWorkTree(disk_); }

  FakeDisk disk_;
};

// MakeFullPath is called directly, so a refusal would escape as an exception and fail the test; no
// case here expects one.
TEST_P(PathToCreateTable, DropsTrailingBlanksOfComponentsThatNameNoEntry) {
  const CreateCase& c = GetParam();
  const FullPath full_path = MakeFullPath(c.typed, disk_);
  EXPECT_EQ(full_path.path, c.path);
  EXPECT_EQ(full_path.path_to_create, c.path_to_create);
}

// With "new dir \x.sch " neither component names an entry, so both lose their last blank in the
// path to create and keep it in the path to open. With "sched /new.sch " the directory is found as
// SCHED and only the file's blank differs. "padded.sch" finds an entry that itself ends in a
// blank, which stays in both paths. "dup.SCH " fits two entries that differ in case, so it counts
// as naming none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathToCreateTable,
    testing::Values(
        CreateCase{"MissingFile", "new.sch  ", "/work/new.sch  ", "/work/new.sch"},
        CreateCase{"FoundEntryUnchanged", "Schedule.Sch  ", "/work/SCHEDULE.SCH", "/work/SCHEDULE.SCH"},
        CreateCase{"EntryWithItsOwnBlank", "padded.sch", "/work/PADDED.SCH ", "/work/PADDED.SCH "},
        CreateCase{"InnerAndLeadingBlanksStay", " new one.sch ", "/work/ new one.sch ", "/work/ new one.sch"},
        CreateCase{"FoundDirectoryMissingFile", "sched /new.sch ", "/work/SCHED/new.sch ", "/work/SCHED/new.sch"},
        CreateCase{"EveryMissingComponent", "new dir \\x.sch ", "/work/new dir /x.sch ", "/work/new dir/x.sch"},
        CreateCase{"CaseTwinsNameNoOneEntry", "dup.SCH ", "/work/dup.SCH ", "/work/dup.SCH"},
        CreateCase{"OnlyBlanksStay", "   ", "/work/   ", "/work/   "},
        CreateCase{"TrailingSeparatorKept", "new.sch \\", "/work/new.sch /", "/work/new.sch/"},
        CreateCase{"PoppedComponentsLeaveNoTrace", "gone \\..\\new.sch ", "/work/new.sch ", "/work/new.sch"}),
    [](const testing::TestParamInfo<CreateCase>& param_info) { return std::string(param_info.param.label); });

// Every byte but the separators, the wildcards and the NUL, in the middle of a
// name: refused exactly when it is below 20h or one of the eleven.
TEST(NamePreparation, RefusesExactlyTheListedBytes) {
  // Written out again instead of shared with the code under test, so that a change to the list
  // there shows up here.
  const std::string refused = "\"+,:;<=>[]|";
  // The root alone is enough: the names below are absolute and no entry has to exist.
  FakeDisk disk;
  // An int counter, because one byte wide it would wrap before reaching 256 and the loop would not
  // end.
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // Separators would split the name and wildcards have a refusal of their own; neither is
    // decided by the byte list.
    if (std::string_view("/\\*?").find(c) != std::string_view::npos) continue;
    // Compares the int, not c: where char is signed, bytes from 80h up are negative and would look
    // like control bytes.
    const bool expect_refused = byte < 0x20 || refused.find(c) != std::string::npos;
    // The leading "/" puts the byte third, so a ":" meets the byte list; in "A:B" it would be
    // second and be refused as a drive, with another error.
    const std::string typed = std::string("/A") + c + "B";
    const Outcome outcome = Prepared(typed, disk);
    EXPECT_EQ(outcome.error, expect_refused ? kBadName : 0) << "byte " << byte;
    if (!expect_refused) {
      EXPECT_EQ(outcome.path, typed) << "byte " << byte;
    }
  }
}

TEST(NamePreparation, UnreadableWorkingDirectory) {
  FakeDisk disk;
  disk.AddDirectory("/data");
  disk.AddFile("/data/FILE.SCH", "");
  disk.SetCurrentDirectory("/data");
  disk.SetCurrentDirectoryUnreadable();

  // Without the working directory a relative name has no full path, although the file is there.
  EXPECT_EQ(Prepared("file.sch", disk).error, kNoDevice);
  // The probe falls back to the name itself, so it can only find nothing or
  // the file that the working directory holds.
  EXPECT_EQ(ResolveForProbe("sub\\file.sch", disk), "sub\\file.sch");
  // An absolute name never needs the working directory.
  const int asked_before = disk.CallCount(FakeDisk::Op::kCurrentDirectory);
  // Asked on the same disk, whose working directory is still unreadable.
  EXPECT_EQ(Prepared("\\data\\file.sch", disk).path, "/data/FILE.SCH");
  EXPECT_EQ(disk.CallCount(FakeDisk::Op::kCurrentDirectory), asked_before);
}

TEST(NamePreparation, WorkingDirectoryTakenAsTheSystemGivesIt) {
  FakeDisk disk;
  // On this system "\" and "+" are ordinary in a directory's name; only what
  // the operator typed is refused or split.
  disk.AddDirectory("/we\\ird+dir");
  // The file is found only if the directory's name survives whole: split at "\" it would become
  // two components.
  disk.AddFile("/we\\ird+dir/X.SCH", "");
  disk.SetCurrentDirectory("/we\\ird+dir");
  EXPECT_EQ(Prepared("x.sch", disk).path, "/we\\ird+dir/X.SCH");

  disk.SetCurrentDirectory("/");
  // The root splits into no components, so the path must come out with one slash, not two.
  EXPECT_EQ(Prepared("x.sch", disk).path, "/x.sch");
  // At the root there is nothing left for ".." to remove, so it is refused; from /work the same
  // name gives "/".
  EXPECT_EQ(Prepared("..", disk).error, kBadName);
}

TEST(NamePreparation, UnlistableDirectoryKeepsNameAsTyped) {
  FakeDisk disk;
  disk.AddDirectory("/work");
  disk.AddFile("/work/SCHEDULE.SCH", "");
  disk.SetCurrentDirectory("/work");
  // Fails the first listing only; the count starts at this call.
  disk.FailCall(FakeDisk::Op::kListDirectory, 1, EACCES);
  // The lower-case name can be matched only through the listing, so it stays as typed, without a
  // refusal.
  EXPECT_EQ(Prepared("schedule.sch", disk).path, "/work/schedule.sch");
  // The second listing works and the entry is found, which shows that the earlier failure is not
  // remembered.
  EXPECT_EQ(Prepared("schedule.sch", disk).path, "/work/SCHEDULE.SCH");
}

// The same rules through the real system calls, in a tree made for the test.
class RealNamePreparation : public testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything can fail, because TearDown runs even when SetUp stops early and needs
    // it to go back.
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "names-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; pattern
    // then holds the name of the directory made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    // Set only once the directory exists; while it is empty TearDown removes nothing.
    made_ = pattern;
    std::filesystem::current_path(made_);
    // The system's own spelling of the directory, links resolved.
    root_ = std::filesystem::current_path().string();
    // Relative names from here on: they land in the new directory because it is already the
    // working directory.
    std::filesystem::create_directories("Sched/Nested");
    for (const char* file : {"SCHEDULE.SCH", "Dup.sch", "DUP.SCH", "Sched/WEEK1.SCH", "Sched/Nested/DEEP.SCH"}) {
      std::ofstream(file) << "x";
    }
    // The target does not exist, so the link is an entry that can be listed but not followed.
    std::filesystem::create_symlink("NOWHERE", "Dangling.SCH");
    // The five entries are SCHEDULE.SCH, Dup.sch, DUP.SCH, Sched and Dangling.SCH. Where letter
    // case is ignored, Dup.sch and DUP.SCH are one file and the count is four; the cases about
    // case twins would then mean nothing.
    if (std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()) != 5) {
      GTEST_SKIP() << "the temporary directory ignores letter case";
    }
  }

  void TearDown() override {
    // Leaves the directory before it is removed, so the process is not left in a working directory
    // that no longer exists.
    std::filesystem::current_path(previous_);
    if (made_.empty()) return;
    std::filesystem::remove_all(made_);
  }

  // Builds on root_, not made_: the two differ when the temporary directory is reached through a
  // link, and prepared paths start from the system's spelling.
  std::string In(const std::string& relative) const { return root_ + "/" + relative; }

  std::filesystem::path made_;
  std::filesystem::path previous_;
  std::string root_;
  RealDisk disk_;
};

TEST_F(RealNamePreparation, AgreesWithTheFakeDisk) {
  // The directory's last component, random on each run; ClimbOutAndBack needs it to go up one
  // level and come back down by name.
  const std::string base = std::filesystem::path(root_).filename().string();
  // The dangling link must be found in both spellings, so a link counts as an entry even when its
  // target is missing.
  const NameCase cases[] = {
      {"LowerCase", "schedule.sch", In("SCHEDULE.SCH")},
      {"TrailingBlanks", "SCHEDULE.SCH   ", In("SCHEDULE.SCH")},
      {"NestedDosSeparators", "sched\\nested\\deep.sch", In("Sched/Nested/DEEP.SCH")},
      {"ClimbOutAndBack", "..\\" + base + "\\sched\\.\\week1.sch", In("Sched/WEEK1.SCH")},
      {"CaseTwinsKeepTyped", "dup.SCH", In("dup.SCH")},
      {"ExactCaseTwin", "Dup.sch", In("Dup.sch")},
      {"DanglingLinkAsTyped", "Dangling.SCH", In("Dangling.SCH")},
      {"DanglingLinkByCase", "dangling.sch", In("Dangling.SCH")},
      {"MissingKeptAsTyped", "new.sch", In("new.sch")},
      {"Refused", "sched\\a|b.sch", In("Sched/a|b.sch"), kBadName},
      {"Wildcard", "sched\\*.sch", In("Sched/*.sch"), kBadName},
  };
  for (const NameCase& c : cases) {
    // A plain loop has no test name per case, so the label is added to any failure message inside
    // it.
    SCOPED_TRACE(c.label);
    const Outcome outcome = Prepared(c.typed, disk_);
    EXPECT_EQ(outcome.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(outcome.path, c.path);
    }
    // Compared for refused names too, as in the table on the in-memory disk.
    EXPECT_EQ(ResolveForProbe(c.typed, disk_), c.path);
  }
}

}  // namespace
}  // namespace tovek
