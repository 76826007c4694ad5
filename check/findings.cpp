// The comparison of the two tables, in one pass over each. A tolerance is
// decided on the values the user sees: the differences at the report's 4
// decimals, and the horizontal distance from those, itself at 4 decimals.
#include "check/findings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <unordered_map>

namespace check {
namespace {

// A value shown at 4 decimals in whole units of 0.0001, when under 100 km.
bool small_units(std::string_view shown, std::int64_t* units) {
    std::int64_t u = 0;
    for (char c : shown) {
        if (c < '0' || c > '9') continue;
        u = u * 10 + (c - '0');
        if (u >= 1'000'000'000) return false;
    }
    *units = u;
    return true;
}

std::uint64_t square_root_down(std::uint64_t s) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(s)));
    while (r * r > s) --r;
    while ((r + 1) * (r + 1) <= s) ++r;
    return r;
}

// In whole units, exactly: sqrt(s) rounds up when s - r^2 > r, and never
// ties, s being whole. Beyond 100 km, from the differences as computed.
void horizontal_distance(Pair* p) {
    std::int64_t n = 0, e = 0;
    if (small_units(difference_text(p->d.north), &n) && small_units(difference_text(p->d.east), &e)) {
        auto s = static_cast<std::uint64_t>(n * n + e * e);
        std::uint64_t r = square_root_down(s);
        if (s - r * r > r) ++r;
        p->distance = static_cast<long double>(r) / 10000;
        p->distance_text = units_text(r);
        return;
    }
    long double ln = p->d.north, le = p->d.east;
    p->distance = std::sqrt(ln * ln + le * le);
    p->distance_text = decimal_text(p->distance);
}

// Elevations of opposite signs so large that their difference overflows a
// double (beyond 1e307 m, read with --negative-elevations) give none.
bool subtractable(double a, double b) { return (a > 0) == (b > 0) || std::fabs(a) <= DBL_MAX - std::fabs(b); }

// The repeated names of the table and those the other lacks, with one
// search per station and one in the other table per name. A station that
// is the first of its name is its own search's first try.
void list_names(const StationTable& table, const StationTable& other, Names* names) {
    std::unordered_map<const Station*, std::size_t> repeats;  // first station of a name: later ones
    std::vector<bool> repeat(table.count());
    for (std::size_t i = 0; i < table.count(); ++i) {
        std::size_t first = table.find_number(comparison::name_key(table[i].name), i);
        if (first == i) continue;
        repeat[i] = true;
        ++repeats[&table[first]];
    }
    SearchInOrder in_other(other, table);
    for (std::size_t i = 0; i < table.count(); ++i) {
        if (repeat[i]) continue;
        auto r = repeats.empty() ? repeats.end() : repeats.find(&table[i]);
        std::size_t times = r == repeats.end() ? 1 : r->second + 1;
        if (times > 1) names->repeated.push_back({i, times});
        if (in_other.find(i) == nullptr) names->only.push_back({i, times});
    }
}

std::size_t stations_of(const std::vector<Name>& names) {
    std::size_t n = 0;
    for (const Name& name : names) n += name.times;
    return n;
}

}  // namespace

std::string_view broken_name(unsigned broken) {
    switch (broken) {
    case horizontal: return "horizontal";
    case vertical: return "vertical";
    case horizontal | vertical: return "horizontal+vertical";
    default: return "";
    }
}

Pair pair_of(const StationTable& first, const Station& second, const Tolerances& tolerances) {
    return pair_of(first.find(second.name), second, tolerances);
}

Pair pair_of(const Station* first, const Station& second, const Tolerances& tolerances) {
    Pair p;
    p.first = first;
    if (p.first == nullptr) return p;
    const Station& a = *p.first;
    p.d = comparison::differences(a, second);
    p.north = present(a.northing) && present(second.northing);
    p.east = present(a.easting) && present(second.easting);
    // Formed here, as an elevation may be a value below 0; of two above 0
    // the difference is STADIFF's own.
    p.elevation = present(a.elevation) && present(second.elevation) && subtractable(a.elevation, second.elevation);
    p.d.elevation = p.elevation ? a.elevation - second.elevation : comparison::no_difference;
    if (p.north && p.east) {
        horizontal_distance(&p);
        if (tolerances.horizontal && tolerances.horizontal->exceeded_by(p.distance_text)) {
            p.broken |= horizontal;
        }
    }
    if (p.elevation && tolerances.vertical && tolerances.vertical->exceeded_by(difference_text(p.d.elevation))) {
        p.broken |= vertical;
    }
    return p;
}

bool find(const StationTable& first, const StationTable& second, const Tolerances& tolerances,
          Findings* f, const PairSeen& seen) {
    Counts& c = f->counts;
    c.first = first.count();
    c.second = second.count();
    try {
        SearchInOrder in_first(first, second);
        for (std::size_t i = 0; i < second.count(); ++i) {
            Pair p = pair_of(in_first.find(i), second[i], tolerances);
            if (p.first == nullptr) {
                ++c.only_second;
                continue;
            }
            ++c.compared;
            if (seen) seen(i, p);
            if (p.north) f->north.add(p.d.north, i);
            if (p.east) f->east.add(p.d.east, i);
            if (p.elevation) f->elevation.add(p.d.elevation, i);
            if (p.north && p.east) f->distance.add(p.distance, i);
            if (p.broken == none) continue;
            long double size = 0;
            if (p.broken & horizontal) size = p.distance;
            if (p.broken & vertical) size = std::max(size, std::fabs(static_cast<long double>(p.d.elevation)));
            f->beyond.push_back({size, i});
        }
        std::stable_sort(f->beyond.begin(), f->beyond.end(),
                         [](const Beyond& a, const Beyond& b) { return a.size > b.size; });
        list_names(first, second, &f->first);
        list_names(second, first, &f->second);
    } catch (const std::bad_alloc&) {
        return false;
    }
    c.only_first = stations_of(f->first.only);
    c.repeated_first = f->first.repeated.size();
    c.repeated_second = f->second.repeated.size();
    return true;
}

}  // namespace check
