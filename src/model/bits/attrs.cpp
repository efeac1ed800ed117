/*
 * attrs.cpp - effective display attributes: colour edits resolved through
 * the colour map, backgrounds inherited from the enclosing box or the
 * screen, the lazy cache of element attributes, and the notices that tell
 * the window system about each change.
 */
#include <cstring>
#include <initializer_list>

#include "attrs.h"
#include "korv/wsrequests.h"
#include "korv/foundation/colours.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
// An attribute word carries foreground and background bits, and colours settle from the outside
// in: the screen, then boxes, then elements and regions. A colour edit becomes a spec number,
// color_spec_apply turns that into a keep mask and bits to add, and a word with B_INHERITED set
// then takes its background from the enclosing box or the screen. Elements are settled lazily: an
// invalidate clears FB3_RESOLVED, and the next field_attr_resolve recomputes and caches the value.
// SF_OWN_BOX, set while the boxes are walked, decides whether enclosing boxes are looked up at
// all.
enum : uint32_t {
    FG_PART = 0xFFFF38FF,
    BG_PART = 0xC700,
    TAKE_BG = 0xFFFF78FF,
    KEEP_FG_EDIT = 0xE708,
    B_INHERITED = 0x4000,
    HILIGHT = 0x80,
    WHITE = 7,
    UNRESOLVED = 0x0787,
    KEEP_BIT = 0x0008,
};
enum : uint32_t { SF_LDB_SCREEN = 0x2000, SF_CHANGES = 0x100000, SF_REDRAWN = 0x200000, SF_OWN_BOX = 0x4000000 };
enum { FB3_MARKED = 0x10, FB3_RESOLVED = 0x20, FB3_DRAWN = 0x40 };
enum { RW_CLASS = 29 };
enum { SPEC_BACKGROUND = 0x8000, SPEC_NAME = 1, SPEC_CLASS = 2, ALIAS_LOOKUPS = 10 };

uint32_t bg_of(uint32_t a) { return a & BG_PART; }
// TAKE_BG keeps B_INHERITED in the word, so a later pass can inherit afresh when the container has
// changed. 0x4007 taking from 0x8100 gives 0xC107.
uint32_t take_bg(uint32_t a, uint32_t from) { return (a & TAKE_BG) | bg_of(from); }

bool ldb(const SCREEN_REC *s) { return s && (s->flags & SF_LDB_SCREEN); }

void ws(int request, int value, void *data)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, value, data);
}

/* The report writer may decide a default class. */
int class_spec(int cls, void *object, bool report_decides)
{
    // The class number sits above the low byte and must stay below 0x80, because 0x8000 marks a
    // background. Class 3 gives 0x302.
    int spec = cls * 256 + SPEC_CLASS;
    if (report_decides)
        if (auto hook = hook_cells().report_writer_hook)
            return hook(RW_CLASS, spec, object);
    return spec;
}

// Sets report where the report writer may replace the class. Unlisted types give 0, which spec_of
// turns into a bare SPEC_CLASS.
int widget_class(const WIDGET_REC *w, bool *report)
{
    *report = false;
    switch (w->widget_type) {
    case 0:
    case 2: return 3;
    case 1: *report = true; return 2;
    case 21: return 2;
    case 3: return 4;
    case 4: *report = true; return 5;
    case 5: return 6;
    case 6: return 7;
    case 7: return 14;
    case 8: return 8;
    case 9: return 9;
    case 10:
    case 11: return 10;
    case 12: return 16;
    case 13: return 30;
    case 15: return 31;
    case 20: return 29;
    default: return 0;
    }
}

int box_class(const BOX_REC *b, bool *report)
{
    // The first matching flag wins, so a chart that is also a box is class 17. Only the layout
    // case lets the report writer choose.
    uint32_t f = b->box_flags;
    *report = false;
    if (f & BX_CHART)
        return 17;
    if (f & BX_GRID)
        return 18;
    if (f & BX_BOX)
        return 12;
    if ((f & BX_CONTAINER) && !(f & BX_LAYOUT))
        return 32;
    if (f & BX_LAYOUT) {
        *report = true;
        return 19;
    }
    return 13;
}

