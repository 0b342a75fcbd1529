// The manual page: it renders without warnings and names every text the
// program can print, so no message reaches an operator unexplained.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "failure/error_lines.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "search/dialogue_texts.h"

namespace tovek {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page's text with the roff font changes and escapes made plain.
std::string PlainSource() {
  std::string text = std::regex_replace(ReadFile(TOVEK_MANUAL), std::regex(R"(\\f[BRIP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
  text = std::regex_replace(text, std::regex(R"(\\e)"), "\\");
  return text;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

TEST(Manual, RendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  const std::string warnings =
      CommandOutput(std::string("groff -ww -z -man -Tutf8 ") + TOVEK_MANUAL + " 2>&1");
  EXPECT_EQ(warnings, "");
}

TEST(Manual, NamesEveryTextTheProgramPrints) {
  const std::string page = PlainSource();
  ASSERT_FALSE(page.empty());
  for (std::string_view dialogue : text::kAll) {
    // Prompts end in a blank that a page cannot show at a line's end.
    std::string_view shown = dialogue;
    while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    EXPECT_NE(page.find(shown), std::string::npos) << dialogue;
  }
  for (int number : error::kAll) {
    EXPECT_NE(page.find(std::string(FailureText(NumberedErrorKey(number)))), std::string::npos) << number;
  }
  for (MessageKey key : {message::kUnprintable, message::kHitAnyKey, message::kBreak}) {
    EXPECT_NE(page.find(std::string(*LookUpMessage(key))), std::string::npos) << key;
  }
  EXPECT_NE(page.find(" in module TOVEK    at address "), std::string::npos);
  EXPECT_NE(page.find(*LookUpMessage(message::kOutOfMemoryAtStart)), std::string::npos);
  // The lines on standard error.
  EXPECT_NE(page.find(kEditedWithoutLockLine), std::string::npos);
  EXPECT_NE(page.find("tovek: record N" + std::string(kHalfEditedLineEnd)), std::string::npos);
}

}  // namespace
}  // namespace tovek
