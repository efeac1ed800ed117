/*
 * mtextpaint.cpp - how the text control maps columns to pixels, paints
 * its rows and selection, repaints only what changed, and scrolls by
 * lines (moving pixels and buffer rows) and by pixels.
 */
#include <algorithm>
#include <cstring>

#include "mwstate.h"
#include "mtextint.h"
#include "textmeasure.h"

namespace {

/* The request records of the measuring and drawing hooks. */
struct HookText {
    const char *text;
    int count;  /* character count, or the pixel x of a hit test */
};
struct HookDraw {
    // The point is where the piece is drawn, its right edge under right alignment; first and end
    // are columns in text, end not included.
    int x, y;
    const char *text;
    int first, end, tab_origin;
};
struct HookInvalidate {
    const char *text;
    int row, first, end, whole;
};

bool hooked() { return mw_state().widget_hook != nullptr; }

// The record may live on the caller's stack, because SendMessage returns only after the message
// has been handled.
LRESULT hook(MTEXT_STATE *s, UINT m, HDC dc, void *record)
{
    return SendMessageA(s->window, m, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(record));
}

bool rtl(MTEXT_STATE *s) { return hooked() && s->window && hook(s, MTM_HOOK_RTL, nullptr, nullptr) > 0; }

// A tab stop of 0 is passed in fixed-line mode; only wrapped text is measured with the control's
// own stop.
int extent(MTEXT_STATE *s, HDC dc, const char *text, int count)
{
    SIZE size{};
    sm_mw_text_extent(dc, text, count, mt_wrapped(s) ? s->tab_stop : 0, &size);
    return size.cx;
}

/* Rows with a length count for the repaint; 0 stops a run. */
int row_chars(MTEXT_STATE *s, int row) { return mt_line_chars(s, s->top + row); }

// The thumb position is left alone, as the mask has no SIF_POS; callers set it separately.
void set_bar(MTEXT_STATE *s, int bar, int mode, int maximum, int page)
{
    if (mode == MT_BAR_NONE || !s->window)
        return;
    LONG_PTR style = GetWindowLongPtrA(s->window, GWL_STYLE);
    LONG_PTR need = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    // The bar's style bit is added on first need, so a control created without it still gets the
    // bar.
    if (!(style & need))
        SetWindowLongPtrA(s->window, GWL_STYLE, style | need);
    // Vertically the maximum is the last line's number: 10 lines in 10 rows give 9 against a page
    // of 10, so everything fits and the bar is disabled.
    if (mode == MT_BAR_DISABLED_WHEN_FITS && maximum < page) {
        EnableScrollBar(s->window, bar, ESB_DISABLE_BOTH);
        return;
    }
    EnableScrollBar(s->window, bar, ESB_ENABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_DISABLENOSCROLL | SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    SetScrollInfo(s->window, bar, &info, FALSE);
}

void notify(MTEXT_STATE *s, int code)
{
    HWND parent = s->window ? GetParent(s->window) : nullptr;
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s->window), code),
                     reinterpret_cast<LPARAM>(s->window));
}

void draw_piece(MTEXT_STATE *s, HDC dc, int x, int y, const char *text, int first, int end)
{
    // Tabs are counted from the scrolled start of the line and not from x, so a piece drawn from
    // the middle of a row lines up with the full row.
    int origin = mt_right(s) ? s->text.right + s->offset : s->text.left - s->offset;
    // The hook is asked before the empty check, so it also receives rows without characters.
    if (hooked()) {
        HookDraw d{x, y, text, first, end, origin};
        hook(s, MTM_HOOK_DRAW, dc, &d);
        return;
    }
    if (end <= first)
        return;
    if (mt_wrapped(s)) {
        INT stop = s->tab_stop;
        // With no stop set, a count of 0 makes Windows use its default tab spacing.
        TabbedTextOutA(dc, x, y, text + first, end - first, stop ? 1 : 0, stop ? &stop : nullptr, origin);
    } else {
        TextOutA(dc, x, y, text + first, end - first);
    }
}

