// The run frame: start-up, the end of the run, the failure of a run outside
// any statement, and the failure reports. A report is written piece by
// piece straight to standard error so that it interleaves correctly with
// standard output on one terminal.
#include "records/frame.h"

#include "platform/platform.h"
#include "records/program.h"

#include <charconv>
#include <new>

namespace records {
namespace {

Statement& statement = statement_in_progress;
bool ending = false;
int ending_status = 0;  // the status given to end_run when the ending began
FailureReporter reporter = nullptr;

constexpr int max_routines = 8;
Routine initialisers[max_routines];
int initialiser_count = 0;
Routine exit_handlers[max_routines];
int exit_handler_count = 0;

std::vector<std::string>* arguments = nullptr;

void to_error(std::string_view bytes) {
    platform::write_all(platform::standard_error(), bytes.data(), bytes.size());
}

bool is_end_of_file(Cause cause) {
    return cause == Cause::end_of_file || cause == Cause::read_after_end_of_file;
}

bool is_math(Cause cause) {
    return cause == Cause::fp_invalid || cause == Cause::fp_divide_by_zero ||
           cause == Cause::fp_overflow;
}

const char* statement_text(StatementKind kind) {
    switch (kind) {
    case StatementKind::read: return ": READ(";
    case StatementKind::write: return ": WRITE(";
    case StatementKind::close: return ": CLOSE(";
    case StatementKind::step_back: return ": BACKSPACE(";
    case StatementKind::open: return ": OPEN(";
    case StatementKind::none: break;
    }
    return "";
}

void write_report(Cause cause, std::string_view message) {
    const CauseInfo& c = cause_info(cause);
    char number[16];
    number[0] = c.letter;
    char* end = std::to_chars(number + 1, number + sizeof number, c.code).ptr;

    to_error("\r\n");
    to_error("run-time error ");
    to_error(std::string_view(number, static_cast<std::size_t>(end - number)));
    if (is_math(cause)) {
        to_error(": MATH\r\n- ");
    } else if (statement.kind == StatementKind::none) {
        to_error("\r\n- ");
    } else {
        to_error(statement_text(statement.kind));
        to_error(statement.connection_name);
        to_error(message.empty() ? ")\r\n" : ")\r\n- ");
    }
    to_error(message);
    to_error("\r\n");
}

// The report of a failure that ends the run, standard or the program's own,
// and the exit status that goes with it.
int report(Cause cause, std::string_view message, std::string_view reason) {
    if (reporter != nullptr) return reporter(is_math(cause) ? "" : statement.connection_name, message, reason);
    write_report(cause, message);
    return 1;
}

void on_trap(platform::FpKind kind) {
    Cause cause = kind == platform::FpKind::divide_by_zero ? Cause::fp_divide_by_zero
                  : kind == platform::FpKind::overflow     ? Cause::fp_overflow
                                                           : Cause::fp_invalid;
    int status = report(cause, cause_info(cause).message, {});
    if (!ending) end_run(status);
}

// A program with a reporter of its own says it in its own words and with
// its own status.
[[noreturn]] void fail_start_up(std::string_view why) {
    if (reporter != nullptr) platform::end_process(reporter("", why, {}));
    to_error("stadiff: ");
    to_error(why);
    to_error("\r\n");
    platform::end_process(255);
}

[[noreturn]] void no_memory_to_start() { fail_start_up("not enough memory to start"); }

// Once the run has started, an allocation that fails anywhere ends it as a
// full station table does. Nothing on the way allocates: the report is
// written from fixed texts, and a program's own reporter must do the same.
[[noreturn]] void no_memory_in_run() { fail_run(Cause::no_memory); }

void add_routine(Routine (&list)[max_routines], int& count, Routine routine) {
    if (count == max_routines) fail_start_up("too many start-up or exit routines");
    list[count++] = routine;
}

// The failure handed back as the statement's status, or reported.
Status hand_back_or_report(Cause cause, std::string_view message, std::string_view reason) {
    if (statement.error_branch) return is_end_of_file(cause) ? end_of_file_status : failure_code(cause);
    if (statement.end_branch && is_end_of_file(cause)) return end_of_file_status;
    int status = report(cause, message, reason);
    if (!ending) end_run(status);
    // A run that was ending well has failed after all.
    if (ending_status < status) ending_status = status;
    return failure_code(cause);
}

}  // namespace


Status report_failure(Cause cause) { return report_failure(cause, cause_info(cause).message); }

Status report_failure(Cause cause, std::string_view message) { return hand_back_or_report(cause, message, {}); }

Status report_failure_for(Cause cause, std::string_view reason) {
    return hand_back_or_report(cause, cause_info(cause).message, reason);
}

void set_failure_reporter(FailureReporter r) { reporter = r; }

void fail_run(Cause cause) {
    begin_statement(StatementKind::none, {}, false, false);
    report_failure(cause);
    end_run(1);
}

void add_startup_initialiser(Routine routine) { add_routine(initialisers, initialiser_count, routine); }

void add_exit_handler(Routine routine) { add_routine(exit_handlers, exit_handler_count, routine); }

const std::vector<std::string>& argument_list() {
    static const std::vector<std::string> none;
    return arguments != nullptr ? *arguments : none;
}

void start_up(int argc, char** argv) {
    if (!platform::prepare_process()) fail_start_up("cannot open the null device for a closed standard stream");
    // A failed allocation ends the process in the new handler, here and
    // for the rest of the run: a bad_alloc thrown past the main routine
    // would abort the process.
    std::set_new_handler(no_memory_to_start);
    arguments = new std::vector<std::string>(platform::arguments(argc, argv));
    std::set_new_handler(no_memory_in_run);
    platform::set_floating_point(on_trap);
    for (int i = 0; i < initialiser_count; ++i) initialisers[i]();
}

// A run that fails again while it ends (no memory in an exit handler) ends
// with the status it was already ending with.
void end_run(int status) {
    if (!ending) {
        ending = true;
        ending_status = status;
        for (int i = exit_handler_count - 1; i >= 0; --i) exit_handlers[i]();
    }
    platform::end_process(ending_status);
}

}  // namespace records
