#include "failure/failure_report.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(FailureReport, LayoutIsExact) {
  EXPECT_EQ(FormatFailureReport(NumberedErrorKey(64), {0x0001, 0x00C4}),
            "\r\nBad file name in module TOVEK    at address 0001:00C4\r\n");
  EXPECT_EQ(FormatFailureReport(NumberedErrorKey(75), {0xABCD, 0x0E0F}),
            "\r\nPath/File access error in module TOVEK    at address ABCD:0E0F\r\n");
}

TEST(FailureReport, KeyWithoutTextIsUnprintable) {
  for (int number : {1, 8, 60, 81, 254, 255}) {
    EXPECT_EQ(FormatFailureReport(NumberedErrorKey(number), {}),
              "\r\nUnprintable error in module TOVEK    at address 0000:0000\r\n")
        << number;
  }
}

}  // namespace
}  // namespace tovek
