// The site's fence from the gaps between the sorted coordinates: a blunder
// of kilometres stands apart from the site by a gap many times the site's
// size, while a traverse leaving the site, or two parts of a job some way
// apart, leave no such gap between a few end stations and the rest.
#include "check/plan/site_fence.h"

#include <algorithm>
#include <limits>

namespace check {
namespace {

constexpr long double all = std::numeric_limits<long double>::infinity();

struct Range {
    long double lo, hi;
};

// The range of the sorted values left after the ends cut off by a wide gap.
Range kept(const std::vector<double>& v) {
    std::size_t n = v.size(), most = std::max<std::size_t>(1, n / 20), lo = 0, hi = n - 1;
    auto gap = [&](std::size_t a, std::size_t b) { return static_cast<long double>(v[b]) - v[a]; };
    for (std::size_t k = 1; k <= most; ++k) {
        if (gap(k - 1, k) > gap_factor * gap(k, n - 1)) lo = k;
    }
    for (std::size_t k = 1; k <= most; ++k) {
        if (gap(n - 1 - k, n - k) > gap_factor * gap(lo, n - 1 - k)) hi = n - 1 - k;
    }
    return {lo > 0 ? static_cast<long double>(v[lo]) : -all, hi < n - 1 ? static_cast<long double>(v[hi]) : all};
}

}  // namespace

SiteFence site_fence(std::vector<double>& eastings, std::vector<double>& northings) {
    if (eastings.size() < fewest) return {-all, all, -all, all};
    std::sort(eastings.begin(), eastings.end());
    std::sort(northings.begin(), northings.end());
    Range e = kept(eastings), n = kept(northings);
    return {e.lo, e.hi, n.lo, n.hi};
}

}  // namespace check
