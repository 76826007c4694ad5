// The pass over the rows. The lists are ordered by size, largest first,
// with the file order kept among equals.
#include "check/findings.h"

#include <algorithm>
#include <cmath>

namespace check {
namespace {

// The two lists use different units, metres for rows beyond tolerance and tenths of a millimetre
// for significant ones, so sizes compare only within one list.
struct Sized {
    long double size;
    std::size_t row;
};

// Sorts the caller's list in place and keeps only the row indices; the sizes serve the order
// alone.
std::vector<std::size_t> largest_first(std::vector<Sized>& sized) {
    std::stable_sort(sized.begin(), sized.end(), [](const Sized& a, const Sized& b) { return a.size > b.size; });
    std::vector<std::size_t> rows(sized.size());
    for (std::size_t k = 0; k < sized.size(); ++k) rows[k] = sized[k].row;
    return rows;
}

}  // namespace

// Needs a built ledger: the rows and the repeated names are filled by build(), and the indices
// stored here are positions in that ledger.
Findings tally(const Ledger& ledger, const Options& o) {
    Findings f;
    Counts& c = f.counts;
    c.first = ledger.first_table().count();
    c.second = ledger.second_table().count();
    c.repeated_first = ledger.first_names.repeated.size();
    c.repeated_second = ledger.second_names.repeated.size();
    const Tolerances& t = o.tolerances;
    const bool judged = t.horizontal || t.vertical || o.analysis.sigma;
    std::vector<Sized> beyond, significant;
    std::vector<double> distances;  // tenths
    for (std::size_t i = 0; i < ledger.size(); ++i) {
        const Row& r = ledger[i];
        if (r.matched == Matched::only_first) ++c.only_first;
        if (r.matched == Matched::only_second) ++c.only_second;
        // A not_compared row leaves here without entering any count.
        if (!r.compared()) continue;
        ++c.compared;
        if (r.matched == Matched::by_position) ++c.by_position;
        const Values& v = r.shown();
        if (v.has(north_formed)) f.north.add(v.north, i);
        if (v.has(east_formed)) f.east.add(v.east, i);
        if (v.has(elevation_formed)) f.elevation.add(v.elevation, i);
        if (v.has_distance()) f.distance.add(v.distance_value(), i);
        f.horizontal_bands.add(r.horizontal_band);
        f.vertical_bands.add(r.vertical_band);
        if (judged && v.has_distance()) distances.push_back(v.distance);
        // One missing easting or northing is enough to leave no distance.
        if (judged && ledger.fitted() && !v.has_distance() && !v.has(elevation_formed)) f.unchecked.push_back(i);
        // Only broken components give the size: with dN 0.03, dE 0.04 and dZ -0.08 it is 0.08 if
        // both are broken, but 0.05 if only the horizontal is.
        if (r.broken != none) {
            long double size = 0;
            if (r.broken & horizontal) size = v.distance_value();
            if (r.broken & vertical) size = std::max(size, std::fabs(static_cast<long double>(v.elevation)));
            beyond.push_back({size, i});
        }
        if (r.significant != none) {
            // In tenths as shown: 0.0123 m counts as 123.
            double size = r.significant & horizontal ? v.distance : 0;
            if (r.significant & vertical) size = std::max(size, height_tenths(v));
            significant.push_back({size, i});
        }
    }
    f.beyond = largest_first(beyond);
    f.significant = largest_first(significant);
    // With no distances the flag stays false, which tells the zeros in p50 and p95 from real
    // percentiles.
    if (!distances.empty()) {
        f.percentiles = true;
        f.p50 = percentile(distances, 50);
        f.p95 = percentile(distances, 95);
    }
    return f;
}

}  // namespace check
