// Opening and closing units: the status keyword, the name's preparation,
// device names, the same-file check, the access attempts, the table's rows.
#include "records/connection.h"

#include "records/input.h"
#include "records/output.h"
#include "scratch.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

using records::ConnectionKind;
using records::Status;

class Units : public testing_support::Scratch {};

TEST_F(Units, BlanksAroundANameAreDropped) {
    write("A.XYZ", "x\n");
    std::string field = "  A.XYZ" + std::string(65, ' ');
    ASSERT_EQ(records::open_unit(1, field, "OLD", true), 0);
    EXPECT_EQ(records::find_unit(1)->name, "A.XYZ");
    EXPECT_EQ(records::find_unit(1)->kind, ConnectionKind::file);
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
        {"user", true, "CON"},      {"ERR", true, "ERR"},
        {"ERR.XYZ", false, ""},     {"LPT1.XYZ", false, ""},   {"LINE.XYZ", false, ""},
        {"USER.XYZ", false, ""},    {"./CON", false, ""},      {"sub/NUL.XYZ", false, ""},
        {"CONX", false, ""},        {"NUL.", true, "NUL"},
    };
    mkdir("sub", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::close_unit(1);
        ASSERT_EQ(records::open_unit(1, c.name, "UNKNOWN", true), 0);
        records::Connection* u = records::find_unit(1);
        EXPECT_EQ(u->kind != ConnectionKind::file, c.device);
        if (c.device) {
            EXPECT_EQ(u->name, c.connection);
        } else {
            EXPECT_TRUE(std::filesystem::exists(c.name)) << "created as a file";
        }
    }
}

// Runs body in a child process and gives its exit status, or -1 when it did
// not exit. The child makes no test assertions: its status tells.
int in_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int no_namespace = 77;

// The serial line's names, in a mount namespace whose /dev holds a plain
// file in place of the serial line: each opens that file as a device and
// writes its record there, and no file of the name is made.
TEST_F(Units, SerialLineNamesReachTheFirstSerialLine) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    struct Case {
        const char* name;
        std::string_view connection;
    } cases[] = {{"AUX.XYZ", "AUX"}, {"aux", "aux"}, {"LINE", "LINE"}, {"COM1.LST", "COM1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = in_child([&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) {
                return no_namespace;
            }
            write("/dev/ttyS0", "");
            if (records::open_unit(1, c.name, "UNKNOWN", true) != 0) return 1;
            const records::Connection* u = records::find_unit(1);
            if (u->kind != ConnectionKind::device || u->name != c.connection) return 2;
            constexpr records::Layout line = records::program_layout("(' TO THE LINE')");
            records::write_items(1, line, {});
            records::close_unit(1);
            return read("/dev/ttyS0") == "TO THE LINE\r\n" ? 0 : 3;
        });
        if (status == no_namespace) GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(status, 0) << "1: not opened, 2: not a device of that name, 3: wrong bytes";
        EXPECT_FALSE(std::filesystem::exists(c.name));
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

