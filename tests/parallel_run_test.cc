// A run over many files with several workers prints what a run with one
// prints, byte for byte, and leaves every file and backup as it leaves them:
// each batch below is run with -j1 and with several workers, each in a
// fresh copy of the same folder, and the two are compared whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/real_disk.h"
#include "journal/journal_format.h"
#include "run_support.h"
#include "search/record_walk.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

// A file with `matches` records holding "abc", among `records` in all.
std::string Numbered(int records, int matches) {
  std::vector<std::string> texts = {"HEADER abc"};
  for (int at = 1; at < records; ++at) texts.push_back(at <= matches ? "rec abc " + std::to_string(at) : "rec none");
  return ScheduleFile(texts);
}

// "F<n>.SCH". Appended piece by piece: g++ 12 at -O3 takes "F" + a string
// for an overlapping copy and stops the release build with -Wrestrict.
std::string ManyName(int at) {
  std::string name = "F";
  name += std::to_string(10 + at);
  name += ".SCH";
  return name;
}

// Twenty files, every third without a match.
Files Many() {
  Files files;
  for (int at = 0; at < 20; ++at) {
    files[ManyName(at)] = Numbered(40 + at, at % 3 == 0 ? 0 : at);
  }
  return files;
}

std::vector<std::string> ManyNames() {
  std::vector<std::string> names;
  for (int at = 0; at < 20; ++at) names.push_back(ManyName(at));
  return names;
}

