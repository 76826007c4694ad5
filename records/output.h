// Record output: a write statement that edits items into the records of a
// layout and writes them to the report file (each record followed by CR LF,
// through the 1024-byte buffer) or to the console and devices (the first
// character a line control, the line end written before the next record).
// A program's own layout whose items make one record of fixed columns can
// also be written by a statement laid out when the program is compiled.
// Used by the comparison.
#pragma once

#include "records/edit_real.h"
#include "records/layout.h"
#include "records/units.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>

namespace records {

// An item of a write statement: a text for an A field or a double for an F
// field (the program writes no integers).
struct Item {
    enum class Type : std::uint8_t { text, real };
    Type type;
    std::string_view text;
    double real = 0;

    Item(std::string_view t) : type(Type::text), text(t) {}
    Item(double x) : type(Type::real), real(x) {}
};

// Writes the items under the layout to a unit or to the console
// (console_unit). Has no error branch: a failed write ends the run.
void write_items(std::int32_t unit, const Layout& layout, std::initializer_list<Item> items);

// The same statement for a layout of the program's own (a constant) whose
// items, texts and doubles, make one record of fixed columns: the same
// bytes in the same writes, without the walk. The program fails to
// compile where the layout and its items make anything else.
template <const Layout& layout, class... Values>
void write_items(std::int32_t unit, const Values&... items);

// --- the fixed records, laid out when the program is compiled ------------------

namespace output_detail {

// The characters of a literal as written between its apostrophes; a doubled
// apostrophe stands for one.
template <class Put>
constexpr void literal_characters(std::string_view raw, Put put) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        put(raw[i]);
        if (raw[i] == '\'') ++i;
    }
}

// A text item in an A field of w characters: its first w characters, or
// blanks and then the whole item when the item is narrower.
inline void edit_text(std::string_view item, std::size_t w, char* out) {
    if (w > item.size()) {
        std::memset(out, ' ', w - item.size());
        std::memcpy(out + (w - item.size()), item.data(), item.size());
    } else {
        std::memcpy(out, item.data(), w);
    }
}

// The one record a layout makes with a number of items: its characters with
// every field blank, and where each item's field stands. Not valid when the
// items make more or less than one record, or a field whose width is not
// known (A without a width) or that takes no text or double.
struct FixedRecord {
    static constexpr int max_length = 128;
    static constexpr int max_fields = 8;
    struct Slot {
        FieldKind kind = FieldKind::none;
        int at = 0;
        int width = 0;
        int decimals = 0;
    };
    bool valid = false;
    int length = 0;
    int fields = 0;
    char text[max_length] = {};
    Slot slots[max_fields] = {};
};

// A fixed record followed by its CR LF.
inline constexpr std::size_t whole_room = FixedRecord::max_length + 2;

// The layout walk's target that lays a fixed record out: the blanks of a
// pending advance are placed only before what follows them in the record.
struct FixedPlanner {
    FixedRecord record;
    int pending = 0;
    int records_ended = 0;
    bool too_long = false;

    constexpr void place(char c) {
        if (record.length == FixedRecord::max_length) too_long = true;
        else record.text[record.length++] = c;
    }
    constexpr void place_pending() {
        for (; pending > 0; --pending) place(' ');
    }
    constexpr Status literal(std::string_view raw) {
        place_pending();
        literal_characters(raw, [this](char c) { place(c); });
        return done;
    }
    constexpr Status advance(int count) {
        pending += count;
        return done;
    }
    constexpr Status record_end() {
        pending = 0;
        ++records_ended;
        return done;
    }
};

constexpr FixedRecord fixed_record(const Layout& layout, int items) {
    FixedPlanner planner;
    Walk<FixedPlanner> walk;
    walk_begin(walk, layout, planner);
    for (int i = 0; i < items; ++i) {
        Field f;
        walk_next_field(walk, &f);
        bool fixed = f.kind == FieldKind::real || (f.kind == FieldKind::text && f.width > 0);
        if (!fixed || planner.records_ended > 0 || i == FixedRecord::max_fields) return FixedRecord();
        planner.place_pending();
        planner.record.slots[i] = {f.kind, planner.record.length, f.width, f.decimals};
        for (int k = 0; k < f.width; ++k) planner.place(' ');
        planner.record.fields = i + 1;
    }
    walk_finish(walk);
    planner.record.valid = planner.records_ended == 1 && !planner.too_long;
    return planner.record;
}

template <class Value>
constexpr FieldKind kind_of() {
    if constexpr (std::is_convertible_v<const Value&, std::string_view>) return FieldKind::text;
    else if constexpr (std::is_same_v<Value, double>) return FieldKind::real;
    else return FieldKind::none;
}

template <class... Values>
constexpr bool items_fit(const FixedRecord& record) {
    const FieldKind kinds[] = {FieldKind::none, kind_of<Values>()...};
    for (int i = 0; i < record.fields; ++i) {
        if (kinds[i + 1] != record.slots[i].kind) return false;
    }
    return true;
}

// The record last written under a fixed record, kept for the next statement
// with the same layout and item count: a real field that already shows its
// value is not edited again, as when a report line goes to the console too.
struct KeptRecord {
    char text[whole_room];  // the record and its CR LF
    std::uint64_t shown[FixedRecord::max_fields];  // each real field's value, as bits
    bool filled;                                   // every field holds its item
};

constexpr KeptRecord keep(const FixedRecord& record) {
    KeptRecord kept{};
    for (int i = 0; i < record.length; ++i) kept.text[i] = record.text[i];
    kept.text[record.length] = '\r';
    kept.text[record.length + 1] = '\n';
    return kept;
}

// An item into its field at column at + 1 of the kept record.
template <int at, int width, int>
void place(KeptRecord& kept, std::size_t, std::string_view item) {
    edit_text(item, static_cast<std::size_t>(width), kept.text + at);
}

template <int at, int width, int decimals>
void place(KeptRecord& kept, std::size_t i, double item) {
    const auto bits = std::bit_cast<std::uint64_t>(item);
    if (kept.filled && kept.shown[i] == bits) return;
    kept.shown[i] = bits;
    edit_real<width, decimals>(item, kept.text + at);
}

template <const FixedRecord& record, std::size_t... I, class... Values>
void place_all(KeptRecord& kept, std::index_sequence<I...>, const Values&... items) {
    (place<record.slots[I].at, record.slots[I].width, record.slots[I].decimals>(kept, I, items), ...);
    kept.filled = true;
}

// The statement itself, with the record already made and followed by CR LF,
// and with whole_room bytes readable at text.
void write_record(std::int32_t unit, const char* text, std::size_t length);

template <const Layout& layout, std::size_t items>
inline constexpr FixedRecord fixed_record_of = fixed_record(layout, static_cast<int>(items));

}  // namespace output_detail

template <const Layout& layout, class... Values>
void write_items(std::int32_t unit, const Values&... items) {
    using namespace output_detail;
    static constexpr const FixedRecord& record = fixed_record_of<layout, sizeof...(Values)>;
    static_assert(record.valid, "the layout with this many items is not one record of fixed columns");
    static_assert(items_fit<Values...>(record), "an item does not suit its field");
    constinit static KeptRecord kept = keep(record);
    place_all<record>(kept, std::index_sequence_for<Values...>(), items...);
    write_record(unit, kept.text, static_cast<std::size_t>(record.length));
}

}  // namespace records
