#include "model_cells.h"

#include "korv/foundation/libcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/scan.h"
#include "korv/model.h"
#include "korv/model/msgwindow.h"
#include "korv/model/screenstack.h"

void model_foundation_cells_fill()
{
    LibraryCells &l = library_cells();
    l.formlist_open = formlist_open;
    l.screen_read_named = screen_read_named;
    l.cursor_window_position = cursor_window_position;
    scan_cells().wcount = sm_wcount;
    MessageCells &m = message_cells();
    m.window_open = message_window_open;
    m.close_window = message_window_close;
    m.screen_flags = current_screen_flags;
    m.screen_flags_set = current_screen_flags_set;
    m.screen_origin = current_screen_origin;
    m.no_messages = messages_suppressed;
    m.display_resume = display_resume;
}
