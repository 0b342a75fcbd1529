/*
 * Builds the console that fits standard input and output: the redirected one when neither is a
 * terminal, otherwise the terminal one, set up from the two streams' state and the environment.
 */
#include "console/open_console.h"

#include <cstdlib>

#include "console/redirected_console.h"
#include "console/terminal_console.h"
#include "terminal/real_terminal_io.h"
#include "terminal/terminal_kind.h"
#include "text/locale_charset.h"

namespace tovek {

std::unique_ptr<Console> OpenConsole(StandardStreams& streams) {
  const bool input_is_terminal = streams.InputIsTerminal();
  const bool output_is_terminal = streams.OutputIsTerminal();
  // One terminal is enough for the terminal console, so past this line at most one of the two
  // redirected flags is true.
  if (!input_is_terminal && !output_is_terminal) return std::make_unique<RedirectedConsole>(streams);
  TerminalConsoleOptions options;
  options.input_redirected = !input_is_terminal;
  options.output_redirected = !output_is_terminal;
  options.utf8 = LocaleIsUtf8(LocaleVariablesFromEnvironment());
  options.kind = TerminalKindFor([](const char* name) -> const char* { return std::getenv(name); });
  return std::make_unique<TerminalConsole>(RealTerminalIo::ForStandardStreams(input_is_terminal, output_is_terminal),
                                           streams, options);
}

}  // namespace tovek
