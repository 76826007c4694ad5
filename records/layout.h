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

namespace layout_text {

// A layout string being taken apart, and how far it has been read.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    constexpr bool ended() const { return at >= text.size(); }
    // The character at the cursor, in upper case; 0 past the end.
    constexpr char upper() const {
        if (ended()) return 0;
        const char c = text[at];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    constexpr bool digit() const { return !ended() && text[at] >= '0' && text[at] <= '9'; }
    constexpr void skip_blanks() {
        while (!ended() && text[at] == ' ') ++at;
    }
};

// A count, width or number of decimals: digits, with blanks allowed before
// and among them.
constexpr bool number(Cursor& c, int* out) {
    c.skip_blanks();
    if (!c.digit()) return false;
    int n = 0;
    while (c.digit()) {
        if (n > 9999) return false;
        n = n * 10 + (c.text[c.at++] - '0');
        c.skip_blanks();
    }
    *out = n;
    return true;
}

// 'text' with doubled apostrophes inside, kept as written; at the first
// apostrophe.
constexpr bool literal(Cursor& c, Element* e) {
    const std::size_t start = ++c.at;
    for (;; ++c.at) {
        if (c.ended()) return false;
        if (c.text[c.at] != '\'') continue;
        if (c.at + 1 < c.text.size() && c.text[c.at + 1] == '\'') {
            ++c.at;
            continue;
        }
        break;
    }
    e->kind = ElementKind::literal;
    e->text = c.text.substr(start, c.at - start);
    ++c.at;
    return true;
}

// nX; at its count.
constexpr bool advance(Cursor& c, Element* e) {
    if (!number(c, &e->count) || c.upper() != 'X') return false;
    e->kind = ElementKind::advance;
    ++c.at;
    return true;
}

// Iw, Fw.d, A or Aw; at its letter.
constexpr bool field(Cursor& c, Element* e) {
    const char letter = c.upper();
    ++c.at;
    e->kind = ElementKind::field;
    Field& f = e->field;
    f.kind = letter == 'I' ? FieldKind::integer : letter == 'F' ? FieldKind::real : FieldKind::text;
    c.skip_blanks();
    const bool has_width = c.digit();
    if (has_width && !number(c, &f.width)) return false;
    if (letter != 'A' && (!has_width || f.width == 0)) return false;
    if (letter == 'A' && has_width && f.width == 0) return false;
    if (f.width > Layout::max_width) return false;
    if (letter != 'F') return true;
    if (c.ended() || c.text[c.at] != '.') return false;
    ++c.at;
    return number(c, &f.decimals) && f.decimals <= Layout::max_decimals;
}

constexpr bool element(Cursor& c, Element* e) {
    const char first = c.upper();
    if (first == '\'') return literal(c, e);
    if (first == '/') {
        e->kind = ElementKind::record_end;
        ++c.at;
        return true;
    }
    if (c.digit()) return advance(c, e);
    if (first == 'I' || first == 'F' || first == 'A') return field(c, e);
    return false;
}

}  // namespace layout_text

// "(" elements separated by commas ")", blanks around each; what follows
// the closing parenthesis is not read.
constexpr void Layout::parse(std::string_view text) {
    layout_text::Cursor c{text};
    c.skip_blanks();
    if (c.upper() != '(') return;
    ++c.at;
    for (;;) {
        c.skip_blanks();
        Element e;
        if (c.ended() || count_ == max_elements || !layout_text::element(c, &e)) return;
        has_field_ = has_field_ || e.kind == ElementKind::field;
        elements_[count_++] = e;
        c.skip_blanks();
        if (c.upper() == ')') {
            valid_ = true;
            return;
        }
        if (c.upper() != ',') return;
        ++c.at;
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
