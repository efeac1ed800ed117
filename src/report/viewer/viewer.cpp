/*
 * viewer.cpp - the viewed report output file, its pages and the viewer
 * screen's commands: paging, zoom and the status shown.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/display.h"
#include "korv/display/window.h"
#include "korv/display/winops.h"
#include "korv/executive.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation.h"
#include "korv/menus.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "metafile.h"
#include "runtext.h"
#include "rwdef.h"
#include "rwgui.h"
#include "rwviewer.h"
#include "korv/winstack/wopen.h"

namespace {

// Holds the one report output file on view and turns menu commands into changes of the shared
// RW_VIEWER state. Paging and zoom draw nothing themselves: they set current or zoom and queue
// APP(3), while sm_rw_view_update does the drawing, and only when current differs from shown.
// Setting shown to -1 therefore forces a redraw. The screen function starts the preview on entry
// and viewer_exit undoes that set-up; a non-null preview marks an entry whose exit has not yet
// run.
const char VIEWER_SCREEN[] = "rptvue";
const char MENU_SCRIPT[] = "rptvuemn";
const char MENU_BAR[] = "sm_rw_view_menu_main";
const char MENU_FILE[] = "meta_file";
const char MENU_VIEW[] = "meta_view";
enum { MSG_ATTRIBUTE = 7, VIEWER_OPEN_FLAGS = RW_OPEN_VISIBLE | RW_OPEN_NO_EVENTS, WARNING_ICON = 48 };
enum { MENU_LOCATION = 1 };

void push_key(int key) { sm_ungetkey(key); }

/* While the viewer is up, Page Down and Page Up come to its key table
   instead of paging an array. */
struct PagingKeys {
    // -1 means that no former setting is held, and giving back then leaves the key alone.
    int next = -1, previous = -1;
};
PagingKeys &paging_keys()
{
    static PagingKeys k;
    return k;
}

void paging_keys_take()
{
    // The values returned are kept as the settings to give back, so this must run once per viewer
    // entry: a second call before paging_keys_give_back would overwrite them.
    PagingKeys &k = paging_keys();
    k.next = sm_keyoption(SPGU, KEY_ROUTING, RETURN);
    k.previous = sm_keyoption(SPGD, KEY_ROUTING, RETURN);
}

void paging_keys_give_back()
{
    PagingKeys &k = paging_keys();
    if (k.next >= 0)
        sm_keyoption(SPGU, KEY_ROUTING, k.next);
    if (k.previous >= 0)
        sm_keyoption(SPGD, KEY_ROUTING, k.previous);
    // Forgetting the settings makes a second call do nothing.
    k = PagingKeys{};
}

void item_active(const char *menu, const char *item, bool on)
{
    sm_n_mnitem_change(MENU_LOCATION, MENU_SCRIPT, menu, item, MNI_ACTIVE, on ? 1 : 0, nullptr);
}

void item_indicator(const char *item, bool on)
{
    sm_n_mnitem_change(MENU_LOCATION, MENU_SCRIPT, MENU_VIEW, item, MNI_INDICATOR, on ? 1 : 0, nullptr);
}

/* The viewed file goes; temporary output with it. */
void file_let_go()
{
    // The file is closed before its temporary output is removed, as some platforms refuse to
    // delete an open file. Afterwards last is below first, which page_go takes to mean that there
    // are no pages.
    RW_VIEWER &v = sm_rw_viewer();
    if (v.file)
        sm_rw_metafile_close(v.file);
    v.file = nullptr;
    if (!v.temporary.empty())
        sm_file_remove(v.temporary.c_str());
    v.temporary.clear();
    v.name.clear();
    v.first = 1;
    v.last = v.current = 0;
    v.shown = -1;
}

/* A page number asked for: kept within the file, made current, the page
 * shown again. */
void page_go(int page)
{
    RW_VIEWER &v = sm_rw_viewer();
    /* a file without pages has no page to go to */
    if (page == v.current || v.last < v.first)
        return;
    // The test above also keeps the bounds of clamp in order. With pages 1 to 5 and current 5, a
    // request for 6 gives 5 again: the key is queued, but a page 5 already shown is not drawn
    // anew.
    v.current = std::clamp(page, v.first, v.last);
    push_key(APP(3));
}

void zoom_command(int command)
{
    RW_VIEWER &v = sm_rw_viewer();
    item_indicator("view_zoomfull", false);
    item_indicator("view_actsize", false);
    if (command == RW_ZOOM_ACTUAL) {
        sm_rw_preview_call(RW_PREVIEW_ACTUAL, nullptr, nullptr);
        item_indicator("view_actsize", true);
    } else if (command == RW_ZOOM_FULL) {
        sm_rw_preview_call(RW_PREVIEW_FIT, nullptr, nullptr);
        item_indicator("view_zoomfull", true);
    }
    // Choosing the zoom already set asks for no redraw.
    if (command != v.zoom) {
        v.zoom = command;
        v.shown = -1;
        push_key(APP(3));
    }
}

