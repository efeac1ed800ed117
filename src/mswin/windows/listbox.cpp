/*
 * listbox.cpp - list boxes. Rows follow the field's occurrences; a run of
 * changes suspends the list's redrawing, collects the rows to repaint and
 * repaints them once when the outermost run ends.
 */
#include "listbox.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/pi/access.h"

namespace {

enum { INQ_FIRST_SHOWN = 16396, ATTR_LINES = 15, ROW_TEXT_MAX = 256 };

MW_LIST_STATE *state_of(MW_WIDGET *mw) { return mw ? static_cast<MW_LIST_STATE *>(mw->kind_data) : nullptr; }

bool multi(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

std::string trim_end(const char *text)
{
    std::string t = text ? text : "";
    size_t to = t.find_last_not_of(' ');
    return to == std::string::npos ? std::string() : t.substr(0, to + 1);
}

FIELD_REC *first_field(MW_WIDGET *mw) { return mw->element ? sm_pi_widget_first_field(mw->element->widget) : nullptr; }

int text_width(MW_WIDGET *mw, const char *text)
{
    HDC dc = GetDC(mw->window);
    HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(mw->window, dc);
    return extent.cx + tm.tmAveCharWidth;
}

void measure(MW_WIDGET *mw, MW_LIST_STATE *st)
{
    RECT row{}, client{};
    if (SendMessageA(mw->window, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)) == LB_ERR)
        row.bottom = static_cast<LONG>(SendMessageA(mw->window, LB_GETITEMHEIGHT, 0, 0));
    GetClientRect(mw->window, &client);
    st->width = client.right;
    st->height = row.bottom - row.top > 0 ? row.bottom - row.top : 1;
    st->visible = client.bottom / st->height;
}

} // namespace

extern "C" {

int sm_mw_list_precreate(MW_CREATE *c, void **, DWORD *style, SIZE *)
{
    WIDGET_REC *w = sm_pi_field_widget(sm_pi_element_field(c->element));
    if (sm_pi_widget_in_check_group(w))
        *style |= LBS_EXTENDEDSEL;
    else if (!sm_pi_widget_in_radio_group(w))
        *style |= LBS_MULTIPLESEL;
    if (sm_pi_element_attr_flag(c->element, 1))
        *style |= WS_HSCROLL | LBS_DISABLENOSCROLL;
    if (sm_pi_element_attr_flag(c->element, 2))
        *style |= WS_VSCROLL | LBS_DISABLENOSCROLL;
    return 0;
}

void sm_mw_list_load(MW_WIDGET *mw, int first)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window)
        return;
    HWND w = mw->window;
    if (first)
        SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(mw_widget_font(mw)), FALSE);
    else
        SendMessageA(w, LB_RESETCONTENT, 0, 0);
    FIELD_REC *f = first_field(mw);
    st->total = sm_pi_field_occurrences_in_use(f);
    int in_use = sm_pi_field_occurrence_count(f);
    bool across = (GetWindowLongA(w, GWL_STYLE) & WS_HSCROLL) != 0;
    int widest = 0;
    for (int i = 1; i <= st->total; ++i) {
        std::string text = i <= in_use ? trim_end(sm_pi_element_text(PIT_FIELD_OCC, f, i)) : std::string();
        if (across) {
            int width = text_width(mw, text.c_str());
            widest = width > widest ? width : widest;
        }
        SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(text.c_str()));
        if (sm_pi_occ_is_selected(mw->element ? &mw->element->widget->elements[0] : nullptr, i))
            sm_mw_list_select(mw, i - 1, 1);
    }
    if (across)
        SendMessageA(w, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    SCREEN_REC *s = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, mw->element));
    int shown = sm_pi_field_inquire(s, sm_pi_field_number(f), INQ_FIRST_SHOWN);
    SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(shown > 1 ? shown - 1 : 0), 0);
    measure(mw, st);
    st->region = nullptr;
    st->depth = 0;
}

