/*
 * gridedit.cpp - the grid's in-cell editor: a text window of the layer
 * made over a cell when the control asks for one, showing the
 * occurrence's text as the core edits it, presses in it passed to its
 * cell, let go of by the column's element when the edit ends.
 */
#include "gridwidget.h"

#include <algorithm>
#include <string>

#include "korv/model/arrays.h"
#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/pi/platform.h"
#include "mtext.h"
#include "screens.h"
#include "widgetrec.h"
#include "subclass.h"
#include "widgets.h"
#include "widgettypes.h"

namespace {

PI_ELEMENT *first_element(WIDGET_REC *w)
{
    FIELD_REC *f = w ? sm_pi_widget_element(w, 1) : nullptr;
    return f ? sm_pi_element_of_field(f) : nullptr;
}

MW_WIDGET *editor_record(HWND grid)
{
    return mw_widget_of_window(gridctl_edit_handle(grid));
}

/* The occurrence's whole display text: the editor shows what the core
   edits, blanks and all, so that the caret's column is the cursor's. */
std::string occurrence_text(WIDGET_REC *member, int row)
{
    FIELD_REC *f = member ? sm_pi_widget_element(member, 1) : nullptr;
    const char *text = f && row >= 1 ? sm_pi_element_text(PIT_FIELD_OCC, f, row) : nullptr;
    std::string s = text ? text : "";
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

void editor_text_set(HWND editor, const std::string &text)
{
    int length = static_cast<int>(SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0));
    std::string now(static_cast<size_t>(std::max(0, length)) + 1, '\0');
    SendMessageA(editor, WM_GETTEXT, now.size(), reinterpret_cast<LPARAM>(now.data()));
    now.resize(static_cast<size_t>(std::max(0, length)));
    /* the text window pads to the field's length */
    now.erase(now.find_last_not_of(' ') + 1);
    if (now != text)
        SetWindowTextA(editor, text.c_str());
}

const char *const PROP_NEXT = "korv.grid.editor";

/* Presses in the editor are presses on its cell: the grid turns them
   into the core's mouse events with the cell's row. */
LRESULT CALLBACK editor_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    auto next = reinterpret_cast<WNDPROC>(GetPropA(w, PROP_NEXT));
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        HWND grid = GetParent(w);
        MapWindowPoints(w, grid, &p, 1);
        /* the second press of a double click whose first opened the editor */
        if (m == WM_LBUTTONDOWN && sm_mw_grid_dblclick_pending(grid))
            m = WM_LBUTTONDBLCLK;
        return SendMessageA(grid, m, wp, MAKELPARAM(p.x, p.y));
    }
    case WM_NCDESTROY:
        RemovePropA(w, PROP_NEXT);
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        break;
    default: break;
    }
    return next ? CallWindowProcA(next, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

enum { WIDGET_TYPE_LIST = 9 };

/* The control column of the grid that shows a member; 0 none. */
int column_of(HWND grid, WIDGET_REC *member)
{
    for (int c = 1; member && c <= gridctl_columns(grid); ++c)
        if (mw_grid_column_widget(grid, c) == member)
            return c;
    return 0;
}

bool row_shown(HWND grid, int row)
{
    int top = gridctl_top_row(grid);
    return row >= top && row < top + gridctl_visible_rows(grid) && row <= gridctl_rows(grid);
}

} // namespace

bool mw_grid_cursor_cell(HWND grid, int *row, int *column)
{
    FIELD_REC *f = sm_pi_current_field();
    int c = f ? column_of(grid, f->widget) : 0;
    if (c < 1)
        return false;
    *row = elem_occurrence_current(f);
    *column = c;
    return *row >= 1;
}

bool mw_grid_edit_on_cursor(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    int row = 0, column = 0;
    bool on_grid = mw_grid_cursor_cell(w, &row, &column);
    /* an edit left on a cell the cursor has gone from ends */
    if (gridctl_in_edit(w) && (!on_grid || !mw_grid_cell_editor(w, row, column)))
        gridctl_end_edit(w);
    if (!on_grid || gridctl_in_edit(w) || gridctl_is_move_resizing(w))
        return false;
    WIDGET_REC *member = mw_grid_column_widget(w, column);
    if (!member || member->widget_type == WIDGET_TYPE_LIST)
        return false;
    if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId())
        return false;
    if (!row_shown(w, row) || !gridctl_column_fully_visible(w, column))
        return false;
    const char *text = sm_mw_grid_cell_text(w, row, column);
    std::string copy = text ? text : "";
    if (!gridctl_start_edit(w, row, column, copy.c_str()))
        return false;
    /* the caret goes into the editor at the next placing of the focus */
    sm_pi_focus_sync_needed();
    return true;
}

