/*
 * areas.cpp - the area table (elements by line) and the areas of a
 * report-format screen: from marker boxes, else from "<<" tags.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "rwlayout.h"
#include "rwalloc.h"
#include "rwnode.h"
#include "rwscreen.h"

namespace {

// Lays a screen out once into elements indexed by line, then groups those lines into named areas
// that a report statement can print. sm_rw_area_table_new comes first; sm_rw_area_list_build reads
// the lines through it and trims blank ones, and sm_rw_area_visit hands the elements of a
// statement's area to a callback. Areas hold line numbers, not elements, so a list is only
// meaningful with the table it was built from.
enum { CELL = 100, CONTENT_ELEMENTS = 255 };

/* The area of a name, made in name order when missing. */
RW_AREA *area_get(RW_AREA **list, const char *name)
{
    // link is the pointer to be rewritten, so inserting at the head needs no case of its own.
    // Names stay unique and in strcmp order, which lets sm_rw_area_find stop early.
    RW_AREA **link = list;
    while (*link && std::strcmp((*link)->name, name) < 0)
        link = &(*link)->next;
    if (*link && std::strcmp((*link)->name, name) == 0)
        return *link;
    RW_AREA *a = rw_new<RW_AREA>();
    char *copy = sm_rw_strdup(name);
    if (!a || !copy) {
        sm_rw_free(a);
        sm_rw_free(copy);
        return nullptr;
    }
    a->name = copy;
    a->next = *link;
    *link = a;
    return a;
}

// Appends at the tail: trim and sm_rw_area_visit take an area's lines in the order they were
// added.
int line_add(RW_AREA *a, int32_t line, int32_t content)
{
    RW_AREA_LINE *l = rw_new<RW_AREA_LINE>();
    if (!l)
        return -1;
    l->line = line;
    l->content = content;
    RW_AREA_LINE **tail = &a->lines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = l;
    return 0;
}

// Blank lines at either end become space: contents 0, 0, 255, 0 leave one line, space_before 200
// and space_after 100. Blank lines between content stay. An area of blank lines only is emptied by
// the first loop.
void trim(RW_AREA *a)
{
    while (a->lines && a->lines->content == 0) {
        RW_AREA_LINE *l = a->lines;
        a->lines = l->next;
        sm_rw_free(l);
        a->space_before += CELL;
    }
    RW_AREA_LINE *last_content = nullptr;
    for (RW_AREA_LINE *l = a->lines; l; l = l->next)
        if (l->content != 0)
            last_content = l;
    if (!last_content)
        return;
    for (RW_AREA_LINE *l = last_content->next; l;) {
        RW_AREA_LINE *next = l->next;
        sm_rw_free(l);
        a->space_after += CELL;
        l = next;
    }
    last_content->next = nullptr;
}

int from_markers(RW_AREA_TABLE *t, RW_AREA **list)
{
    int32_t next_line = 0, end = 0;
    for (BOX_REC *m = sm_rw_area_marker_first(t->screen); m; m = sm_rw_area_marker_next(m)) {
        const char *name = sm_rw_area_marker_name(m);
        RW_AREA *a = area_get(list, name ? name : "");
        if (!a)
            return -1;
        int32_t position = 0;
        int32_t line = sm_rw_area_marker_pos(m, RW_MARKER_POSITION, &position);
        // The marker's own line counts only when elements lie on it.
        bool belongs = sm_rw_line_first(t, line) >= 0;
        for (int32_t i = next_line; i < line || (belongs && i == line); ++i) {
            bool content = sm_rw_line_first(t, i) >= 0;
            if (line_add(a, i, content ? CONTENT_ELEMENTS : 0) != 0)
                return -1;
        }
        next_line = line + 1;
        a->height += position - end;
        end = position + CELL;
    }
    return 0;
}

// Only lines with elements are entered. The search runs from the line's last element back, so the
// rightmost element with a tag names the area; a line without a tag goes to the area with the
// empty name.
int from_tags(RW_AREA_TABLE *t, RW_AREA **list)
{
    for (int32_t line = 0; line < t->lines; ++line) {
        int32_t last = sm_rw_line_last(t, line);
        if (last < 0)
            continue;
        std::string name;
        int32_t content = -1;
        for (int32_t i = last; i >= 0; i = sm_rw_element_prev_on_line(t, i)) {
            const char *text = nullptr;
            sm_rw_table_query(t, i, RW_EQ_TEXT, &text);
            const char *tag = text ? std::strstr(text, "<<") : nullptr;
            if (!tag)
                continue;
            tag += 2;
            while (*tag == ' ' || *tag == '\t')
                ++tag;
            // Copied at once, because the text lives in a static string that the next text query
            // overwrites.
            while (*tag && *tag != ' ' && *tag != '\t')
                name += *tag++;
            // The element's end less 2: column 60 and length 12 give 70.
            content = sm_rw_table_query(t, i, RW_EQ_COLUMN, nullptr) +
                      sm_rw_table_query(t, i, RW_EQ_LENGTH, nullptr) - 2;
            break;
        }
        if (content < 0)
            content = sm_rw_table_query(t, last, RW_EQ_COLUMN, nullptr) +
                      sm_rw_table_query(t, last, RW_EQ_LENGTH, nullptr);
        RW_AREA *a = area_get(list, name.c_str());
        if (!a || line_add(a, line, content) != 0)
            return -1;
        a->height += CELL;
    }
    return 0;
}

} // namespace

