// The report of stadiff-check on standard output, in sections: the counts,
// the elevations taken as missing, a table of statistics per component, the
// stations beyond tolerance, the names repeated and the stations found in
// one file only. Written by the run.
#pragma once

#include "check/inputs.h"

#include <cstdio>
#include <string_view>

namespace check {

void write_report(std::FILE* stream, const Inputs& in);

}  // namespace check