/* Spec from an object's colour edit: kind 1 a name, 2 the default class. */
int spec_of(EXT_BLOCK **chain, int type, int cls, bool report, void *object, const char **name)
{
    int kind = edit_color_kind(chain, type, name);
    int spec = 0;
    if (kind == 1)
        spec = SPEC_NAME;
    else if (kind == 2)
        spec = cls ? class_spec(cls, object, report) : SPEC_CLASS;
    if (spec && (type == NB_BACKGROUND || type == NB_BACKGROUND_BORDER))
        spec |= SPEC_BACKGROUND;
    return spec;
}

/* Applies an object's edits of two types to an attribute word. */
uint32_t edits_applied(uint32_t a, int (*spec)(void *, int, const char **), void *object, int fg, int bg)
{
    // Both edits are gathered before the word is touched: each narrows keep and adds its own bits.
    // A negative spec, as for a type the object does not take, is skipped.
    uint32_t keep = 0xFFFFFFFF, add = 0;
    for (int type : {fg, bg}) {
        const char *name = nullptr;
        int s = spec(object, type, &name);
        if (s >= 0)
            color_spec_apply(s, &keep, &add, name);
    }
    return (a & keep) | add;
}

int region_spec(void *r, int type, const char **name)
{
    return region_color_spec(static_cast<REGION_REC *>(r), type, name);
}
int box_spec(void *b, int type, const char **name) { return box_color_spec(static_cast<BOX_REC *>(b), type, name); }
int screen_spec(void *s, int type, const char **name)
{
    return screen_color_spec(static_cast<SCREEN_REC *>(s), type, name);
}

BOX_REC *group_container_of(void *object, SCREEN_REC *s)
{
    // Null sends the caller to the screen's background. The lookup runs only when SF_OWN_BOX says
    // some box has a background of its own and the display has installed its function.
    auto enclosing = attr_state().widget_enclosing_group;
    if (!s || !(s->flags & SF_OWN_BOX) || !enclosing)
        return nullptr;
    return enclosing(object, BX_BOX | BX_GRID | BX_CONTAINER);
}

void attr_notice(FIELD_REC *e, int value, uint32_t attribute, int which)
{
    SCREEN_REC *s = e->widget->h.owner;
    if (!foundation_cells().ws_hook || ldb(s))
        return;
    WS_ELEM_VALUE record{e, static_cast<int32_t>(attribute), which};
    ws(WSR_OCC_ATTRIBUTE, value, &record);
}
} // namespace

AttrState &attr_state()
{
    static AttrState state;
    return state;
}

void attr_state_reset() { attr_state() = AttrState{}; }

int edit_color_kind(EXT_BLOCK **chain, int type, const char **out_name)
{
    *out_name = nullptr;
    edit_item *item = chain ? edit_find(chain, type) : nullptr;
    if (!item || item[0] < 3)
        return 0;
    int kind = item[2];
    if (kind == 1) {
        /* the name must end inside its item */
        const char *name = reinterpret_cast<const char *>(item + 3);
        // The first byte is the length of the whole item, and three bytes come before the name.
        // Length 7 leaves room for four, so "red" and its terminator fit; at length 6 the three
        // letters fill the room and the edit is ignored.
        size_t room = item[0] > 3 ? item[0] - 3u : 0;
        if (strnlen(name, room) == room)
            return 0;
        *out_name = name;
    }
    return kind;
}

int widget_color_spec(WIDGET_REC *w, int type, const char **name)
{
    if (type != NB_FOREGROUND && type != NB_BACKGROUND)
        return -1;
    bool report;
    int cls = widget_class(w, &report);
    return spec_of(&w->h.extensions, type, cls, report, w, name);
}

int region_color_spec(REGION_REC *r, int type, const char **name)
{
    if (type != NB_FOREGROUND && type != NB_BACKGROUND)
        return -1;
    return spec_of(&r->h.extensions, type, 11, true, r, name);
}

int box_color_spec(BOX_REC *b, int type, const char **name)
{
    if (type != NB_FOREGROUND && type != NB_BACKGROUND)
        return -1;
    bool report;
    int cls = box_class(b, &report);
    return spec_of(&b->h.extensions, type, cls, report, b, name);
}

int screen_color_spec(SCREEN_REC *s, int type, const char **name)
{
    if (type == NB_BACKGROUND)
        return spec_of(&s->h.extensions, type, 1, false, s, name);
    if (type == NB_FOREGROUND_BORDER || type == NB_BACKGROUND_BORDER)
        return spec_of(&s->h.extensions, type, 15, false, s, name);
    // A foreground edit is not taken for a screen, because screen_resolve derives the foreground
    // from the background.
    return -1;
}

