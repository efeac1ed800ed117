/*
 * screen_builder.cpp - the test screen builder and the screen dump used to
 * compare screens.
 */
#include "screen_builder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "korv/model/build.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/scrfile.h"
#include "smbuffer.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "vomem.h"

// Makes a screen through the model's own constructors, and turns screens into file bytes or a text
// dump so that two can be compared. Each builder method creates its object on the owned screen,
// attaches a name if one is given, and throws when the model reports failure, so a test stops at
// the step that broke. Widgets also extend the field table and refresh the name index. The
// returned object pointers belong to the screen, which the destructor frees unless it was
// released.
ScreenBuilder::ScreenBuilder(int lines, int columns) : screen_(screen_new(lines, columns))
{
    if (!screen_)
        throw std::runtime_error("screen_new");
    screen_->name_index_state = 0;
    screen_->attribute = 7; /* white on black, as a screen file gives it */
}

ScreenBuilder::~ScreenBuilder() { screen_free(screen_); }

// After this the caller must free the screen, and the builder must not be used to add anything
// more, since its methods work on the pointer cleared here.
SCREEN_REC *ScreenBuilder::release()
{
    SCREEN_REC *s = screen_;
    screen_ = nullptr;
    return s;
}

// Replaces the field table with a longer one. Only the table of pointers moves, so the field
// records keep their addresses, but a saved pointer to the table itself goes stale.
void ScreenBuilder::grow_fields(int more)
{
    int old = screen_->field_count;
    size_t bytes = sizeof(FIELD_REC *) * static_cast<size_t>(old + more);
    auto *table = static_cast<FIELD_REC **>(sm_fmalloc(bytes));
    // The new slots stay null until the widget's fields are entered.
    std::memset(table, 0, bytes);
    // An empty screen may have no table to copy from, and memcpy needs valid pointers even for
    // zero bytes.
    if (old)
        std::memcpy(table, screen_->fields, sizeof(FIELD_REC *) * static_cast<size_t>(old));
    sm_ffree(screen_->fields);
    screen_->fields = table;
    screen_->field_count = old + more;
}

// Builds the widget, makes room in the field table, enters its elements there and only then names
// it and indexes it. Entering the fields before growing the table would write past its end.
WIDGET_REC *ScreenBuilder::widget(int row, int column, int length, const char *name, int elements,
                                  int line_step, int column_step)
{
    WIDGET_SPEC spec{};
    spec.elements = elements;
    spec.row = row;
    spec.column = column;
    // The steps mean nothing for a single element, so they are zeroed whatever the caller's
    // defaults are.
    spec.line_step = elements > 1 ? line_step : 0;
    spec.column_step = elements > 1 ? column_step : 0;
    spec.elem_length = length;
    spec.attribute = 7;
    WIDGET_REC *w = widget_build(screen_, spec);
    if (!w)
        throw std::runtime_error("widget_build");
    // Field numbers count from 1 and must be taken before the table grows. With 3 fields present,
    // a widget of 2 elements gets numbers 4 and 5.
    int first = screen_->field_count + 1;
    grow_fields(elements);
    std::vector<int> numbers;
    for (int i = 0; i < elements; ++i)
        numbers.push_back(first + i);
    widget_enter_fields(screen_, w, numbers.data());
    if (name)
        edit(w, NAMED, name);
    // Done for unnamed widgets too, because the field table has changed even when no name was
    // added.
    screen_name_index_build(screen_);
    return w;
}

void ScreenBuilder::edit(void *object, int type, const std::string &text)
{
    if (edit_put_text(obj_ext_chain(object), type, text.c_str()) != 0)
        throw std::runtime_error("edit_put_text");
    // Only a widget's name sets off a rebuild here; names of groups, table views and other objects
    // do not.
    if (obj_kind(object) == OBJ_WIDGET && type == NAMED)
        screen_name_index_build(screen_);
}

// Stores the payload exactly as given: no NUL is added, and the name index is not rebuilt even for
// a name item.
void ScreenBuilder::edit_bytes(void *object, int type, const std::vector<unsigned char> &payload)
{
    if (edit_put(obj_ext_chain(object), type, payload.data(), payload.size()) != 0)
        throw std::runtime_error("edit_put");
}

