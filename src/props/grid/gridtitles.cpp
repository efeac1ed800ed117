/*
 * gridtitles.cpp - the texts around a grid's data cells: row titles
 * (numbers or the title column's values) and column headings (numbers,
 * letters or the members' titles), each as wide as its cell.
 */
#include <cstdio>
#include <cstring>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

enum { ROW_NUMBERS = 1, ROW_TITLE_COLUMN = 2 };
enum { HEAD_NUMBERS = 1, HEAD_LETTERS = 2, HEAD_TITLES = 3 };
enum { COLUMN_TITLE_EDIT = 92 };
/* Row numbers keep their last five digits. */
constexpr long ROW_NUMBER_MODULO = 100000;

/* Copies at most width characters of text, blank-padded to width. */
void fit(char *out, const char *text, int width)
{
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    for (int i = 0; i < width; ++i)
        out[i] = i < n ? text[i] : ' ';
    out[width] = '\0';
}

/* Centres text in a field of width blanks. */
void centre(char *out, const char *text, int width)
{
    int n = static_cast<int>(std::strlen(text));
    if (n > width)
        n = width;
    int start = (width - n) / 2;
    std::memset(out, ' ', static_cast<size_t>(width));
    std::memcpy(out + start, text, static_cast<size_t>(n));
    out[width] = '\0';
}

/* A, B ... Z, AA, AB ...; at most width letters, the leading ones kept. */
void letters(char *out, int n, int width)
{
    char rev[16];
    int k = 0;
    while (n > 0 && k < static_cast<int>(sizeof rev)) {
        rev[k++] = static_cast<char>('A' + (n - 1) % 26);
        n = (n - 1) / 26;
    }
    int shown = k < width ? k : width;
    for (int i = 0; i < shown; ++i)
        out[i] = rev[k - 1 - i];
    out[shown] = '\0';
}

} // namespace

const char *grid_column_title(WIDGET_REC *widget)
{
    if (!widget)
        return nullptr;
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(widget), COLUMN_TITLE_EDIT, &length);
    return p && length > 0 ? reinterpret_cast<const char *>(p) : nullptr;
}

int grid_row_title_text(BOX_REC *grid, int occurrence, char *buffer)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || occurrence < 0 || (occurrence > g->max_occ && occurrence > g->rows))
        return -1;
    if (occurrence == 0 && !g->column_titles)
        return 0;
    int width = g->title_width;
    if (width <= 0)
        return -1;
    if (!buffer)
        return width;
    if (occurrence == 0) {
        fit(buffer, "", width);
        return width;
    }
    if (g->row_titles == ROW_NUMBERS) {
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(occurrence) % ROW_NUMBER_MODULO);
        /* right-aligned in the width; a narrower width keeps the leading digits */
        int pad = width > n ? width - n : 0;
        std::memset(buffer, ' ', static_cast<size_t>(pad));
        fit(buffer + pad, digits, width - pad);
        return width;
    }
    const char *value = nullptr;
    if (g->row_titles == ROW_TITLE_COLUMN && g->columns) {
        WIDGET_REC *w = g->columns->widget;
        if (occurrence <= widget_num_occurs(w))
            value = sm_o_fptr(w->elements[0].field_no, occurrence);
    }
    fit(buffer, value, width);
    return width;
}

int grid_column_heading_text(BOX_REC *grid, int n, char *buffer)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || n < 0)
        return -1;
    if (n == 0) {
        if (g->column_titles == HEAD_TITLES && g->row_titles == ROW_TITLE_COLUMN && g->columns) {
            WIDGET_REC *w = g->columns->widget;
            int width = w->elem_length;
            if (buffer) {
                const char *t = grid_column_title(w);
                centre(buffer, t ? t : "", width);
            }
            return width;
        }
        return grid_row_title_text(grid, 0, buffer);
    }
    if (g->column_titles < HEAD_NUMBERS || g->column_titles > HEAD_TITLES)
        return -1;
    WIDGET_REC *w = grid_column_visible_at(grid, n);
    if (!w)
        return -1;
    int width = w->elem_length;
    if (!buffer)
        return width;
    char text[GRID_MAP_SIZE + 1];
    if (g->column_titles == HEAD_NUMBERS) {
        std::snprintf(text, sizeof text, "%-d", width > 0 ? n % (width * 10) : n);
    } else if (g->column_titles == HEAD_LETTERS) {
        letters(text, n, width);
    } else {
        const char *t = grid_column_title(w);
        std::snprintf(text, sizeof text, "%s", t ? t : "");
    }
    centre(buffer, text, width);
    return width;
}
