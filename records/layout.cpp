// The layout walk: pairs items with data fields and performs the control
// elements between them through the statement's target.
#include "records/layout.h"

namespace records {
namespace {

Status perform(Walk& walk, const Element& e) {
    switch (e.kind) {
    case ElementKind::literal: return walk.target->literal(e.text);
    case ElementKind::advance: return walk.target->advance(e.count);
    case ElementKind::record_end: return walk.target->record_end();
    case ElementKind::field: break;
    }
    return done;
}

}  // namespace

void walk_begin(Walk& walk, const Layout& layout, WalkTarget& target) {
    walk.layout = &layout;
    walk.target = &target;
    walk.cursor = 0;
}

Status walk_next_field(Walk& walk, Field* field) {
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
        if (Status s = perform(walk, e); s != done) return s;
    }
}

Status walk_finish(Walk& walk) {
    const Layout& layout = *walk.layout;
    while (walk.cursor < layout.size() && layout[walk.cursor].kind != ElementKind::field) {
        if (Status s = perform(walk, layout[walk.cursor++]); s != done) return s;
    }
    return walk.target->record_end();
}

}  // namespace records
