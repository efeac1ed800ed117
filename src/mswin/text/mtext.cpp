/*
 * mtext.cpp - the text control's class and window procedure: its state
 * made from the creation record, the layout after a size or font change,
 * the two ends of the selection, the caret brought into view, and the
 * subset of the edit-control messages the layer sends.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <windowsx.h>

#include "caret.h"
#include "korv/display/display.h"
#include "korv/foundation.h"
#include "korv/foundation/options.h"
#include "korv/model/containers.h"
#include "mtextint.h"
#include "mwstate.h"
#include "subclass.h"
#include "textmeasure.h"

namespace {

// Implements a text control that does not own its lines: it fetches the visible ones through the
// creator's get_line, or from wrapped text. Each window keeps an MTEXT_STATE in its extra space,
// made at WM_CREATE and freed at WM_DESTROY, and the window procedure hands it to the mt_
// functions. mt_layout measures the font, sizes the row buffer and resets scrolling and selection;
// mt_rows_read then fills the rows. Unwrapped positions are a line and a column, wrapped ones a
// single character offset. mt_caret_update scrolls to keep the caret in view.
enum { MARGIN = 4, GRID_EDITOR_INSET = 2, TEXT_INSET = 2, WWTAB_UNSET = 0xffff };

LRESULT create(HWND w, const CREATESTRUCTA *cs)
{
    auto *s = static_cast<MTEXT_STATE *>(std::calloc(1, sizeof(MTEXT_STATE)));
    // -1 from WM_CREATE makes the window's creation fail.
    if (!s)
        return -1;
    s->window = w;
    s->scroll_unit = 1;
    // Without a creation record the control has width 0 and no get_line, so its rows are never
    // filled.
    if (const auto *c = static_cast<const MTEXT_CREATE *>(cs ? cs->lpCreateParams : nullptr)) {
        s->last_line = c->last_line;
        s->get_line = c->get_line;
        s->adjust = c->adjust;
        s->data = c->data;
        s->width = c->width;
        s->read = c->read;
        // Each scroll bar choice is a two-bit field, moved from its place in the style to its
        // place in the flags.
        s->flags |= ((c->style >> MTS_HSCROLL_SHIFT) & 3) << MTF_HSCROLL_SHIFT;
        s->flags |= ((c->style >> MTS_VSCROLL_SHIFT) & 3) << MTF_VSCROLL_SHIFT;
        if (c->style & MTS_WRAP)
            s->flags |= MTF_WRAP;
        if (c->style & MTS_GRID_EDITOR)
            s->flags |= MTF_GRID_EDITOR;
    }
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
    return 0;
}

void destroy(HWND w)
{
    MTEXT_STATE *s = mt_state(w);
    // Cleared before the memory is freed, so messages that still follow WM_DESTROY find no state
    // and get the default handling.
    SetWindowLongPtrA(w, 0, 0);
    if (!s)
        return;
    std::free(s->buffer);
    std::free(s->starts);
    std::free(s);
}

void on_size(MTEXT_STATE *s)
{
    RECT r;
    mt_text_rect(s, &r);
    // mt_layout throws away scroll position and selection, so it is spared when the text rectangle
    // is the same.
    if (!EqualRect(&r, &s->text))
        mt_layout(s);
}

void set_focus(MTEXT_STATE *s)
{
    // Without a widget record no caret is made and the focus flag stays clear.
    MW_WIDGET *mw = static_cast<MW_WIDGET *>(GetPropA(s->window, MW_PROP_RECORD));
    if (!mw)
        return;
    COLORREF back = GetSysColor(COLOR_WINDOW);
    HBRUSH brush = nullptr;
    // The parent is asked for colours as for a standard edit control: the answer is the brush, and
    // the background colour is read back from the context.
    if (HWND parent = GetParent(s->window)) {
        HDC dc = GetDC(s->window);
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->window)));
        back = GetBkColor(dc);
        ReleaseDC(s->window, dc);
    }
    sm_mw_caret_create(brush, back, s->window, 2 * GetSystemMetrics(SM_CXBORDER), s->line_height);
    s->flags |= MTF_FOCUS;
    // mt_layout leaves caret_x at 0 until the caret has been placed. The flag makes
    // mt_caret_update show it once its position is known.
    if (s->caret_x <= 0) {
        s->flags |= MTF_CARET_HIDDEN;
    } else {
        SetCaretPos(s->caret_x, s->caret_y);
        if (!(s->flags & MTF_CARET_HIDDEN))
            ShowCaret(s->window);
    }
}

/* Answers of MTM_GETANCHOR and MTM_GETCARET. */
LRESULT position_get(MTEXT_STATE *s, int line, int column, int *line_out)
{
    if (mt_wrapped(s)) {
        if (line_out)
            *line_out = 0;
        return mt_line_start(s, line) + column;
    }
    if (line_out)
        *line_out = line;
    return column;
}

