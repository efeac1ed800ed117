/*
 * caret.cpp - the focus moved to the window that shows a field, the
 * caret placed at the cursor's character, a bar in insert mode and a
 * block as wide as the character in overtype mode, made from the
 * field's background and inverted where it would not show.
 */
#include "caret.h"

#include <algorithm>
#include <cstring>

#include "gridwidget.h"
#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "mtext.h"
#include "mwcolours.h"
#include "mwstate.h"
#include "screens.h"
#include "tabctl.h"
#include "textmeasure.h"
#include "widgetrec.h"
#include "widgets.h"

namespace {

// Moves the keyboard focus to the window showing a field and gives that window a caret.
// sm_mw_focus_change resolves the request to a window, gives up when another thread's window has
// the focus, moves the focus through focus_to and places the selection before it builds a caret.
// The caret's bitmap comes from the brush and colour the parent supplies, and it stays in the
// shared state until the next sm_mw_caret_create replaces it. mw_caret_rect works separately and
// reports where the caret or current row lies on the screen's content.
enum { FOCUS_FAILED = -1, NO_RECORD = -2 };
enum { LIGHTNESS_DARK = 90, LIGHTNESS_DIM = 128, HUE_RED_BELOW = 30, HUE_BLUE_ABOVE = 210 };

bool other_thread(HWND w)
{
    return w && GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId();
}

/* The brush and colour a text window's parent paints it with. */
void field_colours(HWND w, HBRUSH *brush, COLORREF *colour)
{
    *brush = nullptr;
    *colour = GetSysColor(COLOR_WINDOW);
    // Without a parent there is no brush, and sm_mw_caret_create then falls back to a solid caret.
    HWND parent = GetParent(w);
    if (!parent)
        return;
    // The parent answers WM_CTLCOLOREDIT with a brush and sets the background colour in this DC,
    // so the colour has to be read before the DC is released.
    HDC dc = GetDC(w);
    *brush = reinterpret_cast<HBRUSH>(
        SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    *colour = GetBkColor(dc);
    ReleaseDC(w, dc);
}

bool text_has_selection(HWND w)
{
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

void focus_to(HWND w, int kind)
{
    HWND focus = GetFocus();
    if (focus == w)
        return;
    // The edit child inside a combo box counts as the combo having the focus; moving it again
    // would disturb the user's typing position.
    if (focus && (kind == PK_COMBO_BOX || kind == PK_OPTION_MENU) && IsChild(w, focus))
        return;
    MW_STATE &s = mw_state();
    // SetFocus runs the focus handlers before it returns. For combos the held-button flag is
    // cleared while they run, and put back afterwards only if it was set before.
    bool combo_rule = (s.flags & MWF_BUTTON_HELD) && (kind == PK_COMBO_BOX || kind == PK_OPTION_MENU);
    if (combo_rule)
        s.flags &= ~MWF_BUTTON_HELD;
    SetFocus(w);
    if (combo_rule)
        s.flags |= MWF_BUTTON_HELD;
}

/* The width of the character under the caret in the element's display text. */
int character_width(MW_WIDGET *mw, int occurrence, int column)
{
    const char *text = sm_pi_element_text(PIT_ELEMENT, mw->element, occurrence);
    // At or past the end of the text a blank is measured instead: with "abc" and column 3 the
    // block is as wide as a space.
    if (!text || column < 0 || column >= static_cast<int>(std::strlen(text)))
        text = " ", column = 0;
    HDC dc = GetDC(mw->window);
    HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
    SIZE size{};
    sm_mw_text_extent(dc, text + column, 1, 0, &size);
    SelectObject(dc, old);
    ReleaseDC(mw->window, dc);
    return std::max<int>(1, size.cx);
}

int line_height(MW_WIDGET *mw)
{
    HDC dc = GetDC(mw->window);
    // A window DC starts with the system font, so the widget's own font must be selected before
    // the metrics are read.
    HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(mw->window, dc);
    return tm.tmHeight;
}

} // namespace

extern "C" {

// Computes the lightness and hue of the colour. RGB(200,0,0) has lightness 100 and hue 0, so it is
// inverted; RGB(0,200,0) has the same lightness but hue 120, so it is not. A grey keeps hue 0 and
// therefore counts with the reds: RGB(100,100,100) is inverted.
int sm_mw_caret_inverts(COLORREF colour)
{
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    int high = std::max({r, g, b}), low = std::min({r, g, b});
    int lightness = (high + low) / 2;
    int hue = 0;
    if (high != low) {
        double d = high - low, h;
        if (high == r)
            h = (g - b) / d;
        else if (high == g)
            h = 2.0 + (b - r) / d;
        else
            h = 4.0 + (r - g) / d;
        h *= 60.0;
        // Reds that lean to blue come out negative: RGB(200,0,100) gives -30, which becomes 330.
        if (h < 0)
            h += 360.0;
        hue = static_cast<int>(h) % 360;
    }
    return lightness < LIGHTNESS_DARK ||
           (lightness < LIGHTNESS_DIM && (hue < HUE_RED_BELOW || hue > HUE_BLUE_ABOVE));
}

void sm_mw_caret_create(HBRUSH background, COLORREF colour, HWND w, int width, int height)
{
    MW_STATE &s = mw_state();
    // The system does not free a caret's bitmap. The caret goes first because it may still be
    // using the bitmap.
    if (s.caret_bitmap) {
        DestroyCaret();
        DeleteObject(s.caret_bitmap);
        s.caret_bitmap = nullptr;
    }
    if (!s.palette || !background) {
        CreateCaret(w, nullptr, width, height);
        return;
    }
    HDC screen = GetDC(w);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HPALETTE old_palette = SelectPalette(dc, s.palette, FALSE);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, background);
    // Windows draws a caret by XOR with the pixels below. A bitmap equal to the background
    // therefore shows black, and its inverse shows white, which is what a dark background needs.
    if (sm_mw_caret_inverts(sm_mw_color_rgb(colour)))
        PatBlt(dc, 0, 0, width, height, DSTINVERT);
    SelectPalette(dc, old_palette, FALSE);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    ReleaseDC(w, screen);
    s.caret_bitmap = bitmap;
    CreateCaret(w, bitmap, width, height);
}

int sm_mw_widget_has_selection(HWND w)
{
    MW_WIDGET *mw = mw_widget_of_window(w);
    if (!mw)
        return 0;
    if (mw->kind == PK_COMBO_BOX) {
        DWORD start = 0, end = 0;
        SendMessageA(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    return (mw->kind == PK_SINGLE_LINE || mw->kind == PK_MULTI_LINE) && text_has_selection(w) ? 1 : 0;
}

int sm_mw_focus_change(int kind, PI_FOCUS_REQ *r)
{
    if (kind == PK_NO_WINDOW) {
        /* a card's tab: the focus goes to its deck's tab control */
        PI_WIDGET *pw = r && r->element ? r->element->widget : nullptr;
        HWND tabs = pw ? mw_card_tab_window(sm_pi_widget_object(pw)) : nullptr;
        HWND focus = GetFocus();
        // The focus is not taken from a window that belongs to another thread.
        if (!tabs || (focus && focus != tabs && other_thread(focus)))
            return FOCUS_FAILED;
        focus_to(tabs, kind);
        return 0;
    }
    MW_WIDGET *mw = nullptr;
    if (kind == PK_GRID_COLUMN) {
        /* a grid's cell: the grid takes the focus, the cell is its current
           one; the cell's editor takes it while it edits that cell */
        HWND grid = r ? mw_grid_focus_cell(r->element, r->occurrence) : nullptr;
        HWND focus = GetFocus();
        if (!grid || (focus && focus != grid && other_thread(focus)))
            return FOCUS_FAILED;
        // If the grid's current cell has an editor with a record, the editor is treated as a
        // single-line field from here on; otherwise the grid itself takes the focus and no caret
        // is made.
        HWND editor = mw_grid_cell_editor(grid, gridctl_current_row(grid), gridctl_current_column(grid));
        mw = editor ? mw_widget_of_window(editor) : nullptr;
        if (!mw) {
            focus_to(grid, kind);
            return 0;
        }
        kind = PK_SINGLE_LINE;
    } else {
        mw = r ? mw_widget_rec(r->element) : nullptr;
    }
    if (!mw || !mw->window)
        return FOCUS_FAILED;
    HWND w = mw->window;
    bool insert = (r->flags & FS_CARET_MODE) != 0;
    // The overtype block depends on the character under it, so it is rebuilt on every call. The
    // insert bar is rebuilt only when a change of visibility or mode is waiting.
    bool new_caret = !insert || (r->flags & (FS_VISIBILITY_WAITING | FS_MODE_WAITING));
    bool keep_selection = (r->flags & FS_BUTTON_DOWN) != 0;
    HWND focus = GetFocus();
    if (focus && focus != w && other_thread(focus))
        return FOCUS_FAILED;
    focus_to(w, kind);
    int line = r->occurrence > 0 ? r->occurrence - 1 : 0;
    int column = r->cursor_column > 0 ? r->cursor_column : 0;
    switch (kind) {
    case PK_LIST_BOX: {
        // While the left button is down the list box follows the mouse itself, so its caret row is
        // left alone.
        if (!(GetKeyState(VK_LBUTTON) & 0x8000) && SendMessageA(w, LB_GETCARETINDEX, 0, 0) != line)
            if (SendMessageA(w, LB_SETCARETINDEX, static_cast<WPARAM>(line), FALSE) == LB_ERR)
                SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
        return 0;
    }
    case PK_MULTI_LINE:
    case PK_SINGLE_LINE: {
        MTEXT_STATE *s = mt_state(w);
        /* A selection the user made waits for the next editing key: the
           caret stays at its end. */
        if (!text_has_selection(w)) {
            sm_pi_set_selection_pending(0);
        } else if (sm_pi_selection_pending()) {
            SendMessageA(w, s ? static_cast<UINT>(MTM_UPDATECARET) : EM_SCROLLCARET, 0, 0);
            return 0;
        }
        // A system edit control makes its own caret, so only the position is set.
        if (!s) {
            /* a system edit control */
            if (!keep_selection)
                SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(column), static_cast<LPARAM>(column));
            return 0;
        }
        if (!keep_selection) {
            // Wrapped text is addressed by its offset in the whole text, other text by column and
            // line. Anchor and caret get the same position, which leaves nothing selected.
            if (s->flags & MTF_WRAP) {
                SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(r->text_offset), 0);
                SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(r->text_offset), 0);
            } else {
                int at = kind == PK_SINGLE_LINE ? 0 : line;
                SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(column), at);
                SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(column), at);
            }
            SendMessageA(w, MTM_UPDATECARET, 0, 0);
        }
        break;
    }
    default: return 0;
    }
    // Focus handlers may have moved the focus on, and a thread's queue has only one caret, so it
    // is built only if this window still has the focus.
    if (!new_caret || GetFocus() != w)
        return 0;
    int width = insert || text_has_selection(w) ? GetSystemMetrics(SM_CXBORDER)
                                               : character_width(mw, r->occurrence, column);
    HBRUSH brush = nullptr;
    COLORREF colour = 0;
    field_colours(w, &brush, &colour);
    sm_mw_caret_create(brush, colour, w, width, line_height(mw));
    if (MTEXT_STATE *s = mt_state(w)) {
        s->flags |= MTF_FOCUS;
        s->flags &= ~MTF_CARET_HIDDEN;
        SetCaretPos(s->caret_x, s->caret_y);
    }
    // CreateCaret leaves the new caret hidden until this call.
    ShowCaret(w);
    return 0;
}

} // extern "C"

