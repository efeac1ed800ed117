/*
 * rwviewer.h - the report viewer: a report output file shown page by page
 * in the viewer screen "rptvue", paged, zoomed, scrolled, saved and
 * printed, and followed while a report still writes it.
 */
#ifndef KORV_REPORT_RWVIEWER_H
#define KORV_REPORT_RWVIEWER_H

#include <string>

#include "korv/model/screen.h"
#include "korv/pi/winstate.h"

struct RW_METAFILE;
struct RW_RUN_OPTIONS;

/* Zoom commands. */
enum { RW_ZOOM_IN = 9, RW_ZOOM_OUT = 10, RW_ZOOM_ACTUAL = 11, RW_ZOOM_FULL = 12, RW_ZOOM_FIT = 13 };
/* Events of a report written to the viewer. */
enum { RW_PROGRESS_ITEM = 1, RW_PROGRESS_PAGE = 2, RW_PROGRESS_DOCUMENT = 3 };
/* Modes of sm_rw_view_file. */
enum { RW_VIEW_OPEN = 0, RW_VIEW_TEMPORARY = 1, RW_VIEW_REPLACE = 2 /* only the viewed file changes */ };

struct RW_VIEWPORT {
    bool saved = false;
    int first_line = 0, first_column = 0, lines = -1, columns = -1, offset_line = 0, offset_column = 0;
    bool window_valid = false; /* the window state below came from the platform */
    WINDOW_STATE window{};      /* pixel width, height and vertical offset (scroll_y) */
};

struct RW_VIEWER {
    RW_METAFILE *file = nullptr;
    std::string name;
    std::string temporary; /* output to delete when it is let go */
    int first = 1, last = 0, current = 0, shown = -1;
    std::string status;
    SCREEN_REC *aside = nullptr; /* the viewer screen while it is off the stack */
    void *preview = nullptr;
    int cancel = 0;
    int zoom = 0;
    int title_set = 0;
    bool pending = false; /* a report written to the viewer waits to be shown */
    RW_VIEWPORT viewport;
};

RW_VIEWER &sm_rw_viewer();

int sm_rw_view_file(const char *name, int mode);
int sm_rw_view_run_output(RW_RUN_OPTIONS *options, int mode);
int sm_rw_view_progress(int event);
RW_METAFILE *sm_rw_viewed_file();
/* The viewer screen opened and made current: 0, else nonzero. */
int sm_rw_viewer_screen_open();
void sm_rw_viewer_menus_install();
void sm_rw_viewer_menus_unload();
void sm_rw_print_functions_install();
void sm_rw_viewer_reset();
/* Opens the viewer on a report written to it, once its run is over. */
void sm_rw_view_pending_show();

/* "file_save" and "edit_copy" of the viewer's menu. */
int sm_rw_view_file_command(const char *command);
void sm_rw_viewport_save();
void sm_rw_viewport_restore();
/* One window further down or up the page. */
void sm_rw_view_scroll(bool down);

extern "C" {
int sm_rw_view_menu(char *command);
int sm_rw_view_update(void);
int sm_rw_view_resize_func(int, int, int, int);
int sm_rw_view_screen_func(char *screen, int context);
int sm_rw_view_print(void);
int sm_rw_view_printer_dialog(char *which);
int sm_rw_view_printer_getoutput(void);
int sm_rw_view_printer_ok(void);
int sm_rw_view_printer_setup_ok(void);
int sm_rw_view_page_setup(void);
int sm_rw_view_page_setup_ok(void);
void toolbar_config(void);
int sm_rw_view_printer_entry(char *screen, int context);
int sm_rw_view_printer_setup_entry(char *screen, int context);
int sm_rw_view_page_setup_entry(char *screen, int context);
}

#endif
