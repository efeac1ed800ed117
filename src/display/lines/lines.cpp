/*
 * lines.cpp - the display's buffers and their dirty column ranges: creation,
 * the invalidation calls every model change ends in, and the clears of the
 * physical terminal.
 */
#include "dispstate.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "winstack.h"

namespace {
/* Bytes of the display description record of sm_pinquire(16386). */
enum { DESC_STATUS_LINE = 16, DESC_COLUMNS = 17, DESC_FLAGS = 20, DESC_WS_BITS = 0x90, DESC_SIZE = 32 };
// Filled by display_init, and handed out by display_description_record as this same array. The
// status line index and the column count each go in as one byte, which holds them because the
// geometry is clamped to 254.
unsigned char display_description[DESC_SIZE];
} // namespace

// The state is a function-local static, constructed on the first call, so code that runs during
// static initialisation can already use it. The accessors dgeo, dlines and dterm all reach this
// one instance.
DisplayState &display_state()
{
    static DisplayState s;
    return s;
}

const unsigned char *display_compose_chars() { return dlines().compose_chars; }
const uint32_t *display_compose_attrs() { return dlines().compose_attrs; }
void display_compose_cell_mark(int column, int ch, uint32_t clear, uint32_t toggle)
{
    // A column outside the logical width is dropped here, so a caller may pass unclipped
    // positions.
    if (column < 0 || column >= dgeo().columns)
        return;
    DISPLAY_LINES &l = dlines();
    // A ch of 0 keeps the composed character and changes only its attribute.
    if (ch)
        l.compose_chars[column] = static_cast<unsigned char>(ch);
    // Clearing comes before the exclusive-or, so a bit in both masks ends up set and a bit in
    // toggle alone flips. With 0x17, clear 0x07 and toggle 0x14, the steps give 0x10 and then
    // 0x04.
    l.compose_attrs[column] = (l.compose_attrs[column] & ~clear) ^ toggle;
}
int display_lines() { return dgeo().phys_lines; }
int display_columns() { return dgeo().columns; }
int display_status_line() { return dgeo().status_line; }
void display_stack_changed() { dlines().stack_changed = 1; }
void display_stack_settled() { dlines().stack_changed = 0; }

unsigned char *display_description_record() { return display_description; }

/* Geometry from the video data: lines, columns, the status line's index. */
static void geometry_from_video()
{
    const VIDEO_GEOMETRY &g = video_geometry();
    DisplayGeometry &d = dgeo();
    // The limit of 254 keeps each line index inside the 256-entry arrays and each column below
    // 255, the value that marks a clean line.
    d.phys_lines = std::clamp(g.lines, 0, DISPLAY_CELLS - 2);
    d.status_line = std::clamp(g.usable_lines, 0, DISPLAY_CELLS - 2);
    d.columns = std::clamp(g.columns, 0, DISPLAY_CELLS - 2);
    d.phys_columns = d.columns;
    const unsigned char *sep = video_entry(VC_STATUS_LINE);
    d.separate_status = sep && *sep;
    /* Area attributes would need handlers of their own; the mask is taken
     * as 0 so that such terminals repaint like all others. */
    dterm().supported_mask = static_cast<uint32_t>(g.lmask) & 0xFFFF;
}

void display_init()
{
    DISPLAY_LINES &l = dlines();
    // The background status text is wiped on the first call only; a later call resets the buffers
    // below but keeps that text.
    if (!l.created) {
        std::memset(l.bk_status, 0, sizeof l.bk_status);
        l.created = 1;
    }
    geometry_from_video();
    std::memset(l.compose_chars, ' ', sizeof l.compose_chars);
    std::memset(l.status_chars, ' ', sizeof l.status_chars);
    std::fill(std::begin(l.compose_attrs), std::end(l.compose_attrs), NORMAL_ATTR);
    std::fill(std::begin(l.status_attrs), std::end(l.status_attrs), NORMAL_ATTR);
    // First 255 with last 0 is the clean pair. It lets sm_inval_rect widen a range by plain min
    // and max, with no special case for a clean line.
    std::memset(l.first_dirty, DIRTY_CLEAN, sizeof l.first_dirty);
    std::memset(l.last_dirty, 0, sizeof l.last_dirty);
    l.stack_changed = 1;
    display_description[DESC_STATUS_LINE] = static_cast<unsigned char>(dgeo().status_line);
    display_description[DESC_COLUMNS] = static_cast<unsigned char>(dgeo().phys_columns);
    if (ws_hook_on())
        display_description[DESC_FLAGS] |= DESC_WS_BITS;
}

