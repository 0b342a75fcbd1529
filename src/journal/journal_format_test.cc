#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "journal/journal_name.h"

namespace tovek {
namespace {

constexpr JournalIdentity kIdentity{7, 123456789, 2100, 210};

TEST(JournalFormatTest, HeaderReadsBackAsWritten) {
  const std::string header = EncodeJournalHeader(kIdentity);
  ASSERT_EQ(header.size(), kJournalHeaderBytes);
  const std::optional<DecodedHeader> decoded = DecodeJournalHeader(header);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->identity, kIdentity);
}

// Any byte of the header changed, or the header cut short or zeroed as a
// lost page reads, is a torn header.
TEST(JournalFormatTest, TornHeaderIsToldFromWholeOne) {
  const std::string header = EncodeJournalHeader(kIdentity);
  for (size_t at = 0; at < header.size(); ++at) {
    std::string torn = header;
    torn[at] = static_cast<char>(torn[at] ^ 0x01);
    EXPECT_FALSE(DecodeJournalHeader(torn)) << "byte " << at;
  }
  EXPECT_FALSE(DecodeJournalHeader(header.substr(0, kJournalHeaderBytes - 1)));
  EXPECT_FALSE(DecodeJournalHeader(std::string(kJournalHeaderBytes, '\0')));
}

TEST(JournalFormatTest, RoundChecksOnlyWholeAndUnderItsOwnHeader) {
  JournalRound round(99, 1);
  round.Add(2, 0, std::string(210, 'a'));
  round.Add(5, 100, std::string(110, 'b'));
  const std::string sealed = round.Seal();
  const std::optional<RoundHead> head = DecodeRoundHead(sealed, 210);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->records, 2u);
  EXPECT_EQ(head->total_bytes, sealed.size());
  EXPECT_TRUE(RoundChecks(sealed, 99));
  EXPECT_FALSE(RoundChecks(sealed, 98));
  // A page of it lost: zeros where the old bytes of record 5 were.
  std::string torn = sealed;
  std::fill(torn.begin() + 280, torn.begin() + 330, '\0');
  EXPECT_FALSE(RoundChecks(torn, 99));
}

// What a round gives back is what was added: each record's number, where
// its old bytes begin in it, and the bytes. A round restarted is empty and
// takes its new number.
TEST(JournalFormatTest, RoundGivesBackItsOldBytes) {
  const JournalIdentity identity{7, 8, 210 * 20, 210};
  JournalRound round(1, 1);
  round.Add(3, 0, std::string(210, 'a'));
  round.Add(4, 17, "bc");
  round.Add(20, 209, "z");
  std::string sealed = round.Seal();
  std::optional<RoundHead> head = DecodeRoundHead(sealed, 210);
  ASSERT_TRUE(head);
  std::vector<std::tuple<int64_t, size_t, std::string>> given;
  const auto collect = [&](const OldBytes& old) {
    given.emplace_back(old.record, old.offset, std::string(old.bytes));
    return 0;
  };
  EXPECT_EQ(ForEachOldBytes(sealed, *head, identity, collect), 0);
  const std::vector<std::tuple<int64_t, size_t, std::string>> added = {
      {3, 0, std::string(210, 'a')}, {4, 17, "bc"}, {20, 209, "z"}};
  EXPECT_EQ(given, added);
  // A failure of the put-back ends the round there.
  given.clear();
  EXPECT_EQ(ForEachOldBytes(sealed, *head, identity, [&](const OldBytes& old) { return collect(old) - EROFS; }),
            -EROFS);
  EXPECT_EQ(given.size(), 1u);
  round.Restart(2);
  EXPECT_EQ(round.records(), 0u);
  round.Add(6, 1, "q");
  sealed = round.Seal();
  head = DecodeRoundHead(sealed, 210);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->number, 2u);
  EXPECT_EQ(head->records, 1u);
  EXPECT_TRUE(RoundChecks(sealed, 1));
}

// Entries that leave their record or the file's records, or a count that
// runs past the round, are refused, so a damaged journal cannot make the
// file grow or write where no record changed.
TEST(JournalFormatTest, OldBytesOutsideTheirRecordAreRefused) {
  const JournalIdentity identity{7, 8, 210 * 20, 210};
  const auto refused = [&](int64_t record, uint32_t offset, std::string_view bytes) {
    JournalRound round(1, 1);
    round.Add(record, offset, bytes);
    const std::string sealed = round.Seal();
    const std::optional<RoundHead> head = DecodeRoundHead(sealed, 210);
    return head && ForEachOldBytes(sealed, *head, identity, [](const OldBytes&) { return 0; }) == -EIO;
  };
  EXPECT_FALSE(refused(20, 200, "0123456789"));
  EXPECT_TRUE(refused(21, 0, "a"));
  EXPECT_TRUE(refused(0, 0, "a"));
  EXPECT_TRUE(refused(20, 201, "0123456789"));
  // A round that says it holds one entry more than it does.
  JournalRound round(1, 1);
  round.Add(2, 0, "a");
  round.Add(3, 0, "b");
  const std::string sealed = round.Seal();
  RoundHead head = *DecodeRoundHead(sealed, 210);
  head.records = 3;
  EXPECT_EQ(ForEachOldBytes(sealed, head, identity, [](const OldBytes&) { return 0; }), -EIO);
}

