// The program entry, the stop and the failure outside any statement: the
// ends of a run that need both the frame and the units.
#include "records/program.h"

#include "records/connection.h"
#include "records/frame.h"

namespace records {

namespace {

// A notice is written as the stop is: a failed write to standard output is
// reported as a console write's.
[[noreturn]] void show_notice(std::string_view text) {
    begin_statement(StatementKind::write, "CON", false, false);
    write_standard_output(text);
    end_run(0);
}

}  // namespace

void run_program(int argc, char** argv, void (*main_routine)(), std::span<const ArgumentNotice> notices) {
    add_startup_initialiser(set_up_record_layer);
    start_up(argc, argv);
    const std::vector<std::string>& arguments = argument_list();
    if (arguments.size() == 1) {
        for (const ArgumentNotice& notice : notices) {
            if (arguments.front() == notice.argument) show_notice(notice.text);
        }
    }
    main_routine();
    end_run(0);
}

void stop_run() { stop_run("Stop - Program terminated."); }

void stop_run(std::string_view text) {
    begin_statement(StatementKind::write, "CON", false, false);
    if (console_output().open_line) write_standard_output("\r\n");
    write_standard_output(text);
    write_standard_output("\r\n");
    end_run(0);
}

void fail_run(Cause cause) {
    begin_statement(StatementKind::none, {}, false, false);
    report_failure(cause);
    end_run(1);
}

}  // namespace records
