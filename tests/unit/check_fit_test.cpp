// stadiff-check's best fits: each model recovers a known transformation of
// a site at survey coordinates, with three stations moved that the robust
// loop leaves out; the same from coordinates rounded as a file holds them;
// and every figure against the fits solved another way here, by
// Gauss-Newton on the normal equations in long double.
#include "check/analysis/robust_fit.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using check::FitChoice;
using check::Model;
using check::Observation;
using check::RobustFit;

constexpr long double arc_second = 3.14159265358979323846264338327950288L / (180 * 3600);

// A transformation in the report's terms: about the point c, shift t of c,
// rotation vector (seconds of arc about E, N, Z) and scale (ppm); the plane
// models scale E and N only.
struct Truth {
    long double t[3];
    long double rotation[3];
    long double ppm;
    bool plane = true;
};

// Rodrigues' formula in long double.
void rotation_matrix(const long double w_seconds[3], long double r[3][3]) {
    long double w[3] = {w_seconds[0] * arc_second, w_seconds[1] * arc_second, w_seconds[2] * arc_second};
    long double t = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    long double k[3][3] = {{0, -w[2], w[1]}, {w[2], 0, -w[0]}, {-w[1], w[0], 0}};
    long double a = t == 0 ? 1 : std::sin(t) / t, b = t == 0 ? 0.5L : (1 - std::cos(t)) / (t * t);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            long double kk = 0;
            for (int m = 0; m < 3; ++m) kk += k[i][m] * k[m][j];
            r[i][j] = (i == j) + a * k[i][j] + b * kk;
        }
    }
}

// The transformed place relative to c, from x relative to c.
void moved_from(const Truth& truth, const long double xc[3], long double yc[3]) {
    long double r[3][3];
    rotation_matrix(truth.rotation, r);
    long double m = 1 + truth.ppm * 1e-6L;
    for (int i = 0; i < 3; ++i) {
        yc[i] = truth.t[i];
        for (int j = 0; j < 3; ++j) yc[i] += (truth.plane && i == 2 ? 1 : m) * r[i][j] * xc[j];
    }
}

void transform(const Truth& truth, const long double c[3], const long double x[3], long double y[3]) {
    long double xc[3] = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
    moved_from(truth, xc, y);
    for (int i = 0; i < 3; ++i) y[i] += c[i];
}

struct Site {
    std::vector<Observation> observations;
    std::vector<std::size_t> moved;
};

double rounded(long double v) { return static_cast<double>(std::round(v * 10000) / 10000); }

// 40 stations over 2 km at 4,200,000 m north, stations 5, 17 and 31 moved
// 5 to 30 cm after the transformation, noise of the given size added to
// SECOND, and both files rounded to 4 decimals when asked.
Site site(const Truth& truth, double noise, bool rounded_as_files, unsigned seed = 7) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> spread(0, 1);
    std::normal_distribution<double> error(0, noise > 0 ? noise : 1);
    Site s;
    s.moved = {5, 17, 31};
    const long double moves[3][3] = {{0.30L, -0.12L, 0.02L}, {-0.05L, 0.11L, -0.15L}, {0.04L, 0.03L, 0.05L}};
    std::vector<std::array<long double, 3>> xs;
    for (int i = 0; i < 40; ++i) {
        long double x[3] = {512000 + 2000 * static_cast<long double>(spread(random)),
                            4203000 + 2000 * static_cast<long double>(spread(random)),
                            120 + 60 * static_cast<long double>(spread(random))};
        if (rounded_as_files) {
            for (long double& v : x) v = rounded(v);
        }
        xs.push_back({x[0], x[1], x[2]});
    }
    // The transformation turns about the centroid of the stations that stay.
    long double c[3] = {0, 0, 0};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i == 5 || i == 17 || i == 31) continue;
        for (int k = 0; k < 3; ++k) c[k] += xs[i][k] / 37;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
        long double y[3];
        transform(truth, c, xs[i].data(), y);
        for (int m = 0; m < 3; ++m) {
            if (i == 5 || i == 17 || i == 31) y[m] += moves[i == 5 ? 0 : i == 17 ? 1 : 2][m];
            if (noise > 0) y[m] += error(random);
        }
        Observation o{};
        for (int k = 0; k < 3; ++k) {
            o.x[k] = static_cast<double>(xs[i][k]);
            o.y[k] = rounded_as_files ? rounded(y[k]) : static_cast<double>(y[k]);
        }
        o.horizontal = o.vertical = true;
        s.observations.push_back(o);
    }
    return s;
}

