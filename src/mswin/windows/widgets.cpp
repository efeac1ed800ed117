/*
 * widgets.cpp - the records of widget elements and the operations on
 * their windows, each routed to the kind that serves it: texts, check
 * and selection states, list rows, positions and sizes, visibility.
 */
#include "widgets.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "korv/foundation/coreflags.h"
#include "korv/mswin/dde.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "buttonwin.h"
#include "combo.h"
#include "gridwidget.h"
#include "listbox.h"
#include "mtext.h"
#include "mwpictures.h"
#include "naturalsize.h"
#include "screens.h"
#include "subclass.h"
#include "widgettypes.h"

namespace {

// Laid over the records of the move and position requests: the element pointer comes first, where
// element_of reads it, then the coordinates. The member order and the 16-bit types must match
// those records.
struct XY {
    void *object;
    int16_t x, y;
};

MW_WIDGET *rec(PI_ELEMENT *e) { return mw_widget_rec(e); }

/* Text boxes: only the changed range is replaced, so the caret stays
   after what was typed. */
void text_range_set(HWND w, const PI_TEXT_REQ *req)
{
    // Only the fixed-line text control comes here; wrapped ones return further down, and other
    // windows take the plain range path at the end.
    if (MTEXT_STATE *s = mt_state(w); s && !(s->flags & MTF_WRAP)) {
        /* the control reads the line from the model: its row is replaced
           by the occurrence's text of the same length */
        int line = req->occurrence > 0 && (GetWindowLongPtrA(w, GWL_STYLE) & ES_MULTILINE) ? req->occurrence - 1 : 0;
        // The row is padded with blanks to the field's width and longer texts are cut. With width
        // 5, "ab" becomes "ab   ", so old characters behind a shorter text are overwritten.
        std::string row(static_cast<size_t>(s->width > 0 ? s->width : 0), ' ');
        const char *text = req->text ? req->text : "";
        row.replace(0, std::min(row.size(), std::strlen(text)), text, std::min(row.size(), std::strlen(text)));
        // Anchor at column 0 and caret at the full width select the whole row, which makes the
        // replacement overwrite it instead of inserting.
        SendMessageA(w, MTM_SETANCHOR, 0, line);
        SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(s->width), line);
        SendMessageA(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(row.c_str()));
        return;
    }
    if (mt_state(w))
        return; /* word-wrapped: the edits come as operation 1060 */
    const char *text = req->text ? req->text : "";
    size_t length = std::strlen(text);
    size_t first = req->first > 0 ? static_cast<size_t>(req->first) : 0;
    // The request's last position is inclusive, while the selection's end is exclusive: first 2
    // and last 4 give end 5, and of "abcdefg" the part "cde" is sent. A last before first, or a
    // negative one, means up to the end of the text.
    size_t end = req->last >= req->first && req->last >= 0 ? static_cast<size_t>(req->last) + 1 : length;
    first = first > length ? length : first;
    // Both ends are held within the new text and end never falls below first, so the length
    // computed next cannot wrap around.
    end = end > length ? length : end < first ? first : end;
    std::string part(text + first, end - first);
    SendMessageA(w, EM_SETSEL, first, end);
    SendMessageA(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
}

/* DDE advise links follow the texts the windows show. */
void dde_announce(MW_WIDGET *mw)
{
    // Nothing is posted without a hook, while the I_INXFORM inquiry holds, or when the screen or
    // the field has no name to announce.
    const MW_DDE_HOOKS *dde = mw_dde_hooks();
    if (!dde->post_advise || sm_inquire(I_INXFORM) || !mw->screen || !mw->element || !mw->element->widget)
        return;
    const char *field = sm_pi_widget_ext1_text(sm_pi_widget_object(mw->element->widget));
    if (mw->screen->name && field && *field)
        dde->post_advise(mw->screen->name, field);
}

// Changes a window's text by kind, then tells DDE, so the advise is posted after the window has
// its new text. Occurrences count from 1 and list rows from 0: occurrence 3 is row 2, and
// occurrence 0 also means the first row.
int text_set(MW_WIDGET *mw, const PI_TEXT_REQ *req)
{
    HWND w = mw->window;
    switch (mw->kind) {
    case PK_LIST_BOX: sm_mw_list_row_text(mw, req->occurrence > 0 ? req->occurrence - 1 : 0, req->text); break;
    case PK_SINGLE_LINE:
    case PK_MULTI_LINE: text_range_set(w, req); break;
    case PK_OPTION_MENU: sm_mw_combo_set_text(mw, req->text); break;
    case PK_COMBO_BOX: sm_mw_combo_edit_text(mw, req->text ? req->text : ""); break;
    default: sm_mw_widget_text_set(mw, 0); break;
    }
    dde_announce(mw);
    return PI_OK;
}

// In a list box the state belongs to one row, picked by the request's occurrence; for the button
// kinds it belongs to the whole window and the request record is not read. Other kinds have no
// check state and accept the call without effect.
int check_set(MW_WIDGET *mw, int on, const PI_CHECK_REQ *req)
{
    if (mw->kind == PK_LIST_BOX) {
        sm_mw_list_select(mw, req->occurrence > 0 ? req->occurrence - 1 : 0, on);
        return PI_OK;
    }
    if (mw->kind == PK_CHECK_BOX || mw->kind == PK_RADIO_BUTTON || mw->kind == PK_TOGGLE_BUTTON)
        return mw_button_check(on, mw);
    return PI_OK;
}

/* The element a request names: the object itself, or the first word of
   its record. */
PI_ELEMENT *element_of(int code, void *data)
{
    // These codes pass a record that begins with the element pointer; for the rest, data is the
    // element itself. A new code that passes a record must be listed here, or its record would be
    // used as an element.
    switch (code) {
    case PO_ELEMENT_SIZE:
    case PO_ELEMENT_POSITION:
    case PO_ELEMENT_MOVE:
    case PO_SET_TEXT:
    case PO_SET_CHECK:
    case PO_ELEMENT_RESIZE:
    case PO_OCC_INSERT:
    case PO_VISIBLE_QUERY:
    case PO_LIST_SELECTION: return data ? *static_cast<PI_ELEMENT **>(data) : nullptr;
    default: return static_cast<PI_ELEMENT *>(data);
    }
}

} // namespace

