// Record input from files: the fields under the coordinate-file layouts,
// the statuses and where each leaves the unit, line ends, the end of the
// file and the step back; the scans of advances and character fields that
// look at eight bytes at once.
#include "records/input.h"

#include "records/field_scan.h"

#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "scratch.h"
#include "tests/harness/coordinate_records.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace {

using records::Status;

// An advance or a character field read as one word stops where the byte
// loop stops: at the first CR or LF of the field, wherever it stands, with
// others after it, and with every other byte (the last below a CR, 0x80
// and above, a Ctrl-Z) passed.
TEST(FieldScan, AWordOfBytesStopsAtTheFirstLineEndAsTheLoopDoes) {
    const char fillers[] = {' ', 'A', '\x0c', '\x0e', '\x1a', '\x80', '\xff', '\t', '0'};
    for (const char filler : fillers) {
        for (int first = 0; first <= 8; ++first) {
            for (const char stop : {'\r', '\n'}) {
                for (const char later : {filler, '\r', '\n'}) {
                    char bytes[16];
                    std::memset(bytes, filler, sizeof bytes);
                    if (first < 8) bytes[first] = stop;
                    if (first < 7) bytes[first + 1] = later;
                    for (std::size_t count = 1; count <= 8; ++count) {
                        EXPECT_EQ(records::bytes_in_field(bytes, count, bytes + sizeof bytes),
                                  records::bytes_in_field(bytes, count))
                            << "filler " << int{filler} << " line end at " << first << " count " << count;
                    }
                }
            }
        }
    }
}

constexpr Status bad_integer = 6101, bad_real = 6103, too_large = 6102, eof = -1;

// A record built by columns: each piece of text starts in the given column.
using harness::columns;

// 7 marks a value the read left alone.
struct Coordinates {
    std::int32_t type = 99;
    comparison::Station station = {{}, 7, 7, 7};
    double v(int i) const {
        return i == 0 ? station.easting : i == 1 ? station.northing : station.elevation;
    }
};

class FileInput : public testing_support::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    }
    void TearDown() override {
        fedisableexcept(FE_ALL_EXCEPT);
        Scratch::TearDown();
    }
    void use(const std::string& bytes) {
        write("IN.XYZ", bytes);
        ASSERT_EQ(records::open_unit(1, "IN.XYZ", "OLD", true), 0);
    }
    Status read_coordinates(Coordinates* c) {
        return comparison::read_coordinate_record(1, &c->type, &c->station);
    }
    Status read_station(std::int32_t* type, std::string* name) {
        char item[8] = {'?', '?', '?', '?', '?', '?', '?', '?'};
        Status s = comparison::read_station_record(1, type, item);
        name->assign(item, 8);
        return s;
    }
};

