// The ledger of a run: one row per station of both files, built once after
// the analysis. A row holds the station's entries in FIRST and SECOND, how
// it was matched, its differences (after a fit, its residuals) with the
// horizontal distance and |dZ| as shown, its part in the fit and its
// verdicts. The pairs are formed here and nowhere else: the figures, the
// report, the CSV and the plan view only read rows. Built by the run.
//
// A row costs 48 bytes; the ledger adds 5 bytes per station of FIRST for
// the row that holds it and how it was matched, and with a fit 24 for
// where the fit puts it, moved once.
#pragma once

#include "check/analysis/analysis.h"
#include "check/analysis/bands.h"
#include "check/load.h"
#include "check/number_text.h"
#include "check/options.h"
#include "comparison/station_table.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace check {

using comparison::Station;
using comparison::StationTable;

enum Broken : std::uint8_t { none = 0, horizontal = 1, vertical = 2 };

// "horizontal", "vertical", "horizontal+vertical", or empty for none.
std::string_view broken_name(unsigned broken);

enum class Matched : std::uint8_t {
    by_name,       // SECOND's station with the first station of its name in FIRST
    by_position,   // paired by position: FIRST's station under another name
    not_compared,  // a later station of a name repeated in FIRST, whose first is compared
    only_first,    // of a name SECOND lacks
    only_second,   // of a name FIRST lacks
};

enum Formed : std::uint8_t { north_formed = 1, east_formed = 2, elevation_formed = 4, exact_distance = 8 };

// The differences of a pair, first minus second, and the horizontal
// distance as shown: from dN and dE as shown at 4 decimals, itself at 4
// decimals, in tenths of a millimetre (held at far_tenths). A difference is
// formed where both values are present.
struct Values {
    double north = 0, east = 0, elevation = 0;
    double distance = 0;      // tenths, where north and east are formed
    std::uint8_t formed = 0;  // Formed; exact_distance: under 100 km, exact in tenths

    bool has(Formed f) const { return (formed & f) != 0; }
    bool has_distance() const { return has(north_formed) && has(east_formed); }
    // The distance as a number: exact in tenths under 100 km, else from
    // the differences as computed.
    long double distance_value() const;
};

// The row's own values come first, its flags in their tail: 48 bytes.
struct Row : Values {
    Matched matched = Matched::only_second;
    FitRole role = FitRole::none;
    std::uint8_t broken = none;       // Broken: the tolerances the shown values break
    std::uint8_t significant = none;  // Broken: the components significant at 95 %
    Band horizontal_band = Band::none, vertical_band = Band::none;
    Entry first = no_entry, second = no_entry;  // no_entry: the file lacks the station

    // After a fit, FIRST transformed minus SECOND.
    const Values& shown() const { return *this; }
    bool compared() const { return matched == Matched::by_name || matched == Matched::by_position; }
};

// A name as listed: the entry of its first station and how many carry it.
struct Name {
    Entry at;
    std::size_t times;
};

// Names in the order of their first stations.
struct Names {
    std::vector<Name> repeated;  // carried by more than one station
    std::vector<Name> only;      // that the other file lacks
};

// Per entry of SECOND, the entry of FIRST its name matches, or no_entry:
// one search per station.
std::vector<Entry> matches_by_name(const StationTable& first, const StationTable& second);

// The differences of two stations.
Values values_of(const Station& first, const Station& second);

// The horizontal distance as shown, at 4 decimals.
NumberText distance_text(const Values& v);
// |dZ| as shown, in tenths, where elevation is formed.
double height_tenths(const Values& v);

class Ledger {
public:
    Ledger(const StationTable& first, const StationTable& second) : first_(first), second_(second) {}

    // The rows of SECOND's stations in file order, then those of FIRST's
    // not compared, in file order.
    void build(const std::vector<Entry>& by_name, const Analysis& analysis, const Options& options);

    std::size_t size() const { return rows_.size(); }
    bool fitted() const { return fit_ != nullptr; }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    // The differences as read, before a fit: the row's own without one.
    Values read(std::size_t i) const {
        return fit_ == nullptr ? rows_[i].shown() : values_of(first(rows_[i]), second(rows_[i]));
    }

    const StationTable& first_table() const { return first_; }
    const StationTable& second_table() const { return second_; }
    const Station& first(const Row& r) const { return first_[r.first]; }
    const Station& second(const Row& r) const { return second_[r.second]; }
    // FIRST's station where the analysis leaves it: moved by the fit (beside
    // the station of SECOND it is first compared with).
    Station placed_first(Entry e) const;
    Station placed_first(const Row& r) const { return placed_first(r.first); }
    // The row of each station of FIRST, in FIRST's order (its first row
    // when SECOND repeats its name), and how that row was matched: kept
    // apart, so that a pass over FIRST in its order reads them in order.
    std::size_t row_of_first(Entry e) const { return row_of_first_[e]; }
    Matched first_matched(Entry e) const { return first_matched_[e]; }

    Names first_names, second_names;

private:
    void add_second_rows(const std::vector<Entry>& by_name, const Analysis& analysis, const Options& options);
    void add_first_rows();
    // FIRST's station e moved by the fit beside `counterpart`, which stands
    // in for a coordinate it lacks.
    void place(Entry e, const Station* counterpart);
    struct Limits;
    void judge(Row& row, const Limits& limits) const;

    const StationTable& first_;
    const StationTable& second_;
    const FitResult* fit_ = nullptr;
    std::vector<Row> rows_;
    struct Place {
        double easting, northing, elevation;
    };
    std::vector<Place> placed_;  // with a fit, per station of FIRST
    std::vector<std::uint32_t> row_of_first_;
    std::vector<Matched> first_matched_;
};

}  // namespace check