void draw_row(MTEXT_STATE *s, HDC dc, int row, const RECT &clip)
{
    RECT band{s->text.left, s->text.top + row * s->line_height, s->text.right,
              s->text.top + (row + 1) * s->line_height};
    RECT hit;
    // Rows outside the box being repainted are skipped before any text is drawn.
    if (!IntersectRect(&hit, &band, &clip))
        return;
    int x = mt_right(s) ? s->text.right + s->offset : s->text.left - s->offset;
    draw_piece(s, dc, x, band.top, mt_row(s, row), 0, row_chars(s, row));
}

/* A selected piece of a row, drawn at the client x of its first column
   (of its end column with right alignment). */
void draw_selected(MTEXT_STATE *s, HDC dc, int row, int first, int end)
{
    if (end <= first)
        return;
    int x = mt_column_client_x(s, dc, row, mt_right(s) ? end : first);
    draw_piece(s, dc, x, s->text.top + row * s->line_height, mt_row(s, row), first, end);
}

void invalidate_piece(MTEXT_STATE *s, HDC dc, int row, int first, int end, int whole)
{
    // A zero whole means the text changed from this column on: everything after it may have
    // shifted, so the piece grows to the end of the line, or back to its start under right
    // alignment.
    if (!whole) {
        if (mt_right(s))
            first = 0;
        else
            end = s->width;
    }
    if (end <= first)
        return;
    if (hooked()) {
        HookInvalidate h{mt_row(s, row), row, first, end, whole};
        hook(s, MTM_HOOK_INVALIDATE, dc, &h);
        return;
    }
    RECT r{s->text.left, s->text.top + row * s->line_height, s->text.right, s->text.top + (row + 1) * s->line_height};
    if (!(first == 0 && end >= row_chars(s, row))) {
        // A partial piece is widened on both sides by half the widest character, rounded up (9
        // pixels give 5), and then kept inside the text rectangle. The smaller and larger x are
        // sorted out because right-to-left text reverses them.
        int slack = (s->widest + 1) / 2;
        int a = mt_column_client_x(s, dc, row, first), b = mt_column_client_x(s, dc, row, end);
        r.left = std::max<LONG>(r.left, std::min(a, b) - slack);
        r.right = std::min<LONG>(r.right, std::max(a, b) + slack);
    }
    InvalidateRect(s->window, &r, TRUE);
}

} // namespace

// The row is clamped to 0..visible; row number visible is still valid, since the buffer has one
// row more than the window shows.
char *mt_row(MTEXT_STATE *s, int row)
{
    if (row < 0)
        row = 0;
    if (row > s->visible)
        row = s->visible;
    return s->buffer + static_cast<size_t>(row) * static_cast<size_t>(s->width);
}

int mt_line_chars(const MTEXT_STATE *s, int line)
{
    // Lines outside the text count 0 characters, which lets the paint and repaint code ask about
    // rows below the last line.
    if (line < 0 || line > s->last_line)
        return 0;
    if (!mt_wrapped(s))
        return s->width;
    int n = mt_line_length(s, line);
    return n > s->width ? s->width : n;
}

bool mt_wrapped(const MTEXT_STATE *s) { return (s->flags & MTF_WRAP) != 0; }
bool mt_right(const MTEXT_STATE *s) { return s->window && (GetWindowLongPtrA(s->window, GWL_STYLE) & ES_RIGHT); }

// A control without a window is measured on a memory context. old is written only when a font was
// selected, so callers must start it at null.
HDC mt_dc(MTEXT_STATE *s, HGDIOBJ *old)
{
    HDC dc = s->window ? GetDC(s->window) : CreateCompatibleDC(nullptr);
    if (dc && s->font)
        *old = SelectObject(dc, s->font);
    return dc;
}

