// Coordinates moved by a fit's transformation as a coordinate file holds
// them: rounded to 4 decimals, so that the residuals after a fit are the
// differences of the transformed file written with --transformed; and a
// station so moved for the transformed file. Used by the analysis,
// --transformed and --apply.
#pragma once

#include "check/analysis/fit.h"
#include "comparison/station_table.h"

namespace check {

// The value as a field with 4 decimals shows it, read back.
double to_4_decimals(double x);

// The station of the transformed file: a coordinate is formed when every
// coordinate it is computed from is present; else it is missing (the
// analysis, which has SECOND at hand, lets a stand-in take the place of a
// missing one).
comparison::Station transformed_station(const comparison::Station& s, const Transform& t);

}  // namespace check
