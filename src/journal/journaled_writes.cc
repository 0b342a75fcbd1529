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
  if (error == ENOSPC || error == EDQUOT) {
    failure_ = "no rollback journal can be made beside it (" + failure_ + "); --no-journal edits it without one";
  }
  RaiseRunTimeError(TransferErrorNumber(error));
}

void JournaledWrites::Put(int64_t position, std::string_view block, std::string_view original) {
  const size_t length = identity_.record_length;
  const int64_t first_record = (position - 1) / static_cast<int64_t>(length) + 1;
  for (size_t at = 0; at < block.size(); at += length) {
    if (block.substr(at, length) == original.substr(at, length)) continue;
    if (round_ && !round_->Fits(1)) WriteRound();
    if (!round_) round_.emplace(header_checksum_, rounds_ + 1, identity_.record_length);
    round_->Add(first_record + static_cast<int64_t>(at / length), original.substr(at, length));
  }
}

void JournaledWrites::WriteRound() {
  if (!round_) return;
  if (rounds_ == 0) {
    if (const int e = WriteFully(disk_, journal_fd_, EncodeJournalHeader(identity_), 0); e < 0) {
      FailJournal(-e, "writing the journal");
    }
    journal_size_ = static_cast<int64_t>(kJournalHeaderBytes);
  }
  const std::string& sealed = round_->Seal();
  if (const int e = WriteFully(disk_, journal_fd_, sealed, journal_size_); e < 0) {
    FailJournal(-e, "writing the journal");
  }
  journal_size_ += static_cast<int64_t>(sealed.size());
  ++rounds_;
  round_.reset();
}

void JournaledWrites::MakeDurable() {
  WriteRound();
  // Durable before the first byte of the file changes: the records, and the
  // journal's name in its folder.
  if (const int e = disk_.Sync(journal_fd_); e < 0) FailJournal(-e, "syncing the journal");
  if (const int e = disk_.SyncDirectory(folder_); e < 0) FailJournal(-e, "syncing the folder of the journal");
}

void JournaledWrites::Finish() {
  failure_.clear();
  files_.Sync(number_);
  CloseJournal();
  // The file is whole and durable: from here on a journal left behind would
  // undo a finished edit, so one that cannot be removed is made unreadable.
  if (const int e = disk_.Unlink(journal_path_); e < 0) {
    begun_ = false;
    const int fd = disk_.Open(journal_path_, Access::kWriteOnly, /*nonblocking=*/true);
    if (fd >= 0) {
      const int spoilt = WriteFully(disk_, fd, std::string(kJournalHeaderBytes, '\0'), 0);
      const int synced = spoilt < 0 ? spoilt : disk_.Sync(fd);
      disk_.Close(fd);
      if (synced == 0) return;
    }
    failure_ =
        "removing the journal " + journal_path_ + " of the finished edit (remove it by hand): " + std::strerror(-e);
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
