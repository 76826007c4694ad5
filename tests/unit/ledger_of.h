// A run of stadiff-check on two tables, without the analysis: the options
// with the tolerances given, the ledger and its figures. Used by the tests
// of the findings and of the CSV.
#pragma once

#include "check/analysis/analysis.h"
#include "check/findings.h"
#include "check/ledger.h"
#include "check/options.h"
#include "check/report.h"

struct LedgerOf {
    check::Options options;
    check::Analysis analysis;
    check::Ledger ledger;
    check::Findings findings;

    LedgerOf(const comparison::StationTable& first, const comparison::StationTable& second,
             const check::Tolerances& tolerances)
        : ledger(first, second) {
        options.tolerances = tolerances;
        ledger.build(check::matches_by_name(first, second), analysis, options);
        findings = check::tally(ledger, options);
    }
    check::Inputs inputs() const { return {"F", "S", ledger, findings, analysis, options}; }
};