RW_AREA_TABLE *sm_rw_area_table_new(SCREEN_REC *screen, int mode)
{
    RW_AREA_TABLE *t = rw_new<RW_AREA_TABLE>();
    if (!t)
        return nullptr;
    t->screen = screen;
    t->mode = mode;
    /* a GUI screen's items print in the cells its grid was drawn in */
    if (sm_rw_layout_gui(screen))
        sm_rw_cell_size_get(screen, nullptr, &t->cell_width, &t->cell_height);
    int count = 0;
    t->elements = sm_rw_layout_screen(screen, &count, mode);
    t->count = count;
    // The elements are sorted by line, so the last one tells the count: y 2350 gives 24 lines. An
    // empty screen still gets a table, with 0 lines.
    t->lines = count > 0 ? t->elements[count - 1].y / CELL + 1 : 0;
    if (t->lines > 0) {
        t->first = static_cast<int32_t *>(sm_rw_alloc(sizeof(int32_t) * static_cast<size_t>(t->lines)));
        t->last = static_cast<int32_t *>(sm_rw_alloc(sizeof(int32_t) * static_cast<size_t>(t->lines)));
        if (!t->first || !t->last) {
            sm_rw_area_table_free(t);
            return nullptr;
        }
        // -1 marks a line without elements.
        std::fill(t->first, t->first + t->lines, -1);
        std::fill(t->last, t->last + t->lines, -1);
        for (int32_t i = 0; i < t->count; ++i) {
            int32_t line = t->elements[i].y / CELL;
            if (line < 0 || line >= t->lines)
                continue;
            // The first index is kept and the last overwritten, so the two bound the line's run of
            // elements.
            if (t->first[line] < 0)
                t->first[line] = i;
            t->last[line] = i;
        }
    }
    return t;
}

void sm_rw_area_table_free(RW_AREA_TABLE *t)
{
    if (!t)
        return;
    // The screen is only borrowed and stays with the caller.
    sm_rw_free(t->elements);
    sm_rw_free(t->first);
    sm_rw_free(t->last);
    sm_rw_free(t);
}

int32_t sm_rw_line_first(const RW_AREA_TABLE *t, int32_t line)
{
    return t && line >= 0 && line < t->lines ? t->first[line] : -1;
}

int32_t sm_rw_line_last(const RW_AREA_TABLE *t, int32_t line)
{
    return t && line >= 0 && line < t->lines ? t->last[line] : -1;
}

/* Elements are sorted by line, so a line's elements stand together. */
int32_t sm_rw_element_next_on_line(const RW_AREA_TABLE *t, int32_t index)
{
    if (!t || index < 0 || index >= t->count)
        return -1;
    int32_t last = sm_rw_line_last(t, t->elements[index].y / CELL);
    return last >= 0 && index < last ? index + 1 : -1;
}

int32_t sm_rw_element_prev_on_line(const RW_AREA_TABLE *t, int32_t index)
{
    if (!t || index < 0 || index >= t->count)
        return -1;
    int32_t first = sm_rw_line_first(t, t->elements[index].y / CELL);
    return first >= 0 && index > first ? index - 1 : -1;
}

// The bounds are checked here because sm_rw_element_query indexes the array directly. A bad index
// answers 0 and leaves out untouched.
int32_t sm_rw_table_query(const RW_AREA_TABLE *t, int32_t index, int code, void *out)
{
    return t && index >= 0 && index < t->count ? sm_rw_element_query(t->elements, index, code, out) : 0;
}

int32_t sm_rw_table_lines(const RW_AREA_TABLE *t) { return t ? t->lines : 0; }

int sm_rw_area_visit(RW_AREA_TABLE *t, RW_AREA *areas, const RW_NODE *statement, rw_area_visitor visit,
                     void *data)
{
    if (!t || !visit)
        return 0;
    // A nonzero answer from visit ends the walk and is passed back to the caller.
    auto line_visit = [&](int32_t line) {
        for (int32_t i = sm_rw_line_first(t, line); i >= 0; i = sm_rw_element_next_on_line(t, i))
            if (int rc = visit(t, i, data))
                return rc;
        return 0;
    };
    if (!statement) {
        // Without a statement the whole screen is visited, bottom line first; an area's lines
        // below go in list order.
        for (int32_t line = t->lines - 1; line >= 0; --line)
            if (int rc = line_visit(line))
                return rc;
        return 0;
    }
    /* a statement without an area name prints nothing */
    const char *name = sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0));
    RW_AREA *a = name && *name ? sm_rw_area_find(areas, name) : nullptr;
    for (RW_AREA_LINE *l = a ? a->lines : nullptr; l; l = l->next)
        if (int rc = line_visit(l->line))
            return rc;
    return 0;
}

int sm_rw_area_list_build(RW_AREA_TABLE *t, RW_AREA **out)
{
    *out = nullptr;
    int rc = sm_rw_area_marker_first(t->screen) ? from_markers(t, out) : from_tags(t, out);
    if (rc != 0) {
        sm_rw_area_list_free(*out);
        *out = nullptr;
        return -1;
    }
    // Trimmed only when the list is complete, since several markers or tags may add lines to the
    // same area.
    for (RW_AREA *a = *out; a; a = a->next)
        trim(a);
    return 0;
}

void sm_rw_area_list_free(RW_AREA *list)
{
    while (list) {
        RW_AREA *next = list->next;
        for (RW_AREA_LINE *l = list->lines; l;) {
            RW_AREA_LINE *n = l->next;
            sm_rw_free(l);
            l = n;
        }
        sm_rw_free(list->name);
        sm_rw_free(list);
        list = next;
    }
}

RW_AREA *sm_rw_area_find(RW_AREA *list, const char *name)
{
    for (RW_AREA *a = list; a && name; a = a->next) {
        int c = std::strcmp(a->name, name);
        if (c == 0)
            return a;
        if (c > 0)
            break;
    }
    return nullptr;
}
