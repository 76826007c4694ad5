// Where a plan's site lies, taken robustly from its stations' positions: a
// station whose coordinates put it kilometres from the others (a blunder in
// a coordinate) lies outside the fence and is not allowed to stretch the
// plot until the site is a dot. Used by the plan view only.
#pragma once

#include <cstddef>
#include <vector>

namespace check {

struct SiteFence {
    long double e_lo, e_hi, n_lo, n_hi;  // infinite where nothing is left out
    bool holds(long double e, long double n) const { return e >= e_lo && e <= e_hi && n >= n_lo && n <= n_hi; }
};

// The fence around the positions, eastings and northings of the same
// stations (sorted by the call): on each axis and at each end, the few
// stations (at most one in 20) cut off from the rest by a gap wider than
// `gap_factor` times the rest's spread are left out. Fewer than `fewest`
// stations leave nothing out.
inline constexpr long double gap_factor = 3;
inline constexpr std::size_t fewest = 5;
SiteFence site_fence(std::vector<double>& eastings, std::vector<double>& northings);

}  // namespace check
