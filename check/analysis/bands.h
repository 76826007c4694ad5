// Tolerance bands: how many values lie within the tolerance T, within
// (T, 2T] and beyond 2T, and the 50th and 95th percentiles of a set of
// values (nearest rank: the smallest value that at least that share of the
// values does not exceed). Values and tolerances are taken as shown, in
// tenths of a millimetre. Used by the analysis of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

enum class Band : std::uint8_t { none, within, up_to_twice, beyond_twice };

struct Bands {
    // The tolerance and twice it, in tenths rounded down: a value shown
    // greater than either is beyond it.
    double tolerance_tenths = 0, twice_tenths = 0;
    std::size_t within = 0, up_to_twice = 0, beyond_twice = 0;
    std::size_t count() const { return within + up_to_twice + beyond_twice; }
    Band band_of(double value_tenths) const;
    void add(Band band);
};

// The value of the percentile (0 < percent <= 100) of the values, which it
// reorders; the values must not be empty.
double percentile(std::vector<double>& values, double percent);

}  // namespace check
