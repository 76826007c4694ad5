// Record output: the report file's records with CR LF through the 1024-byte
// buffer and the first write's cut, and the console's line control.
#include "records/output.h"

#include "comparison/layouts.h"
#include "records/input.h"
#include "records/program.h"
#include "scratch.h"

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using comparison::elevation_line;
using comparison::report_header;
using comparison::station_line;
using records::Item;
using records::Layout;

// The slash before the closing parenthesis ends the second record, and the finish then ends one
// more, empty record. One statement therefore yields three records: the two lines and a blank one.
constexpr Layout banner = records::program_layout("(' LINE ONE',/,' LINE TWO',/)");
// One record and no field, so it is written with an empty item list. Its leading blank stays in a
// file but is taken as the line control on the console.
constexpr Layout prompt = records::program_layout("(' INPUT OUTPUT FILE NAME')");

class ReportOutput : public testing_support::Scratch {};

TEST_F(ReportOutput, HeaderAndStationLinesHaveTheirExactColumns) {
    ASSERT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 0);
    // Each name is 72 characters, 5 and 67 blanks. The header's A fields have no width, so the
    // blanks must reach the file uncut.
    std::string first = "A.XYZ" + std::string(67, ' '), second = "B.XYZ" + std::string(67, ' ');
    records::write_items(3, report_header, {Item(first), Item(second)});
    records::write_items(3, station_line, {Item("STA1    "), Item(0.0123), Item(-0.0456), Item(0.001)});
    // Three items for four fields: the record ends behind the third, without the advance before
    // the fourth, so no trailing blanks follow. The first value would need 15 columns
    // (-999999999.9900) and has 11, hence the stars.
    records::write_items(3, station_line, {Item("STA2    "), Item(-999999999.99), Item(12.3456)});
    // The elevation stands in the same column as the fourth field of station_line, with blanks
    // where the two horizontal differences would be.
    records::write_items(3, elevation_line, {Item("STA3    "), Item(-1.5)});
    records::close_unit(3);
    EXPECT_EQ(read("R.TXT"),
              " FILE A.XYZ" + std::string(67, ' ') + "\r\n"
              " MINUS\r\n"
              " FILE B.XYZ" + std::string(67, ' ') + "\r\n"
              "\r\n"
              "  STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.\r\n"
              " STA1           .0123      -.0456       .0010\r\n"
              " STA2     ***********     12.3456\r\n"
              " STA3                                 -1.5000\r\n");
}

// A value edited once is kept for the console's copy of the line; it must
// never stand for the same value in another field or for a near value.
TEST_F(ReportOutput, OneValueInFieldsOfOtherWidthsAndDecimals) {
    ASSERT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 0);
    constexpr Layout fields = records::program_layout("(F11.4,F8.2,F11.4,F11.3,F5.4,F11.4)");
    // 12.34565 is stored as 12.345649999999999..., its neighbour above as
    // 12.345650000000001...; the double nearest 0.00035 lies below it too,
    // but its 17-digit form is the tie.
    const double x = 12.34565;
    // With four decimals x gives 12.3456 and its neighbour 12.3457, so a kept text matched by
    // nearness would show here. F5.4 has five columns for the seven of 12.3456 and is filled with
    // stars.
    records::write_items(3, fields, {Item(x), Item(x), Item(-x), Item(x), Item(x), Item(std::nextafter(x, 20.0))});
    // A negative zero shows no minus sign. The tie 0.00035 rounds up to .0004, which just fills
    // F5.4. Five items leave the sixth field out.
    records::write_items(3, fields, {Item(0.0), Item(-0.0), Item(0.00035), Item(-0.0), Item(0.00035)});
    records::close_unit(3);
    EXPECT_EQ(read("R.TXT"), "    12.3456   12.35   -12.3456     12.346*****    12.3457\r\n"
                             "      .0000     .00      .0004       .000.0004\r\n");
}

TEST_F(ReportOutput, RecordsLongerThanTheBufferArriveWhole) {
    ASSERT_EQ(records::open_unit(3, "R.TXT", "UNKNOWN", true), 0);
    constexpr Layout text = records::program_layout("(A)");
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 in steps of 7 up to 1498, then start again at 5. Item 146 has 1022
        // bytes and fills 1024 exactly with its CR LF; items 147 to 214 are longer than the buffer
        // by themselves. The changing letter shows up records that are lost or swapped.
        std::string item(static_cast<std::size_t>(i * 7 % 1500), static_cast<char>('a' + i % 26));
        records::write_items(3, text, {Item(item)});
        expected += item + "\r\n";
    }
    records::close_unit(3);
    EXPECT_EQ(read("R.TXT"), expected);
}

TEST_F(ReportOutput, AnExistingReportIsCutAtItsFirstWriteOnly) {
    write("OLD.TXT", std::string(5000, 'x'));
    ASSERT_EQ(records::open_unit(3, "OLD.TXT", "UNKNOWN", true), 0);
    EXPECT_EQ(read("OLD.TXT").size(), 5000u) << "the open itself changes nothing";
    records::write_items(3, prompt, {});
    // The second write must append: a second cut would lose the first record.
    records::write_items(3, prompt, {});
    records::close_unit(3);
    EXPECT_EQ(read("OLD.TXT"), " INPUT OUTPUT FILE NAME\r\n INPUT OUTPUT FILE NAME\r\n");
}

