// The rows. A tolerance is decided on the values the user sees: the
// differences at the report's 4 decimals, and the horizontal distance from
// those, itself at 4 decimals; each is edited once, here.
#include "check/ledger.h"

#include "check/analysis/significance.h"
#include "check/analysis/tenths.h"
#include "check/number_text.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace check {
namespace {

// A station of FIRST that no row holds yet.
constexpr std::uint32_t no_row = UINT32_MAX;

// The largest whole number of tenths a component may have for the distance
// to be worked out exactly in whole tenths: under 100 km.
constexpr std::int64_t exact_component_tenths = 1'000'000'000;

// A value shown at 4 decimals in whole units of 0.0001, when under 100 km.
bool small_units(std::string_view shown, std::int64_t* units) {
    std::int64_t u = 0;
    for (char c : shown) {
        if (c < '0' || c > '9') continue;
        u = u * 10 + (c - '0');
        if (u >= exact_component_tenths) return false;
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

// A value shown at 4 decimals in tenths of a millimetre, without its sign,
// held at far_tenths.
double tenths_of(std::string_view shown) {
    double u = 0;
    for (char c : shown) {
        if (c >= '0' && c <= '9') u = std::min(far_tenths, u * 10 + (c - '0'));
    }
    return u;
}

long double computed_distance(const Values& v) {
    long double ln = v.north, le = v.east;
    return std::sqrt(ln * ln + le * le);
}

// In whole tenths, exactly: sqrt(s) rounds up when s - r^2 > r, and never
// ties, s being whole. Beyond 100 km, from the differences as computed.
NumberText horizontal_distance(Values* v) {
    std::int64_t n = 0, e = 0;
    if (small_units(difference_text(v->north), &n) && small_units(difference_text(v->east), &e)) {
        auto s = static_cast<std::uint64_t>(n * n + e * e);
        std::uint64_t r = square_root_down(s);
        if (s - r * r > r) ++r;
        v->distance = static_cast<double>(r);
        v->formed |= exact_distance;
        return units_text(r);
    }
    NumberText shown = decimal_text(computed_distance(*v));
    v->distance = tenths_of(shown);
    return shown;
}

// Elevations of opposite signs so large that their difference overflows a
// double (beyond 1e307 m, read with --negative-elevations) give none.
bool subtractable(double a, double b) { return (a > 0) == (b > 0) || std::fabs(a) <= DBL_MAX - std::fabs(b); }

// The values, and the distance and dZ as shown for the tolerances.
struct Judged {
    Values values;
    NumberText distance, elevation;
    double height() const { return tenths_of(elevation); }
};

Judged judged_values(const Station& a, const Station& b) {
    Judged j;
    Values& v = j.values;
    if (present(a.northing) && present(b.northing)) v.formed |= north_formed, v.north = a.northing - b.northing;
    if (present(a.easting) && present(b.easting)) v.formed |= east_formed, v.east = a.easting - b.easting;
    if (present(a.elevation) && present(b.elevation) && subtractable(a.elevation, b.elevation)) {
        v.formed |= elevation_formed;
        v.elevation = a.elevation - b.elevation;
        j.elevation = difference_text(v.elevation);
    }
    if (v.has_distance()) j.distance = horizontal_distance(&v);
    return j;
}

static_assert(sizeof(Values) == 40 && sizeof(Row) == 48, "the sizes the ledger's header gives");

}  // namespace

std::string_view broken_name(unsigned broken) {
    switch (broken) {
    case horizontal: return "horizontal";
    case vertical: return "vertical";
    case horizontal | vertical: return "horizontal+vertical";
    default: return "";
    }
}

long double Values::distance_value() const {
    return has(exact_distance) ? static_cast<long double>(distance) / tenths_per_metre : computed_distance(*this);
}

NumberText distance_text(const Values& v) {
    if (v.has(exact_distance)) return units_text(static_cast<unsigned long long>(v.distance));
    return decimal_text(computed_distance(v));
}

double height_tenths(const Values& v) { return tenths_of(difference_text(v.elevation)); }

Values values_of(const Station& first, const Station& second) { return judged_values(first, second).values; }

std::vector<Entry> matches_by_name(const StationTable& first, const StationTable& second) {
    comparison::SearchInOrder in_first(first, second);
    std::vector<Entry> match(second.count(), no_entry);
    for (std::size_t i = 0; i < second.count(); ++i) {
        std::size_t e = in_first.find_number(i);
        if (e != StationTable::none) match[i] = static_cast<Entry>(e);
    }
    return match;
}

Station Ledger::placed_first(Entry e) const {
    Station s = first_[e];
    if (fit_ == nullptr) return s;
    const Place& p = placed_[e];
    s.easting = p.easting, s.northing = p.northing, s.elevation = p.elevation;
    return s;
}

void Ledger::place(Entry e, const Station* counterpart) {
    Station s = moved(first_[e], *fit_, counterpart);
    placed_[e] = {s.easting, s.northing, s.elevation};
}

void Ledger::build(const std::vector<Entry>& by_name, const Analysis& analysis, const Options& options) {
    fit_ = analysis.fit ? &analysis.fit->fit : nullptr;
    // The rows' room taken once: SECOND's stations, and FIRST's that none of them is paired with.
    std::vector<bool> compared_first(first_.count());
    std::size_t compared = 0;
    auto mark = [&](Entry e) {
        if (e == no_entry || compared_first[e]) return;
        compared_first[e] = true;
        ++compared;
    };
    for (Entry e : by_name) mark(e);
    for (const auto& p : analysis.position_pairs) mark(p.first);
    std::vector<bool>().swap(compared_first);
    rows_.reserve(second_.count() + first_.count() - compared);
    if (fit_ != nullptr) placed_.resize(first_.count());
    row_of_first_.assign(first_.count(), no_row);
    first_matched_.assign(first_.count(), Matched::only_first);
    add_second_rows(by_name, analysis, options);
    add_first_rows();
}

// The limits a row is judged by, worked out from the options once.
struct Ledger::Limits {
    const Tolerances& tolerances;
    Bands horizontal, vertical;
    std::optional<Sigma> sigma;

    explicit Limits(const Options& o) : tolerances(o.tolerances) {
        const Tolerances& t = o.tolerances;
        if (t.horizontal) horizontal = {t.horizontal->floor_tenths(), t.horizontal->twice_floor_tenths()};
        if (t.vertical) vertical = {t.vertical->floor_tenths(), t.vertical->twice_floor_tenths()};
        if (o.analysis.sigma) sigma = o.analysis.sigmas();
    }
};

// The row's shown values, judged against the tolerances and the sigmas.
void Ledger::judge(Row& row, const Limits& limits) const {
    Judged j = judged_values(placed_first(row), second(row));
    static_cast<Values&>(row) = j.values;
    const Values& v = row;
    const Tolerances& t = limits.tolerances;
    if (v.has_distance() && t.horizontal) {
        if (t.horizontal->exceeded_by(j.distance)) row.broken |= horizontal;
        row.horizontal_band = limits.horizontal.band_of(v.distance);
    }
    if (v.has(elevation_formed) && t.vertical) {
        if (t.vertical->exceeded_by(j.elevation)) row.broken |= vertical;
        row.vertical_band = limits.vertical.band_of(j.height());
    }
    if (!limits.sigma) return;
    row.significant = static_cast<std::uint8_t>(significant_components(
        v.has_distance() ? v.distance : -1, v.has(elevation_formed) ? j.height() : -1, *limits.sigma));
}

void Ledger::add_second_rows(const std::vector<Entry>& by_name, const Analysis& analysis, const Options& options) {
    const Limits limits(options);
    std::vector<Entry> paired(analysis.position_pairs.empty() ? 0 : second_.count(), no_entry);
    for (const auto& p : analysis.position_pairs) paired[p.second] = p.first;
    for (std::size_t i = 0; i < second_.count(); ++i) {
        Row row;
        row.second = static_cast<Entry>(i);
        row.first = paired.empty() || paired[i] == no_entry ? by_name[i] : paired[i];
        if (row.first == no_entry) {
            rows_.push_back(row);
            continue;
        }
        row.matched = row.first == by_name[i] ? Matched::by_name : Matched::by_position;
        if (!analysis.roles.empty()) row.role = analysis.roles[i];
        if (row_of_first_[row.first] == no_row) {
            row_of_first_[row.first] = static_cast<std::uint32_t>(i);
            first_matched_[row.first] = row.matched;
            // Moved beside the station of SECOND it is first compared with,
            // which stands in for a coordinate it lacks.
            if (fit_ != nullptr) place(row.first, &second_[i]);
        }
        rows_.push_back(row);
        judge(rows_.back(), limits);
    }
}

// FIRST's stations that no row holds yet, in file order, and the lists of
// names of both files. A station of FIRST is compared when its name is
// SECOND's, or when it was paired by position: a later station of a
// compared name is not compared.
void Ledger::add_first_rows() {
    std::vector<std::uint32_t> times(first_.count(), 0);
    std::vector<Entry> first_of(first_.count());
    for (std::size_t e = 0; e < first_.count(); ++e) {
        // Entry e is its own search's first try: most entries are the first of their name.
        first_of[e] = static_cast<Entry>(first_.find_number(comparison::name_key(first_[e].name), e));
        ++times[first_of[e]];
        if (row_of_first_[e] != no_row) continue;
        Row row;
        row.first = static_cast<Entry>(e);
        bool compared_name = first_of[e] != e && first_matched_[first_of[e]] == Matched::by_name;
        row.matched = compared_name ? Matched::not_compared : Matched::only_first;
        row_of_first_[e] = static_cast<std::uint32_t>(rows_.size());
        first_matched_[e] = row.matched;
        if (fit_ != nullptr) place(static_cast<Entry>(e), nullptr);
        rows_.push_back(row);
    }
    for (std::size_t e = 0; e < first_.count(); ++e) {
        if (first_of[e] != e) continue;
        if (times[e] > 1) first_names.repeated.push_back({static_cast<Entry>(e), times[e]});
        if (first_matched_[e] == Matched::only_first) first_names.only.push_back({static_cast<Entry>(e), times[e]});
    }
    std::vector<std::uint32_t>().swap(times);
    std::vector<Entry>().swap(first_of);
    std::vector<std::uint32_t> second_times(second_.count(), 0);
    std::vector<Entry> second_first_of(second_.count());
    for (std::size_t i = 0; i < second_.count(); ++i) {
        second_first_of[i] = static_cast<Entry>(second_.find_number(comparison::name_key(second_[i].name), i));
        ++second_times[second_first_of[i]];
    }
    for (std::size_t i = 0; i < second_.count(); ++i) {
        if (second_first_of[i] != i) continue;
        Entry at = static_cast<Entry>(i);
        if (second_times[i] > 1) second_names.repeated.push_back({at, second_times[i]});
        if (rows_[i].matched == Matched::only_second) second_names.only.push_back({at, second_times[i]});
    }
}

}  // namespace check
