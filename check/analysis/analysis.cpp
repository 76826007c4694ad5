// The analysis, step by step. A station whose name occurs more than once in
// its file is no candidate for a pairing by position: which of its
// occurrences was renamed cannot be told.
#include "check/analysis/analysis.h"

#include "check/analysis/moved.h"
#include "check/message.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace check {
namespace {

// A coordinate a fit can use: present, and within a million kilometres (a
// value beyond is no survey, and its square would leave the doubles).
constexpr double largest_fitted_metres = 1e9;
bool fittable(double coordinate) { return present(coordinate) && std::fabs(coordinate) < largest_fitted_metres; }

Observation observation(const Station& f, const Station& s) {
    Observation o{{f.easting, f.northing, f.elevation}, {s.easting, s.northing, s.elevation}, false, false};
    o.horizontal = fittable(f.easting) && fittable(f.northing) && fittable(s.easting) && fittable(s.northing);
    o.vertical = fittable(f.elevation) && fittable(s.elevation);
    return o;
}

}  // namespace

Station moved(const Station& s, const FitResult& f, const Station* other) {
    const double x[3] = {s.easting, s.northing, s.elevation};
    double stand_in[3], out_xyz[3];
    for (int k = 0; k < 3; ++k) {
        if (fittable(x[k])) {
            stand_in[k] = x[k];
            continue;
        }
        // SECOND's station is looked at only here: it lies elsewhere in memory.
        double y = other == nullptr ? missing : k == 0 ? other->easting : k == 1 ? other->northing : other->elevation;
        stand_in[k] = fittable(y) ? y - f.shift[k].value : f.centroid[k];
    }
    f.transform.apply(stand_in, out_xyz);
    Station out = s;
    double* to[3] = {&out.easting, &out.northing, &out.elevation};
    for (int k = 0; k < 3; ++k) {
        *to[k] = present(x[k]) ? (fittable(x[k]) ? to_4_decimals(out_xyz[k]) : x[k]) : missing;
    }
    return out;
}

namespace {

void pad_name(const std::string& text, char name[comparison::name_length]) {
    std::memset(name, ' ', comparison::name_length);
    std::memcpy(name, text.data(), std::min(text.size(), comparison::name_length));
}

// The names of a --stable file: one a line, without a byte-order mark at
// its start or trailing blanks, tabs and CR; lines of blanks and tabs are
// passed over. False, with the message written, when the file cannot be
// read, holds a name too long, or names no station.
bool read_names(const std::string& path, std::vector<std::string>* names) {
    std::string bytes;
    if (int reason = platform::read_whole_file(path, &bytes); reason != 0) {
        complain(path, "cannot be read: " + platform::reason_text(reason));
        return false;
    }
    std::size_t number = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (line.size() > comparison::name_length) {
            complain(path, "line " + std::to_string(number) + ": '" + line + "' is longer than 8 characters");
            return false;
        }
        if (!line.empty()) names->push_back(line);
    }
    if (names->empty()) {
        complain(path, "names no station");
        return false;
    }
    return true;
}

struct Fitting {
    std::vector<Observation> observations;
    std::vector<std::size_t> entries;  // of SECOND, per observation
};

// The first station of each name of SECOND compared (by name, or by a pair
// that takes part in the fit).
Fitting observations_by_name(const StationTable& first, const StationTable& second, const std::vector<Entry>& match) {
    Fitting f;
    for (std::size_t i = 0; i < second.count(); ++i) {
        const Station& s = second[i];
        if (match[i] == no_entry || second.find_number(comparison::name_key(s.name), i) != i) continue;
        f.observations.push_back(observation(first[match[i]], s));
        f.entries.push_back(i);
    }
    return f;
}

