// The plan view of stadiff-check as SVG: every station of FIRST at its
// easting and northing, each compared station's horizontal difference as a
// vector and its elevation difference as a bar beside it, both exaggerated
// by scales given in the legend, red where a tolerance is broken; stations
// in one file only as hollow marks. Written by the run.
#pragma once

#include "check/findings.h"
#include "check/report.h"

#include <cstdio>

namespace check {

// False when no memory could be had for the work; the file is then unfinished.
bool write_svg(std::FILE* stream, const Inputs& in, const Findings& findings);

}  // namespace check
