/*
 * lookup.cpp - screens found for the platform. The display list runs from
 * the current (topmost) screen down; a sibling run is a screen with the
 * sibling flag and the screens after it up to the first without it.
 */
#include "lookup.h"

#include <cstring>
#include <vector>

#include "korv/emsg.h"
#include "korv/executive/keys.h"
#include "korv/model.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "korv/display/window.h"
#include "korv/executive/zoom.h"
#include "korv/model/dataref.h"
#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/inquiry.h"
#include "korv/model/nameindex.h"
#include "korv/model/reftypes.h"
#include "pistate.h"
#include "korv/executive.h"

namespace {

// Finds screens, fields and regions for the platform by walking the model's own records. The
// display list and the window stack are one chain, which starts at model().current_screen and
// follows below, so changing the current screen also changes where those walks start. Work that
// must run as if another screen were current swaps that pointer, either through the
// selected_for_call stack or with a local save and restore. Pushes and pops on the stack have to
// pair up, since a null argument takes back the latest entry.
enum : uint32_t {
    SCREEN_FLAG8 = 0x100,
    SCREEN_DESIGN = 0x8000,
    SCREEN_FLAG16 = 0x10000,
    SCREEN_DIALOG = 0x20000,
    SCREEN_FLAG18 = 0x40000,
    SCREEN_NO_PLATFORM = 1u << 28,
};
enum { INSERT_ON = 1, INSERT_OFF = 2 };
/* Edits of the screen's and regions' property extension. */
enum { EDIT_HELP_TOPIC = 71, EDIT_3D = 91, EDIT_SIZE_TO_CONTENTS = 102 };

/* The byte of the screen's edit 91; 0 when it has none. */
int ext91(SCREEN_REC *s)
{
    int length = 0;
    edit_item *data = s ? edit_find_len(&s->h.extensions, EDIT_3D, &length) : nullptr;
    // The length is tested first because an edit with no data bytes has no first byte to read.
    return data && length >= 1 ? data[0] : 0;
}

} // namespace

void sm_pi_fake_wselect_push(SCREEN_REC *screen)
{
    std::vector<SCREEN_REC *> &stack = pi_state().selected_for_call;
    if (screen) {
        // The screen being replaced is saved, so calls can nest: with A current, pushing B and
        // then C makes the first null call restore B and the second restore A.
        stack.push_back(model().current_screen);
        model().current_screen = screen;
        return;
    }
    // A pop without its push leaves the current screen as it is and only reports the error.
    if (stack.empty()) {
        sm_quiet_err("Internal error on sm_fake_wselect!!!");
        return;
    }
    model().current_screen = stack.back();
    stack.pop_back();
}

SCREEN_REC *sm_pi_display_list() { return model().current_screen; }

SCREEN_REC *sm_pi_display_next(SCREEN_REC *s) { return s ? s->below : nullptr; }

int sm_pi_screen_is_open(SCREEN_REC *screen)
{
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below)
        if (s == screen)
            return 1;
    return 0;
}

SCREEN_REC *sm_pi_screen_lookup(int key, intptr_t argument)
{
    switch (key) {
    case LOOKUP_WIDGET:
    case LOOKUP_REGION:
    case LOOKUP_BOX: {
        // Widgets, regions and boxes share one path because their records are read through a
        // common OBJ_HEADER, whose owner is the screen.
        auto *h = reinterpret_cast<OBJ_HEADER *>(argument);
        return h ? h->owner : nullptr;
    }
    case LOOKUP_STACK_DEPTH: {
        SCREEN_REC *s = sm_pi_display_list();
        for (intptr_t n = argument; s && n > 0; --n)
            s = s->below;
        // Depth 0 is the topmost screen and 1 the one below it. A depth past the end of the chain
        // falls back to the topmost screen, so null comes back only when no screen is open.
        return s ? s : sm_pi_display_list();
    }
    case LOOKUP_NAME: {
        SCREEN_REC *found = nullptr;
        if (argument)
            window_find_by_name(reinterpret_cast<const char *>(argument), 0, &found);
        return found;
    }
    case LOOKUP_ID:
        // The argument is part of the loop condition, so id 0 finds nothing, even if a screen
        // carries that id.
        for (SCREEN_REC *s = sm_pi_display_list(); s && argument; s = s->below)
            if (s->screen_id == static_cast<int32_t>(argument))
                return s;
        return nullptr;
    default: return nullptr;
    }
}

