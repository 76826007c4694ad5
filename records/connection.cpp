// The unit table, the console connections, the writes that report their
// failures, the first write's cut, the close (close_unit of units.h), the
// set-up of the units and their exit step.
#include "records/connection.h"

namespace records {
namespace {

Connection rows[unit_rows];
bool row_used[unit_rows];

Connection console_in;
Connection console_out;
bool console_shared = false;
bool stdin_terminal = false;
// Standard output has failed and that was reported: the exit step's line end
// after the report would fail and report it again.
bool standard_output_failed = false;

// A connection as it stands before an open.
void reset(Connection& c) { c = Connection(); }

void make_console(Connection& c, platform::Handle h) {
    reset(c);
    c.unit = console_unit;
    c.name = "CON";
    c.kind = ConnectionKind::console;
    c.handle = h;
}

// A failed write that is reported: no statement takes it back, not even a
// read that writes the console's line end first. Any failure of a file's
// write is reported, since the file would silently lack records; on the
// console and devices only a full device and a refusal are.
Status report_write(const platform::WriteOutcome& w, bool file) {
    if (w.error == platform::WriteError::none) return done;
    if (w.error == platform::WriteError::other && !file) return done;
    Statement s = current_statement();
    s.error_branch = s.end_branch = false;
    restore_statement(s);
    switch (w.error) {
    case platform::WriteError::disk_full: return report_failure(Cause::disk_full);
    case platform::WriteError::refused: return report_failure(Cause::write_refused);
    default: return report_failure(Cause::write_failed, platform::reason_text(w.reason));
    }
}

}  // namespace

Connection& console_input() { return console_shared ? console_out : console_in; }
Connection& console_output() { return console_out; }
bool input_is_terminal() { return stdin_terminal; }

Connection* search_units(std::int32_t unit) {
    for (int i = 0; i < unit_rows; ++i) {
        if (row_used[i] && rows[i].unit == unit) {
            recent_units[static_cast<std::uint32_t>(unit) % std::size(recent_units)] = &rows[i];
            return &rows[i];
        }
    }
    return nullptr;
}

Connection* free_row() {
    for (int i = 0; i < unit_rows; ++i) {
        if (!row_used[i]) {
            row_used[i] = true;
            reset(rows[i]);
            return &rows[i];
        }
    }
    return nullptr;
}

std::string without_blanks(std::string_view name) {
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

Connection* unit_row(int row) { return row_used[row] ? &rows[row] : nullptr; }

platform::Handle output_handle(const Connection& c) {
    return c.kind == ConnectionKind::console ? platform::standard_output() : c.handle;
}

Status write_reporting(platform::Handle h, const char* bytes, std::size_t size) {
    platform::WriteOutcome w = platform::write_all(h, bytes, size);
    if (w.error != platform::WriteError::none && h == platform::standard_output()) {
        if (standard_output_failed) return done;
        standard_output_failed = w.error != platform::WriteError::other;
    }
    return report_write(w, false);
}

void write_standard_output(std::string_view bytes) {
    write_reporting(platform::standard_output(), bytes.data(), bytes.size());
}

Status prepare_first_write(Connection& c) {
    if (c.access == platform::Access::read_only) return report_failure(Cause::write_refused);
    if (!c.cut_done) {
        // A cut that fails would leave the old report's tail after the new one.
        if (Status s = report_write(platform::cut_at(c.handle, c.position), true); s != done) return s;
        c.cut_done = true;
    }
    return done;
}

Status flush_output(Connection& c) {
    if (c.kind != ConnectionKind::file || c.out_len == 0) return done;
    std::size_t n = c.out_len;
    // What could not be written is gone; a second attempt would only report
    // the same failure twice.
    c.out_len = 0;
    return report_write(platform::write_all(c.handle, c.out, n), true);
}

void end_console_line(Connection& c) {
    if (!c.open_line) return;
    write_reporting(output_handle(c), "\r\n", 2);
    c.open_line = false;
}

Status close_unit(std::int32_t unit) {
    Connection* c = find_unit(unit);
    if (c == nullptr) return done;
    begin_statement(StatementKind::close, c->name, false, false);
    Status s = done;
    if (c->kind == ConnectionKind::file) {
        s = flush_output(*c);
    } else {
        Connection& line = c->kind == ConnectionKind::console ? console_output() : *c;
        if (line.open_line) {
            line.open_line = false;
            s = write_reporting(output_handle(*c), "\r\n", 2);
        }
    }
    platform::WriteOutcome closed;
    if (c->kind != ConnectionKind::console) closed = platform::close(c->handle);
    row_used[c - rows] = false;
    for (Connection*& recent : recent_units) {
        if (recent == c) recent = nullptr;
    }
    // A file system may tell only at the close that written blocks did not
    // reach the file. The unit is gone by then, so that the exit step after
    // the report does not close it again.
    if (s == done && c->kind == ConnectionKind::file && c->cut_done) s = report_write(closed, true);
    begin_statement(StatementKind::none, {}, false, false);
    return s;
}

Status close_all_units() {
    for (int i = 0; i < unit_rows; ++i) {
        if (!row_used[i]) continue;
        if (Status s = close_unit(rows[i].unit); s != done) return s;
    }
    return done;
}

void exit_step() {
    if (close_all_units() != done) return;
    begin_statement(StatementKind::write, "CON", false, false);
    if (console_output().open_line) write_standard_output("\r\n");
}

void set_up_units() {
    standard_output_failed = false;
    stdin_terminal = platform::is_terminal(platform::standard_input());
    console_shared = stdin_terminal && platform::is_terminal(platform::standard_output());
    make_console(console_out, platform::standard_output());
    make_console(console_in, platform::standard_input());
    for (int i = 0; i < unit_rows; ++i) {
        if (row_used[i]) platform::close(rows[i].handle);
        row_used[i] = false;
    }
    for (Connection*& recent : recent_units) recent = nullptr;
    static bool registered = false;  // the set-up may run again in the tests
    if (!registered) add_exit_handler(exit_step);
    registered = true;
}

}  // namespace records
