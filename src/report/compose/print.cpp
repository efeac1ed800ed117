/*
 * print.cpp - report instances as page composition sees them, the Print
 * and End Page statements, and the page numbers of a report-format screen.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rwcompose.h"
#include "korv/model.h"
#include "korv/executive.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/props.h"
#include "rwalloc.h"
#include "rwdef.h"
#include "rwdevice.h"
#include "rwgeom.h"
#include "rwgroup.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

// CELL is the tallest a single printed line gets; CONTENT_ELEMENTS marks a line whose elements are
// laid out with a limit of 0 instead of the line's own count.
enum { CELL = 100, CONTENT_ELEMENTS = 255, VALUE_PAGE_NUMBER = 1, VALUE_MAX = 4096 };

// A given name wins, and only a null one falls back to the statement's text. An empty name finds
// no area and does not fall back.
RW_AREA *area_named(RW_INSTANCE *in, RW_NODE *statement, const char *name)
{
    if (!name)
        name = sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0));
    return name && *name ? sm_rw_area_find(in->areas, name) : nullptr;
}

/* Makes the definition's screen current for field access, and back. */
class CurrentScreen {
  public:
    // With a null screen the current one stays in place; the destructor then puts back the same
    // value.
    explicit CurrentScreen(SCREEN_REC *screen) : saved_(model().current_screen)
    {
        if (screen)
            model().current_screen = screen;
    }
    // Runs on every way out of the scope, so an early return cannot leave the caller on another
    // screen.
    ~CurrentScreen() { model().current_screen = saved_; }
    CurrentScreen(const CurrentScreen &) = delete;
    CurrentScreen &operator=(const CurrentScreen &) = delete;

  private:
    SCREEN_REC *saved_;
};

} // namespace

RW_INSTANCE *sm_rw_instance(RW_HANDLE h) { return rw_handle_object<RW_INSTANCE>(RW_CLASS_INSTANCE, h); }

// Answers 0 on failure, with nothing left allocated.
RW_HANDLE sm_rw_instance_make(SCREEN_REC *screen, RW_NODE *report)
{
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_INSTANCE, sizeof(RW_INSTANCE));
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return 0;
    in->report = report;
    in->self = h;
    // Set before the layout is built, so that the release below also frees a table whose area list
    // could not be made.
    in->owns_layout = 1;
    in->reserved = -1;
    sm_rw_geometry_unset(&in->geometry);
    in->table = sm_rw_area_table_new(screen);
    if (!in->table || sm_rw_area_list_build(in->table, &in->areas) != 0) {
        sm_rw_instance_release(h);
        return 0;
    }
    return h;
}

int sm_rw_instance_relayout(RW_INSTANCE *in, int mode)
{
    /* the mode only changes what a GUI screen looks like */
    if (!in->table || in->table->mode == mode || !sm_rw_layout_gui(in->table->screen))
        return 0;
    RW_REPORT_DEF *d = sm_rw_report_def(in->definition);
    // The layout is shared with the definition, so the definition remakes it and the instance
    // takes the new pointers from there.
    if (d && in->table == d->table) {
        if (sm_rw_report_relayout(in->definition, mode) != 0)
            return 1;
        in->table = d->table;
        in->areas = d->areas;
        return 0;
    }
    // A layout that belongs to neither this instance nor its definition is left as it is.
    if (!in->owns_layout)
        return 0;
    // The new table and list are complete before the old ones are freed, so running out of memory
    // leaves the instance with its old layout.
    RW_AREA_TABLE *table = sm_rw_area_table_new(in->table->screen, mode);
    RW_AREA *areas = nullptr;
    if (!table || sm_rw_area_list_build(table, &areas) != 0) {
        sm_rw_area_table_free(table);
        return 1;
    }
    sm_rw_area_list_free(in->areas);
    sm_rw_area_table_free(in->table);
    in->table = table;
    in->areas = areas;
    return 0;
}

void sm_rw_instance_release(RW_HANDLE h)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    // A borrowed layout stays with its owner; only the instance itself goes.
    if (in->owns_layout) {
        sm_rw_area_list_free(in->areas);
        sm_rw_area_table_free(in->table);
    }
    sm_rw_handle_free(h);
}

