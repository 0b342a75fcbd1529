// The built program run from a script with arguments: the exact standard
// output and standard error, the exit code, and the bytes of every file in
// the directory afterwards.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "fault_fs_support.h"
#include "files/real_disk.h"
#include "mount_support.h"
#include "run_support.h"
#include "search/record_walk.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

void WriteFiles(const ScratchDir& dir, const Files& files) {
  for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

const std::string kWeek = ScheduleFile({"HEADER abc", "Mon abc ABC", "Tue aBc", "Wed none"});
const std::string kWeekEdited = ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue xyz", "Wed none"});
const std::string kDay = ScheduleFile({"HEAD abc", "Sun abc -n"}, 210);
const std::string kDayEdited = ScheduleFile({"HEAD abc", "Sun xyz -n"}, 210);
const std::string kOdd(1000, '.');
const std::string kHint = "Try 'tovek --help' for more information.\n";
const std::string kUtf8 = "LC_ALL=C.UTF-8";

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Files before;
  std::string output;
  std::string error_output;
  int exit_code;
  Files after;
  std::vector<std::string> environment = {};
  // LINK.SCH is made a hard link to A.SCH.
  bool linked = false;
};

const Files kBoth = {{"A.SCH", kWeek}, {"B.SCH", kDay}};
// "abc" made "ABC" is found again by the next edit: a file edited twice
// would be backed up twice.
const std::string kWeekUpper = ScheduleFile({"HEADER abc", "Mon ABC ABC", "Tue ABC", "Wed none"});
const std::string kNames = ScheduleFile({"HEAD", "Li, Wei  ROOM 12"});

// Each case in a directory of its own, with the files it names and a
// directory by the name of each backup that fails.
void ExpectCases(const std::vector<Case>& table) {
  for (const Case& c : table) {
    ScratchDir case_dir;
    WriteFiles(case_dir, c.before);
    // A directory by the backup's name, for the backup that fails.
    for (const char* name : {"A.SCH.d", "B.SCH.d"}) ::mkdir(case_dir.Join(name).c_str(), 0777);
    if (c.linked) {
      ASSERT_EQ(::link(case_dir.Join("A.SCH").c_str(), case_dir.Join("LINK.SCH").c_str()), 0) << c.name;
    }
    const RunResult run = RunTovekWithArguments(RunOptions{"", case_dir.path(), c.environment, false}, c.arguments);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error_output, c.error_output) << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    Files after = c.after;
    after["A.SCH.d"] = after["B.SCH.d"] = "<not a file>";
    EXPECT_EQ(FilesIn(case_dir), after) << c.name;
  }
}

class CommandLineRun : public testing::Test {
 protected:
  RunResult Run(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                bool unprivileged = false) {
    return RunTovekWithArguments(RunOptions{"", dir.path(), std::move(environment), unprivileged}, arguments);
  }
  ScratchDir dir;
};

TEST_F(CommandLineRun, EditsEachFileAndTellsWhatHappened) {
  const std::vector<Case> table = {
      {"SeveralFiles",
       {"abc", "xyz", "A.SCH", "B.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 string was replaced.\n"
       "Total: 2 files edited, 4 strings replaced, 0 files left untouched.\n",
       "",
       0,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDayEdited}}},
      {"NoMatchLeavesTheFileAlone",
       {"-b", "qqq", "xyz", "A.SCH"},
       kBoth,
       "A.SCH: 0 strings were replaced.\n",
       "",
       0,
       kBoth},
      {"MissingFileGoesOnWithTheNext",
       {"abc", "xyz", "A.SCH", "NONE.SCH", "B.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 string was replaced.\n"
       "Total: 2 files edited, 4 strings replaced, 1 file left untouched.\n",
       "tovek: NONE.SCH: File not found\n",
       1,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDayEdited}}},
      {"PathIsUsedAsGiven",
       {"abc", "xyz", "a.sch", "./A.SCH"},
       kBoth,
       "./A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: a.sch: File not found\n",
       1,
       With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"InvalidLengthSaysWhy",
       {"abc", "xyz", "ODD.SCH", "A.SCH"},
       With(kBoth, {{"ODD.SCH", kOdd}}),
       "A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n",
       1,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDay}, {"ODD.SCH", kOdd}}},
      {"DirectoryIsRefused",
       {"abc", "xyz", ".", "A.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: .: Path/File access error (error 75): is a directory\n",
       1,
       With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"DryRunWritesNothing",
       {"-n", "abc", "xyz", "A.SCH", "B.SCH"},
       kBoth,
       "A.SCH: 3 strings would be replaced.\nB.SCH: 1 string would be replaced.\n"
       "Total: 2 files would be edited, 4 strings would be replaced, 0 files would be left untouched.\n",
       "",
       0,
       kBoth},
      {"DryRunOfADirectory",
       {"--dry-run", "abc", "xyz", "."},
       kBoth,
       "",
       "tovek: .: Path/File access error (error 75): is a directory\n",
       1,
       kBoth},
      {"QuietKeepsOnlyFailures",
       {"-q", "abc", "xyz", "A.SCH", "NONE.SCH"},
       kBoth,
       "",
       "tovek: NONE.SCH: File not found\n",
       1,
       With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"ShortOptionsTogether", {"-qn", "abc", "xyz", "A.SCH"}, kBoth, "", "", 0, kBoth},
      {"OptionAfterTheOperands",
       {"abc", "xyz", "A.SCH", "--dry-run"},
       kBoth,
       "A.SCH: 3 strings would be replaced.\n",
       "",
       0,
       kBoth},
      {"LongOptionCutShort",
       {"--dry", "abc", "xyz", "A.SCH"},
       kBoth,
       "A.SCH: 3 strings would be replaced.\n",
       "",
       0,
       kBoth},
      {"AmbiguousLongOption",
       {"--b", "abc", "xyz", "A.SCH"},
       kBoth,
       "",
       "tovek: option --b is ambiguous: --backup, --bytes\n" + kHint,
       2,
       kBoth},
      {"OptionAfterDoubleDashIsText",
       {"--", "-n", "xy", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", ScheduleFile({"HEAD abc", "Sun abc xy"}, 210)}})},
      {"ShortReplacementIsPadded",
       {"ABC", "z", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", ScheduleFile({"HEAD abc", "Sun z   -n"}, 210)}})},
      {"LongerReplacementIsRefused",
       {"Li", "Lindqvist", "N.SCH"},
       {{"N.SCH", kNames}},
       "",
       "tovek: the replacement is 9 characters long and the search text 2: it would overwrite the 7 after each "
       "match; --overwrite-following allows that\n" +
           kHint,
       2,
       {{"N.SCH", kNames}}},
      {"LongerReplacementWhenAskedFor",
       {"--overwrite-following", "Li", "Lindqvist", "N.SCH"},
       {{"N.SCH", kNames}},
       "N.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"N.SCH", ScheduleFile({"HEAD", "LindqvistROOM 12"})}}},
      {"BackupBeforeTheEdit",
       {"-b", "abc", "xyz", "A.SCH", "B.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 string was replaced.\n"
       "Total: 2 files edited, 4 strings replaced, 0 files left untouched.\n",
       "",
       0,
       {{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}},
      {"BackupSuffixGiven",
       {"-S", ".orig", "abc", "xyz", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.orig", kDay}})},
      {"BackupSuffixOfTheEnvironment",
       {"-b", "abc", "xyz", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.prev", kDay}}),
       {"SIMPLE_BACKUP_SUFFIX=.prev"}},
      {"BackupSuffixTakenForTheSearch",
       {"--backup", ".orig", "abc", "B.SCH"},
       kBoth,
       "",
       "tovek: '--backup .orig': a backup CONTROL is given as --backup=CONTROL and a suffix as -S SUFFIX; to search "
       "for '.orig', put -- before it\n" +
           kHint,
       2,
       kBoth},
      {"ExistingBackupIsReplaced",
       {"-b", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.bak", "old backup"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}})},
      {"NumberedBackup",
       {"--backup=numbered", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.bak", "simple one"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.bak", "simple one"}, {"B.SCH.~1~", kDay}})},
      {"NumberedBackupOfTheEnvironment",
       {"-b", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.~4~", "fourth"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.~4~", "fourth"}, {"B.SCH.~5~", kDay}}),
       {"VERSION_CONTROL=t"}},
      {"ExistingGoesNumberedWhereNumberedAre",
       {"--backup=existing", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.bak", "simple one"}, {"B.SCH.~2~", "second"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.bak", "simple one"}, {"B.SCH.~2~", "second"}, {"B.SCH.~3~", kDay}})},
      // Numbers of any length are counted on, as cp counts them: by value,
      // not as text, and past what 64 bits hold.
      {"NumberedBackupsOfTenDigitsAndMore",
       {"--backup=numbered", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.~2~", "2"}, {"B.SCH.~1000000000~", "10 digits"}, {"B.SCH.~999999999~", "9 digits"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited},
                    {"B.SCH.~2~", "2"},
                    {"B.SCH.~1000000000~", "10 digits"},
                    {"B.SCH.~999999999~", "9 digits"},
                    {"B.SCH.~1000000001~", kDay}})},
      {"NumberedBackupPastSixtyFourBits",
       {"--backup=existing", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.~99999999999999999999999~", "23 nines"}, {"B.SCH.~0123~", "not one"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited},
                    {"B.SCH.~99999999999999999999999~", "23 nines"},
                    {"B.SCH.~0123~", "not one"},
                    {"B.SCH.~100000000000000000000000~", kDay}})},
      // One numbered backup is enough, as cp has it: y and y.~1~ give y.~2~.
      {"ExistingGoesNumberedAfterOne",
       {"--backup=existing", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.~1~", "first"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.~1~", "first"}, {"B.SCH.~2~", kDay}})},
      {"ExistingGoesSimpleWhereNoneAre",
       {"--backup", "abc", "xyz", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}})},
      {"SimpleEvenWhereNumberedAre",
       {"--backup=simple", "abc", "xyz", "B.SCH"},
       With(kBoth, {{"B.SCH.~1~", "first"}}),
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.~1~", "first"}, {"B.SCH.bak", kDay}})},
      {"NoneMakesNoBackup",
       {"-b", "--backup=none", "abc", "xyz", "B.SCH"},
       kBoth,
       "B.SCH: 1 string was replaced.\n",
       "",
       0,
       With(kBoth, {{"B.SCH", kDayEdited}})},
      {"BadControlOfTheEnvironment",
       {"-b", "abc", "xyz", "B.SCH"},
       kBoth,
       "",
       "tovek: invalid argument 'always' for $VERSION_CONTROL; valid are none/off, numbered/t, existing/nil, "
       "simple/never\n" +
           kHint,
       2,
       kBoth,
       {"VERSION_CONTROL=always"}},
      {"FileNamedTwiceIsEditedOnce",
       {"-b", "abc", "ABC", "A.SCH", "./A.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: ./A.SCH: the same file as A.SCH, named before; left alone\n",
       0,
       With(kBoth, {{"A.SCH", kWeekUpper}, {"A.SCH.bak", kWeek}})},
      {"HardLinkIsTheSameFile",
       {"abc", "ABC", "A.SCH", "LINK.SCH"},
       kBoth,
       "A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: LINK.SCH: the same file as A.SCH, named before; left alone\n",
       0,
       With(kBoth, {{"A.SCH", kWeekUpper}, {"LINK.SCH", kWeekUpper}}),
       {},
       true},
      {"FreshBackupIsNotEdited",
       {"-b", "abc", "ABC", "A.SCH", "A.SCH.bak"},
       kBoth,
       "A.SCH: 3 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n",
       "tovek: A.SCH.bak: a backup made by this run; left alone\n",
       0,
       With(kBoth, {{"A.SCH", kWeekUpper}, {"A.SCH.bak", kWeek}})},
      {"NoBackupWithoutAWrite",
       {"-b", "abc", "xyz", "ODD.SCH", "ONE.SCH"},
       {{"ODD.SCH", kOdd}, {"ONE.SCH", ScheduleFile({"HEAD abc"})}},
       "ONE.SCH: 0 strings were replaced.\n"
       "Total: 0 files edited, 0 strings replaced, 2 files left untouched.\n",
       "tovek: ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n",
       1,
       {{"ODD.SCH", kOdd}, {"ONE.SCH", ScheduleFile({"HEAD abc"})}}},
      {"DryRunMakesNoBackup",
       {"-n", "-b", "abc", "xyz", "A.SCH"},
       kBoth,
       "A.SCH: 3 strings would be replaced.\n",
       "",
       0,
       kBoth},
      {"FailedBackupLeavesTheFileAlone",
       {"-S", ".d", "abc", "xyz", "A.SCH", "B.SCH"},
       kBoth,
       "Total: 0 files edited, 0 strings replaced, 2 files left untouched.\n",
       "tovek: A.SCH: Path/File access error (error 75) while making the backup A.SCH.d: a directory has that name; "
       "the file is unchanged\n"
       "tovek: B.SCH: Path/File access error (error 75) while making the backup B.SCH.d: a directory has that name; "
       "the file is unchanged\n",
       1,
       kBoth},
      {"Utf8TextInEveryLocale",
       {"café", "CAFE", "C.SCH"},
       {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}},
       "C.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"C.SCH", ScheduleFile({"", "CAFE caf\xc3\xa9"})}}},
      {"BytesAreTakenAsTheyAre",
       {"--bytes", "café", "CAFE", "C.SCH"},
       {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}},
       "C.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"C.SCH", ScheduleFile({"", "caf\x82 CAFE "})}},
       {kUtf8}},
      {"NotUtf8IsTakenAsBytes",
       {"caf\x82", "CAFE", "C.SCH"},
       {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}},
       "C.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"C.SCH", ScheduleFile({"", "CAFE caf\xc3\xa9"})}},
       {kUtf8}},
      {"CharacterWithoutAGlyph",
       {"abc", "5 €", "A.SCH"},
       kBoth,
       "",
       "tovek: the replacement holds \"€\" (U+20AC), which no byte of code page 437 shows; --bytes takes it as raw "
       "bytes\n" +
           kHint,
       2,
       kBoth},
      {"UnknownOption",
       {"--dryrun", "abc", "xyz", "A.SCH"},
       kBoth,
       "",
       "tovek: unknown option --dryrun\n" + kHint,
       2,
       kBoth},
      {"UnknownShortOption", {"-nx", "abc", "xyz", "A.SCH"}, kBoth, "", "tovek: unknown option -x\n" + kHint, 2, kBoth},
      {"MissingFile", {"abc", "xyz"}, kBoth, "", "tovek: missing FILE\n" + kHint, 2, kBoth},
      {"OptionsAloneAreMissingEverything",
       {"-n"},
       kBoth,
       "",
       "tovek: missing SEARCH, REPLACEMENT and FILE\n" + kHint,
       2,
       kBoth},
      {"EmptySearch", {"", "xyz", "A.SCH"}, kBoth, "", "tovek: the search text is empty\n" + kHint, 2, kBoth},
      {"SearchOver255Bytes",
       {std::string(256, 'a'), "xyz", "A.SCH"},
       kBoth,
       "",
       "tovek: the search text is 256 bytes long; at most 255 are taken\n" + kHint,
       2,
       kBoth},
      {"ControlBytesOfANameAreNotWritten",
       {"abc", "xyz", "NO\x1b[2J.SCH"},
       kBoth,
       "",
       "tovek: 'NO'$'\\033''[2J.SCH': File not found\n",
       1,
       kBoth},
      // A missing folder is a missing path, as a file in the way of one is.
      {"MissingFolderIsPathNotFound",
       {"abc", "xyz", "nodir/A.SCH", "A.SCH/B.SCH"},
       kBoth,
       "Total: 0 files edited, 0 strings replaced, 2 files left untouched.\n",
       "tovek: nodir/A.SCH: Path not found (error 76): no such directory\n"
       "tovek: A.SCH/B.SCH: Path not found (error 76): no such directory\n",
       1,
       kBoth},
  };
  ExpectCases(table);
}