struct ModelCase {
    Model model;
    Truth truth;
};

// The Helmert of the site's resurvey, and what each other model can hold of it.
const std::vector<ModelCase> model_cases = {
    {Model::shift, {{0.120L, -0.080L, 0.030L}, {0, 0, 0}, 0}},
    {Model::rigid, {{0.120L, -0.080L, 0.030L}, {0, 0, 20}, 0}},
    {Model::helmert, {{0.120L, -0.080L, 0.030L}, {0, 0, 20}, 15}},
    {Model::similarity, {{0.120L, -0.080L, 0.030L}, {3, -5, 20}, 15, false}},
};

std::vector<std::size_t> left_out(const RobustFit& r) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < r.used.size(); ++i) {
        if (!r.used[i]) out.push_back(i);
    }
    return out;
}

void expect_parameters(const RobustFit& r, const Truth& truth, double metres, double seconds, double ppm) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.fit.shift[k].value, static_cast<double>(truth.t[k]), metres) << k;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.fit.rotation[k].value, static_cast<double>(truth.rotation[k]), seconds) << k;
    }
    EXPECT_NEAR(r.fit.scale.value, static_cast<double>(truth.ppm), ppm);
}

TEST(Fit, NoiseFreeEachModelRecoversItsParametersAndLeavesOutTheThreeMoved) {
    for (const ModelCase& c : model_cases) {
        SCOPED_TRACE(check::model_name(c.model));
        Site s = site(c.truth, 0, false);
        RobustFit r;
        check::fit_robustly(s.observations, {c.model, {}, {}, {}}, &r);
        ASSERT_EQ(r.outcome, RobustFit::solved);
        EXPECT_EQ(left_out(r), s.moved);
        expect_parameters(r, c.truth, 1e-9, 1e-6, 1e-6);
        EXPECT_LT(r.fit.sigma0, 1e-8);  // the floor of the sums' arithmetic
        for (std::size_t i = 0; i < s.observations.size(); ++i) {
            if (!r.used[i]) continue;
            double res[3];
            check::residual(r.fit.transform, s.observations[i], res);
            for (double v : res) EXPECT_LT(std::fabs(v), 1e-9) << "station " << i;
        }
    }
}

TEST(Fit, ThroughFilesWithinWhatRoundingAllows) {
    for (const ModelCase& c : model_cases) {
        SCOPED_TRACE(check::model_name(c.model));
        Site s = site(c.truth, 0, true);
        RobustFit r;
        check::fit_robustly(s.observations, {c.model, 100, 100, {}}, &r);
        ASSERT_EQ(r.outcome, RobustFit::solved);
        EXPECT_EQ(left_out(r), s.moved);
        expect_parameters(r, c.truth, 0.0001, c.model == Model::similarity ? 0.1 : 0.01, 0.05);
        EXPECT_LT(r.fit.sigma0, 0.0001);
    }
}

TEST(Fit, NamedStableStationsAreFittedWithoutTheLoop) {
    // With named stable stations there is no loop: the moved ones stay left out
    // because they are not named, and a named moved one bends the fit.
    Truth truth = model_cases[2].truth;
    Site s = site(truth, 0, false);
    FitChoice choice{Model::helmert, {}, {}, std::vector<char>(s.observations.size(), 1)};
    for (std::size_t i : s.moved) choice.stable[i] = 0;
    RobustFit r;
    check::fit_robustly(s.observations, choice, &r);
    EXPECT_EQ(left_out(r), s.moved);
    expect_parameters(r, truth, 1e-9, 1e-6, 1e-6);
    choice.stable[5] = 1;
    check::fit_robustly(s.observations, choice, &r);
    EXPECT_GT(std::fabs(r.fit.shift[0].value - 0.120), 0.001);
}

// --- the reference: Gauss-Newton with numerical derivatives, long double ----

using Vector = std::vector<long double>;

struct Reference {
    Vector p, se;  // shift E, N, Z, rotation about E, N, Z (s), scale (ppm): the model's own subset
    long double s0;
    // Each component's sigma0 over its redundancy (the sum of the stations'
    // redundancy numbers 1 - H_kk), and each station's block of the hat
    // matrix J N^-1 J'.
    long double s0h, s0v, rh, rv;
    std::vector<std::array<long double, 9>> hat;
};

