/*
 * fontinherit.cpp - the effective font of an object: its own settings, with
 * what it leaves unset taken from its layout area, its screen and at the
 * top the application's font, matched against the screens' device.
 */
#include "fontdesc.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"

namespace {
enum { ED_ADDIN = 62, ADDIN_FACE = 4 };
/* The report writer's hook fills in the font of a layout area. */
enum { RW_OP_AREA_FONT = 30 };

bool layout_area(int kind, void *object)
{
    return kind == OBJ_BOX && (static_cast<BOX_REC *>(object)->box_flags & BX_LAYOUT);
}

/* The first line of an object, as start_row compares them. */
int top_line(int kind, void *object)
{
    switch (kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        return w->elem_count ? w->elements[0].row : 0;
    }
    case OBJ_REGION: return static_cast<REGION_REC *>(object)->row;
    case OBJ_BOX: return static_cast<BOX_REC *>(object)->top;
    default: return 0;
    }
}

/* The parent's settings merged in: the face name goes, what is unset takes
 * the parent's value and that value's match flag. */
void merge(FONT_DESC &d, const FONT_DESC &parent)
{
    d.face.clear();
    if (d.name.empty()) {
        d.name = parent.name;
        d.match = (d.match & ~FM_NAME) | (parent.match & FM_NAME);
    }
    if (!d.size) {
        d.size = parent.size;
        d.match = (d.match & ~FM_SIZES) | (parent.match & FM_SIZES);
    }
    const struct {
        int shift;
        uint32_t flag;
    } styles[] = {{STYLE_BOLD_SHIFT, FM_BOLD}, {STYLE_ITALIC_SHIFT, FM_ITALIC}, {STYLE_UNDERLINE_SHIFT, FM_UNDERLINE}};
    for (const auto &s : styles)
        if (!(d.style >> s.shift & 3)) {
            d.style |= parent.style & (3u << s.shift);
            d.match = (d.match & ~s.flag) | (parent.match & s.flag);
        }
    d.is_default = d.name.empty() && d.size == 0 && d.style == 0;
}
} // namespace

void *font_parent(int kind, void *object, int *parent_kind)
{
    if (kind == OBJ_SCREEN || kind == OBJ_APPLICATION || !object)
        return nullptr;
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner;
    *parent_kind = OBJ_SCREEN;
    if (!s || layout_area(kind, object))
        return s;
    int line = top_line(kind, object);
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if ((b->box_flags & BX_LAYOUT) && b->top > line) {
            *parent_kind = OBJ_BOX;
            return b;
        }
    return s;
}

int font_inherit(int kind, void *object, int handle, int mode)
{
    FONT_DESC *d = font_desc_find(handle);
    if (!d)
        return 1;
    int parent_kind = 0;
    void *parent = font_parent(kind, object, &parent_kind);
    int from;
    if (parent) {
        from = font_desc_from_object(obj_ext_chain(parent));
        if (from)
            font_inherit(parent_kind, parent, from, mode);
    } else if (mode == FONT_MODE_APP) {
        from = app_font_desc();
    } else {
        from = font_desc_new();
        if (from && mode >= 0)
            font_desc_match(from, mode);
    }
    FONT_DESC *p = from ? font_desc_find(from) : nullptr;
    d = font_desc_find(handle);
    if (p && d)
        merge(*d, *p);
    if (from && from != font_state().app_handle)
        font_desc_release(from);
    return d && d->name.empty() ? 1 : 0;
}

int font_resolve(int kind, void *object, int handle, int mode)
{
    int h = 0;
    report_writer_hook_fn report = hook_cells().report_writer_hook;
    SCREEN_REC *owner = object ? static_cast<OBJ_HEADER *>(object)->owner : nullptr;
    if (report && owner && layout_area(kind, object)) {
        /* an area of a report takes its screen's font, sized by the report */
        h = font_desc_from_object(obj_ext_chain(owner));
        if (h)
            report(RW_OP_AREA_FONT, h, object);
        kind = OBJ_SCREEN;
        object = owner;
    } else {
        h = handle ? font_desc_copy(handle) : font_desc_from_object(obj_ext_chain(object));
    }
    if (!h)
        return 0;
    font_inherit(kind, object, h, mode);
    FONT_DESC *d = font_desc_find(h);
    if (d && !d->name.empty())
        font_desc_match(h, FONT_DEVICE_SCREENS);
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        FONT_TEMPLATE t{kind, object};
        hook(WSR_FONT_PARTS, h, &t);
    }
    return h;
}

int font_desc_of_widget(int mode, const FONT_TEMPLATE *t)
{
    if (!t || !t->object)
        return 0;
    int h = font_desc_from_object(obj_ext_chain(t->object));
    if (!h)
        return 0;
    font_inherit(t->kind, t->object, h, mode);
    FONT_DESC *d = font_desc_find(h);
    if (d && !d->name.empty() && mode >= 0)
        font_desc_match(h, FONT_DEVICE_SCREENS);
    return h;
}

bool font_face_apply(int kind, void *object)
{
    if (!foundation_cells().ws_hook)
        return false;
    int h = font_resolve(kind, object, 0, FONT_MODE_APP);
    FONT_DESC *d = h ? font_desc_find(h) : nullptr;
    if (!d)
        return false;
    std::string face = d->face;
    font_desc_release(h);
    if (face == font_face_of(object))
        return false;
    EXT_BLOCK **chain = obj_ext_chain(object);
    edit_put_indexed(chain, ED_ADDIN, ADDIN_FACE, face.empty() ? nullptr : face.c_str(), face.empty() ? 0 : face.size() + 1);
    return true;
}