void ScreenBuilder::option_items(WIDGET_REC *w, const std::vector<std::string> &items)
{
    enum { EDIT_ITEMS = 26, EDIT_SOURCE = 87, SOURCE_ITEMS = 2 };
    // The first byte selects the widget's own items as the source of the list; it is stored before
    // the items themselves.
    const char source[] = {SOURCE_ITEMS, 0, 0};
    if (edit_put(obj_ext_chain(w), EDIT_SOURCE, source, sizeof source) != 0)
        throw std::runtime_error("edit_put");
    // Items are numbered from 1 in the order given, and each is stored with its closing NUL, so
    // "Yes" takes 4 bytes.
    int n = 1;
    for (const std::string &item : items)
        if (edit_put_nth(obj_ext_chain(w), EDIT_ITEMS, n++, item.c_str(), item.size() + 1) != 0)
            throw std::runtime_error("edit_put_nth");
}

GROUP_REC *ScreenBuilder::group(const char *name, std::initializer_list<WIDGET_REC *> members, int flags)
{
    // An initializer list gives only const access, so the members are copied to get the writable
    // array passed on.
    std::vector<WIDGET_REC *> list(members);
    // Flags are cut to their low 8 bits.
    GROUP_REC *g = group_create(screen_, static_cast<uint8_t>(flags), list.data(), static_cast<int>(list.size()));
    if (!g)
        throw std::runtime_error("group_create");
    if (name)
        edit(g, NAMED, name);
    return g;
}

TVIEW_REC *ScreenBuilder::tview(const char *name, std::initializer_list<WIDGET_REC *> members)
{
    std::vector<WIDGET_REC *> list(members);
    TVIEW_REC *t = tview_create(screen_, list.data(), static_cast<int>(list.size()));
    if (!t)
        throw std::runtime_error("tview_create");
    if (name)
        edit(t, NAMED, name);
    return t;
}

REGION_REC *ScreenBuilder::region(int row, int column, const char *text, int attribute)
{
    // The length is taken from the text, so the region is exactly as wide as its string.
    REGION_REC *r = region_new(screen_, row, column, static_cast<int>(std::strlen(text)), attribute, text);
    if (!r)
        throw std::runtime_error("region_new");
    return r;
}

BOX_REC *ScreenBuilder::box(int top, int left, int bottom, int right, int attribute)
{
    BOX_REC *b = box_new(screen_, top, left, bottom, right, attribute);
    if (!b)
        throw std::runtime_error("box_new");
    return b;
}

// Writes the screen to a memory file and reads the whole of it back. A failed write or a short
// read both come out as an empty vector, so a caller can't tell them apart.
std::vector<unsigned char> screen_file_bytes(SCREEN_REC *screen, int options)
{
    QFILE *f = cfile_memory_create();
    if (!f)
        throw std::runtime_error("cfile_memory_create");
    std::vector<unsigned char> bytes;
    if (screen_file_write(screen, f, options) == 0) {
        int32_t size = vofile_size(f);
        bytes.resize(static_cast<size_t>(size));
        // Writing leaves the position after the last byte, so it goes back to the start before
        // reading.
        vofile_seek(f, 0, 0);
        if (size > 0 && vofile_read(f, bytes.data(), size) != size)
            bytes.clear();
    }
    vofile_close(f, 0);
    return bytes;
}

// Finds the screen that was read by comparing the current screen before and after. The result is
// stored even when null is returned, so a test can check the reader's error code.
SCREEN_REC *screen_from_bytes(const std::vector<unsigned char> &bytes, int *result)
{
    QFILE *f = cfile_memory_open(bytes.data(), static_cast<long>(bytes.size()));
    if (!f) {
        if (result)
            *result = -1;
        return nullptr;
    }
    /* Read as a block is loaded without display: opened hidden on the
       window stack (over the current screen, if any), then taken off it. */
    SCREEN_REC *before = model().current_screen;
    // The flag is shared state, so its old value is kept and put back straight after the read,
    // whatever the result.
    WindowState &w = window_state();
    bool hidden = w.loading_hidden;
    w.loading_hidden = true;
    // Opens at 0,0 when a screen is already current, and at -1,-1 when there is none.
    int r = screen_file_read(before ? 0 : -1, before ? 0 : -1, f);
    w.loading_hidden = hidden;
    if (result)
        *result = r;
    SCREEN_REC *s = model().current_screen;
    // The current screen did not change, so nothing was opened and there is nothing to take off or
    // free.
    if (s == before)
        return nullptr;
    // Comes before the error check because a failed read can leave a partly built screen on the
    // stack, which must be off it before it is freed.
    screen_stack_take_off(s);
    if (r != 0) {
        screen_free(s);
        return nullptr;
    }
    return s;
}