int sm_mw_list_rows(MW_WIDGET *mw, int c, int p, const char *text)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window || c == 0)
        return st ? 0 : PI_NO_RECORD;
    HWND w = mw->window;
    sm_mw_list_suspend(1, mw);
    bool replaced = false;
    if (c < 0) {
        int top = c + st->total - st->visible;
        top = top < 0 ? 0 : top;
        int current = static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
        if (top < current)
            sm_mw_list_set_top(mw, top);
        if (top == 0 && sm_pi_field_occurrence_count(first_field(mw)) == 0) {
            /* an empty list keeps its rows, all empty */
            SendMessageA(w, LB_RESETCONTENT, 0, 0);
            for (int i = 0; i < c + st->total; ++i)
                SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(""));
            replaced = true;
        }
    }
    if (!replaced) {
        std::string row = c > 0 ? trim_end(text) : std::string();
        int n = c > 0 ? c : -c;
        for (int i = 0; i < n; ++i) {
            if (c > 0)
                SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(p - 1), reinterpret_cast<LPARAM>(row.c_str()));
            else
                SendMessageA(w, LB_DELETESTRING, static_cast<WPARAM>(p - 1), 0);
        }
        if (c > 0)
            sm_mw_list_extent_grow(mw, p - 1);
    }
    int top = static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
    sm_mw_list_invalidate_rows(w, st, p - 1, top + st->visible);
    sm_mw_list_suspend(0, mw);
    st->total += c;
    return PI_OK;
}

void sm_mw_list_row_text(MW_WIDGET *mw, int r, const char *text)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window || r < 0)
        return;
    HWND w = mw->window;
    while (SendMessageA(w, LB_GETCOUNT, 0, 0) <= r)
        SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    bool selected = SendMessageA(w, LB_GETSEL, static_cast<WPARAM>(r), 0) > 0;
    bool current = !multi(w) && SendMessageA(w, LB_GETCURSEL, 0, 0) == r;
    std::string row = trim_end(text);
    SendMessageA(w, LB_DELETESTRING, static_cast<WPARAM>(r), 0);
    SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(row.c_str()));
    if (multi(w) && selected)
        SendMessageA(w, LB_SETSEL, TRUE, r);
    else if (current)
        SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(r), 0);
    sm_mw_list_extent_grow(mw, r);
    sm_mw_list_invalidate_rows(w, st, r, 1);
}

void sm_mw_list_select(MW_WIDGET *mw, int r, int s)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!mw || !mw->window || r < 0)
        return;
    HWND w = mw->window;
    bool on = SendMessageA(w, LB_GETSEL, static_cast<WPARAM>(r), 0) > 0;
    if (on == (s != 0))
        return;
    if (multi(w))
        SendMessageA(w, LB_SETSEL, s ? TRUE : FALSE, r);
    else if (s && SendMessageA(w, LB_GETCURSEL, 0, 0) != r)
        SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(r), 0);
    if (st && st->region)
        sm_mw_list_invalidate_rows(w, st, r, 1);
}

void sm_mw_list_suspend(int suspend, MW_WIDGET *mw)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window)
        return;
    HWND w = mw->window;
    /* a single-selection drag in progress is left alone */
    if (GetCapture() == w && !multi(w))
        return;
    if (suspend) {
        if (st->depth++ > 0)
            return;
        if (GetFocus() == w) {
            st->caret = static_cast<int>(SendMessageA(w, LB_GETCARETINDEX, 0, 0));
            SendMessageA(w, WM_KILLFOCUS, 0, 0);
        } else {
            st->caret = -1;
        }
        st->region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(w, st->region, FALSE);
        SendMessageA(w, WM_SETREDRAW, FALSE, 0);
        st->top = static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
        return;
    }
    if (st->depth <= 0)
        return;
    if (--st->depth > 0)
        return;
    SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(st->top), 0);
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    ValidateRect(w, nullptr);
    if (st->region) {
        InvalidateRgn(w, st->region, TRUE);
        DeleteObject(st->region);
        st->region = nullptr;
    }
    if (GetFocus() == w) {
        SendMessageA(w, WM_SETFOCUS, 0, 0);
        if (st->caret >= 0)
            SendMessageA(w, LB_SETCARETINDEX, static_cast<WPARAM>(st->caret), FALSE);
    }
}

void sm_mw_list_set_top(MW_WIDGET *mw, int index)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window)
        return;
    HWND w = mw->window;
    if (!st->region) {
        SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        return;
    }
    if (index == st->top)
        return;
    int distance = index > st->top ? index - st->top : st->top - index;
    if (distance > st->visible) {
        RECT client;
        GetClientRect(w, &client);
        HRGN all = CreateRectRgnIndirect(&client);
        CombineRgn(st->region, st->region, all, RGN_OR);
        DeleteObject(all);
        st->top = index;
        return;
    }
    /* near enough: let the list scroll its rows itself */
    int depth = st->depth;
    st->depth = 1;
    sm_mw_list_suspend(0, mw);
    SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    sm_mw_list_suspend(1, mw);
    st->depth = depth;
}

