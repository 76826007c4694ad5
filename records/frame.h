// The run frame: program entry and start-up, the stop, the end of the run,
// the statement in progress and the failure reports on standard error.
// Every other part of the record layer reports its failures through here;
// the comparison calls run_program and stop_run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// Result of a record-layer operation: 0 done, -1 end of file, or a failure
// code (6000 and above) that the failure report shows after its letter.
using Status = std::int32_t;
inline constexpr Status done = 0;
inline constexpr Status end_of_file_status = -1;

enum class Cause : std::uint8_t {
    end_of_file,              // F6501
    read_after_end_of_file,   // F6405
    read_failed,              // F6500
    console_line_too_long,    // F6407
    bad_integer_field,        // F6101
    bad_real_field,           // F6103
    real_too_large,           // F6102
    step_back_on_console,     // F6400
    step_back_write_only,     // F6425
    disk_full,                // F6422
    write_refused,            // F6421
    unit_in_use,              // F6413
    access_refused,           // F6414
    file_exists,              // F6415
    file_not_found,           // F6416
    too_many_open_files,      // F6417
    unit_table_full,          // F6418
    invalid_request,          // F6412
    no_memory,                // F6700
    fp_invalid,               // M6101
    fp_divide_by_zero,        // M6103
    fp_overflow,              // M6104
};

// The failure code of a cause (6501 for end_of_file).
Status failure_code(Cause cause);

enum class StatementKind : std::uint8_t { none, read, write, close, step_back, open };

struct Statement {
    StatementKind kind = StatementKind::none;
    std::string_view connection_name;  // must outlive the statement
    bool error_branch = false;
    bool end_branch = false;
};

// Recorded by every record statement when it begins; report_failure uses it.
void begin_statement(StatementKind kind, std::string_view connection_name,
                     bool error_branch, bool end_branch);
Statement current_statement();
void restore_statement(const Statement& statement);

// Hands a failure back to the statement as its status when the statement has
// the matching branch; otherwise writes the failure report and ends the run
// with status 1. While the run is ending it writes the report and returns
// the cause's code, so that the exit step can stop short.
Status report_failure(Cause cause);

using Routine = void (*)();
void add_startup_initialiser(Routine routine);
void add_exit_handler(Routine routine);

// The command-line arguments after the program name, kept at start-up.
const std::vector<std::string>& argument_list();

// Performs start-up and then the main routine, which must end the run.
[[noreturn]] void run_program(int argc, char** argv, Routine main_routine);

// The stop: "Stop - Program terminated." (or the text given), then status 0.
[[noreturn]] void stop_run();
[[noreturn]] void stop_run(std::string_view text);

// Runs the exit handlers, last registered first, and ends the process.
[[noreturn]] void end_run(int status);

}  // namespace records
