// The plan view of stadiff-check as SVG: a title block naming both files,
// the tolerances and the counts; each compared station at its easting and
// northing in FIRST with an arrow toward its position in SECOND and a bar of
// its change in elevation, both enlarged by scales given in the legend, red
// where a tolerance is broken; stations in one file only as a ring (FIRST)
// or a square (SECOND). Written by the run; the layers, scales, thinning and
// labels live in the plan_* files beside it.
#pragma once

#include "check/findings.h"
#include "check/report.h"

#include <cstdio>

namespace check {

// False when no memory could be had for the work; the file is then unfinished.
bool write_svg(std::FILE* stream, const Inputs& in, const Findings& findings);

}  // namespace check