// The property is set when the window is made, so this yields null for windows that carry no
// record.
MW_WIDGET *mw_widget_of_window(HWND w) { return w ? static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD)) : nullptr; }

extern "C" {

// The record starts zeroed, so it has no window and no per-kind data until the window is made. It
// is tied to the element only as the last step, and a failed allocation leaves the element
// untouched.
int sm_mw_widget_record_new(PI_ELEMENT *e)
{
    if (!e)
        return PI_NO_RECORD;
    auto *mw = static_cast<MW_WIDGET *>(std::calloc(1, sizeof(MW_WIDGET)));
    if (!mw)
        return PI_NOMEM;
    mw->element = e;
    mw->kind = e->kind;
    mw->widget = e->widget;
    mw->screen = e->widget ? mw_screen_rec(e->widget->screen) : nullptr;
    mw->picture = sm_mw_element_picture(e);
    e->platform = mw;
    return PI_OK;
}

// Undoes the record in dependency order: the DDE link and the window still need the record, so
// both go before the memory. The element's pointer is cleared at the end, which makes a second
// call harmless.
void sm_mw_widget_record_free(PI_ELEMENT *e)
{
    MW_WIDGET *mw = rec(e);
    if (!mw)
        return;
    if (const MW_DDE_HOOKS *dde = mw_dde_hooks(); dde->link_remove)
        dde->link_remove(mw);
    if (mw->window)
        sm_mw_widget_destroy(mw);
    if (mw->picture)
        sm_mw_pixmap_release(mw->picture);
    std::free(mw);
    e->platform = nullptr;
}

// Destroys the window but keeps the record, so a window can be made for the same element again.
// With going set, the screen is flagged first, so code that runs during the destruction can
// already see the flag.
void sm_mw_element_window_destroy(int going, PI_ELEMENT *e)
{
    MW_WIDGET *mw = rec(e);
    if (!mw || !mw->window)
        return;
    if (going && mw->screen)
        mw->screen->flags |= MSF_GOING;
    sm_mw_widget_destroy(mw);
}

} // extern "C"

