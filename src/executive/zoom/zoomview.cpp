/*
 * zoomview.cpp - zoom views: a window over the screen whose columns are
 * copies of the zoomed array and the arrays that scroll with it, with as
 * many rows as the display allows. The columns keep their own storage:
 * what is typed there goes back to the arrays below after every edit, and
 * for field processing the screen below is made current at the matching
 * field (suspend), the zoom window current again after it (resume).
 */
#include "korv/executive/zoom.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "execstate.h"
#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/model/screenstack.h"

namespace {
enum { ZM_SH_OPTIONS = 27, ZM_SC_OPTIONS = 28, ZW_BORDSTYLE = 43, ZW_BORDATT = 44, ZM_DISPLAY = 52 };
enum { ZM_1STEP = 1, ZM_SCROLL = 8, ZM_PARALLEL = 16, ZM_MAXIMUM = 54 };
enum { KIND_WIDEN = 1, KIND_MORE = ZM_SCROLL, KIND_RING = ZM_PARALLEL };
/* Columns a zoom window needs beside its columns; the largest extent. */
enum { OVERHEAD = 3, EXTENT_MAX = 254, NO_BORDER = 0xfffe, BORDER_FLAGS = 0x90, BORDER_STYLE_BITS = 0x0f };
/* Lines around the rows: a window that scrolls has a line above them. */
enum { FRAME = 4, GRID_HEIGHT = 5, BUTTON_FROM_END = 10 };
enum : uint32_t { SF_ZOOM_WINDOW = SF_ZOOM, SF_ZOOMED = SF_ZOOM_OVER, SF_NEW_ZOOM = 0x20000, SF_OUTSIDE_CLOSE = 0x1000,
                  SF_FULL_REPAINT = 0x200000 };

enum { SM_FNUM = 32776, NOT_ZOOMED = 0, ZOOMED = 1, BAD_FIELD = -1, NO_ROOM = -3 };
enum { EXT_GROUP_MEMBER_TAG = EXT_GROUP_MEMBER };
/* Edits a column keeps of the widget it copies. */
const int KEPT_EDITS[] = {12, 43, 45, 52, 55, 56, 57, 62, 64, 83, 84, 97, 101};
enum { EDIT_KINDS = 62, KIND_ELEMENTS = 13, KIND_LENGTH = 14, KIND_DROPPED_1 = 15, KIND_DROPPED_2 = 16 };
/* The colour edits of a screen that a zoom window takes over. */
enum { COLOUR_EDIT_A = 84, COLOUR_EDIT_B = 64 };
enum { WT_MULTILINE = 3, WT_LIST = 9 };
const char ZOOM_SCREEN[] = "zoomform";
const char CLOSE_BUTTON[] = "clbutton";

struct Column {
    WIDGET_REC *source; /* the array the column copies */
    WIDGET_REC *copy;   /* the column on the zoom window */
};

/* One zoom level. */
struct ZoomLevel {
    SCREEN_REC *window;          /* the zoom window */
    SCREEN_REC *below;           /* the screen it was opened over */
    std::vector<Column> columns; /* left to right */
    int zoomed;                  /* index of the zoomed array's column */
};

/* Where the cursor stood in array terms when the view was last suspended. */
struct ArrayPosition {
    WIDGET_REC *array = nullptr; /* on the underlying screen */
    int occurrence = 1;
    int offset = 0;
};

struct ZoomState {
    std::vector<ZoomLevel> levels; /* bottom level first */
    bool opening = false;          /* the zoom window itself is being opened */
    ArrayPosition saved;           /* position of the last suspension */
    bool suspended = false;        /* the underlying screen is current */
};

ZoomState &state()
{
    static ZoomState s;
    return s;
}

SCREEN_REC *current() { return model().current_screen; }

void window_close() { sm_close_window(); }

/* The arrays of a ring in field order. */
std::vector<ARRAY_INFO *> ring_of(ARRAY_INFO *info)
{
    std::vector<ARRAY_INFO *> ring;
    ARRAY_INFO *a = info;
    do {
        ring.push_back(a);
        a = a->ring_next;
    } while (a && a != info && ring.size() < 256);
    std::sort(ring.begin(), ring.end(), [](ARRAY_INFO *x, ARRAY_INFO *y) {
        return array_first_elem(x)->field_no < array_first_elem(y)->field_no;
    });
    return ring;
}

int data_length(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    return info ? array_data_length(info) : widget_data_length(w);
}

struct Plan {
    ZoomLayout layout{};
    int narrow = 0;                  /* width before widening */
    std::vector<WIDGET_REC *> shown; /* the arrays shown, left to right */
};

Plan plan_for(FIELD_REC *e, int lines, int columns)
{
    Plan p;
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *info = widget_array(w);
    int option = option_value(ZM_SC_OPTIONS);
    SCREEN_REC *s = current();
    bool in_zoom = s && (s->flags & SF_ZOOM_WINDOW);
    int kind = 0;
    std::vector<ARRAY_INFO *> ring = info ? ring_of(info) : std::vector<ARRAY_INFO *>{};
    if (option && info && info->scroll_increment && info->maximum >= w->elem_count && !in_zoom) {
        if ((option & ZM_PARALLEL) && ring.size() > 1)
            kind = ZM_SCROLL | ZM_PARALLEL;
        else if (info->maximum > w->elem_count)
            kind = ZM_SCROLL;
    }
    if (w->elem_length < data_length(w) && w->elem_length < columns - 4) {
        kind += (option & ZM_1STEP) ? KIND_WIDEN : 0;
        if (!kind)
            kind = option_value(ZM_SH_OPTIONS);
    }
    if (!kind)
        return p;
    auto measure = [&](int *narrow, int *wide) {
        *narrow = *wide = OVERHEAD;
        for (WIDGET_REC *a : p.shown) {
            *narrow += a->elem_length + 1;
            *wide += data_length(a) + 1;
        }
    };
    if ((kind & KIND_RING) && !in_zoom)
        for (ARRAY_INFO *a : ring)
            p.shown.push_back(array_widget(a));
    else
        p.shown = {w};
    int narrow = 0, wide = 0;
    measure(&narrow, &wide);
    if (narrow > columns) {
        kind &= ~KIND_RING;
        p.shown = {w};
        measure(&narrow, &wide);
    }
    if (kind & KIND_RING) {
        if (wide > columns) {
            wide = narrow + data_length(w) - w->elem_length;
        } else {
            kind |= KIND_WIDEN;
            narrow = wide;
        }
    }
    int maximum = info ? info->maximum : w->elem_count;
    ZoomLayout &l = p.layout;
    l.kind = kind;
    l.lines = std::min(lines, maximum + FRAME);
    p.narrow = std::min(columns, narrow);
    l.width = std::min(columns, wide);
    if (l.lines - FRAME < maximum) {
        l.rows = l.lines - FRAME - 1;
        l.first_line = 2;
        l.button_line = l.lines - 2;
    } else {
        l.rows = maximum;
        l.first_line = 1;
        l.button_line = l.rows + 2;
    }
    return p;
}

void available(int *lines, int *columns)
{
    /* 24 by 80 before the display has started */
    *lines = display_lines() > 0 ? display_lines() : 24;
    *columns = display_columns() > 0 ? display_columns() : 80;
    /* The status line is the last one. */
    *lines -= 1;
    if (option_value(ZM_DISPLAY) == ZM_MAXIMUM)
        *lines = *columns = EXTENT_MAX;
}

/* Only the edits that shape how a value is shown and typed go with it. */
/* The zoom window looks like the window it covers: its colour edits. */
void colours_copy(SCREEN_REC *win, SCREEN_REC *under)
{
    for (int type : {COLOUR_EDIT_A, COLOUR_EDIT_B}) {
        int length = 0;
        const edit_item *p = under ? edit_find_len(obj_ext_chain(under), type, &length) : nullptr;
        if (p && length > 0)
            edit_put(obj_ext_chain(win), type, p, static_cast<size_t>(length));
    }
}

void edits_filter(WIDGET_REC *copy, WIDGET_REC *source)
{
    edit_item *items = edits_list_find(&copy->h.extensions);
    if (!items)
        return;
    std::vector<edit_item> kept;
    for (edit_item *p = items; *p; p += *p) {
        int type = p[1];
        if (std::find(std::begin(KEPT_EDITS), std::end(KEPT_EDITS), type) == std::end(KEPT_EDITS))
            continue;
        if (type == EDIT_KINDS && *p > 2) {
            int k = p[2];
            if (k == KIND_DROPPED_1 || k == KIND_DROPPED_2)
                continue;
            bool listish = source->widget_type == WT_LIST || source->widget_type == WT_MULTILINE;
            if (k == KIND_ELEMENTS && !(listish && copy->elem_count != source->elem_count))
                continue;
            if (k == KIND_LENGTH && copy->elem_length != source->elem_length)
                continue;
        }
        kept.insert(kept.end(), p, p + *p);
    }
    kept.push_back(0);
    edit_list_set(&copy->h.extensions, kept.data(), kept.size());
}

std::string occurrence_text(WIDGET_REC *w, int occurrence)
{
    DATA_REF ref{};
    std::string text;
    if (dataref_of_widget(&ref, w, occurrence, DR_READ)) {
        text.assign(static_cast<size_t>(ref.length) + 1, '\0');
        int n = dataref_copy_text(text.data(), &ref);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    dataref_release(&ref, 0);
    return text;
}

/* What was typed in a column goes back into the array it copies; an
   occurrence left alone is not written, so it is not marked changed. */
void write_back(const Column &c)
{
    int count = std::max(widget_num_occurs(c.copy), widget_num_occurs(c.source));
    for (int o = 1; o <= count; ++o) {
        std::string now = occurrence_text(c.copy, o);
        if (now != occurrence_text(c.source, o))
            widget_putfield(c.source, o, now.c_str());
    }
}

/* What field processing may have changed below comes up into a column. */
void reload(const Column &c)
{
    int count = std::max(widget_num_occurs(c.copy), widget_num_occurs(c.source));
    for (int o = 1; o <= count; ++o) {
        std::string below = occurrence_text(c.source, o);
        if (below != occurrence_text(c.copy, o))
            widget_putfield(c.copy, o, below.c_str());
    }
}

/* Top level first: a nested level's columns copy the level below. */
void levels_write_back()
{
    std::vector<ZoomLevel> &levels = state().levels;
    for (auto l = levels.rbegin(); l != levels.rend(); ++l)
        for (const Column &c : l->columns)
            write_back(c);
}

void levels_reload()
{
    for (const ZoomLevel &l : state().levels)
        for (const Column &c : l.columns)
            reload(c);
}

/* The array of the underlying screen that a zoom column shows. */
WIDGET_REC *array_below(WIDGET_REC *w)
{
    std::vector<ZoomLevel> &levels = state().levels;
    for (auto l = levels.rbegin(); l != levels.rend(); ++l)
        for (const Column &c : l->columns)
            if (c.copy == w) {
                w = c.source;
                break;
            }
    return w;
}

/* The top level's column showing an array of the underlying screen; null
   when the top level does not show it. */
WIDGET_REC *column_above(WIDGET_REC *array)
{
    for (const ZoomLevel &l : state().levels) {
        WIDGET_REC *next = nullptr;
        for (const Column &c : l.columns)
            if (c.source == array)
                next = c.copy;
        if (!next)
            return nullptr;
        array = next;
    }
    return array;
}

void level_close(bool move_cursor)
{
    ZoomState &z = state();
    ZoomLevel level = z.levels.back();
    WIDGET_REC *target = level.columns[static_cast<size_t>(level.zoomed)].source;
    int occurrence = 1, offset = 0;
    if (current() == level.window && level.window->cur_field) {
        WIDGET_REC *at = level.window->cur_field->widget;
        for (const Column &c : level.columns)
            if (c.copy == at)
                target = c.source;
        occurrence = sm_occur_no();
        offset = sm_sh_off();
    }
    /* While suspended the arrays below hold the newer data. */
    if (!z.suspended)
        for (const Column &c : level.columns)
            write_back(c);
    z.levels.pop_back();
    if (z.levels.empty())
        z.suspended = false;
    if (current() != level.window)
        screen_make_current(level.window);
    level.window->flags &= ~uint32_t{SF_ZOOM_WINDOW};
    window_close();
    if (z.levels.empty() && level.below)
        level.below->flags &= ~uint32_t{SF_ZOOMED};
    if (move_cursor && current() == level.below && target && target->elements)
        sm_o_off_gofield(target->elements[0].field_no, std::max(occurrence, 1), offset);
}

int open_new(FIELD_REC *e, int occurrence, int offset)
{
    int lines = 0, columns = 0;
    available(&lines, &columns);
    Plan p = plan_for(e, lines, columns);
    const ZoomLayout &l = p.layout;
    if (!l.kind)
        return NOT_ZOOMED;
    SCREEN_REC *under = current();
    ZoomState &z = state();
    z.opening = true;
    int rc = sm_window_open_spec(ZOOM_SCREEN, WOPEN_WINDOW);
    z.opening = false;
    SCREEN_REC *win = current();
    if (rc != 0 || !win || win == under)
        return NO_ROOM;
    int button = screen_fldno_by_name(CLOSE_BUTTON, win);
    if (win->field_count != 1 || button != 1) {
        window_close();
        return NO_ROOM;
    }
    win->flags |= SF_NEW_ZOOM;
    colours_copy(win, under);
    if (int style = option_value(ZW_BORDSTYLE); style != NO_BORDER) {
        win->border_style = static_cast<uint8_t>(BORDER_FLAGS | (style & BORDER_STYLE_BITS));
        win->border_attribute = static_cast<uint32_t>(option_value(ZW_BORDATT));
    }
    ZoomLevel level{win, under, {}, 0};
    int column = 2;
    for (WIDGET_REC *source : p.shown) {
        WIDGET_REC *copy = widget_clone(win, source);
        if (!copy) {
            window_close();
            return NO_ROOM;
        }
        int length = source->elem_length;
        if (l.kind & KIND_WIDEN)
            length = data_length(source);
        else if (source == e->widget)
            length += l.width - p.narrow;
        length = std::max(1, std::min(length, l.width - column - 2));
        widget_field_modify(copy, FD_ASIZE, l.rows);
        widget_field_modify(copy, FD_LINE, l.first_line);
        widget_field_modify(copy, FD_COLM, column);
        if (length != copy->elem_length)
            widget_field_modify(copy, FD_LENG, length);
        edits_filter(copy, source);
        if (source == e->widget)
            level.zoomed = static_cast<int>(level.columns.size());
        level.columns.push_back(Column{source, copy});
        column += length + 1;
    }
    if (WIDGET_REC *close = screen_widget_of(win, button)) {
        widget_field_modify(close, FD_LINE, l.button_line);
        widget_field_modify(close, FD_COLM, std::max(l.width - BUTTON_FROM_END, 1));
    }
    win->lines = static_cast<uint8_t>(l.lines);
    win->columns = static_cast<uint8_t>(l.width);
    screen_fields_rebuild(win);
    for (const Column &c : level.columns) {
        ARRAY_INFO *from = widget_array(c.source);
        ARRAY_INFO *to = widget_array(c.copy);
        if (!from || !to)
            continue;
        int first = std::max(1, std::min(from->first_shown, to->maximum - l.rows + 1));
        screen_fldno_scroll_position(win, c.copy->elements[0].field_no, first, 0);
    }
    win->flags |= SF_ZOOM_WINDOW | SF_FULL_REPAINT;
    if (!(under->flags & SF_ZOOM_WINDOW))
        under->flags |= SF_ZOOMED;
    sm_viewport(win->origin_line, win->origin_column, l.lines, l.width, 0, 0);
    z.levels.push_back(level);
    WIDGET_REC *zoomed = level.columns[static_cast<size_t>(level.zoomed)].copy;
    sm_o_off_gofield(zoomed->elements[0].field_no, std::max(occurrence, 1), offset);
    return ZOOMED;
}
} // namespace

ZoomLayout zoom_layout(FIELD_REC *element, int available_lines, int available_columns)
{
    return element ? plan_for(element, available_lines, available_columns).layout : ZoomLayout{};
}

int zoom_field(int field, int occurrence)
{
    SCREEN_REC *s = current();
    if (!s || field < 1 || field > s->field_count || occurrence < 0 ||
        (occurrence > 1 && occurrence > sm_max_occur(field))) {
        exec_status_message(SM_FNUM);
        return BAD_FIELD;
    }
    if (s->flags & SF_OUTSIDE_CLOSE)
        return NOT_ZOOMED;
    FIELD_REC *e = s->fields[field - 1];
    WIDGET_REC *w = e->widget;
    if (!widget_array(w) || ext_block_find(w->h.extensions, EXT_GROUP_MEMBER_TAG))
        return NOT_ZOOMED;
    int offset = sm_sh_off();
    ZoomState &z = state();
    if ((s->flags & SF_ZOOM_WINDOW) && !z.levels.empty() && z.levels.back().window == s) {
        ZoomLevel &top = z.levels.back();
        if (top.columns.size() == 1) {
            SCREEN_REC *below = top.below;
            if (below && (below->flags & SF_ZOOM_WINDOW) && z.levels.size() > 1 &&
                z.levels[z.levels.size() - 2].columns.size() > 1) {
                level_close(true);
                return ZOOMED;
            }
            return NOT_ZOOMED;
        }
    }
    int r = open_new(e, occurrence ? occurrence : sm_occur_no(), offset);
    return r;
}

void zoom_leave()
{
    if (!state().levels.empty())
        level_close(true);
}

int zoom_close()
{
    ZoomState &z = state();
    if (z.opening)
        return 0;
    if (z.levels.empty()) {
        if (SCREEN_REC *s = current())
            s->flags &= ~uint32_t{SF_ZOOMED};
        return 0;
    }
    while (!z.levels.empty())
        level_close(false);
    return 1;
}

void zoom_close_all() { zoom_close(); }

SCREEN_REC *zoom_windows_skip(SCREEN_REC *screen, int *field, int *occurrence)
{
    ZoomState &z = state();
    bool top_is_zoom = !z.levels.empty() && z.levels.back().window == screen;
    if (!top_is_zoom || !screen->cur_field)
        return screen;
    if (screen_fldno_by_name(CLOSE_BUTTON, screen) == screen->cur_field->field_no)
        return screen;
    WIDGET_REC *at = screen->cur_field->widget;
    for (const Column &c : z.levels.back().columns)
        if (c.copy == at && c.source->elements) {
            if (field)
                *field = c.source->elements[0].field_no;
            if (occurrence)
                *occurrence = elem_occurrence(screen->cur_field);
        }
    return z.levels.front().below ? z.levels.front().below : screen;
}

WIDGET_REC *zoom_base_screen(FIELD_REC *element)
{
    if (!element)
        return nullptr;
    for (const ZoomLevel &level : state().levels)
        for (const Column &c : level.columns)
            if (c.copy == element->widget)
                return c.source;
    return nullptr;
}

WIDGET_REC *zoom_item_field(WIDGET_REC *widget)
{
    const std::vector<ZoomLevel> &levels = state().levels;
    for (auto level = levels.rbegin(); widget && level != levels.rend(); ++level)
        for (const Column &c : level->columns)
            if (c.source == widget)
                return c.copy;
    return nullptr;
}

int zoom_suspend()
{
    ZoomState &z = state();
    SCREEN_REC *s = current();
    if (z.levels.empty() || !s || s != z.levels.back().window || !s->cur_field)
        return 0;
    if (s->cur_field->field_no == screen_fldno_by_name(CLOSE_BUTTON, s))
        return 0;
    SCREEN_REC *under = z.levels.front().below;
    WIDGET_REC *array = array_below(s->cur_field->widget);
    if (!under || array == s->cur_field->widget || !array->elements)
        return 0;
    ArrayPosition at{array, std::max(sm_occur_no(), 1), sm_sh_off()};
    levels_write_back();
    screen_make_current(under);
    z.suspended = true;
    z.saved = at;
    sm_o_off_gofield(array->elements[0].field_no, at.occurrence, at.offset);
    return 1;
}

int zoom_resume()
{
    ZoomState &z = state();
    SCREEN_REC *s = current();
    if (z.levels.empty() || !s || !(s->flags & SF_ZOOMED))
        return 0;
    ArrayPosition at = z.saved;
    if (s->cur_field) {
        at.array = s->cur_field->widget;
        at.occurrence = std::max(sm_occur_no(), 1);
        at.offset = sm_sh_off();
    }
    levels_reload();
    z.suspended = false;
    WIDGET_REC *column = nullptr;
    while (!z.levels.empty() && !(column = column_above(at.array)))
        level_close(false);
    if (!column || !column->elements) {
        zoom_close();
        return 0;
    }
    screen_make_current(z.levels.back().window);
    sm_o_off_gofield(column->elements[0].field_no, at.occurrence, at.offset);
    return 1;
}

void zoom_update()
{
    ZoomState &z = state();
    if (!z.suspended && !z.levels.empty() && current() == z.levels.back().window)
        levels_write_back();
}

int zoom_levels() { return static_cast<int>(state().levels.size()); }

void zoom_reset() { state() = ZoomState{}; }
