#include "command_line/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "command_line/file_edit.h"
#include "journal/journal_name.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"
#include "report/ordered_output.h"
#include "report/outcome_lines.h"

namespace tovek {

namespace {

// Which files have passed a point of their edit, for the files after them to
// wait on. Each waits for the files before it one at a time, on each one's
// own flag, so a file that gets there wakes only the files waiting on it:
// a flag for all would wake every worker for every file.
class Milestones {
 public:
  explicit Milestones(size_t files) : passed_(files) {}

  // The file before is most often a few calls behind: a short spin finds it
  // there far sooner than a sleep and a wake-up would.
  static void WaitFor(const std::atomic<unsigned char>& flag) {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (flag.load(std::memory_order_acquire) != 0) return;
    }
    flag.wait(0);
  }
  static constexpr int kSpins = 20000;

  void Pass(size_t index) {
    if (passed_[index].exchange(1) == 0) passed_[index].notify_all();
  }
  // Returns once the file `index` has passed.
  void WaitForOne(size_t index) const { WaitFor(passed_[index]); }
  // Returns once every file before `index` has passed.
  void WaitForAllBefore(size_t index) {
    size_t at = all_before_.load();
    for (; at < index; ++at) WaitFor(passed_[at]);
    // Every file before `index` has passed: the next waiter starts there.
    size_t known = all_before_.load();
    while (known < index && !all_before_.compare_exchange_weak(known, index)) {
    }
  }

 private:
  std::vector<std::atomic<unsigned char>> passed_;
  std::atomic<size_t> all_before_{0};
};

// A lock held for a few look-ups at a time, by workers that each take it
// once or twice a file: a waiter spins first, since the holder lets go far
// sooner than a sleep and a wake-up take. A plain mutex slept at nearly
// every file of a run of eight workers.
class BriefLock {
 public:
  void lock() {
    for (int spin = 0; locked_.exchange(true, std::memory_order_acquire); ++spin) {
      if (spin < kSpins) {
        while (spin < kSpins && locked_.load(std::memory_order_relaxed)) ++spin;
      } else {
        locked_.wait(true, std::memory_order_relaxed);
      }
    }
  }
  void unlock() {
    locked_.store(false, std::memory_order_release);
    locked_.notify_one();
  }

 private:
  static constexpr int kSpins = 4000;
  std::atomic<bool> locked_{false};
};

// The run's record of files taken and backups made, and how far each
// file's part of it has come.
class SharedRecord {
 public:
  explicit SharedRecord(size_t files)
      : hints_(files), same_before_(files, kNone), claimed_(files), backed_(files), ended_(files) {}

  // Before any file is taken: what each name named as the run began, from
  // the workers, each name once; nullopt where it named nothing.
  void Hint(size_t index, std::optional<RunRecord::Identity> identity) { hints_[index] = identity; }
  // Then, once every name is hinted: each name's nearest earlier name of
  // the same file.
  void LinkTheHints() {
    std::unordered_map<RunRecord::Identity, size_t, RunRecord::IdentityHash> last;
    for (size_t index = 0; index < hints_.size(); ++index) {
      if (!hints_[index]) continue;
      const auto [at, fresh] = last.try_emplace(*hints_[index], index);
      if (!fresh) same_before_[index] = std::exchange(at->second, index);
    }
  }

  // Before any file starts: the journals in the folders of `names`, for an
  // edit (a dry run makes none, and so meets no lock on its folder while
  // the names are looked up). A look up of a missing name in a folder where
  // other workers make and remove journals waits on the folder's lock; one
  // listing of the folder takes its place.
  //
  // A listing pays only where many of the run's names share the folder: one
  // listed for a few of its names, or one far larger than the names in it
  // (by the size the folder says it takes), costs more than the look-ups it
  // spares, and those are looked up name by name as before.
  void LookForJournals(const std::vector<ListedFile>& listed, DiskInterface& disk) {
    std::unordered_map<std::string, size_t> named;
    for (const ListedFile& entry : listed) {
      if (entry.problem.empty()) ++named[FolderOf(entry.name)];
    }
    for (const auto& [folder, count] : named) {
      FileStatus status;
      if (count < kListedFrom || disk.PathStatus(folder, &status) < 0 ||
          static_cast<uint64_t>(status.size) / kLeastEntryBytes > count * kEntriesForAName) {
        continue;
      }
      std::optional<std::vector<std::string>> names = disk.ListDirectory(folder);
      if (!names) continue;
      std::unordered_set<std::string> found;
      for (std::string& name : *names) {
        if (name.ends_with(kJournalSuffix)) found.insert(std::move(name));
      }
      journals_.emplace(folder, std::move(found));
    }
  }
  bool MayHaveJournal(const std::string& journal) const {
    const auto folder = journals_.find(FolderOf(journal));
    if (folder == journals_.end()) return true;
    const size_t slash = journal.rfind('/');
    return folder->second.count(slash == std::string::npos ? journal : journal.substr(slash + 1)) != 0;
  }