int file_open_command()
{
    char name[256] = "";
    int chosen = sm_filebox(name, sizeof name, ".", "*.rwm", "Open Report Output File", FB_OPEN);
    // A negative result, a clear low bit or an empty name all count as nothing chosen, and the
    // present file stays.
    if (chosen < 0 || !(chosen & 1) || !*name)
        return 0;
    if (sm_rw_view_file(name, RW_VIEW_OPEN) == 0) {
        sm_rw_viewer().shown = -1;
        push_key(APP(3));
    }
    return 0;
}

void viewer_exit()
{
    RW_VIEWER &v = sm_rw_viewer();
    sm_rw_preview_call(RW_PREVIEW_END, nullptr, v.preview);
    // Cleared so that file_exit, which tests it after closing the screen, does not run this a
    // second time.
    v.preview = nullptr;
    sm_menu_remove(MNS_OVERRIDE);
    paging_keys_give_back();
    sm_d_msg_line("", MSG_ATTRIBUTE);
    // sm_rw_view_progress clears this before it handles an event and tests it afterwards; that is
    // how a run being followed learns that the user closed the viewer.
    v.cancel = 1;
    file_let_go();
    sm_rw_viewport_save();
    // The closed screen must not be pushed again; with this null, the next progress event that
    // shows the viewer opens a new one.
    v.aside = nullptr;
}

} // namespace

RW_VIEWER &sm_rw_viewer()
{
    static RW_VIEWER v;
    return v;
}

RW_METAFILE *sm_rw_viewed_file() { return sm_rw_viewer().file; }

int sm_rw_viewer_screen_open()
{
    /* Under a window system the viewer is one of the frame's windows,
       beside the screen it was opened from, not a dialog over it. */
    if (ws_hook_on())
        sm_setsibling();
    return sm_rw_screen_open(VIEWER_SCREEN, VIEWER_OPEN_FLAGS);
}

int sm_rw_view_file(const char *name, int mode)
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!name || !*name) {
        // Without a name the present file is let go and the screen is left as it is.
        file_let_go();
        return 0;
    }
    // Opened before the old file is let go, so that a file which cannot be opened leaves the
    // present one on view.
    RW_METAFILE *file = sm_rw_metafile_open(name);
    if (!file) {
        sm_message_box("Unrecognized File Format !", "", WARNING_ICON, nullptr);
        return -1;
    }
    file_let_go();
    v.file = file;
    v.name = name;
    // Set only now, since file_let_go removes whatever temporary names and then clears it.
    if (mode == RW_VIEW_TEMPORARY)
        v.temporary = name;
    v.first = 1;
    v.last = sm_rw_metafile_info(file, 0);
    // A current of 0 stands for no page.
    v.current = v.last > 0 ? 1 : 0;
    v.shown = -1;
    // When the screen fails to open the result is -1, yet the new file remains the viewed one.
    if (mode == RW_VIEW_OPEN && sm_rw_viewer_screen_open() != 0)
        return -1;
    return 0;
}

int sm_rw_view_run_output(RW_RUN_OPTIONS *o, int mode)
{
    if (!o)
        return -1;
    int rc = sm_rw_view_file(o->output && *o->output ? o->output : o->file, mode);
    RW_VIEWER &v = sm_rw_viewer();
    if (rc == 0 && v.file) {
        // The run's page range narrows the viewer's only where it fits the file. Of 10 pages, a
        // range of 3 to 5 gives first and current 3 and last 5; a first page of 12, or a last page
        // below first, is ignored.
        if (o->first_page > v.first && o->first_page <= v.last)
            v.first = v.current = o->first_page;
        if (o->last_page >= v.first && o->last_page < v.last)
            v.last = o->last_page;
    }
    return rc;
}