// A unit read from and then written: the first write cuts the file where the
// reads stopped and goes on from there, whatever the reads fetched beyond.
TEST_F(ReportOutput, AWriteAfterAReadGoesWhereTheReadStopped) {
    // Reads the two characters before each CR LF, so every record read moves the place of the cut
    // on by 4 bytes.
    constexpr Layout two = records::program_layout("(A2)");
    for (int records_read : {0, 1, 2}) {
        SCOPED_TRACE(records_read);
        write("RW.TXT", "L1\r\nL2\r\nL3\r\n");
        ASSERT_EQ(records::open_unit(3, "RW.TXT", "OLD", true), 0);
        for (int i = 0; i < records_read; ++i) {
            char item[2];
            ASSERT_EQ(records::begin_read(3, two, true, true), 0);
            ASSERT_EQ(records::read_text(item, sizeof item), 0);
            ASSERT_EQ(records::end_read(), 0);
        }
        records::write_items(3, prompt, {});
        records::write_items(3, prompt, {});
        records::close_unit(3);
        // After one read "L1" and its line end stay, and L2 and L3 are gone; after none the file
        // is cut at its start.
        EXPECT_EQ(read("RW.TXT"), std::string("L1\r\nL2\r\n").substr(0, 4 * records_read) +
                                      " INPUT OUTPUT FILE NAME\r\n INPUT OUTPUT FILE NAME\r\n");
    }
}

TEST_F(ReportOutput, AReportNeverWrittenKeepsItsOldContents) {
    write("OLD.TXT", "old\r\n");
    ASSERT_EQ(records::open_unit(3, "OLD.TXT", "UNKNOWN", true), 0);
    records::close_unit(3);
    EXPECT_EQ(read("OLD.TXT"), "old\r\n");
    // Opening alone creates a missing file, which stays empty when nothing is written.
    ASSERT_EQ(records::open_unit(3, "NEW.TXT", "UNKNOWN", true), 0);
    records::close_unit(3);
    EXPECT_TRUE(std::filesystem::exists("NEW.TXT"));
    EXPECT_EQ(read("NEW.TXT"), "");
}

// A file its user may only read connects for reading (the second attempt).
// Root may write any file, so the test runs as nobody then.
TEST_F(ReportOutput, AWriteOnAReadOnlyConnectionEndsTheRun) {
    write("RO.TXT", "");
    ASSERT_EQ(chmod("RO.TXT", 0444), 0);
    // Lets the child still use the directory after it has changed its user.
    ASSERT_EQ(chmod(".", 0777), 0);
    // The statement runs in a child process, so neither the change of user nor the end of the run
    // touches the test itself. The group is changed first, since nobody may not change it any
    // more. Statuses 2 and 3 tell a failed preparation from the expected 1.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
            if (records::open_unit(3, "RO.TXT", "UNKNOWN", true) != 0) std::_Exit(3);
            records::write_items(3, prompt, {});
        },
        ::testing::ExitedWithCode(1),
        "\r\nrun-time error F6421: WRITE\\(RO.TXT\\)\r\n- write refused: no write access\r\n");
    EXPECT_EQ(read("RO.TXT"), "");
}

// Console records, with standard output sent to a file for the test.
class ConsoleOutput : public testing_support::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        // Keeps the real standard output, which TearDown puts back on descriptor 1.
        saved_ = dup(1);
        int fd = ::open("stdout.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        ::close(fd);
        // Comes after the redirection, so that whatever the set-up does with standard output
        // concerns the file.
        records::set_up_record_layer();
    }
    void TearDown() override {
        dup2(saved_, 1);
        ::close(saved_);
        Scratch::TearDown();
    }
    int saved_ = -1;
};

TEST_F(ConsoleOutput, TheFirstCharacterIsALineControlAndTheLineEndComesFirst) {
    records::write_items(records::console_unit, banner, {});
    records::write_items(records::console_unit, prompt, {});
    // A 0 adds an empty line, a 1 sends a form feed, a + returns to the start of the same line,
    // and another character such as X counts as a blank.
    constexpr Layout controls = records::program_layout("('0DOUBLE',/,'1PAGE',/,'+OVER',/,'XOTHER')");
    records::write_items(records::console_unit, controls, {});
    // The very first record has no line end before it because no line is open yet, and the last
    // one is left open.
    EXPECT_EQ(read("stdout.bin"),
              "LINE ONE\r\nLINE TWO\r\n\r\nINPUT OUTPUT FILE NAME"
              "\r\n\r\nDOUBLE\r\n\f\r \rPAGE\rOVER\r\nOTHER");
}

TEST_F(ConsoleOutput, AConsoleUnitWritesThroughTheConsoleAndItsCloseEndsTheLine) {
    ASSERT_EQ(records::open_unit(3, "con", "OLD", true), 0);
    EXPECT_EQ(records::find_unit(3)->name, "con");
    records::write_items(3, prompt, {});
    // Both units share one console line: this record first ends the line that unit 3 left open.
    records::write_items(records::console_unit, prompt, {});
    records::close_unit(3);
    EXPECT_FALSE(records::console_output().open_line);
    EXPECT_EQ(read("stdout.bin"), "INPUT OUTPUT FILE NAME\r\nINPUT OUTPUT FILE NAME\r\n");
}

TEST_F(ConsoleOutput, TheStopEndsTheLineAndTheExitStepAddsOneMore) {
    records::write_items(records::console_unit, prompt, {});
    // The forked child inherits the open prompt line and descriptor 1, so its output follows the
    // prompt in the same file: the end of that line, the message with its own line end, and the
    // extra one.
    EXPECT_EXIT(records::stop_run(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read("stdout.bin"), "INPUT OUTPUT FILE NAME\r\nStop - Program terminated.\r\n\r\n");
}

}  // namespace
