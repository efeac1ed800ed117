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
#include "korv/model/syncgroups.h"
#include "korv/executive/winselect.h"
#include "korv/winstack/wopen.h"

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
const char ZOOM_ROWS[] = "zoomrows";

struct Column {
    WIDGET_REC *source; /* the array of the underlying screen the column shows */
    WIDGET_REC *copy;   /* the column on the zoom window */
};

/* Where the cursor stands in terms of the underlying screen's arrays. */
struct ArrayPosition {
    WIDGET_REC *array = nullptr; /* on the underlying screen */
    int occurrence = 1;
    int offset = 0;
};

/* One zoom window and what it shows. The ring's items are its arrays:
   a window holds an item when one of its columns shows that array. */
struct ZOOM_INFO {
    SCREEN_REC *window;          /* the zoom window */
    SCREEN_REC *underlying;      /* the screen that was zoomed */
    std::vector<Column> columns; /* left to right */
    int zoomed;                  /* index of the zoomed array's column */
    ArrayPosition saved;         /* where the cursor was when the window was last left */
    WIDGET_REC *lent = nullptr;  /* a widget that is no array, given an array block for the zoom */
};

struct ZoomState {
    std::vector<ZOOM_INFO> levels; /* in the order they were opened */
    int top = -1;                  /* the level whose window is the top zoom window */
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

/* The level whose window is the screen; -1 for none. */
int level_of(const SCREEN_REC *s)
{
    const std::vector<ZOOM_INFO> &levels = state().levels;
    for (size_t i = 0; s && i < levels.size(); ++i)
        if (levels[i].window == s)
            return static_cast<int>(i);
    return -1;
}

/* The column of a level that shows an array of the underlying screen. */
WIDGET_REC *column_for(const ZOOM_INFO &level, WIDGET_REC *array)
{
    for (const Column &c : level.columns)
        if (c.source == array)
            return c.copy;
    return nullptr;
}

/* The array of the underlying screen a zoom column shows; any other
   widget is itself. */
WIDGET_REC *array_below(WIDGET_REC *w)
{
    for (const ZOOM_INFO &level : state().levels)
        for (const Column &c : level.columns)
            if (c.copy == w)
                return c.source;
    return w;
}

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

/* The zoom windows and the arrays below them brought into agreement, the
   current screen holding the newer data: what was typed in the current
   zoom window goes down to the arrays, and every other zoom window shows
   the arrays again (all of them when the underlying screen is current). */
void zoom_sync()
{
    ZoomState &z = state();
    int at = level_of(current());
    if (at >= 0)
        for (const Column &c : z.levels[static_cast<size_t>(at)].columns)
            write_back(c);
    for (size_t i = 0; i < z.levels.size(); ++i)
        if (static_cast<int>(i) != at)
            for (const Column &c : z.levels[i].columns)
                reload(c);
}

/* The cursor's position in a level's window, in array terms; the saved
   one when the cursor is not on a column. */
ArrayPosition position_in(const ZOOM_INFO &level)
{
    ArrayPosition at = level.saved;
    if (!at.array)
        at.array = level.columns[static_cast<size_t>(level.zoomed)].source;
    SCREEN_REC *s = level.window;
    if (current() == s && s->cur_field && column_for(level, array_below(s->cur_field->widget))) {
        at.array = array_below(s->cur_field->widget);
        at.occurrence = std::max(sm_occur_no(), 1);
        at.offset = sm_sh_off();
    }
    return at;
}

/* Brings a level's window up as the top zoom window, the cursor on the
   column of the array at the occurrence and offset. */
void activate(int index, const ArrayPosition &at)
{
    ZoomState &z = state();
    ZOOM_INFO &level = z.levels[static_cast<size_t>(index)];
    if (z.top >= 0 && z.top != index) {
        ZOOM_INFO &left = z.levels[static_cast<size_t>(z.top)];
        left.saved = position_in(left);
    }
    if (window_state().display_top != level.window) {
        /* Only the order of the windows changes: no entry or exit. */
        int &quiet = window_state().no_select_processing;
        int was = quiet;
        quiet = 1;
        wselect_screen(level.window);
        quiet = was;
    }
    z.top = index;
    if (current() != level.window)
        screen_make_current(level.window);
    level.window->flags |= SF_FULL_REPAINT;
    WIDGET_REC *column = column_for(level, at.array);
    if (column && column->elements)
        sm_o_off_gofield(column->elements[0].field_no, std::max(at.occurrence, 1), at.offset);
}

/* The level whose window holds the array: the top one, else the next one
   down the window stack; -1 when none does. */
int level_holding(WIDGET_REC *array, int except = -1)
{
    ZoomState &z = state();
    if (z.top >= 0 && z.top != except && column_for(z.levels[static_cast<size_t>(z.top)], array))
        return z.top;
    SCREEN_REC *from = z.top >= 0 ? z.levels[static_cast<size_t>(z.top)].window : nullptr;
    for (SCREEN_REC *w = from ? from->below : nullptr; w; w = w->below) {
        int i = level_of(w);
        if (i < 0)
            break;
        if (i != except && column_for(z.levels[static_cast<size_t>(i)], array))
            return i;
    }
    return -1;
}

/* A shiftable widget that is no array zooms as an array of its elements:
   an array block for the time of the zoom, every element an occurrence. */
bool array_block_lend(WIDGET_REC *w)
{
    if (widget_array(w) || !widget_shift(w))
        return false;
    ARRAY_INFO *info = array_info_attach(w, w->elem_count, 0, 0);
    if (!info)
        return false;
    info->held_count = static_cast<uint32_t>(w->elem_count);
    return true;
}

void array_block_return(WIDGET_REC *w)
{
    ext_block_detach(w, EXT_ARRAY, 1);
    w->array_info = nullptr;
}

/* Closes the top zoom window; the level whose window then stands on top
   becomes the top level. */
void top_close()
{
    ZoomState &z = state();
    if (z.levels.empty())
        return;
    if (z.top < 0 || z.top >= static_cast<int>(z.levels.size()))
        z.top = static_cast<int>(z.levels.size()) - 1;
    zoom_sync();
    ZOOM_INFO level = z.levels[static_cast<size_t>(z.top)];
    z.levels.erase(z.levels.begin() + z.top);
    if (current() != level.window)
        screen_make_current(level.window);
    level.window->flags &= ~uint32_t{SF_ZOOM_WINDOW};
    window_close();
    if (level.lent)
        array_block_return(level.lent);
    z.top = level_of(current());
    if (z.top < 0 && !z.levels.empty())
        z.top = static_cast<int>(z.levels.size()) - 1;
    if (z.levels.empty()) {
        z.suspended = false;
        if (level.underlying)
            level.underlying->flags &= ~uint32_t{SF_ZOOMED};
    }
}

/* The cursor on the underlying screen at a position. */
void underlying_goto(const ArrayPosition &at, SCREEN_REC *underlying)
{
    if (current() == underlying && at.array && at.array->elements)
        sm_o_off_gofield(at.array->elements[0].field_no, std::max(at.occurrence, 1), at.offset);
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
    int from_level = level_of(under);
    SCREEN_REC *underlying = from_level >= 0 ? z.levels[static_cast<size_t>(from_level)].underlying : under;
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
    ZOOM_INFO level{win, underlying, {}, 0, {}};
    std::vector<WIDGET_REC *> cloned;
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
        level.columns.push_back(Column{array_below(source), copy});
        cloned.push_back(source);
        column += length + 1;
    }
    if (WIDGET_REC *close = screen_widget_of(win, button)) {
        widget_field_modify(close, FD_LINE, l.button_line);
        widget_field_modify(close, FD_COLM, std::max(l.width - BUTTON_FROM_END, 1));
    }
    win->lines = static_cast<uint8_t>(l.lines);
    win->columns = static_cast<uint8_t>(l.width);
    screen_fields_rebuild(win);
    /* Columns of arrays that scroll together scroll together here too. */
    SYNC_REC *together = (l.kind & KIND_RING) && level.columns.size() > 1 ? sync_group_new_named(win, ZOOM_ROWS)
                                                                            : nullptr;
    for (size_t i = 0; i < level.columns.size(); ++i) {
        const Column &c = level.columns[i];
        ARRAY_INFO *from = widget_array(cloned[i]);
        ARRAY_INFO *to = widget_array(c.copy);
        if (!from || !to)
            continue;
        if (together)
            sync_group_add_array(together, c.copy);
        int first = std::max(1, std::min(from->first_shown, to->maximum - l.rows + 1));
        screen_fldno_scroll_position(win, c.copy->elements[0].field_no, first, 0);
    }
    win->flags |= SF_ZOOM_WINDOW | SF_FULL_REPAINT;
    if (!(under->flags & SF_ZOOM_WINDOW))
        under->flags |= SF_ZOOMED;
    sm_viewport(win->origin_line, win->origin_column, l.lines, l.width, 0, 0);
    for (const Column &c : level.columns)
        reload(c);
    if (from_level >= 0)
        z.levels[static_cast<size_t>(from_level)].saved = position_in(z.levels[static_cast<size_t>(from_level)]);
    z.levels.push_back(level);
    z.top = static_cast<int>(z.levels.size()) - 1;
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
    if (ext_block_find(w->h.extensions, EXT_GROUP_MEMBER_TAG))
        return NOT_ZOOMED;
    ZoomState &z = state();
    if (!widget_array(w)) {
        if (level_of(s) >= 0 || !array_block_lend(w))
            return NOT_ZOOMED;
        int r = open_new(e, std::max(occurrence, 1), sm_sh_off());
        if (r == ZOOMED)
            z.levels.back().lent = w;
        else
            array_block_return(w);
        return r;
    }
    int offset = sm_sh_off();
    int at = occurrence ? occurrence : sm_occur_no();
    if (int here = level_of(s); here >= 0) {
        ZOOM_INFO &level = z.levels[static_cast<size_t>(here)];
        zoom_sync();
        WIDGET_REC *array = array_below(w);
        ArrayPosition position{array, std::max(at, 1), offset};
        /* A single column goes back to the window of several columns
           below it that shows the same array. */
        if (level.columns.size() == 1) {
            int below = level_of(s->below);
            if (below >= 0 && z.levels[static_cast<size_t>(below)].columns.size() > 1 &&
                column_for(z.levels[static_cast<size_t>(below)], array)) {
                activate(below, position);
                return ZOOMED;
            }
            return NOT_ZOOMED;
        }
        /* A column of several: the window below that shows it alone comes
           up again, else a zoom view of its own opens on it. */
        int holding = level_holding(array, here);
        if (holding >= 0) {
            activate(holding, position);
            return ZOOMED;
        }
    }
    return open_new(e, at, offset);
}

