// A run over many files with several workers prints what a run with one
// prints, byte for byte, and leaves every file and backup as it leaves them:
// each batch below is run with -j1 and with several workers, each in a
// fresh copy of the same folder, and the two are compared whole.
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/real_disk.h"
#include "run_support.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

// A file with `matches` records holding "abc", among `records` in all.
std::string Numbered(int records, int matches) {
  std::vector<std::string> texts = {"HEADER abc"};
  for (int at = 1; at < records; ++at) texts.push_back(at <= matches ? "rec abc " + std::to_string(at) : "rec none");
  return ScheduleFile(texts);
}

// Twenty files, every third without a match.
Files Many() {
  Files files;
  for (int at = 0; at < 20; ++at) {
    files["F" + std::to_string(10 + at) + ".SCH"] = Numbered(40 + at, at % 3 == 0 ? 0 : at);
  }
  return files;
}

std::vector<std::string> ManyNames() {
  std::vector<std::string> names;
  for (int at = 0; at < 20; ++at) names.push_back("F" + std::to_string(10 + at) + ".SCH");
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
    for (const std::string& again : std::vector<std::string>{"F11.SCH", "./F12.SCH", "LINK.SCH", "F11.SCH" + backup, "F13.SCH" + backup,
                                    "F12.SCH", "F15.SCH" + backup}) {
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

  auto with = [](std::vector<std::string> options, const std::vector<std::string>& names) {
    options.insert(options.end(), names.begin(), names.end());
    return options;
  };
  return {
      {"mixed outcomes", mixed, with({"abc", "xyz"}, mixed_names), 1, "locked by another program", "", "HELD.SCH"},
      {"mixed outcomes, porcelain", mixed, with({"--porcelain", "-v", "abc", "xyz"}, mixed_names), 1,
       "record length invalid", "", "HELD.SCH"},
      {"duplicates and backups", dupes, with({"-b", "abc", "xyz"}, dupe_names(".bak")), 1,
       "F15.SCH.bak: a backup made by this run", "", "", {{"LINK.SCH", "F14.SCH"}}},
      {"duplicates, -S", dupes, with({"-S", ".old", "abc", "xyz"}, dupe_names(".old")), 1,
       "F11.SCH.old: a backup made by this run", "", "", {{"LINK.SCH", "F14.SCH"}}},
      {"duplicates, numbered backups", dupes, with({"--backup=numbered", "abc", "xyz"}, dupe_names(".~1~")), 1,
       "LINK.SCH: the same file as F14.SCH", "", "", {{"LINK.SCH", "F14.SCH"}}},
      {"verbose", Many(), with({"-v", "abc", "xyz"}, ManyNames()), 0, ""},
      {"verbose past the held bound", with_big, with({"-v", "abc", "xyz"}, big_first), 0, ""},
      {"dry run, verbose", with_big, with({"-n", "-v", "abc", "xyz"}, big_first), 0, ""},
      {"porcelain, NUL ends", Many(), with({"--porcelain", "-z", "-v", "abc", "xyz"}, ManyNames()), 0, ""},
      {"quiet", mixed, with({"-q", "abc", "xyz"}, mixed_names), 1, "File not found", "", "HELD.SCH"},
      {"files from a list", Many(), {"--files0-from=-", "abc", "xyz"}, 1, "invalid zero-length file name", list},
      {"failed part-way", cut, with({"abc", "xyz"}, cut_names), 3, "LONG.SCH", "", "", {}, 200 * 1024},
  };
}

TEST(ParallelRun, EveryBatchAsOneWorkerRunsIt) {
  for (const Batch& batch : Batches()) {
    const Outcome serial = RunBatch(batch, "-j1");
    EXPECT_EQ(serial.run.exit_code, batch.exit_code) << batch.name << "\n" << serial.run.error_output;
    EXPECT_NE(serial.run.error_output.find(batch.error_holds), std::string::npos)
        << batch.name << "\n" << serial.run.error_output;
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

}  // namespace
}  // namespace tovek::testing_support
