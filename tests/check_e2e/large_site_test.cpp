// End-to-end tests of stadiff-check on a site larger than the station
// table's reserved room: the analysis numbers the entries of FIRST through
// the table, wherever they are kept.
#include "check_e2e/check_e2e.h"

#include "harness/coordinate_records.h"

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

}  // namespace
}  // namespace check_e2e
