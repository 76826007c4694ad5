// Record input: the fields I, F and A and the advance on input, the end of
// a record, the statuses of a read and what each leaves behind, and the step
// back. Bytes come from input_stream; nothing is allocated per read.
#include "records/input.h"

#include "records/convert_real.h"
#include "records/input_stream.h"

#include <cstring>

namespace records {
namespace {

// The read in progress; there is one at a time.
class Read final {
public:
    Connection* c = nullptr;
    Walk<Read> walk;
    Status status = done;
    bool started = false;

    Status literal(std::string_view) { return done; }
    Status advance(int count);
    Status advance_slowly(int count);
    Status record_end();

    Status start();
    Status fail(Cause cause);
    Status next_field(FieldKind kind, Field* field);
    int peek(Cause* why) { return peek_byte(*c, why); }
    void take() { take_byte(*c); }
};

Read current;

// The rest of the record, up to and including its LF.
Status skip_record(Connection& c) {
    for (;;) {
        std::size_t n;
        if (const char* p = buffered_bytes(c, &n)) {
            if (const char* end = record_end_in_place(p, p + n)) {
                take_bytes(c, static_cast<std::size_t>(end - p) + 1);
                return done;
            }
            take_bytes(c, n);
        }
        Cause why;
        int b = peek_byte(c, &why);
        if (b < 0) return failure_code(why);
        take_byte(c);
        if (b == lf) return done;
    }
}

Status Read::start() {
    if (started) return done;
    started = true;
    if (c->kind == Kind::file) {
        if (c->end_mark) return fail(Cause::read_after_end_of_file);
    } else if (c->open_line) {
        end_console_line(*c);
        drop_delivery(*c);
    }
    return done;
}

// Leaves the connection as a failed read must, then hands the cause to the
// frame, which returns the status or ends the run.
Status Read::fail(Cause cause) {
    bool end = cause == Cause::end_of_file || cause == Cause::read_after_end_of_file;
    if (c->kind == Kind::file) {
        if (!end && cause != Cause::read_failed && current_statement().error_branch) skip_record(*c);
    } else if (&console_input() == &console_output() && c == &console_input()) {
        drop_delivery(*c);
    }
    status = report_failure(cause);
    return status;
}

// Every record has its advances: the one over bytes in the block is
// inlined into the walk, the rest is a call.
inline Status Read::advance(int count) {
    std::size_t n;
    const char* p = buffered_bytes(*c, &n);
    if (n < static_cast<std::size_t>(count)) return advance_slowly(count);
    take_bytes(*c, bytes_in_field(p, static_cast<std::size_t>(count)));
    return done;
}

Status Read::advance_slowly(int count) {
    for (int i = 0; i < count; ++i) {
        Cause why;
        int b = peek(&why);
        if (b < 0) return fail(why);
        if (ends_field(b)) break;
        take();
    }
    return done;
}

Status Read::record_end() {
    if (c->kind != Kind::file && input_is_terminal()) {
        drop_delivery(*c);
    } else {
        Status s = skip_record(*c);
        if (s != done) return fail(s == failure_code(Cause::read_failed) ? Cause::read_failed
                                                                          : Cause::end_of_file);
    }
    if (c->kind != Kind::file) c->open_line = false;
    return done;
}

inline Status Read::next_field(FieldKind kind, Field* field) {
    if (status != done) return status;
    if (Status s = start(); s != done) return s;
    if (Status s = walk_next_field(walk, field); s != done) return s;
    if (field->kind != kind) return fail(Cause::invalid_request);
    return done;
}

// What a numeric field does with one byte: it stops in front of CR and LF,
// drops blanks and tabs, takes a comma as its last byte, ends the input at
// Ctrl-Z, and puts any other byte into the text.
enum class Step { next, stop_before, stop_after, end_of_input };

Step numeric_byte(int b, bool real, char* text, int& len) {
    if (ends_field(b)) return Step::stop_before;
    if (b == ' ' || b == '\t') return Step::next;
    if (b == ',') return Step::stop_after;
    if (b == ctrl_z) return Step::end_of_input;
    if (real && len == 0 && (b == '+' || b == '-')) {
        text[len++] = static_cast<char>(b);
        text[len++] = '0';
    } else if (real && len == 0 && b == '.') {
        text[len++] = '0';
        text[len++] = '.';
    } else {
        text[len++] = static_cast<char>(b);
    }
    return Step::next;
}

// The text of a numeric field: up to w bytes, blanks and tabs dropped, a
// comma or the record's end ending it early, Ctrl-Z ending the input.
// Returns the text length, or -1 after a failure. A field that lies whole
// in the file's block is scanned in place.
int numeric_text(Read& r, int width, bool real, char* text) {
    int len = 0;
    Step step = Step::next;
    std::size_t n;
    const char* p = buffered_bytes(*r.c, &n);
    if (n >= static_cast<std::size_t>(width)) {
        int i = 0;
        while (i < width && (step = numeric_byte(static_cast<unsigned char>(p[i]), real, text, len)) == Step::next) ++i;
        take_bytes(*r.c, static_cast<std::size_t>(step == Step::next || step == Step::stop_before ? i : i + 1));
    } else {
        for (int i = 0; i < width && step == Step::next; ++i) {
            Cause why;
            int b = r.peek(&why);
            if (b < 0) return r.fail(why), -1;
            step = numeric_byte(b, real, text, len);
            if (step != Step::stop_before) r.take();
        }
    }
    if (step == Step::end_of_input) {
        if (r.c->kind == Kind::file) r.c->end_mark = true;
        return r.fail(Cause::end_of_file), -1;
    }
    return len;
}

// A real field that lies whole in the file's block and holds a plain
// number (plain_real_in_place). False, with nothing taken, for any other.
bool plain_real_field(Connection& c, const Field& field, double* item) {
    std::size_t n;
    const char* p = buffered_bytes(c, &n);
    if (n < static_cast<std::size_t>(field.width)) return false;
    const int taken = plain_real_in_place(p, field.width, field.decimals, item);
    if (taken < 0) return false;
    take_bytes(c, static_cast<std::size_t>(taken));
    return true;
}

// An integer field's text: a sign and digits (either may be missing, so a
// blank field or a lone sign is 0), or "#", which also reads as 0.
bool convert_integer(const char* text, int len, std::int32_t* value) {
    if (len == 1 && text[0] == '#') {
        *value = 0;
        return true;
    }
    int i = 0;
    bool negative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > INT32_MAX + std::int64_t{1}) return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX) return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

// The connection that serves a read of the unit, given the unit's own.
Connection* input_connection(std::int32_t unit, Connection* unit_connection) {
    if (unit == console_unit) return &console_input();
    if (unit_connection != nullptr && unit_connection->kind == Kind::console) return &console_input();
    return unit_connection;
}

// The text of a numeric field holds one character more than the field is
// wide at the most: a leading sign or point gets a 0 beside it.
constexpr std::size_t max_field_text = Layout::max_width + 1;

}  // namespace