LRESULT visible_columns(MTEXT_STATE *s, int line)
{
    // A line outside the view is answered for the nearest visible row.
    int row = std::max(0, std::min(line - s->top, s->visible - 1));
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc)
        return 0;
    const char *text = mt_row(s, row);
    int count = mt_line_chars(s, s->top + row);
    int left = mt_column_at(s, dc, text, count, mt_text_x(s, dc, text, s->text.left));
    int right = mt_column_at(s, dc, text, count, mt_text_x(s, dc, text, s->text.right));
    mt_dc_release(s, dc, old);
    // The lower column goes into the low word, whichever edge it came from. Columns 10 and 50 are
    // returned as 50 * 65536 + 10, which is 3276810.
    if (left > right)
        std::swap(left, right);
    return static_cast<LRESULT>(static_cast<uint32_t>(right) << 16 | (static_cast<uint32_t>(left) & 0xffff));
}

LRESULT line_index(MTEXT_STATE *s, int line)
{
    // A negative line means the one with the caret, as in a standard edit control.
    if (line < 0)
        line = s->caret_line;
    if (line > s->last_line)
        return -1;
    return mt_wrapped(s) ? mt_line_start(s, line) : line * s->width;
}

LRESULT get_sel(MTEXT_STATE *s, DWORD *start_out, DWORD *end_out)
{
    int a = static_cast<int>(position_get(s, s->anchor_line, s->anchor_column, nullptr));
    int c = static_cast<int>(position_get(s, s->caret_line, s->caret_column, nullptr));
    if (!mt_wrapped(s)) {
        a += s->anchor_line * s->width;
        c += s->caret_line * s->width;
    }
    // The caret may stand before the anchor, but the caller always gets the lower offset first.
    int start = std::min(a, c), end = std::max(a, c);
    if (start_out)
        *start_out = static_cast<DWORD>(start);
    if (end_out)
        *end_out = static_cast<DWORD>(end);
    // The packed result holds only the low 16 bits of each end; longer offsets come whole through
    // the two pointers.
    return static_cast<LRESULT>(static_cast<uint32_t>(end) << 16 | (static_cast<uint32_t>(start) & 0xffff));
}

void set_sel(MTEXT_STATE *s, int start, int end)
{
    HWND w = s->window;
    // Wrapped text takes the plain offset in place of a column. A width of 0 also goes this way,
    // since the division below needs a positive one.
    if (mt_wrapped(s) || s->width <= 0) {
        SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(start), 0);
        SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(end), 0);
        return;
    }
    SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(start % s->width), start / s->width);
    SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(end % s->width), end / s->width);
}

LRESULT set_font(MTEXT_STATE *s, HFONT font, BOOL redraw)
{
    // The same font again keeps the scroll position and selection, which mt_layout would reset.
    if (font != s->font) {
        s->font = font;
        mt_layout(s);
    }
    if (redraw)
        InvalidateRect(s->window, nullptr, TRUE);
    return 0;
}

} // namespace

