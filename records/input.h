// Record input: a record read (begin_read, one transfer per item, end_read)
// that fills items from one record under a layout, the same read as one
// call with its items (read_items, and read_record for a layout known when
// the program is compiled), and the step back of a file unit by one record.
// Used by the comparison for the console names and the coordinate files.
#pragma once

#include "records/field_scan.h"
#include "records/layout.h"
#include "records/units.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace records {

Status begin_read(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch);
Status read_integer(std::int32_t& item);
Status read_double(double& item);
Status read_text(char* item, std::size_t length);
Status end_read();

Status step_back(std::int32_t unit);

// Where the next read of a file unit begins in its input stream.
std::uint64_t read_position(std::int32_t unit);

// Ends the run with the failure report of a read of the unit that has no
// branches.
[[noreturn]] void fail_read(std::int32_t unit, Cause cause);

// The transfer of each kind of item: an integer, a double, or a character
// item passed as its characters.
inline Status read_item(std::int32_t& item) { return read_integer(item); }
inline Status read_item(double& item) { return read_double(item); }
inline Status read_item(std::span<char> item) { return read_text(item.data(), item.size()); }

// A whole record read: begin_read, the items' transfers in order, end_read.
// Returns the first nonzero status of these, or 0.
template <class... Items>
Status read_items(std::int32_t unit, const Layout& layout, bool error_branch, bool end_branch,
                  Items&&... items) {
    Status s = begin_read(unit, layout, error_branch, end_branch);
    ((s = s == done ? read_item(items) : s), ...);
    return s == done ? end_read() : s;
}

// The bytes of a file unit's block from its position on, for a read that
// scans them in place: when the unit is a file without its end-of-file
// mark, and the block holds reach bytes (as many as the layout's fields
// and advances can take) or the record's LF, so that no scan leaves the
// block. The read's statement is then begun as begin_read begins it.
// False otherwise.
struct BlockRecord {
    const char* bytes = nullptr;        // from the position to the block's end
    std::size_t size = 0;
    std::uint64_t* position = nullptr;  // the unit's position
};
bool block_record(std::int32_t unit, bool error_branch, bool end_branch, std::size_t reach,
                  BlockRecord* record);

