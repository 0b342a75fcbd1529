// The built program run from a script with arguments: the exact standard
// output and standard error, the exit code, and the bytes of every file in
// the directory afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "files/real_disk.h"
#include "run_support.h"
#include "search/record_walk.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

using Files = std::map<std::string, std::string>;

// Every file in the directory by name, with its bytes.
Files FilesIn(const ScratchDir& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? dir.Read(name) : std::string("<not a file>");
  }
  return files;
}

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
};

// The files as they were, with some of them changed or added.
Files With(Files files, const Files& changed) {
  for (const auto& [name, bytes] : changed) files[name] = bytes;
  return files;
}

const Files kBoth = {{"A.SCH", kWeek}, {"B.SCH", kDay}};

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
      {"SeveralFiles", {"abc", "xyz", "A.SCH", "B.SCH"}, kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 strings were replaced.\n", "", 0,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDayEdited}}},
      {"NoMatchIsStillEdited", {"qqq", "xyz", "A.SCH"}, kBoth, "A.SCH: 0 strings were replaced.\n", "", 0, kBoth},
      {"MissingFileGoesOnWithTheNext", {"abc", "xyz", "A.SCH", "NONE.SCH", "B.SCH"}, kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 strings were replaced.\n", "tovek: NONE.SCH: File not found\n", 1,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDayEdited}}},
      {"PathIsUsedAsGiven", {"abc", "xyz", "a.sch", "./A.SCH"}, kBoth, "./A.SCH: 3 strings were replaced.\n",
       "tovek: a.sch: File not found\n", 1, With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"InvalidLengthSaysWhy", {"abc", "xyz", "ODD.SCH", "A.SCH"}, With(kBoth, {{"ODD.SCH", kOdd}}),
       "A.SCH: 3 strings were replaced.\n",
       "tovek: ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n", 1,
       {{"A.SCH", kWeekEdited}, {"B.SCH", kDay}, {"ODD.SCH", kOdd}}},
      {"DirectoryIsANumberedFailure", {"abc", "xyz", ".", "A.SCH"}, kBoth, "A.SCH: 3 strings were replaced.\n",
       "tovek: .: Path/File access error (error 75)\n", 3, With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"DryRunWritesNothing", {"-n", "abc", "xyz", "A.SCH", "B.SCH"}, kBoth,
       "A.SCH: 3 strings would be replaced.\nB.SCH: 1 strings would be replaced.\n", "", 0, kBoth},
      {"DryRunOfADirectory", {"--dry-run", "abc", "xyz", "."}, kBoth, "",
       "tovek: .: Path/File access error (error 75)\n", 3, kBoth},
      {"QuietKeepsOnlyFailures", {"-q", "abc", "xyz", "A.SCH", "NONE.SCH"}, kBoth, "",
       "tovek: NONE.SCH: File not found\n", 1, With(kBoth, {{"A.SCH", kWeekEdited}})},
      {"ShortOptionsTogether", {"-qn", "abc", "xyz", "A.SCH"}, kBoth, "", "", 0, kBoth},
      {"OptionAfterTheOperands", {"abc", "xyz", "A.SCH", "--dry-run"}, kBoth, "A.SCH: 3 strings would be replaced.\n",
       "", 0, kBoth},
      {"OptionAfterDoubleDashIsText", {"--", "-n", "xyz", "B.SCH"}, kBoth, "B.SCH: 1 strings were replaced.\n", "", 0,
       With(kBoth, {{"B.SCH", ScheduleFile({"HEAD abc", "Sun abc xyz"}, 210)}})},
      {"ShortReplacementIsPadded", {"ABC", "z", "B.SCH"}, kBoth, "B.SCH: 1 strings were replaced.\n", "", 0,
       With(kBoth, {{"B.SCH", ScheduleFile({"HEAD abc", "Sun z   -n"}, 210)}})},
      {"BackupBeforeTheEdit", {"-b", "abc", "xyz", "A.SCH", "B.SCH"}, kBoth,
       "A.SCH: 3 strings were replaced.\nB.SCH: 1 strings were replaced.\n", "", 0,
       {{"A.SCH", kWeekEdited}, {"A.SCH.bak", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}},
      {"BackupSuffixGiven", {"--backup=.orig", "abc", "xyz", "B.SCH"}, kBoth, "B.SCH: 1 strings were replaced.\n", "",
       0, With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.orig", kDay}})},
      {"ExistingBackupIsReplaced", {"-b", "abc", "xyz", "B.SCH"}, With(kBoth, {{"B.SCH.bak", "old backup"}}),
       "B.SCH: 1 strings were replaced.\n", "", 0, With(kBoth, {{"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}})},
      {"NoBackupWithoutAWrite", {"-b", "abc", "xyz", "ODD.SCH", "ONE.SCH"},
       {{"ODD.SCH", kOdd}, {"ONE.SCH", ScheduleFile({"HEAD abc"})}}, "ONE.SCH: 0 strings were replaced.\n",
       "tovek: ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n", 1,
       {{"ODD.SCH", kOdd}, {"ONE.SCH", ScheduleFile({"HEAD abc"})}}},
      {"DryRunMakesNoBackup", {"-n", "-b", "abc", "xyz", "A.SCH"}, kBoth, "A.SCH: 3 strings would be replaced.\n", "",
       0, kBoth},
      {"FailedBackupLeavesTheFileAlone", {"--backup=/x", "abc", "xyz", "A.SCH", "B.SCH"}, kBoth, "",
       "tovek: A.SCH: Path not found (error 76) while making the backup A.SCH/x; the file is unchanged\n"
       "tovek: B.SCH: Path not found (error 76) while making the backup B.SCH/x; the file is unchanged\n",
       3, kBoth},
      {"Utf8TextIsTakenGlyphByGlyph", {"café", "CAFE", "C.SCH"},
       {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}}, "C.SCH: 1 strings were replaced.\n", "", 0,
       {{"C.SCH", ScheduleFile({"", "CAFE caf\xc3\xa9"})}}, {kUtf8}},
      {"BytesAreTakenAsTheyAre", {"--bytes", "café", "CAFE", "C.SCH"},
       {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}}, "C.SCH: 1 strings were replaced.\n", "", 0,
       {{"C.SCH", ScheduleFile({"", "caf\x82 CAFE "})}}, {kUtf8}},
      {"OtherLocaleTakesBytes", {"caf\x82", "CAFE", "C.SCH"}, {{"C.SCH", ScheduleFile({"", "caf\x82 caf\xc3\xa9"})}},
       "C.SCH: 1 strings were replaced.\n", "", 0, {{"C.SCH", ScheduleFile({"", "CAFE caf\xc3\xa9"})}}},
      {"CharacterWithoutAGlyph", {"abc", "5 €", "A.SCH"}, kBoth, "",
       "tovek: the replacement holds \"€\" (U+20AC), which no byte of code page 437 shows; --bytes takes it as raw "
       "bytes\n" + kHint,
       2, kBoth, {kUtf8}},
      {"UnknownOption", {"--dryrun", "abc", "xyz", "A.SCH"}, kBoth, "", "tovek: unknown option --dryrun\n" + kHint, 2,
       kBoth},
      {"UnknownShortOption", {"-nx", "abc", "xyz", "A.SCH"}, kBoth, "", "tovek: unknown option -x\n" + kHint, 2, kBoth},
      {"MissingFile", {"abc", "xyz"}, kBoth, "", "tovek: missing FILE\n" + kHint, 2, kBoth},
      {"OptionsAloneAreMissingEverything", {"-n"}, kBoth, "", "tovek: missing SEARCH, REPLACEMENT and FILE\n" + kHint,
       2, kBoth},
      {"EmptySearch", {"", "xyz", "A.SCH"}, kBoth, "", "tovek: the search text is empty\n" + kHint, 2, kBoth},
      {"SearchOver255Bytes", {std::string(256, 'a'), "xyz", "A.SCH"}, kBoth, "",
       "tovek: the search text is 256 bytes long; at most 255 are taken\n" + kHint, 2, kBoth},
      {"ControlBytesOfANameAreNotWritten", {"abc", "xyz", "NO\x1b[2J.SCH"}, kBoth, "",
       "tovek: NO?[2J.SCH: File not found\n", 1, kBoth},
  };
  for (const Case& c : table) {
    ScratchDir case_dir;
    WriteFiles(case_dir, c.before);
    const RunResult run = RunTovekWithArguments(RunOptions{"", case_dir.path(), c.environment, false}, c.arguments);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error_output, c.error_output) << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(FilesIn(case_dir), c.after) << c.name;
  }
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
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"abc", "--help", "--bogus"}, {"-nh"}}) {
    const RunResult help = Run(arguments);
    EXPECT_TRUE(help.output.starts_with("Usage: tovek [OPTIONS] [--] SEARCH REPLACEMENT FILE...\n")) << help.output;
    // Every option the program takes is told.
    for (const char* option : {"-n, --dry-run", "-b, --backup[=SUFFIX]", "-q, --quiet", "--bytes", "-h, --help",
                               "--version"}) {
      EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.error_output, "");
    EXPECT_EQ(help.exit_code, 0);
  }
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.output, std::string("tovek ") + TOVEK_VERSION + "\n");
  EXPECT_EQ(version.error_output, "");
  EXPECT_EQ(version.exit_code, 0);
}

