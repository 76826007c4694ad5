// The cells of a thinned plan. Every cell of the picture is held (a few
// thousand at most), so that a station finds its cell by two divisions.
#include "check/plan/grid.h"

#include <algorithm>
#include <cmath>

namespace check {

Grid::Grid(long double x0, long double y0, long double width, long double height, long double size)
    : x0_(x0 - size / 2), y0_(y0 - size / 2), size_(size) {
    columns_ = static_cast<std::size_t>(std::ceil(width / size)) + 2;
    rows_ = static_cast<std::size_t>(std::ceil(height / size)) + 2;
}

Cell& Grid::add_station(long double x, long double y) {
    if (cells_.empty()) cells_.resize(columns_ * rows_);
    auto index = [&](long double v, long double v0, std::size_t n) {
        long double k = std::floor((v - v0) / size_);
        return static_cast<std::size_t>(std::clamp(k, 0.0L, static_cast<long double>(n - 1)));
    };
    std::size_t at = index(y, y0_, rows_) * columns_ + index(x, x0_, columns_);
    Cell& c = cells_[at];
    if (c.stations == 0) order_.push_back(static_cast<std::uint32_t>(at));
    ++c.stations;
    c.x += x, c.y += y;
    return c;
}

}  // namespace check