const std::string kOld = ScheduleFile({"OLD", "abc"});
const std::string kOldEdited = ScheduleFile({"OLD", "xyz"});
const std::string kOneBackupTooMany = "Total: 1 file edited, 1 string replaced, 1 file left untouched.\n";

// A backup never replaces a FILE of the same run, whichever comes first and
// however it is spelt: that file's own text would then exist nowhere. The
// FILE whose backup it would be is refused; the other is edited.
TEST(CommandLineBackup, BackupNeverReplacesAFileOfTheRun) {
  const std::string refusal = "tovek: A.SCH: Path/File access error (error 75) while making the backup A.SCH.bak: ";
  const std::vector<Case> table = {
      {"NamedAfter",
       {"-b", "abc", "xyz", "A.SCH", "A.SCH.bak"},
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOld}},
       "A.SCH.bak: 1 string was replaced.\n" + kOneBackupTooMany,
       refusal + "backing up A.SCH would destroy A.SCH.bak, a FILE of this run; the file is unchanged\n",
       1,
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOldEdited}, {"A.SCH.bak.bak", kOld}}},
      {"NamedBefore",
       {"-b", "abc", "xyz", "A.SCH.bak", "A.SCH"},
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOld}},
       "A.SCH.bak: 1 string was replaced.\n" + kOneBackupTooMany,
       refusal + "backing up A.SCH would destroy A.SCH.bak, a FILE of this run; the file is unchanged\n",
       1,
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOldEdited}, {"A.SCH.bak.bak", kOld}}},
      {"SpeltAnotherWay",
       {"-b", "abc", "xyz", "A.SCH", ".//A.SCH.bak"},
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOld}},
       ".//A.SCH.bak: 1 string was replaced.\n" + kOneBackupTooMany,
       refusal + "backing up A.SCH would destroy .//A.SCH.bak, a FILE of this run; the file is unchanged\n",
       1,
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOldEdited}, {"A.SCH.bak.bak", kOld}}},
      {"SuffixIsAnotherFilesTail",
       {"-S", ".sch", "abc", "xyz", "WEEK", "WEEK.sch"},
       {{"WEEK", kWeek}, {"WEEK.sch", kOld}},
       "WEEK.sch: 1 string was replaced.\n" + kOneBackupTooMany,
       "tovek: WEEK: Path/File access error (error 75) while making the backup WEEK.sch: backing up WEEK would "
       "destroy WEEK.sch, a FILE of this run; the file is unchanged\n",
       1,
       {{"WEEK", kWeek}, {"WEEK.sch", kOldEdited}, {"WEEK.sch.sch", kOld}}},
      {"FromTheList",
       {"-b", "--files0-from=LIST", "abc", "xyz"},
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOld}, {"LIST", std::string("A.SCH\0A.SCH.bak\0", 16)}},
       "A.SCH.bak: 1 string was replaced.\n" + kOneBackupTooMany,
       refusal + "backing up A.SCH would destroy A.SCH.bak, a FILE of this run; the file is unchanged\n",
       1,
       {{"A.SCH", kWeek},
        {"A.SCH.bak", kOldEdited},
        {"A.SCH.bak.bak", kOld},
        {"LIST", std::string("A.SCH\0A.SCH.bak\0", 16)}}},
      // A numbered backup never replaces a name: both are edited.
      {"NumberedTakesTheNextNumber",
       {"--backup=numbered", "abc", "xyz", "A.SCH", "A.SCH.~1~"},
       {{"A.SCH", kWeek}, {"A.SCH.~1~", kOld}},
       "A.SCH: 3 strings were replaced.\nA.SCH.~1~: 1 string was replaced.\n"
       "Total: 2 files edited, 4 strings replaced, 0 files left untouched.\n",
       "",
       0,
       {{"A.SCH", kWeekEdited}, {"A.SCH.~1~", kOldEdited}, {"A.SCH.~2~", kWeek}, {"A.SCH.~1~.~1~", kOld}}},
      // Not a FILE of the run: an old backup is replaced, as always.
      {"OldBackupNotNamed",
       {"-b", "abc", "xyz", "A.SCH"},
       {{"A.SCH", kWeek}, {"A.SCH.bak", kOld}},
       "A.SCH: 3 strings were replaced.\n",
       "",
       0,
       {{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}}},
  };
  ExpectCases(table);
}