TEST_F(FileInput, CoordinateRecordsReadAsTheirColumnsSay) {
    struct Case {
        std::string record;
        Status status;
        std::int32_t type;
        double v0, v1, v2;
    } cases[] = {
        {columns({{4, "2"}, {8, "1000.1234"}, {20, "2000.5"}, {29, "300"}}), 0, 2, 1000.1234, 2000.53, 0.0},
        {columns({{4, "2"}}), 0, 2, 0.0, 0.0, 0.0},
        {columns({{4, "2"}, {6, "12345678"}}), 0, 2, 1234.5678, 0.0, 0.0},
        {columns({{4, "2"}, {7, "1.5"}, {10, ","}, {11, "2.5"}, {14, ","}, {15, "3.5"}}), 0, 2, 1.5, 2.5, 3.5},
        {columns({{4, "2"}, {8, "1000.1234"}, {20, "200X.5"}}), bad_real, 2, 1000.1234, 7, 7},
        {columns({{4, "Q"}}), bad_integer, 99, 7, 7, 7},
        {columns({{4, "1"}, {6, "STA1"}}), bad_real, 1, 7, 7, 7},
        {columns({{4, "1"}, {6, "100"}}), 0, 1, 0.01, 0.0, 0.0},
        {columns({{4, "2"}, {5, "1.5E3"}, {19, "1.5D3"}, {32, "1.5+3"}}), 0, 2, 1500, 1500, 1500},
        {columns({{4, "2"}, {5, "15E2"}, {19, "-12.5"}, {32, "-"}}), 0, 2, 0.15, -12.5, -0.0},
        {columns({{4, "2"}, {5, "+"}, {19, "."}, {32, "1E-400"}}), 0, 2, 0.0, 0.0, 0.0},
        {columns({{4, "2"}, {5, "1.2.3"}}), bad_real, 2, 7, 7, 7},
        {columns({{4, "2"}, {5, "1E400"}}), too_large, 2, 7, 7, 7},
        {columns({{4, "#"}, {5, "\t1"}}), 0, 0, 0.0001, 0.0, 0.0},
        {"\t  2" + std::string(" 5."), 0, 2, 5.0, 0.0, 0.0},  // a tab is one column
        {columns({{4, "2"}, {5, "1.5\r9.9"}}), 0, 2, 1.5, 0.0, 0.0},  // CR hides the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        records::close_unit(1);
        use(c.record + "\r\n" + columns({{4, "2"}, {5, "42."}}) + "\r\n");
        Coordinates got;
        EXPECT_EQ(read_coordinates(&got), c.status);
        EXPECT_EQ(got.type, c.type);
        double want[3] = {c.v0, c.v1, c.v2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.v(i), want[i]) << "value " << i;
            EXPECT_EQ(std::signbit(got.v(i)), std::signbit(want[i])) << "value " << i;
        }
        // Whatever the outcome, the next read takes the next record.
        Coordinates next;
        EXPECT_EQ(read_coordinates(&next), 0);
        EXPECT_EQ(next.v(0), 42.0);
    }
}

// Coordinate records with fields plain and not: signs, points, commas,
// tabs, exponents, a CR inside, a Ctrl-Z, more digits than a double holds.
const std::string awkward_coordinates[] = {
    columns({{4, "2"}, {8, "1000.1234"}, {20, "2000.5"}, {29, "300"}}),
    columns({{4, "2"}, {5, "  -512345.6789"}, {19, "+4203000.1234"}, {32, " 00120.5000"}}),
    columns({{4, "2"}, {5, "12345678"}, {19, ".5"}, {32, "-.25"}}),
    columns({{4, "2"}, {5, "123456789012345"}, {19, "1234567890123"}, {32, "12345.67890"}}),
    columns({{4, "2"}, {5, "1 2.5"}, {19, "- 3"}, {32, "4.\t5"}}),
    columns({{4, "2"}, {5, "1.5,"}, {9, "2.5"}, {12, ","}, {13, "1.5E3"}}),
    columns({{4, "2"}, {5, "-"}, {19, "+"}, {32, "."}}),
    columns({{4, "2"}, {5, "-0.0000"}, {19, "1.5D3"}, {32, "1.2.3"}}),
    columns({{4, "2"}, {5, "9.99999999999999"}}),
    columns({{4, "2"}, {5, "12.5\r7"}}),
    columns({{4, "2"}, {5, "12.5X"}}),
    columns({{4, "7"}, {5, "1"}, {10, "\x1a"}}),
};

// A field that lies whole in the file's block is read where it lies; one
// that the block's end cuts is gathered byte by byte. The record is moved across the
// end of the first block one column at a time: every placement must read as
// the record at the start of the file does.
TEST_F(FileInput, FieldsReadAlikeInTheBlockAndAcrossItsEnd) {
    const std::string next = columns({{4, "2"}, {5, "42."}}) + "\r\n";
    for (const std::string& record : awkward_coordinates) {
        SCOPED_TRACE(record);
        records::close_unit(1);
        use(record + "\r\n" + next);
        Coordinates want;
        const Status want_status = read_coordinates(&want);
        const std::uint64_t want_position = records::find_unit(1)->position;
        for (int pad = 1024 - 50; pad <= 1024 - 4; ++pad) {
            SCOPED_TRACE(pad);
            records::close_unit(1);
            use(columns({{4, "0"}, {6, std::string(static_cast<std::size_t>(pad) - 7, 'x')}}) + "\r\n" + record +
                "\r\n" + next);
            std::int32_t type;
            std::string name;
            ASSERT_EQ(read_station(&type, &name), 0);
            Coordinates got;
            EXPECT_EQ(read_coordinates(&got), want_status);
            EXPECT_EQ(records::find_unit(1)->position, want_position + static_cast<std::uint64_t>(pad));
            EXPECT_EQ(got.type, want.type);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(got.v(i)), std::bit_cast<std::uint64_t>(want.v(i))) << i;
            }
        }
    }
}

