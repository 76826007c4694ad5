// The plan view of stadiff-check as SVG: a title block naming both files,
// the tolerances and the counts; each compared station at its easting and
// northing in FIRST with an arrow toward its position in SECOND and a bar of
// its change in elevation, both enlarged by scales given in the legend, red
// where a tolerance is broken; stations in one file only as a ring (FIRST)
// or a square (SECOND). Written by the run; the layers, scales, thinning and
// labels live in the plan_* files beside it.
#pragma once

#include "check/findings.h"
#include "check/inputs.h"

#include <cstdio>
#include <memory>

namespace check {

// The plan is laid out first, with all the memory it takes, and written
// after: memory cannot run out while its file is being made.
class PlanView {
public:
    PlanView(const Inputs& in, const Findings& findings);
    ~PlanView();
    void lay_out();
    // Once laid out.
    void write(std::FILE* stream);

    class Plan;  // the layout and its writing, of svg.cpp

private:
    const Inputs& in_;
    const Findings& findings_;
    std::unique_ptr<Plan> plan_;
};

}  // namespace check
