/* Edits of splitters and panes for the Windows tests. */
#include "splitter_layouts.h"

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/pi/splitter.h"

int layout_name(void *object, const char *name) { return edit_put_text(obj_ext_chain(object), NAMED, name) == 0 ? 0 : -1; }

int layout_nested(PANE_REC *pane, const char *splitter)
{
    return edit_put_indexed(&pane->h.extensions, SPLIT_ED_FORM, SPLIT_FORM_NESTED, splitter, 0) == 0 ? 0 : -1;
}