Status begin_read(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch) {
    Connection* unit_connection = unit == console_unit ? nullptr : find_unit(unit);
    std::string_view name = unit == console_unit ? std::string_view("CON")
                            : unit_connection ? std::string_view(unit_connection->name)
                                              : std::string_view("?");
    begin_statement(StatementKind::read, name, error_branch, end_branch);
    current.c = input_connection(unit, unit_connection);
    current.status = done;
    current.started = false;
    if (current.c == nullptr) {
        current.status = report_failure(Cause::invalid_request);
        return current.status;
    }
    walk_begin(current.walk, layout, current);
    return done;
}

Status read_integer(std::int32_t& item) {
    Field field;
    if (Status s = current.next_field(FieldKind::integer, &field); s != done) return s;
    std::size_t n;
    const char* p = buffered_bytes(*current.c, &n);
    if (field.width == 1 && n > 0) {  // a record type
        const int taken = type_digit_in_place(p, &item);
        if (taken >= 0) {
            take_bytes(*current.c, static_cast<std::size_t>(taken));
            return done;
        }
    }
    char text[max_field_text];
    int len = numeric_text(current, field.width, false, text);
    if (len < 0) return current.status;
    if (!convert_integer(text, len, &item)) return current.fail(Cause::bad_integer_field);
    return done;
}