// The unknowns of each model, as indices into the full list above.
std::vector<int> unknowns_of(Model m) {
    switch (m) {
    case Model::shift: return {0, 1, 2};
    case Model::rigid: return {0, 1, 2, 5};
    case Model::helmert: return {0, 1, 2, 5, 6};
    case Model::similarity: return {0, 1, 2, 3, 4, 5, 6};
    }
    return {};
}

Truth truth_of(const Vector& full, Model m) {
    return {{full[0], full[1], full[2]}, {full[3], full[4], full[5]}, full[6], m != Model::similarity};
}

Reference reference_fit(const std::vector<Observation>& obs, const std::vector<char>& used, Model model,
                        long double c[3]) {
    std::vector<int> u = unknowns_of(model);
    std::size_t n = u.size();
    c[0] = c[1] = c[2] = 0;
    long double count = 0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (!used[i]) continue;
        for (int k = 0; k < 3; ++k) c[k] += obs[i].x[k];
        ++count;
    }
    for (int k = 0; k < 3; ++k) c[k] /= count;
    Vector full(7, 0);
    // Everything relative to the centroid, where long double keeps 1e-16 m.
    auto predicted = [&](const Vector& f, const Observation& o, long double yc[3]) {
        long double xc[3] = {o.x[0] - c[0], o.x[1] - c[1], o.x[2] - c[2]};
        moved_from(truth_of(f, model), xc, yc);
    };
    auto observed = [&](const Observation& o, int k) { return o.y[k] - c[k]; };
    auto jacobian = [&](const Vector& at, const Observation& o, long double jac[3][7]) {
        for (std::size_t a = 0; a < n; ++a) {
            long double h = u[a] < 3 ? 1e-3L : 1;
            Vector plus = at, minus = at;
            plus[u[a]] += h;
            minus[u[a]] -= h;
            long double yp[3], ym[3];
            predicted(plus, o, yp);
            predicted(minus, o, ym);
            for (int k = 0; k < 3; ++k) jac[k][a] = (yp[k] - ym[k]) / (2 * h);
        }
    };
    std::vector<Vector> inverse;
    long double s0 = 0;
    Vector se(n);
    for (int iteration = 0; iteration < 12; ++iteration) {
        std::vector<Vector> normal(n, Vector(n + 1, 0));
        long double sse = 0;
        for (std::size_t i = 0; i < obs.size(); ++i) {
            if (!used[i]) continue;
            long double y[3];
            predicted(full, obs[i], y);
            long double jac[3][7];
            jacobian(full, obs[i], jac);
            for (int k = 0; k < 3; ++k) {
                long double res = observed(obs[i], k) - y[k];
                sse += res * res;
                for (std::size_t a = 0; a < n; ++a) {
                    for (std::size_t b = 0; b < n; ++b) normal[a][b] += jac[k][a] * jac[k][b];
                    normal[a][n] += jac[k][a] * res;
                }
            }
        }
        // Gauss-Jordan on [N | b], then N^-1 for the standard errors.
        std::vector<Vector> inv(n, Vector(n, 0));
        for (std::size_t a = 0; a < n; ++a) inv[a][a] = 1;
        for (std::size_t a = 0; a < n; ++a) {
            long double pivot = normal[a][a];
            for (std::size_t b = 0; b <= n; ++b) normal[a][b] /= pivot;
            for (std::size_t b = 0; b < n; ++b) inv[a][b] /= pivot;
            for (std::size_t r = 0; r < n; ++r) {
                if (r == a) continue;
                long double f = normal[r][a];
                for (std::size_t b = 0; b <= n; ++b) normal[r][b] -= f * normal[a][b];
                for (std::size_t b = 0; b < n; ++b) inv[r][b] -= f * inv[a][b];
            }
        }
        for (std::size_t a = 0; a < n; ++a) full[u[a]] += normal[a][n];
        inverse = inv;
        s0 = std::sqrt(sse / (3 * count - n));
        for (std::size_t a = 0; a < n; ++a) se[a] = s0 * std::sqrt(inv[a][a]);
    }
    Vector p(n);
    for (std::size_t a = 0; a < n; ++a) p[a] = full[u[a]];
    // s0 and the errors at the solution: one more evaluation of the sums.
    long double sse = 0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (!used[i]) continue;
        long double y[3];
        predicted(full, obs[i], y);
        for (int k = 0; k < 3; ++k) sse += (observed(obs[i], k) - y[k]) * (observed(obs[i], k) - y[k]);
    }
    long double final_s0 = std::sqrt(sse / (3 * count - n));
    for (long double& e : se) e *= final_s0 / s0;
    Reference ref{p, se, final_s0, 0, 0, 0, 0, {}};
    long double sse_h = 0, sse_v = 0;
    for (std::size_t i = 0; i < obs.size(); ++i) {
        long double jac[3][7], y[3];
        jacobian(full, obs[i], jac);
        std::array<long double, 9> h{};
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                for (std::size_t a = 0; a < n; ++a)
                    for (std::size_t b = 0; b < n; ++b) h[3 * k + l] += jac[k][a] * inverse[a][b] * jac[l][b];
        ref.hat.push_back(h);
        if (!used[i]) continue;
        predicted(full, obs[i], y);
        for (int k = 0; k < 3; ++k) {
            long double r2 = (observed(obs[i], k) - y[k]) * (observed(obs[i], k) - y[k]);
            (k < 2 ? sse_h : sse_v) += r2;
            (k < 2 ? ref.rh : ref.rv) += 1 - h[4 * k];
        }
    }
    ref.s0h = std::sqrt(sse_h / ref.rh);
    ref.s0v = std::sqrt(sse_v / ref.rv);
    // The plane models' E, N parameters take the horizontal sigma0, their Z shift the vertical one.
    if (model != Model::similarity) {
        for (std::size_t a = 0; a < n; ++a) ref.se[a] *= (u[a] == 2 ? ref.s0v : ref.s0h) / final_s0;
    }
    return ref;
}

