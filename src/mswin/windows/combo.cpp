/*
 * combo.cpp - option menus and combo boxes. The rows are the field's
 * option list; the field's value is selected by its exact text (letter
 * case counts), or shown in a temporary first row when the list lacks it.
 */
#include "combo.h"

#include <cstring>
#include <string>

#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "dragdrop.h"
#include "subclass.h"

namespace {

// Fills combo boxes and option menus from a field's option list and keeps the shown value in step
// with the field. sm_mw_combo_load sets up the per-kind data, loads the rows and then picks a row
// by position or exact text, sets the edit text, or falls back to a temporary row 0.
// MCF_TEMPORARY_ROW records that row 0 is not from the option list, so code that adds, removes or
// resets rows must keep the flag true. Most changes are held back while the list is dropped down,
// so that rows do not move under the user. mw_combo_notify carries the user's choice back as
// queued events.
enum { TEXT_MAX = 256 };

MW_COMBO_DATA *data_of(MW_WIDGET *mw) { return mw ? static_cast<MW_COMBO_DATA *>(mw->kind_data) : nullptr; }

// The low two style bits hold the combo's type; simple and drop-down combos have an edit part, a
// drop-down list has none.
bool editable(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & 3) != CBS_DROPDOWNLIST; }

bool dropped(HWND w) { return SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0) != 0; }

// Only trailing blanks go: " ab  " becomes " ab". Null and all-blank text both give an empty
// string.
std::string trimmed(const char *text)
{
    std::string t = text ? text : "";
    size_t to = t.find_last_not_of(' ');
    return to == std::string::npos ? std::string() : t.substr(0, to + 1);
}

std::string element_text(MW_WIDGET *mw) { return trimmed(sm_pi_element_text(PIT_ELEMENT, mw->element)); }

