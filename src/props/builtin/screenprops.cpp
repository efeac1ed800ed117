/*
 * screenprops.cpp - a screen's own properties: title, border and window
 * style, counts, name, size, control strings, visibility, the
 * three-dimensional look, members, screen type and the button roles.
 */
#include <algorithm>
#include <cstring>

#include "answers.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/display/window.h"
#include "korv/executive/exec.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "propids.h"

namespace {
/* Style byte of a screen. */
enum : uint8_t { STYLE_BORDER = 0x80, STYLE_SYSTEM_MENU = 0x10, STYLE_BORDER_KIND = 0x0F };
/* Screen flags of the window style and state. */
enum : uint32_t {
    SCR_SIBLING = 0x10,
    SCR_KEPT_HIDDEN = 0x800,
    SCR_NO_RESIZE = 0x10000,
    SCR_DIALOG = 0x20000,
    SCR_NO_TITLE_BAR = 0x40000,
    SCR_CHANGED = 0x200000,
};
enum : uint32_t { ATTR_BLANK = 8 };
/* Codes of WSR_PROPERTY_CHANGED about a screen. */
enum { GEOMETRY_RESIZEABLE = 138, GEOMETRY_TITLE_BAR = 139 };
/* Edits of a screen. */
enum { ED_RESIZE = 8, ED_DEFAULT_BUTTON = 13, ED_CANCEL_BUTTON = 21, ED_3D = 91 };
enum { EXT_SERVICE = 28, EXT_FRAMESET = 30 };
enum { LOOK_YES = 1, LOOK_NO = 2 };
enum { PV_NO = 0, PV_YES = 1, PV_APP_LOOK = 106, PV_COMPONENT = 108, PV_FRAMESET_SCREEN = 109 };
/* XA hook operation that makes a screen a service component or not. */
enum { XA_SCREEN_TYPE = 14 };
enum { SIZE_MAX_LINES = 254 };
enum { WT_PUSH_BUTTON_TYPE = 4 };

/* Record of the geometry notice: {object kind, object}. */
struct GEOMETRY_NOTICE {
    int32_t kind;
    void *object;
};

SCREEN_REC *screen_of(PROP_REQUEST *r) { return static_cast<SCREEN_REC *>(r->object); }

// Getters use this to refuse a value with PR_E_NO_SET while a set is under way; an interactive
// request passes.
bool get_step_of_set(const PROP_REQUEST *r)
{
    return (r->flags & PROP_F_SETTING) && !(r->flags & PROP_F_INTERACTIVE);
}

/* Smallest size that still holds every field and text region. */
void content_extent(SCREEN_REC *s, int *lines, int *columns)
{
    // An empty screen still counts as one line and one column.
    int l = 1, c = 1;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!e)
            continue;
        // Rows and columns count from 0: a field at row 4, column 10 with length 8 needs 5 lines
        // and 18 columns.
        l = std::max(l, e->row + 1);
        c = std::max(c, e->column + e->widget->elem_length);
    }
    for (REGION_REC *g = s->regions; g; g = g->next) {
        l = std::max(l, g->row + 1);
        c = std::max(c, g->column + g->length);
    }
    *lines = l;
    *columns = c;
}

// Carries the search through the visitor: wanted counts from 1, and object stays null when the
// walk ends too early.
struct MemberSearch {
    int wanted;
    int seen;
    int kind;
    void *object;
};
// Screens are passed over without counting. 0 asks the walk to go on and 1 to stop; going on would
// let a later object overwrite the one found.
int member_visit(int kind, void *object, void *user)
{
    auto *m = static_cast<MemberSearch *>(user);
    if (kind == OBJ_SCREEN)
        return 0;
    if (++m->seen < m->wanted)
        return 0;
    m->kind = kind;
    m->object = object;
    return 1;
}

int button_edit(int prop_id) { return prop_id == PR_DEFAULT_BUTTON ? ED_DEFAULT_BUTTON : ED_CANCEL_BUTTON; }
} // namespace

int32_t prop_screen_title_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    if (rc)
        return rc;
    SCREEN_REC *s = screen_of(r);
    prop_ws(WSR_SCREEN_TITLE, 0, s);
    if (auto inval = model().cells.inval_span)
        inval(s, 0, 0, s->columns - 1);
    return 0;
}