namespace {
// The arguments are passed as long, so every conversion in the format must be a long one such as
// %ld or %lx; unused ones are ignored. A line is cut at 159 characters, which is why texts of free
// length are appended without it.
void put(std::string &out, const char *format, long a = 0, long b = 0, long c = 0, long d = 0)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    out += line;
}

void dump_edits(std::string &out, void *object)
{
    const edit_item *items = edits_list_find(obj_ext_chain(object));
    size_t n = edits_list_size(items);
    out += " edits[";
    // Stops one entry short, leaving the last one of the list out of the dump.
    for (size_t i = 0; i + 1 < n; ++i)
        put(out, "%02lx", items[i]);
    out += "]\n";
}
} // namespace

std::string screen_dump(SCREEN_REC *s)
{
    std::string out;
    // The mask keeps only some flag bits, so screens that differ in the others still compare
    // equal.
    put(out, "screen %ldx%ld flags %lx layout %ld", s->lines, s->columns, s->flags & 0xF2000, s->layout_mode);
    put(out, " border %ld/%lx attr %lx", s->border_style, s->border_attribute, s->attribute & 0xFFFF);
    dump_edits(out, s);
    put(out, "fields %ld groups %ld\n", s->field_count, s->group_count);
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e->widget;
        // The widget's own line is written once, when its first element turns up in the field
        // table; the later elements add only their own lines.
        if (e == &w->elements[0]) {
            put(out, "widget n=%ld len=%ld type=%ld bits=%lx", w->elem_count, w->elem_length, w->widget_type,
                w->ext_bits);
            dump_edits(out, w);
            if (GROUP_MEMBER *m = widget_group_member(w))
                put(out, "  member of group %ld share %ld\n", m->group->group_no, m->share);
        }
        put(out, "  elem %ld at %ld,%ld flags ", e->field_no, e->row, e->column);
        // Only the low 4 bits of the last flag byte are compared: bytes 01, 00, 20 and 13 print as
        // 01002003.
        put(out, "%02lx%02lx%02lx%02lx", e->flags[0], e->flags[1], e->flags[2], e->flags[3] & 0x0F);
        put(out, " attr %lx text '", e->base_attribute);
        // Taken by length and not up to a NUL, so the whole data area is compared.
        out += std::string(e->text, static_cast<size_t>(widget_data_length(w))) + "'\n";
    }
    // Starts at 1 and stops below the count, so a count of 3 dumps groups 1 and 2.
    for (int g = 1; g < s->group_count; ++g) {
        GROUP_REC *gr = s->groups[g];
        put(out, "group %ld flags %lx members %ld first %ld", gr->group_no, gr->group_flags & 0x9F,
            gr->member_count, gr->first_member);
        put(out, " last %ld total %ld", gr->last_member, gr->total_occurrences);
        dump_edits(out, gr);
    }
    for (TVIEW_REC *t = screen_tviews(s); t; t = t->next) {
        out += "tview members";
        for (WIDGET_REC *w = t->first_member; w; w = tview_next_member(w, t))
            put(out, " %ld", widget_fldno(w));
        dump_edits(out, t);
    }
    for (REGION_REC *r = s->regions; r; r = r->next) {
        // Generated regions are left out, as runtime boxes are below, so their presence does not
        // make two screens differ.
        if (r->generated)
            continue;
        put(out, "region %ld,%ld len %ld attr %lx '", r->row, r->column, r->length, r->attribute);
        out += std::string(r->text, r->length) + "'";
        dump_edits(out, r);
    }
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (b->box_flags & BX_RUNTIME)
            continue;
        put(out, "box %ld,%ld-%ld,%ld", b->top, b->left, b->bottom, b->right);
        put(out, " flags %lx attr %lx", b->box_flags, b->attribute);
        dump_edits(out, b);
    }
    return out;
}