int sm_pi_screens_are_siblings(SCREEN_REC *a, SCREEN_REC *b)
{
    if (!a || !b || a == b)
        return 0;
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below) {
        if (s != a && s != b)
            continue;
        // Whichever of the two is met first lies nearer the top, so the search for the other only
        // has to go downward and the order of the arguments does not matter.
        SCREEN_REC *other = s == a ? b : a;
        /* the run goes on while the screens before have the flag */
        for (SCREEN_REC *t = s; t && (t->flags & SF_SIBLING); t = t->below)
            if (t->below == other)
                return 1;
        // The run ended before the other screen was reached. With A and B flagged and C not, A
        // over B over C over D, A and C are siblings, but C and D are not.
        return 0;
    }
    return 0;
}

void sm_pi_screen_leave_siblings(SCREEN_REC *screen, int leave)
{
    if (!screen)
        return;
    if (leave)
        screen->flags &= ~uint32_t{SF_SIBLING};
    else if (screen != sm_pi_display_list())
        screen->flags |= SF_SIBLING;
}

void sm_pi_screen_set_dialog(SCREEN_REC *screen, int on)
{
    if (screen)
        screen->flags = on ? screen->flags | SCREEN_DIALOG : screen->flags & ~uint32_t{SCREEN_DIALOG};
}

int sm_pi_screen_select(SCREEN_REC *screen)
{
    // Window numbers fall going down the chain: when sm_wcount answers 2, the topmost screen is
    // tried as 2 and the next one as 1.
    int position = sm_wcount();
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below, --position)
        if (s == screen)
            return sm_wselect(position);
    return -1;
}

int sm_pi_insert_mode(int mode)
{
    // The state is read before the toggle because the answer is the old mode: asking for 2 while
    // insert mode is on turns it off and returns 1.
    bool on = insert_mode() != 0;
    if ((mode == INSERT_ON && !on) || (mode == INSERT_OFF && on))
        insert_mode_toggle();
    return on ? INSERT_ON : INSERT_OFF;
}

SCREEN_REC *sm_pi_window_stack() { return model().current_screen; }

SCREEN_REC *sm_pi_stack_next(SCREEN_REC *s) { return s ? s->below : nullptr; }

SCREEN_REC *sm_pi_current_screen() { return model().current_screen; }

int32_t sm_pi_screen_id(SCREEN_REC *s) { return s ? s->screen_id : 0; }

const char *sm_pi_screen_name(SCREEN_REC *s) { return s ? s->name : nullptr; }

FIELD_REC *sm_pi_screen_field(SCREEN_REC *s, int field_number)
{
    if (!s || !s->fields || field_number < 1 || field_number > s->field_count)
        return nullptr;
    // Field numbers start at 1 and the array at 0, so field 1 is fields[0].
    return s->fields[field_number - 1];
}

int sm_pi_screen_current_fieldno(SCREEN_REC *s) { return s ? s->cur_field_no : 0; }

int sm_pi_screen_current_occurrence(SCREEN_REC *s)
{
    /* the screen keeps no occurrence of its own: the current field shows it */
    if (!s || s != model().current_screen || !s->cur_field)
        return 0;
    return elem_occurrence(s->cur_field);
}

int sm_pi_screen_in_design(SCREEN_REC *s) { return s && (s->flags & SCREEN_DESIGN) ? 1 : 0; }
int sm_pi_screen_flag8(SCREEN_REC *s) { return s && (s->flags & SCREEN_FLAG8) ? 1 : 0; }
int sm_pi_screen_flag16(SCREEN_REC *s) { return s && (s->flags & SCREEN_FLAG16) ? 1 : 0; }
int sm_pi_screen_flag17(SCREEN_REC *s) { return s && (s->flags & SCREEN_DIALOG) ? 1 : 0; }
int sm_pi_screen_flag18(SCREEN_REC *s) { return s && (s->flags & SCREEN_FLAG18) ? 1 : 0; }
int sm_pi_screen_no_platform(SCREEN_REC *s) { return s && (s->flags & SCREEN_NO_PLATFORM) ? 1 : 0; }