int32_t prop_screen_status_set(PROP_REQUEST *r)
{
    int32_t rc = prop_ext_string_set(r);
    if (rc == 0)
        if (auto refresh = model().cells.status_refresh)
            refresh();
    return rc;
}

int32_t prop_screen_style_get(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    bool border = s->border_style & STYLE_BORDER;
    switch (r->prop_id) {
    case PR_BORDER: return prop_answer(r, border, PROP_T_BOOL);
    // Without a border the style answers 0, though the kind bits stay in the byte and count again
    // once the border is back.
    case PR_BORDER_STYLE: return prop_answer(r, border ? s->border_style & STYLE_BORDER_KIND : 0);
    case PR_SYSTEM_MENU: return prop_answer(r, (s->border_style & STYLE_SYSTEM_MENU) != 0, PROP_T_BOOL);
    case PR_DIALOG:
        // During a set the dialog state is refused when prop_ws answers nonzero about the screen's
        // window.
        if (get_step_of_set(r) && prop_ws(WSR_SCREEN_WINDOW, 0, s))
            return PR_E_NO_SET;
        return prop_answer(r, (s->flags & SCR_DIALOG) != 0, PROP_T_BOOL);
    case PR_SIBLING: return prop_answer(r, (s->flags & SCR_SIBLING) != 0, PROP_T_BOOL);
    case PR_TITLE_BAR: return prop_answer(r, !(s->flags & SCR_NO_TITLE_BAR), PROP_T_BOOL);
    case PR_RESIZEABLE: return prop_answer(r, !(s->flags & SCR_NO_RESIZE), PROP_T_BOOL);
    default: return PR_E_PROP;
    }
}

int32_t prop_screen_style_set(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    bool on = r->int_value != 0;
    auto style_bit = [&](uint8_t bit) {
        s->border_style = static_cast<uint8_t>(on ? s->border_style | bit : s->border_style & ~bit);
        prop_ws(WSR_WINDOW_STYLE, 0, s);
    };
    auto flag = [&](uint32_t bit, bool set) { s->flags = set ? s->flags | bit : s->flags & ~bit; };
    switch (r->prop_id) {
    case PR_BORDER: style_bit(STYLE_BORDER); break;
    case PR_SYSTEM_MENU: style_bit(STYLE_SYSTEM_MENU); break;
    case PR_BORDER_STYLE: {
        // A kind can be set only while the border is on, so PR_BORDER has to come first.
        if (!(s->border_style & STYLE_BORDER))
            return PR_E_PROP;
        int32_t rc = sm_prop_range_check(r, 0, STYLE_BORDER_KIND);
        if (rc)
            return rc;
        // The upper bits stay: 0x93 with kind 5 becomes 0x95. The range check above keeps the
        // value inside the low four bits.
        s->border_style = static_cast<uint8_t>((s->border_style & ~STYLE_BORDER_KIND) | r->int_value);
        break;
    }
    case PR_DIALOG: flag(SCR_DIALOG, on); break;
    case PR_SIBLING: flag(SCR_SIBLING, on); break;
    case PR_TITLE_BAR:
    case PR_RESIZEABLE: {
        bool title = r->prop_id == PR_TITLE_BAR;
        // Both flags store the absence of the feature, so turning it on clears the bit.
        flag(title ? SCR_NO_TITLE_BAR : SCR_NO_RESIZE, !on);
        // A screen that can no longer be resized loses its resize edit; turning resizing on again
        // does not bring it back.
        if (!title && !on)
            edit_put_text(&s->h.extensions, ED_RESIZE, nullptr);
        if (foundation_cells().ws_hook) {
            prop_ws(WSR_WINDOW_STYLE, 0, s);
            // The notice lives on the stack, so its pointer holds just for the length of the call.
            GEOMETRY_NOTICE notice{OBJ_SCREEN, s};
            prop_ws(WSR_PROPERTY_CHANGED, title ? GEOMETRY_TITLE_BAR : GEOMETRY_RESIZEABLE, &notice);
        }
        break;
    }
    default: return PR_E_PROP;
    }
    s->flags |= SCR_CHANGED;
    return 0;
}