  std::optional<RunRecord::Passed> Take(size_t index, RunRecord::Identity identity, const std::string& name) {
    WaitForNamesThatMayTakeIt(index, identity);
    std::optional<RunRecord::Passed> passed;
    for (;;) {
      std::unique_lock lock(mutex_);
      // Taken by a file still under way, which may yet give it back (a name
      // refused before its first write): as one file after another would,
      // this one waits for that file's end. (Taken by a later name only
      // where another program renamed files during the run: that one keeps
      // it, and nothing waits on a later file.)
      if (const auto holder = holders_.find(identity); holder != holders_.end() && holder->second < index) {
        const size_t before = holder->second;
        lock.unlock();
        ended_.WaitForOne(before);
        lock.lock();
        holders_.erase(identity);
      }
      if (const auto holder = holders_.find(identity); holder != holders_.end() && holder->second < index) continue;
      passed = record_.Take(identity, name);
      if (!passed) holders_[identity] = index;
      break;
    }
    claimed_.Pass(index);
    return passed;
  }
  void Release(RunRecord::Identity identity) {
    const std::lock_guard lock(mutex_);
    record_.Release(identity);
  }
  std::optional<std::string> GivenAs(RunRecord::Identity identity) {
    const std::lock_guard lock(mutex_);
    return record_.GivenAs(identity);
  }
  // A file may be taken once every earlier name that may take it has taken
  // it or passed: the earlier names of the same file, by the hints, when the
  // name still names the file it named as the run began, so that most files
  // wait on none; else every earlier name, as any of them may.
  void WaitForNamesThatMayTakeIt(size_t index, RunRecord::Identity identity) {
    if (hints_[index] != identity) {
      claimed_.WaitForAllBefore(index);
      return;
    }
    if (same_before_[index] != kNone) claimed_.WaitForOne(same_before_[index]);
  }

  // Before the workers start: every FILE of the run, for the backups.
  RunRecord& BeforeTheWorkers() { return record_; }
  void AddBackup(size_t index, RunRecord::Identity identity) {
    {
      const std::lock_guard lock(mutex_);
      record_.AddBackup(identity);
    }
    backed_.Pass(index);
  }
  void WaitForBackupsBefore(size_t index) { backed_.WaitForAllBefore(index); }
  // The file has ended: it takes nothing more, and makes no backup.
  void Ended(size_t index) {
    claimed_.Pass(index);
    backed_.Pass(index);
    // What it took stays taken, or was given back before its edit returned.
    ended_.Pass(index);
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  // A listing for a folder that holds at least this many of the names, and
  // whose size says it holds at most so many entries for each (an entry
  // takes at least kLeastEntryBytes of it: a tmpfs counts 20 an entry).
  static constexpr size_t kListedFrom = 64;
  static constexpr uint64_t kEntriesForAName = 64;
  static constexpr uint64_t kLeastEntryBytes = 16;

  // The journals of each folder listed as the run began; a folder not here
  // was not listed.
  std::unordered_map<std::string, std::unordered_set<std::string>> journals_;
  std::vector<std::optional<RunRecord::Identity>> hints_;
  std::vector<size_t> same_before_;
  BriefLock mutex_;
  RunRecord record_;
  // Which file took each file it holds, while that file is under way.
  std::unordered_map<RunRecord::Identity, size_t, RunRecord::IdentityHash> holders_;
  Milestones claimed_;
  Milestones backed_;
  Milestones ended_;
};

// Whether `path` may name, once the files before it are done, a backup one
// of them made: a backup is a new regular file whose name is its file's with
// the suffix or a number .~N~ added, so only a name that ends so, or one
// that is a symbolic link (or anything but a regular file), can reach one.
bool MayNameABackup(DiskInterface& disk, const std::string& path, const std::string& suffix) {
  FileStatus status;
  const int got = disk.LinkStatus(path, &status);
  if (got < 0 && got != -ENOENT) return true;
  if (got == 0 && status.kind != FileKind::kRegular) return true;
  const size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) return true;
  if (name.size() < 4 || !name.ends_with('~')) return false;
  const size_t mark = name.rfind(".~", name.size() - 2);
  if (mark == std::string_view::npos || mark + 3 > name.size() - 1) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark) + 2, name.end() - 1,
                     [](char c) { return c >= '0' && c <= '9'; });
}

