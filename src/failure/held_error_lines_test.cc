#include "failure/held_error_lines.h"

#include <gtest/gtest.h>

#include "failure/fake_error_lines.h"

namespace tovek {
namespace {

TEST(HeldErrorLines, NothingReachesStandardErrorUntilReleasedThenAllInOrderOnce) {
  FakeErrorLines standard_error;
  HeldErrorLines held(standard_error);
  held.WriteLine("first");
  held.WriteLine("second");
  EXPECT_TRUE(standard_error.lines().empty());
  held.Release();
  EXPECT_EQ(standard_error.lines(), (std::vector<std::string>{"first", "second"}));
  // The list is empty by now, so the count stays at two.
  held.Release();
  EXPECT_EQ(standard_error.lines().size(), 2u) << "a line released twice";
}

}  // namespace
}  // namespace tovek