void zoom_leave()
{
    ZoomState &z = state();
    if (z.levels.empty())
        return;
    if (z.top < 0)
        z.top = static_cast<int>(z.levels.size()) - 1;
    ZOOM_INFO &level = z.levels[static_cast<size_t>(z.top)];
    ArrayPosition at = position_in(level);
    SCREEN_REC *underlying = level.underlying;
    top_close();
    int holding = level_holding(at.array);
    if (holding >= 0) {
        activate(holding, at);
        return;
    }
    zoom_close();
    underlying_goto(at, underlying);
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
        top_close();
    return 1;
}

void zoom_close_all() { zoom_close(); }

SCREEN_REC *zoom_windows_skip(SCREEN_REC *screen, int *field, int *occurrence)
{
    ZoomState &z = state();
    int here = level_of(screen);
    if (here < 0 || here != z.top || !screen->cur_field)
        return screen;
    if (screen_fldno_by_name(CLOSE_BUTTON, screen) == screen->cur_field->field_no)
        return screen;
    const ZOOM_INFO &level = z.levels[static_cast<size_t>(here)];
    WIDGET_REC *array = array_below(screen->cur_field->widget);
    if (array != screen->cur_field->widget && array->elements) {
        if (field)
            *field = array->elements[0].field_no;
        if (occurrence)
            *occurrence = elem_occurrence(screen->cur_field);
    }
    return level.underlying ? level.underlying : screen;
}