void mt_dc_release(MTEXT_STATE *s, HDC dc, HGDIOBJ old)
{
    if (!dc)
        return;
    // The previous font goes back first, and the context is then given up the way it was obtained:
    // GetDC pairs with ReleaseDC, CreateCompatibleDC with DeleteDC.
    if (old)
        SelectObject(dc, old);
    if (s->window)
        ReleaseDC(s->window, dc);
    else
        DeleteDC(dc);
}

int mt_text_width(MTEXT_STATE *s, HDC dc, const char *text, int count)
{
    if (hooked() && s->window) {
        HookText h{text, count};
        LRESULT r = hook(s, MTM_HOOK_TEXTWIDTH, dc, &h);
        // A negative answer means the hook declines, and the control measures the text itself.
        if (r >= 0)
            return static_cast<int>(r);
    }
    return extent(s, dc, text, count);
}

int mt_caret_width(MTEXT_STATE *s, HDC dc, const char *text, int count)
{
    if (hooked() && s->window) {
        HookText h{text, count};
        LRESULT r = hook(s, MTM_HOOK_CARETWIDTH, dc, &h);
        if (r >= 0)
            return static_cast<int>(r);
    }
    return extent(s, dc, text, count);
}

int mt_column_at(MTEXT_STATE *s, HDC dc, const char *text, int count, int text_x)
{
    if (hooked() && s->window) {
        // The hit test passes the pixel x in the count field, so the hook is not told the row's
        // length; mt_point_position limits the column afterwards.
        HookText h{text, text_x};
        LRESULT r = hook(s, MTM_HOOK_HITTEST, dc, &h);
        if (r >= 0)
            return static_cast<int>(r);
    }
    return sm_mw_text_fit_chars(dc, text_x, text, count, mt_wrapped(s) ? s->tab_stop : 0);
}

// Measures the full line width, padding blanks included, which is what right alignment places
// against the right edge.
int mt_row_pixels(MTEXT_STATE *s, HDC dc, const char *text) { return mt_text_width(s, dc, text, s->width); }

// Inverse of mt_client_x. Left aligned with text.left 4 and offset 20, client x 50 is text x 66,
// and 66 + 4 - 20 leads back to 50. Right aligned, the row's pixel width is needed to find where
// its text begins.
int mt_text_x(MTEXT_STATE *s, HDC dc, const char *text, int x)
{
    if (rtl(s))
        return s->text.right + s->offset - x;
    if (mt_right(s))
        return x + mt_row_pixels(s, dc, text) - s->text.right - s->offset;
    return x + s->offset - s->text.left;
}

int mt_client_x(MTEXT_STATE *s, HDC dc, const char *text, int x)
{
    // Right-to-left text mirrors around the scrolled right edge, so the same formula converts in
    // both directions.
    if (rtl(s))
        return s->text.right + s->offset - x;
    if (mt_right(s))
        return x + s->text.right + s->offset - mt_row_pixels(s, dc, text);
    return x + s->text.left - s->offset;
}

int mt_column_client_x(MTEXT_STATE *s, HDC dc, int row, int column)
{
    const char *text = mt_row(s, row);
    return mt_client_x(s, dc, text, mt_caret_width(s, dc, text, column));
}

int mt_clip_range(const MTEXT_STATE *s, int *l1, int *c1, int *l2, int *c2)
{
    if (*l2 < *l1) {
        std::swap(*l1, *l2);
        std::swap(*c1, *c2);
    }
    *l1 -= s->top;
    *l2 -= s->top;
    if (*l2 < 0 || *l1 >= s->visible) {
        *l1 = *c1 = *l2 = *c2 = 0;
        return -1;
    }
    if (*l1 == *l2 && *c2 < *c1)
        std::swap(*c1, *c2);
    if (*l1 < 0) {
        *l1 = 0;
        *c1 = 0;
    }
    // A range running on below the window ends at the full width of the last row; in wrapped text
    // that can exceed the row's own length.
    if (*l2 >= s->visible) {
        *l2 = s->visible - 1;
        *c2 = s->width;
    }
    return *l1 == *l2 && *c1 == *c2 ? 0 : 1;
}

