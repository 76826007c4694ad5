// The comparison of the two tables, in one pass over each.
#include "check/findings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace check {
namespace {

// The number of names held by more than one entry. The first repeat of a
// name goes into a table of its own, so each name is counted once.
bool count_repeated(const StationTable& table, std::size_t* count) {
    std::unique_ptr<StationTable> repeats(new (std::nothrow) StationTable);
    if (repeats == nullptr) return false;
    for (std::size_t i = 0; i < table.count(); ++i) {
        const Station& s = table[i];
        if (table.find_number(comparison::name_key(s.name), i) == i || repeats->find(s.name) != nullptr) continue;
        if (!repeats->add(s)) return false;
    }
    *count = repeats->count();
    return true;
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
    Pair p;
    p.first = first.find(second.name);
    if (p.first == nullptr) return p;
    p.d = comparison::differences(*p.first, second);
    p.north = present(p.first->northing) && present(second.northing);
    p.east = present(p.first->easting) && present(second.easting);
    p.elevation = present(p.first->elevation) && present(second.elevation);
    if (p.north && p.east) {
        long double n = p.d.north, e = p.d.east;
        p.distance = std::sqrt(n * n + e * e);
        if (tolerances.horizontal && p.distance > *tolerances.horizontal) p.broken |= horizontal;
    }
    if (p.elevation && tolerances.vertical && std::fabs(p.d.elevation) > *tolerances.vertical) {
        p.broken |= vertical;
    }
    return p;
}

bool find(const StationTable& first, const StationTable& second, const Tolerances& tolerances,
          Findings* f) {
    Counts& c = f->counts;
    c.first = first.count();
    c.second = second.count();
    for (std::size_t i = 0; i < first.count(); ++i) {
        prepare_search(second, first, i);
        c.only_first += only_in(second, first[i]);
    }
    try {
        for (std::size_t i = 0; i < second.count(); ++i) {
            prepare_search(first, second, i);
            Pair p = pair_of(first, second[i], tolerances);
            if (p.first == nullptr) {
                ++c.only_second;
                continue;
            }
            ++c.compared;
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
    } catch (const std::bad_alloc&) {
        return false;
    }
    return count_repeated(first, &c.repeated_first) && count_repeated(second, &c.repeated_second);
}

}  // namespace check
