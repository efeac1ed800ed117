/*
 * screenstack.h - the window stack: screens opened as forms or windows,
 * entered, covered, uncovered and closed in order (the work: src/winstack,
 * above the display it calls), and the cells through which it reaches the
 * executive, the menus and the script layer. Each cell is filled by its
 * owner; an empty cell is that service absent.
 */
#ifndef KORV_MODEL_SCREENSTACK_H
#define KORV_MODEL_SCREENSTACK_H

#include <cstdint>

#include "korv/model.h"
#include "korv/model/screen.h"

struct QFILE;

/* Screen-function flags of entry and exit processing. */
enum {
    K_NORMAL = 0,
    K_OTHER = 5,
    K_KEYS = 7,
    K_EXIT = 16,
    K_ENTRY = 128,
    K_EXPOSE = 256,
    K_WEBPOST = 2048,
};

/* Screen flags of the window stack. */
enum : uint32_t {
    SF_SUBMENU_WINDOW = 0x04,
    SF_ZOOM = 0x08,
    SF_SIBLING = 0x10,
    SF_ZOOM_OVER = 0x20,
    SF_ENTERED = 0x200,
    SF_DESIGN_MODE = 0x8000,
    SF_CENTRED = 0x20000,
    SF_LDB_FETCH = 0x1000000,
    SF_OPENING = 0x2000000,
    SF_NO_DISPLAY = 0x8000000,
};

/* What the screen_freeing cell hears of the screen it names: the
   saved-screen list keeps its records; it leaves the stack. */
enum { WS_FREE_KEPT = 1, WS_FREE_POPPED = 2 };

/* Results of opening. */
enum { WS_OK = 0, WS_FAIL = -1, SM_NOFORM_RESULT = -2, WS_NOMEM_WINDOW = -3, WS_NOMEM_FORM = -5 };
/* Reports an opening result as a quiet message naming the screen; answers
   the result. */
int screen_open_error_named(int code, const char *name);

/* Window-opening options pending for the next open: the display's calls
   set them, opening takes them. */
struct PENDING_OPEN {
    int32_t sibling;          /* the next window opens as a sibling */
    int32_t post_back;        /* its entry runs with K_WEBPOST */
    int32_t viewport_pending; /* the viewport below applies */
    int32_t viewport[6];      /* line, column, lines, columns, offset line, offset column (bytes, as sm_viewport takes them) */
    int32_t defer_entry;      /* the reader leaves entry processing to its caller */
};

struct WindowCells {
    /* Display: the cursor position recomputed, for the inquiries. */
    void (*cursor_recompute)(SCREEN_REC *screen) = nullptr;
    /* Character-mode menus: the menu-bar window shown below the base
       screen, or null. */
    SCREEN_REC *(*menu_bar_window)() = nullptr;
    /* The screen image of a character-mode menu by name, or null. */
    const char *(*menu_image)(const char *name) = nullptr;

    /* Executive: field exit processing of the current field (-1 refuses);
       the field re-entry chain of the current field after an uncover;
       zooms closed and resumed; a screen leaving the stack after its exit
       processing (modal: a modal state holds the keyboard); the cursor
       home; the application-name field ("qor_name") filled; the Java event
       hook. */
    int (*field_exit)(int flags) = nullptr;
    void (*field_reenter)(int flags) = nullptr;
    void (*zoom_close)() = nullptr;
    void (*zoom_resume)() = nullptr;
    void (*screen_leaving)(SCREEN_REC *screen, int modal) = nullptr;
    int (*home)() = nullptr;
    void (*app_name_field)() = nullptr;
    void (*java_event)(int operation, SCREEN_REC *screen, int flags) = nullptr;
    /* A screen's records are about to be freed (WS_FREE_ flags): its
       menus and option-menu lists go with it. */
    void (*screen_freeing)(SCREEN_REC *screen, int flags) = nullptr;
    /* The option menus' lists that come from other screens, built when a
       screen has been read and opened. */
    void (*option_menus_build)(SCREEN_REC *screen) = nullptr;

