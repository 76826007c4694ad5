// The name of an open whose name is blank: the command-line arguments in
// order, then the blank-name prompt on standard output until a non-blank
// answer comes.
#include "records/blank_name.h"

#include "records/connection.h"
#include "records/input_stream.h"

#include <string>

namespace records {
namespace {

std::size_t next_argument = 0;

// Writes to standard output as a statement of its own: a failure here ends
// the run instead of returning to the open, which would only ask again.
void write_prompt_bytes(std::string_view bytes) {
    Statement open = current_statement();
    begin_statement(StatementKind::write, "CON", false, false);
    write_standard_output(bytes);
    restore_statement(open);
}

// A terminal answers one typed line per read; its line end (LF, or CR LF)
// is not part of the answer. A read of no bytes (end of input, a terminal
// that hung up) ends the prompt.
Status read_typed_answer(std::string* answer) {
    char line[name_area_size + 1];
    long n = platform::read_some(platform::standard_input(), line, sizeof line);
    if (n == 0) return report_failure(Cause::end_of_file);
    if (n < 0) return report_failure(Cause::read_failed);
    std::size_t len = static_cast<std::size_t>(n);
    if (line[len - 1] == lf) --len;
    if (len > 0 && line[len - 1] == cr) --len;
    answer->assign(line, len < name_area_size ? len : name_area_size);
    return done;
}

// A redirected input answers with its next line, through the console input
// connection that the console reads share.
Status read_redirected_answer(std::string* answer) {
    Connection& c = console_input();
    answer->clear();
    for (;;) {
        Cause why;
        int b = peek_byte(c, &why);
        if (b < 0) return report_failure(why);
        take_byte(c);
        if (b == lf) return done;
        if (b == cr) {
            if (peek_byte(c, &why) == lf) take_byte(c);
            return done;
        }
        if (answer->size() < name_area_size) answer->push_back(static_cast<char>(b));
    }
}

}  // namespace

void reset_argument_position() { next_argument = 0; }

Status resolve_blank_name(std::int32_t unit, std::string* name) {
    const std::vector<std::string>& arguments = argument_list();
    if (next_argument < arguments.size()) {
        std::string_view argument = arguments[next_argument++];
        *name = without_blanks(argument.substr(0, name_area_size));
        if (!name->empty()) return done;
    } else if (console_output().open_line) {
        write_prompt_bytes("\r\n");
    }
    const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT " +
                               std::to_string(unit) + "? ";
    for (;;) {
        write_prompt_bytes(prompt);
        std::string answer;
        Status s = input_is_terminal() ? read_typed_answer(&answer) : read_redirected_answer(&answer);
        if (s != done) return s;
        *name = without_blanks(answer);
        if (!name->empty()) return done;
    }
}

}  // namespace records
