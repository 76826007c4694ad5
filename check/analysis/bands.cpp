// Bands by two comparisons; the percentile by selection, in linear time.
#include "check/analysis/bands.h"

#include <algorithm>
#include <cmath>

namespace check {

void Bands::add(double value) {
    value = std::fabs(value);
    if (value <= tolerance_tenths) {
        ++within;
    } else if (value <= twice_tenths) {
        ++up_to_twice;
    } else {
        ++beyond_twice;
    }
}

double percentile(std::vector<double>& values, double percent) {
    // The rank, 1 to n, by whole numbers: percent is one of a few given.
    std::size_t n = values.size();
    std::size_t rank = static_cast<std::size_t>(std::ceil(percent * static_cast<double>(n) / 100 - 1e-9));
    rank = std::clamp<std::size_t>(rank, 1, n);
    auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

}  // namespace check
