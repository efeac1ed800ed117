/*
 * gridcreate.cpp - the grid control made for a grid group: its creation
 * record from the grid's settings, its columns bound to the visible
 * members with widths from their lengths, row heights from the cells'
 * fonts, its size from the group or worked out from the columns, its
 * colours from the box.
 */
#include "gridwidget.h"

#include <algorithm>

#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/pi/groups.h"
#include "korv/props.h"
#include "korv/props/grid.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "screens.h"

namespace {

// Makes the control window of a grid group and keeps it in step with the group's columns and
// occurrences. Creation turns the settings into flags, puts its own window procedure in front of
// the control's, and then runs the steps a relayout repeats: row count, column binding, row
// heights, size. Their order matters, since the size is worked out from the widths and heights set
// before it. A window property leads from the window to its graphic record, and a pointer kept for
// a library column leads to the member shown there.
enum { NOTICE_GRID_MADE = 49167, HOOK_GRID_FLAGS = 1020, HOOK_GRID_MADE = 1018 };
enum { ROW_TITLES_NONE = 0, ROW_TITLES_FIRST_COLUMN = 2, COLUMN_TITLES_NONE = 0, COLUMN_TITLES_ALL = 2 };
enum { DEFAULT_WIDTH_PER_CHAR = 15, DEFAULT_HEIGHT = 40, PLACEHOLDER_SYNC = 14, NARROWEST = 1, CELL_EXTRA = 5 };
enum { PR_QOR70_GRID_ROWSEP_IN_CELL = 525, PR_VRN420_WIDGET_SIZE = 529 };
enum { CELL_RIGHT_EDGE = 2, ATTR_ALWAYS = 0x80 | 0x8000, ATTR_MASK = 1025, ATTR_MASK2 = static_cast<int>(0x80000003u) };

const char *const PROP_GRID = MW_GRID_PROP;
WNDPROC g_class_proc = nullptr;


BOX_REC *box_of(MW_GRAPHIC *g) { return sm_pi_group_object(static_cast<PI_GROUP *>(g->object)); }

bool hooked(HWND w)
{
    auto hook = mw_state().widget_hook;
    return hook && hook(HOOK_GRID_FLAGS, static_cast<int>(reinterpret_cast<intptr_t>(w)), nullptr) != 0;
}

// The average stays 0 when no font is found; the floor of 1 keeps the widths computed from it
// above zero.
int average_width(HFONT font)
{
    int average = 0;
    sm_mw_font_metrics(MW_FONT_HANDLE, font, &average, nullptr, nullptr);
    return std::max(1, average);
}

HFONT box_font(MW_GRAPHIC *g) { return g->font ? g->font : sm_mw_widget_font(MW_FONT_OF_SCREEN, g->screen); }

// The member's first element stands for the whole column; without a member or an element the box
// font is used.
HFONT column_font(MW_GRAPHIC *g, WIDGET_REC *w)
{
    FIELD_REC *f = w ? sm_pi_widget_element(w, 1) : nullptr;
    PI_ELEMENT *e = f ? sm_pi_element_of_field(f) : nullptr;
    return e ? sm_mw_widget_font(MW_FONT_OF_ELEMENT, e) : box_font(g);
}

/* The column's width in characters: its elements' length, which a
   resize by the user changes. */
int column_length(WIDGET_REC *w) { return w ? std::max<int>(1, w->elem_length) : 1; }

COLORREF plain(COLORREF c) { return sm_mw_color_rgb(c); }

/* The library column n (from 1; 0 the row titles) and the member it shows. */
WIDGET_REC *member_at(BOX_REC *box, int column)
{
    // Library columns count from 1 and members from 0, so column 3 shows member 2. Column 0 has a
    // member, asked for as -1, only when the row titles come from the first column.
    if (column == 0)
        return sm_pi_grid_row_titles(box) == ROW_TITLES_FIRST_COLUMN ? sm_pi_grid_column(box, -1) : nullptr;
    return sm_pi_grid_column(box, column - 1);
}

} // namespace

void mw_grid_column_bind(MW_GRAPHIC *g, HWND w, int column, WIDGET_REC *member)
{
    BOX_REC *box = box_of(g);
    gridctl_column_pointer_set(w, column, member);
    // Without a member only the pointer is changed; the width stays as the caller left it.
    if (!member)
        return;
    int average = average_width(column_font(g, member));
    // A length of 10 in a font averaging 7 pixels gives 10 * 7 + 5 = 75.
    gridctl_set_column_width(w, column, column_length(member) * average + CELL_EXTRA);
    FIELD_REC *f = sm_pi_widget_element(member, 1);
    // The length in characters sits in the upper 16 bits, above the attribute bits: 10 adds
    // 0xA0000.
    uint32_t attr = ATTR_ALWAYS | static_cast<uint32_t>(column_length(member)) << 16;
    if (f && sm_pi_field_is_right_justified(f))
        attr |= GCA_RIGHT;
    // The range starts at the heading row 0 and reaches at least row 1, even while the control has
    // no rows.
    GRIDCTL_RECT whole{0, column, std::max(1, gridctl_rows(w)), column};
    (void)box;
    gridctl_modify_rect_attr(w, &whole, attr, ATTR_MASK);
}

