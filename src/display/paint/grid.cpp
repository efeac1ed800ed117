/*
 * grid.cpp - grids: the frame with column separators, the title row with
 * sort arrows, the title separator, and the rows of the member columns
 * with the current-row stripe. The grid's geometry comes from its owner
 * through the grid-view cell.
 */
#include <algorithm>
#include <cstring>

#include "dispstate.h"
#include "korv/display/compose.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "korv/display/dispcells.h"
#include "paintint.h"
#include "winstack.h"

namespace {
enum {
    LEFT_BAR = 0,
    RIGHT_BAR = 1,
    HTRACK_BAR = 2,
    HTHUMB_BAR = 3,
    UP_ARROW_BAR = 4,
    DOWN_ARROW_BAR = 5,
    VTRACK_BAR = 6,
    VTHUMB_BAR = 7,
};
/* The video file's field indicators: a text going on left or right. */
enum { VC_INDICATORS = 22, IND_LEFT = 1, IND_RIGHT = 2 };
// Null until a grid owner fills it through grid_view_cell; until then grid_paint draws only the
// frame.
grid_view_fn grid_view = nullptr;

void put(int col, int first, int last, unsigned char ch, uint32_t attr)
{
    if (col >= first && col <= last) {
        dlines().compose_chars[col] = ch;
        dlines().compose_attrs[col] = attr;
    }
}

// The fallback string follows the order of the enum above, so both must change together: index 4
// is the up arrow "^", index 7 the vertical thumb "#".
unsigned char bar_char(int i)
{
    const unsigned char *p = video_entry(VC_BARS);
    return p && static_cast<size_t>(i) < video_entry_size(VC_BARS) ? p[i] : "<>-#^v|#"[i];
}

/* Writes text of a cell width from a character, padded with spaces. */
void cell_text(const char *text, int from, int col, int width, int first, int last, uint32_t attr)
{
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    for (int i = 0; i < width; ++i) {
        // Positions past the end of the text become spaces, which also clears what an earlier
        // layer left in the cell.
        int k = from + i;
        put(col + i, first, last, k < n ? static_cast<unsigned char>(text[k]) : ' ', attr);
    }
}
// The fallback string has two characters, so only IND_LEFT and IND_RIGHT may be passed.
unsigned char indicator(int i)
{
    const unsigned char *p = video_entry(VC_INDICATORS);
    return p && static_cast<size_t>(i) < video_entry_size(VC_INDICATORS) && p[i] ? p[i] : "<>"[i - IND_LEFT];
}

/* A cell whose text goes on past either end of what its width shows says
   so at that end: a cut number must not pass for a smaller one. */
void cut_marks(const char *text, int from, int col, int width, int first, int last, uint32_t attr)
{
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    // Trailing spaces are not counted, so a value padded to its full length is not marked as cut.
    // Leading spaces scrolled off are ignored likewise.
    while (n > 0 && text[n - 1] == ' ')
        --n;
    if (width <= 0 || n == 0)
        return;
    bool before = false;
    for (int k = 0; k < from && k < n; ++k)
        before = before || text[k] != ' ';
    if (before)
        put(col, first, last, indicator(IND_LEFT), attr);
    // "12345" from 1 in width 3 shows "234"; the hidden "1" and "5" turn it into "<3>" with the
    // fallback characters. In a cell of width 1 the right mark replaces the left one.
    if (from + width < n)
        put(col + width - 1, first, last, indicator(IND_RIGHT), attr);
}
} // namespace

// Hands out a reference, so the same call serves to install the view function and to read it, as
// the shrinking code does.
grid_view_fn &grid_view_cell() { return grid_view; }