TEST(Fit, AgreesWithGaussNewtonOnTheNormalEquations) {
    for (const ModelCase& c : model_cases) {
        SCOPED_TRACE(check::model_name(c.model));
        Site s = site(c.truth, 0.003, false, 11);
        RobustFit r;
        FitChoice choice{c.model, 200, 200, {}};
        check::fit_robustly(s.observations, choice, &r);
        ASSERT_EQ(r.outcome, RobustFit::solved);
        EXPECT_EQ(left_out(r), s.moved);
        long double centroid[3];
        Reference ref = reference_fit(s.observations, r.used, c.model, centroid);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.fit.centroid[k], static_cast<double>(centroid[k]), 1e-9);
        EXPECT_NEAR(r.fit.sigma0, static_cast<double>(ref.s0), 1e-9);
        EXPECT_NEAR(r.fit.sigma0_horizontal, static_cast<double>(ref.s0h), 1e-9);
        EXPECT_NEAR(r.fit.sigma0_vertical, static_cast<double>(ref.s0v), 1e-9);
        EXPECT_NEAR(r.fit.redundancy_horizontal, static_cast<double>(ref.rh), 1e-6);
        EXPECT_NEAR(r.fit.redundancy_vertical, static_cast<double>(ref.rv), 1e-6);
        // Each station's hat block, in the fit and left out: what its normalised residual is made of.
        for (std::size_t i = 0; i < s.observations.size(); ++i) {
            double h[3][3];
            check::hat_block(r.fit, s.observations[i].x, h);
            for (int k = 0; k < 9; ++k) {
                EXPECT_NEAR(h[k / 3][k % 3], static_cast<double>(ref.hat[i][k]), 1e-7) << "station " << i << " " << k;
            }
        }
        std::vector<int> u = unknowns_of(c.model);
        for (std::size_t a = 0; a < u.size(); ++a) {
            int k = u[a];
            const check::Estimate& e = k < 3 ? r.fit.shift[k] : k < 6 ? r.fit.rotation[k - 3] : r.fit.scale;
            EXPECT_NEAR(e.value, static_cast<double>(ref.p[a]), 1e-9) << "unknown " << k;
            EXPECT_NEAR(e.standard_error, static_cast<double>(ref.se[a]), 1e-9) << "unknown " << k;
        }
        Vector full(7, 0);
        for (std::size_t a = 0; a < u.size(); ++a) full[u[a]] = ref.p[a];
        for (const Observation& o : s.observations) {
            long double x[3] = {o.x[0], o.x[1], o.x[2]}, y[3];
            transform(truth_of(full, c.model), centroid, x, y);
            double res[3];
            check::residual(r.fit.transform, o, res);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(res[k], static_cast<double>(y[k] - o.y[k]), 1e-9);
        }
    }
}

