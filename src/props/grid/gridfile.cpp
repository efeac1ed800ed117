/*
 * gridfile.cpp - grids in screen files: the settings item and the member
 * columns of a grid's box record, read into the grid's record and written
 * back from it. Other area boxes go on to the reader and writer that were
 * installed before.
 */
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

/* The screen reader's result for memory running out. */
enum { READ_NO_MEMORY = -5 };
/* Member columns a record lists at most. */
constexpr int MEMBERS_WRITTEN = 256;

using area_read_fn = int (*)(BOX_REC *, const uint16_t *, int, const unsigned char *, int);
using area_write_fn = int (*)(BOX_REC *, unsigned char *, uint16_t *, int *);

/* The reader and writer of the other area boxes (decks). */
struct GridFileState {
    area_read_fn next_read = nullptr;   /* reader installed before this layer's */
    area_write_fn next_write = nullptr; /* writer installed before this layer's */
};
GridFileState &state()
{
    static GridFileState s;
    return s;
}

bool is_grid(const BOX_REC *b) { return (b->box_flags & BX_GRID) && !(b->box_flags & BX_CONTAINER); }

int area_read(BOX_REC *box, const uint16_t *members, int count, const unsigned char *rest, int rest_length)
{
    if (!is_grid(box))
        return state().next_read ? state().next_read(box, members, count, rest, rest_length) : 0;
    if (!grid_ext_of(box) && grid_ext_create(box) != 0)
        return READ_NO_MEMORY;
    SCREEN_REC *s = box->h.owner;
    for (int i = 0; i < count; ++i) {
        FIELD_REC *e = s && members[i] < s->field_count ? s->fields[members[i]] : nullptr;
        if (e && grid_member_set(box, e->widget, -1) != 0)
            return READ_NO_MEMORY;
    }
    return 0;
}

int area_write(BOX_REC *box, unsigned char *item, uint16_t *members, int *count)
{
    GRID_EXT *g = is_grid(box) ? grid_ext_of(box) : nullptr;
    if (!g)
        return state().next_write ? state().next_write(box, item, members, count) : 0;
    *count = 0;
    for (GRID_COLUMN *c = g->columns; c && *count < MEMBERS_WRITTEN; c = c->next)
        members[(*count)++] = static_cast<uint16_t>(c->widget->elements[0].field_no - 1);
    grid_settings_encode(g, item);
    return GRID_EDIT_LENGTH;
}

} // namespace

void grid_file_install()
{
    ModelCells &m = model().cells;
    if (m.box_area_read != area_read) {
        state().next_read = m.box_area_read;
        m.box_area_read = area_read;
    }
    if (m.box_area_write != area_write) {
        state().next_write = m.box_area_write;
        m.box_area_write = area_write;
    }
}