void sm_inval_rect(int first_line, int first_col, int last_line, int last_col)
{
    const DisplayGeometry &g = dgeo();
    if (last_line < 0 || last_col < 0 || first_line > g.status_line || first_col >= g.columns)
        return;
    first_line = std::max(first_line, 0);
    first_col = std::max(first_col, 0);
    last_line = std::min(last_line, g.status_line);
    last_col = std::min(last_col, g.columns - 1);
    DISPLAY_LINES &l = dlines();
    for (int line = first_line; line <= last_line; ++line) {
        // Each line keeps a single range, so separate changes merge. A clean line given columns 10
        // to 19 holds (10, 19); adding 30 to 34 makes it (10, 34), and the untouched gap counts as
        // dirty too.
        l.first_dirty[line] = static_cast<uint8_t>(std::min<int>(l.first_dirty[line], first_col));
        l.last_dirty[line] = static_cast<uint8_t>(std::max<int>(l.last_dirty[line], last_col));
    }
}

void sm_inval_span(int line, int col, int count) { sm_inval_rect(line, col, line, col + count - 1); }

// Takes row and column relative to the screen, clips them to the viewport and only then adds the
// screen's origin.
void sm_inval_window_line(SCREEN_REC *screen, int row, int col, int count)
{
    if (!screen)
        return;
    ViewRect v = screen_view(screen);
    // The first and last rows of a bordered screen are moved to the edges of the viewport. With 20
    // lines and viewport rows 5 to 12, row 0 becomes 5 and row 19 becomes 12; without this both
    // would be clipped away.
    if ((screen->border_style & BORDER_ON) && screen->lines > 0) {
        if (row == 0)
            row = v.top;
        else if (row == screen->lines - 1)
            row = v.bottom;
    }
    // The part left of the viewport comes off the count as well: with the left edge at 10, column
    // 7 and count 5 become column 10 and count 2.
    if (col < v.left) {
        count -= v.left - col;
        col = v.left;
    }
    if (col + count - 1 > v.right)
        count = v.right - col + 1;
    if (count > 0 && row >= v.top && row <= v.bottom)
        sm_inval_span(row + screen->origin_line, col + screen->origin_column, count);
}

void sm_inval_window(SCREEN_REC *screen)
{
    if (!screen)
        return;
    ViewRect r = screen_display_rect(screen);
    sm_inval_rect(r.top, r.left, r.bottom, r.right);
    if (window_is_active(screen))
        window_set_active(screen);
    else
        window_set_inactive(screen);
}

void sm_line_clean(int line)
{
    if (line < 0 || line > dgeo().phys_lines || line >= DISPLAY_CELLS)
        return;
    dlines().first_dirty[line] = DIRTY_CLEAN;
    dlines().last_dirty[line] = 0;
}

int sm_line_is_dirty(int line)
{
    if (line < 0 || line > dgeo().phys_lines || line >= DISPLAY_CELLS)
        return 0;
    // The status line is answered from its range directly. Other lines are reported clean under a
    // window-system hook; otherwise sm_flush_changes runs first, so the answer reflects the ranges
    // after it.
    if (line != dgeo().status_line) {
        if (ws_hook_on())
            return 0;
        sm_flush_changes(0);
    }
    return dlines().last_dirty[line] >= dlines().first_dirty[line];
}

void display_physical_clear()
{
    TermState &t = dterm();
    // The cursor position is marked unknown before the clear, and display_cursor_move then places
    // it at the origin.
    t.cursor_line = t.cursor_column = -1;
    sm_cur_attr_set(NORMAL_ATTR);
    mouse_tell(MOUSE_OP_CLEARED, nullptr);
    display_device(DEV_CONTROL, DC_CLEAR, nullptr);
    display_cursor_move(0, 0);
}

void display_clear_reset()
{
    if (dterm().suspended)
        return;
    display_physical_clear();
    if (dgeo().separate_status) {
        display_device(DEV_CONTROL, DC_STATUS_ON, nullptr);
        display_device(DEV_CONTROL, DC_STATUS_OFF, nullptr);
    }
}

void display_lines_reset()
{
    DISPLAY_LINES &l = dlines();
    // While the terminal is suspended neither the clear nor the cleaning happens, so the dirty
    // ranges survive. The status-line copy is blanked in both cases.
    if (!dterm().suspended) {
        display_physical_clear();
        for (int line = 0; line <= dgeo().phys_lines; ++line)
            sm_line_clean(line);
    }
    std::memset(l.status_chars, ' ', sizeof l.status_chars);
    std::fill(std::begin(l.status_attrs), std::end(l.status_attrs), NORMAL_ATTR);
}