void sm_rw_instance_format_set(RW_HANDLE h, RW_NODE *format)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    in->format = format;
    RW_GEOMETRY &g = in->geometry;
    // Cell sizes do not come from the Format, so they are carried across the reset; everything
    // else the previous Format set is dropped.
    int32_t cw = g.cell_width, ch = g.cell_height;
    sm_rw_geometry_unset(&g);
    g.cell_width = cw;
    g.cell_height = ch;
    const char *lines = sm_rw_attr_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0));
    const char *columns = sm_rw_attr_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 1));
    if (lines && *lines) {
        // Lengths are in thousandths of a cell: a text of 60 lines gives a height of 60000, with
        // the unit bits saying cells.
        g.height = std::atoi(lines) * 1000;
        g.units |= RW_UNIT_CELLS << RW_UNIT_SHIFT_HEIGHT;
        g.bottom = 0;
    }
    if (columns && *columns) {
        g.width = std::atoi(columns) * 1000;
        g.units |= RW_UNIT_CELLS << RW_UNIT_SHIFT_WIDTH;
    }
    int orientation = sm_rw_attr_int(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_INT, 1));
    sm_rw_geometry_parse(&g, orientation == 1 ? 1 : -1, sm_rw_attr_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 4)),
                         sm_rw_attr_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 2)), nullptr, nullptr, nullptr);
    // An output context that is already open has to work out its page again from the new geometry.
    if (in->output)
        sm_rw_output_geometry(in->output);
}

// The height returned includes the space before and after, which sm_rw_print_area subtracts again.
// An unknown instance, name or area gives 0 for all three values.
int32_t sm_rw_area_height(RW_HANDLE instance, RW_NODE *statement, const char *name, int32_t *before, int32_t *after)
{
    RW_INSTANCE *in = sm_rw_instance(instance);
    RW_AREA *a = in ? area_named(in, statement, name) : nullptr;
    if (!a) {
        *before = *after = 0;
        return 0;
    }
    *before = a->space_before;
    *after = a->space_after;
    return a->height;
}

// Answers 1 when the instance or its output is gone or a step fails. A missing name or an unknown
// area answers 0, so the run goes on.
int sm_rw_print_area(RW_HANDLE instance, RW_NODE *statement, const char *name)
{
    RW_INSTANCE *in = sm_rw_instance(instance);
    if (!in)
        return 1;
    // The name is resolved here rather than through area_named, because an absent name is passed
    // over silently while an unknown one is reported.
    const char *wanted = name ? name : sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0));
    if (!wanted || !*wanted)
        return 0;
    RW_AREA *a = sm_rw_area_find(in->areas, wanted);
    if (!a) {
        sm_rw_set_context(RW_CTX_NODE, statement);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_AREA_NOT_FOUND));
        return 0;
    }
    RW_HANDLE out = in->output;
    RW_OUTPUT *o = sm_rw_output(out);
    if (!o)
        return 1;
    int rc = sm_rw_area_begin(out, statement, a->space_before);
    int32_t content = a->height - a->space_before - a->space_after;
    bool whole = sm_rw_device_query(o->device, RW_Q_CAP_WHOLE_LINES, nullptr) == 1;
    // Copying and reading values goes through the current screen, so the report-format screen must
    // be current until the last line is done.
    CurrentScreen current(in->table ? in->table->screen : nullptr);
    for (RW_AREA_LINE *l = a->lines; l && rc == 0; l = l->next) {
        // Content of 250 gives lines of 100, 100 and 50; a device that prints whole lines gets 100
        // for each.
        int32_t h = whole ? CELL : std::min<int32_t>(CELL, content);
        content -= CELL;
        int32_t deepest = 0;
        RW_AREA_TABLE *t = in->table;
        int32_t first = sm_rw_line_first(t, l->line);
        // The line's elements are walked twice. This pass finds the lowest bottom edge, so that
        // room for the whole line is asked for before its first item is added.
        for (int32_t i = first; i >= 0; i = sm_rw_element_next_on_line(t, i)) {
            int32_t bottom = 0;
            sm_rw_table_query(t, i, RW_EQ_BOTTOM, &bottom);
            deepest = std::max(deepest, bottom);
        }
        rc = sm_rw_area_room(out, deepest);
        int32_t limit = l->content == CONTENT_ELEMENTS ? 0 : l->content;
        for (int32_t i = first; i >= 0 && rc == 0; i = sm_rw_element_next_on_line(t, i)) {
            // Must come before the widget is laid out, or the item would show the value from
            // before the copy.
            sm_rw_copy_value(t, i);
            RW_ITEM *item = sm_rw_layout_widget(t->elements, i, limit);
            // An element that yields no item is skipped and does not count as a failure.
            if (item) {
                if (t->cell_width > 0)
                    item->cell_width = t->cell_width;
                if (t->cell_height > 0)
                    item->cell_height = t->cell_height;
                /* a group's break value repeated on its later rows */
                int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
                if (field > 0)
                    item->flags |= sm_rw_repeat_marks(instance, field);
                rc = sm_rw_item_add(out, item);
            }
        }
        if (rc == 0)
            rc = sm_rw_line_finish(out, statement, h);
    }
    // Called even after a failed line, so that each area begun is also ended; the earlier failure
    // is kept in the result.
    rc |= sm_rw_area_end(out, statement, a->space_after);
    return rc ? 1 : 0;
}