// One file's view of the shared record: its decisions wait for the files
// before it.
class OrderedRecord : public RunRecord {
 public:
  OrderedRecord(SharedRecord& shared, size_t index, DiskInterface& disk, const std::string& suffix)
      : shared_(shared), index_(index), disk_(disk), suffix_(suffix) {}
  void BeforeLookup(const std::string& path, bool backs) override {
    if (backs && MayNameABackup(disk_, path, suffix_)) shared_.WaitForBackupsBefore(index_);
  }
  std::optional<Passed> Take(Identity identity, const std::string& name) override {
    return shared_.Take(index_, identity, name);
  }
  void AddBackup(Identity identity) override { shared_.AddBackup(index_, identity); }
  void Release(Identity identity) override { shared_.Release(identity); }
  std::optional<std::string> GivenAs(Identity identity) const override { return shared_.GivenAs(identity); }
  bool MayHaveJournal(const std::string& journal) const override { return shared_.MayHaveJournal(journal); }

 private:
  SharedRecord& shared_;
  size_t index_;
  DiskInterface& disk_;
  const std::string& suffix_;
};

// What a file's worker leaves for the main thread.
struct FileResult {
  int exit_code = exit_code::kEdited;
  bool stopped = false;
  RunTotals totals;
};

class Pool {
 public:
  Pool(const EditRequest& request, const std::vector<ListedFile>& listed, ScriptOutput& output, ErrorLines& errors,
       DiskInterface& disk, const ReportForm& form)
      : request_(request),
        listed_(listed),
        disk_(disk),
        form_(form),
        order_(output, errors, listed.size()),
        record_(listed.size()),
        results_(listed.size()) {}

  void Work() {
    HoldStopSignalsInThisThread();
    HintNames();
    while (const std::optional<size_t> index = Next()) Edit(*index);
  }

  // Before the first worker starts: how many will hint the names.
  void ExpectHinters(size_t workers) { hinters_left_.store(workers); }
  // Hinters that were expected but never started.
  void HintersMissing(size_t missing) {
    if (missing != 0) HintersDone(missing);
  }

  // How many files were started, from the first: those after them were
  // not, for a stop came first.
  size_t Started() const { return std::min(next_.load(), listed_.size()); }

  const FileResult& Result(size_t index) const { return results_[index]; }

  // Before the workers start: every FILE that exists, so that no backup
  // takes the name of one, named before or after it.
  void GiveFiles(const std::vector<ListedFile>& listed) {
    std::vector<std::string> names;
    for (const ListedFile& entry : listed) {
      if (entry.problem.empty()) names.push_back(entry.name);
    }
    tovek::GiveFiles(disk_, names, record_.BeforeTheWorkers());
  }

 private:
  // What each name names as the run begins, in chunks taken by the
  // workers together; the last worker to finish links the hints, and every
  // worker waits for that before its first file.
  void HintNames() {
    constexpr size_t kChunk = 64;
    for (size_t first = next_hint_.fetch_add(kChunk); first < listed_.size(); first = next_hint_.fetch_add(kChunk)) {
      for (size_t index = first; index < std::min(first + kChunk, listed_.size()); ++index) {
        const ListedFile& entry = listed_[index];
        FileStatus status;
        if (entry.problem.empty() && disk_.PathStatus(entry.name, &status) == 0) {
          record_.Hint(index, RunRecord::Identity{status.device, status.inode});
        }
      }
    }
    HintersDone(1);
    linked_.wait(false);
  }

