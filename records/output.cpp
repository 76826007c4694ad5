// Record output. A record is built as the layout walk goes: the pending
// advance turns into blanks only when something follows it in the record.
// A report-file record goes straight into the connection's 1024-byte
// buffer; a console or device record is assembled in the connection's
// buffer and written out in one piece at its end, after its line control.
#include "records/output.h"

#include "records/connection.h"
#include "records/edit_real.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace records {
namespace {

// Room kept in front of an assembled console record for its line control
// sequence (at most 6 bytes), so that both go out in one write.
constexpr std::size_t control_room = 8;
constexpr std::size_t record_room = file_buffer_size - control_room;

// n blanks at to, with room bytes free there. The layouts' advances are
// short: those go as one store of a fixed size, whose blanks past the n are
// overwritten by what follows or lie past the record's end, never sent.
void put_blanks(char* to, std::size_t n, std::size_t room) {
    static constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (n <= sizeof blanks && room >= sizeof blanks) std::memcpy(to, blanks, sizeof blanks);
    else std::memset(to, ' ', n);
}

// A field's or a literal's bytes: most are 8 to 16 long, copied as two
// 8-byte pieces that overlap, neither reaching past either end.
void copy_piece(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
        std::memcpy(to, from, n);
    }
}

class Record final {
public:
    explicit Record(Connection& c) : c_(c), console_form_(c.kind != Kind::file) {}

    Status literal(std::string_view raw) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            append(&raw[i], 1);
            if (raw[i] == '\'') ++i;  // a doubled apostrophe stands for one
        }
        return done;
    }
    Status advance(int count) {
        pending_ += count;
        return done;
    }
    Status record_end();

    // The bytes of a literal or a field, after the blanks of a pending advance.
    void append(const char* bytes, std::size_t n);
    void append_blanks(std::size_t n);

private:
    // Bytes as they are (blanks for nullptr) into the console record
    // assembled in the buffer, or into the report file's buffer, which is
    // written out when it is full.
    void store(const char* bytes, std::size_t n);
    void write_console_piece(bool last);
    // Both forms fill the buffer up to its end, from start() on: the console
    // record behind the room for its line control.
    std::size_t& filled() { return console_form_ ? len_ : c_.out_len; }
    std::size_t start() const { return console_form_ ? control_room : 0; }

    Connection& c_;
    bool console_form_;
    std::size_t pending_ = 0;
    std::size_t len_ = 0;          // console form: characters assembled
    bool piece_written_ = false;   // console form: a long record went out in part
};

void Record::append(const char* bytes, std::size_t n) {
    std::size_t& filled = this->filled();
    const std::size_t at = start() + filled;
    if (bytes != nullptr && pending_ + n <= file_buffer_size - at) {
        // The common case: the blanks and the piece fit where they go.
        put_blanks(c_.out + at, pending_, file_buffer_size - at);
        copy_piece(c_.out + at + pending_, bytes, n);
        filled += pending_ + n;
        pending_ = 0;
        return;
    }
    if (pending_ > 0) {
        std::size_t blanks = pending_;
        pending_ = 0;
        store(nullptr, blanks);
    }
    store(bytes, n);
}

void Record::append_blanks(std::size_t n) { append(nullptr, n); }

void Record::store(const char* bytes, std::size_t n) {
    std::size_t& filled = this->filled();
    const std::size_t start = this->start();
    while (n > 0) {
        if (start + filled == file_buffer_size) {
            if (console_form_) write_console_piece(false);
            else flush_output(c_);
        }
        std::size_t k = std::min(n, file_buffer_size - start - filled);
        char* to = c_.out + start + filled;
        if (bytes != nullptr) {
            std::memcpy(to, bytes, k);
            bytes += k;
        } else {
            std::memset(to, ' ', k);
        }
        filled += k;
        n -= k;
    }
}

