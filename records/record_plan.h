// The record plan: what the layout walk makes, when the program is
// compiled, of a layout of the program's own and a number of items. It
// holds the advances and fields in the order the walk meets them, each with
// its column, width and decimals, and the record's characters with every
// field blank. The compiled read (planned_read.h) and the compiled write
// (planned_write.h) run the plan; every layout whose items make anything
// but one record takes the general walk. Used by those two headers and by
// their tests.
#pragma once

#include "records/layout.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace records {

// Built with STADIFF_GENERAL_WALK defined (the build option of that name),
// every compiled statement takes the general walk instead of its plan, so
// that one rebuild tells in which engine a fault lies.
#ifdef STADIFF_GENERAL_WALK
inline constexpr bool compiled_statements = false;
#else
inline constexpr bool compiled_statements = true;
#endif

// An advance or a field of the record, where it begins (columns counted
// from 0, as the walk places them with every field full).
struct PlanStep {
    ElementKind kind = ElementKind::advance;  // advance or field
    Field field;    // a field's kind, width (0 for A as wide as its item), decimals
    int count = 0;  // an advance's
    int at = 0;
    int item = 0;   // a field's item; for an advance, the next field's
};

struct RecordPlan {
    static constexpr int max_length = 128;
    // The items fill exactly one record: no record ends among them, and the
    // walk's finish ends just that one.
    bool one_record = false;
    bool has_literals = false;
    // The items take every field of the layout: the walk's finish reached
    // the closing parenthesis.
    bool every_field = false;
    // Every field's width is known and the record is at most max_length.
    bool known_columns = true;
    int items = 0;
    int step_count = 0;
    PlanStep steps[Layout::max_elements] = {};
    int field_step[Layout::max_elements] = {};  // the step of each item's field
    int length = 0;                             // while known_columns
    char text[max_length] = {};
};

// The layout walk's target that makes the plan: the blanks of a pending
// advance are placed only before what follows them in the record, as the
// write places them.
struct Planner {
    RecordPlan plan;
    int pending = 0;
    int records_ended = 0;

    constexpr void place(char c) {
        if (plan.length == RecordPlan::max_length) plan.known_columns = false;
        else plan.text[plan.length++] = c;
    }
    constexpr void place_pending() {
        for (; pending > 0; --pending) place(' ');
    }
    constexpr void add_step(const PlanStep& step) {
        if (plan.step_count < Layout::max_elements) plan.steps[plan.step_count++] = step;
    }
    constexpr Status literal(std::string_view raw) {
        place_pending();
        plan.has_literals = true;
        literal_characters(raw, [this](char c) { place(c); });
        return done;
    }
    constexpr Status advance(int count) {
        add_step({ElementKind::advance, {}, count, plan.length + pending, plan.items});
        pending += count;
        return done;
    }
    constexpr Status record_end() {
        pending = 0;
        ++records_ended;
        return done;
    }
    constexpr void field(const Field& f) {
        place_pending();
        plan.field_step[plan.items] = plan.step_count;
        add_step({ElementKind::field, f, 0, plan.length, plan.items});
        ++plan.items;
        if (f.width == 0) plan.known_columns = false;
        for (int k = 0; k < f.width; ++k) place(' ');
    }
};

constexpr RecordPlan record_plan(const Layout& layout, int items) {
    Planner planner;
    Walk<Planner> walk;
    walk_begin(walk, layout, planner);
    for (int i = 0; i < items; ++i) {
        Field f;
        walk_next_field(walk, &f);
        if (f.kind == FieldKind::none || planner.records_ended > 0) return RecordPlan();
        planner.field(f);
    }
    walk_finish(walk);
    planner.plan.one_record = planner.records_ended == 1;
    planner.plan.every_field = walk.cursor == layout.size();
    return planner.plan;
}

template <const Layout& layout, std::size_t items>
inline constexpr RecordPlan plan_of = record_plan(layout, static_cast<int>(items));

// The field kind that an item of a statement suits: an integer, a double,
// or characters (a character item to read, a text to write).
template <class T>
inline constexpr bool is_characters = std::is_convertible_v<const T&, std::string_view>;
template <std::size_t length>
inline constexpr bool is_characters<std::span<char, length>> = true;

template <class Item>
constexpr FieldKind item_kind() {
    using T = std::remove_cvref_t<Item>;
    if constexpr (std::is_same_v<T, std::int32_t>) return FieldKind::integer;
    else if constexpr (std::is_same_v<T, double>) return FieldKind::real;
    else if constexpr (is_characters<T>) return FieldKind::text;
    else return FieldKind::none;
}

// Whether each item suits its field in the plan.
template <class... Items>
constexpr bool items_suit(const RecordPlan& plan) {
    const FieldKind kinds[] = {FieldKind::none, item_kind<Items>()...};
    if (plan.items != static_cast<int>(sizeof...(Items))) return false;
    for (int i = 0; i < plan.items; ++i) {
        if (kinds[i + 1] != plan.steps[plan.field_step[i]].field.kind) return false;
    }
    return true;
}

}  // namespace records
