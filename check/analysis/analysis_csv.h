// The CSV's columns of the analysis, after the comparison's own: with
// --match-radius the FIRST name and how the station was matched (name or
// position); with --fit the residuals and the station's part in the fit
// (used, left-out, or empty); with --sigma the components significant at
// 95 %. Written by the CSV, row by row.
#pragma once

#include "check/findings.h"
#include "check/report.h"
#include "check/text_out.h"

namespace check {

// The FIRST the comparison's own columns read: renamed pairs, not moved.
const StationTable& raw_first(const Inputs& in);

void write_analysis_header(TextOut& out, const Inputs& in);
// The fields of a compared station of SECOND, given its pair in the
// analysis's FIRST (residuals after a fit).
void write_analysis_fields(TextOut& out, const Inputs& in, std::size_t second_entry, const Pair& p);
// The empty fields of a station in one file only.
void write_analysis_blanks(TextOut& out, const Inputs& in);

}  // namespace check