// A name of N bytes, ending ".SCH".
std::string NameOf(size_t length) { return std::string(length - 4, 'n') + ".SCH"; }

// The temporary a backup is written to never makes a long name fail where
// the backup's own name fits in 255 bytes: up to 251 bytes and ".bak". The
// leftover of a killed run under the shortened name is found and removed.
TEST(CommandLineBackup, LongNameGetsABackupWhereItsNameFits) {
  std::vector<Case> table;
  for (const size_t length : {223, 224, 251}) {
    const std::string name = NameOf(length);
    const std::string leftover = "." + name.substr(0, 223) + ".tovek-unfinished-backup-old001";
    table.push_back({"Fits",
                     {"-b", "abc", "xyz", name},
                     {{name, kDay}, {leftover, "half a copy"}},
                     name + ": 1 string was replaced.\n",
                     "",
                     0,
                     {{name, kDayEdited}, {name + ".bak", kDay}}});
  }
  const std::string name = NameOf(252);
  table.push_back({"BackupNameTooLong",
                   {"-b", "abc", "xyz", name},
                   {{name, kDay}},
                   "",
                   "tovek: " + name + ": Bad file name (error 64) while making the backup " + name +
                       ".bak: the name is too long; the file is unchanged\n",
                   1,
                   {{name, kDay}}});
  ExpectCases(table);
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Set the file's times well in the past, so that any write would show.
void Age(const std::string& path) {
  const timespec old[2] = {{1000000000, 111}, {1000000000, 222}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// The program's own lock on a file, taken the way the program takes it.
class HeldByAnotherEditor {
 public:
  explicit HeldByAnotherEditor(const std::string& path) {
    fd_ = disk_.Open(path, Access::kReadWrite, /*nonblocking=*/true);
    locked_ = fd_ >= 0 && disk_.Lock(fd_) == 0;
  }
  ~HeldByAnotherEditor() {
    if (fd_ >= 0) disk_.Close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  RealDisk disk_;
  int fd_ = -1;
  bool locked_ = false;
};

TEST_F(CommandLineRun, HelpAndVersionGoToStandardOutput) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--he"}, {"abc", "--help", "--bogus"}, {"-nh"}}) {
    const RunResult help = Run(arguments);
    EXPECT_TRUE(help.output.starts_with("Usage: tovek [OPTION]... [--] SEARCH REPLACEMENT FILE...\n")) << help.output;
    // Every option the program takes is told.
    for (const char* option :
         {"-n, --dry-run", "-b  ", "--backup[=CONTROL]", "-S, --suffix=SUFFIX", "--overwrite-following", "-q, --quiet",
          "--bytes", "-h, --help", "--version", "VERSION_CONTROL", "SIMPLE_BACKUP_SUFFIX", "-w, --word", "--match-case",
          "-v, --verbose", "--color[=WHEN]", "--porcelain", "-z, --null", "--files0-from=F", "NO_COLOR"}) {
      EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.output.find("padded with blanks to the length of SEARCH, in"), std::string::npos)
        << "a longer replacement is not padded";
    EXPECT_EQ(help.error_output, "");
    EXPECT_EQ(help.exit_code, 0);
  }
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.output, std::string("tovek ") + TOVEK_VERSION +
                                "\nCopyright (C) 2026 the tovek developers\n"
                                "License MIT: <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(version.error_output, "");
  EXPECT_EQ(version.exit_code, 0);
}

// A dry run opens the file for reading only and takes no lock: it changes
// neither the bytes nor the times, and it runs while an editor holds the file.
// Only blocks that change are written: a replacement that writes back the
// very bytes it found (another case of the same letters, given as they
// stand) writes nothing, and the file's times stay as they were.
TEST_F(CommandLineRun, ReplacementOfTheSameBytesLeavesTheTimesAlone) {
  const std::string file = ScheduleFile({"HEAD abc", "Mon abc", "Tue none"});
  dir.Write("A.SCH", file);
  // Set well back, so that any write would move them.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.Join("A.SCH").c_str(), past, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(dir.Join("A.SCH").c_str(), &before), 0);
  const RunResult run = Run({"-b", "ABC", "abc", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 1 string was replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  struct stat after {};
  ASSERT_EQ(::stat(dir.Join("A.SCH").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  // Nothing written, so nothing backed up.
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", file}}));
}

TEST_F(CommandLineRun, DryRunLeavesBytesAndTimesAlone) {
  dir.Write("A.SCH", kWeek);
  Age(dir.Join("A.SCH"));
  const HeldByAnotherEditor editor(dir.Join("A.SCH"));
  ASSERT_TRUE(editor.locked());
  const RunResult run = Run({"-n", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 3 strings would be replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("A.SCH"), kWeek);
  const struct stat after = StatusOf(dir.Join("A.SCH"));
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(after.st_mtim.tv_nsec, 222);
}

// The backup is a copy with the mode and times the file had; the file itself
// is edited in place, so its inode and its hard links stay with it.
TEST_F(CommandLineRun, BackupIsACopyAndTheFileIsEditedInPlace) {
  dir.Write("A.SCH", kWeek);
  ASSERT_EQ(::chmod(dir.Join("A.SCH").c_str(), 0640), 0);
  Age(dir.Join("A.SCH"));
  ASSERT_EQ(::link(dir.Join("A.SCH").c_str(), dir.Join("LINK.SCH").c_str()), 0);
  const struct stat before = StatusOf(dir.Join("A.SCH"));

  const RunResult run = Run({"--backup", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);

  // Looked at before anything here reads the backup and moves its access time.
  const struct stat backup = StatusOf(dir.Join("A.SCH.bak"));
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"LINK.SCH", kWeekEdited}}));
  const struct stat edited = StatusOf(dir.Join("A.SCH"));
  EXPECT_EQ(edited.st_ino, before.st_ino) << "edited in place, not replaced";
  EXPECT_EQ(edited.st_nlink, 2u);
  EXPECT_NE(backup.st_ino, before.st_ino);
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
  EXPECT_EQ(backup.st_nlink, 1u);
  EXPECT_TRUE(SameTime(backup.st_mtim, before.st_mtim)) << backup.st_mtim.tv_sec;
  EXPECT_TRUE(SameTime(backup.st_atim, before.st_atim)) << backup.st_atim.tv_sec;
}

// An existing backup is replaced by a new file, never written through: a
// hard link to the old backup keeps the old bytes.
// A FILE that is a symbolic link: its target is edited, the link stays a
// link, and the backup is a plain copy beside the link, under the name given.
TEST_F(CommandLineRun, SymbolicLinkEditsItsTargetWithTheBackupBesideTheLink) {
  ASSERT_EQ(::mkdir(dir.Join("real").c_str(), 0755), 0);
  dir.Write("real/T.SCH", kWeek);
  ASSERT_EQ(::symlink("real/T.SCH", dir.Join("L.SCH").c_str()), 0);
  const RunResult run = Run({"-b", "abc", "xyz", "L.SCH"});
  EXPECT_EQ(run.output, "L.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("real/T.SCH"), kWeekEdited);
  struct stat link {};
  ASSERT_EQ(::lstat(dir.Join("L.SCH").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link is kept";
  struct stat backup {};
  ASSERT_EQ(::lstat(dir.Join("L.SCH.bak").c_str(), &backup), 0);
  EXPECT_TRUE(S_ISREG(backup.st_mode));
  EXPECT_EQ(dir.Read("L.SCH.bak"), kWeek);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Join("real")), {}), 1) << "nothing beside the target";
}

TEST_F(CommandLineRun, ExistingBackupIsReplacedNotOverwritten) {
  dir.Write("A.SCH", kWeek);
  dir.Write("A.SCH.bak", "older backup");
  ASSERT_EQ(::link(dir.Join("A.SCH.bak").c_str(), dir.Join("KEEP").c_str()), 0);
  const RunResult run = Run({"-b", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"KEEP", "older backup"}}));
}

TEST_F(CommandLineRun, LockedFileIsRefusedAndTheNextIsEdited) {
  WriteFiles(dir, kBoth);
  const HeldByAnotherEditor editor(dir.Join("A.SCH"));
  ASSERT_TRUE(editor.locked());
  const RunResult run = Run({"-b", "abc", "xyz", "A.SCH", "B.SCH"});
  EXPECT_EQ(run.output,
            "B.SCH: 1 string was replaced.\nTotal: 1 file edited, 1 string replaced, 1 file left untouched.\n");
  EXPECT_EQ(run.error_output, "tovek: A.SCH: Permission denied (error 70): locked by another program (pid " +
                                  std::to_string(::getpid()) + ")\n");
  EXPECT_EQ(run.exit_code, 1) << "nothing was changed";
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}));
}

