/*
 * entryinstall.cpp - data entry made reachable from the layers that call
 * it: the dialogs' key reader, QPL's cursor builtins, and the cursor's
 * data offset for the field store.
 */
#include "editmask.h"
#include "edstate.h"
#include "actions.h"
#include "entrycells.h"
#include "inputstate.h"
#include "menukeys.h"
#include "navigate.h"
#include "optkey.h"
#include "korv/executive/charmenu.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keys.h"
#include "korv/executive/modelservices.h"
#include "korv/executive/zoom.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "maskref.h"

/* Data offset of the cursor in the cursor element (edit masks mapped). */
int cursor_data_position()
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return 0;
    SHIFT_INFO *sh = widget_shift(e->widget);
    int display = e->widget->cursor_offset + (sh ? sh->offset : 0);
    return field_mask(e->widget, e->flags) ? editmask_data_offset(e, display) : display;
}

void data_entry_install()
{
    cursor_builtins_install();
    filebox_builtins_install();
}