bool choose_stable(const std::string& path, const StationTable& second, const Fitting& f,
                   const std::vector<Entry>& observation_of, FitChoice* choice) {
    std::vector<std::string> names;
    if (!read_names(path, &names)) return false;
    std::unordered_map<const Station*, std::size_t> entries;  // of SECOND, compared by name
    for (std::size_t i : f.entries) entries.emplace(&second[i], i);
    choice->stable.assign(f.observations.size(), 0);
    for (const std::string& name : names) {
        char padded[comparison::name_length];
        pad_name(name, padded);
        const Station* s = second.find(padded);
        auto entry = s == nullptr ? entries.end() : entries.find(s);
        Entry at = entry == entries.end() ? no_entry : observation_of[entry->second];
        if (at == no_entry) {
            complain(path, "station '" + name + "' is not in both files");
            return false;
        }
        if (!usable(choice->model, f.observations[at])) {
            complain(path, "station '" + name + "' lacks the coordinates the fit needs in one of the files");
            return false;
        }
        choice->stable[at] = 1;
    }
    return true;
}

std::string stations_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " station" : " stations"); }

bool report_fit_trouble(const RobustFit& r, Model model) {
    std::string what = std::string("--fit ") + model_name(model);
    std::string coordinates = model == Model::similarity ? "E, N and Z" : "E and N";
    std::string needed = stations_text(stations_needed(model));
    switch (r.outcome) {
    case RobustFit::solved: return true;
    case RobustFit::too_few:
        complain(what, "needs " + needed + " with " + coordinates + " in both files; " +
                           std::to_string(r.candidates - r.left_out) + " found");
        return false;
    case RobustFit::too_few_left:
        complain(what, "too few stations left: " + std::to_string(r.candidates - r.left_out) + " of " +
                           std::to_string(r.candidates) + " pass the test, the fit needs " + needed);
        return false;
    case RobustFit::degenerate:
        complain(what, std::string("the stations") + (r.left_out > 0 ? " left" : "") +
                           (model == Model::similarity ? " lie on a line: no rotation can be fixed"
                                                       : " lie at one place: no rotation can be fixed"));
        return false;
    case RobustFit::no_majority:
        complain(what, "no stable majority: no fit holds more than half the stations; --stable FILE names "
                       "the stations to fit on");
        return false;
    }
    return false;
}

// The fit on the stations compared by name; false after its message.
bool fit_first(const StationTable& first, const StationTable& second, const std::vector<Entry>& match,
               const Options& o, Analysis* a) {
    Fitting f = observations_by_name(first, second, match);
    FitChoice choice{*o.analysis.fit, {}, {}, {}};
    if (o.tolerances.horizontal) choice.horizontal = o.tolerances.horizontal->floor_tenths();
    if (o.tolerances.vertical) choice.vertical = o.tolerances.vertical->floor_tenths();
    a->observation_of.assign(second.count(), no_entry);
    for (std::size_t k = 0; k < f.entries.size(); ++k) a->observation_of[f.entries[k]] = static_cast<Entry>(k);
    if (!o.analysis.stable.empty() && !choose_stable(o.analysis.stable, second, f, a->observation_of, &choice)) {
        return false;
    }
    a->fit.emplace();
    fit_robustly(f.observations, choice, &*a->fit);
    settle(&a->fit->fit.transform);
    a->roles.assign(second.count(), FitRole::none);
    for (std::size_t k = 0; k < f.observations.size(); ++k) {
        if (!usable(choice.model, f.observations[k])) continue;
        a->roles[f.entries[k]] = a->fit->used[k] ? FitRole::used : FitRole::left_out;
    }
    return report_fit_trouble(*a->fit, choice.model);
}

// The candidates: entries whose name the other file lacks and that occur
// once in their own, with E and N; FIRST's places moved by the fit when
// there is one.
struct Candidates {
    std::vector<Entry> entries;
    std::vector<Place> places;
    void add(std::size_t i, const Station& s) {
        if (!present(s.easting) || !present(s.northing)) return;
        entries.push_back(static_cast<Entry>(i));
        places.push_back({s.easting, s.northing, s.elevation, present(s.elevation)});
    }
};

