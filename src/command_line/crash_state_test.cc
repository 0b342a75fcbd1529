// What a crash may leave of a journaled edit, and what the next run makes
// of it. The edit runs once on the fake disk through a disk that records its
// file calls; from the record, every state the disk may hold after a crash
// just after each call is built: each write not yet followed by a sync of
// its file kept, lost or torn at 4 KiB pages, and each create or unlink not
// yet followed by a sync of its folder done or undone. The next run's
// recovery then goes over each state, and the file must be wholly as it
// was or wholly edited. States are enumerated where they are few, and drawn
// with a fixed seed where they are not.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "command_line/command_line_run.h"
#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
#include "report/fake_script_output.h"

namespace tovek {
namespace {

constexpr size_t kPage = 4096;
constexpr char kFolder[] = "/d";
constexpr char kFile[] = "/d/F.SCH";
constexpr char kJournal[] = "/d/.F.SCH.tovek-journal";

// One call that changes what the disk may hold after a crash.
struct Event {
  enum class Kind { kWrite, kSync, kCreate, kUnlink, kSyncDirectory };
  Kind kind;
  std::string path;
  int64_t offset = 0;
  std::string bytes = {};
};

// The fake disk, with every call that succeeded and changes the disk noted.
class RecordingDisk : public DiskInterface {
 public:
  explicit RecordingDisk(FakeDisk& disk) : disk_(disk) {}
  const std::vector<Event>& events() const { return events_; }

  int Open(const std::string& path, Access access, bool nonblocking) override {
    return Opened(disk_.Open(path, access, nonblocking), path);
  }
  int Create(const std::string& path) override {
    const int fd = Opened(disk_.Create(path), path);
    if (fd >= 0) events_.push_back({Event::Kind::kCreate, path});
    return fd;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    return disk_.Close(fd);
  }
  int Status(int fd, FileStatus* status) override { return disk_.Status(fd, status); }
  int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    return disk_.ReadAt(fd, buffer, size, offset);
  }
  int64_t WriteAt(int fd, const void* buffer, size_t size, int64_t offset) override {
    const int64_t put = disk_.WriteAt(fd, buffer, size, offset);
    if (put > 0) {
      events_.push_back(
          {Event::Kind::kWrite, paths_.at(fd), offset, std::string(static_cast<const char*>(buffer), put)});
    }
    return put;
  }
  int Lock(int fd) override { return disk_.Lock(fd); }
  int RecordLock(int fd) override { return disk_.RecordLock(fd); }
  int Sync(int fd) override {
    const int synced = disk_.Sync(fd);
    if (synced == 0) events_.push_back({Event::Kind::kSync, paths_.at(fd)});
    return synced;
  }
  std::optional<std::string> CurrentDirectory() override { return disk_.CurrentDirectory(); }
  int PathStatus(const std::string& path, FileStatus* status) override { return disk_.PathStatus(path, status); }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return disk_.ListDirectory(path);
  }
  int Unlink(const std::string& path) override {
    const int removed = disk_.Unlink(path);
    if (removed == 0) events_.push_back({Event::Kind::kUnlink, path});
    return removed;
  }
  int SyncDirectory(const std::string& path) override {
    const int synced = disk_.SyncDirectory(path);
    if (synced == 0) events_.push_back({Event::Kind::kSyncDirectory, path});
    return synced;
  }
  // The backup's calls: no case here asks for a backup, and the crash model
  // has no rename, so a run that makes one is a case the model cannot judge.
  int CreateTemporary(std::string* path) override {
    ADD_FAILURE() << "a backup's temporary in a crash case: " << *path;
    return disk_.CreateTemporary(path);
  }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    ADD_FAILURE() << "a rename in a crash case: " << from << " -> " << to;
    return disk_.Rename(from, to, replace);
  }
  int ChangeOwner(int fd, int64_t owner, int64_t group) override { return disk_.ChangeOwner(fd, owner, group); }
  int ChangeMode(int fd, uint32_t mode) override { return disk_.ChangeMode(fd, mode); }
  int SetTimes(int fd, const timespec& access, const timespec& modification) override {
    return disk_.SetTimes(fd, access, modification);
  }
  int ListAttributes(int fd, std::vector<std::string>* names) override { return disk_.ListAttributes(fd, names); }
  int GetAttribute(int fd, const std::string& name, std::string* value) override {
    return disk_.GetAttribute(fd, name, value);
  }
  int SetAttribute(int fd, const std::string& name, const std::string& value) override {
    return disk_.SetAttribute(fd, name, value);
  }
  int RemoveAttribute(int fd, const std::string& name) override { return disk_.RemoveAttribute(fd, name); }
  AttributeKind AttributeKindOf(const std::string& name) override { return disk_.AttributeKindOf(name); }
  int LinkStatus(const std::string& path, FileStatus* status) override { return disk_.LinkStatus(path, status); }
  uint32_t UserId() override { return disk_.UserId(); }
  int OutOfInodes(const std::string& path) override { return disk_.OutOfInodes(path); }

 private:
  int Opened(int fd, const std::string& path) {
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  FakeDisk& disk_;
  std::vector<Event> events_;
  std::map<int, std::string> paths_;
};

