/*
 * fsetstate.cpp - the cells of field settings and their installer.
 */
#include "fsetint.h"
#include "korv/model/syncgroups.h"

FieldSetCells &fieldset_cells()
{
    static FieldSetCells cells;
    return cells;
}

void fieldset_state_reset() { fieldset_cells() = FieldSetCells{}; }

namespace {
int asize_for_group(WIDGET_REC *widget, int count) { return widget_field_modify(widget, FD_ASIZE, count); }
} // namespace

void model_fields_install() { sync_cells().widget_asize_set = asize_for_group; }