MTEXT_STATE *mt_state(HWND w)
{
    char name[32];
    // The class is checked first because in another window the extra space would hold something
    // else.
    if (!w || !GetClassNameA(w, name, sizeof name) || std::strcmp(name, MW_MTEXT_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<MTEXT_STATE *>(GetWindowLongPtrA(w, 0));
}

void mt_text_rect(MTEXT_STATE *s, RECT *r)
{
    GetClientRect(s->window, r);
    // A grid editor uses its full client area, less 2 pixels at the right when mt_right holds;
    // other controls are inset by 2 on every side.
    if (s->flags & MTF_GRID_EDITOR) {
        if (mt_right(s))
            r->right -= GRID_EDITOR_INSET;
        return;
    }
    InflateRect(r, -TEXT_INSET, -TEXT_INSET);
}

void mt_layout(MTEXT_STATE *s)
{
    RECT client;
    // With no width, as when minimised, the earlier layout is kept.
    if (!s->window || !GetClientRect(s->window, &client) || client.right - client.left <= 0)
        return;
    mt_text_rect(s, &s->text);
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc)
        return;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // At least 1, because the row count below divides by it.
    s->line_height = tm.tmHeight > 0 ? tm.tmHeight : 1;
    INT widths[256];
    // Only the fallback; when the widths can be read, the widest of the 256 characters replaces
    // it.
    s->widest = tm.tmMaxCharWidth;
    if (GetCharWidthA(dc, 0, 255, widths)) {
        s->widest = 0;
        for (int w : widths)
            s->widest = std::max(s->widest, w);
    }
    if (mt_wrapped(s)) {
        int wwtab = sm_option(WWTAB_OPT, OPTION_READ_ONLY);
        // A negative or unset option means no tab width.
        if (wwtab < 0 || wwtab == WWTAB_UNSET)
            wwtab = 0;
        SIZE blank{}, ell{};
        sm_mw_text_extent(dc, " ", 1, 0, &blank);
        sm_mw_text_extent(dc, "l", 1, 0, &ell);
        s->tab_stop = wwtab * (blank.cx - tm.tmOverhang);
        int narrow = std::max<int>(1, ell.cx - tm.tmOverhang);
        // An upper bound on the characters in a row, counted in the narrow letter "l". A text 400
        // pixels wide with an "l" of 4 and a tab of 8 gives 108.
        s->width = (s->text.right - s->text.left) / narrow + wwtab;
    }
    mt_dc_release(s, dc, old);
    bool multi = (GetWindowLongPtrA(s->window, GWL_STYLE) & ES_MULTILINE) != 0;
    s->visible = multi ? std::max<int>(1, (s->text.bottom - s->text.top) / s->line_height) : 1;
    // Cut to whole rows: 100 pixels with lines of 16 give 6 rows and a text height of 96.
    s->text.bottom = s->text.top + s->visible * s->line_height;
    // One spare row and a final byte: 6 visible rows at width 80 take 7 * 80 + 1, or 561 bytes.
    size_t size = static_cast<size_t>(s->visible + 1) * static_cast<size_t>(std::max(0, s->width)) + 1;
    char *buffer = static_cast<char *>(std::calloc(size, 1));
    if (!buffer) {
        DestroyWindow(s->window);
        return;
    }
    std::free(s->buffer);
    s->buffer = buffer;
    // Old positions may not exist in the new layout, so view, anchor and caret all return to the
    // start.
    s->top = s->pending_top = 0;
    s->caret_x = s->caret_y = 0;
    s->offset = s->pending_offset = 0;
    s->anchor_line = s->anchor_column = s->caret_line = s->caret_column = 0;
    mt_scrollbars_set(s);
    if (mt_wrapped(s)) {
        mt_wrap_rebuild(s);
        return;
    }
    // Posted, not sent, so the caret is placed after the rows below have been read.
    PostMessageA(s->window, MTM_UPDATECARET, 0, 0);
    mt_rows_read(s, 0, s->visible - 1);
}

void mt_position_set(MTEXT_STATE *s, int column, int line, int *out_line, int *out_column)
{
    if (mt_wrapped(s)) {
        int offset = column;
        line = s->last_line;
        for (int i = 0; i < s->last_line; ++i)
            if (offset < mt_line_start(s, i + 1)) {
                line = i;
                break;
            }
        column = offset - mt_line_start(s, line);
    }
    // A column equal to the width is allowed: it is the place after the last character.
    column = std::max(0, std::min(column, s->width));
    // A line outside the text, even a negative one, means the end of the last line.
    if (line < 0 || line > s->last_line) {
        line = s->last_line;
        column = s->width;
    }
    *out_line = line;
    *out_column = column;
}

void mt_caret_update(MTEXT_STATE *s)
{
    if (s->visible <= 0 || !s->buffer)
        return;
    int row = s->caret_line - s->top;
    if (row < 0) {
        s->pending_top = s->caret_line;
    } else if (row >= s->visible) {
        s->pending_top = s->caret_line - (s->visible - 1);
    }
    if (s->pending_top != s->top)
        mt_apply_scroll(s);
    // Worked out again, since the scroll may have changed the top.
    row = std::max(0, std::min(s->caret_line - s->top, s->visible - 1));
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc)
        return;
    const char *text = mt_row(s, row);
    int x = mt_column_client_x(s, dc, row, s->caret_column);
    // Inside an unwrapped line the character at the caret is kept in view too, so its width is
    // added as a margin at either edge.
    int margin = 0;
    if (!mt_wrapped(s) && s->caret_column > 0 && s->caret_column < mt_line_chars(s, s->caret_line))
        margin = mt_caret_width(s, dc, text, s->caret_column + 1) - mt_caret_width(s, dc, text, s->caret_column);
    mt_dc_release(s, dc, old);
    // How far the text must move: with the right edge at 402, a margin of 8 and the caret at 410,
    // the shift is 16.
    int shift = 0;
    if (x < s->text.left + margin)
        shift = x - s->text.left - margin;
    else if (x > s->text.right - margin)
        shift = x - s->text.right + margin;
    // When mt_right holds, the offset grows the other way, so the sign is turned here and turned
    // back for x below.
    if (mt_right(s))
        shift = -shift;
    // The offset may reach 0 but never goes below it.
    if (s->offset + shift < 0)
        shift = -s->offset;
    if (shift != 0) {
        // The caret moves against the scroll: in the example, 410 becomes 394, which is the right
        // edge less the margin.
        x += mt_right(s) ? shift : -shift;
        if (!mt_wrapped(s)) {
            s->pending_offset = s->offset + shift;
            mt_apply_scroll(s);
        }
    }
    s->caret_x = x;
    s->caret_y = row * s->line_height + s->text.top;
    // Without the focus the position is only stored; set_focus uses it when the caret is made.
    if (s->flags & MTF_FOCUS) {
        SetCaretPos(s->caret_x, s->caret_y);
        // Caret hiding is counted by Windows, so it is shown only when the flag says it is still
        // hidden.
        if (s->flags & MTF_CARET_HIDDEN) {
            ShowCaret(s->window);
            s->flags &= ~MTF_CARET_HIDDEN;
        }
    }
}