// The compiled reads of the program's layouts run the record plan when they
// can and fall back on the general read otherwise; either way a read must end
// as the general read alone ends it. Two copies of a file of awkward
// records, placed across the end of the first block at every column, are
// read record by record under both layouts, one copy each way, with a step
// back after every type 1 record met under the coordinate layout and after
// every end of the input.
TEST_F(FileInput, ARecordReadByThePlanEndsAsTheGeneralReadDoes) {
    std::vector<std::string> awkward(std::begin(awkward_coordinates), std::end(awkward_coordinates));
    awkward.insert(awkward.end(), {
        columns({{4, "1"}, {6, "P0000001"}}),
        columns({{4, "1"}, {6, "100"}}),
        // One short of the name, then the line end; twice, so that one of them
        // comes to a read under the station layout.
        columns({{4, "1"}, {6, "P000001"}}),
        columns({{4, "1"}, {6, "P000001"}}),
        columns({{4, "1"}, {6, "STA1"}, {20, "tail"}}),
        columns({{2, "\t"}, {4, "1"}, {6, "TAB"}}),
        columns({{4, "1"}, {6, "P,\t\x1aX"}}),
        columns({{4, "+"}, {6, "SIGN"}}),
        columns({{4, "Q"}, {6, "BAD"}}),
        columns({{4, "\x1a"}}),
        columns({{4, "2"}, {5, "  514856.8780"}, {19, "4206545.9748"}, {32, "174.2304"}}),
        columns({{4, "2"}, {5, "\t12.5"}, {19, "-0.0000"}, {32, "+.5"}}),
        columns({{4, "2"}, {5, "12.5\x1a"}}),
        columns({{4, "3"}, {9, "1.5000"}, {18, "PRISM"}}),
        "",
        "  ",
    });
    std::string body;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& record : awkward) body += record + (round == 1 ? "\n" : "\r\n");
    }
    for (const std::string& end : {std::string(), std::string("\r\n"), columns({{4, "1"}, {6, "LAST"}})}) {
        for (int pad = 1024 - 60; pad <= 1024; ++pad) {
            SCOPED_TRACE(pad);
            records::close_all_units();
            const std::string bytes = std::string(static_cast<std::size_t>(pad), ' ') + "\n" + body + end;
            write("ONE.XYZ", bytes);
            write("TWO.XYZ", bytes);
            ASSERT_EQ(records::open_unit(1, "ONE.XYZ", "OLD", true), 0);
            ASSERT_EQ(records::open_unit(2, "TWO.XYZ", "OLD", true), 0);
            const records::Connection& one = *records::find_unit(1);
            const records::Connection& two = *records::find_unit(2);
            // A Ctrl-Z in a field ends the input before the file's end: a step
            // back takes the end-of-file mark away, and the reads go on behind it.
            std::uint64_t ended_at = UINT64_MAX;
            for (int n = 0;; ++n) {
                SCOPED_TRACE(n);
                Coordinates a, b;
                char name_a[8] = {}, name_b[8] = {};
                Status sa, sb;
                if (n % 2 == 0) {
                    sa = comparison::read_station_record(1, &a.type, name_a);
                    sb = records::read_items(2, comparison::station_record, true, true, b.type,
                                             std::span<char>(name_b));
                } else {
                    sa = comparison::read_coordinate_record(1, &a.type, &a.station);
                    sb = records::read_items(2, comparison::coordinate_record, true, true, b.type,
                                             b.station.easting, b.station.northing, b.station.elevation);
                }
                ASSERT_EQ(sa, sb);
                EXPECT_EQ(a.type, b.type);
                EXPECT_EQ(std::string(name_a, 8), std::string(name_b, 8));
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.v(i)), std::bit_cast<std::uint64_t>(b.v(i))) << i;
                }
                ASSERT_EQ(one.position, two.position);
                ASSERT_EQ(one.end_mark, two.end_mark);
                if (sa == eof) {
                    if (one.position == ended_at) break;
                    ended_at = one.position;
                    ASSERT_EQ(records::step_back(1), 0);
                    ASSERT_EQ(records::step_back(2), 0);
                    continue;
                }
                if (n % 2 == 1 && sa == 0 && a.type == 1) {
                    ASSERT_EQ(records::step_back(1), 0);
                    ASSERT_EQ(records::step_back(2), 0);
                }
            }
        }
    }
}

