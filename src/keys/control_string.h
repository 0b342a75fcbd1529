// Strings a terminal sends that are no keys: answers to questions (a
// DECRQSS report is a DCS string), window titles an application reads back,
// and whatever else comes as OSC (ESC ]), DCS (ESC P), APC (ESC _), PM
// (ESC ^) or SOS (ESC X). Each runs from its introducer to the string
// terminator ESC \; an OSC may end with BEL instead. They are read whole so
// that none of their bytes can reach a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tovek {

enum class ControlStringKind : uint8_t { kOsc, kDcs, kApc, kPm, kSos };

// The kind of string the byte after an ESC introduces, if any.
std::optional<ControlStringKind> ControlStringAfterEscape(uint8_t byte);

// Takes the bytes after the introducer one at a time.
class ControlStringReader {
 public:
  enum class Step : uint8_t {
    kMore,         // the byte belongs to the string; more follow
    kEnded,        // the byte ended the string
    kInterrupted,  // an ESC that was no terminator: the string is broken off,
                   // and that ESC and this byte begin whatever follows
  };

  explicit ControlStringReader(ControlStringKind kind) : kind_(kind) {}

  Step Feed(uint8_t byte);

 private:
  ControlStringKind kind_;
  bool after_escape_ = false;
};

}  // namespace tovek