namespace fixed_read {

template <class T>
inline constexpr bool is_characters = false;
template <std::size_t length>
inline constexpr bool is_characters<std::span<char, length>> = true;

template <class Item>
constexpr FieldKind kind_of() {
    using T = std::remove_cvref_t<Item>;
    if constexpr (std::is_same_v<T, std::int32_t>) return FieldKind::integer;
    if constexpr (std::is_same_v<T, double>) return FieldKind::real;
    if constexpr (is_characters<T>) return FieldKind::text;
    return FieldKind::none;
}

// Whether records under the layout can be read in place into these items:
// advances and fields only, one item of its kind per field, I fields one
// column wide.
template <const Layout& layout, class... Items>
constexpr bool fits() {
    constexpr FieldKind kinds[] = {kind_of<Items>()..., FieldKind::none};
    if (sizeof...(Items) == 0) return false;
    std::size_t k = 0;
    for (int i = 0; i < layout.size(); ++i) {
        const Element& e = layout[i];
        if (e.kind == ElementKind::advance) continue;
        if (e.kind != ElementKind::field || k == sizeof...(Items) || kinds[k] != e.field.kind) return false;
        if (e.field.kind == FieldKind::integer && e.field.width != 1) return false;
        ++k;
    }
    return k == sizeof...(Items);
}

// For each element of the layout, the item of its field (or of the next
// field, for an advance).
template <const Layout& layout>
inline constexpr auto item_of = [] {
    std::array<std::size_t, Layout::max_elements> item{};
    std::size_t k = 0;
    for (int i = 0; i < layout.size(); ++i) {
        item[static_cast<std::size_t>(i)] = k;
        if (layout[i].kind == ElementKind::field) ++k;
    }
    return item;
}();

// What a field's scan found, held until the whole record has been read.
struct Staged {
    std::int32_t integer = 0;
    double real = 0;
    const char* text = nullptr;
    std::size_t text_size = 0;
};

inline void put(const Staged& s, std::int32_t& item) { item = s.integer; }
inline void put(const Staged& s, double& item) { item = s.real; }
// A character item of a length fixed when the program is compiled (a
// station name) that the record fills whole is one copy of that size.
template <std::size_t length>
void put(const Staged& s, std::span<char, length> item) {
    if (length != std::dynamic_extent && s.text_size == item.size()) {
        std::memcpy(item.data(), s.text, item.size());
        return;
    }
    std::memcpy(item.data(), s.text, s.text_size);
    std::memset(item.data() + s.text_size, ' ', item.size() - s.text_size);
}

// The most bytes element e can take: its count or width, or for a
// character field without a width, its item's length.
template <const Layout& layout, std::size_t e, class ItemTuple>
std::size_t reach(const ItemTuple& items) {
    constexpr Element element = layout[static_cast<int>(e)];
    if constexpr (element.kind == ElementKind::advance) {
        return static_cast<std::size_t>(element.count);
    } else if constexpr (element.field.kind == FieldKind::text && element.field.width == 0) {
        return std::get<item_of<layout>[e]>(items).size();
    } else {
        return static_cast<std::size_t>(element.field.width);
    }
}

// What the scan of an element found: it was read, the general read must
// edit it, its field surely fails, or its real field holds no plain number.
enum class Outcome : std::uint8_t { read, general, bad_integer, not_plain };

// Element e at p, moving p past the bytes it takes when it is read.
template <const Layout& layout, std::size_t e, class ItemTuple>
Outcome scan(const char*& p, Staged* staged, const ItemTuple& items) {
    constexpr Element element = layout[static_cast<int>(e)];
    constexpr std::size_t k = item_of<layout>[e];
    constexpr Field field = element.field;
    if constexpr (element.kind == ElementKind::advance) {
        p += bytes_in_field(p, static_cast<std::size_t>(element.count));
    } else if constexpr (field.kind == FieldKind::integer) {
        const int n = type_digit_in_place(p, &staged[k].integer);
        if (n < 0) return n == no_integer ? Outcome::bad_integer : Outcome::general;
        p += n;
    } else if constexpr (field.kind == FieldKind::real) {
        const int n = plain_real_in_place(p, field.width, field.decimals, &staged[k].real);
        if (n < 0) return Outcome::not_plain;
        p += n;
    } else {
        // A wider field passes over its first bytes; the item takes the rest.
        const std::size_t length = std::get<k>(items).size();
        std::size_t width = field.width == 0 ? length : static_cast<std::size_t>(field.width);
        if (width > length) p += bytes_in_field(p, width - length);
        staged[k].text = p;
        staged[k].text_size = bytes_in_field(p, width < length ? width : length);
        p += staged[k].text_size;
    }
    return Outcome::read;
}

// Returned by the reads in place when the general read must read the
// record.
inline constexpr Status unsure = INT32_MIN;

// The record's items up to filled, the unit moved past the record's LF, at
// or after p; unsure when the block ends before it.
template <std::size_t... K, class... Items>
bool take_record(const BlockRecord& record, const char* p, const Staged* staged, std::size_t filled,
                 std::index_sequence<K...>, Items&... items) {
    const char* end = record_end_in_place(p, record.bytes + record.size);
    if (end == nullptr) return false;
    ((K < filled ? put(staged[K], items) : void()), ...);
    *record.position += static_cast<std::size_t>(end - record.bytes) + 1;
    return true;
}

// Scans the elements in turn; the first that is not read stops the scan,
// with its element number in *failed and its outcome returned.
template <const Layout& layout, std::size_t... E, class ItemTuple>
Outcome scan_all(const char*& p, Staged* staged, const ItemTuple& items, std::index_sequence<E...>,
                 std::size_t* failed) {
    Outcome outcome = Outcome::read;
    static_cast<void>(
        ((outcome = scan<layout, E>(p, staged, items), *failed = E, outcome == Outcome::read) && ...));
    return outcome;
}

// A record whose scan stopped: a field that surely fails leaves the items
// before it filled and the later ones as they were, and the record used up,
// as the general read with the error branch leaves them; without that
// branch the general read reports it. Kept out of the reads that succeed,
// it scans the record again to its failed field.
template <const Layout& layout, class... Items>
[[gnu::noinline]] Status fail_in_place(const BlockRecord& record, bool error_branch, Items&... items) {
    if (!error_branch) return unsure;
    Staged staged[sizeof...(Items)];
    const char* p = record.bytes;
    std::size_t e = 0;
    const Outcome outcome = scan_all<layout>(p, staged, std::tie(items...),
                                             std::make_index_sequence<layout.size()>(), &e);
    const Field& field = layout[static_cast<int>(e)].field;
    const bool fails = outcome == Outcome::bad_integer ||
                       (outcome == Outcome::not_plain && holds_no_number(p, field.width));
    if (!fails || !take_record(record, p, staged, item_of<layout>[e], std::index_sequence_for<Items...>(),
                               items...)) {
        return unsure;
    }
    return failure_code(outcome == Outcome::bad_integer ? Cause::bad_integer_field : Cause::bad_real_field);
}

template <const Layout& layout, std::size_t... E, class... Items>
Status read_in_place(std::int32_t unit, bool error_branch, bool end_branch, std::index_sequence<E...>,
                     Items&... items) {
    const auto item_tuple = std::tie(items...);
    BlockRecord record;
    if (!block_record(unit, error_branch, end_branch, (reach<layout, E>(item_tuple) + ...), &record)) {
        return unsure;
    }
    Staged staged[sizeof...(Items)];
    const char* p = record.bytes;
    if (!((scan<layout, E>(p, staged, item_tuple) == Outcome::read) && ...)) {
        return fail_in_place<layout>(record, error_branch, items...);
    }
    if (!take_record(record, p, staged, sizeof...(Items), std::index_sequence_for<Items...>(), items...)) {
        return unsure;
    }
    return done;
}

}  // namespace fixed_read

// The same read as read_items, for a layout known when the program is
// compiled: a record that lies whole in a file's block and whose fields
// the in-place scans can read, or surely cannot, is read with the layout's
// elements unrolled, and leaves the status, the items, the unit and the
// statement as read_items would. Every other record takes the general
// read, which then finds the unit untouched.
template <const Layout& layout, class... Items>
Status read_record(std::int32_t unit, bool error_branch, bool end_branch, Items&&... items) {
    if constexpr (fixed_read::fits<layout, Items...>()) {
        const Status s = fixed_read::read_in_place<layout>(unit, error_branch, end_branch,
                                                           std::make_index_sequence<layout.size()>(), items...);
        if (s != fixed_read::unsure) return s;
    }
    return read_items(unit, layout, error_branch, end_branch, std::forward<Items>(items)...);
}

}  // namespace records
