#include "terminal/terminal_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovek {
namespace {

// Raw mode changes these flags and fields and nothing else, so that the
// terminal is given back as found and no setting the operator chose (the
// speed, IUTF8, hang-up on close) is disturbed while keys are read.
constexpr tcflag_t kInputCleared = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
constexpr tcflag_t kOutputCleared = OPOST;
constexpr tcflag_t kLocalCleared = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kControlCleared = CSIZE | PARENB;

termios Filled(unsigned char byte) {
  termios t;
  std::memset(&t, byte, sizeof t);
  return t;
}

void ExpectRaw(const termios& found, const termios& raw) {
  EXPECT_EQ(raw.c_iflag, found.c_iflag & ~kInputCleared);
  EXPECT_EQ(raw.c_oflag, found.c_oflag & ~kOutputCleared);
  EXPECT_EQ(raw.c_lflag, found.c_lflag & ~kLocalCleared);
  EXPECT_EQ(raw.c_cflag, (found.c_cflag & ~kControlCleared) | CS8);
  EXPECT_EQ(raw.c_line, found.c_line);
  for (size_t i = 0; i < NCCS; ++i) {
    if (i == VMIN || i == VTIME) continue;
    EXPECT_EQ(raw.c_cc[i], found.c_cc[i]) << "c_cc[" << i << "]";
  }
  EXPECT_EQ(raw.c_cc[VMIN], 1) << "a read returns each byte as it comes";
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetispeed(&raw), cfgetispeed(&found));
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&found));
}

TEST(RawSettingsTest, ChangesTheRawFlagsAndNothingElse) {
  for (const unsigned char byte : {0x00, 0xFF, 0x55, 0xAA}) {
    SCOPED_TRACE(byte);
    const termios found = Filled(byte);
    ExpectRaw(found, RawSettings(found));
  }
}

TEST(RawSettingsTest, ACookedTerminalBecomesRaw) {
  termios found{};
  found.c_iflag = ICRNL | IXON | IXOFF | BRKINT | IUTF8 | IMAXBEL;
  found.c_oflag = OPOST | ONLCR;
  found.c_cflag = CS7 | PARENB | CREAD | HUPCL;
  found.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ISIG | IEXTEN;
  found.c_cc[VERASE] = 0x7F;
  found.c_cc[VMIN] = 0;
  found.c_cc[VTIME] = 5;
  cfsetispeed(&found, B38400);
  cfsetospeed(&found, B38400);
  const termios raw = RawSettings(found);
  EXPECT_EQ(raw.c_iflag, IUTF8 | IMAXBEL);
  EXPECT_EQ(raw.c_oflag, tcflag_t{ONLCR});
  EXPECT_EQ(raw.c_cflag & ~CBAUD, CS8 | CREAD | HUPCL);
  EXPECT_EQ(raw.c_lflag, ECHOE | ECHOK | ECHOCTL);
  EXPECT_EQ(raw.c_cc[VERASE], 0x7F);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&raw), speed_t{B38400});
}

// A plain terminal that sends a line feed for Enter: the line feed comes in
// as a carriage return, and raw mode is otherwise the same.
TEST(RawSettingsTest, ALineFeedForEnterIsTakenAsACarriageReturn) {
  for (const unsigned char byte : {0x00, 0xFF}) {
    SCOPED_TRACE(byte);
    const termios found = Filled(byte);
    termios raw = RawSettings(found, /*line_feed_is_enter=*/true);
    EXPECT_EQ(raw.c_iflag & INLCR, tcflag_t{INLCR});
    raw.c_iflag &= ~INLCR;
    ExpectRaw(found, raw);
  }
}

}  // namespace
}  // namespace tovek