int sm_pi_screen_inquiry_positive(SCREEN_REC *s, int code)
{
    // A reference, so the assignments below change the model itself. sm_inquire takes no screen
    // argument, hence the swap around it, and the old screen must be put back before returning.
    SCREEN_REC *&current = model().current_screen;
    SCREEN_REC *was = current;
    current = s;
    int answer = sm_inquire(code);
    current = was;
    // Zero and negative answers both become 0, so a failed inquiry cannot be told from a plain no.
    return answer > 0 ? 1 : 0;
}

const unsigned char *sm_pi_screen_ext_value(SCREEN_REC *s, int type)
{
    return s ? edit_find(&s->h.extensions, type) : nullptr;
}

const char *sm_pi_screen_help_topic(SCREEN_REC *s)
{
    const unsigned char *item = sm_pi_screen_ext_value(s, EDIT_HELP_TOPIC);
    // The text starts after the two leading bytes, length and type.
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

// A null screen or one without the edit counts as off, because ext91 gives 0 for both. Just one of
// this pair answers 1 for a given screen.
int sm_pi_screen_ext91_off(SCREEN_REC *s) { return ext91(s) != 1 ? 1 : 0; }
int sm_pi_screen_ext91_on(SCREEN_REC *s) { return ext91(s) == 1 ? 1 : 0; }

void sm_pi_screen_attrs_invalidate(SCREEN_REC *s) { screen_attrs_invalidate(s); }

/* The interpreter finds a screen's own procedures through the current
   screen, so making the screen current gives it the screen's context. */
void sm_pi_fake_wselect(SCREEN_REC *screen) { sm_pi_fake_wselect_push(screen); }

int sm_pi_screen_resize(SCREEN_REC *screen, int rows, int columns)
{
    if (!screen)
        return -1;
    // Done before the push, while the real current screen is still in place. Resizing the current
    // screen itself leaves its zoom open.
    if (screen != model().current_screen && zoom_levels() > 0)
        zoom_close();
    sm_pi_fake_wselect_push(screen);
    int answer = sm_window_resize_current(rows, columns);
    // Takes back the push above whatever the resizer answered; without it the screen would stay
    // current and its entry would remain on the stack.
    sm_pi_fake_wselect_push(nullptr);
    return answer;
}

REGION_REC *sm_pi_screen_first_region(SCREEN_REC *s) { return s ? s->regions : nullptr; }
REGION_REC *sm_pi_region_next(REGION_REC *r) { return r ? r->next : nullptr; }

int sm_pi_screen_region_count(SCREEN_REC *s)
{
    int n = 0;
    for (REGION_REC *r = sm_pi_screen_first_region(s); r; r = r->next)
        ++n;
    return n;
}

int sm_pi_region_position(REGION_REC *r, int *line, int *column)
{
    if (!r)
        return 0;
    // Either output may be null when the caller wants only the other one or the length.
    if (line)
        *line = r->row;
    if (column)
        *column = r->column;
    return r->length;
}

const unsigned char *sm_pi_region_ext(REGION_REC *r, int type) { return r ? edit_find(&r->h.extensions, type) : nullptr; }

int sm_pi_region_shown(REGION_REC *r) { return r && !obj_hidden_by_container(r) ? 1 : 0; }

int sm_pi_region_size_to_contents(REGION_REC *r)
{
    const unsigned char *item = sm_pi_region_ext(r, EDIT_SIZE_TO_CONTENTS);
    // Only the exact text "1" counts as set; a missing edit or any other text gives 0.
    return item && std::strcmp(reinterpret_cast<const char *>(item + 2), "1") == 0 ? 1 : 0;
}

const char *sm_pi_field_group_name(DATA_REF *ref)
{
    // A null reference, or one that leads to no element, leaves f null, and the tests that follow
    // carry this through to a null name.
    FIELD_REC *f = ref ? dataref_element(ref) : nullptr;
    GROUP_MEMBER *m = f && f->widget ? widget_group_member(f->widget) : nullptr;
    return m && m->group ? group_name_get(m->group) : nullptr;
}

int sm_pi_field_in_group(FIELD_REC *field)
{
    GROUP_MEMBER *m = field && field->widget ? widget_group_member(field->widget) : nullptr;
    return m && m->group ? 1 : 0;
}
