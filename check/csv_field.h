// The fields of a CSV row that the comparison's columns and the analysis's
// share: a station name, and the four differences of a row. Used by the CSV
// and its analysis columns.
#pragma once

#include "check/ledger.h"
#include "check/text_out.h"

#include <string_view>

namespace check {

// A name, quoted where it must be and guarded against a spreadsheet's formulas.
void name_field(TextOut& out, std::string_view name);
// dN, dE, dZ and the horizontal distance, each after a comma: empty where
// not formed.
void values_fields(TextOut& out, const Values& v);

}  // namespace check