// Every entry of a name the other lacks is among the found: the repeated
// ones are those found more than once.
template <typename Found>
void once_only(const StationTable& table, const std::vector<std::size_t>& found, Found add) {
    std::vector<std::pair<std::uint64_t, std::size_t>> keys(found.size());
    for (std::size_t k = 0; k < found.size(); ++k) keys[k] = {comparison::name_key(table[found[k]].name), k};
    std::sort(keys.begin(), keys.end());
    std::vector<char> repeated(found.size(), 0);
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].first == keys[k - 1].first) repeated[keys[k].second] = repeated[keys[k - 1].second] = 1;
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (!repeated[k]) add(found[k]);
    }
}

void candidates(const StationTable& first, const StationTable& second, const std::vector<Entry>& match,
                const FitResult* t, Candidates* of_first, Candidates* of_second) {
    std::vector<char> matched(first.count(), 0);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < second.count(); ++i) {
        if (match[i] != no_entry) {
            matched[match[i]] = 1;
        } else {
            found.push_back(i);
        }
    }
    once_only(second, found, [&](std::size_t i) { of_second->add(i, second[i]); });
    // A FIRST name that SECOND holds has its first entry matched.
    found.clear();
    for (std::size_t i = 0; i < first.count(); ++i) {
        // Entry i is its own search's first try: most entries are the first of their name.
        if (!matched[first.find_number(comparison::name_key(first[i].name), i)]) found.push_back(i);
    }
    once_only(first, found, [&](std::size_t i) { of_first->add(i, t != nullptr ? moved(first[i], *t, nullptr) : first[i]); });
}

void match_positions(const StationTable& first, const StationTable& second, const std::vector<Entry>& match,
                     const FitResult* t, const Radius& radius, Analysis* a) {
    Candidates f, sc;
    candidates(first, second, match, t, &f, &sc);
    PositionMatches m;
    match_by_position(f.places, sc.places, radius, &m);
    for (const auto& p : m.pairs) a->position_pairs.push_back({f.entries[p.first], sc.entries[p.second]});
    for (auto& amb : m.ambiguous) {
        Analysis::Ambiguous entry{f.entries[amb.first], {}};
        for (std::size_t k : amb.seconds) entry.seconds.push_back(sc.entries[k]);
        a->ambiguous.push_back(std::move(entry));
    }
}

// The stations the fit is made on: those compared by name; with the pairs
// by position of FIRST as read, each as though its names were one, when
// --fit-by-position asks for them or when no station is compared by name (a
// renumbered resurvey) and --match-radius is given. The pairs reported and
// compared are then found again on FIRST as fitted.
std::vector<Entry> fitting_match(const StationTable& first, const StationTable& second,
                                 const std::vector<Entry>& match, const Options& o, Analysis* a) {
    bool named = std::any_of(match.begin(), match.end(), [](Entry m) { return m != no_entry; });
    if (!o.analysis.match_radius || (named && !o.analysis.fit_by_position)) return match;
    Analysis before;
    match_positions(first, second, match, nullptr, o.analysis.radius(), &before);
    std::vector<Entry> paired = match;
    for (const auto& p : before.position_pairs) paired[p.second] = p.first;
    a->fitted_on_positions = before.position_pairs.size();
    return paired;
}

}  // namespace

Analysed analyse(const StationTable& first, const StationTable& second, const std::vector<Entry>& by_name,
                 const Options& o, Analysis* a) {
    const AnalysisOptions& an = o.analysis;
    if (an.fit && !fit_first(first, second, fitting_match(first, second, by_name, o, a), o, a)) {
        return Analysed::trouble;
    }
    const FitResult* t = an.fit ? &a->fit->fit : nullptr;
    if (an.match_radius) match_positions(first, second, by_name, t, an.radius(), a);
    return Analysed::done;
}

}  // namespace check
