#include "console/open_console.h"

#include <cstdlib>
#include <string_view>

#include "console/locale_charset.h"
#include "console/real_terminal_io.h"
#include "console/redirected_console.h"
#include "console/terminal_console.h"

namespace tovek {

namespace {

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term).starts_with("linux");
}

}  // namespace

std::unique_ptr<Console> OpenConsole(StandardStreams& streams) {
  const bool input_is_terminal = streams.InputIsTerminal();
  const bool output_is_terminal = streams.OutputIsTerminal();
  if (!input_is_terminal && !output_is_terminal) return std::make_unique<RedirectedConsole>(streams);
  TerminalConsoleOptions options;
  options.input_redirected = !input_is_terminal;
  options.output_redirected = !output_is_terminal;
  options.utf8 = LocaleIsUtf8(LocaleVariablesFromEnvironment());
  options.linux_console = IsLinuxConsole();
  return std::make_unique<TerminalConsole>(RealTerminalIo::ForStandardStreams(input_is_terminal, output_is_terminal),
                                           streams, options);
}

}  // namespace tovek
