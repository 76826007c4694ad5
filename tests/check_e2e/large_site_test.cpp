// End-to-end tests of stadiff-check on a site larger than the station
// table's reserved room: the analysis numbers the entries of FIRST through
// the table, wherever they are kept.
#include "check_e2e/check_e2e.h"

#include "harness/coordinate_records.h"

#include <cmath>
#include <random>
#include <set>

namespace check_e2e {
namespace {

using harness::TempDir;

// SECOND is FIRST moved by exactly (+0.5, -0.25) m: the fit takes every
// station, and each is paired with its own name.
TEST(LargeSite, TheFitPairsEachStationWithItsOwnName) {
    constexpr int stations = 100000;  // entries far beyond the first 19000
    std::vector<Written> first, second;
    for (int k = 0; k < stations; ++k) {
        const double e = 500000 + 3.7 * (k % 211) + 0.01 * k, n = 4200000 + 5.3 * (k % 157) + 0.02 * k;
        const std::string name = "S" + std::to_string(k);
        first.push_back({name, harness::four_decimals(e), harness::four_decimals(n), "100.0000"});
        second.push_back({name, harness::four_decimals(e + 0.5), harness::four_decimals(n - 0.25), "100.0000"});
    }
    TempDir dir;
    write_files(dir, first, second);
    harness::Result r = check(dir, {"--fit", "helmert", "--match-radius", "0.5", "--csv", "-", "A", "B"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_LE(r.exit_code, 1) << r.err;
    std::vector<std::string> rows = lines(r.out, "\r\n");
    ASSERT_EQ(rows.size(), stations + 1u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields = lines(rows[i], ",");
        ASSERT_GE(fields.size(), 15u) << rows[i];
        ASSERT_EQ(fields[13], fields[0]) << rows[i];
        ASSERT_EQ(fields[14], "name") << rows[i];
    }
}

// 20,000 stations through files: SECOND the image of FIRST under a Helmert
// (20", +15 ppm, shifts of a decimetre), 1 mm of noise in each survey, 10
// stations moved 5 to 30 cm. Without a tolerance the models that hold the
// transformation leave out exactly the movers, and --list shows them,
// largest test first (each model under its own transformation: the unit
// tests).
TEST(LargeSite, WithoutAToleranceEveryModelLeavesOutExactlyTheMovers) {
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.001);
    const double turn = 20 / 206264.80624709636, m = 1 + 15e-6, ce = 513000, cn = 4204000;
    std::vector<Written> first, second;
    std::set<std::string> movers;
    for (int i = 0; i < 20000; ++i) {
        double e = 512000 + 2000 * u(random), n = 4203000 + 2000 * u(random), z = 120 + 60 * u(random);
        double e2 = ce + 0.12 + m * (std::cos(turn) * (e - ce) - std::sin(turn) * (n - cn));
        double n2 = cn - 0.08 + m * (std::sin(turn) * (e - ce) + std::cos(turn) * (n - cn));
        double z2 = z + 0.03;
        const std::string name = "P" + std::to_string(i);
        if (i % 2000 == 7) {
            double size = 0.05 + 0.25 * u(random), bearing = 6.283 * u(random);
            e2 += size * std::sin(bearing);
            n2 += size * std::cos(bearing);
            movers.insert(name);
        }
        first.push_back({name, harness::four_decimals(e + noise(random)), harness::four_decimals(n + noise(random)),
                         harness::four_decimals(z + noise(random))});
        second.push_back({name, harness::four_decimals(e2 + noise(random)), harness::four_decimals(n2 + noise(random)),
                          harness::four_decimals(z2 + noise(random))});
    }
    TempDir dir;
    write_files(dir, first, second);
    for (const char* model : {"helmert", "similarity", "Similarity"}) {
        harness::Result r = check(dir, {"--fit", model, "--list", "A", "B"});
        EXPECT_EQ(r.exit_code, 0) << model << ": " << r.err;
        std::size_t left = r.out.find("Left out of the fit: 10 stations, largest test first, residuals\n");
        ASSERT_NE(left, std::string::npos) << model << "\n" << r.out.substr(0, 3000);
        // The test and its limits: each of the 40,000 at 1 - 0.95^(1/40000) = 1.28e-6.
        EXPECT_NE(r.out.find("  stations used 19990 of 20000, left out 10 (robust: by the normalised residuals; 5 % "
                             "in all over the site's 40000 tests)\n"
                             "    horizontally: the normalised residual's square beyond 27.13 (chi-square, 2 "
                             "degrees of freedom)\n"
                             "    vertically: the normalised residual's square beyond 23.45 (chi-square, 1 degree "
                             "of freedom)\n"),
                  std::string::npos)
            << model;
        std::vector<std::string> rows = lines(r.out.substr(left), "\n");
        std::set<std::string> listed;
        double last = 1e9;
        for (std::size_t k = 2; k < 12; ++k) {
            listed.insert(rows[k].substr(2, rows[k].find(' ', 2) - 2));
            double size = std::stod(rows[k].substr(rows[k].size() - 11));
            EXPECT_LE(size, last) << rows[k];
            last = size;
        }
        EXPECT_EQ(listed, movers) << model;
    }
}

}  // namespace
}  // namespace check_e2e
