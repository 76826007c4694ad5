// The report of stadiff-check on standard output, in sections: the counts,
// the elevations taken as missing, a table of statistics per component, the
// stations beyond tolerance, the names repeated and the stations found in
// one file only. Written by the run.
#pragma once

#include "check/findings.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct Analysis;

struct Inputs {
    std::string_view first_name, second_name;  // the files as opened
    const StationTable& first;  // as the analysis leaves it: renamed pairs, moved by the fit
    const StationTable& second;
    const Tolerances& tolerances;
    ElevationsMissing first_elevations{}, second_elevations{};
    bool negative_elevations = false;  // elevations below 0 were read as values
    const Analysis* analysis = nullptr;
    const AnalysisOptions* options = nullptr;
    // Per entry, the descriptions of points read from point files; empty when a file has none.
    const std::vector<std::string>* first_descriptions = nullptr;
    const std::vector<std::string>* second_descriptions = nullptr;
};

inline constexpr std::size_t listed_names = 20;

void write_report(std::FILE* stream, const Inputs& in, const Findings& findings, bool list_all);

}  // namespace check
