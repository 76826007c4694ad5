// The grid: SECOND's candidates sorted by cell, and a hash from a cell to
// its run of candidates. A candidate of FIRST looks in its own cell and the
// eight around it, which hold every place within the radius.
#include "check/position_match.h"

#include "check/tenths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

namespace check {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);
constexpr std::size_t many = static_cast<std::size_t>(-2);

struct Cell {
    std::int64_t e, n;
    bool operator==(const Cell&) const = default;
};

struct CellHash {
    std::size_t operator()(const Cell& c) const {
        std::uint64_t k = static_cast<std::uint64_t>(c.e) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(c.n);
        return static_cast<std::size_t>(k ^ (k >> 29));
    }
};

class Grid {
public:
    Grid(const std::vector<Place>& places, double size) : places_(places), size_(size) {
        order_.resize(places.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            Cell ca = cell(places_[a]), cb = cell(places_[b]);
            return ca.e < cb.e || (ca.e == cb.e && (ca.n < cb.n || (ca.n == cb.n && a < b)));
        });
        runs_.reserve(order_.size());
        for (std::size_t k = 0; k < order_.size();) {
            Cell c = cell(places_[order_[k]]);
            std::size_t end = k;
            while (end < order_.size() && cell(places_[order_[end]]) == c) ++end;
            runs_.emplace(c, std::pair<std::size_t, std::size_t>(k, end));
            k = end;
        }
    }

    // Calls f(i) for each place of the grid in the 3 x 3 cells around p, in
    // the places' order within a cell.
    template <typename F>
    void around(const Place& p, F f) const {
        Cell c = cell(p);
        for (std::int64_t de = -1; de <= 1; ++de) {
            for (std::int64_t dn = -1; dn <= 1; ++dn) {
                auto run = runs_.find(Cell{c.e + de, c.n + dn});
                if (run == runs_.end()) continue;
                for (std::size_t k = run->second.first; k < run->second.second; ++k) f(order_[k]);
            }
        }
    }

private:
    // A coordinate far beyond any site shares an outer cell with its
    // kind: the index must stay within its integer.
    static std::int64_t index(double x) {
        constexpr double outer = 1e18;
        return static_cast<std::int64_t>(std::clamp(std::floor(x), -outer, outer));
    }
    Cell cell(const Place& p) const { return {index(p.e / size_), index(p.n / size_)}; }

    const std::vector<Place>& places_;
    double size_;
    std::vector<std::size_t> order_;
    std::unordered_map<Cell, std::pair<std::size_t, std::size_t>, CellHash> runs_;
};

// For each place of `from`, the one place of `grid` within the radius,
// none, or many.
std::vector<std::size_t> only_neighbours(const std::vector<Place>& from, const std::vector<Place>& to,
                                         const Grid& grid, const Radius& radius) {
    std::vector<std::size_t> only(from.size(), none);
    for (std::size_t i = 0; i < from.size(); ++i) {
        grid.around(from[i], [&](std::size_t j) {
            if (!within(from[i], to[j], radius)) return;
            only[i] = only[i] == none ? j : many;
        });
    }
    return only;
}

}  // namespace

bool within(const Place& a, const Place& b, const Radius& radius) {
    double h = tenths(radius.horizontal);
    double dn = std::fabs(tenths(a.n - b.n)), de = std::fabs(tenths(a.e - b.e));
    if (dn > h || de > h || tenths_distance(a.n - b.n, a.e - b.e) > h) return false;
    if (!radius.vertical) return true;
    return a.has_z && b.has_z && std::fabs(tenths(a.z - b.z)) <= tenths(*radius.vertical);
}

bool match_by_position(const std::vector<Place>& first, const std::vector<Place>& second, const Radius& radius,
                       PositionMatches* m) {
    try {
        // Cells a little larger than the radius: a pair within it as shown
        // may lie a tenth of a millimetre beyond it.
        double size = radius.horizontal + 0.0002;
        Grid second_grid(second, size), first_grid(first, size);
        std::vector<std::size_t> of_first = only_neighbours(first, second, second_grid, radius);
        std::vector<std::size_t> of_second = only_neighbours(second, first, first_grid, radius);
        for (std::size_t i = 0; i < first.size(); ++i) {
            std::size_t j = of_first[i];
            if (j == none) continue;
            if (j != many && of_second[j] == i) {
                m->pairs.push_back({i, j});
                continue;
            }
            PositionMatches::Ambiguity a{i, {}};
            second_grid.around(first[i], [&](std::size_t k) {
                if (within(first[i], second[k], radius)) a.seconds.push_back(k);
            });
            std::sort(a.seconds.begin(), a.seconds.end());
            m->ambiguous.push_back(std::move(a));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace check
