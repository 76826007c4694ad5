// The point-file reader of stadiff-check: each order, with and without a
// header line, commas or blanks, quoting, a byte-order mark, CR LF,
// comments; each kind of line that does not fit, with its line number; and
// the files whose order cannot be known.
#include "check/point_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using check::PointFile;
using check::read_point_file;

// A point as the test writes it: name, E, N, Z, description.
struct Expected {
    std::string name;
    double e, n, z;
    std::string d;
};

// The whole result becomes one text, so a single comparison covers the order, the header flag, the
// points and their line numbers. std::to_string writes six decimals, so coordinates that differ
// only beyond those compare equal.
std::string shown(const PointFile& f) {
    std::string s = "order " + f.order + (f.header ? " (header)" : "") + "\n";
    for (const check::Point& p : f.points) {
        s += "line " + std::to_string(p.line) + ": [" + p.name + "] " + std::to_string(p.east) + " " +
             std::to_string(p.north) + " " + std::to_string(p.elevation) + " [" + p.description + "]\n";
    }
    // Bad lines and trouble add text only when present, so an expected text built from points
    // alone also requires that there were none.
    for (const check::BadLine& b : f.bad) s += "bad line " + std::to_string(b.line) + ": " + b.reason + "\n";
    if (!f.trouble.empty()) s += "trouble: " + f.trouble + "\n";
    return s;
}

// Goes through the overload above, so both sides of a comparison are formatted by the same code.
std::string shown(const std::string& order, bool header, const std::vector<std::pair<std::size_t, Expected>>& points) {
    PointFile f;
    f.order = order;
    f.header = header;
    // The point is filled by position, and Expected holds three doubles: exchanging two of them
    // here would still compile.
    for (const auto& [line, e] : points) f.points.push_back({e.name, e.e, e.n, e.z, e.d, line});
    return shown(f);
}

TEST(PointFile, EachOrderWithAndWithoutAHeader) {
    // East and north differ in value, so swapped columns show up. The 0 elevation of P2 is written
    // in the cases both as 0 and as an empty field.
    const Expected a{"P1", 1000.5, 2000.25, 100.125, ""}, b{"P2", 1001, 2001, 0, ""};
    const Expected ad{"P1", 1000.5, 2000.25, 100.125, "NAIL"}, bd{"P2", 1001, 2001, 0, "KERB TOP"};
    const struct {
        const char* what;
        // Empty columns stand for no --columns, and a header must then give the order. Where the
        // two disagree the header wins: P,E,N,Z with NEZ asked for is read as PENZ.
        std::string bytes, columns;
        std::string expected;
    } cases[] = {
        {"PNEZD by --columns", "P1,2000.25,1000.5,100.125,NAIL\nP2,2001,1001,,KERB TOP\n", "PNEZD",
         shown("PNEZD", false, {{1, ad}, {2, bd}})},
        {"PENZD by --columns", "P1,1000.5,2000.25,100.125,NAIL\nP2,1001,2001,0,KERB TOP\n", "PENZD",
         shown("PENZD", false, {{1, ad}, {2, bd}})},
        {"PNEZ by --columns", "P1,2000.25,1000.5,100.125\nP2,2001,1001,0\n", "PNEZ",
         shown("PNEZ", false, {{1, a}, {2, b}})},
        {"PENZ by --columns", "P1,1000.5,2000.25,100.125\nP2,1001,2001,\n", "PENZ",
         shown("PENZ", false, {{1, a}, {2, b}})},
        {"NEZ: named by number", "2000.25,1000.5,100.125\n2001,1001,0\n", "NEZ",
         shown("NEZ", false, {{1, {"1", 1000.5, 2000.25, 100.125, ""}}, {2, {"2", 1001, 2001, 0, ""}}})},
        {"a header in any case and order", "Name,Easting,Northing,Elevation,Code\nP1,1000.5,2000.25,100.125,NAIL\n",
         "", shown("PENZD", true, {{2, ad}})},
        {"a header of X and Y", "point,x,y,z\nP1,1000.5,2000.25,100.125\n", "", shown("PENZ", true, {{2, a}})},
        {"a header NEZ", "N,E,Z\n2000.25,1000.5,100.125\n", "", shown("NEZ", true, {{2, {"1", 1000.5, 2000.25, 100.125, ""}}})},
        {"a header that --columns names too", "P,N,E,Z\nP1,2000.25,1000.5,100.125\n", "PNEZ",
         shown("PNEZ", true, {{2, a}})},
        {"a header before another --columns", "P,E,N,Z\nP1,1000.5,2000.25,100.125\n", "NEZ",
         shown("PENZ", true, {{2, a}})},
        {"blanks and tabs between fields", "P1  2000.25\t1000.5 100.125   NAIL\n  P2 2001 1001 0 KERB TOP  \n", "PNEZD",
         shown("PNEZD", false, {{1, ad}, {2, bd}})},
        {"a blank-separated header", "P N E Z D\nP1 2000.25 1000.5 100.125 NAIL\n", "", shown("PNEZD", true, {{2, ad}})},
        {"blanks around comma-separated fields", " P1 , 2000.25,1000.5 ,100.125 , NAIL \n", "PNEZD",
         shown("PNEZD", false, {{1, ad}})},
        {"a description left out at the end", "P1,2000.25,1000.5,100.125\n", "PNEZD", shown("PNEZD", false, {{1, a}})},
        {"quoted fields: separator, doubled quote, line end",
         "\"P,1\",2000.25,\"1000.5\",100.125,\"say \"\"hi\"\"\r\nthere\"\nP2,2001,1001,0,x\n", "PNEZD",
         shown("PNEZD", false,
               {{1, {"P,1", 1000.5, 2000.25, 100.125, "say \"hi\"\r\nthere"}}, {3, {"P2", 1001, 2001, 0, "x"}}})},
        {"a byte-order mark, CR LF, blank and comment lines",
         "\xEF\xBB\xBF# exported 2024-03-04\r\n\r\nP,N,E,Z\r\n   \r\n  # a note\r\nP1,2000.25,1000.5,100.125\r\n", "",
         shown("PNEZ", true, {{6, a}})},
        {"CR alone ends a line", "P1,2000.25,1000.5,100.125\rP2,2001,1001,0\r", "PNEZ",
         shown("PNEZ", false, {{1, a}, {2, b}})},
        {"the last line without its end", "P1,2000.25,1000.5,100.125", "PNEZ", shown("PNEZ", false, {{1, a}})},
        {"numbers with sign, exponent, bare point", "P1,+2.00025e3,1000.5,.100125E3\n", "PNEZ",
         shown("PNEZ", false, {{1, a}})},
        {"nothing but comments", "# nothing\n\n", "", "order \n"},
    };
    for (const auto& c : cases) {
        // The 8 is the longest name accepted, in characters.
        EXPECT_EQ(shown(read_point_file(c.bytes, c.columns, 8)), c.expected) << c.what;
    }
}