int mw_element_operation(int code, int value, void *data)
{
    // These codes are answered before an element is looked up, so they work without a window;
    // their data may be a record element_of does not know.
    switch (code) {
    case PO_NATURAL_SIZE: return value == NATURAL_OF_ELEMENT ? mw_natural_from_text(static_cast<PI_SIZE_REQ *>(data)) : 0;
    case PO_TEXT_EXTENT: return sm_mw_widget_natural_size(value, static_cast<PI_EXTENT_REQ *>(data));
    case PO_IN_PLACE: return 0;
    case PO_FIT_COUNT: return mw_fit_count(static_cast<PI_FIT_REQ *>(data));
    case PO_LIST_SELECTION: mw_list_selection(value, static_cast<PI_LIST_SELECTION *>(data)); return 0;
    default: break;
    }
    PI_ELEMENT *e = element_of(code, data);
    MW_WIDGET *mw = rec(e);
    // Grid members are tested before the window check, because the grid code answers for them even
    // when their record holds no window.
    if (mw && mw_grid_member(e))
        return mw_grid_element_operation(code, value, data, e);
    // Inserting a row without a window is no failure and reports 0; the other codes that get here
    // report a missing record.
    if (!mw || !mw->window)
        return code == PO_OCC_INSERT ? 0 : PI_NO_RECORD;
    HWND w = mw->window;
    switch (code) {
    case PO_ELEMENT_SIZE: {
        auto *req = static_cast<PI_SIZE_REQ *>(data);
        int16_t width = 0, height = 0;
        sm_mw_window_size(w, &width, &height);
        if (mw->kind == PK_OPTION_MENU || mw->kind == PK_COMBO_BOX) {
            /* the closed box, not the list it drops down */
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            // The arrow button's rectangle is in client coordinates, and its top equals the
            // border's thickness. Adding it to the bottom counts the lower border too: top 2 and
            // bottom 21 give a height of 23. If the call fails, the window's own height stays.
            if (GetComboBoxInfo(w, &info))
                height = static_cast<int16_t>(info.rcButton.bottom + info.rcButton.top);
            if (core_option_word() & COREOPT_BIG_CONTROLS)
                height = static_cast<int16_t>(height + 2);
        }
        req->width = width;
        req->height = height;
        return PI_OK;
    }
    case PO_ELEMENT_POSITION: {
        auto *req = static_cast<XY *>(data);
        sm_mw_window_pos(w, &req->x, &req->y);
        // With a nonzero value the position counts from the outer corner of the screen's window,
        // frame and caption included. If the client area starts at 108 and the window at 100, x 10
        // becomes 18.
        if (value && mw->screen && mw->screen->window) {
            RECT outer;
            GetWindowRect(mw->screen->window, &outer);
            POINT origin{0, 0};
            ClientToScreen(mw->screen->window, &origin);
            req->x = static_cast<int16_t>(req->x + origin.x - outer.left);
            req->y = static_cast<int16_t>(req->y + origin.y - outer.top);
        }
        return PI_OK;
    }
    case PO_ELEMENT_MOVE: {
        auto *req = static_cast<XY *>(data);
        return sm_mw_window_move(w, req->x, req->y);
    }
    case PO_SET_TEXT: return text_set(mw, static_cast<PI_TEXT_REQ *>(data));
    case PO_SET_CHECK: return check_set(mw, value, static_cast<PI_CHECK_REQ *>(data));
    case PO_OCC_INSERT: {
        auto *req = static_cast<PI_OCC_REQ *>(data);
        // Rows exist as such only in list boxes; other kinds report 0.
        return mw->kind == PK_LIST_BOX ? sm_mw_list_rows(mw, value, req->occurrence, req->text) : 0;
    }
    // A nonzero value suspends the list and zero resumes it, so the two calls must come in pairs
    // around a batch.
    case PO_TEXT_BATCH:
    case PO_OCC_BATCH:
        if (mw->kind == PK_LIST_BOX)
            sm_mw_list_suspend(value ? 1 : 0, mw);
        return PI_OK;
    case PO_SCROLL_TO:
        if (mw->kind != PK_LIST_BOX)
            return PI_OK;
        sm_mw_list_set_top(mw, value);
        return PI_OK;
    case PO_VISIBLE_QUERY: {
        auto *req = static_cast<PI_VISIBLE_REQ *>(data);
        return mw->kind == PK_LIST_BOX ? mw_list_visible(mw, &req->first, &req->count) : PI_NO_RECORD;
    }
    case PO_LINE_HEIGHT: return mw->kind == PK_LIST_BOX ? mw_list_row_height(mw) : PI_NO_RECORD;
    case PO_OPTION_DROP: return mw_combo_drop(value, e);
    // For the two combo kinds this code selects an entry instead of scrolling.
    case PO_LIST_TOP: return mw->kind == PK_OPTION_MENU || mw->kind == PK_COMBO_BOX ? mw_combo_select(value, e) : 0;
    // Both codes refill the window through its type's update hook, as a later update and not as
    // the first one.
    case PO_DATA_LENGTH:
    case PO_RELOAD: return sm_mw_widget_update(mw);
    // SW_SHOWNA shows the window without activating it, so the focus stays where it is.
    case PO_ELEMENT_HIDE: ShowWindow(w, value ? SW_HIDE : SW_SHOWNA); return PI_OK;
    case PO_ELEMENT_SHOW:
        // A show request does not override the element's own hidden state.
        if (!sm_pi_element_is_hidden(e))
            ShowWindow(w, SW_SHOWNA);
        return PI_OK;
    case PO_ENABLED_STATE: return mw_button_enable(value, e);
    case PO_DEFAULT_STATE: return mw_button_default(value, e);
    case PO_ELEMENT_RESIZE: {
        int width = 0, height = 0;
        // Zero means the size was found; otherwise the window keeps its present size. The flags
        // leave position, stacking and focus alone.
        if (sm_pi_element_natural_size(e, &width, &height) == 0)
            SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (sm_pi_element_is_shared(e))
            sm_mw_widget_update(mw);
        return PI_OK;
    }
    default: return PI_OK;
    }
}
