/*
 * fontrefresh.cpp - a font change carried to the objects that inherit it:
 * they are marked (bit 0 of their extra word), and before input is read
 * the platform has each marked object's face name resolved again.
 */
#include "fontdesc.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model/objects.h"
#include "korv/props/fonts.h"

namespace {
/* Window-system request: a property changed; code 140 a font refresh is
 * pending for the screen, code 4 an object's font. */
enum { GEOMETRY_FONT = 4, GEOMETRY_FONT_REFRESH = 140 };
constexpr uint32_t EXTRA_REFRESH = 1;

struct FONT_NOTICE {
    int32_t kind;
    void *object;
};

bool font_bearing(int kind) { return kind == OBJ_WIDGET || kind == OBJ_REGION || kind == OBJ_BOX; }

/* Sets or clears the object's mark; answers whether it was set before. */
bool mark_put(void *object, bool on)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    int h = font_desc_from_object(chain);
    FONT_DESC *d = h ? font_desc_find(h) : nullptr;
    if (!d)
        return false;
    bool was = d->extra & EXTRA_REFRESH;
    if (was != on) {
        d->extra = on ? d->extra | EXTRA_REFRESH : d->extra & ~EXTRA_REFRESH;
        font_desc_to_object(h, chain);
    }
    font_desc_release(h);
    return was;
}

struct Marking {
    void *skip; /* the layout area whose own members follow it */
    bool any;
};

int mark_one(int kind, void *object, void *user)
{
    auto *m = static_cast<Marking *>(user);
    if (font_bearing(kind) && object != m->skip) {
        mark_put(object, true);
        m->any = true;
    }
    return 0;
}

int apply_one(int kind, void *object, void *)
{
    if (!font_bearing(kind) || !mark_put(object, false))
        return 0;
    if (font_face_apply(kind, object)) {
        FONT_NOTICE notice{kind, object};
        foundation_cells().ws_hook(WSR_PROPERTY_CHANGED, GEOMETRY_FONT, &notice);
    }
    return 0;
}
} // namespace

void font_refresh_members(int kind, void *object)
{
    /* only a platform applies the marks; without one they would stay in
       the objects' edits and go into saved screens */
    ws_hook_fn hook = foundation_cells().ws_hook;
    if (!hook || !object)
        return;
    SCREEN_REC *s = kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(object) : static_cast<OBJ_HEADER *>(object)->owner;
    if (!s)
        return;
    Marking m{nullptr, false};
    if (kind == OBJ_SCREEN) {
        screen_visit_objects(s, mark_one, &m);
    } else if (kind == OBJ_BOX && (static_cast<BOX_REC *>(object)->box_flags & BX_LAYOUT)) {
        m.skip = object;
        screen_visit_objects(s, mark_one, &m);
    } else {
        mark_one(kind, object, &m);
    }
    if (m.any && !mark_put(s, true)) {
        FONT_NOTICE notice{OBJ_SCREEN, s};
        hook(WSR_PROPERTY_CHANGED, GEOMETRY_FONT_REFRESH, &notice);
    }
}

void font_refresh_screen(SCREEN_REC *screen)
{
    if (!screen || !foundation_cells().ws_hook || !mark_put(screen, false))
        return;
    screen_visit_objects(screen, apply_one, nullptr);
}