void mt_invalidate_range(MTEXT_STATE *s, int l1, int c1, int l2, int c2, int whole)
{
    if (!s->window || s->visible <= 0)
        return;
    int clip = mt_clip_range(s, &l1, &c1, &l2, &c2);
    // An empty selection has nothing to repaint, but an edit at an empty range (whole zero) must
    // still refresh the rest of its row.
    if (clip < 0 || (clip == 0 && whole))
        return;
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc) {
        // Columns can't be turned into pixels without a context, so the entire window is
        // repainted.
        InvalidateRect(s->window, nullptr, TRUE);
        return;
    }
    if (row_chars(s, l1) > 0) {
        if (l1 == l2) {
            invalidate_piece(s, dc, l1, c1, c2, whole);
        } else {
            invalidate_piece(s, dc, l1, c1, row_chars(s, l1), whole);
            int row = l1 + 1;
            // The run ends at the first row without characters, and the last row is then repainted
            // only if the loop really reached it.
            for (; row < l2 && row_chars(s, row) > 0; ++row)
                invalidate_piece(s, dc, row, 0, row_chars(s, row), whole);
            if (row == l2 && row_chars(s, l2) > 0)
                invalidate_piece(s, dc, l2, 0, c2, whole);
        }
    }
    mt_dc_release(s, dc, old);
}

void mt_invalidate_selection(MTEXT_STATE *s)
{
    mt_invalidate_range(s, s->anchor_line, s->anchor_column, s->caret_line, s->caret_column, 1);
}

void mt_paint(MTEXT_STATE *s)
{
    // A pending scroll is carried out first, because it invalidates more of the window and that
    // must be part of the region fetched next.
    if (s->pending_top != s->top || s->pending_offset != s->offset)
        mt_apply_scroll(s);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    // The update region has to be copied before BeginPaint, which validates it. GetUpdateRgn needs
    // an existing region to fill, hence the empty one.
    int kind = GetUpdateRgn(s->window, update, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s->window, &ps);
    if (!dc || kind == ERROR || kind == NULLREGION || !s->buffer) {
        if (dc)
            EndPaint(s->window, &ps);
        DeleteObject(update);
        return;
    }
    // RestoreDC below undoes the clip, font, colours and alignment in one step.
    int saved = SaveDC(dc);
    HRGN clip = CreateRectRgnIndirect(&s->text);
    // Drawing is limited to the part of the text rectangle that needs repainting, so the margins
    // are left to the erase.
    CombineRgn(clip, clip, update, RGN_AND);
    SelectClipRgn(dc, clip);
    RECT box;
    GetRgnBox(clip, &box);
    if (s->font)
        SelectObject(dc, s->font);
    // The parent sets the text and background colours in the context here; the brush it returns
    // matters only to mt_erase.
    if (HWND parent = GetParent(s->window))
        SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->window));
    int l1 = s->anchor_line, c1 = s->anchor_column, l2 = s->caret_line, c2 = s->caret_column;
    int selected = mt_clip_range(s, &l1, &c1, &l2, &c2);
    if (mt_right(s))
        SetTextAlign(dc, TA_RIGHT);
    // Rows below the last line are not drawn and keep the erased background.
    int last_row = std::min(s->visible - 1, s->last_line - s->top);
    /* normal colours first: the selected rows are drawn over below */
    for (int row = 0; row <= last_row; ++row)
        draw_row(s, dc, row, box);
    if (selected > 0 && row_chars(s, l1) > 0) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        // The background must be opaque, or the highlight colour would not cover the normal text
        // drawn just before.
        SetBkMode(dc, OPAQUE);
        if (l1 == l2) {
            draw_selected(s, dc, l1, c1, c2);
        } else {
            draw_selected(s, dc, l1, c1, row_chars(s, l1));
            for (int row = l1 + 1; row < l2; ++row)
                draw_selected(s, dc, row, 0, row_chars(s, row));
            // A selection clipped at the bottom ends at the full width, so it is cut back to the
            // characters the row has.
            draw_selected(s, dc, l2, 0, std::min(c2, row_chars(s, l2)));
        }
    }
    RestoreDC(dc, saved);
    DeleteObject(clip);
    EndPaint(s->window, &ps);
    DeleteObject(update);
}