int text_height(MW_WIDGET *mw)
{
    HDC dc = GetDC(mw->window);
    HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(mw->window, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 1;
}

/* The whole window's height for a list of n rows, the closed box
   included; at most half the display. */
void drop_size(MW_WIDGET *mw, int n)
{
    // An open list keeps its size.
    if (!mw->window || dropped(mw->window))
        return;
    int tm = text_height(mw);
    int frame = 2 * GetSystemMetrics(SM_CYEDGE) + 4;
    // With 5 rows of 16 pixels, an edge of 2 and a border of 1, this is 80 + 2 + 16 + 8 = 106. On
    // a display 1080 high the limit is 540 - 16 = 524, so 40 rows (666) are cut to 524.
    int height = n * tm + 2 * GetSystemMetrics(SM_CYBORDER) + tm + frame;
    int most = GetSystemMetrics(SM_CYSCREEN) / 2 - tm;
    if (height > most)
        height = most;
    RECT r;
    GetWindowRect(mw->window, &r);
    SetWindowPos(mw->window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int count(HWND w) { return static_cast<int>(SendMessageA(w, CB_GETCOUNT, 0, 0)); }

/* The text selected, or shown in a temporary row. */
void show_value(MW_WIDGET *mw, const std::string &text)
{
    int row = mw_combo_find_exact(mw->window, text.c_str());
    if (row >= 0)
        SendMessageA(mw->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    else
        mw_combo_temporary_row(mw, text.c_str());
}

BOOL CALLBACK edit_child(HWND child, LPARAM found)
{
    char name[5] = "";
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND *>(found) = child;
    // FALSE ends the enumeration at the first edit child.
    return FALSE;
}

} // namespace

// CB_FINDSTRINGEXACT ignores letter case and wraps round at the end, so hits are compared again
// with strcmp and the search goes on after each miss. With rows "YES" and "yes", looking for "yes"
// hits row 0, rejects it, and returns 1. A hit at or before the last one means the search has
// wrapped, which ends the loop.
int mw_combo_find_exact(HWND w, const char *text)
{
    int last = -1;
    for (;;) {
        LRESULT hit = SendMessageA(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(text));
        if (hit == CB_ERR || hit <= last)
            return -1;
        int i = static_cast<int>(hit);
        LRESULT length = SendMessageA(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXT takes no buffer size, so the length must be checked first; rows of 256
        // characters or more are passed over and cannot match.
        if (length >= 0 && length < TEXT_MAX) {
            char item[TEXT_MAX] = "";
            SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            if (std::strcmp(item, text) == 0)
                return i;
        }
        last = i;
    }
}

void mw_combo_temporary_row(MW_WIDGET *mw, const char *text)
{
    MW_COMBO_DATA *kd = data_of(mw);
    if (!kd || dropped(mw->window))
        return;
    // There is at most one temporary row: an earlier one is deleted before the new text goes in at
    // row 0.
    if (kd->flags & MCF_TEMPORARY_ROW)
        SendMessageA(mw->window, CB_DELETESTRING, 0, 0);
    else
        kd->flags |= MCF_TEMPORARY_ROW;
    // CB_INSERTSTRING puts the row exactly at index 0, where CB_ADDSTRING could sort it elsewhere.
    SendMessageA(mw->window, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(mw->window, CB_SETCURSEL, 0, 0);
    if (!kd->fixed_rows)
        drop_size(mw, count(mw->window));
}

void mw_combo_temporary_remove(MW_WIDGET *mw)
{
    MW_COMBO_DATA *kd = data_of(mw);
    // A temporary row that is the only row stays, so the combo does not lose the value it shows.
    if (!kd || !(kd->flags & MCF_TEMPORARY_ROW) || count(mw->window) < 2)
        return;
    SendMessageA(mw->window, CB_DELETESTRING, 0, 0);
    kd->flags &= ~MCF_TEMPORARY_ROW;
    if (!kd->fixed_rows)
        drop_size(mw, count(mw->window));
}

extern "C" {

int sm_mw_combo_rows_load(MW_WIDGET *mw, int forced)
{
    MW_COMBO_DATA *kd = data_of(mw);
    if (!kd || !mw->window)
        return 0;
    // An open list is reloaded only when a drop is pending; otherwise the count from the last load
    // is returned.
    if (!sm_pi_widget_drop_pending(mw->element) && dropped(mw->window))
        return kd->rows;
    PI_OPTION_ITER *it = sm_pi_widget_selection_iter(mw->element ? mw->element->widget : nullptr, 0);
    if (it) {
        kd->fixed_rows = sm_pi_option_iter_value(it);
        SendMessageA(mw->window, CB_RESETCONTENT, 0, 0);
        int n = 0;
        while (const char *item = sm_pi_option_iter_next(it))
            SendMessageA(mw->window, CB_INSERTSTRING, static_cast<WPARAM>(n++), reinterpret_cast<LPARAM>(item));
        kd->rows = n;
        // The reset above also removed the temporary row. If the flag stayed set, the next
        // mw_combo_temporary_row would delete a real option.
        kd->flags &= ~MCF_TEMPORARY_ROW;
        drop_size(mw, kd->fixed_rows ? kd->fixed_rows : n);
    } else if (forced) {
        mw_combo_temporary_remove(mw);
        if (sm_pi_field_option_count(sm_pi_element_field(mw->element)) == 0)
            kd->rows = 0;
    }
    return kd->rows;
}

void sm_mw_combo_load(MW_WIDGET *mw, int first)
{
    MW_COMBO_DATA *kd = data_of(mw);
    if (!kd || !mw->window)
        return;
    HWND w = mw->window;
    if (first) {
        *kd = MW_COMBO_DATA{};
        if (editable(w)) {
            EnumChildWindows(w, edit_child, reinterpret_cast<LPARAM>(&kd->edit));
            // The edit child gets the shared edit procedure, and its former one is kept in
            // edit_proc so that messages can still be passed on to it.
            WNDPROC inner = mw_state().subclass[MW_SLOT_EDIT];
            if (kd->edit && inner)
                kd->edit_proc = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrA(kd->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inner)));
            if (mw->screen && !sm_pi_screen_in_design(sm_pi_screen_object(mw->screen->owner)))
                sm_mw_drop_register(w);
        }
        SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(mw_widget_font(mw)), FALSE);
    }
    // The rows must be in place before a value can be selected among them.
    sm_mw_combo_rows_load(mw, 0);
    std::string text = element_text(mw);
    if (sm_pi_option_is_plain(sm_pi_field_widget(sm_pi_element_field(mw->element)))) {
        // A plain option is chosen by the element's place in its widget, not by text: the third
        // element gives shown = 3 and row 2. If the list has no such row, CB_SETCURSEL fails and
        // the temporary row takes over.
        int shown = mw->element && mw->element->widget ? static_cast<int>(mw->element - mw->element->widget->elements) + 1 : 1;
        if (SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(shown - 1), 0) != CB_ERR)
            return;
    } else if (editable(w)) {
        SetWindowTextA(w, text.c_str());
        return;
    } else {
        int row = mw_combo_find_exact(w, text.c_str());
        if (row >= 0) {
            SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
            return;
        }
    }
    mw_combo_temporary_row(mw, text.c_str());
}

void sm_mw_combo_set_text(MW_WIDGET *mw, const char *text)
{
    if (!data_of(mw))
        return;
    std::string t = trimmed(text);
    sm_mw_combo_rows_load(mw, 0);
    show_value(mw, t);
}

// Replaces only the part of the edit text that differs, then restores the user's selection. Going
// from "cat" to "cut", the common start is 1 and the common end is 1, so just the "a" between
// positions 1 and 2 is replaced by "u".
void sm_mw_combo_edit_text(MW_WIDGET *mw, const char *text)
{
    MW_COMBO_DATA *kd = data_of(mw);
    if (!kd || !mw->window || dropped(mw->window))
        return;
    HWND edit = kd->edit ? kd->edit : mw->window;
    char old_text[TEXT_MAX] = "";
    GetWindowTextA(edit, old_text, sizeof old_text);
    std::string e = old_text, n = text ? text : "";
    size_t j = 0;
    while (j < e.size() && j < n.size() && e[j] == n[j])
        ++j;
    /* blanks beyond what the old text still has are only padding */
    size_t rest = e.size() - j;
    // With old text "abc" and new text "abd   ", one character remains after the common "ab", so
    // the new text is cut back to "abd".
    while (n.size() > j + rest && n.back() == ' ')
        n.pop_back();
    size_t suffix = 0;
    // A common end is looked for only when both texts have the same length; otherwise everything
    // after the common start is replaced.
    if (e.size() - j == n.size() - j)
        while (suffix < e.size() - j && e[e.size() - 1 - suffix] == n[n.size() - 1 - suffix])
            ++suffix;
    // Equal texts leave the edit control untouched, with its selection and scroll position.
    if (e.size() - j - suffix == 0 && n.size() - j - suffix == 0)
        return;
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::string part = n.substr(j, n.size() - j - suffix);
    SendMessageA(edit, EM_SETSEL, j, e.size() - suffix);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
    SendMessageA(edit, EM_SETSEL, start, end);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

int sm_mw_combo_close_focused(HWND stop)
{
    // Climbs from the focus window, passing only through edit controls, until it meets a combo
    // box. Any other class, or reaching stop, means there is no list to close.
    for (HWND w = GetFocus(); w && w != stop; w = GetParent(w)) {
        char name[16] = "";
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpiA(name, "ComboBox") == 0) {
            SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
            return 1;
        }
        if (lstrcmpiA(name, "Edit") != 0)
            return 0;
    }
    return 0;
}

void sm_mw_combo_mouse_sync(HWND combo, HWND w)
{
    MW_WIDGET *mw = static_cast<MW_WIDGET *>(GetPropA(combo, MW_PROP_RECORD));
    if (!mw || w != combo || !dropped(combo))
        return;
    // Puts the highlight of an open list back on the field's own value; if no row matches, the
    // highlight stays where it is.
    int row = mw_combo_find_exact(combo, element_text(mw).c_str());
    if (row >= 0)
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

} // extern "C"

int mw_combo_drop(int open, PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    SendMessageA(mw->window, CB_SHOWDROPDOWN, open ? TRUE : FALSE, 0);
    return 1;
}

int mw_combo_select(int row, PI_ELEMENT *e)
{
    MW_WIDGET *mw = mw_widget_rec(e);
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    SendMessageA(mw->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // Selecting a row also copies its text into the edit part, so the element's text is written
    // back over it.
    if (editable(mw->window))
        SetWindowTextA(mw->window, element_text(mw).c_str());
    return PI_OK;
}

int mw_combo_notify(MW_WIDGET *mw, int code)
{
    HWND w = mw->window;
    FIELD_REC *f = sm_pi_element_field(mw->element);
    SCREEN_REC *s = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, mw->element));
    switch (code) {
    case CBN_CLOSEUP:
        if (GetCapture() == w)
            ReleaseCapture();
        sm_pi_list_event(mw->element, 0);
        return 1;
    case CBN_SELENDCANCEL:
        if (dropped(w))
            sm_pi_element_queue_refresh(mw->element, 0);
        return 1;
    case CBN_SELENDOK: {
        LRESULT row = SendMessageA(w, CB_GETCURSEL, 0, 0);
        // Such elements report the row's number, counted from 1 (row 0 is sent as 1); the others
        // report the row's text.
        if (sm_pi_element_widget_6968(mw->element)) {
            if (row != CB_ERR)
                sm_pi_queue_event_4130(s, sm_pi_field_number(f), static_cast<int32_t>(row) + 1, 0);
            sm_pi_widget_queue_4106(mw->element);
            return 1;
        }
        LRESULT length = row == CB_ERR ? CB_ERR : SendMessageA(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
        // A missing row or a text too long for the buffer sends no text event, but the 4106 event
        // below is still queued.
        if (length != CB_ERR && length < TEXT_MAX) {
            char item[TEXT_MAX] = "";
            SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(item));
            // For a screen that is not current, event 4132 is queued ahead of the text.
            if (s != sm_pi_current_screen())
                sm_pi_queue_event_4132(s);
            sm_pi_queue_text_event(s, sm_pi_field_number(f), 0, item);
        }
        sm_pi_widget_queue_4106(mw->element);
        return 1;
    }
    default: return 0;
    }
}
