// The CSV of stadiff-check (RFC 4180: a header row, CR LF line ends): one
// row per station of SECOND, compared or only-second, in file order, then
// one per station of FIRST whose name SECOND lacks (only-first), each with
// its differences and its coordinates in both files. Written by the run.
#pragma once

#include "check/report.h"
#include "check/text_out.h"

#include <cstdio>

namespace check {

void write_csv(std::FILE* stream, const Inputs& in);

// A name, quoted where it must be and guarded against a spreadsheet's formulas.
void name_field(TextOut& out, std::string_view name);
// A comma and the difference, or only the comma when it is not formed.
void difference_field(TextOut& out, bool formed, double value);

}  // namespace check
