// Whether the lines of a run are coloured: grep's --color=WHEN, and the
// NO_COLOR convention that a user sets once for every program.
#pragma once

#include <optional>
#include <string_view>

namespace tovek {

enum class ColourWhen { kAuto, kAlways, kNever };

// The words grep takes: always, yes, force; never, no, none; auto, tty,
// if-tty. nullopt for any other.
std::optional<ColourWhen> ParseColourWhen(std::string_view word);

struct ColourSetting {
  ColourWhen when = ColourWhen::kAuto;
  bool output_is_terminal = false;
  // The environment's NO_COLOR and TERM; empty when unset.
  std::string_view no_color;
  std::string_view term;
};

// "always" and "never" are kept whatever the environment says; "auto"
// colours only a terminal that TERM names and not as "dumb", and only when
// NO_COLOR is unset or empty.
bool UseColour(const ColourSetting& setting);

}  // namespace tovek
