// The few POSIX calls every part of the program makes the same way, safe to
// make from a signal handler as well as from ordinary code: no allocation,
// errno left as the caller needs it, and an interruption by a signal retried
// where retrying is right.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace tovek {

// Writes all of `bytes`, again after each interruption and each partial
// write. False when the descriptor refused the rest: whatever reads the
// output (a closed pipe, a hung-up terminal) is gone, and nothing better
// can be done with it.
bool WriteAll(int fd, std::string_view bytes);

// Applies terminal settings once output already queued has gone out, again
// after each interruption; `drop_typed_input` also drops what was typed and
// not read yet. False when the terminal refused them.
bool SetSettings(int fd, const termios& settings, bool drop_typed_input = false);

// Installs `handler` for `signal` without SA_RESTART, so that a wait for a
// key is broken off and the program sees what the signal asked for.
void InstallHandler(int signal, void (*handler)(int));

}  // namespace tovek
