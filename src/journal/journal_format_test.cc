#include "journal/journal_format.h"

#include <gtest/gtest.h>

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
  JournalRound round(99, 1, 210);
  round.Add(2, std::string(210, 'a'));
  round.Add(5, std::string(210, 'b'));
  const std::string sealed = round.Seal();
  const std::optional<RoundHead> head = DecodeRoundHead(sealed, 210);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->records, 2u);
  EXPECT_EQ(head->total_bytes, sealed.size());
  EXPECT_TRUE(RoundChecks(sealed, 99));
  EXPECT_FALSE(RoundChecks(sealed, 98));
  // A page of it lost: zeros where the old bytes of record 5 were.
  std::string torn = sealed;
  std::fill(torn.begin() + 250, torn.begin() + 400, '\0');
  EXPECT_FALSE(RoundChecks(torn, 99));
}

TEST(JournalFormatTest, RoundStaysUnderItsBound) {
  JournalRound round(1, 1, 430);
  size_t added = 0;
  while (round.Fits(1)) {
    round.Add(static_cast<int64_t>(added) + 2, std::string(430, 'x'));
    ++added;
  }
  EXPECT_GT(added, 1000u);
  EXPECT_LE(round.Seal().size(), kJournalRoundBytes);
  // A head that claims more than a round may hold is no round's.
  std::string head = round.Seal().substr(0, kRoundHeadBytes);
  head[4] = '\xFF';
  head[5] = '\xFF';
  EXPECT_FALSE(DecodeRoundHead(head, 430));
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