void sm_mw_list_invalidate_rows(HWND w, MW_LIST_STATE *st, int first, int count)
{
    if (!w || !st)
        return;
    int row = first;
    if (first == -1) {
        row = 0;
        count = st->visible;
    } else {
        row = first - static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
    }
    if (row < 0) {
        count += row;
        row = 0;
    }
    if (count <= 0 || row > st->visible)
        return;
    int end = row + count;
    if (end >= st->visible)
        end = st->visible + 1;
    RECT r{0, row * st->height, st->width, end * st->height};
    if (st->region) {
        HRGN rows = CreateRectRgnIndirect(&r);
        CombineRgn(st->region, st->region, rows, RGN_OR);
        DeleteObject(rows);
    } else {
        InvalidateRect(w, &r, TRUE);
    }
}

void sm_mw_list_extent_grow(MW_WIDGET *mw, int item)
{
    if (!mw || !mw->window || !sm_pi_element_attr_flag(mw->element, 1))
        return;
    LRESULT length = SendMessageA(mw->window, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length == LB_ERR || length >= ROW_TEXT_MAX)
        return;
    char text[ROW_TEXT_MAX] = "";
    SendMessageA(mw->window, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
    int width = text_width(mw, text);
    if (width > SendMessageA(mw->window, LB_GETHORIZONTALEXTENT, 0, 0))
        SendMessageA(mw->window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
}

int sm_mw_list_item_texts(PI_ELEMENT *e, int *item_length, int *item_count, char **buffer)
{
    int count = 0;
    sm_pi_widget_attr_query(ATTR_LINES, &count, PI_OBJ_ELEMENT, e, 0);
    if (count <= 0)
        count = 1;
    FIELD_REC *f = sm_pi_element_field(e);
    int length = sm_pi_field_raw_length(f);
    auto *out = static_cast<char *>(std::malloc(static_cast<size_t>(length + 1) * static_cast<size_t>(count)));
    if (!out)
        return -1;
    const char *source = sm_pi_element_text(PIT_ELEMENT, e);
    std::string all = source ? source : "";
    bool right = sm_pi_field_is_right_justified(f) != 0;
    for (int i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i) * static_cast<size_t>(length);
        std::string item = at < all.size() ? all.substr(at, static_cast<size_t>(length)) : std::string();
        size_t from = right ? item.find_first_not_of(' ') : 0;
        size_t to = right ? item.size() : item.find_last_not_of(' ') + 1;
        if (item.find_first_not_of(' ') == std::string::npos)
            item.clear();
        else
            item = item.substr(from, to - from);
        char *slot = out + static_cast<size_t>(i) * static_cast<size_t>(length + 1);
        std::memcpy(slot, item.data(), item.size());
        slot[item.size()] = '\0';
    }
    *item_length = length;
    *item_count = count;
    *buffer = out;
    return 0;
}

} // extern "C"

void mw_list_selection(int free_it, PI_LIST_SELECTION *r)
{
    if (!r)
        return;
    if (free_it) {
        std::free(r->items);
        r->items = nullptr;
        r->count = 0;
        return;
    }
    r->count = 0;
    r->items = nullptr;
    r->list_position = 0;
    MW_WIDGET *mw = mw_widget_rec(r->element);
    MW_LIST_STATE *st = state_of(mw);
    if (!mw || !mw->window)
        return;
    HWND w = mw->window;
    std::vector<int> rows;
    if (multi(w)) {
        LRESULT n = SendMessageA(w, LB_GETSELCOUNT, 0, 0);
        if (n > 0) {
            rows.resize(static_cast<size_t>(n));
            n = SendMessageA(w, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
            rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
        }
    } else {
        LRESULT row = SendMessageA(w, LB_GETCURSEL, 0, 0);
        if (row != LB_ERR)
            rows.push_back(static_cast<int>(row));
    }
    if (!rows.empty()) {
        r->items = static_cast<int32_t *>(std::malloc(rows.size() * sizeof(int32_t)));
        if (r->items) {
            for (size_t i = 0; i < rows.size(); ++i)
                r->items[i] = rows[i] + 1;
            r->count = static_cast<int32_t>(rows.size());
        }
    }
    if (st) {
        r->list_position = st->note;
        st->note = 0;
    }
}

int mw_list_visible(MW_WIDGET *mw, int32_t *first, int32_t *count)
{
    MW_LIST_STATE *st = state_of(mw);
    if (!st || !mw->window)
        return PI_NO_RECORD;
    *first = static_cast<int32_t>(SendMessageA(mw->window, LB_GETTOPINDEX, 0, 0));
    *count = st->visible;
    return PI_OK;
}

int mw_list_row_height(MW_WIDGET *mw)
{
    MW_LIST_STATE *st = state_of(mw);
    return st ? st->height : PI_NO_RECORD;
}
