#include "model_cells.h"

#include "korv/foundation/libcells.h"
#include "korv/foundation/scan.h"
#include "korv/model.h"
#include "korv/model/screenstack.h"

void model_foundation_cells_fill()
{
    LibraryCells &l = library_cells();
    l.formlist_open = formlist_open;
    l.screen_read_named = screen_read_named;
    l.cursor_window_position = cursor_window_position;
    scan_cells().wcount = sm_wcount;
}