int color_spec_apply(int spec, uint32_t *keep, uint32_t *add, const char *name)
{
    int outcome = spec & ~SPEC_BACKGROUND;
    if (outcome == 0)
        return 0;
    bool background = spec & SPEC_BACKGROUND;
    bool resolved = false;
    uint32_t value = 0;
    const char *wanted = nullptr;
    if (outcome == SPEC_NAME) {
        wanted = name;
    } else {
        int kind = 0;
        uint16_t v = 0;
        const char *class_name = nullptr;
        // A class entry gives either a colour value or a name to look up below; kind 2 counts as
        // unresolved.
        if (colour_class_lookup((outcome >> 8) & 0x7F, &kind, &v, &class_name) && kind != 2) {
            if (class_name)
                wanted = class_name;
            else {
                value = v;
                resolved = true;
            }
        }
    }
    if (wanted) {
        uint16_t v = 0;
        const char *alias = nullptr;
        bool found = colour_name_lookup(wanted, &v, &alias);
        // At most ten lookups are made in all, so names that point at each other end as unresolved
        // instead of looping.
        for (int i = 1; found && alias && i < ALIAS_LOOKUPS; ++i)
            found = colour_name_lookup(alias, &v, &alias);
        if (found && !alias) {
            value = v;
            resolved = true;
        }
    }
    // A colour found by name has its value in foreground position, so the low bits move up a byte
    // for a background: 0x0084 becomes 0x8400. B_INHERITED keeps its place, and a class's direct
    // value is used unshifted.
    if (resolved && background && wanted)
        value = ((value * 256) & 0x8700) | (value & B_INHERITED);
    // After the masks below this contributes 0x0087 as a foreground or 0x0700 as a background.
    if (!resolved)
        value = UNRESOLVED;
    // A foreground edit spares the background bits, 0x2000 and 0x0008 but clears the rest, high
    // word included; a background edit touches only BG_PART.
    if (!background) {
        *keep &= KEEP_FG_EDIT;
        *add |= value & FG_PART;
    } else {
        *keep &= FG_PART;
        *add |= value & BG_PART;
    }
    return outcome;
}

void field_attr_store(FIELD_REC *e, uint32_t a)
{
    if (a == e->attribute)
        return;
    // An override without B_INHERITED hides this attribute, so changing it then needs neither a
    // notice nor a redraw. The notice goes out before the store and carries the old value.
    if (e->attr_override == 0 || (e->attr_override & B_INHERITED)) {
        attr_notice(e, 0, e->attribute, 0);
        e->flags[3] &= static_cast<uint8_t>(~FB3_DRAWN);
    }
    // Cleared on every change, so a caller storing a resolved value must set the mark again
    // afterwards, as field_attr_resolve does.
    e->flags[3] &= static_cast<uint8_t>(~FB3_RESOLVED);
    e->attribute = a;
}

void field_attr_override(FIELD_REC *e, uint32_t a)
{
    if (a == e->attr_override)
        return;
    attr_notice(e, 0, e->attr_override, 1);
    e->flags[3] &= static_cast<uint8_t>(~FB3_DRAWN);
    // Zero takes the override away, since readers test for a nonzero value.
    e->attr_override = a;
}

uint32_t field_attr_resolve(FIELD_REC *e)
{
    if (e->flags[3] & FB3_RESOLVED)
        return e->attribute;
    WIDGET_REC *w = e->widget;
    uint32_t keep = 0xFFFFFFFF, add = 0;
    for (int type : {NB_FOREGROUND, NB_BACKGROUND}) {
        const char *name = nullptr;
        int s = widget_color_spec(w, type, &name);
        if (s >= 0)
            color_spec_apply(s, &keep, &add, name);
    }
    uint32_t a = (e->attribute & keep) | add;
    if (!(a & B_INHERITED)) {
        field_attr_store(e, a);
        e->flags[3] |= FB3_RESOLVED;
        return e->attribute;
    }
    SCREEN_REC *s = w->h.owner;
    BOX_REC *box = group_container_of(w, s);
    uint32_t from = box ? box->attribute : s ? s->attribute : 0;
    // The container is the same for the whole widget, so one lookup settles all its unresolved
    // elements. Each still decides by its own word whether it inherits.
    for (int k = 0; k < w->elem_count; ++k) {
        FIELD_REC *x = &w->elements[k];
        if (x->flags[3] & FB3_RESOLVED)
            continue;
        uint32_t c = (x->attribute & keep) | add;
        if (c & B_INHERITED)
            c = take_bg(c, from);
        field_attr_store(x, c);
        x->flags[3] |= FB3_RESOLVED;
    }
    return e->attribute;
}