// Held the way another editor holds a file: the run must refuse it.
class Locked {
 public:
  explicit Locked(const std::string& path) {
    fd_ = disk_.Open(path, Access::kReadWrite, /*nonblocking=*/true);
    locked_ = fd_ >= 0 && disk_.Lock(fd_) == 0;
  }
  ~Locked() {
    if (fd_ >= 0) disk_.Close(fd_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool locked() const { return locked_; }

 private:
  RealDisk disk_;
  int fd_ = -1;
  bool locked_ = false;
};

struct Batch {
  std::string name;
  Files files;
  std::vector<std::string> arguments;
  // What the serial run must show, so that each batch holds the outcome it
  // is named for: its exit code, and a text of its standard error.
  int exit_code;
  std::string error_holds;
  // Standard input (for --files0-from=-), a file to lock, hard links to
  // make (name, existing name), and a limit on the size of files written.
  std::string input = {};
  std::string locked = {};
  std::vector<std::pair<std::string, std::string>> links = {};
  rlim_t file_size_limit = RLIM_INFINITY;
  // Symbolic links to make (name, target), dangling ones too.
  std::vector<std::pair<std::string, std::string>> symlinks = {};
};

struct Outcome {
  RunResult run;
  Files files;
};

Outcome RunBatch(const Batch& batch, const std::string& jobs) {
  ScratchDir dir;
  for (const auto& [name, bytes] : batch.files) dir.Write(name, bytes);
  for (const auto& [name, existing] : batch.links) {
    EXPECT_EQ(::link(dir.Join(existing).c_str(), dir.Join(name).c_str()), 0) << name;
  }
  for (const auto& [name, target] : batch.symlinks) {
    EXPECT_EQ(::symlink(target.c_str(), dir.Join(name).c_str()), 0) << name;
  }
  std::optional<Locked> lock;
  if (!batch.locked.empty()) {
    lock.emplace(dir.Join(batch.locked));
    EXPECT_TRUE(lock->locked()) << batch.name;
  }
  std::vector<std::string> arguments = {jobs};
  arguments.insert(arguments.end(), batch.arguments.begin(), batch.arguments.end());
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  limited.rlim_cur = batch.file_size_limit;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  Outcome outcome{RunTovekWithArguments(RunOptions{batch.input, dir.path(), {}, false}, arguments), {}};
  ::setrlimit(RLIMIT_FSIZE, &before);
  lock.reset();
  outcome.files = FilesIn(dir);
  return outcome;
}

std::vector<Batch> Batches() {
  const std::string big = LargestFile();
  Files mixed = Many();
  mixed["BAD.SCH"] = "not a schedule";
  mixed["HELD.SCH"] = Numbered(30, 5);
  std::vector<std::string> mixed_names = {"HELD.SCH", "F10.SCH", "NONE.SCH", "BAD.SCH", "F11.SCH", "F12.SCH"};
  const Files dupes = Many();
  // Named again: by the same name, another one, a hard link, and the names
  // of backups this run makes (F13 has no match, so it gets none).
  auto dupe_names = [](const std::string& backup) {
    std::vector<std::string> names = ManyNames();
    for (const std::string& again :
         std::vector<std::string>{"F11.SCH", "./F12.SCH", "LINK.SCH", "F11.SCH" + backup, "F13.SCH" + backup, "F12.SCH",
                                  "F15.SCH" + backup, "SYM.SCH"}) {
      names.push_back(again);
    }
    return names;
  };
  std::string list;
  for (const std::string& name : ManyNames()) list += name + '\0';
  list += std::string("\0F11.SCH\0NONE.SCH\0", 18);
  Files with_big = Many();
  with_big["BIG.SCH"] = big;
  std::vector<std::string> big_first = {"BIG.SCH"};
  for (const std::string& name : ManyNames()) big_first.push_back(name);
  // Every record a match, 128 KiB blocks, and writes refused past 200 KiB:
  // the first block is written, the second is not.
  Files cut = Many();
  cut["LONG.SCH"] = Numbered(1000, 999);
  std::vector<std::string> cut_names = ManyNames();
  cut_names.insert(cut_names.begin() + 3, "LONG.SCH");

  // A journal beside one file, of another file: the file is refused, left
  // alone, where the listing of the folder at the start must find it. The
  // names four times over, so that the folder holds enough of them to be
  // listed.
  Files with_journal = Many();
  with_journal[".F12.SCH.tovek-journal"] = EncodeJournalHeader(JournalIdentity{1, 42, 430 * 6, 430});
  std::vector<std::string> four_times;
  for (int round = 0; round < 4; ++round) {
    for (const std::string& name : ManyNames()) four_times.push_back(name);
  }

  auto with = [](std::vector<std::string> options, const std::vector<std::string>& names) {
    options.insert(options.end(), names.begin(), names.end());
    return options;
  };
  return {
      {"mixed outcomes", mixed, with({"abc", "xyz"}, mixed_names), 1, "locked by another program", "", "HELD.SCH"},
      {"mixed outcomes, porcelain", mixed, with({"--porcelain", "-v", "abc", "xyz"}, mixed_names), 1,
       "record length invalid", "", "HELD.SCH"},
      {"duplicates and backups",
       dupes,
       with({"-b", "abc", "xyz"}, dupe_names(".bak")),
       1,
       "F15.SCH.bak: a backup made by this run",
       "",
       "",
       {{"LINK.SCH", "F14.SCH"}},
       RLIM_INFINITY,
       {{"SYM.SCH", "F17.SCH.bak"}}},
      {"duplicates, -S",
       dupes,
       with({"-S", ".old", "abc", "xyz"}, dupe_names(".old")),
       1,
       "SYM.SCH: a backup made by this run",
       "",
       "",
       {{"LINK.SCH", "F14.SCH"}},
       RLIM_INFINITY,
       {{"SYM.SCH", "F17.SCH.old"}}},
      {"duplicates, numbered backups",
       dupes,
       with({"--backup=numbered", "abc", "xyz"}, dupe_names(".~1~")),
       1,
       "LINK.SCH: the same file as F14.SCH",
       "",
       "",
       {{"LINK.SCH", "F14.SCH"}},
       RLIM_INFINITY,
       {{"SYM.SCH", "F17.SCH.~1~"}}},
      // The backup's name comes while its file is still searched.
      {"backups named right after their files",
       with_big,
       {"-b", "abc", "xyz", "BIG.SCH", "BIG.SCH.bak", "F11.SCH", "F11.SCH.bak", "F12.SCH"},
       0,
       "BIG.SCH.bak: a backup made by this run"},
      {"verbose", Many(), with({"-v", "abc", "xyz"}, ManyNames()), 0, ""},
      {"verbose past the held bound", with_big, with({"-v", "abc", "xyz"}, big_first), 0, ""},
      {"dry run, verbose", with_big, with({"-n", "-v", "abc", "xyz"}, big_first), 0, ""},
      {"porcelain, NUL ends", Many(), with({"--porcelain", "-z", "-v", "abc", "xyz"}, ManyNames()), 0, ""},
      {"quiet", mixed, with({"-q", "abc", "xyz"}, mixed_names), 1, "File not found", "", "HELD.SCH"},
      {"files from a list", Many(), {"--files0-from=-", "abc", "xyz"}, 1, "invalid zero-length file name", list},
      {"a journal of another file", with_journal, with({"abc", "xyz"}, four_times), 1, "is of another file"},
      {"failed part-way", cut, with({"--no-journal", "abc", "xyz"}, cut_names), 3, "LONG.SCH", "", "", {}, 200 * 1024},
      // With the journal, which puts back what was written: unchanged.
      {"failed, rolled back",
       cut,
       with({"abc", "xyz"}, cut_names),
       1,
       "the edit was rolled back",
       "",
       "",
       {},
       200 * 1024},
  };
}

TEST(ParallelRun, EveryBatchAsOneWorkerRunsIt) {
  for (const Batch& batch : Batches()) {
    const Outcome serial = RunBatch(batch, "-j1");
    EXPECT_EQ(serial.run.exit_code, batch.exit_code) << batch.name << "\n" << serial.run.error_output;
    EXPECT_NE(serial.run.error_output.find(batch.error_holds), std::string::npos) << batch.name << "\n"
                                                                                  << serial.run.error_output;
    EXPECT_FALSE(serial.run.output.empty() && batch.arguments[0] != "-q") << batch.name;
    for (const char* jobs : {"-j3", "--jobs=8"}) {
      const Outcome parallel = RunBatch(batch, jobs);
      EXPECT_EQ(parallel.run.exit_code, serial.run.exit_code) << batch.name << " " << jobs;
      EXPECT_TRUE(parallel.run.output == serial.run.output) << batch.name << " " << jobs << ": standard output differs";
      EXPECT_EQ(parallel.run.error_output, serial.run.error_output) << batch.name << " " << jobs;
      EXPECT_TRUE(parallel.files == serial.files) << batch.name << " " << jobs << ": the files differ";
    }
  }
}

TEST(ParallelRun, JobsTakeAWholeNumberFromOne) {
  ScratchDir dir;
  for (const char* jobs : {"-j0", "-jx", "--jobs=", "--jobs=1025", "-j-1", "--jobs=+2"}) {
    const RunResult run = RunTovekWithArguments(RunOptions{"", dir.path(), {}, false}, {jobs, "abc", "xyz", "A.SCH"});
    EXPECT_EQ(run.exit_code, 2) << jobs;
    EXPECT_TRUE(run.error_output.starts_with("tovek: invalid number of jobs '")) << jobs << ": " << run.error_output;
  }
}

// Follows every thread of a held child with ptrace until both of the given
// files have had their first write, and holds each writer there; then sends
// `signal` to the main thread and lets its handler run to its return, so
// the stop is seen by every worker at its next block boundary and no file
// starts after it. Lets go of every thread; false when the child ended
// first.
class StopWhileBothWrite {
 public:
  StopWhileBothWrite(pid_t child, std::set<std::string> paths) : child_(child), waiting_(std::move(paths)) {}

  bool Run(int signal) {
    if (::ptrace(PTRACE_SEIZE, child_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE) != 0) return false;
    ::ptrace(PTRACE_INTERRUPT, child_, nullptr, nullptr);
    int status = 0;
    if (::waitpid(child_, &status, __WALL) != child_) return false;
    ::ptrace(PTRACE_SYSCALL, child_, nullptr, nullptr);
    ::kill(child_, SIGCONT);
    bool sent = false;
    for (;;) {
      const pid_t tid = ::waitpid(-1, &status, __WALL);
      if (tid < 0) return false;
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        if (tid == child_) return false;
        continue;
      }
      const int stop = WSTOPSIG(status);
      const int event = status >> 16;
      if (stop == (SIGTRAP | 0x80)) {
        SyscallStop info{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof info), &info);
        if (info.op == kSyscallEntry) {
          entered_[tid] = {static_cast<long>(info.number), static_cast<long>(info.args[0])};
          // The handler has run: the stop is set and nothing else has run.
          if (sent && tid == child_ && info.number == SYS_rt_sigreturn) return LetGo(tid);
        } else if (!sent && entered_[tid].first == SYS_pwrite64 && waiting_.erase(FdPath(tid, entered_[tid].second))) {
          held_.insert(tid);
          if (waiting_.empty()) {
            ::syscall(SYS_tgkill, child_, child_, signal);
            sent = true;
          }
          continue;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, nullptr);
      } else if (event != 0 || stop == SIGSTOP || stop == SIGTRAP) {
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, nullptr);
      } else {
        // A signal on its way: delivered as it came.
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, stop);
      }
      running_.insert(tid);
    }
  }

 private:
  std::string FdPath(pid_t tid, long fd) const {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd);
    const ssize_t got = ::readlink(link.c_str(), target, sizeof target);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
  }

  // Every thread is let go of where it stands: the caught one at once, the
  // others once each is stopped.
  bool LetGo(pid_t caught) {
    ::ptrace(PTRACE_DETACH, caught, nullptr, nullptr);
    for (const pid_t tid : running_) {
      if (tid == caught || held_.count(tid) != 0) continue;
      if (::ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0) continue;
      int status = 0;
      if (::waitpid(tid, &status, __WALL) == tid && WIFSTOPPED(status)) ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    }
    for (const pid_t tid : held_) ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    return true;
  }

  pid_t child_;
  std::set<std::string> waiting_;
  std::map<pid_t, std::pair<long, long>> entered_;
  std::set<pid_t> held_;
  std::set<pid_t> running_;
};

