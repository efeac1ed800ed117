/*
 * mwstate.h - MW_STATE, the one state record of the Windows layer, and
 * MW_SCREEN and MW_WIDGET, its records of one screen window and one
 * control window.
 */
#ifndef KORV_MSWIN_MWSTATE_H
#define KORV_MSWIN_MWSTATE_H

#include "korv/mswin/win.h"

#include <cstdint>

#include "korv/mswin/mswin.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"

struct PI_STATE;
struct MW_PIXMAP;

/* Flag word bits of MW_STATE. */
enum : uint32_t {
    MWF_EXIT = 0x1,            /* the end request came: the pump ends the process */
    MWF_HELP_MODE = 0x2,       /* a click asks for context help */
    MWF_BUSY = 0x4,            /* the busy cursor is shown */
    MWF_RESIZING = 0x20,       /* a screen window's resize is being handled */
    MWF_PROGRAMMATIC_SIZE = 0x40, /* the layer itself is sizing a window */
    MWF_BUTTON_HELD = 0x80,    /* the left mouse button is held */
    MWF_3D = 0x100,            /* screens have the three-dimensional look */
    MWF_3D_CONTROLS = 0x200,   /* dialog controls use the 3D colours */
    MWF_WALLPAPER_CENTRED = 0x400,
    MWF_KEEP_IN_MDI = 0x800,
    MWF_NO_SCREEN_ACTIVATE = 0x1000,
    MWF_NO_ACTIVATE_EVENT = 0x2000,
    MWF_OLE = 0x4000,
    MWF_CLOSING = 0x8000,      /* a screen window is being closed */
};

/* The wake-up timer of operations 257 and 258. */
struct MW_TIMER {
    UINT_PTR id;          /* 0 when not set */
    TIMERPROC procedure;
    uint64_t remainder;   /* milliseconds still to run after the current step */
    uint32_t step;        /* milliseconds of the current step */
};

/* The start arguments of the entry point, handed to the run time. */
struct MW_MAIN_ARGS {
    HINSTANCE instance;
    HINSTANCE previous;
    char *command_line;
    int show_command;
};

/* The status line's settings and window. */
struct MW_STATUS {
    COLORREF back, highlight, shadow, text;
    int height;        /* pixels; -1 the window's own */
    int shadow_width;
    uint32_t style;    /* SLS_ bits */
    char font[64];
};
enum : uint32_t { SLS_STATUSBAR_COLOURS = 0x1, SLS_PURE_COLOURS = 0x2, SLS_ETCHED_IN = 0x100 };

/* Spacings and the size of the system check-box glyph, in pixels. */
struct MW_CHECKBOX_METRICS {
    int32_t first_spacing;
    int32_t second_spacing;
    int32_t size;
};

/* Highlight, face, shadow and frame: the system colours and a brush each. */
enum { MW3D_HIGHLIGHT = 0, MW3D_FACE = 1, MW3D_SHADOW = 2, MW3D_FRAME = 3, MW3D_COUNT = 4 };
struct MW_3D_COLORS {
    COLORREF colour[MW3D_COUNT];
    HBRUSH brush[MW3D_COUNT];
};

