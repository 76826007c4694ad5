// The texts of stadiff-check: differences with the digits of STADIFF's real
// editing, other values without a negative zero, and CSV quoting.
#include "check/csv.h"
#include "check/number_text.h"
#include "records/edit_real.h"

#include "ledger_of.h"
#include "station_of.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using comparison::Station;

// STADIFF's F11.4 field, blanks removed and a 0 put before a bare point.
std::string report_field(double x) {
    char field[11];
    records::edit_real(x, 11, 4, field);
    std::string s(field, 11);
    s.erase(0, s.find_first_not_of(' '));
    // The point can come first or right after a minus sign: ".0123" becomes "0.0123" and "-.0456"
    // becomes "-0.0456".
    std::size_t point = s[0] == '-' ? 1 : 0;
    if (s[point] == '.') s.insert(point, "0");
    return s;
}

TEST(NumberText, DifferencesShowTheDigitsOfTheReport) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0123, "0.0123"},  {-0.0456, "-0.0456"}, {0.0, "0.0000"},     {-0.0, "0.0000"},
        {-0.00003, "0.0000"}, {-0.00007, "-0.0001"}, {0.00035, "0.0004"}, {9.99996, "10.0000"},
        {-123456.7, "-123456.7000"}, {999999.99996, "1000000.0000"},
        // From 10^17 on the text fills, then outgrows, the first field tried.
        {1e17, "100000000000000000.0000"}, {-1e17, "-100000000000000000.0000"},
        {1.5e18, "1500000000000000000.0000"}, {-1.5e18, "-1500000000000000000.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check::difference_text(c.x).view(), c.text) << c.x;
        // A value too wide for 11 characters fills the field with asterisks and leaves nothing to
        // compare: -123456.7000 needs 12. Such values are checked against the literal text alone.
        if (report_field(c.x)[0] != '*') {
            EXPECT_EQ(check::difference_text(c.x).view(), report_field(c.x)) << c.x;
        }
    }
}

TEST(NumberText, EveryDoubleFits) {
    std::string huge(check::difference_text(1.7e308).view());
    // 1.7e308 has 309 digits before the point, then come the point and four decimals: 314
    // characters.
    EXPECT_EQ(huge.size(), 309u + 5u);
    EXPECT_EQ(huge.substr(0, 17), "17000000000000000");
    EXPECT_EQ(huge.substr(huge.size() - 5), ".0000");
    EXPECT_EQ(check::difference_text(-1e300).view().substr(0, 2), "-1");
}

TEST(NumberText, HundredthsAgreeWithTheGeneralConversionAwayFromTies) {
    // None of these is a tie in hundredths; 123456.785001 lies just above one. Counted in
    // hundredths, 1e16 is 1e18, which fits a 64-bit integer, and -3e20 is -3e22, which does not.
    for (long double x : {0.0L, -0.0L, 0.004L, -0.004L, 0.006L, -0.006L, 1.234L, -1.236L, 999.999L, 123456.785001L,
                          -42.0L, 1e16L, -3e20L}) {
        EXPECT_EQ(check::hundredths_text(x).view(), check::decimal_text(x, 2).view()) << static_cast<double>(x);
    }
    // 0.125 is exact in binary and so a true tie; rounding to the even digit would give 0.12.
    EXPECT_EQ(check::hundredths_text(0.125L).view(), "0.13") << "a tie away from 0";
}

TEST(NumberText, OtherValuesRoundWithoutANegativeZero) {
    // Without a second argument four decimals are written. -0.00001 rounds to zero and loses its
    // sign, while -0.00006 rounds to -0.0001 and keeps it.
    EXPECT_EQ(check::decimal_text(-0.00001L).view(), "0.0000");
    EXPECT_EQ(check::decimal_text(-0.00006L).view(), "-0.0001");
    EXPECT_EQ(check::decimal_text(2.5L).view(), "2.5000");
    EXPECT_EQ(check::decimal_text(512300.0L, 0).view(), "512300");
}


std::string csv_of(const comparison::StationTable& first, const comparison::StationTable& second,
                   const check::Tolerances& tolerances) {
    LedgerOf run(first, second, tolerances);
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return "no temporary file";
    check::write_csv(f, run.inputs());
    // C streams need a repositioning between writing and reading. std::tmpfile opens in binary
    // mode, so CR LF comes back as written.
    std::rewind(f);
    std::string text;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST(Csv, QuotesNamesThatNeedItAndLeavesMissingValuesEmpty) {
    comparison::StationTable first, second;
    first.add(station("A,\"B", 10, 20, 30));
    first.add(station(" LEAD", 10, 20, check::missing));
    first.add(station("LOW", 500000.1234, 4200000.5, -12.5));  // an elevation below 0 read as a value
    first.add(station("ONLY1", 1, 1, 1));
    second.add(station("A,\"B", 9.5, 20.25, 30));
    second.add(station(" LEAD", check::missing, 20, 5));
    second.add(station("LOW", 500000.1234, 4200000.5, -12.4));
    second.add(station("ONLY2", 1, 1, 1));
    // The first name differs by 0.5 east and -0.25 north, and sqrt(0.3125) = 0.5590 is beyond 0.3.
    // LEAD lacks an easting, so dE and horizontal both stay empty. The second tolerance is unset,
    // and LOW's dZ of -0.1000 leaves the beyond column empty.
    EXPECT_EQ(csv_of(first, second, {check::Length::parse("0.3"), std::nullopt}),
              "name,status,dN,dE,dZ,horizontal,beyond,first_E,first_N,first_Z,second_E,second_N,second_Z\r\n"
              "\"A,\"\"B\",compared,-0.2500,0.5000,0.0000,0.5590,horizontal,10.0000,20.0000,30.0000,9.5000,20.2500,30.0000\r\n"
              " LEAD,compared,0.0000,,,,,10.0000,20.0000,,,20.0000,5.0000\r\n"
              "LOW,compared,0.0000,0.0000,-0.1000,0.0000,,500000.1234,4200000.5000,-12.5000,500000.1234,4200000.5000,-12.4000\r\n"
              "ONLY2,only-second,,,,,,,,,1.0000,1.0000,1.0000\r\n"
              "ONLY1,only-first,,,,,,1.0000,1.0000,1.0000,,,\r\n");
}

// A name that a spreadsheet would evaluate is written with a ' in front.
TEST(Csv, NamesThatLookLikeFormulasAreGuarded) {
    // The first character decides, so A=1 and 1-2 stay as they are. The ' goes inside the quotes
    // when a comma or CR calls for them.
    const struct {
        const char* name;
        const char* field;
    } cases[] = {
        {"=1+1", "'=1+1"},     {"+A1", "'+A1"},   {"-2", "'-2"},         {"@SUM", "'@SUM"},
        {"\tTAB", "'\tTAB"}, {"\rCR", "\"'\rCR\""}, {"=A,B", "\"'=A,B\""}, {"A=1", "A=1"},
        {"1-2", "1-2"},
    };
    for (const auto& c : cases) {
        comparison::StationTable first, second;
        first.add(station("X", 1, 1, 1));
        second.add(station(c.name, 1, 1, 1));
        std::string text = csv_of(first, second, {});
        std::string row = text.substr(text.find("\r\n") + 2);
        // Cutting at the status and not at the first comma keeps a quoted name such as =A,B whole.
        // The only-second row comes before the only-first row of X.
        EXPECT_EQ(row.substr(0, row.find(",only-second")), c.field) << c.name;
    }
}

}  // namespace
