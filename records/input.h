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

// The record a read of the unit takes next, when the unit is a file without
// its end-of-file mark and the record's LF lies in the file's block; the
// read's statement is begun as begin_read begins it. False otherwise.
struct BlockRecord {
    const char* bytes = nullptr;        // from the position on, the LF included
    std::size_t size = 0;
    std::uint64_t* position = nullptr;  // the unit's position
};
bool block_record(std::int32_t unit, bool error_branch, bool end_branch, BlockRecord* record);

namespace fixed_read {

template <class Item>
constexpr FieldKind kind_of() {
    using T = std::remove_cvref_t<Item>;
    if constexpr (std::is_same_v<T, std::int32_t>) return FieldKind::integer;
    if constexpr (std::is_same_v<T, double>) return FieldKind::real;
    if constexpr (std::is_same_v<T, std::span<char>>) return FieldKind::text;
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
inline void put(const Staged& s, std::span<char> item) {
    std::memcpy(item.data(), s.text, s.text_size);
    std::memset(item.data() + s.text_size, ' ', item.size() - s.text_size);
}

// Element e at p, moving p past the bytes it takes; false for a field that
// the general read must edit.
template <const Layout& layout, std::size_t e, class ItemTuple>
bool scan(const char*& p, Staged* staged, const ItemTuple& items) {
    constexpr Element element = layout[static_cast<int>(e)];
    constexpr std::size_t k = item_of<layout>[e];
    constexpr Field field = element.field;
    if constexpr (element.kind == ElementKind::advance) {
        p += bytes_in_field(p, static_cast<std::size_t>(element.count));
    } else if constexpr (field.kind == FieldKind::integer) {
        const int n = type_digit_in_place(p, &staged[k].integer);
        if (n < 0) return false;
        p += n;
    } else if constexpr (field.kind == FieldKind::real) {
        const int n = plain_real_in_place(p, field.width, field.decimals, &staged[k].real);
        if (n < 0) return false;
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
    return true;
}

template <const Layout& layout, std::size_t... E, std::size_t... K, class... Items>
bool read_in_place(const BlockRecord& record, std::index_sequence<E...>, std::index_sequence<K...>,
                   Items&... items) {
    // Every scan stops in front of the record's LF, so none reads past it.
    Staged staged[sizeof...(Items)];
    const char* p = record.bytes;
    const auto item_tuple = std::tie(items...);
    if (!(scan<layout, E>(p, staged, item_tuple) && ...)) return false;
    (put(staged[K], items), ...);
    *record.position += record.size;
    return true;
}

}  // namespace fixed_read

// The same read as read_items, for a layout known when the program is
// compiled: a record that lies whole in a file's block and whose fields
// the in-place scans can read is read with the layout's elements unrolled,
// and leaves the items, the unit and the statement as read_items would.
// Every other record takes the general read, which then finds the unit
// untouched.
template <const Layout& layout, class... Items>
Status read_record(std::int32_t unit, bool error_branch, bool end_branch, Items&&... items) {
    if constexpr (fixed_read::fits<layout, Items...>()) {
        BlockRecord record;
        if (block_record(unit, error_branch, end_branch, &record) &&
            fixed_read::read_in_place<layout>(record, std::make_index_sequence<layout.size()>(),
                                              std::index_sequence_for<Items...>(), items...)) {
            return done;
        }
    }
    return read_items(unit, layout, error_branch, end_branch, std::forward<Items>(items)...);
}

}  // namespace records
