// The Debian package: dpkg-buildpackage builds it from a copy of the source,
// lintian has nothing to say about it, the packaged program is hardened, and
// unpacked into a scratch root it runs an edit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "run_support.h"

namespace tovek::testing_support {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
  std::string output;
  int exit_code = -1;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool Have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source as a clean clone has it, copied the way `make package` copies it.
void CopySource(const fs::path& to) {
  const CommandResult copy = RunCommand(std::string(TOVEK_SOURCE_DIR) + "/scripts/copy-source '" + to.string() + "'");
  ASSERT_EQ(copy.exit_code, 0) << copy.output;
}

// The lines of `text` that begin with one of `prefixes`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (const std::string& prefix : prefixes) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
  }
  return found;
}

// The licence's text as a DEP-5 paragraph holds it: each line indented by a
// blank, an empty line written " .".
std::string AsCopyrightParagraph(const std::string& licence) {
  std::string paragraph;
  std::istringstream lines(licence);
  for (std::string line; std::getline(lines, line);) paragraph += line.empty() ? " .\n" : " " + line + "\n";
  return paragraph;
}

TEST(Package, BuildsCleanHardenedAndRunsFromAScratchRoot) {
  if (!Have("dpkg-buildpackage") || !Have("dh")) GTEST_SKIP() << "dpkg-dev or debhelper is not installed";
  ScratchDir scratch;
  const fs::path source = fs::path(scratch.path()) / "tovek";
  ASSERT_NO_FATAL_FAILURE(CopySource(source));
  const std::string in_source = "cd '" + source.string() + "' && ";
  const CommandResult dependencies = RunCommand(in_source + "dpkg-checkbuilddeps -Pnocheck");
  if (dependencies.exit_code != 0) GTEST_SKIP() << "build dependencies missing: " << dependencies.output;

  // The suite is running already, so the package's build does not run it again.
  const CommandResult build = RunCommand(in_source + "DEB_BUILD_OPTIONS='nocheck parallel=" +
                                         std::to_string(std::max(1U, std::thread::hardware_concurrency())) +
                                         "' dpkg-buildpackage -us -uc -b -Pnocheck");
  ASSERT_EQ(build.exit_code, 0) << build.output;
  std::string changes;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) {
    if (entry.path().extension() == ".changes") changes = entry.path();
  }
  ASSERT_FALSE(changes.empty()) << build.output;
  // tovek_<version>_<architecture>.changes names the program's package.
  const std::string stem = changes.substr(0, changes.size() - std::string(".changes").size());
  const std::string deb = stem + ".deb";
  ASSERT_TRUE(fs::exists(deb)) << build.output;

  EXPECT_EQ(RunCommand("dpkg-deb -f " + deb + " Package").output, "tovek\n");
  const std::string depends = RunCommand("dpkg-deb -f " + deb + " Depends").output;
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  // The C++ runtime is linked into the program, so the package needs none.
  EXPECT_EQ(depends.find("libstdc++6"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("libgcc-s1"), std::string::npos) << depends;
  const std::string root = scratch.path() + "/root";
  ASSERT_EQ(RunCommand("dpkg -x " + deb + " " + root).exit_code, 0);
  for (const char* file : {"/usr/bin/tovek", "/usr/share/man/man1/tovek.1.gz", "/usr/share/doc/tovek/copyright",
                           "/usr/share/doc/tovek/changelog.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(root + file)) << file;
  }
  EXPECT_EQ(RunCommand("gzip -t " + root + "/usr/share/man/man1/tovek.1.gz").exit_code, 0);

  // The copyright file is machine-readable and carries the licence's own
  // words, so the two cannot drift apart.
  const std::string copyright = ReadText(root + "/usr/share/doc/tovek/copyright");
  EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;
  const std::string licence = ReadText(std::string(TOVEK_SOURCE_DIR) + "/LICENSE");
  const size_t grant = licence.find("Permission is hereby granted");
  ASSERT_NE(grant, std::string::npos);
  EXPECT_NE(copyright.find("License: Expat\n" + AsCopyrightParagraph(licence.substr(grant))), std::string::npos)
      << copyright;
  EXPECT_NE(copyright.find("Copyright: 2026 the tovek developers\n"), std::string::npos) << copyright;

  ScratchDir work;
  work.Write("WEEK.SCH", ScheduleFile({"head", "Shift lead: Miller", "Shift lead: MILLER"}));
  setenv("TOVEK_BINARY_OVERRIDE", (root + "/usr/bin/tovek").c_str(), 1);
  const RunResult run = RunTovek(RunOptions{"WEEK.SCH\rmiller\rHansen\rY", work.path(), {}, false});
  unsetenv("TOVEK_BINARY_OVERRIDE");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, Dialogue("WEEK.SCH", "miller", "Hansen") + "\r\n" + Done(2));
  EXPECT_EQ(work.Read("WEEK.SCH"), ScheduleFile({"head", "Shift lead: Hansen", "Shift lead: Hansen"}));

  std::vector<std::string> not_checked;
  if (Have("lintian")) {
    // Every tag lintian knows, the pedantic ones too: errors and warnings fail.
    const CommandResult lint =
        RunCommand("lintian --pedantic --info --display-experimental --fail-on error,warning " + changes);
    EXPECT_EQ(LinesStartingWith(lint.output, {"E: ", "W: "}), std::vector<std::string>{}) << lint.output;
    EXPECT_EQ(lint.exit_code, 0) << lint.output;
  } else {
    not_checked.push_back("lintian");
  }
  if (Have("hardening-check")) {
    // Every feature Debian's hardening=+all turns on; control-flow protection
    // is not among them on this release.
    const CommandResult hardening = RunCommand("hardening-check --nocfprotection " + root + "/usr/bin/tovek");
    EXPECT_EQ(hardening.exit_code, 0) << hardening.output;
    for (const char* feature :
         {" Position Independent Executable: yes", " Stack protected: yes", " Fortify Source functions: yes",
          " Read-only relocations: yes", " Immediate binding: yes"}) {
      EXPECT_NE(hardening.output.find(feature), std::string::npos) << feature << "\n" << hardening.output;
    }
  } else {
    not_checked.push_back("hardening-check (devscripts)");
  }
  if (!not_checked.empty()) {
    std::string missing;
    for (const std::string& tool : not_checked) missing += (missing.empty() ? "" : ", ") + tool;
    GTEST_SKIP() << "built, unpacked and run; not installed, so not checked: " << missing;
  }
}

}  // namespace
}  // namespace tovek::testing_support