// Stations in a line from one: 1, 2 and 0.5 m apart in E, N and Z.
std::vector<Observation> on_a_line_of(const Observation& first, int count) {
    std::vector<Observation> out;
    for (int i = 0; i < count; ++i) {
        Observation o = first;
        double step[3] = {1.0 * i, 2.0 * i, 0.5 * i};
        for (int k = 0; k < 3; ++k) {
            o.x[k] += step[k];
            o.y[k] += step[k];
        }
        out.push_back(o);
    }
    return out;
}

TEST(Fit, TroubleTheLoopAndTheGeometryReport) {
    Site s = site(model_cases[0].truth, 0, false);
    for (Observation& o : s.observations) {
        for (int k = 0; k < 3; ++k) o.y[k] = o.x[k] + 0.001;
    }
    struct Case {
        std::string what;
        std::vector<Observation> obs;
        Model model;
        RobustFit::Outcome outcome;
    };
    std::vector<Observation> two(s.observations.begin(), s.observations.begin() + 2);
    std::vector<Observation> one(s.observations.begin(), s.observations.begin() + 1);
    // Three stations, one moved: two left, and a similarity needs three.
    std::vector<Observation> three(s.observations.begin(), s.observations.begin() + 3);
    three[2].y[1] += 0.2;
    std::vector<Observation> one_place(5, s.observations[0]);
    std::vector<Observation> on_a_line = on_a_line_of(s.observations[0], 5);
    // Five of eight stations moved each its own way: no stable majority.
    std::vector<Observation> scattered(s.observations.begin(), s.observations.begin() + 8);
    for (std::size_t i = 0; i < 5; ++i) scattered[i].y[0] += 0.1 * static_cast<double>(i + 1);
    std::vector<Observation> no_z = s.observations;
    for (Observation& o : no_z) o.vertical = false;
    const std::vector<Case> cases = {
        {"two stations for a similarity", two, Model::similarity, RobustFit::too_few},
        {"two stations for a helmert: no redundancy", two, Model::helmert, RobustFit::solved},
        {"two stations for a rigid", two, Model::rigid, RobustFit::solved},
        {"one station for a rigid", one, Model::rigid, RobustFit::too_few},
        {"all at one place", one_place, Model::helmert, RobustFit::degenerate},
        {"all at one place, a shift", one_place, Model::shift, RobustFit::solved},
        {"on a line, similarity", on_a_line, Model::similarity, RobustFit::degenerate},
        {"on a line, helmert", on_a_line, Model::helmert, RobustFit::solved},
        {"no stable majority", scattered, Model::shift, RobustFit::no_majority},
        {"no elevations, similarity", no_z, Model::similarity, RobustFit::too_few},
        {"too few left once the moved is left out", three, Model::similarity, RobustFit::too_few_left},
    };
    for (const Case& c : cases) {
        RobustFit r;
        check::fit_robustly(c.obs, {c.model, 100, 100, {}}, &r);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
    }
}

TEST(Fit, ThePlaneModelsFitZOnlyWhereBothFilesHoldIt) {
    Truth truth = model_cases[2].truth;
    Site s = site(truth, 0, false);
    for (std::size_t i = 0; i < s.observations.size(); i += 2) s.observations[i].vertical = false;
    RobustFit r;
    check::fit_robustly(s.observations, {Model::helmert, 100, 100, {}}, &r);
    EXPECT_EQ(left_out(r), s.moved);
    EXPECT_TRUE(r.fit.vertical);
    EXPECT_EQ(r.fit.observations, 2 * 37u + 17u);  // Z on the 20 odd stations, 3 of them moved
    EXPECT_NEAR(r.fit.shift[2].value, 0.030, 1e-9);
    for (Observation& o : s.observations) o.vertical = false;
    check::fit_robustly(s.observations, {Model::helmert, 100, 100, {}}, &r);
    EXPECT_FALSE(r.fit.vertical);
    EXPECT_EQ(r.fit.unknowns, 4u);
}

// --- simulated sites, fixed seeds -------------------------------------------

