// Running statistics of one component of the differences: count, mean,
// standard deviation, RMS and the largest absolute value with the station
// where it first occurs. Used by the findings of stadiff-check.
#pragma once

#include <cstddef>

namespace check {

// Welford's update keeps the mean and the sum of squared deviations from it,
// so that no large sums of squares are subtracted. Values are held in long
// double: a square of any coordinate difference stays finite.
class Summary {
public:
    void add(long double x, std::size_t at);

    std::size_t count() const { return count_; }
    long double mean() const { return mean_; }
    // The sample standard deviation (divisor n - 1); 0 for fewer than two values.
    long double standard_deviation() const;
    // The root mean square: from the mean and the deviations, sqrt(mean^2 + M2/n).
    long double rms() const;
    // The value of largest magnitude, with its sign, and where it came from.
    long double largest() const { return largest_; }
    std::size_t largest_at() const { return largest_at_; }

private:
    std::size_t count_ = 0;
    long double mean_ = 0, m2_ = 0, largest_ = 0;
    std::size_t largest_at_ = 0;
};

}  // namespace check
