// The one-line report of a failure that ends the run.
#pragma once

#include <cstdint>
#include <string>

#include "failure/message_key.h"

namespace tovek {

// The program's one module, as its 8-byte name field holds it.
inline constexpr char kModuleName[] = "TOVEK   ";

// A location in the shape 0000:0000 that names the failing call.
struct FailureSite {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// A line end, the message, " in module TOVEK    at address SSSS:OOOO", a line end.
std::string FormatFailureReport(MessageKey key, FailureSite site);

}  // namespace tovek