TEST_F(FileInput, StationRecordsGiveTypeAndEightCharacterName) {
    struct Case {
        std::string record;
        Status status;
        std::int32_t type;
        std::string name;
    } cases[] = {
        {columns({{4, "1"}, {6, "STA1"}}), 0, 1, "STA1    "},
        {columns({{4, "1"}, {6, "LONGNAME99"}}), 0, 1, "LONGNAME"},
        {columns({{4, "1"}}), 0, 1, "        "},
        {columns({{6, "X"}}), 0, 0, "X       "},
        {columns({{4, "A"}, {6, "X"}}), bad_integer, 99, "????????"},
        {"", 0, 0, "        "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        records::close_unit(1);
        use(c.record + "\n");
        std::int32_t type = 99;
        std::string name;
        EXPECT_EQ(read_station(&type, &name), c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(FileInput, LineEndsCrLfLfAndLastLineWithoutEndReadAlike) {
    std::string a = columns({{4, "1"}, {6, "A"}}), b = columns({{4, "1"}, {6, "B"}});
    for (const std::string& bytes : {a + "\r\n" + b + "\r\n", a + "\n" + b + "\n", a + "\n" + b}) {
        records::close_unit(1);
        use(bytes);
        std::int32_t type;
        std::string name;
        EXPECT_EQ(read_station(&type, &name), 0);
        EXPECT_EQ(name, "A       ");
        EXPECT_EQ(read_station(&type, &name), 0);
        EXPECT_EQ(name, "B       ");
        EXPECT_EQ(read_station(&type, &name), eof);
        EXPECT_EQ(read_station(&type, &name), eof) << "the end-of-file mark stays";
    }
}

TEST_F(FileInput, CrOnlyLineEndsMakeOneRecord) {
    use(columns({{4, "1"}, {6, "A"}}) + "\r" + columns({{4, "1"}, {6, "B"}}) + "\r");
    std::int32_t type;
    std::string name;
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "A       ");
    EXPECT_EQ(read_station(&type, &name), eof);
}

TEST_F(FileInput, EmptyFileEndsAtOnce) {
    use("");
    Coordinates c;
    EXPECT_EQ(read_coordinates(&c), eof);
    EXPECT_EQ(c.type, 99);
}

TEST_F(FileInput, CtrlZInANumericFieldEndsTheFileUntilAStepBack) {
    use(columns({{4, "\x1a"}}) + "\r\n" + columns({{4, "2"}, {5, "1."}}) + "\r\n");
    Coordinates c;
    EXPECT_EQ(read_coordinates(&c), eof);
    EXPECT_EQ(read_coordinates(&c), eof);
    EXPECT_EQ(records::find_unit(1)->position, 4u) << "the position stays after the Ctrl-Z";
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(read_coordinates(&c), 0) << "the rest of the record after the Ctrl-Z";
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(read_coordinates(&c), 0);
    EXPECT_EQ(c.v(0), 1.0);
}

TEST_F(FileInput, CtrlZAloneOnTheLastLineIsPassedOverByTheAdvance) {
    use(columns({{4, "2"}, {5, "1."}}) + "\r\n\x1a");
    Coordinates c;
    EXPECT_EQ(read_coordinates(&c), 0);
    EXPECT_EQ(read_coordinates(&c), 0);
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(read_coordinates(&c), eof);
}

TEST_F(FileInput, StepBackReturnsToTheRecordJustRead) {
    std::string a = columns({{4, "1"}, {6, "100"}}), b = columns({{4, "1"}, {6, "B"}});
    use(a + "\r\n" + b + "\r\n");
    EXPECT_EQ(records::step_back(1), 0) << "at the start nothing happens";
    Coordinates c;
    EXPECT_EQ(read_coordinates(&c), 0);
    EXPECT_EQ(c.v(0), 0.01);
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(records::find_unit(1)->position, 0u);
    std::int32_t type;
    std::string name;
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "100     ");
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "B       ");
    EXPECT_EQ(read_station(&type, &name), eof);
    EXPECT_EQ(records::step_back(1), 0) << "after the end only the mark is cleared";
    EXPECT_EQ(read_station(&type, &name), eof);
    // Two steps back from the end go back over both records.
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(records::step_back(1), 0);
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "100     ");
}