// Run as an unprivileged user, as an operator would be: file permissions
// apply even when the tests run as root. A file that cannot be written, or
// read, is refused before anything is locked or copied, and says why.
TEST_F(CommandLineRun, FilesThatMayNotBeEditedAreRefusedWithTheReason) {
  WriteFiles(dir, kBoth);
  dir.Write("RO.SCH", kWeek);
  dir.Write("NOREAD.SCH", kWeek);
  ASSERT_EQ(::chmod(dir.Join("RO.SCH").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.Join("NOREAD.SCH").c_str(), 0222), 0);
  const RunResult run =
      Run({"-b", "abc", "xyz", "RO.SCH", "NOREAD.SCH", "NONE.SCH", "A.SCH"}, {}, /*unprivileged=*/true);
  EXPECT_EQ(run.output,
            "A.SCH: 3 strings were replaced.\nTotal: 1 file edited, 3 strings replaced, 3 files left untouched.\n");
  EXPECT_EQ(run.error_output,
            "tovek: RO.SCH: Path/File access error (error 75): read-only (no write permission)\n"
            "tovek: NOREAD.SCH: Path/File access error (error 75): no read permission\n"
            "tovek: NONE.SCH: File not found\n");
  EXPECT_EQ(run.exit_code, 1);
  ::chmod(dir.Join("NOREAD.SCH").c_str(), 0644);
  EXPECT_EQ(
      FilesIn(dir),
      (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDay}, {"NOREAD.SCH", kWeek}, {"RO.SCH", kWeek}}));
}

// What is not a regular file is refused without being opened: nothing is
// read from a FIFO or a device, and nothing is counted in it.
TEST_F(CommandLineRun, OperandsThatAreNoRegularFileAreRefused) {
  dir.Write("A.SCH", kWeek);
  ASSERT_EQ(::mkfifo(dir.Join("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(dir.Join("DIR.SCH").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("DIR.SCH", dir.Join("TODIR").c_str()), 0);
  const RunResult run = Run({"abc", "xyz", "FIFO", "/dev/null", "DIR.SCH", "TODIR", "A.SCH"});
  EXPECT_EQ(run.output,
            "A.SCH: 3 strings were replaced.\nTotal: 1 file edited, 3 strings replaced, 4 files left untouched.\n");
  EXPECT_EQ(run.error_output,
            "tovek: FIFO: Path/File access error (error 75): is a FIFO, not a regular file\n"
            "tovek: /dev/null: Path/File access error (error 75): is a character device, not a regular file\n"
            "tovek: DIR.SCH: Path/File access error (error 75): is a directory\n"
            "tovek: TODIR: Path/File access error (error 75): is a directory\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(dir.Read("A.SCH"), kWeekEdited);
}

// A file without a match is only read: no backup, no write, and its
// modification and change times stay.
TEST_F(CommandLineRun, FileWithoutAMatchIsLeftAsItWas) {
  dir.Write("A.SCH", kWeek);
  Age(dir.Join("A.SCH"));
  const struct stat before = StatusOf(dir.Join("A.SCH"));
  const RunResult run = Run({"-b", "qqq", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 0 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  const struct stat after = StatusOf(dir.Join("A.SCH"));
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}}));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(SameTime(after.st_mtim, before.st_mtim)) << after.st_mtim.tv_sec;
  EXPECT_TRUE(SameTime(after.st_ctim, before.st_ctim)) << "nothing about the file changed";
}

// The same -b job run twice: the second finds nothing to replace, so the
// backup keeps the original. With numbered backups a job that matches again
// keeps every version.
TEST_F(CommandLineRun, SameBackupJobTwiceKeepsTheOriginal) {
  dir.Write("A.SCH", kWeek);
  for (const char* second_output : {"A.SCH: 3 strings were replaced.\n", "A.SCH: 0 strings were replaced.\n"}) {
    const RunResult run = Run({"-b", "abc", "xyz", "A.SCH"});
    EXPECT_EQ(run.output, second_output);
    EXPECT_EQ(run.error_output, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}}));
  }
  dir.Write("B.SCH", kWeek);
  for (const auto& [search, replacement] :
       std::vector<std::pair<std::string, std::string>>{{"abc", "xyz"}, {"xyz", "ABC"}}) {
    const RunResult run = Run({"--backup=numbered", search, replacement, "B.SCH"});
    EXPECT_EQ(run.output, "B.SCH: 3 strings were replaced.\n");
    EXPECT_EQ(run.exit_code, 0);
  }
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited},
                                 {"A.SCH.bak", kWeek},
                                 {"B.SCH", kWeekUpper},
                                 {"B.SCH.~1~", kWeek},
                                 {"B.SCH.~2~", kWeekEdited}}));
}

// The output of a command, or nullopt when it cannot be run here.
std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  return ::pclose(pipe) == 0 ? std::optional<std::string>(output) : std::nullopt;
}

// The backup has the file's ACL, not its mask as group bits: a group that
// the file refuses is refused by the backup too.
TEST_F(CommandLineRun, BackupKeepsTheAcl) {
  dir.Write("A.SCH", kWeek);
  ASSERT_EQ(::chmod(dir.Join("A.SCH").c_str(), 0600), 0);
  if (!CommandOutput("setfacl -m u:nobody:rw,g::-,m::rw " + dir.Join("A.SCH"))) {
    GTEST_SKIP() << "setfacl is missing (Debian package acl) or this file system has no ACLs";
  }
  const std::optional<std::string> acl = CommandOutput("cd " + dir.path() + " && getfacl -c A.SCH");
  ASSERT_TRUE(acl);
  ASSERT_NE(acl->find("user:nobody:rw-"), std::string::npos) << *acl;
  const RunResult run = Run({"-b", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(CommandOutput("cd " + dir.path() + " && getfacl -c A.SCH.bak"), acl);
  EXPECT_EQ(StatusOf(dir.Join("A.SCH.bak")).st_mode & 07777, 0660u) << "the mask, shown as the group's bits";
}

int ExitCodeOf(pid_t child);

// Root's backup of a file of another user keeps that user and group, not
// root's: the backup is the file's, and its owner may still read it.
TEST_F(CommandLineRun, BackupKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to edit a file of another user";
  dir.Write("A.SCH", kWeek);
  ASSERT_EQ(::chown(dir.Join("A.SCH").c_str(), 2001, 2002), 0);
  ASSERT_EQ(::chmod(dir.Join("A.SCH").c_str(), 0600), 0);
  const RunResult run = Run({"-b", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  const struct stat backup = StatusOf(dir.Join("A.SCH.bak"));
  EXPECT_EQ(backup.st_uid, 2001u);
  EXPECT_EQ(backup.st_gid, 2002u);
  EXPECT_EQ(backup.st_mode & 07777, 0600u);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}}));
}

// An owner who is not root cannot give the backup away, but may give it the
// file's group when the user belongs to it. Here the user is nobody, with
// "users" (100) among its groups, and the file is root's, of group users,
// which the group may write.
TEST(CommandLineBackup, BackupKeepsTheGroupWhereTheUserMaySetIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  constexpr gid_t kUsers = 100;
  ScratchDir dir;
  ScratchDir reachable;
  const std::string binary = reachable.Join("tovek");
  std::filesystem::copy_file(TovekBinary(), binary);
  ::chmod(binary.c_str(), 0755);
  dir.Write("A.SCH", kWeek);
  ASSERT_EQ(::chown(dir.Join("A.SCH").c_str(), 0, kUsers), 0);
  ASSERT_EQ(::chmod(dir.Join("A.SCH").c_str(), 0664), 0);
  const int output = ::open(reachable.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(reachable.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(1, &kUsers) != 0) ::_exit(123);
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, /*unprivileged=*/true}, RunEnvironment({}), {},
              ExecExtras{{"-b", "abc", "xyz", "A.SCH"}, errors}, binary);
  }
  ::close(input);
  ::close(output);
  ::close(errors);
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_EQ(reachable.Read("output"), "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(reachable.Read("errors"), "");
  const struct stat backup = StatusOf(dir.Join("A.SCH.bak"));
  EXPECT_EQ(backup.st_uid, 65534u) << "made by the user, who cannot give it away";
  EXPECT_EQ(backup.st_gid, kUsers);
  EXPECT_EQ(backup.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.Read("A.SCH.bak"), kWeek);
  EXPECT_EQ(dir.Read("A.SCH"), kWeekEdited);
}

