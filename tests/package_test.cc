// The Debian package: built from this build tree, unpacked into a scratch
// root, and the program installed there runs an edit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "run_support.h"

namespace tovek::testing_support {
namespace {

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

bool Have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

TEST(Package, InstallsAndRunsFromAScratchRoot) {
  if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) {
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps missing";
  }
  ScratchDir scratch;
  const std::string build = TOVEK_BUILD_DIR;
  const std::string log = CommandOutput("cpack --config " + build + "/CPackConfig.cmake -B " + scratch.path() +
                                        "/out 2>&1");
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path() + "/out")) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << log;

  const std::string depends = CommandOutput("dpkg-deb -f " + deb + " Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_EQ(CommandOutput("dpkg-deb -f " + deb + " Package"), "tovek\n");
  const std::string contents = CommandOutput("dpkg-deb -c " + deb);
  EXPECT_NE(contents.find("./usr/bin/tovek"), std::string::npos) << contents;
  EXPECT_NE(contents.find("./usr/share/man/man1/tovek.1.gz"), std::string::npos) << contents;

  const std::string root = scratch.path() + "/root";
  ASSERT_EQ(std::system(("dpkg -x " + deb + " " + root).c_str()), 0);
  ASSERT_EQ(std::system(("gzip -t " + root + "/usr/share/man/man1/tovek.1.gz").c_str()), 0);

  ScratchDir work;
  work.Write("WEEK.SCH", ScheduleFile({"head", "Shift lead: Miller", "Shift lead: MILLER"}));
  setenv("TOVEK_BINARY_OVERRIDE", (root + "/usr/bin/tovek").c_str(), 1);
  const RunResult run = RunTovek(RunOptions{"WEEK.SCH\rmiller\rHansen\rY", work.path(), {}, false});
  unsetenv("TOVEK_BINARY_OVERRIDE");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Done.\r\n 2 strings were replaced.\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(work.Read("WEEK.SCH"), ScheduleFile({"head", "Shift lead: Hansen", "Shift lead: Hansen"}));
}

}  // namespace
}  // namespace tovek::testing_support
