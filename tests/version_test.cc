// The version is set once, in CMake's project(); the package's changelog
// and the manual page repeat it for their own readers, and must not drift.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace tovek {
namespace {

std::string FirstLineMatching(const std::string& path, const std::regex& pattern) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_search(line, match, pattern)) return match[1];
  }
  return "no line of " + path + " gives a version";
}

TEST(Version, ChangelogTopEntryIsTheProjectVersion) {
  // Only the top entry counts: it is the version dpkg builds the package as.
  std::ifstream in(std::string(TOVEK_SOURCE_DIR) + "/debian/changelog");
  std::string top;
  std::getline(in, top);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(top, match, std::regex(R"(^tovek \(([^)]+)\))"))) << top;
  EXPECT_EQ(match[1], TOVEK_VERSION);
}

TEST(Version, ManualHeaderIsTheProjectVersion) {
  EXPECT_EQ(FirstLineMatching(TOVEK_MANUAL, std::regex(R"(^\.TH .*"tovek ([^"]+)\")")), TOVEK_VERSION);
}

}  // namespace
}  // namespace tovek