extern "C" int sm_rw_view_update(void)
{
    RW_VIEWER &v = sm_rw_viewer();
    /* Temporary output has no name to show: the report's title stands
       there, or the viewer keeps its own; an empty title would show the
       screen's internal name instead. */
    const char *title = !v.temporary.empty() ? (v.file && v.file->title ? v.file->title : "") : v.name.c_str();
    if (!v.title_set && model().current_screen && *title)
        sm_prop_set_str(PR_CURSCREEN, sm_prop_name_to_id("title"), title);
    char status[128];
    bool pages = v.current > 0 && v.last >= v.first;
    // While there is no page, a status such as "(Running...)" takes the place of "Empty File".
    if (!pages)
        std::snprintf(status, sizeof status, "%s", v.status.empty() ? "Empty File" : v.status.c_str());
    else
        std::snprintf(status, sizeof status, "Page %d of %d%s", v.current, v.last, v.status.c_str());
    bool has_pages = v.file && v.last > 0;
    // Paging stops at first and last, which may be narrower than the file: on page 3 of a range of
    // 3 to 5, only the next page can be chosen.
    item_active(MENU_VIEW, "view_prevpage", v.first < v.current);
    item_active(MENU_VIEW, "view_nextpage", v.current < v.last);
    item_active(MENU_VIEW, "view_gotopage", v.first < v.current || v.current < v.last);
    item_active(MENU_VIEW, "view_actsize", has_pages);
    item_active(MENU_VIEW, "view_zoomfull", has_pages);
    item_active(MENU_FILE, "file_save", has_pages);
    item_active(MENU_FILE, "file_print", has_pages);
    item_active(MENU_VIEW, "view_scrollup", has_pages && v.zoom == RW_ZOOM_ACTUAL);
    item_active(MENU_VIEW, "view_scrolldown", has_pages && v.zoom == RW_ZOOM_ACTUAL);
    sm_d_msg_line(status, MSG_ATTRIBUTE);
    sm_flush();
    if (v.current != v.shown && v.file) {
        // The preview call is given no page number, so the file has to be positioned on the page
        // first.
        sm_rw_metafile_seek_page(v.file, RW_SEEK_ABSOLUTE, v.current);
        sm_rw_preview_call(RW_PREVIEW_PAGE, v.file, v.preview);
        // A file without pages never counts as shown, so each update passes it to the preview
        // again.
        v.shown = v.last > 0 ? v.current : -1;
    }
    return 0;
}

extern "C" int sm_rw_view_menu(char *command)
{
    RW_VIEWER &v = sm_rw_viewer();
    std::string c = command ? command : "";
    if (c == "file_exit") {
        sm_rw_screen_close(0);
        /* the viewer's exit has run unless something took its entry away
           (a menu bar put up over it) */
        if (v.preview)
            viewer_exit();
    } else if (c == "file_open") {
        file_open_command();
    } else if (c == "file_save" || c == "edit_copy") {
        return sm_rw_view_file_command(c.c_str());
    } else if (c == "view_prevpage") {
        page_go(v.current - 1);
    } else if (c == "view_nextpage") {
        page_go(v.current + 1);
    } else if (c == "view_page") {
        char *text = sm_n_fptr("viewpage");
        // Text that is no number gives 0, which page_go raises to the first page; a missing field
        // asks for the current page, which changes nothing.
        page_go(text ? std::atoi(text) : v.current);
        push_key(CLWIN);
    } else if (c == "view_scrolldown" || c == "view_scrollup") {
        sm_rw_view_scroll(c == "view_scrolldown");
    } else if (c == "view_zoomin") {
        zoom_command(RW_ZOOM_IN);
    } else if (c == "view_zoomout") {
        zoom_command(RW_ZOOM_OUT);
    } else if (c == "view_actsize") {
        zoom_command(RW_ZOOM_ACTUAL);
    } else if (c == "view_zoomfull") {
        zoom_command(RW_ZOOM_FULL);
    } else if (c == "view_zoomfit") {
        zoom_command(RW_ZOOM_FIT);
    } else {
        return -1;
    }
    return 0;
}

extern "C" int sm_rw_view_resize_func(int, int, int, int)
{
    RW_VIEWER &v = sm_rw_viewer();
    // At actual size a new window size asks for no redraw; at any other zoom the page is drawn
    // again at once, without going through the key queue.
    if (v.zoom != RW_ZOOM_ACTUAL) {
        v.shown = -1;
        sm_rw_view_update();
    }
    return 0;
}

extern "C" int sm_rw_view_screen_func(char *, int context)
{
    RW_VIEWER &v = sm_rw_viewer();
    // Tested before the entry and exit bits, so that an expose neither starts nor ends the
    // preview.
    if (context & K_EXPOSE)
        return 0;
    if ((context & K_ENTRY) && !v.preview) {
        sm_rw_preview_call(RW_PREVIEW_BEGIN, nullptr, &v.preview);
        sm_menu_install(MNS_OVERRIDE, MENU_LOCATION, MENU_SCRIPT, MENU_BAR);
        paging_keys_take();
        push_key(APP(3));
    } else if ((context & K_EXIT) && v.preview) {
        viewer_exit();
    }
    return 0;
}

void sm_rw_viewer_reset()
{
    // Must come first: the fresh state would otherwise lose the open file and the name of the
    // temporary output still to be deleted.
    file_let_go();
    sm_rw_viewer() = RW_VIEWER{};
}