  void HintersDone(size_t count) {
    if (hinters_left_.fetch_sub(count) != count) return;
    record_.LinkTheHints();
    if (request_.journal && !request_.dry_run && !request_.recover) record_.LookForJournals(listed_, disk_);
    linked_.store(true);
    linked_.notify_all();
  }

  // The next file to start; none once a stop has come. Files start in the
  // order given, one a call, without a lock.
  std::optional<size_t> Next() {
    if (StopSignalSeen() != 0) stopping_.store(true);
    if (stopping_.load()) return std::nullopt;
    const size_t index = next_.fetch_add(1);
    if (index >= listed_.size()) return std::nullopt;
    return index;
  }

  void Edit(size_t index) {
    const ListedFile& entry = listed_[index];
    HeldFileLines lines(order_, index);
    RunReport report(lines, lines, form_);
    FileResult& result = results_[index];
    try {
      if (!entry.problem.empty()) {
        report.Skipped(entry.name, entry.problem);
        result.exit_code = exit_code::kNothingChanged;
      } else {
        RecordFiles files(disk_, lines);
        OrderedRecord record(record_, index, disk_, request_.backup_suffix);
        ReplacementReport each;
        if (request_.verbose) each = [&](const ReplacementSite& site) { report.Replacement(entry.name, site); };
        const FileOutcome outcome = EditFile(files, disk_, entry.name, request_, record, each);
        // The files after it need not wait for its line.
        record_.Ended(index);
        report.FileDone(entry.name, outcome);
        result.exit_code = ExitCodeFor(outcome);
        result.stopped = outcome.kind == FileOutcome::Kind::kStopped;
      }
    } catch (const std::bad_alloc&) {
      // Too little memory for the file's lines: the edit itself has ended.
      result.exit_code = exit_code::kFailed;
    }
    record_.Ended(index);
    result.totals = report.Totals();
    // The result is read once the workers are joined.
    lines.Finish();
  }

  const EditRequest& request_;
  const std::vector<ListedFile>& listed_;
  DiskInterface& disk_;
  const ReportForm& form_;
  OrderedOutput order_;
  SharedRecord record_;
  std::vector<FileResult> results_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> next_hint_{0};
  std::atomic<size_t> hinters_left_{0};
  std::atomic<bool> linked_{false};
};

}  // namespace

unsigned DefaultJobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int processors = 1;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) processors = CPU_COUNT(&set);
  return static_cast<unsigned>(std::clamp(processors, 1, static_cast<int>(kMostDefaultJobs)));
}

std::optional<int> EditFilesTogether(const EditRequest& request, const std::vector<ListedFile>& listed, unsigned jobs,
                                     RunReport& report, ScriptOutput& output, ErrorLines& errors, DiskInterface& disk,
                                     const ReportForm& form, bool utf8) {
  Pool pool(request, listed, output, errors, disk, form);
  if (request.backup != BackupControl::kNone && !request.dry_run) pool.GiveFiles(listed);
  size_t not_started = 0;
  {
    std::vector<std::jthread> workers;
    const size_t count = std::min<size_t>(jobs, listed.size());
    workers.reserve(count);
    pool.ExpectHinters(count);
    // Short of memory or threads, the run goes on with the workers it got.
    try {
      for (size_t at = 0; at < count; ++at) workers.emplace_back([&pool] { pool.Work(); });
    } catch (const std::system_error&) {
    }
    pool.HintersMissing(count - workers.size());
    // None: no file was started, and the run is one file after another.
    if (workers.empty()) return std::nullopt;
  }
  // Every file started has ended, and its lines are out.
  not_started = pool.Started();
  int worst = exit_code::kEdited;
  int stop = 0;
  for (size_t index = 0; index < not_started; ++index) {
    const FileResult& result = pool.Result(index);
    report.Add(result.totals);
    if (result.stopped && stop == 0) stop = result.exit_code;
    worst = std::max(worst, result.exit_code);
  }
  if (not_started < listed.size()) {
    const int signal = StopSignalSeen();
    errors.WriteLine(StopBeforeLine(listed[not_started].name, signal, utf8));
    return exit_code::kSignalBase + signal;
  }
  if (stop != 0) return stop;
  report.Finish(static_cast<int64_t>(listed.size()));
  return worst;
}

}  // namespace tovek