void mw_grid_colours_set(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    COLORREF outside;
    // A solid fill goes first, then the screen's background, then the system's window colour. A
    // screen background of 0 counts as not set.
    if (g->fill.lbStyle == BS_SOLID)
        outside = g->fill.lbColor;
    else if (g->screen->background != CLR_INVALID && g->screen->background)
        outside = g->screen->background;
    else
        outside = GetSysColor(COLOR_WINDOW);
    gridctl_set_outside_colour(w, plain(outside));
    // The pen colours the grid lines only when the mix draws it unchanged.
    gridctl_set_grid_colour(w, plain(g->mix == R2_COPYPEN ? g->pen.lopnColor : GetSysColor(COLOR_BTNSHADOW)));
}

MW_GRAPHIC *mw_grid_record(HWND window)
{
    return window ? static_cast<MW_GRAPHIC *>(GetPropA(window, PROP_GRID)) : nullptr;
}

WIDGET_REC *mw_grid_column_widget(HWND grid, int column)
{
    return static_cast<WIDGET_REC *>(gridctl_column_pointer(grid, column));
}

int mw_grid_row_count(MW_GRAPHIC *g)
{
    BOX_REC *box = box_of(g);
    // With 5 rows shown and 12 occurrences the control gets 12 rows; an empty grid still gets one.
    return std::max({1, sm_pi_group_grid_rows(static_cast<PI_GROUP *>(g->object)), sm_pi_grid_occurrences(box)});
}

void mw_grid_bind(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    BOX_REC *box = box_of(g);
    int n = std::max(1, sm_pi_grid_visible_columns(box));
    int have = gridctl_columns(w);
    // Columns are added or removed at the right end: going from 5 to 3 removes 4 and 5.
    if (have < n)
        gridctl_insert_columns_after(w, have, n - have);
    else if (have > n)
        gridctl_remove_columns(w, n + 1, have);
    if (sm_pi_grid_visible_columns(box) == 0) {
        /* no member: one placeholder column, as narrow as it goes, and
           nothing selected in it */
        gridctl_delete_selections(w);
        gridctl_column_pointer_remove(w, 1);
        gridctl_set_column_width(w, 1, NARROWEST);
    }
    int first = sm_pi_grid_row_titles(box) == ROW_TITLES_FIRST_COLUMN ? 0 : 1;
    // The cell text code takes a column 0 without a member as row titles, so a pointer left from
    // an earlier layout has to go.
    if (first == 1)
        gridctl_column_pointer_remove(w, 0);
    for (int c = first; c <= n; ++c)
        mw_grid_column_bind(g, w, c, member_at(box, c));
    int titles = sm_pi_grid_row_titles(box);
    if (titles == ROW_TITLES_NONE) {
        gridctl_set_column_width(w, 0, NARROWEST);
    } else if (titles != ROW_TITLES_FIRST_COLUMN) {
        // The title column has room for the digits of the highest row number and one more
        // character: 250 rows at an average of 7 give (3 + 1) * 7 + 5 = 33.
        int digits = 1;
        for (int rows = mw_grid_row_count(g); rows >= 10; rows /= 10)
            ++digits;
        gridctl_set_column_width(w, 0, (digits + 1) * average_width(box_font(g)) + CELL_EXTRA);
    }
}

int mw_grid_height_sync(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    if (gridctl_rows(w) < 1)
        return 0;
    BOX_REC *box = box_of(g);
    bool placeholder = sm_pi_grid_visible_columns(box) == 0;
    // The placeholder column is widened while the heights are measured and narrowed again below.
    if (placeholder)
        gridctl_set_column_width(w, 1, PLACEHOLDER_SYNC);
    if (sm_pi_grid_column_titles(box) != COLUMN_TITLES_NONE)
        gridctl_update_row_height(w, 0);
    else
        gridctl_set_row_height(w, 0, NARROWEST);
    int height = gridctl_update_row_height(w, 1);
    // The height of row 1 also becomes the default height, which the size calculation multiplies
    // by the number of rows.
    if (height != gridctl_default_row_height(w)) {
        gridctl_set_row_height(w, -1, height);
        gridctl_set_default_row_height(w, height);
    }
    if (placeholder)
        gridctl_set_column_width(w, 1, NARROWEST);
    return height;
}