// A directory its owner may write but not read (mode 333) cannot be opened
// for the sync that makes a backup durable. That is found before the copy
// is made: the file is refused, and every retry leaves the directory as it
// was, with no numbered copy added and no older simple backup replaced.
TEST_F(CommandLineRun, WriteOnlyDirectoryGetsNoBackupAndLosesNone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as the directory's owner, who is not root";
  struct WriteOnlyCase {
    const char* name;
    std::string control;
    Files before;
    std::string backup;
  };
  const std::vector<WriteOnlyCase> table = {
      {"Numbered", "--backup=numbered", {{"f.sch", kWeek}}, "f.sch.~1~"},
      {"Simple", "--backup=simple", {{"f.sch", kWeek}, {"f.sch.bak", "older backup"}}, "f.sch.bak"},
  };
  for (const WriteOnlyCase& c : table) {
    const std::string folder = std::string("wx") + c.name;
    ASSERT_EQ(::mkdir(dir.Join(folder).c_str(), 0755), 0);
    const std::string path = dir.Join(folder);
    for (const auto& [name, bytes] : c.before) {
      dir.Write(folder + "/" + name, bytes);
      ASSERT_EQ(::chown((path + "/" + name).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0333), 0);
    const std::string file = folder + "/f.sch";
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const RunResult run = Run({c.control, "abc", "xyz", file}, {}, /*unprivileged=*/true);
      EXPECT_EQ(run.output, "") << c.name << attempt;
      EXPECT_EQ(run.error_output, "tovek: " + file + ": Path/File access error (error 75) while making the backup " +
                                      folder + "/" + c.backup +
                                      ": the directory may not be read, so the backup could not be made durable; "
                                      "the file is unchanged\n")
          << c.name << attempt;
      EXPECT_EQ(run.exit_code, 1) << c.name << attempt;
    }
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    Files after;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string name = entry.path().filename().string();
      after[name] = dir.Read(folder + "/" + name);
    }
    EXPECT_EQ(after, c.before) << c.name;
  }
}

// A locale of ISO 8859-1 made for the test alone; nullopt when it cannot be.
std::optional<std::string> LatinLocaleIn(const ScratchDir& dir) {
  if (!CommandOutput("localedef -i de_DE -f ISO-8859-1 " + dir.Join("de_DE.ISO-8859-1"))) return std::nullopt;
  if (CommandOutput("LOCPATH=" + dir.path() + " LC_ALL=de_DE.ISO-8859-1 locale charmap") != "ISO-8859-1\n") {
    return std::nullopt;
  }
  return dir.path();
}

// A text in UTF-8 means the same bytes whatever the locale: under cron or
// systemd there is none, and the same job must edit the same way.
TEST_F(CommandLineRun, Utf8TextMeansTheSameInEveryLocale) {
  ScratchDir locales;
  const std::optional<std::string> latin = LatinLocaleIn(locales);
  if (!latin) GTEST_SKIP() << "no ISO 8859-1 locale can be made here (localedef and the Debian package locales)";
  const std::string names = ScheduleFile({"HEAD", "M\x81ller, Hans"});
  struct Locale {
    const char* name;
    std::vector<std::string> environment;
  };
  const std::vector<Locale> table = {
      {"unset", {"LC_ALL="}},
      {"C", {"LC_ALL=C", "LANG=C"}},
      {"C.UTF-8", {"LC_ALL=C.UTF-8"}},
      {"ISO 8859-1", {"LC_ALL=de_DE.ISO-8859-1", "LOCPATH=" + *latin}},
  };
  for (const Locale& locale : table) {
    ScratchDir case_dir;
    case_dir.Write("N.SCH", names);
    const RunResult run = RunTovekWithArguments(RunOptions{"", case_dir.path(), locale.environment, false},
                                                {"-n", "Müller", "X", "N.SCH"});
    EXPECT_EQ(run.output, "N.SCH: 1 string would be replaced.\n") << locale.name;
    EXPECT_EQ(run.error_output, "") << locale.name;
    EXPECT_EQ(run.exit_code, 0) << locale.name;
    const RunResult edit =
        RunTovekWithArguments(RunOptions{"", case_dir.path(), locale.environment, false}, {"müller", "Meier", "N.SCH"});
    EXPECT_EQ(edit.output, "N.SCH: 1 string was replaced.\n") << locale.name;
    EXPECT_EQ(case_dir.Read("N.SCH"), ScheduleFile({"HEAD", "Meier , Hans"})) << locale.name;
  }
}

// Every control byte a name may hold (C0, DEL, and the C1 controls
// U+0080..U+009F as UTF-8 writes them) is quoted the shell's way in each
// line a person reads: the -v lines and the file line on standard output,
// the lines of a missing file and of a name given twice on standard error.
// No control byte but the line ends reaches either.
TEST(CommandLineNames, EveryControlByteOfANameIsQuotedInEveryLine) {
  const std::string file = ScheduleFile({"HEAD", "one abc"});
  const std::map<int, std::string> escapes = {{'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"},
                                              {'\v', "\\v"}, {'\f', "\\f"}, {'\r', "\\r"}};
  const auto octal = [](int byte) {
    return std::string{'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                       static_cast<char>('0' + (byte & 7))};
  };
  std::vector<std::pair<std::string, std::string>> controls;  // the bytes, and their $'...' form
  for (int byte = 1; byte < 0x20; ++byte) {
    controls.emplace_back(std::string(1, static_cast<char>(byte)),
                          escapes.contains(byte) ? escapes.at(byte) : octal(byte));
  }
  controls.emplace_back("\x7f", "\\177");
  for (int c1 = 0x80; c1 < 0xA0; ++c1) {
    controls.emplace_back(std::string{'\xc2', static_cast<char>(c1)}, "\\302" + octal(c1));
  }
  // The lines of a plain name, in which the quoted one takes its place.
  ScratchDir plain;
  plain.Write("c.SCH", file);
  const RunResult baseline =
      RunTovekWithArguments(RunOptions{"", plain.path(), {kUtf8}, false}, {"-v", "abc", "xyz", "c.SCH"});
  ASSERT_EQ(baseline.exit_code, 0);
  for (const auto& [bytes, escaped] : controls) {
    ScratchDir dir;
    const std::string name = "c" + bytes + ".SCH";
    dir.Write(name, file);
    const std::string shown = "'c'$'" + escaped + "''.SCH'";
    const RunResult run = RunTovekWithArguments(RunOptions{"", dir.path(), {kUtf8}, false},
                                                {"-v", "abc", "xyz", name, "./" + name, "N" + bytes});
    std::string output = baseline.output;
    for (size_t at; (at = output.find("c.SCH")) != std::string::npos;) output.replace(at, 5, shown);
    const std::string total = "Total: 1 file edited, 1 string replaced, 2 files left untouched.\n";
    EXPECT_EQ(run.output, output + total) << escaped;
    EXPECT_EQ(run.error_output, "tovek: './c'$'" + escaped + "''.SCH': the same file as " + shown +
                                    ", named before; left alone\n"
                                    "tovek: 'N'$'" +
                                    escaped + "': File not found\n")
        << escaped;
    EXPECT_EQ(run.exit_code, 1) << escaped;
    EXPECT_EQ(dir.Read(name), ScheduleFile({"HEAD", "one xyz"})) << escaped;
  }
}

// Outside a UTF-8 locale a byte from 80h on may be a control to the
// terminal, so every one is quoted; in UTF-8 a whole character stays, a
// stray byte of one does not.
TEST(CommandLineNames, BytesFrom80hAreQuotedByTheLocale) {
  struct NameCase {
    std::string name;
    std::string locale;
    std::string shown;
  };
  const std::vector<NameCase> table = {
      {"caf\xc3\xa9", kUtf8, "caf\xc3\xa9"},
      {"caf\xc3\xa9", "LC_ALL=C", "'caf'$'\\303\\251'"},
      {"caf\xe9", kUtf8, "'caf'$'\\351'"},
      {"it's\x01", kUtf8, "'it'\\''s'$'\\001'"},
      {"a b", "LC_ALL=C", "a b"},
  };
  for (const NameCase& c : table) {
    ScratchDir dir;
    const RunResult run = RunTovekWithArguments(RunOptions{"", dir.path(), {c.locale}, false}, {"abc", "xyz", c.name});
    EXPECT_EQ(run.error_output, "tovek: " + c.shown + ": File not found\n") << c.shown;
    EXPECT_EQ(run.exit_code, 1);
  }
}

// Started without standard output (`>&-`), as cat, sed and grep are: the
// lines are lost, and the run says so with 4, its edits made all the same.
// With nothing to say (-q) nothing is lost.
TEST(CommandLineOutput, ClosedStandardOutputIsToldWithFour) {
  struct ClosedCase {
    std::vector<std::string> arguments;
    std::string error_output;
    int exit_code;
  };
  const std::vector<ClosedCase> table = {
      {{"-b", "abc", "xyz", "A.SCH", "B.SCH"}, "tovek: could not write to standard output: bad file descriptor\n", 4},
      {{"-q", "-b", "abc", "xyz", "A.SCH", "B.SCH"}, "", 0},
  };
  for (const ClosedCase& c : table) {
    ScratchDir dir;
    ScratchDir streams;
    WriteFiles(dir, kBoth);
    const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
      ExecTovek(input, errors, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {STDOUT_FILENO},
                ExecExtras{c.arguments, errors});
    }
    ::close(input);
    ::close(errors);
    EXPECT_EQ(ExitCodeOf(child), c.exit_code) << c.arguments.front();
    EXPECT_EQ(streams.Read("errors"), c.error_output) << c.arguments.front();
    EXPECT_EQ(FilesIn(dir),
              (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}));
  }
}