// n stations over 2 km at survey coordinates; SECOND the image of FIRST under
// the truth about the site's middle, with noise of the given deviations in
// each survey, plan and height.
std::vector<Observation> simulated(const Truth& truth, std::size_t n, double plan, double height, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> spread(0, 1);
    std::normal_distribution<double> p(0, plan), h(0, height);
    const long double c[3] = {513000, 4204000, 150};
    std::vector<Observation> obs(n);
    for (Observation& o : obs) {
        long double x[3] = {512000 + 2000 * static_cast<long double>(spread(random)),
                            4203000 + 2000 * static_cast<long double>(spread(random)),
                            120 + 60 * static_cast<long double>(spread(random))};
        long double y[3];
        transform(truth, c, x, y);
        for (int k = 0; k < 3; ++k) {
            double e = k < 2 ? p(random) - p(random) : h(random) - h(random);  // each survey's own
            o.x[k] = static_cast<double>(x[k]);
            o.y[k] = static_cast<double>(y[k]) + e;
        }
        o.horizontal = o.vertical = true;
    }
    return obs;
}

// Moves station i by size metres in plan toward the bearing, and by dz.
void move(Observation& o, double size, double bearing, double dz) {
    o.y[0] += size * std::sin(bearing);
    o.y[1] += size * std::cos(bearing);
    o.y[2] += dz;
}

// The final fit is least squares on the stations it keeps: solved again
// from their sums, it gives the same parameters.
void expect_least_squares_on_the_kept(const std::vector<Observation>& obs, const RobustFit& r, Model model) {
    check::FitSums sums(model, obs[0].x, std::array<double, 3>{0, 0, 0}.data());
    for (std::size_t i = 0; i < obs.size(); ++i) {
        if (r.used[i]) sums.add(obs[i]);
    }
    check::FitResult again;
    ASSERT_EQ(sums.solve(&again), check::FitSums::solved);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(again.shift[k].value, r.fit.shift[k].value, 1e-9);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(again.rotation[k].value, r.fit.rotation[k].value, 1e-6);
    EXPECT_NEAR(again.scale.value, r.fit.scale.value, 1e-6);
}

// 20,000 stations, 10 moved 5 to 30 cm, no tolerance: exactly the movers
// are left out under every model, with plan and height alike and with
// heights 5 times noisier; each sigma0 finds its own component's noise.
TEST(Fit, OnASimulatedSiteWithoutAToleranceExactlyTheMoversAreLeftOut) {
    struct Noise {
        double plan, height;
    };
    for (const ModelCase& c : model_cases) {
        for (Noise noise : {Noise{0.001, 0.001}, Noise{0.001, 0.005}}) {
            SCOPED_TRACE(std::string(check::model_name(c.model)) + ", height noise " + std::to_string(noise.height));
            std::vector<Observation> obs = simulated(c.truth, 20000, noise.plan, noise.height, 5);
            std::mt19937_64 random(6);
            std::uniform_real_distribution<double> size(0.05, 0.30), bearing(0, 6.283185307179586);
            std::vector<std::size_t> movers;
            for (std::size_t k = 0; k < 10; ++k) {
                std::size_t i = 1000 * k + 17 * k + 3;
                double s = size(random);
                // Half move in plan, half in height alone.
                if (k % 2) move(obs[i], s, bearing(random), 0);
                else move(obs[i], 0, 0, k % 4 ? s : -s);
                movers.push_back(i);
            }
            RobustFit r;
            check::fit_robustly(obs, {c.model, {}, {}, {}}, &r);
            ASSERT_EQ(r.outcome, RobustFit::solved);
            EXPECT_EQ(left_out(r), movers);
            EXPECT_NEAR(r.fit.sigma0_horizontal, noise.plan * std::sqrt(2.0), 0.05 * noise.plan);
            EXPECT_NEAR(r.fit.sigma0_vertical, noise.height * std::sqrt(2.0), 0.05 * noise.height);
            // The limits keep the chance of any false alarm over the site at 5 %.
            EXPECT_EQ(r.tests, 40000u);
            EXPECT_NEAR(r.critical_horizontal, -2 * std::log(1 - std::pow(0.95, 1 / 40000.0)), 1e-6);
            for (std::size_t i = 0; i < obs.size(); ++i) EXPECT_EQ(r.test[i] > 1, !r.used[i]) << i;
            expect_least_squares_on_the_kept(obs, r, c.model);
        }
    }
}

