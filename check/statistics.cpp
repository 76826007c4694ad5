// Welford's running mean and sum of squared deviations.
#include "check/statistics.h"

#include <algorithm>
#include <cmath>

namespace check {

void Summary::add(long double x, std::size_t at) {
    ++count_;
    // The delta is taken before the mean moves and multiplied by the distance after it. Values 2
    // and 4 give mean 3 and m2_ 2 * 1 = 2.
    long double delta = x - mean_;
    mean_ += delta / static_cast<long double>(count_);
    m2_ += delta * (x - mean_);
    // Strictly greater, so the earliest of equal magnitudes keeps its station.
    if (count_ == 1 || std::fabs(x) > std::fabs(largest_)) {
        largest_ = x;
        largest_at_ = at;
    }
}

long double Summary::standard_deviation() const {
    return count_ < 2 ? 0.0L : std::sqrt(std::max(0.0L, m2_) / static_cast<long double>(count_ - 1));
}

long double Summary::rms() const {
    return count_ == 0 ? 0.0L : std::sqrt(mean_ * mean_ + std::max(0.0L, m2_) / static_cast<long double>(count_));
}

}  // namespace check
