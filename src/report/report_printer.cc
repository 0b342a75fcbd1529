/*
 * Picks the printer for a run; the caller owns it, and quiet plays no part in the choice.
 */
#include "report/report_printer.h"

#include "report/people_printer.h"
#include "report/porcelain_printer.h"

namespace tovek {

std::unique_ptr<ReportPrinter> PrinterFor(const ReportForm& form) {
  if (form.porcelain) return std::make_unique<PorcelainPrinter>(form);
  return std::make_unique<PeoplePrinter>(form);
}

}  // namespace tovek
