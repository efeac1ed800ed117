/*
 * viewprops.cpp - the six viewport properties of a screen: what part of the
 * screen its window shows and where. A set takes all six from the screen,
 * replaces one, and applies them as sm_viewport does.
 */
#include "builtin.h"
#include "korv/display/window.h"
#include "korv/foundation/fcells.h"
#include "propids.h"

namespace {
/* A screen without a viewport shows all of itself. */
enum { NO_VIEWPORT = 255 };
enum : uint8_t { STYLE_BORDER = 0x80 };

struct Viewport {
    int line, column, rows, columns, offset_line, offset_column;
};

/* The six values as sm_viewport takes them; the offsets count a border
   drawn in character mode. */
Viewport viewport_of(const SCREEN_REC *s)
{
    bool whole = s->vp_top == NO_VIEWPORT;
    int top = whole ? 0 : s->vp_top, bottom = whole ? s->lines - 1 : s->vp_bottom;
    int left = whole ? 0 : s->vp_left, right = whole ? s->columns - 1 : s->vp_right;
    int b = (s->border_style & STYLE_BORDER) && !foundation_cells().ws_hook ? 1 : 0;
    return Viewport{s->origin_line + top, s->origin_column + left, bottom - top + 1, right - left + 1, top + b, left + b};
}

int *field_of(Viewport &v, int prop_id)
{
    switch (prop_id) {
    case PR_VSTLINE: return &v.line;
    case PR_VSTCOLM: return &v.column;
    case PR_VNLINES: return &v.rows;
    case PR_VNCOLMS: return &v.columns;
    case PR_VOFLINE: return &v.offset_line;
    case PR_VOFCOLM: return &v.offset_column;
    default: return nullptr;
    }
}
} // namespace

int32_t prop_viewport_get(PROP_REQUEST *r)
{
    Viewport v = viewport_of(static_cast<SCREEN_REC *>(r->object));
    int *value = field_of(v, r->prop_id);
    if (!value)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = *value;
    return 0;
}

int32_t prop_viewport_set(PROP_REQUEST *r)
{
    auto *s = static_cast<SCREEN_REC *>(r->object);
    Viewport v = viewport_of(s);
    int *value = field_of(v, r->prop_id);
    if (!value)
        return PR_E_PROP;
    *value = r->int_value;
    viewport_set(s, v.line, v.column, v.rows, v.columns, v.offset_line, v.offset_column);
    return 0;
}