// The brush belongs to the parent or to the system, so it is not deleted here.
void mt_erase(MTEXT_STATE *s, HDC dc)
{
    RECT r;
    GetClientRect(s->window, &r);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(s->window))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s->window)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &r, brush);
}

// The top line that puts the last line in the bottom row: 100 lines and 20 rows give 99 - 20 + 1 =
// 80. It is negative when the text is shorter than the window, so callers clamp it.
int mt_most_top(const MTEXT_STATE *s) { return s->last_line - s->visible + 1; }

void mt_scrollbars_set(MTEXT_STATE *s)
{
    int hmode = static_cast<int>((s->flags >> MTF_HSCROLL_SHIFT) & 3);
    int vmode = static_cast<int>((s->flags >> MTF_VSCROLL_SHIFT) & 3);
    set_bar(s, SB_HORZ, hmode, s->width * s->widest, s->text.right - s->text.left);
    if (vmode != MT_BAR_NONE) {
        // Scroll messages carry a 16-bit thumb position, so long texts use several lines per unit:
        // last_line 200000 gives a unit of 4 and a bar maximum of 50000.
        s->scroll_unit = s->last_line < 0 ? 1 : s->last_line / 65536 + 1;
        int page = std::max(1, s->visible / s->scroll_unit);
        set_bar(s, SB_VERT, vmode, s->last_line / s->scroll_unit, page);
        // A scroll by 0 lines pulls top back into range when the text has become shorter.
        mt_line_scroll(s, 0);
    }
}

// Brings the buffer, the window and the bars in line with pending_top and pending_offset. Callers
// set the pending values and then call this; equal values make it do nothing.
void mt_apply_scroll(MTEXT_STATE *s)
{
    if (s->pending_top != s->top && s->buffer) {
        int shift = s->pending_top - s->top; /* rows move up by shift */
        int rows = s->visible;
        // No row stays visible after such a jump, or there is no window to scroll, so the buffer
        // is read anew in full.
        if (shift >= rows || -shift >= rows || !s->window) {
            if (s->window)
                InvalidateRect(s->window, nullptr, TRUE);
            int old_top = s->top;
            // Rows are read relative to top, so the new value is set for the read and then taken
            // back; the comparison and the notification below still need the old one.
            s->top = s->pending_top;
            mt_rows_read(s, 0, rows - 1);
            s->top = old_top;
        } else {
            size_t w = static_cast<size_t>(s->width);
            if (shift > 0)
                std::memmove(s->buffer, s->buffer + static_cast<size_t>(shift) * w,
                             static_cast<size_t>(rows - shift) * w);
            else
                std::memmove(s->buffer + static_cast<size_t>(-shift) * w, s->buffer,
                             static_cast<size_t>(rows + shift) * w);
            // Pixels move together with the buffer rows, and only the uncovered strip is
            // invalidated. With 10 rows and a shift of 2, rows 2 to 9 move to 0 to 7 and rows 8
            // and 9 are read.
            ScrollWindowEx(s->window, 0, -shift * s->line_height, &s->text, &s->text, nullptr, nullptr,
                           SW_INVALIDATE | SW_ERASE);
            int old_top = s->top;
            s->top = s->pending_top;
            if (shift > 0)
                mt_rows_read(s, rows - shift, rows - 1);
            else
                mt_rows_read(s, 0, -shift - 1);
            s->top = old_top;
        }
    }
    // A horizontal scroll leaves the buffer as it is, since rows hold whole lines, and repaints
    // everything.
    if (s->pending_offset != s->offset && s->window)
        InvalidateRect(s->window, nullptr, TRUE);
    if (s->pending_top != s->top) {
        // The parent is told while top still has its old value and pending_top the new one.
        notify(s, EN_VSCROLL);
        s->top = s->pending_top;
        if (s->window && ((s->flags >> MTF_VSCROLL_SHIFT) & 3)) {
            int box = s->top / std::max(1, s->scroll_unit);
            if (GetScrollPos(s->window, SB_VERT) != box)
                SetScrollPos(s->window, SB_VERT, box, TRUE);
        }
    }
    if (s->pending_offset != s->offset) {
        notify(s, EN_HSCROLL);
        s->offset = s->pending_offset;
        if (s->window && ((s->flags >> MTF_HSCROLL_SHIFT) & 3)) {
            int box = mt_right(s) ? -s->offset : s->offset;
            if (GetScrollPos(s->window, SB_HORZ) != box)
                SetScrollPos(s->window, SB_HORZ, box, TRUE);
        }
    }
}

