// Record output. A record is built as the layout walk goes: the pending
// advance turns into blanks only when something follows it in the record.
// A report-file record goes straight into the connection's 1024-byte
// buffer; a console or device record is assembled in the connection's
// buffer and written out in one piece at its end, after its line control.
#include "records/output.h"

#include "records/connection.h"
#include "records/edit_real.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace records {
namespace {

// Room kept in front of an assembled console record for its line control
// sequence (at most 6 bytes), so that both go out in one write.
constexpr std::size_t control_room = 8;
constexpr std::size_t short_record = 64;
static_assert(short_record <= planned_record_room);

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

// The record a write statement is making on its connection.
class OutputRecord final {
public:
    explicit OutputRecord(Connection& c) : c_(c), console_form_(c.kind != ConnectionKind::file) {}

    Status literal(std::string_view raw) {
        literal_characters(raw, [this](const char& c) { append(&c, 1); });
        return done;
    }
    Status advance(int count) {
        pending_ += count;
        return done;
    }
    Status record_end();

    // The bytes of a literal or a field, after the blanks of a pending advance.
    void append(const char* bytes, std::size_t n);

    // A whole record, made beforehand and followed by CR LF, with
    // planned_record_room bytes readable at text; ends the record.
    void write_whole(const char* text, std::size_t n);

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

void OutputRecord::append(const char* bytes, std::size_t n) {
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

void OutputRecord::store(const char* bytes, std::size_t n) {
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

// A line control sequence, right-aligned in the room in front of the
// record so that it is put there as one piece of fixed size.
struct LineControl {
    char bytes[control_room] = {};
    std::size_t size;
    constexpr explicit LineControl(std::string_view sequence) : size(sequence.size()) {
        for (std::size_t i = 0; i < size; ++i) bytes[control_room - size + i] = sequence[i];
    }
};

constexpr LineControl no_control(""), line_end("\r\n"), two_line_ends("\r\n\r\n"),
    new_page("\r\n\f\r \r"), overprint("\r");

// The sequence that a record's first character selects; a blank and any
// other character end the open line only.
const LineControl& line_control(char first, bool open_line) {
    switch (first) {
    case '0': return open_line ? two_line_ends : line_end;
    case '1': return new_page;
    case '+': return overprint;
    default: return open_line ? line_end : no_control;
    }
}

// Writes what is assembled of a console record. Its first piece begins with
// the line control sequence that its first character selects, written over
// the room in front of the record and over that character.
void OutputRecord::write_console_piece(bool last) {
    char* text = c_.out + control_room;
    std::size_t size = len_;
    if (!piece_written_) {
        const std::size_t skipped = len_ > 0 ? 1 : 0;
        const LineControl& control = line_control(len_ > 0 ? c_.out[control_room] : ' ', c_.open_line);
        std::memcpy(c_.out + skipped, control.bytes, control_room);
        text = c_.out + control_room + skipped - control.size;
        size = control.size + len_ - skipped;
        piece_written_ = true;
    }
    if (size > 0 || last) write_reporting(output_handle(c_), text, size);
    // Only a record that was written leaves the line open.
    c_.open_line = true;
    len_ = 0;
}

void OutputRecord::write_whole(const char* text, std::size_t n) {
    // Most records are short: copied as one piece of a fixed size, whose
    // bytes past the record are overwritten by the next one or never sent.
    // A short console record goes out at once, behind its line control and
    // without its first character, as write_console_piece sends it.
    if (console_form_ && n > 0 && n <= short_record && len_ == 0) {
        const LineControl& control = line_control(text[0], c_.open_line);
        std::memcpy(c_.out, control.bytes, control_room);
        std::memcpy(c_.out + control_room, text + 1, short_record);
        write_reporting(output_handle(c_), c_.out + control_room - control.size, control.size + n - 1);
        c_.open_line = true;
        return;
    }
    std::size_t& filled = this->filled();
    char* to = c_.out + start() + filled;
    const std::size_t size = console_form_ ? n : n + 2;  // a file's record with its CR LF
    if (size <= short_record && short_record <= file_buffer_size - start() - filled) {
        std::memcpy(to, text, short_record);
        filled += size;
    } else {
        store(text, size);
    }
    if (console_form_) record_end();
}

Status OutputRecord::record_end() {
    pending_ = 0;
    if (console_form_) {
        write_console_piece(true);
        piece_written_ = false;
    } else {
        store("\r\n", 2);
    }
    return done;
}

void edit(OutputRecord& r, const Field& f, const Item& item) {
    if (f.kind == FieldKind::text && item.type == Item::Type::text && f.width == 0) {
        return r.append(item.text.data(), item.text.size());  // A: as wide as the item
    }
    char field[Layout::max_width];
    std::size_t w = f.width == 0 ? 1 : static_cast<std::size_t>(f.width);
    if (f.kind == FieldKind::text && item.type == Item::Type::text) {
        edit_text(item.text, w, field);
    } else if (f.kind == FieldKind::real && item.type == Item::Type::real) {
        edit_real(item.real, f.width, f.decimals, field);
    } else {
        std::memset(field, '*', w);  // an item of the wrong type for its field
    }
    r.append(field, w);
}

// The connection of a write statement on the unit, with the statement
// recorded and a file cut at its first write; nullptr when the statement
// has failed.
Connection* begin_write(std::int32_t unit) {
    Connection* c = unit == console_unit ? &console_output() : find_unit(unit);
    begin_statement(StatementKind::write, c ? std::string_view(c->name) : "?", false, false);
    if (c == nullptr) {
        report_failure(Cause::invalid_request);
        return nullptr;
    }
    if (c->kind == ConnectionKind::console) c = &console_output();
    if (c->kind == ConnectionKind::file && prepare_write(*c) != done) return nullptr;
    return c;
}

}  // namespace

void write_items(std::int32_t unit, const Layout& layout, std::initializer_list<Item> items) {
    Connection* c = begin_write(unit);
    if (c == nullptr) return;
    OutputRecord record(*c);
    Walk<OutputRecord> walk;
    walk_begin(walk, layout, record);
    for (const Item& item : items) {
        Field field;
        walk_next_field(walk, &field);
        if (field.kind == FieldKind::none) break;
        edit(record, field, item);
    }
    walk_finish(walk);
}

void write_planned_record(std::int32_t unit, const char* text, std::size_t length) {
    Connection* c = begin_write(unit);
    if (c == nullptr) return;
    OutputRecord(*c).write_whole(text, length);
}

}  // namespace records
