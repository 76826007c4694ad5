// Record input: the fields I, F and A and the advance on input, the end of
// a record, the statuses of a read and what each leaves behind, the step
// back, and the start of a compiled read (begin_planned_read of
// planned_read.h). Bytes come from input_stream; nothing is allocated per
// read.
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
    Status record_end();

    Status start();
    Status fail(Cause cause);
    Status next_field(FieldKind kind, Field* field);
    int peek(Cause* why) { return peek_byte(*c, why); }
    void take() { take_byte(*c); }
};

Read read_in_progress;

// The rest of the record, up to and including its LF: in a file, the
// block's bytes are searched where they lie.
Status skip_record(Connection& c) {
    for (;;) {
        Cause why;
        const int b = peek_byte(c, &why);
        if (b < 0) return failure_code(why);
        std::size_t n;
        const char* p = buffered_bytes(c, &n);
        if (p == nullptr) {
            take_byte(c);
            if (b == lf) return done;
        } else if (const char* end = scan_record_end(p, p + n)) {
            take_bytes(c, static_cast<std::size_t>(end - p) + 1);
            return done;
        } else {
            take_bytes(c, n);
        }
    }
}

Status Read::start() {
    if (started) return done;
    started = true;
    if (c->kind == ConnectionKind::file) {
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
    if (c->kind == ConnectionKind::file) {
        if (!end && cause != Cause::read_failed && current_statement().error_branch) skip_record(*c);
    } else if (&console_input() == &console_output() && c == &console_input()) {
        drop_delivery(*c);
    }
    status = report_failure(cause);
    return status;
}

Status Read::record_end() {
    if (c->kind != ConnectionKind::file && input_is_terminal()) {
        drop_delivery(*c);
    } else {
        Status s = skip_record(*c);
        if (s != done) return fail(s == failure_code(Cause::read_failed) ? Cause::read_failed
                                                                          : Cause::end_of_file);
    }
    if (c->kind != ConnectionKind::file) c->open_line = false;
    return done;
}

inline Status Read::next_field(FieldKind kind, Field* field) {
    if (status != done) return status;
    if (Status s = start(); s != done) return s;
    if (Status s = walk_next_field(walk, field); s != done) return s;
    if (field->kind != kind) return fail(Cause::invalid_request);
    return done;
}

// Where a field's bytes end: in front of a CR or an LF; a numeric field
// also ends with a comma or a Ctrl-Z, which it takes.
enum class FieldEnd : std::uint8_t { not_yet, before, with };

FieldEnd field_end(int b, bool numeric) {
    if (ends_field(b)) return FieldEnd::before;
    if (numeric && (b == ',' || b == ctrl_z)) return FieldEnd::with;
    return FieldEnd::not_yet;
}

// A field of up to width bytes, read by its reader's one scan. When the
// file's block holds width bytes, scan(bytes, width) runs where they lie
// and returns how many the field takes, which are then taken. Otherwise
// the field's bytes are gathered into room one at a time, across the
// block's end or from the console's deliveries, each taken in turn up to
// where the field ends, and scan runs over them (with room nullptr, for an
// advance, they are only counted). Returns the bytes taken, or -1 after a
// failure.
template <class Scan>
long take_field(Read& r, std::size_t width, bool numeric, char* room, Scan scan) {
    std::size_t n;
    const char* p = buffered_bytes(*r.c, &n);
    if (n >= width) {
        const std::size_t taken = scan(p, width);
        take_bytes(*r.c, taken);
        return static_cast<long>(taken);
    }
    std::size_t i = 0;
    for (; i < width; ++i) {
        Cause why;
        const int b = r.peek(&why);
        if (b < 0) return r.fail(why), -1;
        const FieldEnd end = field_end(b, numeric);
        if (end == FieldEnd::before) break;
        r.take();
        if (room != nullptr) room[i] = static_cast<char>(b);
        if (end == FieldEnd::with) {
            ++i;
            break;
        }
    }
    scan(room, i);
    return static_cast<long>(i);
}

// The scan of a numeric field: its text without blanks and tabs, a leading
// sign or point with a 0 beside it, up to the field's end. Returns the
// bytes the field takes; end_of_input tells whether a Ctrl-Z ended it.
struct NumericText {
    char text[Layout::max_width + 1];  // a sign or point first gets a 0 beside it
    int len = 0;
    bool end_of_input = false;
};

std::size_t scan_numeric(const char* bytes, std::size_t width, bool real, NumericText* t) {
    std::size_t i = 0;
    for (; i < width; ++i) {
        const char b = bytes[i];
        const FieldEnd end = field_end(static_cast<unsigned char>(b), true);
        if (end == FieldEnd::before) return i;
        if (end == FieldEnd::with) {
            t->end_of_input = b == ctrl_z;
            return i + 1;
        }
        if (b == ' ' || b == '\t') continue;
        if (real && t->len == 0 && (b == '+' || b == '-')) {
            t->text[t->len++] = b;
            t->text[t->len++] = '0';
        } else if (real && t->len == 0 && b == '.') {
            t->text[t->len++] = '0';
            t->text[t->len++] = '.';
        } else {
            t->text[t->len++] = b;
        }
    }
    return i;
}

// After the field's bytes: the Ctrl-Z that ended a numeric field ends the
// input. False, with the read failed, when it did.
bool before_end_of_input(Read& r, const NumericText& t) {
    if (!t.end_of_input) return true;
    if (r.c->kind == ConnectionKind::file) r.c->end_mark = true;
    r.fail(Cause::end_of_file);
    return false;
}

Status Read::advance(int count) {
    auto scan = [](const char* bytes, std::size_t w) { return bytes ? bytes_in_field(bytes, w) : w; };
    return take_field(*this, static_cast<std::size_t>(count), false, nullptr, scan) < 0 ? status : done;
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
    if (unit_connection != nullptr && unit_connection->kind == ConnectionKind::console) {
        return &console_input();
    }
    return unit_connection;
}

}  // namespace

