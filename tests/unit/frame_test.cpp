// The run frame: the exact bytes of the failure reports, the arithmetic
// traps, and a failure while the run is ending.
#include "records/frame.h"

#include "records/output.h"
#include "records/program.h"
#include "scratch.h"
#include "tests/harness/sanitized.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <new>

namespace {

using records::Cause;
using records::StatementKind;

class Frame : public testing_support::Scratch {};

TEST_F(Frame, ReportsNameTheStatementAndItsConnection) {
    struct Case {
        StatementKind kind;
        const char* name;
        Cause cause;
        const char* bytes;
    } cases[] = {
        {StatementKind::read, "CON", Cause::end_of_file,
         "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
        {StatementKind::write, "REPORT.TXT", Cause::disk_full,
         "\r\nrun-time error F6422: WRITE(REPORT.TXT)\r\n- no space left on device\r\n"},
        {StatementKind::close, "R", Cause::write_refused,
         "\r\nrun-time error F6421: CLOSE(R)\r\n- write refused: no write access\r\n"},
        {StatementKind::step_back, "CON", Cause::step_back_on_console,
         "\r\nrun-time error F6400: BACKSPACE(CON)\r\n- cannot step back on the console or a device\r\n"},
        {StatementKind::none, "", Cause::no_memory, "\r\nrun-time error F6700\r\n- not enough memory\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                int fd = ::open("err.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, 2);
                records::begin_statement(c.kind, c.name, false, false);
                records::report_failure(c.cause);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read("err.bin"), c.bytes);
    }
}

TEST_F(Frame, BranchesTakeTheFailureBackAsAStatus) {
    records::begin_statement(StatementKind::read, "X", true, true);
    EXPECT_EQ(records::report_failure(Cause::end_of_file), -1);
    EXPECT_EQ(records::report_failure(Cause::bad_real_field), 6103);
    records::begin_statement(StatementKind::read, "X", true, false);
    EXPECT_EQ(records::report_failure(Cause::read_after_end_of_file), -1);
    records::begin_statement(StatementKind::read, "X", false, true);
    EXPECT_EQ(records::report_failure(Cause::end_of_file), -1);
    EXPECT_EXIT(records::report_failure(Cause::bad_real_field), ::testing::ExitedWithCode(1),
                "F6103: READ\\(X\\)");
    records::begin_statement(StatementKind::open, "", true, false);
    EXPECT_EQ(records::report_failure(Cause::unit_in_use), 6413);
}

void nothing() {}

// A routine more than a list holds is a fault of the program, never a
// routine silently left out: the start-up fails.
TEST_F(Frame, ARoutineBeyondTheListsCapacityEndsTheStartUp) {
    for (void (*add)(records::Routine) : {records::add_startup_initialiser, records::add_exit_handler}) {
        EXPECT_EXIT(
            {
                for (int i = 0; i < 100; ++i) add(nothing);
            },
            ::testing::ExitedWithCode(255), "^stadiff: too many start-up or exit routines\r\n$");
    }
}

volatile double zero = 0.0;
volatile double huge = 1e308;
volatile double result;

void divide() { result = 1.0 / zero; }
void overflow() { result = huge * 10.0; }
void invalid() { result = zero / zero; }

[[noreturn]] void run_with_errors_to_file(records::Routine routine) {
    int fd = ::open("err.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    char program[] = "stadiff";
    char* argv[] = {program, nullptr};
    records::run_program(1, argv, routine);
}

TEST_F(Frame, ArithmeticTrapsEndTheRunWithTheMathReport) {
    struct Case {
        records::Routine routine;
        const char* report;
    } cases[] = {
        {divide, "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
        {overflow, "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
        {invalid, "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(run_with_errors_to_file(c.routine), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read("err.bin"), c.report);
    }
}

// More memory than any process can have: the allocation fails at once.
void allocate_too_much() { result = *static_cast<volatile char*>(::operator new(std::size_t(-1) / 2)); }
void stop_after_allocating_too_much() {
    records::add_exit_handler(allocate_too_much);
    records::stop_run();
}

// A failed allocation anywhere in the run ends it with F6700, also while it
// ends; a run that was ending with 0 then ends with 1, since it has written
// a failure report.
TEST_F(Frame, NoMemoryInTheRunEndsItWithTheNoMemoryReport) {
    if (harness::sanitized) GTEST_SKIP() << "the sanitizer build cannot fail an allocation";
    struct Case {
        records::Routine routine;
        int status;
    } cases[] = {{allocate_too_much, 1}, {stop_after_allocating_too_much, 1}};
    for (const Case& c : cases) {
        EXPECT_EXIT(run_with_errors_to_file(c.routine), ::testing::ExitedWithCode(c.status), "");
        EXPECT_EQ(read("err.bin"), "\r\nrun-time error F6700\r\n- not enough memory\r\n");
    }
}

// A report file whose buffer cannot be written at the exit step: the report
// names the close, the rest of the exit step is skipped, and the run that
// was ending with 0 ends with 1.
TEST_F(Frame, AFailedCloseAtTheEndCutsTheExitStepShort) {
    EXPECT_EXIT(
        {
            int err = ::open("err.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            int out = ::open("out.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            records::set_up_record_layer();
            constexpr records::Layout line = records::program_layout("(' LINE')");
            records::write_items(records::console_unit, line, {});
            records::open_unit(3, "/dev/full", "OLD", true);
            records::write_items(3, line, {});
            records::stop_run();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read("err.bin"), "\r\nrun-time error F6422: CLOSE(/dev/full)\r\n- no space left on device\r\n");
    EXPECT_EQ(read("out.bin"), "LINE\r\nStop - Program terminated.\r\n") << "no final line end";
}

}  // namespace