void widget_attrs_invalidate(WIDGET_REC *w)
{
    for (int k = 0; k < w->elem_count; ++k) {
        w->elements[k].flags[3] |= FB3_MARKED;
        w->elements[k].flags[3] &= static_cast<uint8_t>(~FB3_RESOLVED);
    }
    if (w->h.owner)
        w->h.owner->flags |= SF_CHANGES;
}

static void screen_resolve(SCREEN_REC *s)
{
    uint32_t back = bg_of(s->attribute);
    back = edits_applied(back, screen_spec, s, 0, NB_BACKGROUND);
    // The foreground follows from the background colour: 0x300, 0x600 and 0x700 get HILIGHT, the
    // others WHITE. So 0x0700 becomes 0x0780 and 0x8100 becomes 0x8107.
    uint32_t bcolour = back & 0x0700;
    back |= (bcolour == 0x300 || bcolour == 0x600 || bcolour == 0x700) ? HILIGHT : WHITE;
    uint32_t border = edits_applied(s->border_attribute, screen_spec, s, NB_FOREGROUND_BORDER, NB_BACKGROUND_BORDER);
    if (border & B_INHERITED)
        border = take_bg(border, back);
    uint32_t fresh = back | (s->attribute & KEEP_BIT);
    if (fresh != s->attribute || border != s->border_attribute) {
        s->attribute = fresh;
        s->border_attribute = border;
        s->flags |= SF_REDRAWN;
    }
    /* told after the store: the platform reads the new colours */
    ws(WSR_SCREEN_COLOURS, 0, s);
}

static void repaint(SCREEN_REC *s, int row, int left, int right)
{
    if (auto inval = model().cells.inval_span)
        inval(s, row, left, right);
}

void screen_attrs_invalidate(SCREEN_REC *s)
{
    if (!s)
        return;
    // The screen is settled first because the boxes and regions below read its background.
    screen_resolve(s);
    // The box walk rebuilds this flag. Until a box with its own background has been met,
    // inheriting boxes take from the screen, so the order of the list matters.
    s->flags &= ~SF_OWN_BOX;
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        uint32_t a = edits_applied(b->attribute, box_spec, b, NB_FOREGROUND, NB_BACKGROUND);
        if (a & B_INHERITED) {
            BOX_REC *outer = group_container_of(b, s);
            a = take_bg(a, outer ? outer->attribute : s->attribute);
        } else if (!(b->box_flags & 0xC000)) {
            s->flags |= SF_OWN_BOX;
        }
        if (a != b->attribute) {
            b->attribute = a;
            for (int row = b->top; row <= b->bottom; ++row)
                repaint(s, row, b->left, b->right);
        }
        ws(WSR_GROUP_COLOURS, 0, b);
    }
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        e->flags[3] |= FB3_MARKED;
        e->flags[3] &= static_cast<uint8_t>(~FB3_RESOLVED);
        s->flags |= SF_CHANGES;
        // Nothing has been resolved again yet, so the notice carries the override or the last
        // stored attribute, not a fresh one.
        if (foundation_cells().ws_hook && !ldb(s)) {
            WS_ELEM_VALUE record{e, static_cast<int32_t>(e->attr_override ? e->attr_override : e->attribute), 0};
            ws(WSR_OCC_ATTRIBUTE, elem_occurrence(e), &record);
        }
    }
    for (REGION_REC *r = s->regions; r; r = r->next) {
        uint32_t a = edits_applied(r->attribute, region_spec, r, NB_FOREGROUND, NB_BACKGROUND);
        if (a & B_INHERITED) {
            BOX_REC *outer = group_container_of(r, s);
            a = take_bg(a, outer ? outer->attribute : s->attribute);
        }
        if (a != r->attribute) {
            r->attribute = static_cast<uint16_t>(a);
            // The right end is inclusive: column 5 and length 4 repaint 5 to 8.
            repaint(s, r->row, r->column, r->column + r->length - 1);
        }
        ws(WSR_LABEL_TEXT, 0, r);
    }
}
