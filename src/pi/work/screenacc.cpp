/*
 * screenacc.cpp - what the platform layer asks of a PI_SCREEN: the screen
 * something belongs to, its cell, its flags kept for the platform, its
 * attribute texts, and forgetting the focus when a window goes.
 */
#include "korv/pi/access.h"

#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "drawnrecs.h"
#include "focusmarks.h"
#include "lookup.h"
#include "piattrs.h"
#include "piframe.h"
#include "piscreen.h"
#include "pistate.h"
#include "piwidget.h"

namespace {

// This bit shares the flags word with the PS_ values of piscreen.h, where 1024 is not listed; a
// new PS_ flag must not take it.
enum : int32_t { PS_FLAG10 = 1024 };
enum { ATTR_FONT = 0, ATTR_ICON = 4, ATTR_POINTER = 5, ATTR_ICON2 = 6, ATTR_TITLE = 10, ATTR_WALLPAPER = 17 };
enum { ATTR_WALLPAPER_STYLE = 18 };
enum { EXT_DESIGN_ATTRS = 6, DESIGN_SHOWS_PICTURES = 4 };

/* In the screen editor the icon and pointer count only where the screen
   asks for them. */
bool design_shows(SCREEN_REC *s)
{
    // A screen without this extension value counts as not asking for its pictures.
    const unsigned char *value = sm_pi_screen_ext_value(s, EXT_DESIGN_ATTRS);
    return value && (value[0] & DESIGN_SHOWS_PICTURES);
}

// The answer points into the scratch buffer, so the caller gets no memory of its own and must use
// or copy the text before the buffer is filled again. Null stays null.
char *scratch_copy(const char *text)
{
    if (!text)
        return nullptr;
    char *buffer = scratch_buffer();
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand;
    // longer text is cut to SCRATCH_SIZE - 1 characters.
    std::strncpy(buffer, text, SCRATCH_SIZE - 1);
    buffer[SCRATCH_SIZE - 1] = '\0';
    return buffer;
}

} // namespace

// Widgets, labels and groups hold their screen directly, while elements and frames reach it
// through their widget, which may be null. The kind must match the object's real type, because the
// casts check nothing.
PI_SCREEN *sm_pi_screen_of(int kind, void *object)
{
    if (!object)
        return nullptr;
    switch (kind) {
    case PSO_WIDGET: return static_cast<PI_WIDGET *>(object)->screen;
    case PSO_ELEMENT: {
        PI_WIDGET *pw = static_cast<PI_ELEMENT *>(object)->widget;
        return pw ? pw->screen : nullptr;
    }
    case PSO_LABEL: return static_cast<PI_LABEL *>(object)->screen;
    case PSO_GROUP: return static_cast<PI_GROUP *>(object)->screen;
    case PSO_SCREEN_OBJECT: return sm_pi_screen_of_screen(static_cast<SCREEN_REC *>(object));
    case PSO_FRAME: {
        PI_WIDGET *pw = sm_pi_frame_widget(static_cast<PI_FRAME *>(object));
        return pw ? pw->screen : nullptr;
    }
    default: return nullptr;
    }
}

// Unlike sm_pi_screen_of, this has no case for PSO_FRAME, so a frame gets null.
void *sm_pi_platform_rec_of(int kind, void *object)
{
    if (!object)
        return nullptr;
    switch (kind) {
    case PSO_WIDGET: return static_cast<PI_WIDGET *>(object)->platform;
    case PSO_ELEMENT: return static_cast<PI_ELEMENT *>(object)->platform;
    case PSO_LABEL: return static_cast<PI_LABEL *>(object)->platform;
    case PSO_GROUP: return static_cast<PI_GROUP *>(object)->platform;
    case PSO_SCREEN_OBJECT: {
        PI_SCREEN *ps = sm_pi_screen_of_screen(static_cast<SCREEN_REC *>(object));
        return ps ? ps->platform : nullptr;
    }
    default: return nullptr;
    }
}

// Either pointer may be null when the caller wants one measure only; without a screen record both
// outputs stay untouched.
int sm_pi_screen_cell_size(PI_SCREEN *screen, int *width, int *height)
{
    if (!screen)
        return PI_NO_RECORD;
    if (width)
        *width = screen->cell_width;
    if (height)
        *height = screen->cell_height;
    return PI_OK;
}

int sm_pi_screen_stays_hidden(PI_SCREEN *screen) { return screen && (screen->flags & PS_KEEP_HIDDEN) ? 1 : 0; }

// Takes the model's screen rather than the PI_SCREEN; one that has no PI_SCREEN answers 0, because
// the inner call accepts null.
int sm_pi_screen_flag3(SCREEN_REC *screen) { return sm_pi_screen_stays_hidden(sm_pi_screen_of_screen(screen)); }

int sm_pi_screen_flag14(PI_SCREEN *screen) { return screen && (screen->flags & PS_SECOND_ONE_SHOT) ? 1 : 0; }

int sm_pi_screen_flag10(PI_SCREEN *screen) { return screen && (screen->flags & PS_FLAG10) ? 1 : 0; }

void sm_pi_screen_set_flag10(PI_SCREEN *screen, int on)
{
    if (screen)
        screen->flags = on ? screen->flags | PS_FLAG10 : screen->flags & ~PS_FLAG10;
}

void sm_pi_focus_forget(PI_SCREEN *screen)
{
    PI_FOCUS &focus = pi_state().focus;
    // The flag is raised before the test below, so it is set even when the stored screen id is
    // kept.
    focus.flags |= FF_FORGOTTEN;
    if (screen && (!screen->screen || screen->screen->screen_id == focus.screen_id))
        return;
    focus.screen_id = 0;
}

const char *sm_pi_screen_attr(PI_SCREEN *screen, int code)
{
    SCREEN_REC *s = screen ? screen->screen : nullptr;
    if (!s)
        return nullptr;
    bool design = sm_pi_screen_in_design(s);
    // Only ATTR_ICON and ATTR_POINTER are held back in the screen editor; ATTR_ICON2 and the other
    // codes are answered there as usual.
    if (design && (code == ATTR_ICON || code == ATTR_POINTER) && !design_shows(s))
        return nullptr;
    PI_ATTRS *a = sm_pi_attrs_new();
    if (!a)
        return nullptr;
    // The attributes are gathered afresh from the screen's extension chain on each call, so a
    // changed property shows at once with no cache to refresh.
    sm_pi_attrs_fill(a, &s->h.extensions, s);
    const char *text = sm_pi_attrs_string(a, code);
    char *answer = code == ATTR_TITLE && design && !text ? nullptr : scratch_copy(text);
    // The text has been copied by now; freeing the attributes any earlier could leave it pointing
    // at released memory.
    sm_pi_attrs_free(a);
    return answer;
}

int sm_pi_screen_attr_flag(PI_SCREEN *screen, int code)
{
    SCREEN_REC *s = screen ? screen->screen : nullptr;
    // One null test covers both a missing screen and a failed allocation. Both answer 0, which a
    // caller cannot tell from a flag that is off.
    PI_ATTRS *a = s ? sm_pi_attrs_new() : nullptr;
    if (!a)
        return 0;
    sm_pi_attrs_fill(a, &s->h.extensions, s);
    int flag = sm_pi_attrs_flag(a, code);
    sm_pi_attrs_free(a);
    return flag;
}