    /* Script layer: the screen's text compiled and run as its module (0
       ran); its module unloaded. */
    int (*qpl_run)(SCREEN_REC *screen, const char *text) = nullptr;
    void (*qpl_unload)(SCREEN_REC *screen) = nullptr;

    /* Hooks: the QPL debugger hook (event class, event code, pointer: a
       screen's name, or the transfer request of local data blocks), the
       application-manager hook (operation, name or screen, out words). */
    void (*debugger)(int event_class, int code, const void *data) = nullptr;
    int (*appmgr)(int operation, void *data, int *out1, int *out2) = nullptr;
    /* The name of an open library by its number, or null. */
    const char *(*library_name)(int number) = nullptr;

    /* Menus: the dispatcher asked (operation, the screen's extension
       chain); a script loaded into a scope; a menu bar installed; the bar
       of a screen activated again. */
    int (*menu_dispatch)(int operation, EXT_BLOCK **chain) = nullptr;
    int (*mnscript_load)(int scope, const char *script) = nullptr;
    int (*menu_install)(int scope, int location, const char *script, const char *bar) = nullptr;
    int (*menu_bar_activate)(SCREEN_REC *screen) = nullptr;
};

struct WindowState {
    WindowCells cells;
    PENDING_OPEN pending{};            /* options for the next open */
    int sibling_group = -1;            /* group id a window pushed now receives; -1 none */
    SCREEN_REC *display_top = nullptr; /* first screen of the display list (down through below) */
    SCREEN_REC *stack_base = nullptr;  /* lowest screen of the stack (up through above) */
    int submenu_count = 0;             /* open submenu windows on top of the stack */
    char *open_name = nullptr;         /* name of the screen being opened (owned) */
    char *name_buffer = nullptr;       /* sm_fi_path's path buffer (owned) */
    int name_buffer_size = 0;          /* its size */
    bool loading_hidden = false;       /* a screen is loaded without display */
    bool submenu_closed = false;       /* a submenu window closed since the last reset */
    int no_select_processing = 0;      /* I_NOWSEL: selection without entry and exit */
    int touched = 0;                   /* I_TOUCH: the stack order changed */
};

WindowState &window_state();
inline WindowCells &window_cells() { return window_state().cells; }
/* Test support: frees the owned texts and empties every cell. */
void window_state_reset();
/* The saved-data ring emptied. */
void saved_data_reset();

/* Pushing and finishing an open. */
int screen_push(SCREEN_REC *screen, int row, int column, bool reuse);
/* The current screen leaves the window stack and the display list without
   closing (a block loaded without display); the one below becomes current. */
void screen_stack_take_off(SCREEN_REC *screen);
void screen_enter_after_read(SCREEN_REC *screen, int fetch);
int screen_entry_exit(int flags);
int screen_read_named(QFILE *stream, int row, int column, const char *name);
/* A memory stream over the form of that name in the memory-resident list,
   or null. */
QFILE *formlist_open(const char *name);
void cursor_window_position(int *row, int *column);
int service_screen_open(const char *name, int as_form);
char *sm_fi_path(const char *name);
QFILE *sm_fi_open(const char *name);
int path_strip_cwd(char *path);
int screen_id_is_open(int id);
/* The window title into buffer (at least 256 bytes). */
char *screen_title_build(SCREEN_REC *screen, char *buffer);
int screen_menus_install(SCREEN_REC *screen, int version);

/* Closing. */
int window_close_opt(int base_too);
int window_close_loop(int base_too, int normal);
int screen_close_one(int normal);
SCREEN_REC *screen_close_core(SCREEN_REC *screen);

/* The transaction manager's one hook told of the current screen's entry
   or exit (flags) or asked to claim its text; its answer. */
int screen_event_notify(int operation, int flags);

#endif