TEST(PointFile, ALineThatDoesNotFitIsNamedByItsNumber) {
    // Four fields under the five-column order PNEZD: the description may be left out, so this line
    // is read, while 3 or 6 fields are refused.
    const std::string good = "P1,2000,1000,100\n";
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {"P2,2000,1000\n", "3 fields where the order PNEZD has 5"},
        {"P2,2000,1000,100,D,extra\n", "6 fields where the order PNEZD has 5"},
        {"P2\n", "1 field where the order PNEZD has 5"},
        {"P2,20x0,1000,100\n", "N '20x0' is not a number"},
        {"P2,2000,1e999,100\n", "E '1e999' is not a number"},
        {"P2,2000,1000,nan\n", "Z 'nan' is not a number"},
        {"P2,2000,1000,1.5.2\n", "Z '1.5.2' is not a number"},
        {"P2,2000,1000,1e\n", "Z '1e' is not a number"},
        {",2000,1000,100\n", "the name is empty"},
        {"\"P2\"x,2000,1000,100\n", "text after a closing quote"},
        {"\"P2,2000,1000,100\n", "a quote is not closed"},
        {"LONGNAME9,2000,1000,100\n", "the name 'LONGNAME9' is longer than 8 characters"},
    };
    for (const auto& c : cases) {
        PointFile f = read_point_file("# points\n" + good + c.line + good, "PNEZD", 8);
        // ASSERT ends the test here on a mismatch, because the checks below index f.bad[0].
        ASSERT_EQ(f.bad.size(), 1u) << c.line << shown(f);
        EXPECT_EQ(f.bad[0].line, 3u) << c.line;
        EXPECT_EQ(f.bad[0].reason, c.reason) << c.line;
        // The flag must be set for the over-long name and clear for the other reasons; the word
        // "longer" occurs in that one expected reason.
        EXPECT_EQ(f.bad[0].long_name, c.reason.find("longer") != std::string::npos) << c.line;
        // The lines around it are read; an open quote takes the rest of the file.
        EXPECT_EQ(f.points.size(), c.reason == "a quote is not closed" ? 1u : 2u) << c.line;
    }
}

TEST(PointFile, AFileWhoseOrderIsNotKnownIsTrouble) {
    const struct {
        std::string bytes, columns, trouble;
    } cases[] = {
        {"P1,2000,1000,100\n", "",
         "no header line naming the columns (P, N, E, Z, D) and no --columns: the order of its columns is not known"},
        {"Point,Northing,Easting,Elevation,Layer\nP1,2000,1000,100,A\n", "",
         "line 1: the header names a column 'Layer' that is none of P, N, E, Z, D"},
        {"P,N,E,N\n", "", "line 1: the header names column N twice"},
        {"P,N,E\n", "", "line 1: the header names no column Z"},
    };
    for (const auto& c : cases) {
        PointFile f = read_point_file(c.bytes, c.columns, 8);
        // A repeated column is reported ahead of a missing one: P,N,E,N also lacks Z, yet the
        // trouble is the second N.
        EXPECT_EQ(f.trouble, c.trouble) << c.bytes;
        // The first two cases hold a data line, which must not become a point under a guessed
        // order.
        EXPECT_TRUE(f.points.empty()) << c.bytes;
    }
}

TEST(PointFile, ColumnsTakesTheFiveOrders) {
    // Letters are taken in either case and given back as capitals.
    EXPECT_EQ(check::column_order("pnezd"), "PNEZD");
    EXPECT_EQ(check::column_order("NEZ"), "NEZ");
    // Refused are an empty text, one without Z, one with a letter too many, and two whose letters
    // are known but stand in an order outside the five.
    for (const char* no : {"", "PNE", "PZEN", "PNEZDX", "ENZ"}) EXPECT_FALSE(check::column_order(no)) << no;
}

}  // namespace
