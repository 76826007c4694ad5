// The analysis, step by step. A station whose name occurs more than once in
// its file is no candidate for a pairing by position: which of its
// occurrences was renamed cannot be told.
#include "check/analysis/analysis.h"

#include "check/findings.h"
#include "check/message.h"
#include "check/analysis/moved.h"
#include "check/analysis/significance.h"
#include "check/analysis/tenths.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

namespace check {
namespace {

// A coordinate a fit can use: present, and within a million kilometres (a
// value beyond is no survey, and its square would leave the doubles).
bool fittable(double coordinate) { return present(coordinate) && std::fabs(coordinate) < 1e9; }

Observation observation(const Station& f, const Station& s) {
    Observation o{{f.easting, f.northing, f.elevation}, {s.easting, s.northing, s.elevation}, false, false};
    o.horizontal = fittable(f.easting) && fittable(f.northing) && fittable(s.easting) && fittable(s.northing);
    o.vertical = fittable(f.elevation) && fittable(s.elevation);
    return o;
}

// FIRST's station moved by the fit. Every coordinate FIRST holds is
// moved; one it lacks stays missing, and in the transformation of the
// others stands at SECOND's value less the fit's shift (or, without one,
// at the centroid): under the similarity a missing Z then moves E and N by
// the tilt times the error of that stand-in, far below a tenth of a
// millimetre. Its coordinates are held to 4 decimals, as the transformed
// file holds them.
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

// Per entry of SECOND, the entry of FIRST its name matches, or -1: one
// search per station, shared by the fit and the matching by position.
std::vector<std::int64_t> matches_by_name(const StationTable& first, const StationTable& second) {
    SearchInOrder in_first(first, second);
    std::vector<std::int64_t> match(second.count(), -1);
    for (std::size_t i = 0; i < second.count(); ++i) {
        std::size_t e = in_first.find_number(i);
        if (e != StationTable::none) match[i] = static_cast<std::int64_t>(e);
    }
    return match;
}

Fitting observations_by_name(const StationTable& first, const StationTable& second,
                             const std::vector<std::int64_t>& match) {
    Fitting f;
    for (std::size_t i = 0; i < second.count(); ++i) {
        const Station& s = second[i];
        if (match[i] < 0 || second.find(s.name) != &s) continue;
        f.observations.push_back(observation(first[static_cast<std::size_t>(match[i])], s));
        f.entries.push_back(i);
    }
    return f;
}

bool choose_stable(const std::string& path, const StationTable& second, const Fitting& f,
                   const std::vector<std::int64_t>& observation_of, FitChoice* choice) {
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
        std::int64_t at = entry == entries.end() ? -1 : observation_of[entry->second];
        if (at < 0) {
            complain(path, "station '" + name + "' is not in both files");
            return false;
        }
        if (!usable(choice->model, f.observations[static_cast<std::size_t>(at)])) {
            complain(path, "station '" + name + "' lacks the coordinates the fit needs in one of the files");
            return false;
        }
        choice->stable[static_cast<std::size_t>(at)] = 1;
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
bool fit_first(const StationTable& first, const StationTable& second, const std::vector<std::int64_t>& match,
               const Options& o, Analysis* a) {
    Fitting f = observations_by_name(first, second, match);
    a->observation_of.assign(second.count(), -1);
    for (std::size_t k = 0; k < f.entries.size(); ++k) a->observation_of[f.entries[k]] = static_cast<std::int64_t>(k);
    FitChoice choice{*o.analysis.fit, {}, {}, {}};
    if (o.tolerances.horizontal) choice.horizontal = tolerance_tenths(*o.tolerances.horizontal);
    if (o.tolerances.vertical) choice.vertical = tolerance_tenths(*o.tolerances.vertical);
    if (!o.analysis.stable.empty() && !choose_stable(o.analysis.stable, second, f, a->observation_of, &choice)) {
        return false;
    }
    a->fit.emplace();
    if (!fit_robustly(f.observations, choice, &*a->fit)) throw std::bad_alloc();
    settle(&a->fit->fit.transform);
    a->roles.assign(f.observations.size(), 0);
    for (std::size_t k = 0; k < f.observations.size(); ++k) {
        if (usable(choice.model, f.observations[k])) a->roles[k] = a->fit->used[k] ? '+' : '-';
    }
    return report_fit_trouble(*a->fit, choice.model);
}

// The candidates: entries whose name the other file lacks and that occur
// once in their own, with E and N; FIRST's places moved by the fit when
// there is one.
struct Candidates {
    std::vector<std::size_t> entries;
    std::vector<Place> places;
    void add(std::size_t i, const Station& s) {
        if (!present(s.easting) || !present(s.northing)) return;
        entries.push_back(i);
        places.push_back({s.easting, s.northing, s.elevation, present(s.elevation)});
    }
};

// The 8 characters of a name as one number, for sorting.
std::uint64_t name_key(const Station& s) {
    std::uint64_t k = 0;
    for (char c : s.name) k = k << 8 | static_cast<unsigned char>(c);
    return k;
}

// Every entry of a name the other lacks is among the found: the repeated
// ones are those found more than once.
template <typename Found>
void once_only(const StationTable& table, const std::vector<std::size_t>& found, Found add) {
    std::vector<std::pair<std::uint64_t, std::size_t>> keys(found.size());
    for (std::size_t k = 0; k < found.size(); ++k) keys[k] = {name_key(table[found[k]]), k};
    std::sort(keys.begin(), keys.end());
    std::vector<char> repeated(found.size(), 0);
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].first == keys[k - 1].first) repeated[keys[k].second] = repeated[keys[k - 1].second] = 1;
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (!repeated[k]) add(found[k]);
    }
}

