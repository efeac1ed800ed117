/*
 * guicells.h - what the report writer takes from a platform layer: its
 * services callback (printer dialogs, pictures, fonts, drivers) and its
 * preview of a report output file's pages. Start-up fills them; neither is
 * there on the character terminal, where the report writer prints and
 * previews by itself.
 */
#ifndef KORV_REPORT_GUICELLS_H
#define KORV_REPORT_GUICELLS_H

struct RW_METAFILE;

using rw_gui_fn = int (*)(int operation, int value, void *data);
/* For RW_PREVIEW_BEGIN the state is the cell that receives the new state. */
using rw_preview_fn = int (*)(int operation, RW_METAFILE *file, void *state);

struct RwGuiCells {
    rw_gui_fn services = nullptr;
    rw_preview_fn preview = nullptr;
};
RwGuiCells &sm_rw_gui_cells();

#endif