// A round is filled up to its bound and no further. One read back may be
// as large as those of earlier versions, and no larger.
TEST(JournalFormatTest, RoundStaysUnderItsBound) {
  JournalRound round(1, 1);
  size_t added = 0;
  while (round.Fits(430)) {
    round.Add(static_cast<int64_t>(added) + 2, 0, std::string(430, 'x'));
    ++added;
  }
  EXPECT_GT(added, 0u);
  EXPECT_LE(round.Seal().size(), kJournalRoundBytes);
  EXPECT_GT(round.Seal().size() + kEntryHeadBytes + 430, kJournalRoundBytes);
  // A head that claims a size past the bound is no round's.
  std::string head = round.Seal().substr(0, kRoundHeadBytes);
  for (int i = 0; i < 8; ++i)
    head[16 + static_cast<size_t>(i)] = static_cast<char>(((kLargestRoundBytes + 1) >> (8 * i)) & 0xFF);
  EXPECT_FALSE(DecodeRoundHead(head, 430));
}

// A journal of an earlier version: rounds of whole records, put back as
// they were, up to the larger rounds that version wrote.
TEST(JournalFormatTest, RoundsOfWholeRecordsAreStillRead) {
  const JournalIdentity identity{7, 8, 210 * 20, 210};
  const auto whole_round = [](uint32_t records, uint64_t number) {
    std::string round = "RND1";
    for (int i = 0; i < 4; ++i) round.push_back(static_cast<char>((records >> (8 * i)) & 0xFF));
    for (int i = 0; i < 8; ++i) round.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return round;
  };
  std::string round = whole_round(2, 1);
  for (const int64_t record : {4, 9}) {
    for (int i = 0; i < 8; ++i) round.push_back(static_cast<char>((record >> (8 * i)) & 0xFF));
    round.append(210, static_cast<char>('a' + record));
  }
  const uint64_t checksum = JournalChecksum(5, round);
  for (int i = 0; i < 8; ++i) round.push_back(static_cast<char>((checksum >> (8 * i)) & 0xFF));
  const std::optional<RoundHead> head = DecodeRoundHead(round, 210);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->whole_records);
  EXPECT_EQ(head->total_bytes, round.size());
  EXPECT_TRUE(RoundChecks(round, 5));
  std::vector<std::pair<int64_t, std::string>> given;
  EXPECT_EQ(ForEachOldBytes(round, *head, identity,
                            [&](const OldBytes& old) {
                              EXPECT_EQ(old.offset, 0u);
                              given.emplace_back(old.record, std::string(old.bytes));
                              return 0;
                            }),
            0);
  const std::vector<std::pair<int64_t, std::string>> expected = {{4, std::string(210, 'e')},
                                                                 {9, std::string(210, 'j')}};
  EXPECT_EQ(given, expected);
  // As many records as 512 KiB hold, and no more.
  const auto largest = static_cast<uint32_t>((kLargestRoundBytes - 16 - kChecksumBytes) / (8 + 430));
  EXPECT_TRUE(DecodeRoundHead(whole_round(largest, 1), 430));
  EXPECT_FALSE(DecodeRoundHead(whole_round(largest + 1, 1), 430));
}

TEST(JournalNameTest, HiddenBesideTheFile) {
  EXPECT_EQ(JournalPathFor("F.SCH"), ".F.SCH.tovek-journal");
  EXPECT_EQ(JournalPathFor("/d/e/F.SCH"), "/d/e/.F.SCH.tovek-journal");
  // A name whose journal's whole form would pass 255 bytes: its first
  // bytes and its hash, so that two such names alike at the start differ.
  // (Strings are built with append: g++ 12 at -O3 takes a chain of + for an
  // overlapping copy.)
  for (const size_t length : {240, 251, 255}) {
    std::string path = "/d/";
    path.append(length, 'n');
    std::string other = path;
    other.back() = 'm';
    const std::string journal = JournalPathFor(path);
    EXPECT_LE(journal.size() - 3, 255u) << length;
    EXPECT_TRUE(journal.starts_with("/d/.nnn")) << journal;
    EXPECT_TRUE(journal.ends_with(".tovek-journal")) << journal;
    EXPECT_NE(journal, JournalPathFor(other)) << length;
  }
  std::string whole = ".";
  whole.append(240, 'n');
  whole.append(".tovek-journal");
  EXPECT_EQ(JournalPathFor(std::string(240, 'n')), whole);
  std::string cut = ".";
  cut.append(241, 'n');
  EXPECT_FALSE(JournalPathFor(std::string(241, 'n')).starts_with(cut));
  EXPECT_EQ(FolderOf("F.SCH"), ".");
  EXPECT_EQ(FolderOf("/d/e/F.SCH"), "/d/e");
  EXPECT_EQ(FolderOf("/F.SCH"), "/");
}

}  // namespace
}  // namespace tovek
