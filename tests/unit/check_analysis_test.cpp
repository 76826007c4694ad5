// stadiff-check's analysis modules: matching by position (against a search
// of all pairs), significance on simulated noise, tolerance bands and
// percentiles.
#include "check/analysis/bands.h"
#include "check/analysis/chi_square.h"
#include "check/analysis/position_match.h"
#include "check/analysis/significance.h"
#include "check/analysis/tenths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using check::Place;
using check::PositionMatches;
using check::Radius;

// Tests the analysis functions in two ways: on small tables worked out by hand, mostly at the very
// edge of a limit, and on random data whose outcome is known from a plain search or from
// probability. Coordinates and standard deviations are in metres, but radii, differences and
// tolerances are in tenths of a millimetre, so a movement passes through tenths() or
// tenths_distance() before it is judged. The generators have fixed seeds, so a failing run can be
// repeated.
std::vector<std::pair<std::size_t, std::size_t>> pairs_of(const PositionMatches& m) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& p : m.pairs) out.emplace_back(p.first, p.second);
    return out;
}

// Both results name places by their index. A pair is (index in first, index in second); an
// ambiguous entry is an index in first with its candidates in second. The vectors are compared as
// they are, so the order counts too: ascending by the index in first.
struct PositionCase {
    std::string what;
    std::vector<Place> first, second;
    Radius radius;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> ambiguous;
};

// A pair needs each place to be the other's only candidate; being nearest is not enough. In the
// third case the second survey's place lies 0.4 m from one station and 0.05 m from the other, both
// within 0.5 m, so neither is paired and both are reported as ambiguous.
TEST(PositionMatch, UniqueMutualPairsOnly) {
    // 5000 tenths of a millimetre are 0.5 m, and the empty second member sets no vertical limit.
    // With one set, a place without elevation matches nothing.
    const Radius half{5000, {}};
    // The radius itself still belongs inside: offsets of 0.3 and 0.4 m give exactly 0.5 m and
    // pair, while 0.3 and 0.4001 m give 0.50008 m and do not.
    const std::vector<PositionCase> cases = {
        {"two renamed stations",
         {{1000, 2000, 100, true}, {1100, 2000, 100, true}},
         {{1100.0, 2000.3, 100, true}, {1000.02, 2000.01, 100, true}},
         half, {{0, 1}, {1, 0}}, {}},
        {"two candidates within the radius: ambiguous",
         {{1000, 2000, 100, true}},
         {{1000.1, 2000, 100, true}, {999.9, 2000, 100, true}},
         half, {}, {{0, {0, 1}}}},
        {"nearest to one that prefers another",
         {{1000, 2000, 100, true}, {1000.45, 2000, 100, true}},
         {{1000.4, 2000, 100, true}},
         half, {}, {{0, {0}}, {1, {0}}}},
        {"beyond the radius",
         {{1000, 2000, 100, true}},
         {{1000.3, 2000.4001, 100, true}},
         half, {}, {}},
        {"on the radius as shown, across a cell's edge",
         {{1000.00001, 2000, 100, true}},
         {{999.50004, 2000, 100, true}},
         half, {{0, 0}}, {}},
        {"on the radius at 3 4 5",
         {{1000, 2000, 100, true}},
         {{1000.3, 2000.4, 100, true}},
         half, {{0, 0}}, {}},
        {"beyond the vertical radius",
         {{1000, 2000, 100, true}},
         {{1000.1, 2000, 100.3, true}},
         Radius{5000, 2000}, {}, {}},
        {"within the vertical radius",
         {{1000, 2000, 100, true}},
         {{1000.1, 2000, 100.2, true}},
         Radius{5000, 2000}, {{0, 0}}, {}},
        {"no elevation, a vertical radius",
         {{1000, 2000, 100, false}},
         {{1000.1, 2000, 100, true}},
         Radius{5000, 2000}, {}, {}},
        {"no elevation, no vertical radius",
         {{1000, 2000, 100, false}},
         {{1000.1, 2000, 100, true}},
         half, {{0, 0}}, {}},
        {"none at all", {}, {{1, 2, 3, true}}, half, {}, {}},
    };
    for (const PositionCase& c : cases) {
        PositionMatches m;
        check::match_by_position(c.first, c.second, c.radius, &m);
        EXPECT_EQ(pairs_of(m), c.pairs) << c.what;
        std::vector<std::pair<std::size_t, std::vector<std::size_t>>> ambiguous;
        for (const auto& a : m.ambiguous) ambiguous.emplace_back(a.first, a.seconds);
        EXPECT_EQ(ambiguous, c.ambiguous) << c.what;
    }
}

