// The manual page: it renders without warnings, names every text the
// program can print, so no message reaches an operator unexplained, and
// every key the README lists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A glyph the device lacks is only warned about when the page is really
// formatted, so the output goes to /dev/null rather than -z.
TEST(Manual, RendersWithoutWarnings) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(CommandOutput(std::string("groff -ww -man -Tutf8 ") + TOVEK_MANUAL + " 2>&1 >/dev/null"), "");
}

TEST(Manual, LintsClean) {
  if (!Have("mandoc")) GTEST_SKIP() << "mandoc is not installed";
  EXPECT_EQ(CommandOutput(std::string("mandoc -Tlint ") + TOVEK_MANUAL + " 2>&1"), "");
}

// Raw UTF-8 would show as other characters in a page formatted for another
// character set; glyphs are written as groff escapes.
TEST(Manual, SourceIsAscii) {
  const std::string page = ReadFile(TOVEK_MANUAL);
  ASSERT_FALSE(page.empty());
  size_t line = 1;
  for (const char byte : page) {
    if (byte == '\n') ++line;
    EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << "line " << line;
  }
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

// `text` holds `word` with no letter or digit right before or after it.
bool HoldsWord(const std::string& text, const std::string& word) {
  const auto is_word_byte = [](char byte) { return std::isalnum(static_cast<unsigned char>(byte)) != 0; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !is_word_byte(text[at - 1]);
    const size_t end = at + word.size();
    if (starts && (end == text.size() || !is_word_byte(text[end]))) return true;
  }
  return false;
}

// The keys in the first column of the README's table of editing keys, each
// on its own: "Left, Ctrl-]" gives "Left" and "Ctrl-]", "F1 to F12" gives
// "F1" and "F12", and a remark in brackets is left out.
std::vector<std::string> ReadmeKeys() {
  std::istringstream readme(ReadFile(std::string(TOVEK_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> keys;
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("| Key |")) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    if (!line.starts_with("|")) break;
    std::string cell = line.substr(1, line.find('|', 1) - 1);
    if (cell.starts_with("---")) continue;
    cell = std::regex_replace(cell, std::regex(R"(\([^)]*\))"), "");
    cell = std::regex_replace(cell, std::regex(" to "), ", ");
    std::istringstream items(cell);
    for (std::string item; std::getline(items, item, ',');) {
      item = std::regex_replace(item, std::regex(R"(^\s+|\s+$)"), "");
      if (!item.empty()) keys.push_back(item);
    }
  }
  return keys;
}

TEST(Manual, NamesEveryKeyTheReadmeLists) {
  const std::vector<std::string> keys = ReadmeKeys();
  ASSERT_GT(keys.size(), 1U) << "no table of keys in the README";
  const std::string page = PlainSource();
  for (const std::string& key : keys) EXPECT_TRUE(HoldsWord(page, key)) << key;
}

}  // namespace
}  // namespace tovek