// Writes what is assembled of a console record. Its first piece begins with
// the line control sequence that its first character selects.
void Record::write_console_piece(bool last) {
    char* text = c_.out + control_room;
    std::size_t size = len_;
    if (!piece_written_) {
        char control = len_ > 0 ? c_.out[control_room] : ' ';
        const char* sequence = "";
        switch (control) {
        case ' ': sequence = c_.open_line ? "\r\n" : ""; break;
        case '0': sequence = c_.open_line ? "\r\n\r\n" : "\r\n"; break;
        case '1': sequence = "\r\n\f\r \r"; break;
        case '+': sequence = "\r"; break;
        default: sequence = c_.open_line ? "\r\n" : ""; break;
        }
        std::size_t k = std::strlen(sequence);
        text = c_.out + control_room + (len_ > 0 ? 1 : 0) - k;
        std::memcpy(text, sequence, k);
        size = k + (len_ > 0 ? len_ - 1 : 0);
        piece_written_ = true;
    }
    if (size > 0 || last) write_reporting(output_handle(c_), text, size);
    // Only a record that was written leaves the line open.
    c_.open_line = true;
    len_ = 0;
}

Status Record::record_end() {
    pending_ = 0;
    if (console_form_) {
        write_console_piece(true);
        piece_written_ = false;
    } else {
        store("\r\n", 2);
    }
    return done;
}

void edit_text(Record& r, const Field& f, std::string_view item) {
    std::size_t w = f.width == 0 ? item.size() : static_cast<std::size_t>(f.width);
    if (w > item.size()) {
        r.append_blanks(w - item.size());
        r.append(item.data(), item.size());
    } else {
        r.append(item.data(), w);
    }
}

// A line of the report is shown again on the console, with the same
// values in the same fields: the last few narrow real fields edited are
// kept and copied instead of edited again.
class RecentFields {
public:
    const char* edited(double x, int w, int d) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        if (w > max_width) return nullptr;
        for (Entry& e : entries_) {
            if (e.w == w && e.d == d && e.bits == bits) return e.text;
        }
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % kept;
        edit_real(x, w, d, e.text);
        e.bits = bits;
        e.w = w;
        e.d = d;
        return e.text;
    }

private:
    static constexpr int kept = 4;
    static constexpr int max_width = 24;
    struct Entry {
        std::uint64_t bits = 0;
        int w = 0, d = 0;  // w 0: empty
        char text[max_width];
    };
    Entry entries_[kept];
    int next_ = 0;
};

RecentFields recent_fields;

void edit(Record& r, const Field& f, const Item& item) {
    if (f.kind == FieldKind::text && item.type == Item::Type::text) return edit_text(r, f, item.text);
    char field[Layout::max_width];
    std::size_t w = f.width == 0 ? 1 : static_cast<std::size_t>(f.width);
    if (f.kind == FieldKind::real && item.type == Item::Type::real) {
        if (const char* text = recent_fields.edited(item.real, f.width, f.decimals)) return r.append(text, w);
        edit_real(item.real, f.width, f.decimals, field);
    } else {
        std::memset(field, '*', w);  // an item of the wrong type for its field
    }
    r.append(field, w);
}

}  // namespace

void write_items(std::int32_t unit, const Layout& layout, std::initializer_list<Item> items) {
    Connection* c = unit == console_unit ? &console_output() : find_unit(unit);
    begin_statement(StatementKind::write, c ? std::string_view(c->name) : "?", false, false);
    if (c == nullptr) {
        report_failure(Cause::invalid_request);
        return;
    }
    if (c->kind == Kind::console) c = &console_output();
    if (c->kind == Kind::file && prepare_write(*c) != done) {
        report_failure(Cause::write_refused);
        return;
    }
    Record record(*c);
    Walk<Record> walk;
    walk_begin(walk, layout, record);
    for (const Item& item : items) {
        Field field;
        walk_next_field(walk, &field);
        if (field.kind == FieldKind::none) break;
        edit(record, field, item);
    }
    walk_finish(walk);
}

}  // namespace records