// Every option that --help tells of has its entry in the manual's OPTIONS.
TEST_F(CommandLineRun, ManualTellsEveryOptionOfTheHelp) {
  std::ifstream in(TOVEK_MANUAL);
  std::stringstream source;
  source << in.rdbuf();
  std::string page = std::regex_replace(source.str(), std::regex(R"(\\f[BRIP])"), "");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  const size_t options = page.find(".SH OPTIONS");
  ASSERT_NE(options, std::string::npos);
  // The words of the section's entry lines, ".B --bytes", ".BR -n ", " --dry-run".
  std::set<std::string> entries;
  std::istringstream section(page.substr(options, page.find(".SH ", options + 1) - options));
  for (std::string line; std::getline(section, line);) {
    if (!line.starts_with(".B")) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) entries.insert(word);
  }
  const std::string help = Run({"--help"}).output;
  const std::regex option(R"((^|[ ,])(--?[a-z][a-z0-9-]*))");
  int told = 0;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it, ++told) {
    EXPECT_EQ(entries.count((*it)[2]), 1u) << (*it)[2];
  }
  EXPECT_GE(told, 9) << help;
}

// A dry run opens the file for reading only and takes no lock: it changes
// neither the bytes nor the times, and it runs while an editor holds the file.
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
  EXPECT_EQ(run.output, "B.SCH: 1 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "tovek: A.SCH: Permission denied (error 70)\n");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"B.SCH", kDayEdited}, {"B.SCH.bak", kDay}}));
}

