// The thinning of a dense plan: marks of one kind gathered into square cells
// of the picture, each cell drawn as one mark at the mean position of its
// stations, with the mean of their differences. Used by the plan view only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

struct Cell {
    std::size_t stations = 0, vectors = 0, bars = 0;
    long double x = 0, y = 0;             // sums of the positions, pixels
    long double east = 0, north = 0;      // sums of the horizontal differences, metres
    long double elevation = 0;            // sum of the elevation differences
    long double mean_x() const { return x / static_cast<long double>(stations); }
    long double mean_y() const { return y / static_cast<long double>(stations); }
};

class Grid {
public:
    // Cells of `size` pixels over a picture whose positions lie in
    // [x0, x0 + width] and [y0, y0 + height]. The cells' edges lie half a
    // cell off the picture's edges: a station at the edge of the site, a
    // round number of pixels from the frame, is then in the middle of one.
    Grid(long double x0, long double y0, long double width, long double height, long double size);
    Grid() = default;  // no cells, none occupied

    // The cell of the position, which counts the station.
    Cell& add_station(long double x, long double y);

    std::size_t occupied() const { return order_.size(); }
    // The occupied cells in the order their first station came.
    const Cell& operator[](std::size_t i) const { return cells_[order_[i]]; }
    long double size() const { return size_; }

private:
    long double x0_ = 0, y0_ = 0, size_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> order_;
};

}  // namespace check