// Unit numbers at both ends of the accepted range take the table's first and
// last rows; every look-up, open and close searches all 61 rows and none
// beyond them (a look past the last row shows in the sanitizer build).
TEST_F(Units, LookUpsReachTheFirstAndLastRowsAndNoFurther) {
    for (std::int32_t refused : {records::min_unit - 1, records::max_unit + 1, records::console_unit}) {
        EXPECT_EQ(records::open_unit(refused, "NUL", "UNKNOWN", true), 6412) << refused;
    }
    ASSERT_EQ(records::open_unit(records::min_unit, "NUL", "UNKNOWN", true), 0);
    for (int unit = 2; unit <= 60; ++unit) ASSERT_EQ(records::open_unit(unit, "NUL", "UNKNOWN", true), 0) << unit;
    // A file: its open compares it with every connected unit.
    ASSERT_EQ(records::open_unit(records::max_unit, "LAST.TXT", "UNKNOWN", true), 0);

    EXPECT_EQ(records::find_unit(records::min_unit), records::unit_row(0));
    EXPECT_EQ(records::find_unit(records::max_unit), records::unit_row(records::unit_rows - 1));
    for (std::int32_t absent : {0, 1, 61, -1, records::console_unit, records::min_unit - 1, records::max_unit + 1}) {
        EXPECT_EQ(records::find_unit(absent), nullptr) << absent;
        EXPECT_EQ(records::close_unit(absent), 0) << absent;
    }
    EXPECT_EQ(records::open_unit(61, "NUL", "UNKNOWN", true), 6418);
    EXPECT_EQ(records::open_unit(61, "MORE.TXT", "UNKNOWN", true), 6418);

    // Freed, the first and the last rows are taken again, first one first.
    EXPECT_EQ(records::close_unit(records::max_unit), 0);
    EXPECT_EQ(records::close_unit(records::min_unit), 0);
    EXPECT_EQ(records::find_unit(records::min_unit), nullptr);
    EXPECT_EQ(records::find_unit(records::max_unit), nullptr);
    ASSERT_EQ(records::open_unit(100, "NUL", "UNKNOWN", true), 0);
    ASSERT_EQ(records::open_unit(101, "NUL", "UNKNOWN", true), 0);
    EXPECT_EQ(records::find_unit(100), records::unit_row(0));
    EXPECT_EQ(records::find_unit(101), records::unit_row(records::unit_rows - 1));
    EXPECT_EQ(records::close_all_units(), 0);
    for (int row = 0; row < records::unit_rows; ++row) EXPECT_EQ(records::unit_row(row), nullptr) << row;
}

// A look-up keeps the connection where it found a unit until the unit is
// closed: units whose numbers share the kept place (1, 9, -7), a unit
// closed and its row taken by another, and a unit opened again each find
// their own connection, and a closed one none.
TEST_F(Units, KeptConnectionsFollowOpensAndCloses) {
    ASSERT_EQ(records::open_unit(1, "ONE.TXT", "UNKNOWN", true), 0);
    ASSERT_EQ(records::open_unit(9, "NINE.TXT", "UNKNOWN", true), 0);
    ASSERT_EQ(records::open_unit(-7, "MINUS.TXT", "UNKNOWN", true), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(records::find_unit(1)->name, "ONE.TXT");
        EXPECT_EQ(records::find_unit(9)->name, "NINE.TXT");
        EXPECT_EQ(records::find_unit(-7)->name, "MINUS.TXT");
    }
    const records::Connection* row_of_one = records::find_unit(1);
    ASSERT_EQ(records::close_unit(1), 0);
    EXPECT_EQ(records::find_unit(1), nullptr);
    ASSERT_EQ(records::open_unit(17, "SEVENTEEN.TXT", "UNKNOWN", true), 0);  // takes the freed row
    EXPECT_EQ(records::find_unit(17), row_of_one);
    EXPECT_EQ(records::find_unit(1), nullptr);
    EXPECT_EQ(records::find_unit(17)->name, "SEVENTEEN.TXT");
    ASSERT_EQ(records::open_unit(9, "AGAIN.TXT", "UNKNOWN", true), 0);
    EXPECT_EQ(records::find_unit(9)->name, "AGAIN.TXT");
    EXPECT_EQ(records::close_all_units(), 0);
    for (std::int32_t unit : {1, 9, -7, 17}) EXPECT_EQ(records::find_unit(unit), nullptr) << unit;
}

// Root may write any file, so the open runs as another user there.
TEST_F(Units, AReadOnlyFileConnectsForReading) {
    constexpr uid_t nobody = 65534;
    write("RO.XYZ", "   2\n");
    ASSERT_EQ(chmod("RO.XYZ", 0444), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    int status = in_child([] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) return 1;
        if (records::open_unit(1, "RO.XYZ", "OLD", true) != 0) return 2;
        return records::find_unit(1)->access == platform::Access::read_only ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "1: no other user, 2: not opened, 3: not read-only";
}

TEST_F(Units, ClosingTwiceIsHarmless) {
    ASSERT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 0);
    EXPECT_EQ(records::close_unit(3), 0);
    EXPECT_EQ(records::close_unit(3), 0);
    EXPECT_EQ(records::find_unit(3), nullptr);
}

}  // namespace
