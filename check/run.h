// The run of stadiff-check under the record layer's frame: both coordinate
// files read by STADIFF's station reader, the analysis, the ledger and its
// figures, the CSV, the plan view and the report. Started by the entry once
// the options are known.
#pragma once

#include "check/options.h"

namespace check {

[[noreturn]] void run_check(int argc, char** argv, const Options& options);

}  // namespace check
