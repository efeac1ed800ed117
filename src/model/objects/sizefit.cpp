/*
 * sizefit.cpp - whether an object is sized to fit its contents: its
 * SIZE_TO_FIT edit holds "1", on the objects that can have it.
 */
#include <cstring>

#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
enum { SIZE_TO_FIT = 102 };
/* Box flag of a grid area. */
constexpr uint32_t BOX_GRID = 0x40;

bool fits(EXT_BLOCK **chain)
{
    edit_item *item = edit_find(chain, SIZE_TO_FIT);
    return item && item[0] > 2 && std::strncmp(reinterpret_cast<const char *>(item + 2), "1", 2) == 0;
}
} // namespace

int obj_size_to_fit(int kind, void *object)
{
    if (!object)
        return 0;
    switch (kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        switch (w->widget_type) {
        case 1:
        case WT_PUSH_BUTTON:
        case 5:
        case 6:
        case 7: return fits(&w->h.extensions);
        default: return 0;
        }
    }
    case OBJ_REGION: return fits(&static_cast<REGION_REC *>(object)->h.extensions);
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(object);
        return (b->box_flags & BOX_GRID) && fits(&b->h.extensions);
    }
    default: return 0;
    }
}
