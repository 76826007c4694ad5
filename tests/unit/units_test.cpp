// Opening and closing units: the status keyword, the name's preparation,
// device names, the same-file check, the access attempts, the table's rows.
#include "records/connection.h"

#include "records/input.h"
#include "scratch.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using records::Kind;
using records::Status;

class Units : public testing_support::Scratch {};

TEST_F(Units, BlanksAroundANameAreDropped) {
    write("A.XYZ", "x\n");
    std::string field = "  A.XYZ" + std::string(65, ' ');
    ASSERT_EQ(records::open_unit(1, field, "OLD", true), 0);
    EXPECT_EQ(records::find_unit(1)->name, "A.XYZ");
    EXPECT_EQ(records::find_unit(1)->kind, Kind::file);
}

TEST_F(Units, ANulCharacterEndsTheName) {
    write("A.XYZ", "");
    std::string field("A.XYZ\0junk", 10);
    EXPECT_EQ(records::open_unit(1, field, "OLD", true), 0);
}

TEST_F(Units, StatusKeywordsIgnoreCaseAndTrailingBlanks) {
    write("A.XYZ", "");
    EXPECT_EQ(records::open_unit(1, "A.XYZ", "old  ", true), 0);
    EXPECT_EQ(records::open_unit(2, "B.XYZ", "Unknown", true), 0);
    EXPECT_EQ(records::open_unit(4, "C.XYZ", "NEW", true), 6412);
    EXPECT_EQ(records::open_unit(4, "C.XYZ", "OLDX", true), 6412);
}

TEST_F(Units, DeviceNamesAndTheFilesThatOnlyLookLikeThem) {
    struct Case {
        const char* name;
        bool device;
        const char* connection;
    } cases[] = {
        {"CON", true, "CON"},       {"con.XYZ", true, "con"},  {"NUL.XYZ", true, "NUL"},
        {"user", true, "CON"},      {"ERR", true, "ERR"},      {"AUX.XYZ", false, ""},
        {"ERR.XYZ", false, ""},     {"LPT1.XYZ", false, ""},   {"LINE.XYZ", false, ""},
        {"USER.XYZ", false, ""},    {"./CON", false, ""},      {"sub/NUL.XYZ", false, ""},
        {"CONX", false, ""},        {"NUL.", true, "NUL"},
    };
    mkdir("sub", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::close_unit(1);
        Status s = records::open_unit(1, c.name, "UNKNOWN", true);
        if (std::string(c.name) == "AUX.XYZ") {
            // A serial line: a device, whatever the machine has behind it.
            if (s == 0) {
                EXPECT_EQ(records::find_unit(1)->kind, Kind::device);
            }
            continue;
        }
        ASSERT_EQ(s, 0);
        records::Connection* u = records::find_unit(1);
        EXPECT_EQ(u->kind != Kind::file, c.device);
        if (c.device) {
            EXPECT_EQ(u->name, c.connection);
        } else {
            EXPECT_TRUE(std::filesystem::exists(c.name)) << "created as a file";
        }
    }
}

TEST_F(Units, OneFileUnderTwoNamesIsConnectedOnce) {
    write("A.XYZ", "");
    mkdir("d", 0755);
    ASSERT_EQ(link("A.XYZ", "d/HARD.XYZ"), 0);
    ASSERT_EQ(symlink("../A.XYZ", "d/SOFT.XYZ"), 0);
    ASSERT_EQ(records::open_unit(1, "A.XYZ", "OLD", true), 0);
    for (const char* other : {"A.XYZ", "./A.XYZ", "d/../A.XYZ", "d/HARD.XYZ", "d/SOFT.XYZ"}) {
        EXPECT_EQ(records::open_unit(2, other, "OLD", true), 6413) << other;
        EXPECT_EQ(records::find_unit(2), nullptr);
    }
    EXPECT_EQ(records::open_unit(1, "A.XYZ", "OLD", true), 0) << "the unit that holds it may open it again";
}

TEST_F(Units, DevicesConflictByNameExceptNul) {
    ASSERT_EQ(records::open_unit(1, "CON.XYZ", "OLD", true), 0);
    EXPECT_EQ(records::open_unit(3, "con", "UNKNOWN", true), 6413);
    EXPECT_EQ(records::open_unit(3, "USER", "UNKNOWN", true), 6413);
    for (int unit : {4, 5, 6}) EXPECT_EQ(records::open_unit(unit, "NUL", "UNKNOWN", true), 0);
}

TEST_F(Units, OpenFailuresGiveTheirCodes) {
    mkdir("folder", 0755);
    EXPECT_EQ(records::open_unit(1, "MISSING.XYZ", "OLD", true), 6416);
    EXPECT_EQ(records::open_unit(1, "nowhere/X.XYZ", "UNKNOWN", true), 6416);
    EXPECT_EQ(records::open_unit(1, "folder", "OLD", true), 6414);
    EXPECT_EQ(records::open_unit(1, "folder", "UNKNOWN", true), 6414);
    EXPECT_EQ(records::open_unit(1, std::string(300, 'n'), "OLD", true), 6412) << "cut to 259 characters, still too long";
    EXPECT_EQ(records::find_unit(1), nullptr);
}

TEST_F(Units, ADanglingLinkIsNotReplacedByANewFile) {
    ASSERT_EQ(symlink("gone/target", "R.TXT"), 0);
    EXPECT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 6415);
}

TEST_F(Units, TheTableHoldsSixtyOneUnits) {
    for (int unit = 1; unit <= 61; ++unit) ASSERT_EQ(records::open_unit(unit, "NUL", "UNKNOWN", true), 0) << unit;
    EXPECT_EQ(records::open_unit(62, "NUL", "UNKNOWN", true), 6418);
    records::close_unit(30);
    EXPECT_EQ(records::open_unit(62, "NUL", "UNKNOWN", true), 0);
}

TEST_F(Units, AReadOnlyFileConnectsForReading) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    write("RO.XYZ", "   2\n");
    chmod("RO.XYZ", 0444);
    ASSERT_EQ(records::open_unit(1, "RO.XYZ", "OLD", true), 0);
    EXPECT_EQ(records::find_unit(1)->access, platform::Access::read_only);
}

TEST_F(Units, ClosingTwiceIsHarmless) {
    ASSERT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 0);
    EXPECT_EQ(records::close_unit(3), 0);
    EXPECT_EQ(records::close_unit(3), 0);
    EXPECT_EQ(records::find_unit(3), nullptr);
}

}  // namespace
