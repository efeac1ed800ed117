/*
 * gridcells.cpp - what a grid cell shows: the occurrence's display text
 * of the member a column is bound to, the member's title on the heading
 * row, the row's title in the row-title column; colours from the
 * element's colours, swapped for highlight colours when
 * the occurrence is selected or stands in the striped current row.
 */
#include "gridwidget.h"

#include <cstring>
#include <string>

#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/props/grid.h"
#include "mwcolours.h"
#include "mwfonts.h"

namespace {

enum { CELL_TEXT_MAX = 256 };

/* The shared answers: valid until the next request. */
char g_text[CELL_TEXT_MAX];
GRIDCTL_COLOURS g_colours;

BOX_REC *box_of(MW_GRAPHIC *g) { return sm_pi_group_object(static_cast<PI_GROUP *>(g->object)); }

/* Blanks after a text only pad it to its field; a row title's blanks
   before it align it in its width, which the control does itself. */
const char *answer(std::string text, bool title)
{
    text.erase(text.find_last_not_of(' ') + 1);
    if (title)
        text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    if (text.find_first_not_of(' ') == std::string::npos)
        return nullptr;
    std::strncpy(g_text, text.c_str(), sizeof g_text - 1);
    g_text[sizeof g_text - 1] = '\0';
    return g_text;
}

PI_ELEMENT *first_element(WIDGET_REC *w)
{
    FIELD_REC *f = w ? sm_pi_widget_element(w, 1) : nullptr;
    return f ? sm_pi_element_of_field(f) : nullptr;
}

bool in_design(MW_GRAPHIC *g)
{
    return g->screen && g->screen->owner && sm_pi_screen_in_design(sm_pi_screen_object(g->screen->owner)) != 0;
}

bool colour_of(PI_ELEMENT *e, MW_SCREEN *screen, bool foreground, COLORREF *colour)
{
    const char *fg = nullptr, *bg = nullptr;
    int flags = 0;
    void *inherited = nullptr;
    if (sm_pi_element_colors(e, &fg, &bg, &flags, &inherited) != 0)
        return false;
    const char *spec = foreground ? fg : bg;
    return spec && *spec && sm_mw_color_spec_eval(spec, flags, screen, 1, foreground ? 1 : 0, colour);
}

bool shows_selected(MW_GRAPHIC *g, HWND grid, PI_ELEMENT *e, int row)
{
    if (in_design(g))
        return false;
    if (sm_pi_occ_is_selected(e, row))
        return true;
    return sm_pi_grid_stripe_current_row(box_of(g)) && row == gridctl_current_row(grid);
}

bool shows_focus(HWND grid, WIDGET_REC *w, int row, int column)
{
    if (GetFocus() != grid || !w || w->widget_type != 9)
        return false;
    FIELD_REC *current = sm_pi_current_field();
    if (!current || current->widget != w)
        return false;
    return GetCapture() != grid || (row == gridctl_current_row(grid) && column == gridctl_current_column(grid));
}

} // namespace

extern "C" {

const char *sm_mw_grid_cell_text(HWND grid, int row, int column)
{
    MW_GRAPHIC *g = mw_grid_record(grid);
    if (!g || (row == 0 && column == 0))
        return nullptr;
    BOX_REC *box = box_of(g);
    WIDGET_REC *w = mw_grid_column_widget(grid, column);
    if (column == 0 && !w) {
        char buffer[CELL_TEXT_MAX] = "";
        int width = grid_row_title_text(box, row, nullptr);
        if (width <= 0 || width >= CELL_TEXT_MAX || grid_row_title_text(box, row, buffer) < 0)
            return nullptr;
        return answer(buffer, true);
    }
    if (!w)
        return nullptr;
    if (row == 0) {
        const char *title = grid_column_title(w);
        return title ? answer(title, false) : nullptr;
    }
    FIELD_REC *f = sm_pi_widget_element(w, 1);
    if (!f || row > sm_pi_widget_max_occurrences(w))
        return nullptr;
    const char *text = sm_pi_element_text(PIT_FIELD_OCC, f, row);
    return text ? answer(text, false) : nullptr;
}

GRIDCTL_COLOURS *sm_mw_grid_cell_colors(HWND grid, HDC dc, int row, int column)
{
    (void)dc;
    MW_GRAPHIC *g = mw_grid_record(grid);
    if (!g || (row == 0 && column == 0))
        return nullptr;
    WIDGET_REC *w = mw_grid_column_widget(grid, column);
    bool heading = row == 0 || column == 0;
    if (heading) {
        /* headings keep the control's own raised look in the box font */
        if (!g->font)
            return nullptr;
        g_colours = GRIDCTL_COLOURS{GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), g->font, nullptr, nullptr,
                                    0, 0};
        return &g_colours;
    }
    if (!w) {
        COLORREF window = GetSysColor(COLOR_WINDOW);
        g_colours = GRIDCTL_COLOURS{window, window, g->font, nullptr, nullptr, 0, 0};
        return &g_colours;
    }
    PI_ELEMENT *e = first_element(w);
    COLORREF text = 0, back = 0;
    bool has_text = e && colour_of(e, g->screen, true, &text);
    bool has_back = e && colour_of(e, g->screen, false, &back);
    g_colours = GRIDCTL_COLOURS{};
    g_colours.font = e ? sm_mw_widget_font(MW_FONT_OF_ELEMENT, e) : g->font;
    if (e && shows_selected(g, grid, e, row)) {
        /* text and background change places; missing ones take the
           highlight colours */
        COLORREF new_text = has_back ? back : has_text ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_HIGHLIGHTTEXT);
        COLORREF new_back = has_text ? text : has_back ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_HIGHLIGHT);
        text = new_text;
        back = new_back;
    } else {
        if (!has_text)
            text = GetSysColor(COLOR_WINDOWTEXT);
        if (!has_back)
            back = GetSysColor(COLOR_WINDOW);
    }
    g_colours.text = sm_mw_color_rgb(text);
    g_colours.background = sm_mw_color_rgb(back);
    g_colours.focus = shows_focus(grid, w, row, column) ? 1 : 0;
    return &g_colours;
}

} // extern "C"
