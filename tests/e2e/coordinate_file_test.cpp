// End-to-end tests of reading coordinate files: which records make a
// station, which are passed over, line ends, the end of the file, Ctrl-Z,
// and how coordinate values are read, zero and below being missing.
//
// Each case is a file under test and a plain reference file holding the
// stations the test file should yield, with the same values written plainly.
// A station read right gives a line of zero differences whichever of the two
// files is the first, so every case is run both ways round.
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

// Eleven characters, the width of a difference column in the report. The report is compared as
// text, so the leading blanks count as much as the digits.
const std::string zero = "      .0000";
// Stands in the north column when a station has an easting in both files but a northing in only
// one. As wide as zero, so the columns after it stay in place.
const std::string stars = "***********";

// The usual expected line: the station was found in both files and all three coordinates agree to
// the four decimals shown.
std::string zeros(std::string_view name) { return full_line(name, zero, zero, zero); }

std::string S(std::string_view name) { return station_record(name); }
// Takes the easting first, as the record does, whereas the report prints the north difference
// first. C("1000.0", ".0000", "100.0") therefore lacks its northing, and the stars land in the
// first difference column.
std::string C(std::string_view e, std::string_view n, std::string_view z) { return coordinate_record(e, n, z); }

// One list of lines serves both file orders. A difference other than zero would change its sign
// when the files are swapped, so the expected lines hold only zeros and stars.
struct ReaderCase {
    const char* label;
    std::string tested;               // the file's bytes
    // Also lists stations the tested file must not yield, with the coordinates they would get if
    // the reader took them by mistake. S3 at 1000.9, for example, would then match and add a line
    // to the report. Leave such a station out and the mistake would go unnoticed, because a
    // station found in one file only gives no line.
    std::vector<Station> reference;   // in the order the tested file completes them
    // Stations the reader must drop are simply absent here. An empty list means a report with its
    // heading and no station lines.
    std::vector<std::string> lines;
};

