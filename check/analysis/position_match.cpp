// The grid: each set's places sorted by their cells, row by row. Walking
// FIRST's places in that order, three cursors into SECOND's (one for each
// row of cells around) only move forward, so every place is read a few
// times at most and in order: the work grows with the number of places.
#include "check/analysis/position_match.h"

#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace check {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);
constexpr std::size_t many = static_cast<std::size_t>(-2);

struct Celled {
    std::int64_t e, n;  // the cell
    std::size_t at;     // the place
    bool operator<(const Celled& o) const { return e < o.e || (e == o.e && (n < o.n || (n == o.n && at < o.at))); }
};

// A coordinate far beyond any site shares an outer cell with its kind: the
// index must stay within its integer.
std::int64_t index(double x) {
    constexpr double outer = 1e18;
    return static_cast<std::int64_t>(std::clamp(std::floor(x), -outer, outer));
}

// The radius in metres with the margin of a distance shown within it: half
// a tenth on each component and half on the distance.
double reach_of(const Radius& radius) { return (radius.horizontal + 2) / tenths_per_metre; }

std::vector<Celled> by_cell(const std::vector<Place>& places, double size) {
    std::vector<Celled> c(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) c[i] = {index(places[i].e / size), index(places[i].n / size), i};
    std::sort(c.begin(), c.end());
    return c;
}

// Calls f(i, j) for each place i of `from` and j of `to` in cells next to
// each other (the 3 x 3 around i's), i in cell order, j in cell order.
template <typename F>
void each_near(const std::vector<Celled>& from, const std::vector<Celled>& to, F f) {
    std::size_t cursor[3] = {0, 0, 0};
    for (const Celled& a : from) {
        for (int d = 0; d < 3; ++d) {
            std::int64_t row = a.e + (d - 1);
            std::int64_t low = a.n - 1;
            std::size_t& k = cursor[d];
            while (k < to.size() && (to[k].e < row || (to[k].e == row && to[k].n < low))) ++k;
            for (std::size_t m = k; m < to.size() && to[m].e == row && to[m].n <= a.n + 1; ++m) f(a.at, to[m].at);
        }
    }
}

// For each place of `from`, the one place of `to` within the radius, none,
// or many.
std::vector<std::size_t> only_neighbours(const std::vector<Place>& from, const std::vector<Celled>& from_cells,
                                         const std::vector<Place>& to, const std::vector<Celled>& to_cells,
                                         const Radius& radius) {
    std::vector<std::size_t> only(from.size(), none);
    each_near(from_cells, to_cells, [&](std::size_t i, std::size_t j) {
        if (!within(from[i], to[j], radius)) return;
        only[i] = only[i] == none ? j : many;
    });
    return only;
}

}  // namespace

bool within(const Place& a, const Place& b, const Radius& radius) {
    // Far outside as computed is outside as shown: the quick answer first.
    double reach = reach_of(radius);
    if (!(std::fabs(a.n - b.n) <= reach && std::fabs(a.e - b.e) <= reach)) return false;
    double h = radius.horizontal;
    double dn = std::fabs(tenths(a.n - b.n)), de = std::fabs(tenths(a.e - b.e));
    if (dn > h || de > h || tenths_distance(a.n - b.n, a.e - b.e) > h) return false;
    if (!radius.vertical) return true;
    return a.has_z && b.has_z && std::fabs(tenths(a.z - b.z)) <= *radius.vertical;
}

void match_by_position(const std::vector<Place>& first, const std::vector<Place>& second, const Radius& radius,
                       PositionMatches* m) {
    // Cells a little larger than the radius: a pair within it as shown
    // may lie a tenth of a millimetre beyond it.
    double size = reach_of(radius);
    std::vector<Celled> first_cells = by_cell(first, size), second_cells = by_cell(second, size);
    std::vector<std::size_t> of_first = only_neighbours(first, first_cells, second, second_cells, radius);
    std::vector<std::size_t> of_second = only_neighbours(second, second_cells, first, first_cells, radius);
    std::vector<std::size_t> ambiguous_at(first.size(), none);  // entry of m->ambiguous
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::size_t j = of_first[i];
        if (j == none) continue;
        if (j != many && of_second[j] == i) {
            m->pairs.push_back({i, j});
            continue;
        }
        ambiguous_at[i] = m->ambiguous.size();
        m->ambiguous.push_back({i, {}});
    }
    if (!m->ambiguous.empty()) {
        each_near(first_cells, second_cells, [&](std::size_t i, std::size_t j) {
            if (ambiguous_at[i] != none && within(first[i], second[j], radius)) {
                m->ambiguous[ambiguous_at[i]].seconds.push_back(j);
            }
        });
        for (auto& a : m->ambiguous) std::sort(a.seconds.begin(), a.seconds.end());
    }
}

}  // namespace check
