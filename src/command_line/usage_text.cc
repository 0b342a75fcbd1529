/*
 * Joins the name, the version macro and the licence notice into one text that ends with a line
 * feed.
 */
#include "command_line/usage_text.h"

namespace tovek {

std::string VersionText() {
  // std::string comes first because + cannot join two bare literals.
  return std::string("tovek ") + TOVEK_VERSION +
         "\n"
         "Copyright (C) 2026 the tovek developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tovek
