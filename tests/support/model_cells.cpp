/*
 * Stores the model's functions in cells shared by the whole process, writing through the
 * references the accessors return. The two fills set different members, so they can run in either
 * order or alone, and running one again only stores the same pointers. The scanners' window count
 * comes with the first fill, their reference functions with the second.
 */
#include "model_cells.h"

#include "korv/foundation/libcells.h"
#include "korv/foundation/scan.h"
#include "korv/model.h"
#include "korv/model/scanrefs.h"
#include "korv/model/screenstack.h"

void model_foundation_cells_fill()
{
    LibraryCells &l = library_cells();
    l.formlist_open = formlist_open;
    l.screen_read_named = screen_read_named;
    l.cursor_window_position = cursor_window_position;
    scan_cells().wcount = sm_wcount;
}

void model_scan_cells_fill()
{
    ScanCells &c = scan_cells();
    c.parsed_new = scan_ref_context_new;
    c.parsed_free = scan_ref_context_free;
    c.ref_parse = scan_ref_parse;
    c.value_buffer = scan_ref_value;
    c.resolve = scan_ref_resolve;
    c.value_text = scan_ref_text;
    c.release = scan_ref_release;
}