// Dense random places, many within the radius of several others: the grid
// finds what a search of all pairs finds.
TEST(PositionMatch, TheGridAgreesWithASearchOfAllPairs) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> spread(0, 40);
        std::uniform_real_distribution<double> near(-0.6, 0.6);
        std::vector<Place> first, second;
        for (int i = 0; i < 1500; ++i) {
            Place p{512000 + spread(random), 4203000 + spread(random), 100, true};
            first.push_back(p);
            // Every third place gets no partner. The others get one shifted by up to 0.6 m along
            // each axis, so some partners fall outside the 0.5 m radius.
            if (i % 3 != 0) second.push_back({p.e + near(random), p.n + near(random), 100, true});
        }
        Radius radius{5000, {}};
        PositionMatches m;
        check::match_by_position(first, second, radius, &m);
        std::vector<std::pair<std::size_t, std::size_t>> expected;
        for (std::size_t i = 0; i < first.size(); ++i) {
            std::size_t found = 0, only = 0;
            for (std::size_t j = 0; j < second.size(); ++j) {
                // only keeps the last hit, which is the single candidate just when found ends at
                // 1.
                if (check::within(first[i], second[j], radius)) ++found, only = j;
            }
            if (found != 1) continue;
            std::size_t back = 0;
            // The same question from the other side: how many places of first reach this
            // candidate. Place i is one of them, so a count of 1 means that there is no rival.
            for (std::size_t k = 0; k < first.size(); ++k) back += check::within(first[k], second[only], radius);
            if (back == 1) expected.emplace_back(i, only);
        }
        EXPECT_EQ(pairs_of(m), expected) << "seed " << seed;
        // Guards against an empty agreement: the data must yield many clear pairs and some
        // ambiguous places, or the comparison above would prove little.
        EXPECT_GT(expected.size(), 50u);
        EXPECT_FALSE(m.ambiguous.empty());
    }
}

// Differences of two surveys, each coordinate with standard deviation S:
// about 5 % of the stations are flagged, one decision per station, whether
// it has both components or one; a movement of 10 S always is.
TEST(Significance, FivePerCentOfNoiseAndEveryTenSigmaMovement) {
    const check::Sigma sigma{0.005, 0.008};
    for (unsigned seed : {11u, 12u, 13u}) {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> h(0, sigma.horizontal), v(0, sigma.vertical);
        std::uniform_real_distribution<double> direction(0, 6.283185307179586);
        const int n = 20000;
        int both = 0, plan = 0, height = 0, moved_h = 0, moved_v = 0;
        for (int i = 0; i < n; ++i) {
            // Each difference is taken between two independent readings, so its standard deviation
            // is sqrt 2 times that of one coordinate.
            double dn = h(random) - h(random), de = h(random) - h(random), dz = v(random) - v(random);
            double d = check::tenths_distance(dn, de), z = std::fabs(check::tenths(dz));
            // The result is a set of bits, 1 for the distance in plan and 2 for the elevation; any
            // bit flags the station. A component of -1 is absent, which leaves the whole 5 % to
            // the other one.
            both += check::significant_components(d, z, sigma) != 0;
            plan += check::significant_components(d, -1, sigma) != 0;
            height += check::significant_components(-1, z, sigma) != 0;
            // The movement points in a random direction in plan, and up or down by turns. The
            // limit in plan beside an elevation is about 3.83 sigma, so only noise of more than
            // 6.1 sigma straight against the movement could hide it.
            double a = direction(random);
            double mn = dn + 10 * sigma.horizontal * std::cos(a), me = de + 10 * sigma.horizontal * std::sin(a);
            double mz = dz + (i % 2 ? 10 : -10) * sigma.vertical;
            moved_h += check::significant_components(check::tenths_distance(mn, me), z, sigma) & 1;
            moved_v += (check::significant_components(d, std::fabs(check::tenths(mz)), sigma) & 2) != 0;
        }
        // With 20000 stations the share of 5 % itself scatters by about 0.0015, so the margin of
        // 0.006 is nearly four standard deviations.
        EXPECT_NEAR(both / double(n), 0.05, 0.006) << "seed " << seed;
        EXPECT_NEAR(plan / double(n), 0.05, 0.006) << "seed " << seed;
        EXPECT_NEAR(height / double(n), 0.05, 0.006) << "seed " << seed;
        EXPECT_EQ(moved_h, n) << "seed " << seed;
        EXPECT_EQ(moved_v, n) << "seed " << seed;
    }
}

