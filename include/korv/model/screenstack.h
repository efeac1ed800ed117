/*
 * screenstack.h - the window stack: screens opened as forms or windows,
 * entered, covered, uncovered and closed in order (the work: src/winstack,
 * above the display it calls; its cells: korv/winstack/stackcells.h), and
 * the two cells the model's own queries read. Each cell is filled by its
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
    /* The QPL debugger hook (event class, event code, pointer: a screen's
       name, or the transfer request of local data blocks). */
    void (*debugger)(int event_class, int code, const void *data) = nullptr;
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