int32_t prop_screen_count_get(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    switch (r->prop_id) {
    case PR_NUMFLDS: return prop_answer(r, s->field_count);
    // One group is left out of the count: 4 answers 3, and 0 or 1 answers 0.
    case PR_NUMGRPS: return prop_answer(r, s->group_count > 1 ? s->group_count - 1 : 0);
    case PR_FLDNUM: return s->cur_field ? prop_answer(r, s->cur_field->field_no) : PR_E_PROP;
    case PR_HEIGHT: return prop_answer(r, s->lines);
    case PR_WIDTH: return prop_answer(r, s->columns);
    default: return PR_E_PROP;
    }
}

int32_t prop_screen_size_set(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    bool height = r->prop_id == PR_HEIGHT;
    int lines = 0, columns = 0;
    content_extent(s, &lines, &columns);
    int current = height ? s->lines : s->columns;
    // The lower bound is the content's size or the current one, whichever is smaller. A screen of
    // 10 lines whose fields need 14 accepts 10 and up, so its present size stays valid.
    int low = std::min(height ? lines : columns, current);
    int32_t rc = sm_prop_range_check(r, low, SIZE_MAX_LINES);
    if (rc)
        return rc;
    return sm_window_resize(s, height ? r->int_value : s->lines, height ? s->columns : r->int_value) ? PR_E_PROP_VAL : 0;
}

int32_t prop_screen_name_get(PROP_REQUEST *r)
{
    r->type = PROP_T_TEXT;
    // The answer points at the screen's own name, and prop_screen_name_set frees that memory; a
    // caller that keeps it longer needs a copy.
    r->text_value = screen_of(r)->name;
    return 0;
}

int32_t prop_screen_name_set(PROP_REQUEST *r)
{
    if (!r->text_value || !*r->text_value)
        return PR_E_PROP_VAL;
    // The copy is made before the old name is freed, so a failed allocation keeps the name, and a
    // text that is the old name itself can still be read.
    char *copy = sm_strdup(r->text_value);
    if (!copy)
        return PR_E_MALLOC;
    SCREEN_REC *s = screen_of(r);
    sm_ffree(s->name);
    s->name = copy;
    return 0;
}

int32_t prop_screen_ctrl_get(PROP_REQUEST *r)
{
    if (r->element == 0)
        return PR_E_PROP_ITEM;
    r->type = PROP_T_TEXT;
    r->text_value = screen_ctrl_table_find(screen_of(r), r->element);
    return 0;
}

int32_t prop_screen_ctrl_set(PROP_REQUEST *r)
{
    if (r->element == 0)
        return PR_E_PROP_ITEM;
    return screen_ctrl_string_put(screen_of(r), r->element, r->text_value) ? PR_E_MALLOC : 0;
}

int32_t prop_screen_hidden_get(PROP_REQUEST *r) { return prop_answer(r, (screen_of(r)->attribute & ATTR_BLANK) != 0, PROP_T_BOOL); }

int32_t prop_screen_hidden_set(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    if (r->int_value) {
        // ATTR_BLANK is what prop_screen_hidden_get reads; SCR_KEPT_HIDDEN moves with it, and both
        // are set before the window system is told.
        s->attribute |= ATTR_BLANK;
        s->flags |= SCR_KEPT_HIDDEN;
        prop_ws(WSR_SCREEN_HIDDEN, 0, s);
    } else {
        s->attribute &= ~ATTR_BLANK;
        s->flags &= ~SCR_KEPT_HIDDEN;
        prop_ws(WSR_SCREEN_SHOWN, 0, s);
    }
    s->flags |= SCR_CHANGED;
    return 0;
}

int32_t prop_screen_3d_get(PROP_REQUEST *r)
{
    int length = 0;
    edit_item *data = edit_find_len(obj_ext_chain(r->object), ED_3D, &length);
    // A missing edit gives 0, and like a byte other than 1 or 2 it answers PV_APP_LOOK.
    int look = data && length >= 1 ? data[0] : 0;
    return prop_answer(r, look == LOOK_YES ? PV_YES : look == LOOK_NO ? PV_NO : PV_APP_LOOK);
}