TEST(Significance, TheLimitsAsShown) {
    const check::Sigma s{0.005, 0.010};
    struct Case {
        double distance, elevation;
        // The bits add up, so 3 means both components. An elevation of 0 is present, unlike -1,
        // and raises the limit in plan: a distance of 174 is flagged alone, but 191 beside an
        // elevation of 0 is not. Two tests at 2.53 % each together give 1 - 0.9747 squared, about
        // 5 %.
        unsigned which;
    };
    // Alone at 5 %: sqrt(2 * 5.991) * 0.005 = 0.017307 m, 1.960 * sqrt 2 * 0.010 = 0.027719 m.
    // Together at 2.53 % each: sqrt(2 * 7.352) * 0.005 = 0.019173 m, 2.2365 * sqrt 2 * 0.010 = 0.031629 m.
    const std::vector<Case> cases = {
        {173, -1, 0}, {174, -1, 1}, {-1, 277, 0}, {-1, 278, 2},
        {191, 0, 0}, {192, 0, 1}, {0, 316, 0}, {0, 317, 2}, {192, 317, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::significant_components(c.distance, c.elevation, s), c.which) << c.distance << " " << c.elevation;
    }
}

// The variance factor on noise of known sigma: the true sigma accepted, one
// 2 times too small (or large) rejected, at a site's redundancy.
TEST(Significance, TheGlobalTestOfTheVarianceFactor) {
    // The residuals are differences of two coordinates, hence sqrt 2 times sigma, while
    // test_variance is given the sigma of a single coordinate.
    const double sigma = 0.003, residual = sigma * std::sqrt(2.0);
    for (double redundancy : {10.0, 46.0, 1000.0, 2e6}) {
        std::mt19937_64 random(static_cast<unsigned>(redundancy));
        std::normal_distribution<double> noise(0, residual);
        double sum = 0;
        // At most 100000 values are drawn, even for a redundancy of 2e6, so the sum is divided by
        // the number drawn and not by the redundancy.
        for (int k = 0; k < static_cast<int>(std::min(redundancy, 1e5)); ++k) sum += std::pow(noise(random), 2);
        double sigma0 = std::sqrt(sum / std::min(redundancy, 1e5));
        EXPECT_EQ(check::test_variance(sigma0, redundancy, sigma).verdict, check::VarianceTest::accepted) << redundancy;
        EXPECT_NEAR(check::test_variance(sigma0, redundancy, sigma).ratio, 1, 0.5);
        // Halving the assumed sigma makes the same residuals look twice as large as expected, and
        // doubling it makes them look half as large.
        EXPECT_EQ(check::test_variance(sigma0, redundancy, sigma / 2).verdict, check::VarianceTest::too_large) << redundancy;
        EXPECT_EQ(check::test_variance(sigma0, redundancy, sigma * 2).verdict, check::VarianceTest::too_small) << redundancy;
    }
}

