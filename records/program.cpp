// The program entry, the record layer's set-up and the stop: the parts of
// the run that need the frame, the units and the blank-name prompt.
#include "records/program.h"

#include "records/blank_name.h"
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

void set_up_record_layer() {
    set_up_units();
    reset_argument_position();
}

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

}  // namespace records
