/*
 * fontinherit.cpp - the effective font of an object: its own settings, with
 * what it leaves unset taken from its layout area, its screen and at the
 * top the application's font, matched against the screens' device.
 */
#include "fontdesc.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"

namespace {
enum { ED_ADDIN = 62, ADDIN_FACE = 4 };
/* The report writer's hook fills in the font of a layout area. */
enum { RW_OP_AREA_FONT = 30 };
/* The switch qor70_disable_rw_font_cache in the second compatibility word. */
constexpr uint32_t NO_REPORT_FONT_CACHE = 0x200;

/* Extension 26: an object's font as the report writer last took it. */
struct FontCache {
    int32_t handle;
    uint32_t generation; /* fonts written since make it stale */
    SCREEN_REC *screen;  /* an object copied to another screen inherits anew */
};

/* Fonts of a report-format screen are kept between questions, unless
   switched off or while a screen is being opened. */
bool report_keeps_fonts(SCREEN_REC *screen)
{
    report_writer_hook_fn report = hook_cells().report_writer_hook;
    if (!report || !screen || sm_inquire(I_INXFORM) != 0 || (app_compat_word(2) & NO_REPORT_FONT_CACHE))
        return false;
    return report(RW_OP_KIND, 0, screen) != 0;
}

FontCache *font_cache_of(void *object)
{
    EXT_BLOCK *b = ext_block_find(*obj_ext_chain(object), EXT_FONT_CACHE);
    return b ? ext_data<FontCache>(b) : nullptr;
}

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

int font_cache_key(SCREEN_REC *screen)
{
    int depth = 1;
    for (SCREEN_REC *s = screen ? screen->below : nullptr; s; s = s->below)
        ++depth;
    return depth;
}

int font_desc_of_widget(int mode, const FONT_TEMPLATE *t)
{
    if (!t || !t->object)
        return 0;
    SCREEN_REC *screen = static_cast<OBJ_HEADER *>(t->object)->owner;
    bool keep = report_keeps_fonts(screen);
    FontCache *cached = keep ? font_cache_of(t->object) : nullptr;
    if (cached && font_desc_find(cached->handle)) {
        if (cached->generation == font_state().generation && cached->screen == screen)
            return cached->handle;
        font_desc_free(cached->handle);
    }
    int h = font_desc_from_object(obj_ext_chain(t->object));
    if (!h)
        return 0;
    font_inherit(t->kind, t->object, h, mode);
    FONT_DESC *d = font_desc_find(h);
    if (d && !d->name.empty() && mode >= 0)
        font_desc_match(h, FONT_DEVICE_SCREENS);
    if (keep && d) {
        EXT_BLOCK *b = ext_block_get_or_add(t->object, EXT_FONT_CACHE, EXT_HEAD + sizeof(FontCache));
        if (b) {
            *ext_data<FontCache>(b) = FontCache{h, font_state().generation, screen};
            /* kept through the caller's release; freed with the screen's fonts */
            d->owner = font_cache_key(screen);
        }
    }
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