// A run started here and left going, its standard output and standard error
// on the given descriptors, its input `input` (empty when -1).
// With `held`, the child stops itself before it becomes the program, so that
// a test can follow its calls from the first one: with the names given as
// arguments the walk begins as soon as the program has started.
pid_t Start(const ScratchDir& dir, const std::vector<std::string>& arguments, int output, int error_output,
            bool held = false, int given_input = -1) {
  const int input = given_input >= 0 ? ::dup(given_input) : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    if (held) ::raise(SIGSTOP);
    // One worker: these runs are followed call by call in their one
    // thread; the stops of a run with several have their own tests.
    std::vector<std::string> serial = {"-j1"};
    serial.insert(serial.end(), arguments.begin(), arguments.end());
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {},
              ExecExtras{serial, error_output});
  }
  ::close(input);
  int status = 0;
  if (held && (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status))) {
    ADD_FAILURE() << "the child did not stop before it became the program";
  }
  return child;
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  RecordStatus(status, result);
  EXPECT_EQ(result.killed_by, 0) << "the program ends itself";
  return result.exit_code;
}

const std::string kLineOfA = "A.SCH: 3 strings were replaced.\n";

// Nobody reads the program's output, so the line of the first file waits in
// its write: the signal comes between the two files, while the program is
// held at the start of that write. Once the line is taken the run ends
// without touching the second file.
TEST(CommandLineSignal, StopBetweenFilesEditsNoFurtherFile) {
  for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
           {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGINT, "SIGINT"}}) {
    ScratchDir dir;
    ScratchDir streams;
    WriteFiles(dir, kBoth);
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    // Filled to the brim before the program starts.
    ASSERT_EQ(::fcntl(output[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    size_t filled = 0;
    for (ssize_t put; (put = ::write(output[1], filler.data(), filler.size())) > 0;) filled += static_cast<size_t>(put);
    ASSERT_EQ(::fcntl(output[1], F_SETFL, 0), 0);
    const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t child = Start(dir, {"abc", "xyz", "A.SCH", "B.SCH"}, output[1], errors, /*held=*/true);
    const bool following = FollowCalls(child);
    ::kill(child, SIGCONT);
    ::close(output[1]);
    ::close(errors);
    const bool waiting = following && FreezeAtCalls(child, {CallMark{SYS_write, STDOUT_FILENO, CallEdge::kEntry}});
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
      written.append(buffer, static_cast<size_t>(got));
    ::close(output[0]);
    EXPECT_EQ(ExitCodeOf(child), 128 + signal) << strsignal(signal);
    ASSERT_TRUE(waiting) << "the program never came to write its first line";
    EXPECT_EQ(written.substr(filled), kLineOfA) << strsignal(signal);
    EXPECT_EQ(streams.Read("errors"), "tovek: stopped by " + name + "; B.SCH and the files after it were not edited\n");
    EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"B.SCH", kDay}})) << strsignal(signal);
  }
}

// Without the journal, a stop in the middle of a file's walk ends it after
// a whole record; the files after it are left alone. Every signal whose
// default ends a process is such a stop; SIGPIPE and SIGXFSZ sent from
// outside end nothing.
TEST(CommandLineSignal, StopInAWalkEndsAfterAWholeRecord) {
  std::vector<NamedSignal> signals = EndingSignals();
  signals.push_back({SIGINT, "SIGINT"});
  const std::string big = LargestFile();
  for (const auto& [signal, name] : signals) {
    ScratchDir dir;
    ScratchDir streams;
    dir.Write("BIG.SCH", big);
    dir.Write("A.SCH", kWeek);
    const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t child = Start(dir, {"--no-journal", "abc", "xyz", "BIG.SCH", "A.SCH"}, output, errors, /*held=*/true);
    const bool following = FollowCalls(child);
    ::kill(child, SIGCONT);
    ::close(output);
    ::close(errors);
    const bool walking = following && FreezeInTheWalk(child, dir.Join("BIG.SCH"));
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    EXPECT_EQ(ExitCodeOf(child), 128 + signal) << strsignal(signal);
    ASSERT_TRUE(walking) << "the walk never began";
    EXPECT_EQ(streams.Read("output"), "") << strsignal(signal);
    EXPECT_EQ(streams.Read("errors"),
              "tovek: BIG.SCH: stopped by " + name + " after a whole record; no further file was edited\n");
    const std::string after = dir.Read("BIG.SCH");
    ASSERT_EQ(after.size(), big.size());
    EXPECT_EQ(after.substr(0, kWalkRecordLength), big.substr(0, kWalkRecordLength));
    const size_t replaced = ReplacedPrefix(after);
    // Caught as its first block was written: the stop comes at that block's end.
    EXPECT_EQ(replaced, kWalkBlockBytes / kWalkRecordLength) << strsignal(signal);
    EXPECT_LT(replaced, kWalkRecords - 1) << "the walk went on to the end";
    EXPECT_EQ(dir.Read("A.SCH"), kWeek) << strsignal(signal);
  }
}

// Two files of the same inode number on two file systems are two files: a
// file's identity for "edited once per run" holds its device too.
TEST(CommandLineDisk, SameInodeOnTwoFileSystemsIsTwoFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount two file systems of its own";
  TmpfsMount first(64 * 1024);
  TmpfsMount second(64 * 1024);
  if (!first.mounted()) GTEST_SKIP() << first.why_not();
  if (!second.mounted()) GTEST_SKIP() << second.why_not();
  std::ofstream(first.Join("A.SCH"), std::ios::binary) << kWeek;
  std::ofstream(second.Join("A.SCH"), std::ios::binary) << kWeek;
  struct stat one {};
  struct stat two {};
  ASSERT_EQ(::stat(first.Join("A.SCH").c_str(), &one), 0);
  ASSERT_EQ(::stat(second.Join("A.SCH").c_str(), &two), 0);
  ASSERT_NE(one.st_dev, two.st_dev);
  if (one.st_ino != two.st_ino) GTEST_SKIP() << "this kernel numbers the inodes of tmpfs mounts from one counter";
  const RunResult run = RunTovekWithArguments(RunOptions{"", first.path(), {}, false},
                                              {"abc", "xyz", first.Join("A.SCH"), second.Join("A.SCH")});
  EXPECT_EQ(run.output, first.Join("A.SCH") + ": 3 strings were replaced.\n" + second.Join("A.SCH") +
                            ": 3 strings were replaced.\n"
                            "Total: 2 files edited, 6 strings replaced, 0 files left untouched.\n");
  EXPECT_EQ(run.error_output, "");
  EXPECT_EQ(run.exit_code, 0);
  for (const TmpfsMount* disk : {&first, &second}) {
    std::ifstream in(disk->Join("A.SCH"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kWeekEdited) << disk->path();
  }
}

// A disk with no room for the backup, and one mounted read-only: the file is
// left as it was, with exit 1, and the line says why.
TEST(CommandLineDisk, NoRoomForTheBackupLeavesTheFileUntouched) {
  TmpfsMount disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  std::ofstream(disk.Join("A.SCH"), std::ios::binary) << kWeek;
  disk.FillLeaving(0);
  const RunResult run = RunTovekWithArguments(RunOptions{"", disk.path(), {}, false}, {"-b", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output,
            "tovek: A.SCH: Disk full (error 61) while making the backup A.SCH.bak: no room left on the device; the "
            "file is unchanged\n");
  EXPECT_EQ(run.exit_code, 1);
  std::ifstream in(disk.Join("A.SCH"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kWeek);
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with("A.SCH.") || name.starts_with(".A.SCH.")) << name << " is left behind";
  }
}

TEST(CommandLineDisk, ReadOnlyFileSystemIsRefusedBeforeTheEdit) {
  TmpfsMount disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  std::ofstream(disk.Join("A.SCH"), std::ios::binary) << kWeek;
  if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.why_not();
  const RunResult run = RunTovekWithArguments(RunOptions{"", disk.path(), {}, false}, {"-b", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output, "tovek: A.SCH: Permission denied (error 70): read-only file system\n");
  EXPECT_EQ(run.exit_code, 1);
}

// One file under two names, one of them on a read-only bind mount: the name
// that is refused before any write leaves the other to be tried, in either
// order, and the file is edited once.
TEST(CommandLineDisk, NameRefusedBeforeItsFirstWriteLeavesTheOtherName) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.Join("src").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Join("ro").c_str(), 0755), 0);
  dir.Write("src/g.sch", kWeek);
  const ReadOnlyBind bind(dir.Join("src"), dir.Join("ro"));
  if (!bind.mounted()) GTEST_SKIP() << bind.why_not();
  struct BindCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    std::string error_output;
  };
  const std::string total = "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n";
  const std::string refused = "tovek: ro/g.sch: Permission denied (error 70): read-only file system\n";
  const std::vector<BindCase> table = {
      {"ReadOnlyFirst",
       {"abc", "xyz", "ro/g.sch", "src/g.sch"},
       "src/g.sch: 3 strings were replaced.\n" + total,
       refused},
      {"ReadOnlyFirstWithABackup",
       {"-b", "abc", "xyz", "ro/g.sch", "src/g.sch"},
       "src/g.sch: 3 strings were replaced.\n" + total,
       refused},
      {"WritableFirst",
       {"abc", "xyz", "src/g.sch", "ro/g.sch"},
       "src/g.sch: 3 strings were replaced.\n" + total,
       "tovek: ro/g.sch: the same file as src/g.sch, named before; left alone\n"},
  };
  for (const BindCase& c : table) {
    dir.Write("src/g.sch", kWeek);
    std::filesystem::remove(dir.Join("src/g.sch.bak"));
    const RunResult run = RunTovekWithArguments(RunOptions{"", dir.path(), {}, false}, c.arguments);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error_output, c.error_output) << c.name;
    EXPECT_EQ(run.exit_code, c.name == std::string("WritableFirst") ? 0 : 1) << c.name;
    EXPECT_EQ(dir.Read("src/g.sch"), kWeekEdited) << c.name;
    EXPECT_EQ(std::filesystem::exists(dir.Join("src/g.sch.bak")), c.arguments[0] == "-b") << c.name;
  }
}

