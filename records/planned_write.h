// The compiled write: a record of fixed columns under a layout of the
// program's own, made by editing its items into the blank record of its
// record plan and written whole. Included by output.h, whose compiled
// statements it defines; its one call into the general write,
// write_planned_record, is in output.cpp.
#pragma once

#include "records/edit_real.h"
#include "records/output.h"
#include "records/record_plan.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace records {

// A text item in an A field of w characters: its first w characters, or
// blanks and then the whole item when the item is narrower. The general
// write edits text fields with it too.
inline void edit_text(std::string_view item, std::size_t w, char* out) {
    if (w > item.size()) {
        std::memset(out, ' ', w - item.size());
        std::memcpy(out + (w - item.size()), item.data(), item.size());
    } else {
        std::memcpy(out, item.data(), w);
    }
}

// A record of a plan followed by its CR LF, and the room it is made in.
inline constexpr std::size_t planned_record_room = RecordPlan::max_length + 2;

// The write statement of a record already made, followed by CR LF, with
// planned_record_room bytes readable at text.
void write_planned_record(std::int32_t unit, const char* text, std::size_t length);

namespace planned_write {

// Whether the plan can be written: one record of fixed columns whose
// fields are real fields and text fields with a width.
constexpr bool writable(const RecordPlan& plan) {
    if (!plan.one_record || !plan.known_columns) return false;
    for (int i = 0; i < plan.items; ++i) {
        const FieldKind kind = plan.steps[plan.field_step[i]].field.kind;
        if (kind != FieldKind::real && kind != FieldKind::text) return false;
    }
    return true;
}

// A record of the plan being edited, its CR LF behind it.
struct EditedRecord {
    char text[planned_record_room];
};

// The plan's characters, every field blank, and CR LF.
template <const RecordPlan& plan>
constexpr EditedRecord blank_record() {
    EditedRecord r{};
    for (int i = 0; i < plan.length; ++i) r.text[i] = plan.text[i];
    r.text[plan.length] = '\r';
    r.text[plan.length + 1] = '\n';
    return r;
}

template <const RecordPlan& plan>
inline constexpr EditedRecord blank = blank_record<plan>();

// Item i into its field.
template <const RecordPlan& plan, std::size_t i>
void edit(EditedRecord& r, std::string_view item) {
    constexpr Field f = plan.steps[plan.field_step[i]].field;
    edit_text(item, static_cast<std::size_t>(f.width), r.text + plan.steps[plan.field_step[i]].at);
}

template <const RecordPlan& plan, std::size_t i>
void edit(EditedRecord& r, double item) {
    constexpr Field f = plan.steps[plan.field_step[i]].field;
    edit_real<f.width, f.decimals>(item, r.text + plan.steps[plan.field_step[i]].at);
}

template <const RecordPlan& plan, std::size_t... I, class... Values>
EditedRecord edited(std::index_sequence<I...>, const Values&... items) {
    EditedRecord r = blank<plan>;
    (edit<plan, I>(r, items), ...);
    return r;
}

template <const Layout& layout, class... Values>
constexpr const RecordPlan& checked_plan() {
    constexpr const RecordPlan& plan = plan_of<layout, sizeof...(Values)>;
    static_assert(writable(plan), "the layout with this many items is not one record of fixed columns");
    static_assert(items_suit<Values...>(plan), "an item does not suit its field");
    return plan;
}

}  // namespace planned_write

template <const Layout& layout, class... Values>
void write_items(std::int32_t unit, const Values&... items) {
    static constexpr const RecordPlan& plan = planned_write::checked_plan<layout, Values...>();
    if constexpr (!compiled_statements) {
        write_items(unit, layout, {Item(items)...});
    } else {
        const auto r = planned_write::edited<plan>(std::index_sequence_for<Values...>(), items...);
        write_planned_record(unit, r.text, static_cast<std::size_t>(plan.length));
    }
}

template <const Layout& layout, class... Values>
void write_items_to_both(std::int32_t first_unit, std::int32_t second_unit, const Values&... items) {
    static constexpr const RecordPlan& plan = planned_write::checked_plan<layout, Values...>();
    if constexpr (!compiled_statements) {
        write_items(first_unit, layout, {Item(items)...});
        write_items(second_unit, layout, {Item(items)...});
    } else {
        const auto r = planned_write::edited<plan>(std::index_sequence_for<Values...>(), items...);
        write_planned_record(first_unit, r.text, static_cast<std::size_t>(plan.length));
        write_planned_record(second_unit, r.text, static_cast<std::size_t>(plan.length));
    }
}

}  // namespace records