void mt_vscroll(MTEXT_STATE *s, int code, int position)
{
    // A page is one line less than the window, so one line of the old view stays as context.
    int top = s->top, most = mt_most_top(s), step = s->visible - 1;
    switch (code) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= step; break;
    case SB_PAGEDOWN: top += step; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = most; break;
    case SB_THUMBPOSITION:
    // The thumb moves in bar units, which are turned back into lines here.
    case SB_THUMBTRACK: top = position * std::max(1, s->scroll_unit); break;
    default: break;
    }
    // The limit at 0 comes last, so a negative most, from a text shorter than the window, still
    // gives 0.
    top = std::max(0, std::min(top, most));
    if (top != s->top) {
        s->pending_top = top;
        mt_apply_scroll(s);
    }
}

void mt_hscroll(MTEXT_STATE *s, int code, int position)
{
    if (mt_wrapped(s))
        return;
    int step = s->widest, text_width = s->text.right - s->text.left;
    // With 80 columns of 10 pixels in a 300 pixel window, a page is 290 and the largest offset
    // 500.
    int page = text_width - step, most = s->width * step - text_width;
    // The offset grows away from the aligned edge, so under right alignment moving left increases
    // it.
    int sign = mt_right(s) ? -1 : 1;
    int offset = s->offset;
    switch (code) {
    case SB_LINELEFT: offset -= sign * step; break;
    case SB_LINERIGHT: offset += sign * step; break;
    case SB_PAGELEFT: offset -= sign * page; break;
    case SB_PAGERIGHT: offset += sign * page; break;
    case SB_LEFT: offset = mt_right(s) ? most : 0; break;
    case SB_RIGHT: offset = mt_right(s) ? 0 : most; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: offset = sign * position; break;
    default: return;
    }
    // As with the vertical scroll, a text narrower than the window makes most negative, and the
    // outer limit turns that into 0.
    offset = std::max(0, std::min(offset, most));
    if (offset != s->offset) {
        s->pending_offset = offset;
        mt_apply_scroll(s);
    }
}

void mt_wheel(MTEXT_STATE *s, int delta)
{
    // Small windows scroll fewer lines per notch so that the reader keeps some context. Two
    // notches (240) with 10 rows move 6 lines, and a positive delta moves towards the start.
    int factor = s->visible >= 4 ? 3 : s->visible == 3 ? 2 : 1;
    int lines = (delta / WHEEL_DELTA) * factor;
    int top = std::max(0, std::min(s->top - lines, mt_most_top(s)));
    if (top != s->top) {
        s->pending_top = top;
        mt_apply_scroll(s);
    }
}

void mt_line_scroll(MTEXT_STATE *s, int lines)
{
    // While the control has the mouse, a drag does its own scrolling in mt_point_position, and a
    // scroll from here would interfere with it.
    if (s->window && GetCapture() == s->window)
        return;
    int most = mt_most_top(s);
    int top = most < 0 ? 0 : std::max(0, std::min(s->top + lines, most));
    s->pending_top = top;
    mt_apply_scroll(s);
}
