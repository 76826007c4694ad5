// The program entry, the record layer's set-up and the stop: the parts of
// the run that need the frame, the units and the blank-name prompt.
#include "records/program.h"

#include "records/blank_name.h"
#include "records/connection.h"
#include "records/frame.h"

namespace records {

void set_up_record_layer() {
    set_up_units();
    reset_argument_position();
}

void run_program(int argc, char** argv, void (*main_routine)()) {
    add_startup_initialiser(set_up_record_layer);
    start_up(argc, argv);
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