// A first write that fails outright writes nothing: the file is unchanged,
// said so with the reason, and the exit status is 1, as for any failure
// before a first write. Here the size limit for files (ulimit -f) ends
// below the edit's first block; the streams' lines stay under it. Without
// the journal, whose own first write would come first.
TEST(CommandLineDisk, FirstWriteRefusedOutrightLeavesTheFileUnchanged) {
  ScratchDir dir;
  ScratchDir streams;
  dir.Write("A.SCH", kWeek);
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    // Record 2 begins at the limit: not one byte of it may be written.
    const rlimit limit{430, 430};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(123);
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {},
              ExecExtras{{"--no-journal", "abc", "xyz", "A.SCH"}, errors});
  }
  ::close(input);
  ::close(output);
  ::close(errors);
  EXPECT_EQ(ExitCodeOf(child), 1);
  EXPECT_EQ(streams.Read("output"), "");
  EXPECT_EQ(streams.Read("errors"),
            "tovek: A.SCH: Disk full (error 61): the file would pass the size limit; the file is unchanged\n");
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}}));
}

// The same for a disk that fails the first write with EIO (every write on
// the mount fails): the file is unchanged and the next is still tried.
TEST(CommandLineDisk, FirstWriteFailingWithAnIoErrorLeavesTheFileUnchanged) {
  FaultFsMount mount({"--failing-writes-from=1"});
  if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
  mount.source().Write("A.SCH", kWeek);
  mount.source().Write("B.SCH", kDay);
  const RunResult run =
      RunTovekWithArguments(RunOptions{"", mount.path(), {}, false}, {"--no-journal", "abc", "xyz", "A.SCH", "B.SCH"});
  EXPECT_EQ(run.output, "Total: 0 files edited, 0 strings replaced, 2 files left untouched.\n");
  EXPECT_EQ(run.error_output,
            "tovek: A.SCH: Device I/O error (error 57): input/output error; the file is unchanged\n"
            "tovek: B.SCH: Device I/O error (error 57): input/output error; the file is unchanged\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(mount.source().Read("A.SCH"), kWeek);
  EXPECT_EQ(mount.source().Read("B.SCH"), kDay);
}

// Standard output that refuses every line, as /dev/full and a pipe nobody
// reads do: the edits are all made, and the first failure is told at the end.
TEST(CommandLineOutput, LostLinesAreToldAtTheEnd) {
  struct Sink {
    const char* name;
    bool full_disk;  // else a pipe whose reader is gone
    std::string told;
  };
  const std::vector<Sink> table = {
      {"DevFull", true, "tovek: could not write to standard output: no room left on the device\n"},
      {"ClosedPipe", false, "tovek: could not write to standard output: broken pipe\n"},
  };
  for (const Sink& c : table) {
    ScratchDir dir;
    ScratchDir streams;
    WriteFiles(dir, kBoth);
    int output = -1;
    if (c.full_disk) {
      output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
      int pipe[2];
      ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
      ::close(pipe[0]);
      output = pipe[1];
    }
    ASSERT_GE(output, 0) << c.name;
    const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t child = Start(dir, {"-b", "abc", "xyz", "A.SCH", "NONE.SCH", "B.SCH"}, output, errors);
    ::close(output);
    ::close(errors);
    EXPECT_EQ(ExitCodeOf(child), 4) << c.name;
    EXPECT_EQ(streams.Read("errors"), "tovek: NONE.SCH: File not found\n" + c.told) << c.name;
    EXPECT_EQ(FilesIn(dir),
              (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}))
        << c.name;
  }
}

// A run started held, its calls followed from the first, its output and
// standard error into files of `streams`.
pid_t StartFollowed(const ScratchDir& dir, const ScratchDir& streams, const std::vector<std::string>& arguments,
                    bool& following) {
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const pid_t child = Start(dir, arguments, output, errors, /*held=*/true);
  following = FollowCalls(child);
  ::kill(child, SIGCONT);
  ::close(output);
  ::close(errors);
  return child;
}

TEST(CommandLineSignal, FailedWriteSignalsFromOutsideEndNothing) {
  ScratchDir dir;
  ScratchDir streams;
  const std::string big = LargestFile();
  dir.Write("BIG.SCH", big);
  bool following = false;
  // Without the journal, the walk's first write is the file's.
  const pid_t child = StartFollowed(dir, streams, {"--no-journal", "abc", "xyz", "BIG.SCH"}, following);
  const bool walking = following && FreezeInTheWalk(child, dir.Join("BIG.SCH"));
  ::kill(child, SIGPIPE);
  ::kill(child, SIGXFSZ);
  ::kill(child, SIGCONT);
  EXPECT_EQ(ExitCodeOf(child), 0);
  ASSERT_TRUE(walking) << "the walk never began";
  EXPECT_EQ(streams.Read("output"), "BIG.SCH: 32766 strings were replaced.\n");
  EXPECT_EQ(streams.Read("errors"), "");
  EXPECT_EQ(ReplacedPrefix(dir.Read("BIG.SCH")), kWalkRecords - 1);
}

// The list of files comes from a pipe whose writer has sent one name and
// goes on (as `(printf 'A.SCH\0'; sleep 6) | tovek ...` does): a stop while
// the rest is awaited ends the run at once, before any file is edited. The
// signal comes as the first name has been read; the writer closes the pipe
// only once the program runs on, so a program that read on would find the
// list's end and go on to edit.
TEST(CommandLineSignal, StopWhileTheListIsReadEndsAtOnce) {
  for (const auto& [signal, name] :
       std::vector<NamedSignal>{{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGUSR1, "SIGUSR1"}}) {
    ScratchDir dir;
    ScratchDir streams;
    WriteFiles(dir, kBoth);
    int list[2];
    ASSERT_EQ(::pipe2(list, O_CLOEXEC), 0);
    ASSERT_EQ(::write(list[1], "A.SCH\0", 6), 6);
    const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t child = Start(dir, {"abc", "xyz", "--files0-from=-"}, output, errors, /*held=*/true, list[0]);
    ::close(list[0]);
    const bool following = FollowCalls(child);
    ::kill(child, SIGCONT);
    ::close(output);
    ::close(errors);
    const bool waiting = following && FreezeAtCalls(child, {CallMark{SYS_read, STDIN_FILENO, CallEdge::kExit}});
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    ::close(list[1]);
    EXPECT_EQ(ExitCodeOf(child), 128 + signal) << name;
    ASSERT_TRUE(waiting) << "the program never waited for the list";
    EXPECT_EQ(streams.Read("output"), "") << name;
    EXPECT_EQ(streams.Read("errors"),
              "tovek: -: stopped by " + name + " while the list of files was read; no file was edited\n");
    EXPECT_EQ(FilesIn(dir), kBoth) << name;
  }
}

// SIGTERM while the backup is made (caught as the copy is synced, the run's
// first sync): the backup is finished, and then the run ends before the
// file's first write. The file is untouched, and so is the next.
TEST(CommandLineSignal, StopDuringTheBackupLeavesTheFileUntouched) {
  ScratchDir dir;
  ScratchDir streams;
  WriteFiles(dir, kBoth);
  bool following = false;
  const pid_t child = StartFollowed(dir, streams, {"-b", "abc", "xyz", "A.SCH", "B.SCH"}, following);
  const bool in_backup = following && FreezeAtCalls(child, {AfterCall(SYS_fsync)});
  ::kill(child, SIGTERM);
  ::kill(child, SIGCONT);
  EXPECT_EQ(ExitCodeOf(child), 128 + SIGTERM);
  ASSERT_TRUE(in_backup) << "the backup was never synced";
  EXPECT_EQ(streams.Read("output"), "");
  EXPECT_EQ(streams.Read("errors"),
            "tovek: A.SCH: stopped by SIGTERM before its first write; the file is unchanged and no further file was "
            "edited\n");
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"A.SCH.bak", kWeek}, {"B.SCH", kDay}}));
}

// A directory's default ACL never opens a backup to more users than its
// file: the copy has the file's access ACL, or none when the file has none,
// already when its first byte is written (caught at that write, the run's
// first pwrite), and still when it has its name.
TEST(CommandLineBackup, DefaultAclOfTheDirectoryNeverReachesTheBackup) {
  struct AclCase {
    const char* name;
    std::string own_acl;  // the file's own entries, if any
  };
  for (const AclCase& c : {AclCase{"FileWithoutAnAcl", ""}, AclCase{"FileWithAnAcl", "u:nobody:r"}}) {
    ScratchDir dir;
    ScratchDir streams;
    dir.Write("F.SCH", kWeek);
    ASSERT_EQ(::chmod(dir.Join("F.SCH").c_str(), 0660), 0);
    if (!c.own_acl.empty()) {
      ASSERT_TRUE(CommandOutput("setfacl -m " + c.own_acl + " " + dir.Join("F.SCH"))) << c.name;
    }
    if (!CommandOutput("setfacl -d -m u:2003:rw " + dir.path())) {
      GTEST_SKIP() << "setfacl is missing (Debian package acl) or this file system has no ACLs";
    }
    const std::string list = "cd " + dir.path() + " && getfacl -c ";
    const std::optional<std::string> acl = CommandOutput(list + "F.SCH");
    ASSERT_TRUE(acl) << c.name;
    ASSERT_EQ(acl->find("2003"), std::string::npos) << *acl;
    bool following = false;
    const pid_t child = StartFollowed(dir, streams, {"-b", "abc", "xyz", "F.SCH"}, following);
    const bool writing = following && FreezeAtCalls(child, {CallMark{SYS_pwrite64, -1, CallEdge::kEntry}});
    std::optional<std::string> copy_acl;
    for (const auto& [name, bytes] : FilesIn(dir)) {
      if (name.starts_with(".F.SCH.tovek-unfinished-backup-")) copy_acl = CommandOutput(list + "'" + name + "'");
    }
    ::kill(child, SIGCONT);
    EXPECT_EQ(ExitCodeOf(child), 0) << c.name;
    ASSERT_TRUE(writing) << c.name << ": the copy was never written";
    EXPECT_EQ(copy_acl, acl) << c.name << ": the copy as its first byte is written";
    EXPECT_EQ(CommandOutput(list + "F.SCH.bak"), acl) << c.name;
    EXPECT_EQ(streams.Read("output"), "F.SCH: 3 strings were replaced.\n") << c.name;
    EXPECT_EQ(streams.Read("errors"), "") << c.name;
    EXPECT_EQ(FilesIn(dir), (Files{{"F.SCH", kWeekEdited}, {"F.SCH.bak", kWeek}})) << c.name;
  }
}

