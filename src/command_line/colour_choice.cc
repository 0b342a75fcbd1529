#include "command_line/colour_choice.h"

#include <array>

namespace tovek {

namespace {

struct Word {
  std::string_view word;
  ColourWhen when;
};

constexpr std::array<Word, 9> kWords = {{
    {"always", ColourWhen::kAlways},
    {"yes", ColourWhen::kAlways},
    {"force", ColourWhen::kAlways},
    {"never", ColourWhen::kNever},
    {"no", ColourWhen::kNever},
    {"none", ColourWhen::kNever},
    {"auto", ColourWhen::kAuto},
    {"tty", ColourWhen::kAuto},
    {"if-tty", ColourWhen::kAuto},
}};

}  // namespace

std::optional<ColourWhen> ParseColourWhen(std::string_view word) {
  for (const Word& known : kWords) {
    if (known.word == word) return known.when;
  }
  return std::nullopt;
}

bool UseColour(const ColourSetting& setting) {
  switch (setting.when) {
    case ColourWhen::kAlways: return true;
    case ColourWhen::kNever: return false;
    case ColourWhen::kAuto: break;
  }
  // As with grep: a terminal that is not named, or says it is dumb, shows
  // escape sequences as text.
  const bool can_show = !setting.term.empty() && setting.term != "dumb";
  return setting.output_is_terminal && setting.no_color.empty() && can_show;
}

}  // namespace tovek
