/*
 * Joins texts from the message table with the module name and a hexadecimal address.
 */
#include "failure/failure_report.h"

#include <cstdio>

#include "failure/message_table.h"

namespace tovek {

namespace {

// Four digits hold any 16-bit value, 0x00C4 giving "00C4"; the fifth byte is for the terminating
// zero.
std::string Hex4(uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}

}  // namespace

std::string FormatFailureReport(MessageKey key, FailureSite site) {
  std::string report = "\r\n";
  report += FailureText(key);
  // The fixed texts are dereferenced unchecked, so their keys must keep their entries in the
  // table.
  report += *LookUpMessage(message::kIn);
  report += *LookUpMessage(message::kModule);
  report += kModuleName;
  report += *LookUpMessage(message::kAtAddress);
  report += Hex4(site.segment) + ":" + Hex4(site.offset);
  report += "\r\n";
  return report;
}

}  // namespace tovek
