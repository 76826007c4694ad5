// A run of the record layer whose main routine does the floating-point
// operation its argument names, for the Windows tests of the arithmetic
// traps: the comparison itself never traps. Underflow does not trap, so that
// run reaches the end of the main routine.
#include "records/frame.h"
#include "records/program.h"

#include <limits>

namespace {
volatile double zero = 0.0, one = 1.0, huge = 1e308, tiny = 1e-308, result;
volatile double quiet_nan = std::numeric_limits<double>::quiet_NaN();
void operate() {
    const std::vector<std::string>& a = records::argument_list();
    std::string kind = a.empty() ? "" : a[0];
    if (kind == "invalid") result = zero / zero;
    if (kind == "unordered") result = quiet_nan < one;
    if (kind == "divide") result = one / zero;
    if (kind == "overflow") result = huge * huge;
    if (kind == "underflow") result = tiny * tiny;
}
}  // namespace

int main(int argc, char** argv) { records::run_program(argc, argv, operate); }
