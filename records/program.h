// The program's view of the run: the entry that starts up and runs the main
// routine, the stop, the end of the run and its failure outside any
// statement. Used by the comparison. The entry, the set-up and the stop
// are in program.cpp; end_run, fail_run and set_failure_reporter, which
// need the frame alone, in frame.cpp.
#pragma once

#include "records/status.h"

#include <span>
#include <string_view>

namespace records {

// A text a program shows in place of its run when its first command-line
// argument is exactly `argument`, such as "--help" or "--version".
struct ArgumentNotice {
    std::string_view argument;
    std::string_view text;
};

// Performs start-up, the record layer's set-up included, and then the main
// routine, which must end the run. When the argument list holds one
// argument only and it is the argument of one of the notices, its text goes
// to standard output as it stands and the run ends with status 0 instead;
// every other argument list is left to the run.
[[noreturn]] void run_program(int argc, char** argv, void (*main_routine)(),
                              std::span<const ArgumentNotice> notices = {});

// The stop: "Stop - Program terminated." (or the text given), then status 0.
[[noreturn]] void stop_run();
[[noreturn]] void stop_run(std::string_view text);

// The record layer's set-up: the units and the consoles afresh, and the
// blank-name open's arguments from the first one on. run_program does it
// at start-up; the tests do it for each case.
void set_up_record_layer();

// Runs the exit handlers, last registered first (the record layer's exit
// step among them), and ends the process with the status.
[[noreturn]] void end_run(int status);

// Ends the run with the failure report of a cause that belongs to no record
// statement (such as no memory for a station), and status 1.
[[noreturn]] void fail_run(Cause cause);

// A program's own report of a failure that ends the run, written in place
// of the standard failure report: given the connection name of the
// statement (empty outside one and for an arithmetic trap), the message of
// the failure and, for a read of a file that the platform failed, the
// platform's words for why (else empty), it writes its own message and
// returns the exit status. Installed before run_program, it reports a
// failed start-up too (empty connection name), which then ends with its
// status.
using FailureReporter = int (*)(std::string_view connection_name, std::string_view message,
                                std::string_view reason);
void set_failure_reporter(FailureReporter reporter);

}  // namespace records