WIDGET_REC *zoom_base_screen(FIELD_REC *element)
{
    if (!element)
        return nullptr;
    WIDGET_REC *array = array_below(element->widget);
    return array != element->widget ? array : nullptr;
}

WIDGET_REC *zoom_item_field(WIDGET_REC *widget)
{
    ZoomState &z = state();
    if (!widget)
        return nullptr;
    if (z.top >= 0)
        if (WIDGET_REC *column = column_for(z.levels[static_cast<size_t>(z.top)], widget))
            return column;
    for (auto level = z.levels.rbegin(); level != z.levels.rend(); ++level)
        if (WIDGET_REC *column = column_for(*level, widget))
            return column;
    return nullptr;
}

int zoom_suspend()
{
    ZoomState &z = state();
    SCREEN_REC *s = current();
    int here = level_of(s);
    if (here < 0 || here != z.top || !s->cur_field)
        return 0;
    if (s->cur_field->field_no == screen_fldno_by_name(CLOSE_BUTTON, s))
        return 0;
    ZOOM_INFO &level = z.levels[static_cast<size_t>(here)];
    WIDGET_REC *array = array_below(s->cur_field->widget);
    if (!level.underlying || array == s->cur_field->widget || !array->elements)
        return 0;
    ArrayPosition at{array, std::max(sm_occur_no(), 1), sm_sh_off()};
    level.saved = at;
    zoom_sync();
    screen_make_current(level.underlying);
    z.suspended = true;
    z.saved = at;
    underlying_goto(at, level.underlying);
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
    zoom_sync();
    z.suspended = false;
    int holding = level_holding(at.array);
    if (holding < 0) {
        zoom_close();
        return 0;
    }
    activate(holding, at);
    return 1;
}

void zoom_update()
{
    ZoomState &z = state();
    if (!z.suspended && z.top >= 0 && current() == z.levels[static_cast<size_t>(z.top)].window)
        zoom_sync();
}

int zoom_levels() { return static_cast<int>(state().levels.size()); }

void zoom_reset() { state() = ZoomState{}; }