// Run as an unprivileged user, as an operator would be: file permissions
// apply even when the tests run as root. The read-only file is refused at
// its first write, unchanged; the highest exit code counts.
TEST_F(CommandLineRun, ReadOnlyFileIsRefusedAtTheFirstWrite) {
  WriteFiles(dir, kBoth);
  dir.Write("RO.SCH", kWeek);
  ASSERT_EQ(::chmod(dir.Join("RO.SCH").c_str(), 0444), 0);
  const RunResult run = Run({"abc", "xyz", "RO.SCH", "NONE.SCH", "A.SCH"}, {}, /*unprivileged=*/true);
  EXPECT_EQ(run.output, "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(run.error_output, "tovek: RO.SCH: Path/File access error (error 75)\ntovek: NONE.SCH: File not found\n");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"B.SCH", kDay}, {"RO.SCH", kWeek}}));
}

// A run started here and left going, its standard output and standard error
// on the given descriptors, its input empty.
// With `held`, the child stops itself before it becomes the program, so that
// a test can follow its calls from the first one: with the names given as
// arguments the walk begins as soon as the program has started.
pid_t Start(const ScratchDir& dir, const std::vector<std::string>& arguments, int output, int error_output,
            bool held = false) {
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    if (held) ::raise(SIGSTOP);
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {},
              ExecExtras{arguments, error_output});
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

// Whether the program waits in a write to its standard output.
bool WaitsToWriteItsOutput(pid_t child) {
  std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
  long number = -1;
  std::string first_argument;
  syscall >> number >> first_argument;
  return number == SYS_write && first_argument == "0x1";
}

const std::string kLineOfA = "A.SCH: 3 strings were replaced.\n";

// Nobody reads the program's output, so the line of the first file waits in
// its write: the signal comes between the two files. Once the line is taken
// the run ends without touching the second file.
TEST(CommandLineSignal, StopBetweenFilesEditsNoFurtherFile) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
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
    const pid_t child = Start(dir, {"abc", "xyz", "A.SCH", "B.SCH"}, output[1], errors);
    ::close(output[1]);
    ::close(errors);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool waiting = false;
    while (!waiting && std::chrono::steady_clock::now() < deadline) waiting = WaitsToWriteItsOutput(child);
    ::kill(child, signal);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<size_t>(got));
    ::close(output[0]);
    EXPECT_EQ(ExitCodeOf(child), 128 + signal) << strsignal(signal);
    ASSERT_TRUE(waiting) << "the program never waited to write its first line";
    EXPECT_EQ(written.substr(filled), kLineOfA) << strsignal(signal);
    EXPECT_EQ(streams.Read("errors"), "tovek: stopped by " + name + "; B.SCH and the files after it were not edited\n");
    EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}, {"B.SCH", kDay}})) << strsignal(signal);
  }
}