// While a station waits for its coordinates, the next type 1 record is read through the numeric
// fields too. The name 100 reads as a number, so that record is recognised as a new station: S1 is
// dropped and 100 takes the coordinates. ABC does not, so its record is passed over as faulty and
// S1 goes on waiting and takes them. In the record cut short, S1 has only its easting, 1000.5: the
// blank northing gives stars and the blank elevation a line without that column. S2 has no value
// at all and gives no line.
const ReaderCase reader_cases[] = {
    {"alternating station and coordinate records",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2"), C("1000.2", "2000.2", "100.2"), S("S3"),
              C("1000.3", "2000.3", "100.3")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}, {"S3", "1000.3", "2000.3", "100.3"}},
     {zeros("S1"), zeros("S2"), zeros("S3")}},
    {"other record types between a station and its coordinates",
     file_of({S("S1"), columns({{4, "3"}, {10, "9999.0"}, {25, "9999.0"}, {38, "99.0"}}),
              columns({{4, "9"}, {6, "REMARK"}}), columns({{4, "0"}, {10, "8888.0"}}), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"records passed over before a station",
     file_of({C("1000.7", "2000.7", "100.7"), columns({{4, "3"}, {6, "S3"}}), columns({{6, "S0"}}),
              columns({{4, "0"}, {6, "S8"}}), columns({{4, "X"}, {6, "S9"}}), C("1000.9", "2000.9", "100.9"), S("S1"),
              C("1000.1", "2000.1", "100.1")}),
     {{"S3", "1000.9", "2000.9", "100.9"},
      {"S0", "1000.9", "2000.9", "100.9"},
      {"S8", "1000.9", "2000.9", "100.9"},
      {"S9", "1000.9", "2000.9", "100.9"},
      {"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a station record followed by one whose name reads as a number",
     file_of({S("S1"), S("100"), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"100", "1000.1", "2000.1", "100.1"}},
     {zeros("100")}},
    {"a station record followed by one whose name does not read as a number",
     file_of({S("S1"), S("ABC"), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"ABC", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a station record at the end of the file",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a station record followed only by other types",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2"), columns({{4, "3"}}), columns({{4, "4"}})}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a faulty coordinate record is passed over",
     file_of({S("S1"), columns({{4, "2"}, {8, "1000.1234"}, {20, "200X.5"}}), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a letter in column 4 in the coordinate state",
     file_of({S("S1"), columns({{4, "X"}, {10, "9999.0"}}), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a value too large for a double makes the record faulty",
     file_of({S("S1"), C("1E400", "2000.0", "100.0"), C("1000.1", "2000.1", "100.1")}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"a coordinate record cut short",
     file_of({S("S1"), columns({{4, "2"}, {9, "1000.5"}}), S("S2"), columns({{4, "2"}})}),
     {{"S1", "1000.5", "2000.0", "100.0"}, {"S2", "1000.5", "2000.0", "100.0"}},
     {horizontal_line("S1", stars, zero)}},
    {"LF line ends",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2"), C("1000.2", "2000.2", "100.2")}, "\n"),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}},
     {zeros("S1"), zeros("S2")}},
    {"CR LF and LF line ends mixed",
     S("S1") + "\n" + C("1000.1", "2000.1", "100.1") + "\r\n" + S("S2") + "\r\n" + C("1000.2", "2000.2", "100.2") + "\n",
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}},
     {zeros("S1"), zeros("S2")}},
    {"CR-only line ends make one record",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2"), C("1000.2", "2000.2", "100.2")}, "\r"),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}},
     {}},
    {"last line without a line end",
     file_of({S("S1")}) + C("1000.1", "2000.1", "100.1"),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"an empty file", "", {{"S1", "1000.1", "2000.1", "100.1"}}, {}},
    {"Ctrl-Z in column 4 ends the file",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), columns({{4, "\x1a"}, {6, "S2"}}), S("S2"),
              C("1000.2", "2000.2", "100.2")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}},
     {zeros("S1")}},
    {"Ctrl-Z in a numeric field ends the file",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), S("S2"), columns({{4, "2"}, {10, "1000.2"}, {25, "\x1a"}}),
              S("S3"), C("1000.3", "2000.3", "100.3")}),
     {{"S1", "1000.1", "2000.1", "100.1"}, {"S2", "1000.2", "2000.2", "100.2"}, {"S3", "1000.3", "2000.3", "100.3"}},
     {zeros("S1")}},
    {"Ctrl-Z alone on the last line",
     file_of({S("S1"), C("1000.1", "2000.1", "100.1"), "\x1a"}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
    {"Ctrl-Z in a station name is a character of the name",
     file_of({S("A\x1a" "B"), C("1000.1", "2000.1", "100.1")}),
     {{"A\x1a" "B", "1000.1", "2000.1", "100.1"}},
     {zeros("A\x1a" "B")}},
    {"a station name of more than 8 characters",
     file_of({S("LONGNAME99"), C("1000.1", "2000.1", "100.1")}),
     {{"LONGNAME", "1000.1", "2000.1", "100.1"}},
     {zeros("LONGNAME")}},
    {"a tab counts as one column",
     file_of({columns({{2, "\t"}, {4, "1"}, {6, "S1"}}), columns({{1, "\t"}, {4, "2"}, {10, "1000.1"}, {25, "2000.1"},
                                                                  {38, "100.1"}})}),
     {{"S1", "1000.1", "2000.1", "100.1"}},
     {zeros("S1")}},
};

// A number without a point has four implied decimals: 12345678 is 1234.5678, and a lone 5 in
// column 31 is a northing of 0.0005. An exponent applies after that, so 15E2 is 0.0015 times 100,
// or 0.15, while 1.5E3 is 1500. Blanks are dropped before the value is formed: 2000.5 and the 300
// further on in the same field join to 2000.5300, and 1 0 0 becomes 100, then 0.01. The reference
// writes points everywhere, so it does not depend on these rules.
const ReaderCase value_cases[] = {
    {"zero and below are missing",
     file_of({S("E0"), C("0.0", "2000.0", "100.0"), S("ENEG"), C("-12.5", "2000.0", "100.0"), S("EMINUS"),
              C("-", "2000.0", "100.0"), S("EPOINT"), C(".", "2000.0", "100.0"), S("NZERO"), C("1000.0", ".0000", "100.0"),
              S("ZZERO"), C("1000.0", "2000.0", "0"), S("ZNEG"), C("1000.0", "2000.0", "-0.0001"), S("BOTH"),
              C("0", "2000.0", "-5")}),
     {{"E0", "5.0", "2000.0", "100.0"},
      {"ENEG", "5.0", "2000.0", "100.0"},
      {"EMINUS", "5.0", "2000.0", "100.0"},
      {"EPOINT", "5.0", "2000.0", "100.0"},
      {"NZERO", "1000.0", "5.0", "100.0"},
      {"ZZERO", "1000.0", "2000.0", "5.0"},
      {"ZNEG", "1000.0", "2000.0", "5.0"},
      {"BOTH", "5.0", "2000.0", "5.0"}},
     {elevation_line("E0", zero), elevation_line("ENEG", zero), elevation_line("EMINUS", zero),
      elevation_line("EPOINT", zero), full_line("NZERO", stars, zero, zero), horizontal_line("ZZERO", zero, zero),
      horizontal_line("ZNEG", zero, zero)}},
    {"the smallest positive value stays",
     file_of({S("SMALL"), C("0.0001", ".0001", "1"), S("IMPLIED"), C("1", "1", "1")}),
     {{"SMALL", "0.0001", "0.0001", "0.0001"}, {"IMPLIED", "0.0001", "0.0001", "0.0001"}},
     {zeros("SMALL"), zeros("IMPLIED")}},
    {"implied decimals",
     file_of({S("S1"), C("12345678", "20000000", "1000000"), S("S2"), columns({{4, "2"}, {6, "12345678"}, {31, "5"}})}),
     {{"S1", "1234.5678", "2000.0", "100.0"}, {"S2", "1234.5678", "0.0005", "5.0"}},
     {zeros("S1"), horizontal_line("S2", zero, zero)}},
    {"a written point overrides the implied decimals",
     file_of({S("S1"), C("1000.12345", "2000.5", "100.")}),
     {{"S1", "1000.12345", "2000.5", "100.0"}},
     {zeros("S1")}},
    {"commas end the fields",
     file_of({S("S1"), columns({{4, "2"}, {7, "1.5"}, {10, ","}, {11, "2.5"}, {14, ","}, {15, "3.5"}})}),
     {{"S1", "1.5", "2.5", "3.5"}},
     {zeros("S1")}},
    {"blanks inside a field count for nothing",
     file_of({S("S1"), columns({{4, "2"}, {8, "1 000.1234"}, {20, "2000.5"}, {29, "300"}, {34, "1 0 0"}})}),
     {{"S1", "1000.1234", "2000.53", "0.01"}},
     {zeros("S1")}},
    {"exponents",
     file_of({S("X1"), C("1.5E3", "1.5D3", "1.5+3"), S("X2"), C("15E2", "1.5e3", "2.5-1"), S("X3"),
              C("1.5d+3", "+2.5E-1", "1.5E+03")}),
     {{"X1", "1500.0", "1500.0", "1500.0"}, {"X2", "0.15", "1500.0", "0.25"}, {"X3", "1500.0", "0.25", "1500.0"}},
     {zeros("X1"), zeros("X2"), zeros("X3")}},
};


// Both files are written anew for each order, so nothing of the first order is left in them for
// the second. The swap matters because the two files play different parts in a run, and a record
// rule could hold for one and fail for the other.
void run_both_ways(const ReaderCase& c) {
    TempDir dir;
    const std::string reference = coordinate_file(c.reference);
    for (bool tested_first : {true, false}) {
        // The whole table runs inside one test, so this trace is what names the case and the file
        // order in a failure message.
        SCOPED_TRACE(std::string(c.label) + (tested_first ? ", as the first file" : ", as the second file"));
        dir.write("A.XYZ", tested_first ? c.tested : reference);
        dir.write("B.XYZ", tested_first ? reference : c.tested);
        for (const Mode& mode : modes({file_mode, terminal_mode})) {
            SCOPED_TRACE(mode.name);
            expect_report(mode, dir, c.lines);
        }
    }
}

TEST(CoordinateFile, WhichRecordsMakeAStation) {
    for (const ReaderCase& c : reader_cases) run_both_ways(c);
}

// In the first case the easting decides the kind of line. Without it only the elevation is
// compared, even though the northing is there; with it, a missing northing shows as stars. A
// missing elevation leaves the horizontal line, and BOTH, lacking easting and elevation, gives
// none. The reference has 5.0 wherever the tested value is missing, so the gap is on one side
// only.
TEST(CoordinateFile, Values) {
    for (const ReaderCase& c : value_cases) run_both_ways(c);
}

TEST(CoordinateFile, ReadOnlyFilesAreReadNormally) {
    SKIP_UNDER_EMULATOR("runs as another user");
    // Root may write to a file whatever its permission bits say, so a run as root would prove
    // nothing here. Yet only root can start the program as another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    TempDir dir;
    write_sample_files(dir);
    // No write permission for anyone, the owner included: a program that opened its input for
    // reading and writing would be refused. A failed chmod stops the test, which would otherwise
    // pass on ordinary files.
    ASSERT_EQ(::chmod(dir.path("A.XYZ").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.path("B.XYZ").c_str(), 0444), 0);
    // The other user has to create the report R in this folder, so the hand-over comes before the
    // run and names the same user and group as the call below.
    ASSERT_TRUE(dir.give_to(65534, 65534));
    harness::Invocation inv = invocation(file_mode, dir, "A\nB\nR\n");
    inv.as_user = 65534;
    inv.as_group = 65534;
    const harness::Result r = harness::run(inv);
    Screen s(false);
    // Each prompt appears once and no retry message is expected, so both names must be accepted at
    // the first try.
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R"), sample_report);
}

}  // namespace
}  // namespace e2e