std::string FolderOfPath(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A piece of a write within one page: kept or lost on its own.
struct Piece {
  std::string path;
  int64_t offset;
  std::string bytes;
};

// What the disk holds for sure after the first `count` events, and what it
// may or may not hold beside that.
struct CrashPoint {
  std::map<std::string, std::string> durable_bytes;
  // The names whose entries are durable.
  std::set<std::string> durable_names;
  std::vector<Piece> pending_pieces;
  // Creates (true) and unlinks (false) since their folder's last sync.
  std::vector<std::pair<std::string, bool>> pending_entries;
};

CrashPoint After(const std::map<std::string, std::string>& start, const std::vector<Event>& events, size_t count) {
  CrashPoint point;
  for (const auto& [path, bytes] : start) {
    point.durable_bytes[path] = bytes;
    point.durable_names.insert(path);
  }
  std::map<std::string, std::vector<Piece>> unsynced;
  for (size_t i = 0; i < count; ++i) {
    const Event& e = events[i];
    switch (e.kind) {
      case Event::Kind::kWrite:
        for (int64_t at = e.offset; at < e.offset + static_cast<int64_t>(e.bytes.size());) {
          const int64_t page_end = (at / static_cast<int64_t>(kPage) + 1) * static_cast<int64_t>(kPage);
          const int64_t end = std::min(page_end, e.offset + static_cast<int64_t>(e.bytes.size()));
          unsynced[e.path].push_back(
              {e.path, at, e.bytes.substr(static_cast<size_t>(at - e.offset), static_cast<size_t>(end - at))});
          at = end;
        }
        break;
      case Event::Kind::kSync: {
        std::string& bytes = point.durable_bytes[e.path];
        for (const Piece& piece : unsynced[e.path]) {
          const auto at = static_cast<size_t>(piece.offset);
          if (bytes.size() < at + piece.bytes.size()) bytes.resize(at + piece.bytes.size(), '\0');
          bytes.replace(at, piece.bytes.size(), piece.bytes);
        }
        unsynced.erase(e.path);
        break;
      }
      case Event::Kind::kCreate:
        point.durable_bytes[e.path].clear();
        point.pending_entries.push_back({e.path, true});
        break;
      case Event::Kind::kUnlink: point.pending_entries.push_back({e.path, false}); break;
      case Event::Kind::kSyncDirectory: {
        std::vector<std::pair<std::string, bool>> still;
        for (const auto& [path, created] : point.pending_entries) {
          if (FolderOfPath(path) != e.path) {
            still.push_back({path, created});
          } else if (created) {
            point.durable_names.insert(path);
          } else {
            point.durable_names.erase(path);
          }
        }
        point.pending_entries = still;
        break;
      }
    }
  }
  for (const auto& [path, pieces] : unsynced) {
    point.pending_pieces.insert(point.pending_pieces.end(), pieces.begin(), pieces.end());
  }
  return point;
}

// The disk's files in one state: `kept` says, for each pending piece and
// then each pending entry, whether it reached the disk.
std::map<std::string, std::string> StateOf(const CrashPoint& point, const std::vector<bool>& kept) {
  std::map<std::string, std::string> bytes = point.durable_bytes;
  for (size_t i = 0; i < point.pending_pieces.size(); ++i) {
    if (!kept[i]) continue;
    const Piece& piece = point.pending_pieces[i];
    std::string& file = bytes[piece.path];
    const auto at = static_cast<size_t>(piece.offset);
    if (file.size() < at + piece.bytes.size()) file.resize(at + piece.bytes.size(), '\0');
    file.replace(at, piece.bytes.size(), piece.bytes);
  }
  std::set<std::string> names = point.durable_names;
  for (size_t i = 0; i < point.pending_entries.size(); ++i) {
    if (!kept[point.pending_pieces.size() + i]) continue;
    const auto& [path, created] = point.pending_entries[i];
    if (created) {
      names.insert(path);
    } else {
      names.erase(path);
    }
  }
  std::map<std::string, std::string> state;
  for (const std::string& name : names) state[name] = bytes[name];
  return state;
}

struct Figures {
  int64_t states = 0;
  int64_t whole_before = 0;
  int64_t whole_after = 0;
  int64_t failures = 0;
};

// The next run's recovery over one state: the file must be wholly as it
// was or wholly edited, and the journal gone.
void Recover(const std::map<std::string, std::string>& state, const std::string& before, const std::string& after,
             Figures& figures, const std::string& where) {
  FakeDisk disk;
  disk.AddDirectory(kFolder);
  for (const auto& [path, bytes] : state) disk.AddFile(path, bytes);
  FakeScriptOutput output;
  FakeErrorLines errors;
  const int exit_code = RunCommandLine({"--recover", kFile}, {}, output, errors, disk);
  ++figures.states;
  const std::string& file = disk.Bytes(kFile);
  if (file == before) ++figures.whole_before;
  if (file == after) ++figures.whole_after;
  const bool whole = file == before || file == after;
  if (whole && exit_code == 0 && !disk.Exists(kJournal)) return;
  if (++figures.failures > 3) return;
  ADD_FAILURE() << where << ": exit " << exit_code << ", the file "
                << (whole ? "whole" : "neither as it was nor edited") << ", the journal "
                << (disk.Exists(kJournal) ? "left" : "gone")
                << (errors.lines().empty() ? "" : ": " + errors.lines()[0]);
}

// Every state after each call: all of them where the choices are at most
// `enumerate_up_to`, else `samples` drawn with a fixed seed, besides the
// states where all or none of the pending changes reached the disk.
Figures CrashEveryWhere(const std::string& before, const std::vector<std::string_view>& edit,
                        size_t enumerate_up_to = 12, int samples = 48) {
  FakeDisk disk;
  disk.AddDirectory(kFolder);
  disk.AddFile(kFile, before);
  RecordingDisk recording(disk);
  FakeScriptOutput output;
  FakeErrorLines errors;
  EXPECT_EQ(RunCommandLine(edit, {}, output, errors, recording), 0);
  const std::string after = disk.Bytes(kFile);
  EXPECT_NE(after, before);
  EXPECT_FALSE(disk.Exists(kJournal));
  const std::vector<Event>& events = recording.events();
  const std::map<std::string, std::string> start = {{kFile, before}};
  std::mt19937_64 random(29);
  Figures figures;
  for (size_t count = 0; count <= events.size(); ++count) {
    const CrashPoint point = After(start, events, count);
    const size_t choices = point.pending_pieces.size() + point.pending_entries.size();
    const std::string where = "a crash after call " + std::to_string(count) + " of " + std::to_string(events.size());
    if (choices <= enumerate_up_to) {
      for (uint64_t mask = 0; mask < (uint64_t{1} << choices); ++mask) {
        std::vector<bool> kept(choices);
        for (size_t i = 0; i < choices; ++i) kept[i] = (mask >> i) & 1;
        Recover(StateOf(point, kept), before, after, figures, where);
      }
      continue;
    }
    Recover(StateOf(point, std::vector<bool>(choices, true)), before, after, figures, where);
    Recover(StateOf(point, std::vector<bool>(choices, false)), before, after, figures, where);
    for (int s = 0; s < samples; ++s) {
      // Some states keep most of what is pending, some little of it.
      const double keep = std::uniform_real_distribution<double>(0.0, 1.0)(random);
      std::bernoulli_distribution kept_one(keep);
      std::vector<bool> kept(choices);
      for (size_t i = 0; i < choices; ++i) kept[i] = kept_one(random);
      Recover(StateOf(point, kept), before, after, figures, where);
    }
  }
  std::cout << "[ crash states ] " << figures.states << " states after " << events.size()
            << " calls: " << figures.whole_before << " as before, " << figures.whole_after << " edited, "
            << figures.failures << " neither\n";
  return figures;
}

std::string Schedule(size_t records, size_t length, const std::function<std::string(size_t)>& text) {
  std::string bytes;
  for (size_t r = 0; r < records; ++r) {
    std::string record = text(r);
    record.resize(length, '.');
    bytes += record;
  }
  return bytes;
}

// A few records in one block, one round: every state enumerated.
TEST(CrashState, SmallEditIsAllOrNothing) {
  const std::string before = Schedule(20, 210, [](size_t r) { return r % 3 == 0 ? "abc " + std::to_string(r) : "x"; });
  const Figures figures = CrashEveryWhere(before, {"abc", "xyz", kFile}, 16);
  EXPECT_EQ(figures.failures, 0);
  EXPECT_GT(figures.whole_before, 0);
  EXPECT_GT(figures.whole_after, 0);
}

// 2,000 records of 430 bytes with a match in each, some of them across a
// 4 KiB page, as the case that tore records before the journal.
TEST(CrashState, EditOfEveryRecordAcrossPagesIsAllOrNothing) {
  const std::string before = Schedule(2000, 430, [](size_t r) {
    // The match ends the record's first 4 KiB page where one crosses it.
    const size_t start = r * 430;
    const size_t to_page = kPage - start % kPage;
    if (to_page > 2 && to_page < 430) return std::string(to_page - 2, ' ') + "abc";
    return std::string("abc");
  });
  const Figures figures = CrashEveryWhere(before, {"abc", "xyz", kFile});
  EXPECT_EQ(figures.failures, 0);
  EXPECT_GT(figures.whole_before, 0);
  EXPECT_GT(figures.whole_after, 0);
}

// More changed bytes than one round holds: a match at each end of every
// record, so each record's old bytes go whole into the journal, in several
// rounds, all durable before the file's first write. Fewer states are drawn
// at each point than above: each holds megabytes, and the sanitizers' build
// runs them too.
TEST(CrashState, EditInRoundsIsAllOrNothing) {
  const std::string before = Schedule(3000, 430, [](size_t r) {
    std::string record = "abc " + std::to_string(r);
    record.resize(427, '.');
    return record + "abc";
  });
  const Figures figures = CrashEveryWhere(before, {"abc", "xyz", kFile}, 12, 24);
  EXPECT_EQ(figures.failures, 0);
  EXPECT_GT(figures.whole_before, 0);
  EXPECT_GT(figures.whole_after, 0);
}

}  // namespace
}  // namespace tovek