HWND mw_grid_editor_create(MW_GRAPHIC *g, HWND grid, int column, const GRIDCTL_EDITOR_REQ *req)
{
    WIDGET_REC *member = mw_grid_column_widget(grid, column);
    PI_ELEMENT *e = first_element(member);
    /* a grid column's element has no record until it is edited */
    if (e && !e->field && !sm_pi_element_create(e, &member->elements[0]))
        return nullptr;
    MW_WIDGET *mw = e ? mw_widget_rec(e) : nullptr;
    if (!req || !mw || mw->window || !g->screen || !g->screen->window)
        return nullptr;
    MW_FIELD_LINK *link = sm_mw_field_link_new(e);
    if (!link)
        return nullptr;
    /* made as a text field's window, then given back its grid kind */
    int kind = e->kind;
    e->kind = PK_SINGLE_LINE;
    MW_CREATE context{link, nullptr, e, {0, 0}, nullptr};
    HWND editor = sm_mw_widget_window_create(PK_SINGLE_LINE, &context);
    e->kind = kind;
    sm_mw_field_link_free(link);
    if (!editor)
        return nullptr;
    /* the cell's own lines are its frame */
    LONG_PTR style = GetWindowLongPtrA(editor, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER);
    SetWindowLongPtrA(editor, GWL_STYLE, style);
    SetWindowLongPtrA(editor, GWL_EXSTYLE,
                      GetWindowLongPtrA(editor, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
    if (MTEXT_STATE *s = mt_state(editor))
        s->flags |= MTF_GRID_EDITOR;
    SetPropA(editor, PROP_NEXT, reinterpret_cast<HANDLE>(GetWindowLongPtrA(editor, GWLP_WNDPROC)));
    SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editor_proc));
    FIELD_REC *f = sm_pi_widget_element(member, 1);
    bool right = f && sm_pi_field_is_right_justified(f);
    int r = right ? 1 : 0;
    SetParent(editor, req->parent);
    SetWindowPos(editor, HWND_TOP, req->x - r, req->y, req->width + 1 + r, req->height,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowTextA(editor, occurrence_text(member, req->row).c_str());
    if (right) {
        int length = f ? sm_pi_field_length(f) : 0;
        SendMessageA(editor, MTM_SETANCHOR, static_cast<WPARAM>(length), 0);
        SendMessageA(editor, MTM_SETCARET, static_cast<WPARAM>(length), 0);
        SendMessageA(editor, MTM_UPDATECARET, 0, 0);
    }
    return editor;
}

void mw_grid_edit_begun(HWND grid, HWND editor)
{
    (void)grid;
    /* the layer's own procedure already runs in front of the text
       window's: it is the editor's procedure while it edits */
    if (GetFocus() == grid || GetFocus() == nullptr)
        SetFocus(editor);
}

HWND mw_grid_cell_editor(HWND grid, int row, int column)
{
    int edit_row = 0, edit_column = 0;
    if (!gridctl_edit_cell(grid, &edit_row, &edit_column))
        return nullptr;
    return edit_row == row && edit_column == column ? gridctl_edit_handle(grid) : nullptr;
}

extern "C" {

int sm_mw_grid_edit_unhook(HWND grid)
{
    HWND editor = gridctl_edit_handle(grid);
    MW_WIDGET *mw = editor_record(grid);
    if (!editor || !mw)
        return PI_NO_RECORD;
    bool had_focus = GetFocus() == editor;
    /* the text window's own procedure back, in place of the layer's and
       the editor's */
    RemovePropA(editor, PROP_NEXT);
    if (mw->saved_proc)
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw->saved_proc));
    mw->saved_proc = nullptr;
    mw->window = nullptr;
    mw->kind = PK_GRID_COLUMN;
    RemovePropA(editor, MW_PROP_RECORD);
    if (had_focus)
        SetFocus(grid);
    return PI_OK;
}

WNDPROC sm_mw_grid_edit_proc(HWND grid)
{
    MW_WIDGET *mw = editor_record(grid);
    return mw ? mw->saved_proc : nullptr;
}

int sm_mw_grid_cell_text_changed(MW_WIDGET *mw, PI_TEXT_REQ *req)
{
    (void)mw;
    PI_ELEMENT *e = req ? req->element : nullptr;
    if (!e)
        return PI_NO_RECORD;
    PI_GROUP *group = e->widget ? sm_pi_widget_grid(e->widget) : nullptr;
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    if (!g || !g->grid)
        return PI_NO_RECORD;
    WIDGET_REC *w = sm_pi_widget_object(e->widget);
    int column = -1;
    for (int c = 0; c <= gridctl_columns(g->grid); ++c)
        if (w && mw_grid_column_widget(g->grid, c) == w)
            column = c;
    int row = req->occurrence > 0 ? req->occurrence : 0;
    HWND editor = column >= 0 && row > 0 ? mw_grid_cell_editor(g->grid, row, column) : nullptr;
    if (editor && gridctl_edit_handle(g->grid) == editor) {
        editor_text_set(editor, occurrence_text(w, row));
        return PI_OK;
    }
    if (column >= 0 && row > 0)
        gridctl_invalidate_cell(g->grid, row, column);
    else if (column >= 0)
        gridctl_invalidate_column(g->grid, column);
    return PI_OK;
}

HWND sm_mw_widget_edit_hwnd(PI_ELEMENT *e, int *kind)
{
    MW_WIDGET *mw = e ? mw_widget_rec(e) : nullptr;
    if (mw && mw->window) {
        if (kind)
            *kind = mw->kind == PK_SINGLE_LINE && e->kind == PK_GRID_COLUMN ? PK_GRID_COLUMN : mw->kind;
        return mw->window;
    }
    if (e && e->kind == PK_GRID_COLUMN && e->widget) {
        PI_GROUP *group = sm_pi_widget_grid(e->widget);
        MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
        HWND editor = g && g->grid ? gridctl_edit_handle(g->grid) : nullptr;
        if (editor) {
            if (kind)
                *kind = PK_GRID_COLUMN;
            return editor;
        }
    }
    return nullptr;
}

} // extern "C"