void ExpectAStopWithTwoFilesUnderWay(bool journaled) {
  ScratchDir dir;
  ScratchDir streams;
  const std::string big = LargestFile();
  const std::string small = Numbered(20, 5);
  for (const char* name : {"BIG1.SCH", "BIG2.SCH"}) dir.Write(name, big);
  for (const char* name : {"A.SCH", "B.SCH"}) dir.Write(name, small);
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);
    std::vector<std::string> arguments = {"-j2", "abc", "xyz", "BIG1.SCH", "BIG2.SCH", "A.SCH", "B.SCH"};
    if (!journaled) arguments.insert(arguments.begin(), "--no-journal");
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {},
              ExecExtras{arguments, errors});
  }
  ::close(input);
  ::close(output);
  ::close(errors);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  StopWhileBothWrite stop(child, {dir.Join("BIG1.SCH"), dir.Join("BIG2.SCH")});
  const bool caught = stop.Run(SIGTERM);
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(caught) << "the two walks were never under way together";
  RunResult result;
  RecordStatus(status, result);
  EXPECT_EQ(result.killed_by, 0);
  EXPECT_EQ(result.exit_code, 128 + SIGTERM);
  EXPECT_EQ(streams.Read("output"), "");
  const std::string stop_line = journaled ? "stopped by SIGTERM; the edit was rolled back: the file is as it was, and "
                                            "no further file was edited\n"
                                          : "stopped by SIGTERM after a whole record; no further file was edited\n";
  EXPECT_EQ(streams.Read("errors"), "tovek: BIG1.SCH: " + stop_line + "tovek: BIG2.SCH: " + stop_line +
                                        "tovek: stopped by SIGTERM; A.SCH and the files after it were not edited\n");
  for (const char* name : {"BIG1.SCH", "BIG2.SCH"}) {
    const std::string after = dir.Read(name);
    ASSERT_EQ(after.size(), big.size()) << name;
    if (journaled) {
      EXPECT_EQ(after, big) << name << ": put back as it was";
      EXPECT_FALSE(std::filesystem::exists(dir.Join(std::string(".") + name + ".tovek-journal"))) << name;
    } else {
      EXPECT_EQ(ReplacedPrefix(after), kWalkBlockBytes / kWalkRecordLength)
          << name << ": stopped at its first block's end";
    }
  }
  EXPECT_EQ(dir.Read("A.SCH"), small);
  EXPECT_EQ(dir.Read("B.SCH"), small);
}

// A stop with two files under way: each stops after its first block, as a
// run with one worker stops its one, and its journal puts it back (without
// the journal, it is left in whole records); both are told in their place,
// and the first file never started is told after them.
TEST(ParallelStop, FilesUnderWayStopAtTheirBlockAndTheRestNeverStart) {
  for (const bool journaled : {true, false}) {
    SCOPED_TRACE(journaled ? "journaled" : "--no-journal");
    ExpectAStopWithTwoFilesUnderWay(journaled);
  }
}

}  // namespace
}  // namespace tovek::testing_support