void candidates(const StationTable& first, const StationTable& second, const std::vector<std::int64_t>& match,
                const FitResult* t, Candidates* of_first, Candidates* of_second) {
    std::vector<char> matched(first.count(), 0);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < second.count(); ++i) {
        if (match[i] >= 0) {
            matched[static_cast<std::size_t>(match[i])] = 1;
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

void match_positions(const StationTable& first, const StationTable& second, const std::vector<std::int64_t>& match,
                     const FitResult* t, const Radius& radius, Analysis* a) {
    Candidates f, sc;
    candidates(first, second, match, t, &f, &sc);
    PositionMatches m;
    if (!match_by_position(f.places, sc.places, radius, &m)) throw std::bad_alloc();
    for (const auto& p : m.pairs) a->position_pairs.push_back({f.entries[p.first], sc.entries[p.second]});
    if (!a->position_pairs.empty()) {
        a->position_first_of.assign(second.count(), -1);
        for (const auto& p : a->position_pairs) a->position_first_of[p.second] = static_cast<std::int64_t>(p.first);
    }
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
std::vector<std::int64_t> fitting_match(const StationTable& first, const StationTable& second,
                                        const std::vector<std::int64_t>& match, const Options& o, Analysis* a) {
    bool named = std::any_of(match.begin(), match.end(), [](std::int64_t m) { return m >= 0; });
    if (!o.analysis.match_radius || (named && !o.analysis.fit_by_position)) return match;
    Analysis before;
    match_positions(first, second, match, nullptr, *o.analysis.match_radius, &before);
    std::vector<std::int64_t> paired = match;
    for (const auto& p : before.position_pairs) paired[p.second] = static_cast<std::int64_t>(p.first);
    a->fitted_on_positions = before.position_pairs.size();
    return paired;
}

// A copy of the table with the paired stations under their SECOND names
// and, when a fit is given, moved by it, each beside the station of SECOND
// it is compared with first (by name, or by position).
std::unique_ptr<StationTable> copy_of(const StationTable& table, const StationTable& second,
                                      const std::vector<std::int64_t>& match,
                                      const std::vector<Analysis::PositionPair>& pairs, const FitResult* t) {
    std::vector<std::int64_t> renamed(table.count(), -1), other(table.count(), -1);
    for (const auto& p : pairs) renamed[p.first] = other[p.first] = static_cast<std::int64_t>(p.second);
    for (std::size_t i = 0; i < match.size(); ++i) {
        if (match[i] >= 0 && other[static_cast<std::size_t>(match[i])] < 0) other[static_cast<std::size_t>(match[i])] = static_cast<std::int64_t>(i);
    }
    std::unique_ptr<StationTable> copy(new StationTable);
    for (std::size_t i = 0; i < table.count(); ++i) {
        const Station* counterpart = other[i] >= 0 ? &second[static_cast<std::size_t>(other[i])] : nullptr;
        Station s = t != nullptr ? moved(table[i], *t, counterpart) : table[i];
        if (renamed[i] >= 0) std::memcpy(s.name, second[static_cast<std::size_t>(renamed[i])].name, sizeof s.name);
        if (!copy->add(s)) throw std::bad_alloc();
    }
    return copy;
}

// A value shown at 4 decimals in tenths of a millimetre, without its sign:
// a difference by its real editing, the horizontal distance as the
// findings work it out.
double tenths_of(std::string_view shown) {
    double u = 0;
    for (char c : shown) {
        if (c >= '0' && c <= '9') u = std::min(far_tenths, u * 10 + (c - '0'));
    }
    return u;
}

// A compared station's horizontal distance and |dZ| as shown, in tenths;
// -1 where not formed.
struct Shown {
    double distance, elevation;
};

Shown shown_tenths(const Pair& p) {
    return {p.north && p.east ? tenths_of(p.distance_text) : -1,
            p.elevation ? tenths_of(difference_text(p.d.elevation)) : -1};
}

unsigned significance(const Shown& s, const Sigma& sigma) {
    return significant_components(s.distance, s.elevation, sigma);
}

}  // namespace

Analysed analyse(const StationTable& first, const StationTable& second, const Options& o, Analysis* a) {
    try {
        const AnalysisOptions& an = o.analysis;
        a->first = a->raw = a->working = &first;
        if (o.tolerances.horizontal) {
            a->horizontal_bands.tolerance_tenths = tolerance_tenths(*o.tolerances.horizontal);
            a->horizontal_bands.twice_tenths = twice_tolerance_tenths(*o.tolerances.horizontal);
        }
        if (o.tolerances.vertical) {
            a->vertical_bands.tolerance_tenths = tolerance_tenths(*o.tolerances.vertical);
            a->vertical_bands.twice_tenths = twice_tolerance_tenths(*o.tolerances.vertical);
        }
        std::vector<std::int64_t> match;
        if (an.fit || an.match_radius) match = matches_by_name(first, second);
        if (an.fit && !fit_first(first, second, fitting_match(first, second, match, o, a), o, a)) {
            return Analysed::trouble;
        }
        const FitResult* t = an.fit ? &a->fit->fit : nullptr;
        if (an.match_radius) match_positions(first, second, match, t, *an.match_radius, a);
        if (!a->position_pairs.empty()) {
            a->renamed_table = copy_of(first, second, match, a->position_pairs, nullptr);
            a->raw = a->working = a->renamed_table.get();
        }
        if (t != nullptr) {
            a->fitted_table = copy_of(first, second, match, a->position_pairs, t);
            a->working = a->fitted_table.get();
        }
    } catch (const std::bad_alloc&) {
        return Analysed::no_memory;
    }
    return Analysed::done;
}

double tolerance_tenths(const Tolerance& t) {
    const std::string& text = t.text();  // digits, a point, 4 decimals or more
    std::size_t point = text.find('.');
    double u = 0;
    for (std::size_t k = 0; k < text.size() && k < point + 5; ++k) {
        if (text[k] >= '0' && text[k] <= '9') u = std::min(far_tenths, u * 10 + (text[k] - '0'));
    }
    return u;
}

double twice_tolerance_tenths(const Tolerance& t) {
    // Twice A.abcd plus the rest rounds down to twice the tenths, and one
    // more when the rest reaches half a tenth: a fifth decimal of 5 or more.
    const std::string& text = t.text();
    std::size_t fifth = text.find('.') + 5;
    return 2 * tolerance_tenths(t) + (fifth < text.size() && text[fifth] >= '5' ? 1 : 0);
}

void judge(const Options& o, std::size_t i, const Pair& p, Analysis* a) {
    const Tolerances& t = o.tolerances;
    if (!t.horizontal && !t.vertical && !o.analysis.sigma) return;
    const Shown shown = shown_tenths(p);
    const double h = shown.distance, v = shown.elevation;
    if (a->fit && h < 0 && v < 0) a->unchecked.push_back(i);
    if (h >= 0) {
        a->distances.push_back(h);
        if (t.horizontal) a->horizontal_bands.add(h);
    }
    if (v >= 0 && t.vertical) a->vertical_bands.add(v);
    if (!o.analysis.sigma) return;
    unsigned which = significance(shown, *o.analysis.sigma);
    if (which == none) return;
    double size = which & horizontal ? h : 0;
    if (which & vertical) size = std::max(size, v);
    a->significant.push_back({i, which, size});
}

void finish_judging(Analysis* a) {
    std::stable_sort(a->significant.begin(), a->significant.end(),
                     [](const Analysis::Significant& x, const Analysis::Significant& y) { return x.size > y.size; });
    if (!a->distances.empty()) {
        a->p50 = percentile(a->distances, 50);
        a->p95 = percentile(a->distances, 95);
    }
}

unsigned significance_of(const Pair& p, const Sigma& sigma) { return significance(shown_tenths(p), sigma); }

char fit_role(const Analysis& a, std::size_t second_entry) {
    if (second_entry >= a.observation_of.size() || a.observation_of[second_entry] < 0) return 0;
    return a.roles[static_cast<std::size_t>(a.observation_of[second_entry])];
}

}  // namespace check
