/*
 * Checks the two steps of the colour decision apart: which words ParseColourWhen accepts, and what
 * UseColour makes of a setting. No terminal or environment is touched, since both functions work
 * only on the values passed in.
 */
#include "command_line/colour_choice.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(ColourChoice, TakesGrepsWords) {
  EXPECT_EQ(ParseColourWhen("always"), ColourWhen::kAlways);
  EXPECT_EQ(ParseColourWhen("force"), ColourWhen::kAlways);
  EXPECT_EQ(ParseColourWhen("never"), ColourWhen::kNever);
  EXPECT_EQ(ParseColourWhen("none"), ColourWhen::kNever);
  EXPECT_EQ(ParseColourWhen("auto"), ColourWhen::kAuto);
  EXPECT_EQ(ParseColourWhen("if-tty"), ColourWhen::kAuto);
  // Words are compared exactly, so a capital letter is enough to be refused.
  EXPECT_EQ(ParseColourWhen("Always"), std::nullopt);
  EXPECT_EQ(ParseColourWhen(""), std::nullopt);
}

struct ColourCase {
  const char* name;
  ColourSetting setting;
  bool colour;
};

TEST(ColourChoice, AutoColoursOnlyATerminalThatWantsIt) {
  // Each setting lists when, output_is_terminal, no_color and term. The refused kAuto cases each
  // spoil a single condition of AutoAtATerminal, so a failure points to that one.
  const ColourCase cases[] = {
      {"AutoAtATerminal", {ColourWhen::kAuto, true, "", "xterm"}, true},
      {"AutoPiped", {ColourWhen::kAuto, false, "", "xterm"}, false},
      {"AutoWithNoColor", {ColourWhen::kAuto, true, "1", "xterm"}, false},
      {"EmptyNoColorIsUnset", {ColourWhen::kAuto, true, "", "xterm"}, true},
      {"AutoAtADumbTerminal", {ColourWhen::kAuto, true, "", "dumb"}, false},
      {"AutoAtATerminalWithoutTerm", {ColourWhen::kAuto, true, "", ""}, false},
      {"AlwaysPiped", {ColourWhen::kAlways, false, "", ""}, true},
      {"AlwaysBeatsNoColor", {ColourWhen::kAlways, false, "1", "dumb"}, true},
      {"NeverAtATerminal", {ColourWhen::kNever, true, "", "xterm"}, false},
  };
  for (const ColourCase& c : cases) EXPECT_EQ(UseColour(c.setting), c.colour) << c.name;
}

}  // namespace
}  // namespace tovek
