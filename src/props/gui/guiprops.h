/*
 * guiprops.h - the GUI family (base 3072): what only a graphical platform
 * layer reads, kept as add-in items of the objects' edit lists, and the
 * application's toolbar, row margin and message-box width.
 */
#ifndef KORV_PROPS_GUIPROPS_H
#define KORV_PROPS_GUIPROPS_H

#include "korv/props.h"

enum { GUI_FAMILY_BASE = 3072 };

/* Run-wide values of the family. */
struct GuiPropState {
    int32_t message_box_width = 240; /* kept for the platform layer */
};
GuiPropState &gui_prop_state();
void gui_prop_state_reset();

extern const NAME_ID_ROW gui_names[];
extern const PROP_KIND_ROW gui_kinds[];

/* Registers the family; 0 or -1. */
int gui_props_register();

#endif