// A stop in the middle of a file's walk ends it after a whole record; the
// files after it are left alone.
TEST(CommandLineSignal, StopInAWalkEndsAfterAWholeRecord) {
  ScratchDir dir;
  ScratchDir streams;
  const std::string big = LargestFile();
  dir.Write("BIG.SCH", big);
  dir.Write("A.SCH", kWeek);
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const pid_t child = Start(dir, {"abc", "xyz", "BIG.SCH", "A.SCH"}, output, errors, /*held=*/true);
  const bool following = FollowCalls(child);
  ::kill(child, SIGCONT);
  ::close(output);
  ::close(errors);
  const bool walking = following && FreezeInTheWalk(child, dir.Join("BIG.SCH"));
  ::kill(child, SIGTERM);
  ::kill(child, SIGCONT);
  EXPECT_EQ(ExitCodeOf(child), 128 + SIGTERM);
  ASSERT_TRUE(walking) << "the walk never began";
  EXPECT_EQ(streams.Read("output"), "");
  EXPECT_EQ(streams.Read("errors"), "tovek: BIG.SCH: stopped by SIGTERM after a whole record; no further file was edited\n");
  const std::string after = dir.Read("BIG.SCH");
  ASSERT_EQ(after.size(), big.size());
  EXPECT_EQ(after.substr(0, kWalkRecordLength), big.substr(0, kWalkRecordLength));
  const size_t replaced = ReplacedPrefix(after);
  // Caught as its first block was written: the stop comes at that block's end.
  EXPECT_EQ(replaced, kWalkBlockBytes / kWalkRecordLength);
  EXPECT_LT(replaced, kWalkRecords - 1) << "the walk went on to the end";
  EXPECT_EQ(dir.Read("A.SCH"), kWeek);
}

}  // namespace
}  // namespace tovek::testing_support
