// Whether the operator's locale speaks UTF-8, from the environment as the C
// library reads it (LC_ALL, then LC_CTYPE, then LANG), without switching the
// process's own locale.
#pragma once

#include <string_view>

namespace tovek {

struct LocaleVariables {
  std::string_view lc_all;
  std::string_view lc_ctype;
  std::string_view lang;
};

bool LocaleIsUtf8(const LocaleVariables& variables);

// The variables of this process's environment.
LocaleVariables LocaleVariablesFromEnvironment();

}  // namespace tovek
