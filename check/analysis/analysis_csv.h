// The CSV's columns of the analysis, after the comparison's own: with
// --match-radius the FIRST name and how the station was matched (name or
// position); with --fit the residuals and the station's part in the fit
// (used, left-out, or empty); with --sigma the components significant at
// 95 %. Written by the CSV, row by row.
#pragma once

#include "check/inputs.h"
#include "check/ledger.h"
#include "check/text_out.h"

namespace check {

void write_analysis_header(TextOut& out, const Inputs& in);
// The fields of a compared station's row.
void write_analysis_fields(TextOut& out, const Inputs& in, const Row& row);
// The empty fields of a station compared with none.
void write_analysis_blanks(TextOut& out, const Inputs& in);

}  // namespace check
