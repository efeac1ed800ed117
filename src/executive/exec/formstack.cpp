/*
 * formstack.cpp - the form stack: the forms the user has passed through,
 * newest on top, each with what is needed to reopen it as it was left.
 */
#include <cstring>

#include "execstate.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

namespace {

// Keeps the path of forms as a doubly linked list in the shared ExecState. formstack_push adds a
// form or returns to one already stacked, and formstack_sync copies the displayed state of the
// newest form into its entry. Sync has to run while that form is still on display, since it finds
// the screen by name among the open windows.
enum : uint8_t { NO_VIEWPORT = 255 };

void viewport_bytes(const SCREEN_REC *s, unsigned char out[VIEWPORT_BYTES])
{
    bool has = s->vp_top != NO_VIEWPORT;
    int top = has ? s->vp_top : 0, left = has ? s->vp_left : 0;
    int bottom = has ? s->vp_bottom : s->lines - 1, right = has ? s->vp_right : s->columns - 1;
    int height = bottom - top + 1, width = right - left + 1;
    out[0] = static_cast<unsigned char>(s->origin_line + top);
    out[1] = static_cast<unsigned char>(s->origin_column + left);
    out[2] = static_cast<unsigned char>(height >= s->lines ? 0 : height);
    out[3] = static_cast<unsigned char>(width >= s->columns ? 0 : width);
    out[4] = static_cast<unsigned char>(top);
    out[5] = static_cast<unsigned char>(left);
}

} // namespace

ExecState &exec_state()
{
    static ExecState s;
    return s;
}

FORM_STACK_ENTRY *formstack_find(const char *name)
{
    for (FORM_STACK_ENTRY *e = exec_state().top; e && name; e = e->older)
        if (name_compare(e->name, name) == 0)
            return e;
    return nullptr;
}

FORM_STACK_ENTRY *formstack_push(const char *name)
{
    ExecState &s = exec_state();
    if (!name || !*name)
        return nullptr;
    SCREEN_REC *current = model().current_screen;
    if (FORM_STACK_ENTRY *found = formstack_find(name)) {
        // Returning to a form forgets those visited after it: with A, B, C stacked, pushing A
        // frees C and B. A name is thus stacked only once, and pointers to the freed entries
        // become invalid.
        while (s.top != found)
            formstack_pop();
        if ((found->flags & FS_MENU_MODE) && current)
            current->flags |= SF_MENU_MODE;
    } else {
        auto *e = static_cast<FORM_STACK_ENTRY *>(sm_fmalloc(sizeof(FORM_STACK_ENTRY)));
        char *copy = e ? sm_strdup(name) : nullptr;
        // Covers both failures: e is null if the entry could not be allocated, and is released
        // here if only the name copy failed.
        if (!copy) {
            sm_ffree(e);
            return nullptr;
        }
        std::memset(e, 0, sizeof *e);
        e->name = copy;
        e->sibling_id = -1;
        // Zero could be a real position, so -1 marks geometry as not saved; sm_jform tests for it.
        e->geometry.values[0] = e->geometry.values[1] = -1;
        e->older = s.top;
        if (s.top)
            s.top->newer = e;
        else
            s.bottom = e;
        s.top = e;
    }
    if (current)
        s.top->sibling_id = current->sibling_id;
    return s.top;
}

void formstack_pop()
{
    ExecState &s = exec_state();
    FORM_STACK_ENTRY *e = s.top;
    if (!e)
        return;
    s.top = e->older;
    if (s.top)
        s.top->newer = nullptr;
    else
        s.bottom = nullptr;
    sm_ffree(e->name);
    sm_ffree(e);
}

void formstack_clear()
{
    while (exec_state().top)
        formstack_pop();
}

void formstack_sync()
{
    FORM_STACK_ENTRY *e = exec_state().top;
    if (!e)
        return;
    SCREEN_REC *s = window_state().display_top;
    while (s && !((s->flags & SF_FORM) && s->name && name_compare(s->name, e->name) == 0))
        s = s->below;
    // The form is no longer on display, so its entry keeps what was last saved.
    if (!s)
        return;
    // The request names its screen through this field, so it is set before the hook fills in the
    // values.
    e->geometry.screen = s;
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        ws(WSR_WINDOW_STATE_GET, 0, &e->geometry);
    e->flags = static_cast<unsigned char>((e->flags & ~FS_MENU_MODE) | ((s->flags & SF_MENU_MODE) ? FS_MENU_MODE : 0));
    e->field = s->cur_field ? s->cur_field_no : 0;
    viewport_bytes(s, e->viewport);
    e->sibling_id = s->sibling_id;
}
