// Bands by two comparisons; the percentile by selection, in linear time.
#include "check/analysis/bands.h"

#include <algorithm>
#include <cmath>

namespace check {

Band Bands::band_of(double value) const {
    value = std::fabs(value);
    if (value <= tolerance_tenths) return Band::within;
    if (value <= twice_tenths) return Band::up_to_twice;
    return Band::beyond_twice;
}

void Bands::add(Band band) {
    switch (band) {
    case Band::within: ++within; break;
    case Band::up_to_twice: ++up_to_twice; break;
    case Band::beyond_twice: ++beyond_twice; break;
    case Band::none: break;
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
