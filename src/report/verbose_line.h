// The line that -v prints for each replacement:
//   FILE:RECORD:COLUMN: …, Miller, Ann  ROOM 12… → …, Hansen, Ann  ROOM 12…
// the record's text around the match as read, and as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/replacement_site.h"

namespace tovek {

// How many bytes of the record are shown on either side of the match.
inline constexpr size_t kVerboseContext = 20;

struct VerboseStyle {
  // The terminal speaks UTF-8: the record's bytes as their glyphs, "…" and
  // "→". Otherwise the bytes as they are, control bytes as "?", "..." and
  // "->".
  bool utf8 = false;
  // The match and the replacement highlighted as grep highlights a match.
  bool colour = false;
};

// `shown_file` is the file's name as it is to be shown. Without a line end.
std::string VerboseLine(std::string_view shown_file, const ReplacementSite& site, const VerboseStyle& style);

}  // namespace tovek
