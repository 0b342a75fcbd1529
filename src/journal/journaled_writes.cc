#include "journal/journaled_writes.h"

#include <cerrno>
#include <cstring>

#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "journal/journal_name.h"

namespace tovek {

JournaledWrites::JournaledWrites(DiskInterface& disk, RecordFiles& files, int number, std::string file_path)
    : disk_(disk),
      files_(files),
      number_(number),
      file_path_(std::move(file_path)),
      journal_path_(JournalPathFor(file_path_)),
      folder_(FolderOf(file_path_)) {}

JournaledWrites::~JournaledWrites() { CloseJournal(); }

void JournaledWrites::CloseJournal() {
  if (journal_fd_ < 0) return;
  disk_.Close(journal_fd_);
  journal_fd_ = -1;
}

int JournaledWrites::Begin(uint32_t record_length) {
  identity_.record_length = record_length;
  if (const int e = IdentityOf(disk_, files_.DescriptorOf(number_), identity_); e < 0) return -e;
  const int fd = disk_.Create(journal_path_);
  if (fd < 0) return -fd;
  journal_fd_ = fd;
  begun_ = true;
  const std::string header = EncodeJournalHeader(identity_);
  header_checksum_ = DecodeJournalHeader(header)->checksum;
  return 0;
}

void JournaledWrites::FailJournal(int error, std::string doing) {
  failure_ = doing + " " + journal_path_ + ": " + std::strerror(error);
  // A full folder takes the journal's name but not its records: the file
  // is refused as where no journal can be made at all.
  if (!file_written_ && (error == ENOSPC || error == EDQUOT)) {
    failure_ = "no rollback journal can be made beside it (" + failure_ + "); --no-journal edits it without one";
  }
  RaiseRunTimeError(TransferErrorNumber(error));
}

void JournaledWrites::Put(int64_t position, std::string_view block, std::string_view original) {
  const size_t length = identity_.record_length;
  const int64_t first_record = (position - 1) / static_cast<int64_t>(length) + 1;
  size_t changed = 0;
  for (size_t at = 0; at < block.size(); at += length) {
    if (block.substr(at, length) != original.substr(at, length)) ++changed;
  }
  if (changed == 0) return;
  if (round_ && (!round_->Fits(changed) || waiting_bytes_.size() + block.size() > kJournalRoundBytes)) FlushRound();
  if (!round_) round_.emplace(header_checksum_, rounds_ + 1, identity_.record_length);
  Waiting waiting{position, waiting_bytes_.size(), block.size(), round_->bytes().size(), changed};
  for (size_t at = 0; at < block.size(); at += length) {
    if (block.substr(at, length) == original.substr(at, length)) continue;
    round_->Add(first_record + static_cast<int64_t>(at / length), original.substr(at, length));
  }
  waiting_bytes_.append(block);
  waiting_.push_back(waiting);
}

void JournaledWrites::FlushRound() {
  if (!round_) return;
  const bool first = rounds_ == 0;
  if (first) {
    if (const int e = WriteFully(disk_, journal_fd_, EncodeJournalHeader(identity_), 0); e < 0) {
      FailJournal(-e, "writing the journal");
    }
    journal_size_ = static_cast<int64_t>(kJournalHeaderBytes);
  }
  // Sealed in place: the entries' offsets stay as they were.
  const std::string& sealed = round_->Seal();
  if (const int e = WriteFully(disk_, journal_fd_, sealed, journal_size_); e < 0) {
    FailJournal(-e, "writing the journal");
  }
  journal_size_ += static_cast<int64_t>(sealed.size());
  ++rounds_;
  // Durable before the first byte of the file changes: its data, and the
  // first time its name too.
  if (const int e = disk_.Sync(journal_fd_); e < 0) FailJournal(-e, "syncing the journal");
  if (first) {
    if (const int e = disk_.SyncDirectory(folder_); e < 0) FailJournal(-e, "syncing the folder of the journal");
  }
  WriteBlocks();
  round_.reset();
  waiting_bytes_.clear();
  waiting_.clear();
}

void JournaledWrites::WriteBlocks() {
  const size_t length = identity_.record_length;
  const std::string_view entries = round_->bytes();
  for (const Waiting& waiting : waiting_) {
    const std::string_view block = std::string_view(waiting_bytes_).substr(waiting.offset, waiting.size);
    const int64_t first_record = (waiting.position - 1) / static_cast<int64_t>(length) + 1;
    original_.assign(block);
    for (size_t i = 0; i < waiting.entries; ++i) {
      const size_t at = waiting.first_entry + i * (8 + length);
      int64_t number = 0;
      for (int b = 0; b < 8; ++b) number |= int64_t{static_cast<uint8_t>(entries[at + static_cast<size_t>(b)])} << (8 * b);
      original_.replace(static_cast<size_t>(number - first_record) * length, length, entries.substr(at + 8, length));
    }
    block_.assign(block);
    file_written_ = true;
    files_.WriteAt(number_, waiting.position, block_, original_, length);
  }
}

void JournaledWrites::Finish() {
  FlushRound();
  if (const int e = disk_.Sync(files_.DescriptorOf(number_)); e < 0) {
    failure_.clear();
    RaiseRunTimeError(TransferErrorNumber(-e));
  }
  CloseJournal();
  // The file is whole and durable: from here on a journal left behind would
  // undo a finished edit, so one that cannot be removed is made unreadable.
  if (const int e = disk_.Unlink(journal_path_); e < 0) {
    const int fd = disk_.Open(journal_path_, Access::kWriteOnly, /*nonblocking=*/true);
    if (fd >= 0) {
      const int spoilt = WriteFully(disk_, fd, std::string(kJournalHeaderBytes, '\0'), 0);
      const int synced = spoilt < 0 ? spoilt : disk_.Sync(fd);
      disk_.Close(fd);
      if (synced == 0) {
        begun_ = false;
        return;
      }
    }
    begun_ = false;
    failure_ = "removing the journal " + journal_path_ + " of the finished edit (remove it by hand): " +
               std::strerror(-e);
    RaiseRunTimeError(TransferErrorNumber(-e));
  }
  begun_ = false;
  if (const int e = disk_.SyncDirectory(folder_); e < 0) {
    failure_ = "syncing the folder after the journal was removed: " + std::string(std::strerror(-e));
    RaiseRunTimeError(TransferErrorNumber(-e));
  }
}

PlaybackResult JournaledWrites::RollBack() {
  round_.reset();
  waiting_bytes_.clear();
  waiting_.clear();
  CloseJournal();
  if (!begun_) return {};
  begun_ = false;
  JournalIdentity now;
  if (const int e = IdentityOf(disk_, files_.DescriptorOf(number_), now); e < 0) {
    PlaybackResult failed;
    failed.kind = PlaybackResult::Kind::kFailed;
    failed.error = -e;
    failed.doing = "reading the file's status";
    return failed;
  }
  return PlayBackJournal(disk_, files_.DescriptorOf(number_), file_path_, now);
}

}  // namespace tovek