struct MW_STATE {
    uint32_t size;                 /* the record's own size */
    MW_TIMER timer;                /* the wait timer */
    HWND output_window;            /* the output window of the error texts; null until shown */
    int32_t check_box_size;        /* control metrics measured at start */
    WNDPROC subclass[4];           /* the replacement procedures of the native controls, by slot */
    HPALETTE palette;              /* the application palette; null when not in use */
    HMENU window_menu;             /* the window menu's bookkeeping: its menu */
    PI_STATE *core;                /* the core's state record */
    char *app_name;                /* the settings name without extension */
    char *frame_title;             /* "FrameTitle" of the options */
    char *settings_path;           /* the settings file every read and write uses */
    char *help_file;               /* "HelpFile" of the help section */
    char *editor_help_path;        /* "EditorHelpPath", slashes only */
    int show_command;              /* as given to the program */
    HBITMAP wallpaper;             /* the MDI wallpaper; null */
    HWND frame;                    /* class "korframe" */
    HWND mdi_client;
    HWND status_window;
    HWND logo_window;              /* while the start-up logo shows */
    HBITMAP logo_pixmap;
    void *file_dialog[3];          /* the file-dialog routines' words */
    HMENU menu_bar;                /* the empty menu made at start */
    HMENU popup_menu;
    HACCEL accelerators;           /* "koraccel" of the executable; null without one */
    uint32_t flags;                /* MWF_ bits */
    HFONT app_font;
    HICON app_icon;                /* "koricon"; null without one */
    HCURSOR cursors[3];            /* arrow, busy, help */
    void *file_types[2];
    int32_t move_threshold;        /* pixels before a drag starts */
    WNDPROC mdi_client_proc;       /* the MDI client's own procedure */
    int (*widget_hook)(int code, int value, void *data); /* extension point; null */
    HGLOBAL drop_data;
    HWND drop_target;
    HINSTANCE instance, previous;
    HHOOK msg_filter;
    HDC display_dc;                /* information context of the display */
    HINSTANCE resources;           /* the module holding the resources */
    ATOM atoms[3];                 /* "extoff", "fncoff", "edioff" */
    void *dde_state;
    void *dde_links;
    void *dde_data;
    void *drag_ole[4];
    HWND tooltip;
    /* What the layer keeps for its own work, after the shared fields. */
    MW_STATUS status;              /* the status line's settings */
    MW_MAIN_ARGS main_args;        /* the record handed to the run time */
    char *long_value;              /* the long buffer of the settings reader */
    int qap_started;               /* the test-tool agent was started */
    int stop_registered;           /* the exit clean-up is registered */
    MW_CHECKBOX_METRICS checkbox;  /* measured at start */
    MW_3D_COLORS colors3d;         /* the shared 3D colours and brushes */
    HBITMAP caret_bitmap;          /* the caret's bitmap; null for a plain caret */
    int (*split_next)(int code, void *data); /* the splitter hook's handler after the layer's own */
    HWND frameset_sizing;          /* a frameset window in an interactive size-move; null */
};

MW_STATE &mw_state();
/* Back to the state before start-up, for tests; windows are not touched. */
void mw_state_reset();

/* MW_SCREEN flag bits. */
enum : uint32_t {
    MSF_SIZE_SET = 0x1,
    MSF_POSITION_SET = 0x2,
    MSF_GOING = 0x4,        /* being destroyed: painting stops */
    MSF_3D = 0x8,
    MSF_HIDDEN = 0x10,      /* not to be activated or given the focus */
    MSF_PICTURE_CENTRED = 0x40,
    MSF_NO_ERASE = 0x80,    /* never erase the background */
    MSF_DIALOG = 0x100,     /* made as a modal dialog window */
};

struct MW_SCREEN {
    uint32_t size;              /* the record's own size */
    PI_SCREEN *owner;           /* the core's record of the screen */
    HWND window;                /* null until opened */
    HWND creator;               /* the outermost window holding the screen */
    COLORREF background;        /* the background colour */
    LOGFONTA font;              /* the screen's font description */
    HFONT font_handle;          /* the shared font; null: the application font */
    uint32_t spare;
    int32_t cell_height;        /* character height of the screen font */
    int32_t cell_width;         /* width of "0", at least the average width */
    int16_t vertical_offset;    /* pixels the contents are scrolled up */
    int16_t horizontal_offset;
    uint16_t content_height;    /* pixels the contents need (operation 792) */
    uint16_t content_width;
    HICON icon;
    HCURSOR cursor;
    HBITMAP picture;            /* the background picture; null */
    void *graphics;             /* the drawing records of boxes and lines; null */
    uint32_t flags;             /* MSF_ bits */
    uint32_t was_minimised;     /* minimised when it was hidden */
    HBRUSH brush;               /* the background brush */
    uint16_t client_height;     /* the client size last seen */
    uint16_t client_width;
    char *name;                 /* copy of the screen's name */
};

/* The record of one control window (or a label window). */
struct MW_WIDGET {
    PI_ELEMENT *element;        /* the core's element; null for a label */
    PI_LABEL *label;            /* the core's label; null for a control */
    HWND window;                /* null until made */
    WNDPROC saved_proc;         /* the class's own procedure */
    int32_t kind;               /* platform kind */
    mw_drawing_fn drawing;      /* an application drawing function; null */
    uint32_t flags;
    PI_WIDGET *widget;          /* the core's widget record */
    MW_SCREEN *screen;          /* the record of the widget's screen */
    void *kind_data;            /* per-kind data, made with the window; null */
    MW_PIXMAP *picture;         /* the element's picture from the picture cache; null */
    void *dde_link;             /* the field's DDE link record; null */
    void *dde_list;             /* the conversation list of its link; null when not linked */
};

#endif
