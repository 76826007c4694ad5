// The robust loop leaves out one station per round, and a million stations
// may hold thousands beyond 3 sigma0, so a round must not cost a pass over
// them all. Taking a station out updates the fit's sums, and the largest
// residual is searched among a short list: the stations whose residuals
// were largest at the last full pass, in falling order. A residual moves by
// at most the change of the transformation at the station since that pass
// (bounded by the change of shift and matrix over the site's extent), so
// the walk down the list stops where no station further down can reach the
// largest found; when the list cannot settle it, a new full pass makes one.
//
// Decisions are taken on the residuals as shown, in tenths of millimetres.
#include "check/analysis/robust_fit.h"

#include "check/analysis/tenths.h"

#include <algorithm>
#include <cmath>

namespace check {

void residual(const Transform& t, const Observation& o, double r[3]) {
    t.apply(o.x, r);
    for (int k = 0; k < 3; ++k) r[k] = std::isfinite(r[k]) && std::isfinite(o.y[k]) ? r[k] - o.y[k] : 0;
}

namespace {

constexpr double unformed = -1;
// A shown distance exceeds the true one by at most this many tenths: half
// a tenth on each component and half on the distance.
constexpr double showing_margin = 1.3;
constexpr std::size_t listed = 16384;

// The horizontal size of a residual; hypot only where a square could overflow.
double length(double e, double n) {
    constexpr double large = 1e100;
    if (std::fabs(e) < large && std::fabs(n) < large) return std::sqrt(e * e + n * n);
    return std::hypot(e, n);
}

struct Sizes {
    double horizontal = unformed, vertical = unformed;  // metres
};

Sizes sizes_of(const Transform& t, const Observation& o) {
    double r[3];
    residual(t, o, r);
    Sizes s;
    if (o.horizontal) s.horizontal = length(r[0], r[1]);
    if (o.vertical) s.vertical = std::fabs(r[2]);
    return s;
}

class Loop {
public:
    Loop(const std::vector<Observation>& obs, RobustFit* result) : obs_(obs), r_(result) {}

    // The station to leave out next, or npos when none is beyond.
    std::size_t largest_beyond(double horizontal_limit, double vertical_limit);

private:
    struct List {
        std::vector<std::size_t> order;  // falling residual at the last full pass
        std::size_t start = 0;           // entries before it are left out
        double floor = 0;                // the largest residual not listed
        bool complete = true;            // every station is listed
    };
    void full_pass();
    void fill(List& list, bool horizontal);
    double drift() const;  // how far any station moved since the full pass
    // False when the list cannot tell; else walks it.
    bool walk(List& list, bool horizontal, double drift, double limit, std::size_t visits, std::size_t* best,
              double* best_size);
    void consider(std::size_t i, std::size_t* best, double* best_size);

