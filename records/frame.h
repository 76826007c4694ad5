// The run frame: start-up, the end of the run, the statement in progress
// and the failure reports on standard error. Private to the record layer:
// every statement records itself here and reports its failures through
// here. Depends on the platform only; the units register their set-up and
// their exit step with it, so it knows nothing of them.
#pragma once

#include "records/program.h"
#include "records/status.h"

#include <string>
#include <string_view>
#include <vector>

namespace records {

enum class StatementKind : std::uint8_t { none, read, write, close, step_back, open };

struct Statement {
    StatementKind kind = StatementKind::none;
    std::string_view connection_name;  // must outlive the statement
    bool error_branch = false;
    bool end_branch = false;
};

// The statement in progress: recorded by every record statement when it
// begins, at every statement, so inline here; report_failure uses it.
inline Statement statement_in_progress;

inline void begin_statement(StatementKind kind, std::string_view connection_name, bool error_branch,
                            bool end_branch) {
    // Member by member: built whole on the stack and copied, the record
    // costs a stalled load at every statement.
    statement_in_progress.kind = kind;
    statement_in_progress.connection_name = connection_name;
    statement_in_progress.error_branch = error_branch;
    statement_in_progress.end_branch = end_branch;
}
inline Statement current_statement() { return statement_in_progress; }
inline void restore_statement(const Statement& statement) { statement_in_progress = statement; }

// Hands a failure back to the statement as its status when the statement has
// the matching branch; otherwise writes the failure report and ends the run
// with status 1. While the run is ending it writes the report and returns
// the cause's code, so that the exit step can stop short; the run then ends
// with the report's status if the one it was ending with is lower (a stop).
Status report_failure(Cause cause);
// The same with a message text of the failure's own in place of the cause's.
Status report_failure(Cause cause, std::string_view message);
// The same with the cause's message and the platform's words for why, which
// only a program's own failure report shows.
Status report_failure_for(Cause cause, std::string_view reason);

// Each list holds a few routines; one more than it holds is a fault of the
// program and ends the process as a failed start-up.
using Routine = void (*)();
void add_startup_initialiser(Routine routine);
void add_exit_handler(Routine routine);

// Start-up: keeps the arguments, makes the process-wide settings and the
// floating-point settings, then runs the start-up initialisers in the order
// of their registration.
void start_up(int argc, char** argv);

// The command-line arguments after the program name, kept at start-up.
const std::vector<std::string>& argument_list();

}  // namespace records