int sm_rw_copy_source(RW_AREA_TABLE *t, int32_t i)
{
    const RW_ELEMENT &e = t->elements[i];
    auto *w = static_cast<WIDGET_REC *>(e.object);
    // The first element is needed below to work out which occurrence of the source to read.
    if (e.type != RW_ELEM_FIELD || !w || w->h.obj_kind != OBJ_WIDGET || !w->elements)
        return 0;
    RW_WIDGET_SETTINGS s;
    sm_rw_widget_settings_read(&w->h.extensions, &s);
    if (s.value_kind != PV_RW_COPY || !*s.source)
        return 0;
    // A source with an exclamation mark names an object property; without one it is a field name.
    if (!std::strchr(s.source, '!')) {
        int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
        // Occurrences are matched by position: if the widget's first field is 12 and this one is
        // 14, the element is 3 and the source's third occurrence is copied. Anything below 1 falls
        // back to the first.
        int element = field - w->elements[0].field_no + 1;
        int source = sm_e_fldno(s.source, element > 0 ? element : 1);
        return source > 0 ? source : 0;
    }
    // Negated so that an object id cannot be mistaken for a field number.
    int id = sm_prop_id(s.source);
    return id > 0 ? -id : 0;
}

std::string sm_rw_ref_text(int reference)
{
    if (reference > 0) {
        char buffer[VALUE_MAX] = {};
        sm_getfield(buffer, reference);
        return buffer;
    }
    /* an object, such as the page number of the caller's screen */
    const char *text = reference < 0 ? obj_id_getfield(0, -reference, 0) : nullptr;
    // A null result, or reference 0, becomes an empty text, since a std::string must not be built
    // from null.
    return text ? text : "";
}

int sm_rw_ref_store(int reference, const char *text)
{
    if (reference > 0)
        return sm_putfield(reference, text ? text : "");
    return reference < 0 ? obj_id_putfield(0, -reference, 0, text ? text : "") : -1;
}

int sm_rw_copy_value(RW_AREA_TABLE *t, int32_t i)
{
    int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
    int source = field > 0 ? sm_rw_copy_source(t, i) : 0;
    if (source == 0)
        return 0;
    // The source is validated before it is read, so a value its validation changes is the one
    // copied. Object references have no such step.
    if (source > 0)
        sm_fval(source);
    sm_putfield(field, sm_rw_ref_text(source).c_str());
    // The target's validation sees the new value, and its result is what the caller gets.
    return sm_fval(field);
}

// Adds one to each page number field of the table, so it has to run once per page. A field holding
// 7 becomes 8, and an empty one becomes 1.
void sm_rw_page_numbers(RW_AREA_TABLE *t)
{
    if (!t)
        return;
    CurrentScreen current(t->screen);
    for (int32_t i = 0; i < t->count; ++i) {
        int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
        if (field <= 0 || sm_rw_table_query(t, i, RW_EQ_VALUE, nullptr) != VALUE_PAGE_NUMBER)
            continue;
        char text[64] = {};
        sm_getfield(text, field);
        std::snprintf(text, sizeof text, "%d", std::atoi(text) + 1);
        sm_putfield(field, text);
    }
}
