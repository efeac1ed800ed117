/* Edits of splitters and panes for the Windows tests. */
#include "splitter_layouts.h"

#include <cstdint>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/pi/splitter.h"

int layout_name(void *object, const char *name) { return edit_put_text(obj_ext_chain(object), NAMED, name) == 0 ? 0 : -1; }

int layout_nested(PANE_REC *pane, const char *splitter)
{
    // The name goes into the pane's own extension chain, and any failure of the edit becomes -1.
    return edit_put_indexed(&pane->h.extensions, SPLIT_ED_FORM, SPLIT_FORM_NESTED, splitter, 0) == 0 ? 0 : -1;
}

int layout_pixel_rect(void *object, int left, int top, int right, int bottom)
{
    // The block holds its head and four 32-bit edges. An existing block is reused, so a second
    // call replaces the rectangle.
    EXT_BLOCK *b = ext_block_get_or_add(object, SPLIT_EXT_PIXEL_RECT, EXT_HEAD + 4 * sizeof(int32_t));
    if (!b)
        return -1;
    int32_t *rect = ext_data<int32_t>(b);
    rect[0] = left;
    rect[1] = top;
    rect[2] = right;
    rect[3] = bottom;
    return 0;
}
