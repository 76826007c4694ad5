// The robust loop in rounds. Each round is one solution from the sums of
// the kept stations, one pass that tests every candidate, and the changes
// it makes to the kept added to or taken from the sums: a
// station in the fit on its residual against sigma0^2 (I - H), one left out
// against sigma0^2 (I + H), H its block of the hat matrix; so a station
// left out in an early round comes back when the final fit holds it. After
// a few rounds a round may only leave out, so that the loop ends.
//
// A component with a tolerance is decided on its residual as shown, in
// tenths of millimetres; one without by its normalised residual's square,
// horizontally against chi-square with 2 degrees of freedom, vertically
// with 1, at the level that keeps the chance of any false alarm over the
// site at family_error.
#include "check/analysis/robust_fit.h"

#include "check/analysis/chi_square.h"
#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace check {

void residual(const Transform& t, const Observation& o, double r[3]) {
    t.apply(o.x, r);
    for (int k = 0; k < 3; ++k) r[k] = std::isfinite(r[k]) && std::isfinite(o.y[k]) ? r[k] - o.y[k] : 0;
}

namespace {

// Rounds that may also take stations back; after them, rounds only leave out.
constexpr std::size_t free_rounds = 12;
// The least-median start: minimal sets tried, and stations whose median is taken.
constexpr int minimal_sets = 500;
constexpr std::size_t median_sample = 2000;
constexpr std::uint64_t seed = 20261219;

struct Setting {
    const std::vector<Observation>& obs;
    const FitChoice& choice;
    double origin[3], typical[3];
    std::vector<std::size_t> candidates;  // observations the model can use
};

bool tested_horizontally(const Setting& s, const Observation& o) {
    return o.horizontal && (s.choice.model != Model::similarity || o.vertical);
}
bool tested_vertically(const Setting& s, const Observation& o) {
    return o.vertical && (s.choice.model != Model::similarity || o.horizontal);
}

// The test value of a station under the fit: each component's statistic
// over its limit, the larger. A tolerance's limit is its tenths and a half,
// so that a residual shown one tenth beyond gives more than 1.
// The residual is left in res.
float test_of(const Setting& s, const RobustFit& r, const Observation& o, bool in_fit, double res[3]) {
    const FitResult& f = r.fit;
    residual(f.transform, o, res);
    double h[3][3];
    if (!s.choice.horizontal || !s.choice.vertical) hat_block(f, o.x, h);
    const double sign = in_fit ? -1 : 1;
    double worst = 0;
    if (tested_horizontally(s, o)) {
        if (s.choice.horizontal) {
            worst = tenths_distance(res[1], res[0]) / (*s.choice.horizontal + 0.5);
        } else {
            // r' Q^-1 r / sigma0^2, Q = I -+ H on E and N.
            double q00 = 1 + sign * h[0][0], q11 = 1 + sign * h[1][1], q01 = sign * h[0][1];
            double det = q00 * q11 - q01 * q01;
            double s2 = f.sigma0_horizontal * f.sigma0_horizontal;
            if (det > 1e-9 && s2 > 0) {
                double w = (q11 * res[0] * res[0] - 2 * q01 * res[0] * res[1] + q00 * res[1] * res[1]) / (det * s2);
                worst = w / r.critical_horizontal;
            }
        }
    }
    if (tested_vertically(s, o)) {
        double v = 0;
        if (s.choice.vertical) {
            v = std::fabs(tenths(res[2])) / (*s.choice.vertical + 0.5);
        } else {
            double q = 1 + sign * h[2][2], s2 = f.sigma0_vertical * f.sigma0_vertical;
            if (q > 1e-9 && s2 > 0) v = res[2] * res[2] / (q * s2) / r.critical_vertical;
        }
        worst = std::max(worst, v);
    }
    return static_cast<float>(std::min(worst, 3.0e38));
}

RobustFit::Outcome solve(const FitSums& sums, FitResult* fit) {
    switch (sums.solve(fit)) {
    case FitSums::solved: return RobustFit::solved;
    case FitSums::too_few: return RobustFit::too_few;
    case FitSums::degenerate: return RobustFit::degenerate;
    }
    return RobustFit::degenerate;
}

// Tests every candidate against the fit and, on the way, the RMS of each
// residual component over the stations used. With next, what the round
// keeps; true when that is what it was given.
bool test_all(const Setting& s, RobustFit* r, std::vector<char>* next) {
    double squares[3] = {0, 0, 0}, counts[3] = {0, 0, 0};
    bool same = true;
    for (std::size_t i : s.candidates) {
        const Observation& o = s.obs[i];
        double res[3];
        r->test[i] = test_of(s, *r, o, r->used[i], res);
        if (r->used[i]) {
            for (int k = 0; k < 3; ++k) {
                if (!(k < 2 ? tested_horizontally(s, o) : tested_vertically(s, o))) continue;
                squares[k] += res[k] * res[k];
                ++counts[k];
            }
        }
        if (next == nullptr) continue;
        (*next)[i] = r->test[i] <= 1 && (r->used[i] || r->rounds < free_rounds);
        same = same && (*next)[i] == r->used[i];
    }
    for (int k = 0; k < 3; ++k) r->rms[k] = counts[k] > 0 ? std::sqrt(squares[k] / counts[k]) : 0;
    return same;
}

// The value at the share of the values (0 to 1), or at least the
// (beyond + 1)th smallest, that reorders them; 0 for none.
double quantile_of(std::vector<double>& values, double share, std::size_t beyond = 0) {
    if (values.empty()) return 0;
    std::size_t k = std::max(static_cast<std::size_t>(static_cast<double>(values.size() - 1) * share), beyond);
    auto at = values.begin() + static_cast<std::ptrdiff_t>(std::min(k, values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}
double median_of(std::vector<double>& values) { return quantile_of(values, 0.5); }

// The squared horizontal and vertical residuals of a station, -1 where not formed.
void squares_of(const Setting& s, const Transform& t, const Observation& o, double* h, double* v) {
    double res[3];
    residual(t, o, res);
    *h = tested_horizontally(s, o) ? res[0] * res[0] + res[1] * res[1] : -1;
    *v = tested_vertically(s, o) ? res[2] * res[2] : -1;
}

// One of n, from the generator's own numbers, which the standard fixes: the
// same draws on every platform, so the same report.
std::size_t draw(std::mt19937_64& random, std::size_t n) { return static_cast<std::size_t>(random() % n); }

// The start: of the fits on random minimal sets, the one whose smallest
// quarter of squared residuals over a sample of the stations reaches least
// far (the least quartile of squares; the plane models' Z shift the median
// one). Of two groups of stations that each fit, the larger wins at the
// same noise, and the scale of a stable group holding a quarter of the
// site or more is not drawn by the rest.
void robust_start(const Setting& s, double critical_horizontal, double critical_vertical, std::vector<char>* used) {
    const std::size_t p = stations_needed(s.choice.model);
    const bool plane = s.choice.model != Model::similarity;
    std::mt19937_64 random(seed);
    std::vector<std::size_t> sample, drawn;  // drawn: those a minimal set can take
    if (s.candidates.size() > median_sample) {
        for (std::size_t k = 0; k < median_sample; ++k) sample.push_back(s.candidates[draw(random, s.candidates.size())]);
    } else {
        sample = s.candidates;
    }
    for (std::size_t i : s.candidates) {
        if (tested_horizontally(s, s.obs[i])) drawn.push_back(i);
    }
    if (drawn.size() <= p) return;
    std::vector<double> values;
    double z_shift = 0;
    if (plane) {
        for (std::size_t i : sample) {
            if (s.obs[i].vertical) values.push_back(s.obs[i].y[2] - s.obs[i].x[2]);
        }
        z_shift = median_of(values);
    }
    Transform best;
    double best_quartile = -1;
    FitResult fit;
    for (int set = 0; set < minimal_sets; ++set) {
        FitSums sums(s.choice.model, s.origin, s.typical);
        std::size_t chosen[3];
        for (std::size_t k = 0; k < p; ++k) {
            chosen[k] = drawn[draw(random, drawn.size())];
            if (std::find(chosen, chosen + k, chosen[k]) != chosen + k) --k;  // draw again
        }
        for (std::size_t k = 0; k < p; ++k) {
            Observation o = s.obs[chosen[k]];
            if (plane) o.vertical = false;
            sums.add(o);
        }
        if (sums.solve(&fit) != FitSums::solved) continue;
        if (plane) fit.transform.a[2] = z_shift;
        values.clear();
        for (std::size_t i : sample) {
            double h, v;
            squares_of(s, fit.transform, s.obs[i], &h, &v);
            values.push_back(h >= 0 ? h : v);
        }
        // On a small site at least one station beyond the minimal set: its own are exact.
        double quartile = quantile_of(values, 0.25, p);
        if (best_quartile < 0 || quartile < best_quartile) {
            best_quartile = quartile;
            best = fit.transform;
        }
    }
    if (best_quartile < 0) return;
    std::vector<double> hs, vs;
    for (std::size_t i : sample) {
        double h, v;
        squares_of(s, best, s.obs[i], &h, &v);
        if (h >= 0) hs.push_back(h);
        if (v >= 0) vs.push_back(v);
    }
    // The start keeps the stations that pass the loop's own test under that
    // fit, a component without a tolerance on the scale of its smallest
    // quarter of squared residuals (the quartile of a chi-square of 2
    // degrees of freedom is 0.575, of 1, 0.102): a scale the stable half of
    // a site gives alone, however the rest moved. Noise-free data have
    // quartiles of 0, and of the arithmetic of survey coordinates: a floor
    // of a micrometre, far below any survey's noise.
    const double sh = std::max(quantile_of(hs, 0.25, p) / 0.5754, 1e-12),
                 sv = std::max(quantile_of(vs, 0.25, p) / 0.1015, 1e-12);
    const FitChoice& c = s.choice;
    for (std::size_t i : s.candidates) {
        const Observation& o = s.obs[i];
        double res[3];
        residual(best, o, res);
        double t = 0;
        if (tested_horizontally(s, o)) {
            t = c.horizontal ? tenths_distance(res[1], res[0]) / (*c.horizontal + 0.5)
                             : (res[0] * res[0] + res[1] * res[1]) / sh / critical_horizontal;
        }
        if (tested_vertically(s, o)) {
            t = std::max(t, c.vertical ? std::fabs(tenths(res[2])) / (*c.vertical + 0.5)
                                       : res[2] * res[2] / sv / critical_vertical);
        }
        (*used)[i] = t <= 1;
    }
}

// Rounds of least squares and tests until a round keeps what it was given;
// the sums hold the stations used and follow the changes of each round.
void rounds(const Setting& s, FitSums& sums, RobustFit* r) {
    std::vector<char> next(s.obs.size(), 0);
    std::size_t kept = static_cast<std::size_t>(std::count(r->used.begin(), r->used.end(), 1));
    const std::size_t needed = stations_needed(s.choice.model);
    for (;; ++r->rounds) {
        r->left_out = r->candidates - kept;
        // A lost majority is too few stations when a majority would be too
        // few as well: of three stations, one moved leaves two for a similarity.
        if (2 * r->left_out > r->candidates) {
            r->outcome = r->candidates / 2 + 1 < needed ? RobustFit::too_few_left : RobustFit::no_majority;
        } else {
            r->outcome = kept < needed ? RobustFit::too_few_left : solve(sums, &r->fit);
        }
        if (r->outcome == RobustFit::too_few) r->outcome = RobustFit::too_few_left;
        if (r->outcome != RobustFit::solved || test_all(s, r, &next)) return;
        for (std::size_t i : s.candidates) {
            if (next[i] == r->used[i]) continue;
            sums.add(s.obs[i], next[i] ? 1 : -1);
            kept = next[i] ? kept + 1 : kept - 1;
        }
        r->used.swap(next);
    }
}

// The sums of the stations used.
FitSums sums_of(const Setting& s, const std::vector<char>& used) {
    FitSums sums(s.choice.model, s.origin, s.typical);
    for (std::size_t i : s.candidates) {
        if (used[i]) sums.add(s.obs[i]);
    }
    return sums;
}

// Takes the stations the start leaves out from the sums of all.
void leave_out_of(const Setting& s, const std::vector<char>& used, FitSums& sums) {
    for (std::size_t i : s.candidates) {
        if (!used[i]) sums.add(s.obs[i], -1);
    }
}

// The stations named stable are fitted as named; each is tested as the
// loop would test it among the named alone, so that one that moved is
// found, not the others its pull carries beyond.
void test_the_named(const Setting& s, RobustFit* r) {
    Setting named{s.obs, s.choice, {s.origin[0], s.origin[1], s.origin[2]}, {s.typical[0], s.typical[1], s.typical[2]}, {}};
    for (std::size_t i : s.candidates) {
        if (r->used[i]) named.candidates.push_back(i);
    }
    RobustFit loop;
    loop.used.assign(s.obs.size(), 0);
    loop.test.assign(s.obs.size(), -1);
    loop.candidates = named.candidates.size();
    loop.critical_horizontal = r->critical_horizontal;
    loop.critical_vertical = r->critical_vertical;
    for (std::size_t i : named.candidates) loop.used[i] = 1;
    FitSums sums = sums_of(named, loop.used);
    robust_start(named, r->critical_horizontal, r->critical_vertical, &loop.used);
    leave_out_of(named, loop.used, sums);
    rounds(named, sums, &loop);
    if (loop.outcome != RobustFit::solved) return;
    for (std::size_t i : named.candidates) r->test[i] = loop.test[i];
}

}  // namespace

void fit_robustly(const std::vector<Observation>& obs, const FitChoice& choice, RobustFit* r) {
    Setting s{obs, choice, {0, 0, 0}, {0, 0, 0}, {}};
    *r = RobustFit{};
    r->used.assign(obs.size(), 0);
    r->test.assign(obs.size(), -1);
    // The origin: the first station's coordinates, each from the first
    // station that has it.
    double counts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < obs.size(); ++i) {
        const Observation& o = obs[i];
        if (!usable(choice.model, o)) continue;
        s.candidates.push_back(i);
        if (!choice.stable.empty() && !choice.stable[i]) continue;
        r->used[i] = 1;
        for (int k = 0; k < 3; ++k) {
            bool formed = k < 2 ? o.horizontal : o.vertical;
            if (!formed) continue;
            if (counts[k] == 0) s.origin[k] = o.x[k];
            s.typical[k] += o.y[k] - o.x[k];
            ++counts[k];
        }
    }
    for (int k = 0; k < 3; ++k) s.typical[k] = counts[k] > 0 ? s.typical[k] / counts[k] : 0;
    r->candidates = s.candidates.size();
    r->left_out = r->candidates - static_cast<std::size_t>(std::count(r->used.begin(), r->used.end(), 1));
    for (std::size_t i : s.candidates) {
        // The tests by the normalised residual: a component with a tolerance takes none.
        r->tests += (!choice.horizontal && tested_horizontally(s, obs[i])) +
                    (!choice.vertical && tested_vertically(s, obs[i]));
    }
    double level = sidak_level(family_error, r->tests);
    r->critical_horizontal = chi_square_2_beyond(level);
    r->critical_vertical = chi_square_1_beyond(level);

    FitSums sums = sums_of(s, r->used);
    r->outcome = solve(sums, &r->fit);
    if (r->outcome != RobustFit::solved) return;
    if (!choice.stable.empty()) {
        test_all(s, r, nullptr);
        test_the_named(s, r);
    } else {
        robust_start(s, r->critical_horizontal, r->critical_vertical, &r->used);
        leave_out_of(s, r->used, sums);
        rounds(s, sums, r);
    }
    return;
}

}  // namespace check
