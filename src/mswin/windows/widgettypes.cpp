/*
 * widgettypes.cpp - one native window per field element, made from the
 * row of its platform kind: per-kind data first, the creation hook may
 * change style and size, the update hook fills the window, and the
 * subclass procedure takes its messages first.
 */
#include "widgettypes.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gridwidget.h"
#include "korv/model/dataref.h"
#include "korv/model/wrap.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/mswin/activex.h"
#include "korv/mswin/dde.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "buttonwin.h"
#include "combo.h"
#include "dragdrop.h"
#include "listbox.h"
#include "mtextint.h"
#include "screens.h"
#include "slider.h"
#include "subclass.h"

namespace {

// The first value goes to the platform callback and the other two to the widget hook; both receive
// the window handle cut to an int.
enum { NOTICE_WIDGET_MADE = 49154, HOOK_WIDGET_MADE = 1007, HOOK_WIDGET_GOING = 1008 };
/* Per-kind data: the records' own sizes (pointers are 8 bytes wide on
   64-bit Windows). */
enum : int32_t {
    // Taken from the records themselves, so a new member enlarges the zeroed block that
    // sm_mw_widget_window_create allocates.
    BUTTON_DATA = sizeof(MW_BUTTON_DATA),
    LIST_DATA = sizeof(MW_LIST_STATE),
    COMBO_DATA = sizeof(MW_COMBO_DATA),
    TEXT_DATA = 12,
    SLIDER_DATA = 2 * sizeof(void *),
    PICTURE_DATA = sizeof(void *),
};

/* Labels: a right-justified field aligns right. */
int label_create(MW_CREATE *c, void **, DWORD *style, SIZE *)
{
    MW_WIDGET *mw = c->link->widget;
    FIELD_REC *f = sm_pi_element_field(c->element);
    // A picture label takes none of the text styles below.
    if (mw->picture) {
        *style |= SS_WHITERECT;
        return 0;
    }
    *style |= sm_pi_field_is_right_justified(f) ? SS_RIGHT : SS_LEFTNOWORDWRAP;
    *style |= SS_NOPREFIX;
    // In design mode the border makes the label's extent visible, even when its text is empty.
    if (sm_pi_screen_in_design(c->link->screen))
        *style |= WS_BORDER;
    return 0;
}

// A label with a picture loads it into the per-kind data; a text label needs none and gives the
// block back. The pointer is cleared because sm_mw_widget_destroy frees it again.
void label_update(MW_WIDGET *mw, int first)
{
    if (mw->picture) {
        sm_mw_button_pictures_load(mw);
        InvalidateRect(mw->window, nullptr, FALSE);
    } else {
        std::free(mw->kind_data);
        mw->kind_data = nullptr;
    }
    sm_mw_widget_text_set(mw, first);
}

/* A fixed line of the text control: occurrence line + 1. */
int text_line_get(void *data, int line, char *buffer, int width)
{
    auto *e = static_cast<PI_ELEMENT *>(data);
    /* a single-line element shows its own occurrence */
    int occurrence = e && e->kind == PK_SINGLE_LINE ? 0 : line + 1;
    const char *text = e && e->field ? sm_pi_element_text(PIT_ELEMENT, e, occurrence) : nullptr;
    if (!text)
        return 0;
    int n = static_cast<int>(std::strlen(text));
    // Cut to the control's width; the buffer gets no terminating zero, and the returned count is
    // its only length.
    n = n > width ? width : n;
    std::memcpy(buffer, text, static_cast<size_t>(n));
    return n;
}

/* The whole word-wrapped text of the element's widget, from an offset. */
int text_wrap_read(void *data, int offset, char *buffer, int count)
{
    auto *e = static_cast<PI_ELEMENT *>(data);
    if (!e || !e->field || !e->field->widget || !e->field->widget->elements)
        return 0;
    /* the model's read keeps a place for a terminating zero */
    std::string text(static_cast<size_t>(count) + 1, '\0');
    DATA_REF ref;
    dataref_init(&ref);
    int got = 0;
    // The reference is made from the widget's first element, so the offset counts through the
    // whole text and not from one row.
    if (dataref_of_element(&ref, &e->field->widget->elements[0], 1, DR_READ))
        got = dataref_scroll_read(&ref, text.data(), count + 1, offset);
    dataref_release(&ref, 0);
    // A failed read counts as empty, and a result that includes the extra place is cut back to
    // what the caller's buffer holds.
    got = got < 0 ? 0 : got > count ? count : got;
    std::memcpy(buffer, text.data(), static_cast<size_t>(got));
    return got;
}

/* Texts: the layer's text control, fixed lines or word-wrapped; a
   right-justified field keeps its text at the right. */
int text_create(MW_CREATE *c, void **param, DWORD *style, SIZE *)
{
    // The control gets no copy of the text: it receives the element and two callbacks, and asks
    // text_line_get or text_wrap_read when it needs characters.
    FIELD_REC *f = sm_pi_element_field(c->element);
    bool multi = sm_pi_element_kind(c->element) == PK_MULTI_LINE;
    bool wrapped = multi && sm_pi_field_is_wrapped(f);
    auto *create = static_cast<MTEXT_CREATE *>(std::calloc(1, sizeof(MTEXT_CREATE)));
    // Nonzero declines the creation, so no window is made without its parameter block.
    if (!create)
        return 1;
    create->size = sizeof(MTEXT_CREATE);
    create->data = c->element;
    create->get_line = text_line_get;
    create->read = text_wrap_read;
    create->width = sm_pi_field_length(f);
    int rows = multi && f && f->widget ? sm_pi_widget_element_count(f->widget) : 1;
    create->last_line = multi ? (rows > 0 ? rows - 1 : 0) : 0;
    // Wrapped text breaks at the width, so sideways scrolling would have nothing to reach.
    if (wrapped) {
        *style &= ~static_cast<DWORD>(ES_AUTOHSCROLL | WS_HSCROLL);
        create->style |= MTS_WRAP;
    }
    if (multi && sm_pi_element_attr_flag(c->element, 2))
        create->style |= MT_BAR_ALWAYS << MTS_VSCROLL_SHIFT;
    if (sm_pi_field_is_right_justified(f))
        *style |= ES_RIGHT;
    // The block now belongs to the creation context, and sm_mw_widget_window_create frees it as
    // soon as the window exists. The control must not keep a pointer to it.
    std::free(*param);
    *param = create;
    return 0;
}

void text_update(MW_WIDGET *mw, int first)
{
    // Single lines take their text through the window text. Multi-line controls read it from the
    // model, so setting the font or doing the layout again is enough to refresh them.
    if (mw->kind != PK_MULTI_LINE || !mt_state(mw->window)) {
        sm_mw_widget_text_set(mw, first);
    } else if (first) {
        /* the layout reads every row from the model */
        SendMessageA(mw->window, WM_SETFONT, reinterpret_cast<WPARAM>(mw_widget_font(mw)), FALSE);
    } else {
        // The font is already set by now; only the model's rows may have changed.
        mt_layout(mt_state(mw->window));
    }
    RedrawWindow(mw->window, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    // Registered once, on the first update, and not in design mode.
    if (first && mw->screen && !sm_pi_screen_in_design(sm_pi_screen_object(mw->screen->owner)))
        sm_mw_drop_register(mw->window);
}

void picture_update(MW_WIDGET *mw, int first)
{
    // Only the first update clears the block, so later updates leave in place what has been stored
    // there.
    if (first && mw->kind_data)
        std::memset(mw->kind_data, 0, PICTURE_DATA);
}

/* ActiveX widgets: the integration layer's hooks, filled at start-up. */
MW_AX_HOOKS g_ax_hooks{};

// Without a hook the creation goes on with the row's class and unchanged style and size.
int activex_create(MW_CREATE *c, void **param, DWORD *style, SIZE *size)
{
    return g_ax_hooks.create ? g_ax_hooks.create(c, param, style, size) : 0;
}

// The first update realizes the control in its new window and later ones only refresh it; a hook
// that is not set is skipped.
void activex_update(MW_WIDGET *mw, int first)
{
    if (first && g_ax_hooks.realize)
        g_ax_hooks.realize(mw, 1);
    else if (!first && g_ax_hooks.refresh)
        g_ax_hooks.refresh(mw);
}

/* Tab controls of tab cards are made by the tab-card code, not here. */
int tab_create(MW_CREATE *, void **, DWORD *, SIZE *) { return 1; }

// Each row gives kind, window class, style, size of the per-kind data, and the create, update and
// destroy hooks. Rows without a class never get a window. WS_CHILD and WS_CLIPSIBLINGS are added
// at creation, so rows need not name them.
const MW_WIDGET_TYPE TYPES[] = {
    {PK_NONE, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {PK_CHECK_BOX, "button", 0, BUTTON_DATA, sm_mw_button_create_hook, sm_mw_button_update, sm_mw_button_release},
    {PK_STATIC_TEXT, "static", 0, BUTTON_DATA, label_create, label_update, sm_mw_button_release},
    {PK_LIST_BOX, "listbox", WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, LIST_DATA, sm_mw_list_precreate,
     sm_mw_list_load, nullptr},
    {PK_MULTI_LINE, MW_MTEXT_CLASS, WS_BORDER | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE, TEXT_DATA,
     text_create, text_update, nullptr},
    {PK_OPTION_MENU, "combobox", WS_VSCROLL | CBS_DROPDOWNLIST, COMBO_DATA, nullptr, sm_mw_combo_load, nullptr},
    {PK_COMBO_BOX, "combobox", WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWN, COMBO_DATA, nullptr, sm_mw_combo_load,
     nullptr},
    {PK_PUSH_BUTTON, "button", 0, BUTTON_DATA, sm_mw_button_create_hook, sm_mw_pushbutton_load, sm_mw_button_release},
    {PK_RADIO_BUTTON, "button", 0, BUTTON_DATA, sm_mw_button_create_hook, sm_mw_button_update, sm_mw_button_release},
    {PK_SLIDER, MW_SLIDER_CLASS, 0, SLIDER_DATA, sm_mw_slider_create_hook, sm_mw_slider_update_hook, nullptr},
    {PK_SINGLE_LINE, MW_MTEXT_CLASS, WS_BORDER | ES_AUTOHSCROLL, 0, text_create, text_update, nullptr},
    {PK_TOGGLE_BUTTON, "button", 0, BUTTON_DATA, sm_mw_button_create_hook, sm_mw_button_update,
     sm_mw_button_release},
    {PK_NO_WINDOW, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {PK_PICTURE_BUTTON, "button", BS_OWNERDRAW, BUTTON_DATA, nullptr, sm_mw_pushbutton_load, sm_mw_button_release},
    {PK_PICTURE_LABEL, "static", WS_DISABLED | SS_WHITERECT, PICTURE_DATA, nullptr, picture_update, nullptr},
    {PK_GRID_COLUMN, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {PK_TAB_CONTROL, "SysTabControl32", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, tab_create, nullptr, nullptr},
    {PK_ACTIVEX, "VOSKAactivex", 0, 0, activex_create, activex_update, nullptr},
};

} // namespace

const MW_AX_HOOKS *mw_activex_hooks() { return &g_ax_hooks; }

extern "C" {

// The hooks are copied, so the caller's table need not outlive the call; null clears them all.
void sm_mw_activex_hooks_set(const MW_AX_HOOKS *hooks) { g_ax_hooks = hooks ? *hooks : MW_AX_HOOKS{}; }

// Searches by kind, so the order of the rows does not matter; an unknown kind gives null.
const MW_WIDGET_TYPE *sm_mw_widget_type_find(int kind)
{
    for (const MW_WIDGET_TYPE &row : TYPES)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// Makes the window in fixed steps: zeroed per-kind data, create hook, window, record and property,
// first update, then subclassing and the notices. The screen's window must exist, as it becomes
// the parent. Null means that nothing was made, whether by failure or because a hook declined.
HWND sm_mw_widget_window_create(int kind, MW_CREATE *c)
{
    const MW_WIDGET_TYPE *row = sm_mw_widget_type_find(kind);
    MW_WIDGET *mw = c && c->link ? c->link->widget : nullptr;
    if (!row || !mw || !mw->screen || !mw->screen->window)
        return nullptr;
    if (row->data_size > 0) {
        // Allocated before the create hook runs, so the hook and the first update find the block
        // ready and zeroed.
        mw->kind_data = std::calloc(1, static_cast<size_t>(row->data_size));
        if (!mw->kind_data)
            return nullptr;
    }
    int width = 0, height = 0;
    sm_pi_element_natural_size(c->element, &width, &height);
    // The natural size is only a proposal; the create hook may change it, as it may the style.
    SIZE size{width, height};
    DWORD style = row->style | WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    HWND w = nullptr;
    bool declined = row->create && row->create(c, &c->param, &style, &size) != 0;
    if (!declined && row->window_class) {
        // Single lines, multi-line texts and ActiveX windows swap the flat border for the sunken
        // edge, while list boxes keep both. The test comes after the create hook, so it sees the
        // border the hook left.
        if ((mw->screen->flags & MSF_3D) && (style & WS_BORDER) &&
            (kind == PK_LIST_BOX || kind == PK_MULTI_LINE || kind == PK_SINGLE_LINE || kind == PK_ACTIVEX)) {
            /* the sunken client edge of the three-dimensional look */
            if (kind != PK_LIST_BOX)
                style &= ~static_cast<DWORD>(WS_BORDER);
            ex_style = WS_EX_CLIENTEDGE;
        }
        // The window starts at 0,0 and is placed by a later move. Its child id is the field
        // number. The table's styles lack WS_VISIBLE, save for the tab row that declines, so the
        // caller shows the window when it is due.
        w = CreateWindowExA(ex_style, row->window_class, "", style, 0, 0, size.cx, size.cy, mw->screen->window,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(c->link->field_number)),
                            mw_state().instance, c->param);
    }
    // The parameter is needed only during the creation call, so it is freed whether or not a
    // window came out of it.
    std::free(c->param);
    c->param = nullptr;
    if (!w) {
        // The record returns to its state without a window, so a later attempt can allocate afresh
        // without losing this block.
        std::free(mw->kind_data);
        mw->kind_data = nullptr;
        return nullptr;
    }
    c->window = w;
    // The record must be complete before the update hook runs, since the hooks send their messages
    // to mw->window and choose by mw->kind.
    mw->window = w;
    mw->kind = kind;
    SetPropA(w, MW_PROP_RECORD, mw);
    if (row->update)
        row->update(mw, 1);
    if (mw_state().widget_hook)
        mw_state().widget_hook(HOOK_WIDGET_MADE, static_cast<int>(reinterpret_cast<intptr_t>(w)), mw);
    // Subclassed only after the first filling, so the messages of creation and first update go
    // straight to the control's own procedure.
    mw_subclass_control(w, mw);
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_WIDGET_MADE, static_cast<int>(reinterpret_cast<intptr_t>(w)),
                 sm_pi_field_widget(sm_pi_element_field(c->element)));
    // The row's style knows nothing of the field's state, so a disabled field is turned off here,
    // through the same operation the core uses.
    if (!sm_pi_field_is_enabled(sm_pi_element_field(c->element)))
        sm_mw_dispatch(PO_ENABLED_STATE, 0, c->element);
    return w;
}

// Takes down the window and the per-kind data but leaves the record itself, which
// sm_mw_widget_record_free owns. It may be called without a window; then only the data is freed.
void sm_mw_widget_destroy(MW_WIDGET *mw)
{
    if (!mw)
        return;
    // Told first, while the handle is still valid and the record still names it.
    if (mw_state().widget_hook && mw->window)
        mw_state().widget_hook(HOOK_WIDGET_GOING, static_cast<int>(reinterpret_cast<intptr_t>(mw->window)), mw);
    /* the control leaves its container window before the window goes */
    if (mw->kind == PK_ACTIVEX && g_ax_hooks.release)
        g_ax_hooks.release(mw);
    if (mw->kind != PK_GRID_COLUMN && mw->window) {
        HWND w = mw->window;
        // Cleared before the call because DestroyWindow sends messages while it runs; code reached
        // from them finds no window in the record and does not start a second destruction.
        mw->window = nullptr;
        DestroyWindow(w);
    }
    // Freed after the window, as its last messages may still use the data.
    std::free(mw->kind_data);
    mw->kind_data = nullptr;
}

// Runs the kind's update hook with first 0. A known kind without a hook or a window counts as
// done; only a null record or an unknown kind is an error.
int sm_mw_widget_update(MW_WIDGET *mw)
{
    const MW_WIDGET_TYPE *row = mw ? sm_mw_widget_type_find(mw->kind) : nullptr;
    if (!row)
        return PI_NO_RECORD;
    if (row->update && mw->window)
        row->update(mw, 0);
    return PI_OK;
}

// Null stands for a missing record or field as well as for lack of memory. The caller owns the
// link and its reference and returns both through sm_mw_field_link_free.
MW_FIELD_LINK *sm_mw_field_link_new(PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    FIELD_REC *f = sm_pi_element_field(e);
    if (!mw || !f)
        return nullptr;
    auto *link = static_cast<MW_FIELD_LINK *>(std::calloc(1, sizeof(MW_FIELD_LINK)));
    if (!link)
        return nullptr;
    link->widget = mw;
    link->screen = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, e));
    link->element = e;
    link->field_number = sm_pi_field_number(f);
    link->ref = sm_pi_ref_new(link->screen, nullptr, link->field_number, 0, 0, DR_READ);
    return link;
}

void sm_mw_field_link_free(MW_FIELD_LINK *link)
{
    if (!link)
        return;
    sm_pi_ref_free(link->ref);
    std::free(link);
}

// Makes one element's window from start to end. The link lives only for this call, so hooks must
// not keep it. A kind whose hook declines, such as the tab control, also ends in PI_NOMEM, because
// the result only tells whether a window exists.
int sm_mw_field_widget_create(PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw || !mw->screen || !mw->screen->window)
        return PI_NO_RECORD;
    /* a grid column's cells are the grid's: its columns are bound again */
    if (sm_pi_element_kind(e) == PK_GRID_COLUMN)
        return sm_mw_grid_columns_rebind(e);
    MW_FIELD_LINK *link = sm_mw_field_link_new(e);
    if (!link)
        return PI_NOMEM;
    MW_CREATE context{link, nullptr, e, {0, 0}, nullptr};
    HWND w = sm_mw_widget_window_create(sm_pi_element_kind(e), &context);
    if (w) {
        SCREEN_REC *s = link->screen;
        /* shown now unless the screen itself still waits to be shown */
        if (sm_pi_widget_is_flag4(e->widget) && !sm_pi_element_is_hidden(e) && !(mw->screen->flags & MSF_HIDDEN))
            ShowWindow(w, SW_SHOWNA);
        /* a linked field takes up its link again */
        const MW_DDE_HOOKS *dde = mw_dde_hooks();
        // The link belongs to the whole field, so only its first element takes it up, and not
        // while I_INXFORM holds.
        if (dde->link_restore && sm_pi_widget_first(e->widget) == e && !sm_inquire(I_INXFORM))
            dde->link_restore(mw, s);
    }
    sm_mw_field_link_free(link);
    return w ? PI_OK : PI_NOMEM;
}

void sm_mw_checkbox_metrics(void)
{
    MW_CHECKBOX_METRICS &m = mw_state().checkbox;
    m.first_spacing = 8;
    m.second_spacing = 8;
    HBITMAP boxes = LoadBitmapA(nullptr, MAKEINTRESOURCEA(32759)); /* OBM_CHECKBOXES */
    BITMAP info{};
    // The system bitmap holds four boxes side by side, so a width of 52 gives boxes of 13. If it
    // cannot be loaded, the menu check mark's width is used instead.
    if (boxes && GetObjectA(boxes, sizeof info, &info))
        m.size = info.bmWidth / 4;
    else
        m.size = GetSystemMetrics(SM_CXMENUCHECK);
    if (boxes)
        DeleteObject(boxes);
}

// Measures the whole window, borders included; on failure the outputs keep their values.
int sm_mw_window_size(HWND w, int16_t *width, int16_t *height)
{
    RECT r;
    if (!w || !GetWindowRect(w, &r))
        return PI_NO_RECORD;
    *width = static_cast<int16_t>(r.right - r.left);
    *height = static_cast<int16_t>(r.bottom - r.top);
    return PI_OK;
}

// Gives the position on the screen's full surface, not in the visible part: with a horizontal
// offset of 30, a window at client x 10 is reported at 40. A parent without a screen record counts
// as not scrolled.
int sm_mw_window_pos(HWND w, int16_t *x, int16_t *y)
{
    RECT r;
    if (!w || !GetWindowRect(w, &r))
        return PI_NO_RECORD;
    POINT p{r.left, r.top};
    HWND parent = GetParent(w);
    ScreenToClient(parent, &p);
    MW_SCREEN *ms = mw_screen_of_window(parent);
    *x = static_cast<int16_t>(p.x + (ms ? ms->horizontal_offset : 0));
    *y = static_cast<int16_t>(p.y + (ms ? ms->vertical_offset : 0));
    return PI_OK;
}

// The reverse of sm_mw_window_pos: the offsets are subtracted, so x 40 with an offset of 30 is
// placed at client x 10. Both must treat the offsets alike, or a position read and set again would
// shift the window.
int sm_mw_window_move(HWND w, int x, int y)
{
    if (!w)
        return PI_NO_RECORD;
    MW_SCREEN *ms = mw_screen_of_window(GetParent(w));
    int dx = ms ? ms->horizontal_offset : 0, dy = ms ? ms->vertical_offset : 0;
    SetWindowPos(w, nullptr, x - dx, y - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return PI_OK;
}

} // extern "C"
