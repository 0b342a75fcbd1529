/*
 * Picks one locale name by precedence, folds it to lower case and compares the part between its
 * first dot and any '@' with the two spellings of UTF-8. The decision works on views handed to it,
 * so it can be tried with literals, while a separate function fills them from the environment.
 */
#include "text/locale_charset.h"

#include <cstdlib>
#include <string>

namespace tovek {

namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  // Unset becomes empty, so the fallbacks treat both alike; a view built from a null pointer would
  // be undefined.
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool LocaleIsUtf8(const LocaleVariables& variables) {
  // The first one that is set and not empty decides.
  std::string_view locale = variables.lc_all;
  if (locale.empty()) locale = variables.lc_ctype;
  if (locale.empty()) locale = variables.lang;
  const std::string lowered = Lowered(locale);
  const size_t dot = lowered.find('.');
  if (dot == std::string::npos) return false;
  std::string charset = lowered.substr(dot + 1);
  // Without an '@', find gives npos and the whole rest stays; "sr_rs.utf-8@latin" leaves "utf-8".
  charset = charset.substr(0, charset.find('@'));
  return charset == "utf-8" || charset == "utf8";
}

LocaleVariables LocaleVariablesFromEnvironment() {
  return {Variable("LC_ALL"), Variable("LC_CTYPE"), Variable("LANG")};
}

}  // namespace tovek