// Paints one display line of a grid. The line's distance from the top edge decides whether it is
// border, title, title separator or data row; each kind fills its cells first and has the
// separators written over them last.
void grid_paint(BOX_REC *grid, int line, int first, int last, int active)
{
    SCREEN_REC *s = grid->h.owner;
    int top = grid->top + s->origin_line, bottom = grid->bottom + s->origin_line;
    int left = grid->left + s->origin_column, right = grid->right + s->origin_column;
    if (line < top || line > bottom || right < first || left > last)
        return;
    BoxChars b = box_chars(grid->line_style);
    // Blank is removed so that a grid with a concealed attribute still shows its frame, titles and
    // gaps.
    uint32_t m = attr_active_map(grid->attribute, active, 1) & ~A_BLANK;
    uint32_t f = m | b.attr;
    box_frame_paint(b, top, left, bottom, right, line, first, last, f, false);
    GRID_VIEW v{};
    // With -1 no row gets the stripe unless the view names a current row, as long as first_row is
    // not negative.
    v.current_row = -1;
    if (!grid_view || !grid_view(grid, &v))
        return;
    /* Where the separators fall is the grid's business: it writes them. */
    auto separators = display_cells().grid_paint_separators;
    auto paint_separators = [&](int ch, uint32_t attr) {
        if (v.column_separators && separators)
            separators(grid, first, last, ch, attr);
    };
    if (line == top || line == bottom) {
        paint_separators(b.c[line == top ? 0 : 4], f);
        // The horizontal bar lies on the bottom border. The end arrows win over the thumb: width 5
        // with thumb 2 gives "<-#->", while a thumb of 0 or 4 is hidden behind an arrow. A width
        // below 2 has no room for both arrows.
        if (line == bottom && v.hbar && v.columns > 0 && v.hbar_width > 1)
            for (int k = 0; k < v.hbar_width; ++k) {
                int ch = k == 0 ? LEFT_BAR : k == v.hbar_width - 1 ? RIGHT_BAR : k == v.hbar_thumb ? HTHUMB_BAR : HTRACK_BAR;
                put(left + v.hbar_left + k, first, last, bar_char(ch), f);
            }
        return;
    }
    int inner = line - top - 1;
    int title_rows = v.titles ? 1 : 0;
    /* The vertical bar runs beside the data rows, where its clicks land. */
    int data_top = title_rows + (v.titles && v.row_separators ? 1 : 0);
    if (v.vbar && last >= right && inner >= data_top) {
        // The bar replaces the right border on the data rows only. With top 2, bottom 10 and
        // data_top 2 there are 10 - 2 - 1 - 2 = 5 of them, with the arrows at k = 0 and k = 4.
        int data_rows = bottom - top - 1 - data_top, k = inner - data_top;
        int ch = k == 0 ? UP_ARROW_BAR : k == data_rows - 1 ? DOWN_ARROW_BAR : k == v.vbar_thumb ? VTHUMB_BAR : VTRACK_BAR;
        put(right, first, last, bar_char(ch), f);
    }
    if (v.titles && v.row_separators && inner == 1) {
        put(left, first, last, b.c[1], f);
        for (int c = left + 1; c < right; ++c)
            put(c, first, last, b.c[6], f);
        put(right, first, last, b.c[3], f);
        paint_separators(b.c[2], f);
        return;
    }
    int x = left + 1;
    // Negative on the title line, which is why the data branch below tests row >= 0 before
    // indexing the elements.
    int row = inner - title_rows - (v.titles && v.row_separators ? 1 : 0);
    bool title_line = v.titles && inner == 0;
    if (v.row_title_width > 0) {
        const char *t = !title_line && v.row_title ? v.row_title(grid, v.first_row + row) : "";
        cell_text(t, 0, x, v.row_title_width, first, last, m);
        x += v.row_title_width;
        put(x++, first, last, ' ', m);
    }
    for (int i = 0; i < v.columns && x < right; ++i) {
        // The last visible column is cut at the right border; columns beyond it end the loop.
        int width = std::min(v.width[i], right - x);
        if (title_line) {
            cell_text(v.title[i], v.first_char[i], x, width, first, last, m);
            // A negative arrow value means none, 1 points up and other values point down. The
            // arrow covers the last cell of the title.
            if (v.arrow[i] >= 0 && width > 0)
                put(x + width - 1, first, last, bar_char(v.arrow[i] == 1 ? UP_ARROW_BAR : DOWN_ARROW_BAR), v.column_separators ? f : m);
        } else if (WIDGET_REC *w = v.member[i]; w && row >= 0 && row < w->elem_count) {
            FIELD_REC *e = &w->elements[row];
            uint32_t a = field_effective_attr(e);
            auto replace = display_cells().text_replace_pending;
            if (s->cur_field == e && s == stack_top() && !(s->flags & SF_DESIGN) && replace && replace(e))
                a = (a & ~static_cast<uint32_t>(option_value(TXT_SELECT_MASK_OPT))) ^
                    static_cast<uint32_t>(option_value(TXT_SELECT_ATTR_OPT));
            // The stripe uses the same options as text about to be replaced, and leaves selected
            // elements in their own look.
            if (v.stripe && v.first_row + row == v.current_row && !(e->flags[2] & FB2_SELECTED))
                a = (a & ~static_cast<uint32_t>(option_value(TXT_SELECT_MASK_OPT))) ^
                    static_cast<uint32_t>(option_value(TXT_SELECT_ATTR_OPT));
            a = attr_active_map(a, active, 1);
            // Concealed cells show pads up to the last character that is not a space, leading
            // spaces included. Cut marks are left out here.
            if (a & A_BLANK) {
                int n = e->text ? static_cast<int>(std::strlen(e->text)) : 0;
                while (n > 0 && e->text[n - 1] == ' ')
                    --n;
                for (int k = 0; k < width; ++k)
                    put(x + k, first, last, k + v.first_char[i] < n ? field_pad_char(e) : ' ', a & ~A_BLANK);
            } else {
                cell_text(e->text, v.first_char[i], x, width, first, last, a);
                cut_marks(e->text, v.first_char[i], x, width, first, last, a);
            }
        } else {
            // A missing member or a row past its elements is still filled with spaces, so nothing
            // painted underneath shows through.
            cell_text("", 0, x, width, first, last, m);
        }
        x += width;
        if (x < right)
            put(x++, first, last, ' ', m);
    }
    for (; x < right; ++x)
        put(x, first, last, ' ', m);
    // Comes last because the loop above left a space in each gap between columns. Here c[9] is the
    // plain vertical of the box style, where the border lines used tees.
    paint_separators(b.c[9], f);
}