// A block of the site that slipped together (one direction, 5 to 30 cm,
// and down; or, once, all of it by 15 cm) is left out with the fit of the
// others, up to 45 % of the stations; the parameters of the rest within 3
// standard errors of the truth. At 60 % no fit holds a majority.
TEST(Fit, ABlockThatMovedTogetherIsLeftOutUpTo45PerCent) {
    for (Model model : {Model::helmert, Model::similarity}) {
        const Truth& truth = model_cases[model == Model::helmert ? 2 : 3].truth;
        for (double share : {0.40, 0.45, 0.60}) {
            SCOPED_TRACE(std::string(check::model_name(model)) + ", block " + std::to_string(share));
            std::vector<Observation> obs = simulated(truth, 20000, 0.001, 0.002, 9);
            // The block: the stations west of the easting that holds the share.
            std::vector<double> eastings;
            for (const Observation& o : obs) eastings.push_back(o.x[0]);
            std::nth_element(eastings.begin(), eastings.begin() + static_cast<std::ptrdiff_t>(share * 20000),
                             eastings.end());
            double edge = eastings[static_cast<std::size_t>(share * 20000)];
            std::mt19937_64 random(10);
            std::uniform_real_distribution<double> size(0.05, 0.30);
            std::vector<std::size_t> block;
            for (std::size_t i = 0; i < obs.size(); ++i) {
                if (obs[i].x[0] >= edge) continue;
                // At 45 % the block also moves as one, 15 cm: a group that fits by itself.
                double s = share == 0.45 && model == Model::similarity ? 0.15 : size(random);
                move(obs[i], s, 2.4, -s / 3);
                block.push_back(i);
            }
            RobustFit r;
            check::fit_robustly(obs, {model, {}, {}, {}}, &r);
            if (share > 0.5) {
                EXPECT_EQ(r.outcome, RobustFit::no_majority) << r.left_out << " left out, sigma0 " << r.fit.sigma0_horizontal << " " << r.fit.sigma0_vertical << " rounds " << r.rounds;
                continue;
            }
            ASSERT_EQ(r.outcome, RobustFit::solved);
            EXPECT_EQ(left_out(r), block);
            // The truth turns about the site's middle; the fit reports the shift of its centroid.
            long double x[3] = {r.fit.centroid[0], r.fit.centroid[1], r.fit.centroid[2]}, y[3];
            const long double middle[3] = {513000, 4204000, 150};
            transform(truth, middle, x, y);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(r.fit.shift[k].value, static_cast<double>(y[k] - x[k]), 3 * r.fit.shift[k].standard_error) << k;
            }
            for (int k = model == Model::helmert ? 2 : 0; k < 3; ++k) {
                EXPECT_NEAR(r.fit.rotation[k].value, static_cast<double>(truth.rotation[k]),
                            3 * r.fit.rotation[k].standard_error) << k;
            }
            EXPECT_NEAR(r.fit.scale.value, static_cast<double>(truth.ppm), 3 * r.fit.scale.standard_error);
        }
    }
}

// With a tolerance, each round tests every station against the new fit: a
// change of the shift that carries a kept station beyond the tolerance
// leaves it out, also when the shift changes sign on the way.
TEST(Fit, AChangeOfTheShiftCarriesAnotherStationBeyondTheTolerance) {
    std::vector<Observation> obs;
    auto add = [&](double de) {
        Observation o{{512000.0 + 10 * obs.size(), 4203000, 100}, {}, true, true};
        for (int k = 0; k < 3; ++k) o.y[k] = o.x[k];
        o.y[0] -= de;  // the residual FIRST minus SECOND in E is de
        obs.push_back(o);
    };
    for (int k = 0; k < 5; ++k) add(0.001);
    for (int k = 0; k < 4; ++k) add(-0.009);
    add(-0.300);  // moved
    add(0.0105);  // within 0.01 of a shift near +0.001, beyond once the shift is -0.0034
    RobustFit r;
    check::fit_robustly(obs, {Model::shift, 100, 100, {}}, &r);
    ASSERT_EQ(r.outcome, RobustFit::solved);
    EXPECT_EQ(left_out(r), (std::vector<std::size_t>{9, 10}));
    EXPECT_NEAR(r.fit.shift[0].value, -(5 * 0.001 - 4 * 0.009) / 9, 1e-9);
}

}  // namespace