// The limits against tables of chi-square.
TEST(Significance, ChiSquareLimits) {
    // With one degree of freedom the limit is the square of the normal one, 1.960 squared; with
    // two it is -2 ln 0.05 = 5.991.
    EXPECT_NEAR(check::chi_square_1_beyond(0.05), 3.841, 0.001);
    EXPECT_NEAR(check::chi_square_2_beyond(0.05), 5.991, 0.001);
    EXPECT_NEAR(check::chi_square_1_beyond(1e-6), 23.928, 0.001);
    // Here the second argument is the share below the limit, whereas the functions above take the
    // share beyond it.
    EXPECT_NEAR(check::chi_square_quantile(10, 0.975), 20.483, 0.05);
    EXPECT_NEAR(check::chi_square_quantile(10, 0.025), 3.247, 0.05);
    EXPECT_NEAR(check::chi_square_quantile(100, 0.975), 129.561, 0.1);
    // 5 % over a million tests: each at 5.13e-8.
    EXPECT_NEAR(check::sidak_level(0.05, 1000000), 5.129e-8, 1e-11);
}

TEST(Bands, TheBoundsBelongToTheLowerBand) {
    struct Case {
        double value, tolerance;
        int band;  // 0 within, 1 up to twice, 2 beyond twice
    };
    // The sign does not matter, so -100 is within 100. With a tolerance of 0 twice the tolerance
    // is 0 as well: the middle band vanishes and 1 goes straight to the last.
    const std::vector<Case> cases = {
        {0, 100, 0}, {100, 100, 0}, {-100, 100, 0}, {101, 100, 1}, {200, 100, 1},
        {201, 100, 2}, {0, 0, 0}, {1, 0, 2},
    };
    // 0.01005 m: shown values above 100 tenths are beyond, above 201 beyond twice.
    check::Bands odd{100, 201};
    // The second bound is 201 and not 2 * 100, because doubling comes before the cut to whole
    // tenths. So 100 is within, 101 and 201 are up to twice, and 202 is beyond.
    for (double v : {100.0, 101.0, 201.0, 202.0}) odd.add(odd.band_of(v));
    EXPECT_EQ(odd.within, 1u);
    EXPECT_EQ(odd.up_to_twice, 2u);
    EXPECT_EQ(odd.beyond_twice, 1u);
    for (const Case& c : cases) {
        check::Bands b{c.tolerance, 2 * c.tolerance};
        b.add(b.band_of(c.value));
        std::size_t got[3] = {b.within, b.up_to_twice, b.beyond_twice};
        // The expected band must hold the value, and the total of 1 below then shows that no other
        // band counted it too.
        EXPECT_EQ(got[c.band], 1u) << c.value << " at " << c.tolerance;
        EXPECT_EQ(b.count(), 1u);
    }
}

TEST(Bands, PercentilesByNearestRank) {
    std::vector<double> hundred;
    // Filled from 100 down to 1, so the right answer cannot come from reading the input in its
    // given order.
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    EXPECT_EQ(check::percentile(hundred, 50), 50);
    EXPECT_EQ(check::percentile(hundred, 95), 95);
    // The rank is the share of the count, rounded up: 50 % of 3 is 1.5, which takes the 2nd
    // smallest, and 95 % is 2.85, which takes the 3rd.
    std::vector<double> three = {3, 1, 2};
    EXPECT_EQ(check::percentile(three, 50), 2);
    EXPECT_EQ(check::percentile(three, 95), 3);
    std::vector<double> one = {7};
    EXPECT_EQ(check::percentile(one, 50), 7);
    std::vector<double> twenty(20, 0);
    // 95 % of 20 is exactly 19, so the answer is the last zero. A product a hair above 19, rounded
    // up, would pick the 9 instead.
    twenty[19] = 9;
    EXPECT_EQ(check::percentile(twenty, 95), 0) << "the 19th of 20";
}

}  // namespace