    const std::vector<Observation>& obs_;
    RobustFit* r_;
    std::vector<Sizes> sizes_;
    Transform at_pass_;
    bool passed_ = false;
    double extent_ = 0;
    double h_limit_ = 0, v_limit_ = 0;
    List horizontal_, vertical_;
};

void Loop::full_pass() {
    const Transform& t = r_->fit.transform;
    if (sizes_.empty()) {
        sizes_.resize(obs_.size());
        for (std::size_t i = 0; i < obs_.size(); ++i) {
            if (!r_->used[i]) continue;
            double squares = 0;
            for (int k = 0; k < 3; ++k) {
                double d = obs_[i].x[k] - t.origin[k];
                if ((k < 2 ? obs_[i].horizontal : obs_[i].vertical) && std::isfinite(d)) squares += d * d;
            }
            extent_ = std::max(extent_, std::sqrt(squares));
        }
    }
    for (std::size_t i = 0; i < obs_.size(); ++i) {
        if (r_->used[i]) sizes_[i] = sizes_of(t, obs_[i]);
    }
    at_pass_ = t;
    passed_ = true;
    fill(horizontal_, true);
    fill(vertical_, false);
}

void Loop::fill(List& list, bool horizontal) {
    auto size = [&](std::size_t i) { return horizontal ? sizes_[i].horizontal : sizes_[i].vertical; };
    list.order.clear();
    list.start = 0;
    for (std::size_t i = 0; i < obs_.size(); ++i) {
        if (r_->used[i] && size(i) != unformed) list.order.push_back(i);
    }
    list.floor = 0;
    list.complete = list.order.size() <= listed;
    if (!list.complete) {
        auto nth = list.order.begin() + listed;
        std::nth_element(list.order.begin(), nth, list.order.end(),
                         [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
        list.floor = size(*nth);
        list.order.resize(listed);
    }
    std::sort(list.order.begin(), list.order.end(), [&](std::size_t a, std::size_t b) {
        return size(a) > size(b) || (size(a) == size(b) && a < b);
    });
}

double Loop::drift() const {
    const Transform& t = r_->fit.transform;
    double shift = 0, matrix = 0;
    for (int k = 0; k < 3; ++k) {
        double da = t.a[k] - at_pass_.a[k];
        shift += da * da;
        for (int l = 0; l < 3; ++l) {
            double db = t.b[k][l] - at_pass_.b[k][l];
            matrix += db * db;
        }
    }
    return std::sqrt(shift) + std::sqrt(matrix) * extent_ + 1e-9;
}

// Whether a station is beyond is decided on its residual as shown; which
// of those beyond is the largest, on the residuals themselves, so that the
// many equal shown sizes of a large survey need no tie-break by a search.
void Loop::consider(std::size_t i, std::size_t* best, double* best_size) {
    double r[3];
    residual(r_->fit.transform, obs_[i], r);
    double size = -1;
    if (obs_[i].horizontal && tenths_distance(r[1], r[0]) > h_limit_) size = length(r[0], r[1]);
    if (obs_[i].vertical && std::fabs(tenths(r[2])) > v_limit_) size = std::max(size, std::fabs(r[2]));
    if (size < 0) return;
    if (size > *best_size || (size == *best_size && i < *best)) {
        *best = i;
        *best_size = size;
    }
}

bool Loop::walk(List& list, bool horizontal, double drift, double limit, std::size_t visits, std::size_t* best,
                double* best_size) {
    auto size = [&](std::size_t i) { return horizontal ? sizes_[i].horizontal : sizes_[i].vertical; };
    // Settled: the station cannot be beyond as shown, or cannot reach the largest found.
    auto settled = [&](double past) {
        return (past + drift) * 1e4 + showing_margin <= limit || past + drift < *best_size;
    };
    while (list.start < list.order.size() && !r_->used[list.order[list.start]]) ++list.start;
    std::size_t visited = 0;
    for (std::size_t k = list.start; k < list.order.size(); ++k) {
        std::size_t i = list.order[k];
        if (!r_->used[i]) continue;
        if (settled(size(i))) return true;
        if (++visited > visits) return false;
        consider(i, best, best_size);
    }
    return list.complete || settled(list.floor);
}

std::size_t Loop::largest_beyond(double horizontal_limit, double vertical_limit) {
    h_limit_ = horizontal_limit;
    v_limit_ = vertical_limit;
    for (int attempt = 0;; ++attempt) {
        if (!passed_ || attempt > 0) full_pass();
        double moved = drift();
        std::size_t best = static_cast<std::size_t>(-1);
        double best_size = -1;
        // A long walk means the transformation has drifted: a full pass
        // costs less than many such walks. Fresh from one, a walk may be long.
        std::size_t visits = attempt == 0 ? 512 : listed / 4;
        if (walk(horizontal_, true, moved, h_limit_, visits, &best, &best_size) &&
            walk(vertical_, false, moved, v_limit_, visits, &best, &best_size)) {
            return best;
        }
        if (attempt > 0) {
            // Fresh from a full pass and still unsettled (many equal sizes): look at all.
            best = static_cast<std::size_t>(-1);
            best_size = -1;
            for (std::size_t i = 0; i < obs_.size(); ++i) {
                if (r_->used[i]) consider(i, &best, &best_size);
            }
            return best;
        }
    }
}

// The limit of a component in tenths: its tolerance, or 3 sigma0.
double limit_of(const std::optional<double>& tolerance, double sigma0) {
    return tolerance ? *tolerance : tenths(3 * sigma0);
}

}  // namespace

void fit_robustly(const std::vector<Observation>& obs, const FitChoice& choice, RobustFit* r) {
    r->used.assign(obs.size(), 0);
    r->candidates = 0;
    // The origin: the first station's coordinates, each from the first
    // station that has it.
    double origin[3] = {0, 0, 0}, typical[3] = {0, 0, 0}, counts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < obs.size(); ++i) {
        const Observation& o = obs[i];
        if (!usable(choice.model, o)) continue;
        ++r->candidates;
        if (!choice.stable.empty() && !choice.stable[i]) continue;
        r->used[i] = 1;
        for (int k = 0; k < 3; ++k) {
            bool formed = k < 2 ? o.horizontal : o.vertical;
            if (!formed) continue;
            if (counts[k] == 0) origin[k] = o.x[k];
            typical[k] += o.y[k] - o.x[k];
            ++counts[k];
        }
    }
    for (int k = 0; k < 3; ++k) typical[k] = counts[k] > 0 ? typical[k] / counts[k] : 0;

    FitSums sums(choice.model, origin, typical);
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (r->used[i]) sums.add(obs[i]);
    }
    r->left_out = r->candidates - static_cast<std::size_t>(std::count(r->used.begin(), r->used.end(), 1));
    FitSums::Outcome outcome = sums.solve(&r->fit);
    if (outcome != FitSums::solved) {
        r->outcome = outcome == FitSums::too_few ? RobustFit::too_few : RobustFit::degenerate;
        return;
    }
    r->outcome = RobustFit::solved;
    if (!choice.stable.empty()) return;

    Loop loop(obs, r);
    for (;;) {
        std::size_t worst = loop.largest_beyond(limit_of(choice.horizontal, r->fit.sigma0),
                                                limit_of(choice.vertical, r->fit.sigma0));
        if (worst == static_cast<std::size_t>(-1)) return;
        if (2 * (r->left_out + 1) > r->candidates) {
            r->outcome = RobustFit::no_majority;
            return;
        }
        sums.add(obs[worst], -1);
        r->used[worst] = 0;
        ++r->left_out;
        if (sums.solve(&r->fit) != FitSums::solved) {
            r->outcome = RobustFit::no_majority;
            return;
        }
    }
}

}  // namespace check
