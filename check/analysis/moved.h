// A station of FIRST moved by a fit's transformation, its coordinates as a
// coordinate file holds them: rounded to 4 decimals, so that the residuals
// after a fit are the differences of the transformed file written with
// --transformed. Used by the analysis, --transformed and --apply.
#pragma once

#include "check/analysis/fit.h"
#include "comparison/station_table.h"

namespace check {

// The value as a field with 4 decimals shows it, read back.
double to_4_decimals(double x);

// A coordinate is formed when every coordinate it is computed from is
// present; else it is missing.
comparison::Station moved(const comparison::Station& s, const Transform& t);

}  // namespace check
