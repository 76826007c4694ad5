// Layout strings and the layout walk. A layout is taken apart once into its
// elements (at compile time for the program's own layouts); a walk then pairs
// a statement's items with the layout's data fields and performs the control
// elements between them through the statement's target. Used by record
// input and record output.
#pragma once

#include "records/status.h"

#include <concepts>
#include <cstdint>
#include <string_view>

namespace records {

enum class FieldKind : std::uint8_t { none, integer, real, text };

struct Field {
    FieldKind kind = FieldKind::none;
    int width = 0;     // 0 for A without a width: as wide as the item
    int decimals = 0;  // Fw.d only
};

enum class ElementKind : std::uint8_t { literal, advance, record_end, field };

struct Element {
    ElementKind kind = ElementKind::literal;
    Field field;                // ElementKind::field
    int count = 0;              // nX
    std::string_view text;      // a literal as written, doubled apostrophes included
};

class Layout {
public:
    static constexpr int max_elements = 32;
    static constexpr int max_width = 255;
    static constexpr int max_decimals = 30;

    // Takes the text apart; valid() tells whether it was a layout.
    constexpr explicit Layout(std::string_view text) { parse(text); }

    constexpr bool valid() const { return valid_; }
    constexpr int size() const { return count_; }
    constexpr const Element& operator[](int i) const { return elements_[i]; }
    constexpr bool has_field() const { return has_field_; }

private:
    constexpr void parse(std::string_view text);

    Element elements_[max_elements] = {};
    int count_ = 0;
    bool valid_ = false;
    bool has_field_ = false;
};

// The characters of a literal as written between its apostrophes, handed to
// put one at a time; a doubled apostrophe stands for one.
template <class Put>
constexpr void literal_characters(std::string_view raw, Put put) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        put(raw[i]);
        if (raw[i] == '\'') ++i;
    }
}

// What a control element does depends on the direction; the statement that
// walks supplies it. A nonzero status stops the walk. The walk is a template
// on its target so that the element steps are inlined into each statement,
// with no call through a table per element; it is constexpr so that a
// program's own layout can also be walked when the program is compiled.
template <class T>
concept WalkTarget = requires(T& t, std::string_view raw, int count) {
    { t.literal(raw) } -> std::same_as<Status>;
    { t.advance(count) } -> std::same_as<Status>;
    { t.record_end() } -> std::same_as<Status>;
};

// Unconstrained, so that a target may hold its own walk.
template <class Target>
struct Walk {
    const Layout* layout = nullptr;
    Target* target = nullptr;
    int cursor = 0;
};

template <WalkTarget Target>
constexpr void walk_begin(Walk<Target>& walk, const Layout& layout, Target& target);

// Performs control elements up to the next data field and hands it back in
// *field, moving the cursor past it. At the closing parenthesis the record
// ends and the walk resumes at the first element. A layout without data
// fields gives FieldKind::none.
template <WalkTarget Target>
constexpr Status walk_next_field(Walk<Target>& walk, Field* field);

// Performs the control elements up to the next data field or the closing
// parenthesis (a pending advance is the target's to drop), then ends the
// current record.
template <WalkTarget Target>
constexpr Status walk_finish(Walk<Target>& walk);

// --- taking a layout apart ---------------------------------------------------

constexpr void Layout::parse(std::string_view s) {
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
    };
    auto number = [&](int* out) {
        skip_blanks();
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (n > 9999) return false;
            n = n * 10 + (s[i++] - '0');
            skip_blanks();
        }
        *out = n;
        return true;
    };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };

    skip_blanks();
    if (i >= s.size() || s[i] != '(') return;
    ++i;
    for (;;) {
        skip_blanks();
        if (i >= s.size() || count_ == max_elements) return;
        Element e;
        char c = upper(s[i]);
        if (c == '\'') {
            std::size_t start = ++i;
            for (;;) {
                if (i >= s.size()) return;
                if (s[i] == '\'') {
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            e.kind = ElementKind::literal;
            e.text = s.substr(start, i - start);
            ++i;
        } else if (c == '/') {
            e.kind = ElementKind::record_end;
            ++i;
        } else if (c >= '0' && c <= '9') {
            if (!number(&e.count) || i >= s.size() || upper(s[i]) != 'X') return;
            e.kind = ElementKind::advance;
            ++i;
        } else if (c == 'I' || c == 'F' || c == 'A') {
            ++i;
            e.kind = ElementKind::field;
            e.field.kind = c == 'I' ? FieldKind::integer : c == 'F' ? FieldKind::real : FieldKind::text;
            skip_blanks();
            bool has_width = i < s.size() && s[i] >= '0' && s[i] <= '9';
            if (has_width && !number(&e.field.width)) return;
            if (c != 'A' && (!has_width || e.field.width == 0)) return;
            if (c == 'A' && has_width && e.field.width == 0) return;
            if (e.field.width > max_width) return;
            if (c == 'F') {
                if (i >= s.size() || s[i] != '.') return;
                ++i;
                if (!number(&e.field.decimals) || e.field.decimals > max_decimals) return;
            }
            has_field_ = true;
        } else {
            return;
        }
        elements_[count_++] = e;
        skip_blanks();
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        if (i < s.size() && s[i] == ')') {
            valid_ = true;
            return;
        }
        return;
    }
}

// A layout of the program's own, checked when the program is compiled.
consteval Layout program_layout(std::string_view text) {
    Layout layout(text);
    if (!layout.valid()) throw "not a layout string";
    return layout;
}

// --- the walk ------------------------------------------------------------------

namespace walk_detail {

template <WalkTarget Target>
constexpr Status perform(Target& target, const Element& e) {
    switch (e.kind) {
    case ElementKind::literal: return target.literal(e.text);
    case ElementKind::advance: return target.advance(e.count);
    case ElementKind::record_end: return target.record_end();
    case ElementKind::field: break;
    }
    return done;
}

}  // namespace walk_detail

template <WalkTarget Target>
constexpr void walk_begin(Walk<Target>& walk, const Layout& layout, Target& target) {
    walk.layout = &layout;
    walk.target = &target;
    walk.cursor = 0;
}

template <WalkTarget Target>
constexpr Status walk_next_field(Walk<Target>& walk, Field* field) {
    const Layout& layout = *walk.layout;
    if (!layout.has_field()) {
        *field = {};
        return done;
    }
    for (;;) {
        if (walk.cursor == layout.size()) {
            // Items remain at the closing parenthesis: a new record, from the top.
            if (Status s = walk.target->record_end(); s != done) return s;
            walk.cursor = 0;
        }
        const Element& e = layout[walk.cursor++];
        if (e.kind == ElementKind::field) {
            *field = e.field;
            return done;
        }
        if (Status s = walk_detail::perform(*walk.target, e); s != done) return s;
    }
}

template <WalkTarget Target>
constexpr Status walk_finish(Walk<Target>& walk) {
    const Layout& layout = *walk.layout;
    while (walk.cursor < layout.size() && layout[walk.cursor].kind != ElementKind::field) {
        if (Status s = walk_detail::perform(*walk.target, layout[walk.cursor++]); s != done) return s;
    }
    return walk.target->record_end();
}

}  // namespace records