// Only the caret goes; its bitmap stays in the shared state for the next sm_mw_caret_create to
// delete.
int mw_caret_destroy(int keep)
{
    if (!keep)
        DestroyCaret();
    return 0;
}

int mw_caret_rect(MW_CARET_REQ *r)
{
    MW_WIDGET *mw = r ? mw_widget_rec(r->element) : nullptr;
    if (!mw || !mw->window)
        return NO_RECORD;
    HWND w = mw->window;
    RECT rect{};
    if (mw->kind == PK_LIST_BOX) {
        // An index below 0 is taken as row 0, so an empty list still asks for a rectangle.
        int row = static_cast<int>(SendMessageA(w, LB_GETCARETINDEX, 0, 0));
        SendMessageA(w, LB_GETITEMRECT, static_cast<WPARAM>(std::max(row, 0)), reinterpret_cast<LPARAM>(&rect));
    } else if (MTEXT_STATE *s = mt_state(w)) {
        POINT caret{s->caret_x, s->caret_y};
        rect = {caret.x, caret.y, caret.x + s->widest, caret.y + s->line_height};
    } else {
        GetClientRect(w, &rect);
    }
    HWND screen = mw->screen ? mw->screen->window : GetParent(w);
    // The rectangle is mapped as two points, then the screen's offsets turn window coordinates
    // into content coordinates: x 10 with a horizontal offset of 50 gives 60.
    MapWindowPoints(w, screen, reinterpret_cast<POINT *>(&rect), 2);
    int dx = mw->screen ? mw->screen->horizontal_offset : 0, dy = mw->screen ? mw->screen->vertical_offset : 0;
    r->left = rect.left + dx;
    r->top = rect.top + dy;
    r->right = rect.right + dx;
    r->bottom = rect.bottom + dy;
    return 0;
}