// Spends the grid's length in characters on the columns from left to right. With 15 characters, an
// average of 7 and columns of 10 and 8, the first adds 75 and leaves 5, and the second is cut to 5
// * 7 + 2 = 37. The scroll bar, when present, and column 0 come on top.
int mw_grid_auto_width(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    BOX_REC *box = box_of(g);
    int width = 2;
    if (gridctl_flags(w) & GCF_VSCROLL)
        width = GetSystemMetrics(SM_CXVSCROLL) +
                (sm_prop_get_int(PR_APPLICATION, PR_VRN420_WIDGET_SIZE) == 1 ? 1 : 3);
    width += gridctl_column_width(w, 0);
    int remaining = sm_pi_grid_length(box);
    if (remaining <= 0)
        remaining = sm_pi_group_grid_width_columns(static_cast<PI_GROUP *>(g->object));
    for (int c = 1; c <= gridctl_columns(w) && remaining > 0; ++c) {
        WIDGET_REC *member = mw_grid_column_widget(w, c);
        // A column without a member takes whatever length is left.
        int length = member ? column_length(member) : remaining;
        int average = average_width(member ? column_font(g, member) : box_font(g));
        if (length > remaining) {
            width += remaining * average + CELL_RIGHT_EDGE;
            remaining = 0;
            break;
        }
        width += length * average + CELL_EXTRA;
        remaining -= length;
    }
    // Length left over after the last column still counts, measured in the box font.
    if (remaining > 0)
        width += remaining * average_width(box_font(g));
    return width;
}

