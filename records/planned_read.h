// The compiled read: a record read under a layout of the program's own by
// running its record plan over the bytes of the file's block, with the
// shared field scans (field_scan.h). Included by input.h, whose compiled
// read_items it defines; its one call into the general read,
// begin_planned_read, is in input.cpp.
#pragma once

#include "records/field_scan.h"
#include "records/input.h"
#include "records/record_plan.h"

#include <cstring>
#include <span>
#include <tuple>
#include <utility>

namespace records {

// The bytes of a file unit's block from its position on, for a read that
// scans them where they lie: when the unit is a file without its
// end-of-file mark, and the block holds reach bytes (as many as the plan's
// fields and advances can take) or the record's LF, so that no scan leaves
// the block. The read's statement is then begun as begin_read begins it.
// False otherwise.
// Filled by begin_planned_read when it returns true, and only then read.
struct BlockBytes {
    const char* bytes;        // from the position to the block's end
    std::size_t size;
    std::uint64_t* position;  // the unit's position
};
bool begin_planned_read(std::int32_t unit, bool error_branch, bool end_branch, std::size_t reach,
                        BlockBytes* block);

namespace planned_read {

// Whether the plan can be run for these items: one record of advances and
// fields only, an item for every field and each of its field's kind, I
// fields one column wide.
template <class... Items>
constexpr bool readable(const RecordPlan& plan) {
    if (!compiled_statements || sizeof...(Items) == 0 || !plan.one_record || !plan.every_field ||
        plan.has_literals || !items_suit<Items...>(plan)) {
        return false;
    }
    for (int i = 0; i < plan.step_count; ++i) {
        const Field& f = plan.steps[i].field;
        if (f.kind == FieldKind::integer && f.width != 1) return false;
    }
    return true;
}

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

// The most bytes step e can take: its count or width, or for a character
// field without a width, its item's length.
template <const RecordPlan& plan, std::size_t e, class ItemTuple>
std::size_t reach(const ItemTuple& items) {
    constexpr PlanStep step = plan.steps[e];
    if constexpr (step.kind == ElementKind::advance) {
        return static_cast<std::size_t>(step.count);
    } else if constexpr (step.field.kind == FieldKind::text && step.field.width == 0) {
        return std::get<step.item>(items).size();
    } else {
        return static_cast<std::size_t>(step.field.width);
    }
}

// What the scan of a step found: it was read, the general read must read
// it, its field surely fails, or its real field holds no plain number.
enum class Outcome : std::uint8_t { read, general, bad_integer, not_plain };

// Step e at p, moving p past the bytes it takes when it is read; the
// block's bytes end at end.
template <const RecordPlan& plan, std::size_t e, class ItemTuple>
Outcome scan(const char*& p, const char* end, Staged* staged, const ItemTuple& items) {
    constexpr PlanStep step = plan.steps[e];
    constexpr std::size_t k = static_cast<std::size_t>(step.item);
    constexpr Field field = step.field;
    if constexpr (step.kind == ElementKind::advance) {
        p += bytes_in_field(p, static_cast<std::size_t>(step.count), end);
    } else if constexpr (field.kind == FieldKind::integer) {
        const int n = scan_type_digit(p, &staged[k].integer);
        if (n < 0) return n == no_integer ? Outcome::bad_integer : Outcome::general;
        p += n;
    } else if constexpr (field.kind == FieldKind::real) {
        const int n = scan_plain_real(p, field.width, field.decimals, &staged[k].real);
        if (n < 0) return Outcome::not_plain;
        p += n;
    } else {
        // A wider field passes over its first bytes; the item takes the rest.
        const std::size_t length = std::get<k>(items).size();
        std::size_t width = field.width == 0 ? length : static_cast<std::size_t>(field.width);
        if (width > length) p += bytes_in_field(p, width - length, end);
        staged[k].text = p;
        staged[k].text_size = bytes_in_field(p, width < length ? width : length, end);
        p += staged[k].text_size;
    }
    return Outcome::read;
}

// The record's items up to filled, the unit moved past the record's LF, at
// or after p; false, with nothing changed, when the block ends before it.
template <std::size_t... K, class... Items>
bool take_record(const BlockBytes& block, const char* p, const Staged* staged, std::size_t filled,
                 std::index_sequence<K...>, Items&... items) {
    const char* end = scan_record_end(p, block.bytes + block.size);
    if (end == nullptr) return false;
    ((K < filled ? put(staged[K], items) : void()), ...);
    *block.position += static_cast<std::size_t>(end - block.bytes) + 1;
    return true;
}

// Scans again the steps before step `failed`, which were read.
template <const RecordPlan& plan, std::size_t... E, class ItemTuple>
void scan_before(std::size_t failed, const char*& p, const char* end, Staged* staged, const ItemTuple& items,
                 std::index_sequence<E...>) {
    static_cast<void>(((E < failed && (scan<plan, E>(p, end, staged, items), true)) && ...));
}

// A record whose scan stopped at step `failed` with its outcome: a field
// that surely fails leaves the items before it filled and the later ones as
// they were, and the record used up, as the general read with the error
// branch leaves them; without that branch the general read reports it.
// Kept out of the reads that succeed, it scans the steps before the failed
// one again. False when the general read must read the record.
template <const RecordPlan& plan, class... Items>
[[gnu::noinline]] bool fail_planned(const BlockBytes& block, std::size_t failed, Outcome outcome, bool error_branch,
                                    Status* status, Items&... items) {
    if (!error_branch) return false;
    const PlanStep& step = plan.steps[failed];
    if (outcome == Outcome::general) return false;
    Staged staged[sizeof...(Items)];
    const char* p = block.bytes;
    scan_before<plan>(failed, p, block.bytes + block.size, staged, std::tie(items...),
                      std::make_index_sequence<plan.step_count>());
    const bool fails = outcome == Outcome::bad_integer || holds_no_number(p, step.field.width);
    if (!fails || !take_record(block, p, staged, static_cast<std::size_t>(step.item),
                               std::index_sequence_for<Items...>(), items...)) {
        return false;
    }
    *status = failure_code(outcome == Outcome::bad_integer ? Cause::bad_integer_field
                                                           : Cause::bad_real_field);
    return true;
}

// The read of one record by the plan, with its steps unrolled. False when
// the general read must read the record, which then finds the unit
// untouched.
template <const RecordPlan& plan, std::size_t... E, class... Items>
bool read(std::int32_t unit, bool error_branch, bool end_branch, Status* status, std::index_sequence<E...>,
          Items&... items) {
    const auto item_tuple = std::tie(items...);
    BlockBytes block;
    if (!begin_planned_read(unit, error_branch, end_branch, (reach<plan, E>(item_tuple) + ...), &block)) {
        return false;
    }
    Staged staged[sizeof...(Items)];
    const char* p = block.bytes;
    const char* const end = block.bytes + block.size;
    std::size_t read_steps = 0;
    Outcome outcome = Outcome::read;
    if (!(((outcome = scan<plan, E>(p, end, staged, item_tuple)) == Outcome::read && ++read_steps) && ...)) {
        return fail_planned<plan>(block, read_steps, outcome, error_branch, status, items...);
    }
    if (!take_record(block, p, staged, sizeof...(Items), std::index_sequence_for<Items...>(), items...)) {
        return false;
    }
    *status = done;
    return true;
}

}  // namespace planned_read

template <const Layout& layout, class... Items>
Status read_items(std::int32_t unit, bool error_branch, bool end_branch, Items&&... items) {
    static constexpr const RecordPlan& plan = plan_of<layout, sizeof...(Items)>;
    if constexpr (planned_read::readable<Items...>(plan)) {
        Status s;
        if (planned_read::read<plan>(unit, error_branch, end_branch, &s,
                                     std::make_index_sequence<static_cast<std::size_t>(plan.step_count)>(),
                                     items...)) {
            return s;
        }
    }
    return read_items(unit, layout, error_branch, end_branch, std::forward<Items>(items)...);
}

}  // namespace records
