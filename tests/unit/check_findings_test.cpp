// stadiff-check's statistics and findings: Welford's summary against values
// computed here by the two-pass textbook route, the counts of stations in
// one file or repeated, and the stations beyond tolerance in their order.
#include "check/findings.h"
#include "check/ledger.h"
#include "check/number_text.h"
#include "check/statistics.h"

#include "ledger_of.h"
#include "station_of.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using check::Findings;
using check::Summary;
using comparison::Station;
using comparison::StationTable;

constexpr double missing = check::missing;

// Tolerances as written on the command line; nullptr for none.
check::Tolerances tolerances(const char* horizontal, const char* vertical) {
    check::Tolerances t;
    if (horizontal) t.horizontal = check::Length::parse(horizontal);
    if (vertical) t.vertical = check::Length::parse(vertical);
    return t;
}


struct Reference {
    double mean, sd, rms, largest;
};

// Two passes over the values, exact enough for these small sets.
Reference reference(const std::vector<double>& v) {
    double sum = 0, squares = 0, largest = 0;
    for (double x : v) {
        sum += x;
        squares += x * x;
        if (std::fabs(x) > std::fabs(largest)) largest = x;
    }
    double mean = sum / v.size(), deviations = 0;
    for (double x : v) deviations += (x - mean) * (x - mean);
    return {mean, v.size() > 1 ? std::sqrt(deviations / (v.size() - 1)) : 0.0, std::sqrt(squares / v.size()),
            largest};
}

void expect_summary(const Summary& s, const std::vector<double>& values, const char* what) {
    Reference r = reference(values);
    ASSERT_EQ(s.count(), values.size()) << what;
    EXPECT_NEAR(static_cast<double>(s.mean()), r.mean, 1e-12) << what;
    EXPECT_NEAR(static_cast<double>(s.standard_deviation()), r.sd, 1e-12) << what;
    EXPECT_NEAR(static_cast<double>(s.rms()), r.rms, 1e-12) << what;
    EXPECT_NEAR(static_cast<double>(s.largest()), r.largest, 1e-12) << what;
}

TEST(Summary, AgreesWithTheTwoPassValues) {
    const std::vector<std::vector<double>> cases = {
        {1, 2, 3, 4},
        {0.0123, -0.0456, 0.001, 0.5, -0.5},
        {-0.5},                    // a single value: no spread, RMS is its size
        {0.003, 0.003, 0.003},     // no spread
        {-2, 1, 2},                // the largest in magnitude is the first of -2 and 2
    };
    for (const auto& values : cases) {
        Summary s;
        for (std::size_t i = 0; i < values.size(); ++i) s.add(values[i], i);
        expect_summary(s, values, std::to_string(values.size()).c_str());
    }
}

TEST(Summary, KnowsWhereTheLargestFirstOccurs) {
    Summary s;
    for (double x : {0.1, -0.3, 0.3, 0.2}) s.add(x, static_cast<std::size_t>(x * 100 + 50));
    EXPECT_EQ(s.largest(), static_cast<long double>(-0.3));
    EXPECT_EQ(s.largest_at(), static_cast<std::size_t>(-0.3 * 100 + 50));
}

TEST(Summary, StaysExactFarFromZeroWhereTheSumOfSquaresFails) {
    Summary s;
    for (int k = 1; k <= 3; ++k) s.add(1e15 + k, 0);
    EXPECT_EQ(s.mean(), 1e15L + 2);
    EXPECT_EQ(s.standard_deviation(), 1.0L);
    // The textbook route in double loses every digit here.
    double sum = 0, squares = 0;
    for (int k = 1; k <= 3; ++k) sum += 1e15 + k, squares += (1e15 + k) * (1e15 + k);
    EXPECT_NE((squares - sum * sum / 3) / 2, 1.0);
}

TEST(Summary, SquaresOfTheLargestDifferencesStayFinite) {
    Summary s;
    s.add(1e300, 0);
    s.add(-1e300, 1);
    EXPECT_TRUE(std::isfinite(s.rms()));
    EXPECT_NEAR(static_cast<double>(s.rms() / 1e300L), 1.0, 1e-12);
}

// FIRST: A, B, C (no elevation), D (only here), A again.
// SECOND: A, B, C, E (only here), B again.
struct Tables {
    StationTable first, second;
    Tables() {
        first.add(station("A", 100, 200, 10));
        first.add(station("B", 100, 200, 10));
        first.add(station("C", 100, 200, missing));
        first.add(station("D", 100, 200, 10));
        first.add(station("A", 900, 900, 90));
        second.add(station("A", 99.99, 200.02, 10.005));
        second.add(station("B", 100.03, 199.96, 9.99));
        second.add(station("C", 100, 200.01, 5));
        second.add(station("E", 1, 1, 1));
        second.add(station("B", 100, 200, 10));
    }
};

