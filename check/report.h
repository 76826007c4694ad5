// The report of stadiff-check on standard output, in sections: the counts,
// the elevations taken as missing, a table of statistics per component, the
// stations beyond tolerance, the names repeated and the stations found in
// one file only. Written by the run.
#pragma once

#include "check/analysis/analysis.h"
#include "check/findings.h"
#include "check/ledger.h"
#include "check/load.h"
#include "check/options.h"

#include <cstdio>
#include <string_view>

namespace check {

// What the outputs are made from: the ledger and its figures, and the
// options that shaped them.
struct Inputs {
    std::string_view first_name, second_name;  // the files as opened
    const Ledger& ledger;
    const Findings& findings;
    const Analysis& analysis;
    const Options& options;
    ElevationsMissing first_elevations{}, second_elevations{};

    const Tolerances& tolerances() const { return options.tolerances; }
    bool fitted() const { return analysis.fit.has_value(); }
};

// The names and stations a list shows without --list.
inline constexpr std::size_t listed_names = 20;

void write_report(std::FILE* stream, const Inputs& in);

}  // namespace check