void mw_grid_size(MW_GRAPHIC *g)
{
    HWND w = g->grid;
    int width = 0, height = 0;
    sm_pi_group_grid_size(static_cast<PI_GROUP *>(g->object), &width, &height);
    // Width and height are settled separately, so a group that gives only one of them has just the
    // other worked out.
    if (width <= 0)
        width = mw_grid_auto_width(g);
    if (height <= 0) {
        int rows = std::max(1, sm_pi_group_grid_rows(static_cast<PI_GROUP *>(g->object)));
        // Three rows of 18 under a heading of 20 give 3 * 18 + 20 + 3 = 77, before a horizontal
        // scroll bar.
        height = rows * gridctl_default_row_height(w) + gridctl_row_height(w, 0) + 3;
        if (gridctl_flags(w) & GCF_HSCROLL)
            height += GetSystemMetrics(SM_CYHSCROLL);
        /* no taller than the lines its frame spans: what lies below it
           stays uncovered, the rows scroll */
        int lines = sm_pi_grid_extent_rows(box_of(g));
        // With a frame of 4 lines and cells 17 high, a height of 77 is cut to 68. A cell height
        // not yet measured sets no limit.
        if (lines > 0 && g->screen->cell_height > 0)
            height = std::min(height, lines * g->screen->cell_height);
    }
    RECT r{};
    GetWindowRect(w, &r);
    // The window is touched only when its size really differs.
    if (r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    g->width = width;
    g->height = height;
}

extern "C" {

int sm_mw_grid_create(PI_GROUP *group)
{
    MW_GRAPHIC *g = mw_graphic_of_group(group);
    if (!g || !g->screen || !g->screen->window)
        return PI_NO_RECORD;
    BOX_REC *box = box_of(g);
    GRIDCTL_CREATE c{};
    c.flags = GCF_ALWAYS;
    const GRID_EXT *settings = grid_ext_of(box);
    if (settings && settings->hor_scroll_bar)
        c.flags |= GCF_HSCROLL;
    if (settings && settings->vert_scroll_bar)
        c.flags |= GCF_VSCROLL;
    c.separators = (settings && settings->row_separators ? GCS_ROWS : 0) |
                   (settings && settings->column_separators ? GCS_COLUMNS : 0);
    if (c.separators)
        c.flags |= GCF_SEPARATORS;
    int titles = sm_pi_grid_row_titles(box);
    // Titles taken from the first column need no flag here: column 0 is then bound to a member.
    if (titles != ROW_TITLES_NONE && titles != ROW_TITLES_FIRST_COLUMN)
        c.flags |= GCF_ROW_TITLES;
    if (sm_pi_grid_column_titles(box) == 1)
        c.flags |= GCF_COLUMN_TITLES;
    else if (sm_pi_grid_column_titles(box) == COLUMN_TITLES_ALL)
        c.flags |= GCF_COLUMN_TITLES_ALL;
    // This setting replaces the row and column bits instead of adding to them; the separator flag
    // stays as decided above.
    if (sm_prop_get_int(PR_APPLICATION, PR_QOR70_GRID_ROWSEP_IN_CELL) == 1)
        c.separators = GCS_IN_CELL;
    c.visible_rows = std::max(1, sm_pi_group_grid_rows(group));
    c.columns = std::max(1, sm_pi_grid_visible_columns(box));
    int width = g->width, height = g->height;
    // A provisional size, enough to create the window; mw_grid_size puts the final one in place.
    if (width <= 0)
        width = std::max(1, sm_pi_grid_length(box)) * DEFAULT_WIDTH_PER_CHAR;
    if (height <= 0)
        height = DEFAULT_HEIGHT;
    // The window is created hidden and placed relative to the screen's scroll offsets. The
    // creation record is a local, passed by address for the duration of this call.
    HWND w = CreateWindowExA(0, GRIDCTL_CLASS, "",
                             WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                             g->x - g->screen->horizontal_offset, g->y - g->screen->vertical_offset, width, height,
                             g->screen->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(MW_GRID_CONTROL_ID)),
                             mw_state().instance, &c);
    if (!w)
        return PI_NO_RECORD;
    // The hook's answer is kept in the control's flags, which decide further down whether the hook
    // hears of the finished grid.
    if (hooked(w))
        gridctl_set_flags(w, gridctl_flags(w) | GCF_HOOKED);
    g->grid = w;
    // The property is set before the window procedure is replaced, so the record can be found from
    // the first message that arrives there.
    SetPropA(w, PROP_GRID, g);
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
    // The control's own procedure is kept from the first grid and serves later ones too;
    // mw_grid_class_proc passes messages on to it.
    if (!g_class_proc)
        g_class_proc = proc;
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sm_mw_grid_wndproc));
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_GRID_MADE, static_cast<int>(reinterpret_cast<intptr_t>(w)), group);
    /* the columns' tool tips, not while the screen is designed */
    SCREEN_REC *owner = g->screen->owner ? sm_pi_screen_object(g->screen->owner) : nullptr;
    if (mw_state().tooltip && !(owner && sm_pi_screen_in_design(owner)))
        SendMessageA(w, GCM_TOOLTIP_WINDOW, reinterpret_cast<WPARAM>(mw_state().tooltip), 0);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(box_font(g)), FALSE);
    // Column 0 counts as fixed too, so 2 frozen columns make 3.
    gridctl_set_fixed_columns(w, sm_pi_grid_frozen_columns(box) + 1);
    // The rows must exist before the next two steps: binding spreads attributes over them, and the
    // height step gives up when there are none.
    gridctl_set_rows(w, mw_grid_row_count(g));
    mw_grid_bind(g);
    mw_grid_height_sync(g);
    mw_grid_size(g);
    mw_grid_colours_set(g);
    if (auto hook = mw_state().widget_hook; hook && (gridctl_flags(w) & GCF_HOOKED))
        hook(HOOK_GRID_MADE, static_cast<int>(reinterpret_cast<intptr_t>(w)), g);
    // Shown only now, so the unfinished layout is not seen; SW_SHOWNA leaves the activation where
    // it is.
    if (!sm_pi_group_is_hidden(group))
        ShowWindow(w, SW_SHOWNA);
    return PI_OK;
}

// Repeats the layout steps of creation in the same order, for a changed number of occurrences or
// columns. Colours and frozen columns are left as they are.
int sm_mw_grid_relayout(MW_GRAPHIC *g)
{
    if (!g || !g->grid)
        return PI_NO_RECORD;
    gridctl_set_rows(g->grid, mw_grid_row_count(g));
    mw_grid_bind(g);
    mw_grid_height_sync(g);
    mw_grid_size(g);
    InvalidateRect(g->grid, nullptr, TRUE);
    return PI_OK;
}

int sm_mw_grid_frozen_columns(MW_GRAPHIC *g)
{
    if (!g || !g->grid)
        return PI_NO_RECORD;
    gridctl_set_fixed_columns(g->grid, sm_pi_grid_frozen_columns(box_of(g)) + 1);
    return PI_OK;
}

} // extern "C"

void mw_grid_destroy(MW_GRAPHIC *g)
{
    if (!g || !g->grid)
        return;
    HWND w = g->grid;
    // The link is cleared first, so a relayout or second destroy called during the teardown finds
    // no grid and returns.
    g->grid = nullptr;
    // Editing ends while the window still has its property, so the record can still be found from
    // it.
    gridctl_end_edit(w);
    RemovePropA(w, PROP_GRID);
    DestroyWindow(w);
}

// Until a first grid has supplied the control's procedure, messages get the system's default
// handling.
LRESULT mw_grid_class_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return g_class_proc ? CallWindowProcA(g_class_proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