Status read_double(double& item) {
    Field field;
    if (Status s = current.next_field(FieldKind::real, &field); s != done) return s;
    if (plain_real_field(*current.c, field, &item)) return done;
    char text[max_field_text];
    int len = numeric_text(current, field.width, true, text);
    if (len < 0) return current.status;
    switch (convert_real(std::string_view(text, static_cast<std::size_t>(len)), field.decimals, &item)) {
    case Conversion::done: return done;
    case Conversion::not_a_number: return current.fail(Cause::bad_real_field);
    case Conversion::too_large: break;
    }
    return current.fail(Cause::real_too_large);
}

Status read_text(char* item, std::size_t length) {
    Field field;
    if (Status s = current.next_field(FieldKind::text, &field); s != done) return s;
    std::size_t width = field.width == 0 ? length : static_cast<std::size_t>(field.width);
    if (width > length) {
        if (Status s = current.advance(static_cast<int>(width - length)); s != done) return s;
    }
    std::size_t n = width < length ? width : length;
    std::size_t i = 0;
    std::size_t buffered;
    const char* p = buffered_bytes(*current.c, &buffered);
    if (p != nullptr && buffered >= n) {  // the field lies whole in the file's block
        i = bytes_in_field(p, n);
        std::memcpy(item, p, i);
        take_bytes(*current.c, i);
    } else {
        for (; i < n; ++i) {
            Cause why;
            int b = current.peek(&why);
            if (b < 0) return current.fail(why);
            if (ends_field(b)) break;
            current.take();
            item[i] = static_cast<char>(b);
        }
    }
    std::memset(item + i, ' ', length - i);
    return done;
}

Status end_read() {
    if (current.status != done) return current.status;
    if (Status s = current.start(); s != done) return s;
    if (Status s = walk_finish(current.walk); s != done) return s;
    return done;
}

Status step_back(std::int32_t unit) {
    Connection* c = unit == console_unit ? nullptr : find_unit(unit);
    std::string_view name = c ? std::string_view(c->name) : std::string_view("CON");
    begin_statement(StatementKind::step_back, name, false, false);
    if (c == nullptr) return unit == console_unit ? report_failure(Cause::step_back_on_console)
                                             : done;
    if (c->kind != Kind::file) return report_failure(Cause::step_back_on_console);
    if (c->end_mark) {
        c->end_mark = false;
        return done;
    }
    if (c->position == 0) return done;
    if (c->access == platform::Access::write_only) return report_failure(Cause::step_back_write_only);
    if (move_to_record_start(*c) != done) return report_failure(Cause::read_failed);
    return done;
}

bool block_record(std::int32_t unit, bool error_branch, bool end_branch, std::size_t reach,
                  BlockRecord* record) {
    Connection* c = unit == console_unit ? nullptr : find_unit(unit);
    if (c == nullptr || c->kind != Kind::file || c->end_mark) return false;
    std::size_t n;
    const char* p = buffered_bytes(*c, &n);
    if (n < reach && (p == nullptr || std::memchr(p, lf, n) == nullptr)) return false;
    begin_statement(StatementKind::read, c->name, error_branch, end_branch);
    record->bytes = p;
    record->size = n;
    record->position = &c->position;
    return true;
}

std::uint64_t read_position(std::int32_t unit) {
    Connection* c = find_unit(unit);
    return c != nullptr ? c->position : 0;
}

void fail_read(std::int32_t unit, Cause cause) {
    Connection* c = find_unit(unit);
    begin_statement(StatementKind::read, c ? std::string_view(c->name) : "CON", false, false);
    report_failure(cause);
    end_run(1);
}

}  // namespace records
