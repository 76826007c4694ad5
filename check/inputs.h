// What the outputs of a run are made from: the ledger and its figures, the
// analysis and the options that shaped them. Given by the run to the
// report, the CSV and the plan view, and to the analysis's sections of
// the report and the CSV.
#pragma once

#include "check/analysis/analysis.h"
#include "check/findings.h"
#include "check/ledger.h"
#include "check/load.h"
#include "check/options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct Inputs {
    std::string_view first_name, second_name;  // the files as opened
    const Ledger& ledger;
    const Findings& findings;
    const Analysis& analysis;
    const Options& options;
    ElevationsMissing first_elevations{}, second_elevations{};
    // Per entry, the descriptions of points read from point files; empty when a file has none.
    const std::vector<std::string>* first_descriptions = nullptr;
    const std::vector<std::string>* second_descriptions = nullptr;

    const Tolerances& tolerances() const { return options.tolerances; }
    bool fitted() const { return analysis.fit.has_value(); }
};

// The names and stations a list shows without --list.
inline constexpr std::size_t listed_names = 20;

}  // namespace check
