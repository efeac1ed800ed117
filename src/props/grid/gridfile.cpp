/*
 * gridfile.cpp - grids in screen files: the settings item and the member
 * columns of a grid's box record, read into the grid's record and written
 * back from it. Decks are the model's own.
 */
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

/* The screen reader's result for memory running out. */
enum { READ_NO_MEMORY = -5 };
/* Member columns a record lists at most. */
constexpr int MEMBERS_WRITTEN = 256;

bool is_grid(const BOX_REC *b) { return (b->box_flags & BX_GRID) && !(b->box_flags & BX_CONTAINER); }

} // namespace

int grid_area_read(BOX_REC *box, const uint16_t *members, int count, const unsigned char *rest, int rest_length)
{
    (void)rest, (void)rest_length;
    if (!is_grid(box))
        return 0;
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

int grid_area_write(BOX_REC *box, unsigned char *item, uint16_t *members, int *count)
{
    GRID_EXT *g = is_grid(box) ? grid_ext_of(box) : nullptr;
    if (!g)
        return 0;
    *count = 0;
    for (GRID_COLUMN *c = g->columns; c && *count < MEMBERS_WRITTEN; c = c->next)
        members[(*count)++] = static_cast<uint16_t>(c->widget->elements[0].field_no - 1);
    grid_settings_encode(g, item);
    return GRID_EDIT_LENGTH;
}