// The name is opened again for the edit: what it names then must be the
// file that was searched. The run is caught just after the search's close
// (its first read, then the next close), the file moved away and something
// else put under its name; nothing is edited and no backup made. The reads
// are counted from the program's own check of its standard descriptors, the
// last of which asks about descriptor 2: the loader reads before it.
TEST(CommandLineSignal, WhatIsSearchedIsWhatIsEdited) {
  struct SwapCase {
    const char* name;
    std::function<int(const std::string&)> put;  // puts the other thing at the path
    std::string reason;
    std::string left;  // what the name holds afterwards, as FilesIn shows it
  };
  const std::vector<SwapCase> table = {
      {"Fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644); }, "it is a FIFO, not a regular file",
       "<not a file>"},
      {"LinkToDevNull", [](const std::string& path) { return ::symlink("/dev/null", path.c_str()); },
       "it is a character device, not a regular file", "<not a file>"},
      {"AnotherFile",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary) << kWeek;
         return 0;
       },
       "another file has its name now", kWeek},
  };
  for (const SwapCase& c : table) {
    ScratchDir dir;
    ScratchDir streams;
    dir.Write("F.SCH", kWeek);
    bool following = false;
    const pid_t child = StartFollowed(dir, streams, {"-b", "abc", "xyz", "F.SCH"}, following);
    const bool searched = following && FreezeAtCalls(child, {CallMark{SYS_fcntl, 2, CallEdge::kExit},
                                                             AfterCall(SYS_pread64), AfterCall(SYS_close)});
    const bool swapped = searched && ::rename(dir.Join("F.SCH").c_str(), dir.Join("MOVED.SCH").c_str()) == 0 &&
                         c.put(dir.Join("F.SCH")) == 0;
    ::kill(child, SIGCONT);
    EXPECT_EQ(ExitCodeOf(child), 1) << c.name;
    ASSERT_TRUE(searched) << c.name << ": the search was never caught";
    ASSERT_TRUE(swapped) << c.name;
    EXPECT_EQ(streams.Read("output"), "") << c.name;
    EXPECT_EQ(streams.Read("errors"),
              "tovek: F.SCH: Path/File access error (error 75): not the file that was searched: " + c.reason + "\n")
        << c.name;
    EXPECT_EQ(FilesIn(dir), (Files{{"F.SCH", c.left}, {"MOVED.SCH", kWeek}})) << c.name;
  }
}

// The backup is durable before the file is touched: its copy is synced
// before it takes its name, the directory after, and only then does the
// edit's first write come. A crash in between leaves a whole backup or
// none, never a named backup whose bytes were still in the cache.
TEST(CommandLineSignal, BackupIsSyncedBeforeItsNameAndTheFilesFirstWrite) {
  ScratchDir dir;
  ScratchDir streams;
  WriteFiles(dir, kBoth);
  bool following = false;
  const pid_t child = StartFollowed(dir, streams, {"-b", "abc", "xyz", "A.SCH"}, following);
  ASSERT_TRUE(following);
  // The copy's one write (it is a few records), then the file's first.
  const std::vector<long> calls = CallsUpTo(child, SYS_pwrite64, 2);
  EXPECT_EQ(ExitCodeOf(child), 0);
  // Only the calls whose order matters, as they came.
  std::vector<std::string> order;
  for (const long call : calls) {
    if (call == SYS_fsync) order.push_back("fsync");
    if (call == SYS_rename || call == SYS_renameat || call == SYS_renameat2) order.push_back("rename");
    if (call == SYS_pwrite64) order.push_back("pwrite");
  }
  // The copy written and synced, the directory, then the file itself.
  EXPECT_EQ(order, (std::vector<std::string>{"pwrite", "fsync", "rename", "fsync", "pwrite"}));
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDay}}));
}

// The -v lines of a block are out before the block is written: caught as it
// enters the write of the walk's first block, the program has written the
// line of each of that block's replacements and of none after it, in both
// forms of the line. The block's records are the first 128 KiB of records;
// their lines fill less than the 64 KiB the lines are otherwise gathered in.
TEST(CommandLineSignal, VerboseLinesOfABlockAreOutBeforeTheBlockIsWritten) {
  const int64_t per_block = static_cast<int64_t>(kWalkBlockBytes / kWalkRecordLength);
  struct Form {
    std::string name;
    std::vector<std::string> options;
    // The start of the line of the replacement in `record`.
    std::function<std::string(int64_t record)> line_of;
  };
  const std::vector<Form> cases = {
      {"-v", {"-v"}, [](int64_t record) { return "BIG.SCH:" + std::to_string(record) + ":1: "; }},
      {"-v --porcelain", {"-v", "--porcelain"}, [](int64_t record) { return std::to_string(record) + "\t1\t"; }},
  };
  for (const Form& c : cases) {
    ScratchDir dir;
    ScratchDir streams;
    dir.Write("BIG.SCH", LargestFile());
    std::vector<std::string> arguments = c.options;
    for (const char* operand : {"abc", "xyz", "BIG.SCH"}) arguments.emplace_back(operand);
    bool following = false;
    const pid_t child = StartFollowed(dir, streams, arguments, following);
    // The journal's writes come first, then its sync and its folder's; the
    // next write is the file's first block.
    const bool at_write = following && FreezeAtCalls(child, {AfterCall(SYS_fsync), AfterCall(SYS_fsync),
                                                             CallMark{SYS_pwrite64, -1, CallEdge::kEntry}});
    const std::string before_write = streams.Read("output");
    ::kill(child, SIGCONT);
    EXPECT_EQ(ExitCodeOf(child), 0) << c.name;
    ASSERT_TRUE(at_write) << c.name << ": the walk never came to write";
    std::vector<std::string> lines;
    std::istringstream in(before_write);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(static_cast<int64_t>(lines.size()), per_block) << c.name << ": the lines out before the first write";
    for (int64_t record = 2; record < 2 + per_block; ++record) {
      EXPECT_TRUE(lines[static_cast<size_t>(record - 2)].starts_with(c.line_of(record)))
          << c.name << ": " << lines[static_cast<size_t>(record - 2)];
    }
    const std::string all = streams.Read("output");
    EXPECT_TRUE(all.starts_with(before_write)) << c.name;
    EXPECT_NE(all.find(c.line_of(static_cast<int64_t>(kWalkRecords))), std::string::npos) << c.name;
  }
}

// Another program, ignoring the lock, cuts the file to 10 records just after
// the edit has read its second block (the search has read every block;
// without the journal, whose put-back would not grow the file either, but
// whose first write comes later):
// that block is not written back past the new end, the walk ends with the
// report of a read that comes up short, and the file does not grow again.
TEST(CommandLineSignal, FileCutShortDuringTheWalkIsNotGrownAgain) {
  ScratchDir dir;
  ScratchDir streams;
  const std::string big = LargestFile();
  dir.Write("BIG.SCH", big);
  dir.Write("A.SCH", kWeek);
  bool following = false;
  const pid_t child = StartFollowed(dir, streams, {"--no-journal", "abc", "xyz", "BIG.SCH", "A.SCH"}, following);
  // The edit's first write, then its next read.
  const bool walking = following && FreezeAtCalls(child, {AfterCall(SYS_pwrite64), AfterCall(SYS_pread64)});
  const off_t cut = 10 * static_cast<off_t>(kWalkRecordLength);
  ASSERT_EQ(::truncate(dir.Join("BIG.SCH").c_str(), cut), 0);
  ::kill(child, SIGCONT);
  EXPECT_EQ(ExitCodeOf(child), 3);
  ASSERT_TRUE(walking) << "the walk never began";
  EXPECT_EQ(streams.Read("output"),
            "A.SCH: 3 strings were replaced.\n"
            "Total: 1 file edited, 3 strings replaced, 0 files left untouched, 1 file failed part-way.\n");
  EXPECT_EQ(streams.Read("errors"), "tovek: BIG.SCH: Device I/O error (error 57)\n");
  const std::string after = dir.Read("BIG.SCH");
  ASSERT_EQ(after.size(), static_cast<size_t>(cut)) << "no block is written past the end";
  std::string expected = big.substr(0, static_cast<size_t>(cut));
  for (size_t at = kWalkRecordLength; at < expected.size(); at += kWalkRecordLength) expected.replace(at, 3, "xyz");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(dir.Read("A.SCH"), kWeekEdited);
}

}  // namespace
}  // namespace tovek::testing_support