int32_t prop_screen_3d_set(PROP_REQUEST *r)
{
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    int rc;
    // The application's look is kept as the absence of the edit, which is how the getter knows it.
    if (r->int_value == PV_APP_LOOK) {
        rc = edit_put(chain, ED_3D, nullptr, 0);
    } else if (r->int_value == PV_NO || r->int_value == PV_YES) {
        unsigned char look = r->int_value == PV_YES ? LOOK_YES : LOOK_NO;
        rc = edit_put(chain, ED_3D, &look, 1);
    } else {
        return PR_E_PROP_VAL;
    }
    if (rc)
        return PR_E_MALLOC;
    prop_ws(WSR_SCREEN_EXT91, 0, r->object);
    return 0;
}

int32_t prop_screen_member_get(PROP_REQUEST *r)
{
    if (r->element == 0)
        return PR_E_PROP_ITEM;
    MemberSearch m{r->element, 0, 0, nullptr};
    screen_visit_objects(screen_of(r), member_visit, &m);
    if (!m.object) {
        // A request with exactly this flag gets 0 past the last member, which can end a loop over
        // the members; with other flags the same number is an error.
        if (r->flags == PROP_SPACE_QPL)
            return prop_answer(r, 0, PROP_T_OBJID);
        return PR_E_PROP_ITEM;
    }
    return sm_prop_return_objid(r, m.kind, m.object);
}

int32_t prop_screen_type_get(PROP_REQUEST *r)
{
    const HookCells &hooks = hook_cells();
    if (!hooks.xa_hook && !hooks.splitter_hook)
        return PR_E_PROP;
    if (get_step_of_set(r))
        return PR_E_NO_SET;
    EXT_BLOCK *chain = screen_of(r)->h.extensions;
    int type = PV_SCREEN;
    // The service edit is tested first and wins when both are there.
    if (ext_block_find(chain, EXT_SERVICE))
        type = PV_COMPONENT;
    else if (ext_block_find(chain, EXT_FRAMESET))
        type = PV_FRAMESET_SCREEN;
    return prop_answer(r, type);
}

int32_t prop_screen_type_set(PROP_REQUEST *r)
{
    // A frameset screen can be answered by the getter but not set here.
    if (r->int_value != PV_SCREEN && r->int_value != PV_COMPONENT)
        return PR_E_PROP_VAL;
    xa_hook_fn xa = hook_cells().xa_hook;
    if (!xa)
        return PR_E_PROP;
    // The hook gets the choice as 1 or 0 through a pointer, and its return code goes to the caller
    // unchanged.
    int32_t component = r->int_value == PV_COMPONENT ? 1 : 0;
    return xa(XA_SCREEN_TYPE, &component);
}

int32_t prop_screen_button_get(PROP_REQUEST *r)
{
    int length = 0;
    edit_item *data = edit_find_len(obj_ext_chain(r->object), button_edit(r->prop_id), &length);
    if (!data || length < 2)
        return prop_answer(r, 0, PROP_T_OBJID);
    // The edit holds the number for screen_widget_of high byte first: bytes 1 and 4 give 260. A
    // number with no widget answers 0, like a missing edit.
    WIDGET_REC *w = screen_widget_of(screen_of(r), data[0] << 8 | data[1]);
    return w ? sm_prop_return_objid(r, OBJ_WIDGET, w) : prop_answer(r, 0, PROP_T_OBJID);
}

int32_t prop_screen_button_set(PROP_REQUEST *r)
{
    auto role = button_role_apply;
    SCREEN_REC *s = screen_of(r);
    WIDGET_REC *w = nullptr;
    // An id of 0 leaves w null and goes straight to the role call, past the checks below.
    if (r->int_value) {
        OBJID_NODE *node = sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), r->int_value);
        if (!node || node->kind != OBJ_WIDGET)
            return PR_E_OBJ_TYPE;
        w = static_cast<WIDGET_REC *>(node->object);
        // The button has to lie on this very screen and be a push button; otherwise the role is
        // left as it was.
        if (w->h.owner != s || w->widget_type != WT_PUSH_BUTTON_TYPE)
            return PR_E_OBJ_TYPE;
    }
    return role(s, r->prop_id == PR_DEFAULT_BUTTON, w) ? PR_E_PROP_VAL : 0;
}
