// The manual page: it renders without warnings, names every text the
// program can print, so no message reaches an operator unexplained, and
// every key the reply editor acts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "keys/key.h"
#include "keys/key_mapping.h"
#include "console/reply_editor.h"
#include "failure/error_lines.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "dialogue/dialogue_texts.h"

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

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A glyph the device lacks is only warned about when the page is really
// formatted, so the output goes to /dev/null rather than -z. In ASCII, as
// `man` formats it in the C locale, each glyph needs a fallback of its own.
TEST(Manual, RendersWithoutWarnings) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* device : {"utf8", "ascii"}) {
    EXPECT_EQ(CommandOutput(std::string("groff -ww -man -T") + device + " " + TOVEK_MANUAL + " 2>&1 >/dev/null"), "")
        << device;
  }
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

// Every key the reply editor knows, by the name the manual gives it, as the
// editor receives it: a control byte, or a key without a character by its PC
// scan code.
struct NamedKey {
  std::string name;
  Key key;
};

NamedKey ByByte(const char* name, uint8_t byte) { return {name, KeyForByte(byte)}; }
NamedKey ByScanCode(const char* name, uint8_t scan_code) {
  return {name, Key::Code(EditingCodeForScanCode(scan_code))};
}

std::vector<NamedKey> EditorKeys() {
  return {
      ByByte("Enter", 0x0D),
      ByByte("Ctrl-M", 0x0D),
      ByByte("Backspace", 0x08),
      ByByte("Ctrl-H", 0x08),
      ByScanCode("Del", scan::kDel),
      ByScanCode("Left", scan::kLeft),
      ByByte("Ctrl-]", 0x1D),
      ByScanCode("Right", scan::kRight),
      ByByte("Ctrl-\\", 0x1C),
      ByScanCode("Home", scan::kHome),
      ByByte("Ctrl-K", 0x0B),
      ByScanCode("End", scan::kEnd),
      ByByte("Ctrl-N", 0x0E),
      ByScanCode("Ctrl-Left", scan::kCtrlLeft),
      ByByte("Ctrl-B", 0x02),
      ByScanCode("Ctrl-Right", scan::kCtrlRight),
      ByByte("Ctrl-F", 0x06),
      ByScanCode("Ctrl-End", scan::kCtrlEnd),
      ByByte("Ctrl-E", 0x05),
      ByByte("Esc", 0x1B),
      ByByte("Ctrl-U", 0x15),
      ByByte("Tab", 0x09),
      ByByte("Ctrl-I", 0x09),
      ByScanCode("Ins", scan::kIns),
      ByByte("Ctrl-R", 0x12),
      ByByte("Ctrl-T", 0x14),
      ByByte("Ctrl-C", 0x03),
      ByByte("Ctrl-J", 0x0A),
      // The keys that only beep.
      ByScanCode("Up", scan::kUp),
      ByScanCode("Down", scan::kDown),
      ByByte("Ctrl-G", 0x07),
      ByByte("Ctrl-L", 0x0C),
      ByScanCode("Ctrl-Home", scan::kCtrlHome),
      ByScanCode("Ctrl-PgDn", scan::kCtrlPgDn),
      ByByte("Ctrl-^", 0x1E),
      ByByte("Ctrl-_", 0x1F),
      ByScanCode("PgUp", scan::kPgUp),
      ByScanCode("PgDn", scan::kPgDn),
      // "F1 to F12", which do nothing.
      ByScanCode("F1", scan::kF1),
      ByScanCode("F12", scan::kF12),
  };
}

// A key does something of its own when, on a reply with a word and a blank,
// in insert mode, it neither beeps nor leaves the editor as it was. Function
// keys are silent on purpose: they are named too.
bool ActsOnItsOwn(Key key) {
  ReplyEditor editor{.reply = "ab cd", .cursor = 2, .insert_mode = true, .pending = {}};
  const ReplyEditor before = editor;
  const EditEffect effect = ApplyKey(editor, key);
  if (effect.beeps > 0) return false;
  return effect.enter || effect.brk || effect.toggle_key_labels || editor.reply != before.reply ||
         editor.cursor != before.cursor || editor.insert_mode != before.insert_mode;
}

TEST(Manual, NamesEveryKeyOfTheEditor) {
  const std::string page = PlainSource();
  ASSERT_FALSE(page.empty());
  const std::vector<NamedKey> keys = EditorKeys();
  for (const NamedKey& named : keys) EXPECT_TRUE(HoldsWord(page, named.name)) << named.name;
  // An editing code the editor acts on, which the list above does not name,
  // is a key the manual does not explain.
  for (int value = 0; value <= 0xFF; ++value) {
    const Key key = Key::Code(static_cast<uint8_t>(value));
    if (!ActsOnItsOwn(key)) continue;
    const bool named = std::any_of(keys.begin(), keys.end(), [&](const NamedKey& k) { return k.key == key; });
    EXPECT_TRUE(named) << "editing code " << value << " acts, but has no name in the manual's list";
  }
}

}  // namespace
}  // namespace tovek
