/*
 * viewport.cpp - the part of the page the viewer's window shows: kept
 * when the viewer closes, given back when it opens, moved a window down or
 * up the page.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korv/display/window.h"
#include "korv/display/winops.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/props.h"
#include "korv/wsrequests.h"
#include "rwgui.h"
#include "rwviewer.h"

namespace {

// Keeps the viewer window's position and size in the RW_VIEWPORT of the shared viewer state, so
// that they outlast the screen. Saving reads them from the current screen and restoring applies
// them; scrolling saves, alters the copy and restores it. Two measures run side by side: pixels of
// the platform's window state, with scroll_y falling below 0 further down the page, and screen
// lines. window_valid decides which of them counts.
enum { CELL_HEIGHT_PROP = 45, CELL_HEIGHT_DEFAULT = 10 };
/* the first window: 6 by 4 inches */
constexpr double FIRST_WIDTH_TWIPS = 6 * 1440.0, FIRST_HEIGHT_TWIPS = 4 * 1440.0;
/* sm_inquire codes of the current screen's viewport and size */
enum { SC_VFLINE = 16640, SC_VFCOLM, SC_VNLINE, SC_VNCOLM, SC_VOLINE, SC_VOCOLM, SC_NLINE };

int gui_width() { return sm_prop_name_to_id("gui_width"); }
int gui_height() { return sm_prop_name_to_id("gui_height"); }

bool platform_window() { return ws_hook_on() && model().current_screen; }

void window_size_set(double width, double height)
{
    char text[32];
    std::snprintf(text, sizeof text, "%dp", static_cast<int>(width));
    sm_prop_set_str(PR_CURSCREEN, gui_width(), text);
    std::snprintf(text, sizeof text, "%dp", static_cast<int>(height));
    sm_prop_set_str(PR_CURSCREEN, gui_height(), text);
}

/* The first window of the viewer: 6 by 4 inches of the display. A
   screen's size properties are cells to the platform once its window is
   open, so the size goes through the window state that the screen's
   pending geometry work puts back. */
void first_window_size()
{
    double across = 0, down = 0;
    WINDOW_STATE state{};
    state.screen = model().current_screen;
    if (!sm_rw_gui_installed() || ws_request(WSR_WINDOW_STATE_GET, 0, &state) != 0)
        return;
    sm_rw_gui_call(RW_GUI_RES_X, 0, &across);
    sm_rw_gui_call(RW_GUI_RES_Y, 0, &down);
    if (across <= 0 || down <= 0)
        return;
    // Adding 0.5 rounds to the nearest pixel. At 96 pixels an inch a twip is 1/15 pixel, so 8640
    // by 5760 twips give 576 by 384 pixels.
    state.width = static_cast<int32_t>(FIRST_WIDTH_TWIPS * across + 0.5);
    state.height = static_cast<int32_t>(FIRST_HEIGHT_TWIPS * down + 0.5);
    state.scroll_x = state.scroll_y = 0;
    ws_request(WSR_WINDOW_STATE_SET, 0, &state);
}

} // namespace

void sm_rw_viewport_save()
{
    RW_VIEWPORT &p = sm_rw_viewer().viewport;
    p.first_line = sm_inquire(SC_VFLINE);
    p.first_column = sm_inquire(SC_VFCOLM);
    p.lines = sm_inquire(SC_VNLINE);
    p.columns = sm_inquire(SC_VNCOLM);
    // Kept one above the value inquired, in the form in which restoring hands it to sm_viewport.
    p.offset_line = sm_inquire(SC_VOLINE) + 1;
    p.offset_column = sm_inquire(SC_VOCOLM) + 1;
    p.window.screen = model().current_screen;
    // If the platform gives no state, restoring and scrolling work by lines alone.
    p.window_valid = platform_window() && ws_request(WSR_WINDOW_STATE_GET, 0, &p.window) == 0;
    p.saved = true;
}

void sm_rw_viewport_restore()
{
    RW_VIEWER &v = sm_rw_viewer();
    RW_VIEWPORT &p = v.viewport;
    if (!p.saved) {
        if (platform_window()) {
            sm_prop_set_str(PR_CURSCREEN, gui_width(), "6in");
            sm_prop_set_str(PR_CURSCREEN, gui_height(), "4in");
        }
        sm_viewport(0, 0, -1, -1, 0, 0);
        if (platform_window())
            first_window_size();
        // Saving the first layout makes later restores take the path below.
        sm_rw_viewport_save();
        return;
    }
    if (p.window_valid && v.zoom == RW_ZOOM_FULL)
        window_size_set(p.window.width - 1, p.window.height - 1);
    sm_viewport(p.first_line, p.first_column, p.lines, p.columns, p.offset_line, p.offset_column);
    if (p.window_valid) {
        // The viewer may have been opened anew since the save, so the state is tied to the screen
        // that is current now.
        p.window.screen = model().current_screen;
        ws_request(WSR_WINDOW_STATE_SET, 0, &p.window);
    }
}

void sm_rw_view_scroll(bool down)
{
    // Scrolling starts from where the window is now, not from an older save.
    sm_rw_viewport_save();
    RW_VIEWPORT &p = sm_rw_viewer().viewport;
    int page = sm_inquire(SC_NLINE);
    int window_height = p.window.height;
    if (p.window_valid) {
        double height = sm_prop_get_dbl(PR_CURSCREEN, gui_height());
        double width = sm_prop_get_dbl(PR_CURSCREEN, gui_width());
        window_size_set(std::round(width), std::round(height));
        int cell = sm_prop_get_int(PR_CURSCREEN, CELL_HEIGHT_PROP);
        // The page height in pixels is rows times cell height: 66 rows of 16 pixels make 1056.
        page = static_cast<int>(height) * (cell > 0 ? cell : CELL_HEIGHT_DEFAULT);
    }
    int offset = p.window.scroll_y, first = p.first_line;
    int visible = p.lines;
    if (down) {
        // With a window of 400 and a page of 1000 pixels, offsets run 0, -400, then -800, which
        // the clamp below holds at -601. There 400 + 601 is no longer under 1000, so the next step
        // returns to the top and queues the key for the next page.
        bool above_end = p.window_valid ? window_height - offset < page : first + visible <= page;
        if (above_end) {
            offset -= window_height;
            first += visible;
        } else {
            offset = 0;
            first = 1;
            sm_ungetkey(SPGU);
        }
    } else {
        bool at_top = p.window_valid ? offset >= 0 : first <= 1;
        if (at_top) {
            // The same lowest position that scrolling down ends on, now on the previous page: 400
            // - 1000 - 1 = -601.
            offset = window_height - page - 1;
            first = page - visible + 1;
            sm_ungetkey(SPGD);
        } else {
            offset += window_height;
            first -= visible - 1;
        }
    }
    // min keeps the lower bound at 0 when the page is shorter than the window, so such a page does
    // not move.
    offset = std::clamp(offset, std::min(0, window_height - page - 1), 0);
    first = std::max(first, 1);
    // Only the measure in force is compared; without a change the window is left alone, though a
    // page key may already be queued.
    bool changed = p.window_valid ? offset != p.window.scroll_y : first != p.first_line;
    if (changed) {
        p.window.scroll_y = offset;
        p.first_line = first;
        sm_rw_viewport_restore();
    }
}