Status begin_read(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch) {
    Connection* unit_connection = unit == console_unit ? nullptr : find_unit(unit);
    std::string_view name = unit == console_unit ? std::string_view("CON")
                            : unit_connection ? std::string_view(unit_connection->name)
                                              : std::string_view("?");
    begin_statement(StatementKind::read, name, error_branch, end_branch);
    read_in_progress.c = input_connection(unit, unit_connection);
    read_in_progress.status = done;
    read_in_progress.started = false;
    if (read_in_progress.c == nullptr) {
        read_in_progress.status = report_failure(Cause::invalid_request);
        return read_in_progress.status;
    }
    walk_begin(read_in_progress.walk, layout, read_in_progress);
    return done;
}

Status read_integer(std::int32_t& item) {
    Read& r = read_in_progress;
    Field field;
    if (Status s = r.next_field(FieldKind::integer, &field); s != done) return s;
    NumericText t;
    char room[Layout::max_width];
    auto scan = [&](const char* bytes, std::size_t w) { return scan_numeric(bytes, w, false, &t); };
    const long taken = take_field(r, static_cast<std::size_t>(field.width), true, room, scan);
    if (taken < 0 || !before_end_of_input(r, t)) return r.status;
    if (!convert_integer(t.text, t.len, &item)) return r.fail(Cause::bad_integer_field);
    return done;
}

Status read_double(double& item) {
    Read& r = read_in_progress;
    Field field;
    if (Status s = r.next_field(FieldKind::real, &field); s != done) return s;
    // A plain number is converted straight from the field's bytes.
    bool plain = false;
    NumericText t;
    char room[Layout::max_width];
    auto scan = [&](const char* bytes, std::size_t w) {
        const int n = scan_plain_real(bytes, static_cast<int>(w), field.decimals, &item);
        plain = n >= 0;
        return plain ? static_cast<std::size_t>(n) : scan_numeric(bytes, w, true, &t);
    };
    const long taken = take_field(r, static_cast<std::size_t>(field.width), true, room, scan);
    if (taken < 0 || !before_end_of_input(r, t)) return r.status;
    if (plain) return done;
    switch (convert_real(std::string_view(t.text, static_cast<std::size_t>(t.len)), field.decimals, &item)) {
    case Conversion::done: return done;
    case Conversion::not_a_number: return r.fail(Cause::bad_real_field);
    case Conversion::too_large: break;
    }
    return r.fail(Cause::real_too_large);
}