void mt_rows_read(MTEXT_STATE *s, int first, int last)
{
    if (!s->buffer || s->width <= 0)
        return;
    // Callers may ask for more rows than are visible; only those in the view are filled.
    first = std::max(first, 0);
    last = std::min(last, s->visible - 1);
    for (int row = first; row <= last; ++row) {
        char *text = mt_row(s, row);
        // Rows are padded with blanks to the full width and not terminated, so a short line leaves
        // no old text behind.
        std::memset(text, ' ', static_cast<size_t>(s->width));
        int line = s->top + row;
        // Rows below the last line stay blank.
        if (line > s->last_line)
            continue;
        if (mt_wrapped(s))
            mt_wrap_line_read(s, line, text, s->width);
        else if (s->get_line)
            s->get_line(s->data, line, text, s->width);
    }
}

extern "C" {

int sm_mw_mtext_margin(void) { return MARGIN; }

int sm_mw_mtext_register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // Without this style Windows would send no double-click messages to mt_mouse.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = sm_mw_mtext_wndproc;
    // Room for the state pointer that create stores at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.lpszClassName = MW_MTEXT_CLASS;
    return RegisterClassA(&wc) ? 1 : 0;
}

LRESULT CALLBACK sm_mw_mtext_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE)
        return create(w, reinterpret_cast<const CREATESTRUCTA *>(lp));
    MTEXT_STATE *s = reinterpret_cast<MTEXT_STATE *>(GetWindowLongPtrA(w, 0));
    if (m == WM_DESTROY) {
        destroy(w);
        return 0;
    }
    // Messages come before WM_CREATE and after WM_DESTROY, when there is no state.
    if (!s)
        return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_SIZE: on_size(s); return 0;
    case WM_SETFOCUS: set_focus(s); return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        s->flags &= ~MTF_FOCUS;
        return 0;
    // Wrapped text cannot be set this way; the answer is 0 and nothing changes.
    case WM_SETTEXT: return mt_wrapped(s) ? 0 : mt_set_text(s, reinterpret_cast<const char *>(lp));
    case WM_GETTEXT: return mt_get_text(s, static_cast<int>(wp), reinterpret_cast<char *>(lp));
    case WM_GETTEXTLENGTH: return mt_text_length(s);
    case WM_PAINT: mt_paint(s); return 0;
    case WM_ERASEBKGND: mt_erase(s, reinterpret_cast<HDC>(wp)); return 1;
    case WM_VSCROLL: mt_vscroll(s, LOWORD(wp), static_cast<int16_t>(HIWORD(wp))); return 0;
    case WM_HSCROLL: mt_hscroll(s, LOWORD(wp), static_cast<int16_t>(HIWORD(wp))); return 0;
    case WM_MOUSEWHEEL: mt_wheel(s, GET_WHEEL_DELTA_WPARAM(wp)); return 0;
    case WM_SETCURSOR: {
        MW_WIDGET *mw = static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD));
        PI_ELEMENT *e = mw ? mw->element : nullptr;
        // Here the pointer shape is left as it is; otherwise the default handling sets the I-beam
        // of the class.
        if (e && e->field && e->field->widget && container_first_hidden(e->field->widget))
            return 0;
        return DefWindowProcA(w, m, wp, lp);
    }
    case WM_SETFONT: return set_font(s, reinterpret_cast<HFONT>(wp), LOWORD(lp));
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return mt_mouse(s, m, wp, lp);
    case EM_GETSEL: return get_sel(s, reinterpret_cast<DWORD *>(wp), reinterpret_cast<DWORD *>(lp));
    case EM_SETSEL: set_sel(s, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT *>(lp) = s->text;
        return 0;
    case EM_LINESCROLL: mt_line_scroll(s, static_cast<int>(lp)); return 1;
    // Both only carry out a scroll already pending; neither looks for the caret, which is the work
    // of MTM_UPDATECARET.
    case EM_SCROLLCARET:
    case MTM_APPLYSCROLL: mt_apply_scroll(s); return 0;
    // last_line is an index from 0, so the count is one more.
    case EM_GETLINECOUNT: return s->last_line + 1;
    case EM_LINEINDEX: return line_index(s, static_cast<int>(wp));
    case EM_LINELENGTH:
        return mt_wrapped(s) ? mt_line_length(s, mt_line_of_offset(s, static_cast<int>(wp))) : s->width;
    case EM_LINEFROMCHAR:
        return mt_wrapped(s) ? mt_line_of_offset(s, static_cast<int>(wp))
                             : s->width > 0 ? static_cast<int>(wp) / s->width : 0;
    case EM_REPLACESEL: return mt_replace_sel(s, reinterpret_cast<const char *>(lp));
    case EM_GETFIRSTVISIBLELINE: return s->top;
    case MTM_SETLINEWIDTH:
        // Wrapped text has its width worked out by mt_layout, so a width sent from outside is
        // ignored.
        if (!mt_wrapped(s) && static_cast<int>(wp) != s->width) {
            s->width = static_cast<int>(wp);
            mt_layout(s);
        }
        return 0;
    case MTM_SETANCHOR:
        // The selection is marked for painting before the anchor moves, but after the caret moves
        // in MTM_SETCARET. Sent in the order set_sel uses, the two cover both the old and the new
        // selection.
        mt_invalidate_selection(s);
        mt_position_set(s, static_cast<int>(wp), static_cast<int>(lp), &s->anchor_line, &s->anchor_column);
        return 0;
    case MTM_SETCARET:
        mt_position_set(s, static_cast<int>(wp), static_cast<int>(lp), &s->caret_line, &s->caret_column);
        mt_invalidate_selection(s);
        return 0;
    case MTM_GETANCHOR: return position_get(s, s->anchor_line, s->anchor_column, reinterpret_cast<int *>(lp));
    case MTM_GETCARET: return position_get(s, s->caret_line, s->caret_column, reinterpret_cast<int *>(lp));
    case MTM_UPDATECARET: mt_caret_update(s); return 0;
    case MTM_LINESCHANGED: mt_lines_changed(s, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case MTM_GETVISIBLECOLUMNS: return visible_columns(s, static_cast<int>(wp));
    case MTM_HOOK_HITTEST:
    case MTM_HOOK_CARETWIDTH:
    case MTM_HOOK_TEXTWIDTH:
    case MTM_HOOK_DRAW:
    case MTM_HOOK_INVALIDATE:
    case MTM_HOOK_RTL: return -1;
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

} // extern "C"
