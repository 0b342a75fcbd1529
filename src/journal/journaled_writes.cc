#include "journal/journaled_writes.h"

#include <bit>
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
  header_ = EncodeJournalHeader(identity_);
  header_checksum_ = DecodeJournalHeader(header_)->checksum;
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

namespace {

// Records are compared eight bytes at a time, and the first differing
// byte of eight found from their difference: a byte at a time, finding the
// changed bytes of every record cost more than the walk's own search of
// them.
uint64_t Word(std::string_view text, size_t at) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

// Of two words that differ, the first byte in memory that differs, and the
// last, counted from the word's start and end.
size_t FirstByteOf(uint64_t difference) {
  const int bits =
      std::endian::native == std::endian::little ? std::countr_zero(difference) : std::countl_zero(difference);
  return static_cast<size_t>(bits) / 8;
}
size_t LastByteFromTheEndOf(uint64_t difference) {
  const int bits =
      std::endian::native == std::endian::little ? std::countl_zero(difference) : std::countr_zero(difference);
  return static_cast<size_t>(bits) / 8;
}

// Where `a` and `b`, of one size, first differ; their size where they are
// alike.
size_t FirstDifference(std::string_view a, std::string_view b) {
  size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    if (const uint64_t difference = Word(a, at) ^ Word(b, at)) return at + FirstByteOf(difference);
  }
  while (at < a.size() && a[at] == b[at]) ++at;
  return at;
}

// How many bytes at the end of `a` and `b`, of one size and not alike, are
// alike.
size_t AlikeAtTheEnd(std::string_view a, std::string_view b) {
  size_t alike = 0;
  for (; alike + 8 <= a.size(); alike += 8) {
    const size_t at = a.size() - alike - 8;
    if (const uint64_t difference = Word(a, at) ^ Word(b, at)) return alike + LastByteFromTheEndOf(difference);
  }
  while (a[a.size() - alike - 1] == b[b.size() - alike - 1]) ++alike;
  return alike;
}

}  // namespace

void JournaledWrites::Put(int64_t position, std::string_view block, std::string_view original) {
  const size_t length = identity_.record_length;
  const int64_t first_record = (position - 1) / static_cast<int64_t>(length) + 1;
  for (size_t at = 0; at < block.size(); at += length) {
    const std::string_view now = block.substr(at, length);
    const std::string_view was = original.substr(at, length);
    // From the first byte that changes to the last.
    const size_t first = FirstDifference(now, was);
    if (first == now.size()) continue;
    const size_t last = now.size() - AlikeAtTheEnd(now, was);
    const std::string_view old = was.substr(first, last - first);
    if (!round_) {
      round_.emplace(header_checksum_, rounds_ + 1);
    } else if (!round_->Fits(old.size())) {
      WriteRound();
    }
    round_->Add(first_record + static_cast<int64_t>(at / length), static_cast<uint32_t>(first), old);
  }
}

void JournaledWrites::WriteRound() {
  if (!round_ || round_->records() == 0) return;
  if (rounds_ == 0) {
    if (const int e = WriteFully(disk_, journal_fd_, header_, 0); e < 0) {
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
  round_->Restart(rounds_ + 1);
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

PlaybackResult JournaledWrites::RollBack(int64_t written_end) {
  round_.reset();
  CloseJournal();
  if (!begun_) return {};
  begun_ = false;
  // A write that the disk cut short closed the file: it is opened again,
  // and locked, for the put-back.
  if (files_.DescriptorOf(number_) < 0) {
    try {
      files_.OpenPath(file_path_, number_, RecordFiles::PathAccess::kEdit);
    } catch (const RunTimeError& e) {
      return PlaybackFailure(e.failure.error != 0 ? e.failure.error : EIO, "opening the file again");
    }
  }
  return PlayBackJournal(disk_, files_.DescriptorOf(number_), file_path_, written_end);
}

}  // namespace tovek