TEST_F(FileInput, StepBackReadsEarlierBlocksAgain) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += columns({{4, "1"}, {6, "S" + std::to_string(i)}}) + "\r\n";
    std::string long_record = columns({{4, "1"}, {6, "LONG"}, {14, std::string(3000, 'x')}});
    use(bytes + long_record + "\r\n");
    std::int32_t type;
    std::string name;
    for (int i = 0; i <= 200; ++i) ASSERT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "LONG    ");
    ASSERT_EQ(records::step_back(1), 0);
    ASSERT_EQ(records::step_back(1), 0);
    EXPECT_EQ(read_station(&type, &name), 0);
    EXPECT_EQ(name, "S199    ");
}

TEST_F(FileInput, AStepBackOnTheConsoleEndsTheRun) {
    ASSERT_EQ(records::open_unit(1, "CON.XYZ", "OLD", true), 0);
    EXPECT_EXIT(records::step_back(1), ::testing::ExitedWithCode(1),
                "\r\nrun-time error F6400: BACKSPACE\\(CON\\)\r\n- cannot step back");
}

TEST_F(FileInput, AStepBackOnAWriteOnlyUnitEndsTheRun) {
    use(columns({{4, "2"}}) + "\r\n");
    Coordinates c;
    ASSERT_EQ(read_coordinates(&c), 0);
    // No open gives a write-only unit that has read a record (its reads fail
    // and take nothing), so the access of the third attempt is set by hand.
    records::find_unit(1)->access = platform::Access::write_only;
    EXPECT_EXIT(records::step_back(1), ::testing::ExitedWithCode(1),
                "run-time error F6425: BACKSPACE\\(IN.XYZ\\)\r\n");
}

TEST_F(FileInput, AReadWithoutBranchesReportsTheEndOfTheFile) {
    use("");
    EXPECT_EXIT(
        {
            std::int32_t type;
            records::begin_read(1, comparison::station_record, false, false);
            records::read_integer(type);
        },
        ::testing::ExitedWithCode(1), "\r\nrun-time error F6501: READ\\(IN.XYZ\\)\r\n- ");
}

// A field that surely fails is failed by the record plan only for a read
// with the error branch; a read with the end branch alone reports it. (The first
// read brings the block in.)
TEST_F(FileInput, AFieldThatFailsWithoutTheErrorBranchIsReported) {
    use(columns({{4, "2"}}) + "\r\n" + columns({{4, "2"}, {5, "1.5"}, {19, "CODE"}}) + "\r\n");
    Coordinates c;
    ASSERT_EQ(read_coordinates(&c), 0);
    EXPECT_EXIT(
        {
            records::read_items<comparison::coordinate_record>(1, false, true, c.type, c.station.easting,
                                                               c.station.northing, c.station.elevation);
        },
        ::testing::ExitedWithCode(1), "\r\nrun-time error F6103: READ\\(IN.XYZ\\)\r\n- ");
}

}  // namespace