TEST(Findings, CountsAndStatisticsFollowTheFirstStationOfEachName) {
    Tables t;
    LedgerOf run(t.first, t.second, {});
    const Findings& f = run.findings;
    EXPECT_EQ(f.counts.first, 5u);
    EXPECT_EQ(f.counts.second, 5u);
    EXPECT_EQ(f.counts.compared, 4u);
    EXPECT_EQ(f.counts.only_first, 1u);
    EXPECT_EQ(f.counts.only_second, 1u);
    EXPECT_EQ(f.counts.repeated_first, 1u);
    EXPECT_EQ(f.counts.repeated_second, 1u);
    expect_summary(f.north, {200 - 200.02, 200 - 199.96, 200 - 200.01, 0}, "north");
    expect_summary(f.east, {100 - 99.99, 100 - 100.03, 0, 0}, "east");
    expect_summary(f.elevation, {10 - 10.005, 10 - 9.99, 0}, "elevation: C has none");
    // Each distance from dN and dE as shown, itself at 4 decimals.
    expect_summary(f.distance, {0.0224, 0.05, 0.01, 0}, "horizontal");
    EXPECT_EQ(f.east.largest_at(), 1u) << "the row of SECOND's B";
    EXPECT_TRUE(f.beyond.empty()) << "no tolerance, nothing beyond";
}

// A row per station of both files: SECOND's in its order, then FIRST's not
// compared in its order, the later A of FIRST among them.
TEST(Ledger, ARowForEveryStationOfBothFiles) {
    Tables t;
    LedgerOf run(t.first, t.second, {});
    using check::Matched;
    using check::no_entry;
    const struct {
        check::Entry first, second;
        Matched matched;
    } rows[] = {
        {0, 0, Matched::by_name},       {1, 1, Matched::by_name},      {2, 2, Matched::by_name},
        {no_entry, 3, Matched::only_second}, {1, 4, Matched::by_name}, {3, no_entry, Matched::only_first},
        {4, no_entry, Matched::not_compared},
    };
    ASSERT_EQ(run.ledger.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(run.ledger[i].first, rows[i].first) << i;
        EXPECT_EQ(run.ledger[i].second, rows[i].second) << i;
        EXPECT_EQ(run.ledger[i].matched, rows[i].matched) << i;
    }
    EXPECT_EQ(run.ledger.row_of_first(1), 1u) << "B's first row";
    EXPECT_EQ(run.ledger.first_names.repeated.size(), 1u);
    EXPECT_EQ(run.ledger.first_names.repeated[0].times, 2u);
    EXPECT_EQ(run.ledger.second_names.only.size(), 1u);
}

TEST(Findings, StationsBeyondToleranceComeLargestFirst) {
    struct Case {
        check::Tolerances tolerances;
        std::vector<std::pair<std::size_t, unsigned>> beyond;  // row (entry of SECOND), what it breaks
    };
    using check::horizontal;
    using check::vertical;
    const Case cases[] = {
        {tolerances("0.03", "0.008"), {{1, horizontal | vertical}}},
        {tolerances(nullptr, "0.004"), {{1, vertical}, {0, vertical}}},
        {tolerances("0.01", nullptr), {{1, horizontal}, {0, horizontal}}},  // C's 0.01 is not beyond 0.01
        {tolerances("0", "0"), {{1, horizontal | vertical}, {0, horizontal | vertical}, {2, horizontal}}},
        {tolerances("1", "1"), {}},
    };
    Tables t;
    for (const Case& c : cases) {
        LedgerOf run(t.first, t.second, c.tolerances);
        const Findings& f = run.findings;
        ASSERT_EQ(f.beyond.size(), c.beyond.size());
        for (std::size_t i = 0; i < c.beyond.size(); ++i) {
            EXPECT_EQ(f.beyond[i], c.beyond[i].first) << i;
            EXPECT_EQ(run.ledger[f.beyond[i]].broken, c.beyond[i].second) << i;
        }
    }
}

// The horizontal distance from dN and dE as shown, rounded to 4 decimals:
// exact in whole units under 100 km, computed beyond, the same where they meet.
TEST(Findings, TheHorizontalDistanceOfTheShownDifferences) {
    const struct {
        double dn, de;
        const char* distance;
    } cases[] = {
        {0.0030, 0.0040, "0.0050"},          {0.0001, 0.0001, "0.0001"},
        {0.0071, 0.0071, "0.0100"},          {-0.0060, 0.0080, "0.0100"},
        {0.0, 0.0, "0.0000"},                {-12345.6789, 98765.4321, "99534.0463"},
        {99999.9999, 99999.9999, "141421.3561"}, {100000.0, -100000.0, "141421.3562"},
        {-700000.25, 0.0, "700000.2500"},
    };
    for (const auto& c : cases) {
        StationTable first, second;
        first.add(station("P", 200000 + c.de, 3000000 + c.dn, 10));
        second.add(station("P", 200000, 3000000, 10));
        check::Values v = check::values_of(first[0], second[0]);
        ASSERT_TRUE(v.has_distance());
        EXPECT_EQ(check::distance_text(v).view(), c.distance) << c.dn << " " << c.de;
        EXPECT_EQ(check::decimal_text(v.distance_value()).view(), c.distance) << "the number shows as the text";
    }
}

TEST(Findings, NoStationAtAllGivesEmptySummaries) {
    StationTable first, second;
    LedgerOf run(first, second, tolerances("0.01", "0.01"));
    const Findings& f = run.findings;
    EXPECT_EQ(f.counts.compared, 0u);
    EXPECT_EQ(f.north.count(), 0u);
    EXPECT_EQ(f.distance.rms(), 0.0L);
}

}  // namespace