Status read_text(char* item, std::size_t length) {
    Read& r = read_in_progress;
    Field field;
    if (Status s = r.next_field(FieldKind::text, &field); s != done) return s;
    std::size_t width = field.width == 0 ? length : static_cast<std::size_t>(field.width);
    if (width > length) {
        if (Status s = r.advance(static_cast<int>(width - length)); s != done) return s;
    }
    // Gathered bytes go straight into the item.
    auto scan = [&](const char* bytes, std::size_t w) {
        const std::size_t n = bytes_in_field(bytes, w);
        if (n > 0 && bytes != item) std::memcpy(item, bytes, n);
        return n;
    };
    const long taken = take_field(r, width < length ? width : length, false, item, scan);
    if (taken < 0) return r.status;
    std::memset(item + taken, ' ', length - static_cast<std::size_t>(taken));
    return done;
}

Status end_read() {
    if (read_in_progress.status != done) return read_in_progress.status;
    if (Status s = read_in_progress.start(); s != done) return s;
    if (Status s = walk_finish(read_in_progress.walk); s != done) return s;
    return done;
}

Status step_back(std::int32_t unit) {
    Connection* c = unit == console_unit ? nullptr : find_unit(unit);
    std::string_view name = c ? std::string_view(c->name) : std::string_view("CON");
    begin_statement(StatementKind::step_back, name, false, false);
    if (c == nullptr) return unit == console_unit ? report_failure(Cause::step_back_on_console)
                                             : done;
    if (c->kind != ConnectionKind::file) return report_failure(Cause::step_back_on_console);
    if (c->end_mark) {
        c->end_mark = false;
        return done;
    }
    if (c->position == 0) return done;
    if (c->access == platform::Access::write_only) return report_failure(Cause::step_back_write_only);
    if (move_to_record_start(*c) != done) return report_failure(Cause::read_failed);
    return done;
}

namespace {

// The start of a compiled read on a file's block: the statement begun and
// the block's bytes handed over.
bool begin_on_block(Connection& c, const char* p, std::size_t n, bool error_branch, bool end_branch,
                    BlockBytes* block) {
    begin_statement(StatementKind::read, c.name, error_branch, end_branch);
    block->bytes = p;
    block->size = n;
    block->position = &c.position;
    return true;
}

// The same when the block holds fewer bytes than the read can take: only
// when the record's LF lies among them. Kept out of line, so that the usual
// start makes no call.
[[gnu::noinline]] bool begin_before_block_end(Connection& c, const char* p, std::size_t n, bool error_branch,
                                              bool end_branch, BlockBytes* block) {
    if (p == nullptr || std::memchr(p, lf, n) == nullptr) return false;
    return begin_on_block(c, p, n, error_branch, end_branch, block);
}

bool begin_planned_read_on(Connection* c, bool error_branch, bool end_branch, std::size_t reach,
                           BlockBytes* block) {
    if (c == nullptr || c->kind != ConnectionKind::file || c->end_mark) return false;
    std::size_t n;
    const char* p = buffered_bytes(*c, &n);
    if (n < reach) return begin_before_block_end(*c, p, n, error_branch, end_branch, block);
    return begin_on_block(*c, p, n, error_branch, end_branch, block);
}

// A unit that has to be searched for.
[[gnu::noinline]] bool begin_planned_read_searching(std::int32_t unit, bool error_branch, bool end_branch,
                                                    std::size_t reach, BlockBytes* block) {
    return begin_planned_read_on(unit == console_unit ? nullptr : find_unit(unit), error_branch, end_branch,
                                 reach, block);
}

}  // namespace

bool begin_planned_read(std::int32_t unit, bool error_branch, bool end_branch, std::size_t reach,
                        BlockBytes* block) {
    Connection* c = recent_unit(unit);
    if (c == nullptr) return begin_planned_read_searching(unit, error_branch, end_branch, reach, block);
    return begin_planned_read_on(c, error_branch, end_branch, reach, block);
}

void fail_read(std::int32_t unit, Cause cause) {
    Connection* c = find_unit(unit);
    begin_statement(StatementKind::read, c ? std::string_view(c->name) : "CON", false, false);
    bool platform_failed = cause == Cause::read_failed && c != nullptr && c->read_reason != 0;
    report_failure_for(cause, platform_failed ? platform::reason_text(c->read_reason) : std::string());
    end_run(1);
}

}  // namespace records
