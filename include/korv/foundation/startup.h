/*
 * startup.h - the engine's start-up and close-down: the process's main
 * sequence, the run-time start and reset, the fatal start-up errors, and the
 * cells through which they reach the layers above the foundation. src/main
 * fills the cells of the layers that exist; an empty cell is that layer being
 * absent, and its step is passed over.
 */
#ifndef KORV_FOUNDATION_STARTUP_H
#define KORV_FOUNDATION_STARTUP_H

#include "korv/wsrequests.h"
#include "korv/devops.h"
#include "korv/dmdriver.h"
#include "korv/startup.h"

/* Bits of start_flags. */
enum { START_JINITCRT = 1, START_JINIT_MASK = 3, START_DM_PRESENT = 8 };

/* Fatal start-up error codes (the negated index into the error table). */
enum {
    START_ERR_ENV = -1,
    START_ERR_SECTION = -2,
    START_ERR_NOFILE = -3,
    START_ERR_READ = -4,
    START_ERR_FORMAT = -5,
    START_ERR_MEMORY = -6,
    START_ERR_VERSION = -7,
    START_ERR_NO_DRIVER = -8,
    START_ERR_ARGUMENT = -9,
    START_ERR_NO_LIBRARY = -10,
    START_ERR_COUNT = 10,
};

/* Results of app_main and app_startup, which become the exit status. */
enum { START_OK = 0, START_FAILED = 2 };

/* Display-control values used here. */
enum { DISP_INIT = 0, DISP_RESET = 1, DISP_CLEAR = 4, DISP_FINAL = 10, DISP_CAP_ON = 29, DISP_CAP_OFF = 30 };
enum { VIDEO_CAP_FINAL = 29 };

/* Requests sent at start and close-down. */
enum {
    RW_CLOSE_DOWN = 20,        /* report-writer hook */
    APPMGR_SETUP_LOADED = 13,  /* application-manager hook */
    APPMGR_CLOSE_SCREEN = 16,
    MW_CLOSE_DOWN = 102,       /* middleware hook */
    DBI_CLOSE_DOWN = 6,        /* database hook */
    SVC_CLOSE_DOWN = 8,        /* component service callback */
    CHART_CLOSE_DOWN = 0,      /* chart library hook */
    DEBUG_EVENT_NONE = 0,
};

/* Installed slots the start and reset call. */
enum { SLOT_START = 1, SLOT_RESET = 2, SLOT_KEY_CHANGE = 5, SLOT_INSERT_TOGGLE = 6 };

/* Message numbers of start-up. */
enum {
    SM_NOFILE = 32850,
    SM_FILEIO = 32874,
    SM_NOSECTN = 32851,
    SM_FREAD = 32853,
    SM_FFORMAT = 32852,
    SM_FILVER = 32843,
    SM_FMODE = 32849,
};

/* One row of the build's database-engine list; the list ends with a null name. */
struct ENGINE_LIST_ROW {
    const char *name;     /* engine name */
    dm_driver_fn driver;  /* its driver function */
    int value;            /* passed to dm_init unchanged */
    const char *text;     /* passed to dm_init unchanged */
};

/* The layers above the foundation, as start-up and close-down call them. */
struct StartupCells {
    /* Process start (app_main and app_startup). */
    void (*platform_setup)(int *argc, char ***argv) = nullptr; /* the platform layer's set-up */
    int (*dm_dbi_init)() = nullptr;                          /* database manager start */
    const ENGINE_LIST_ROW *(*engine_list)() = nullptr;      /* the build's engines */
    int (*dm_init)(const char *, dm_driver_fn, int, const char *) = nullptr; /* start one engine */
    void (*menu_dispatcher_init)() = nullptr;                /* sm_mncrinit6 */
    int (*menu_script_load)(int, const char *) = nullptr;   /* sm_mnscript_load */
    int (*menu_script_unload)(int, const char *) = nullptr; /* sm_mnscript_unload */
    void (*mouse_init)() = nullptr;                          /* sm_mouse_init */
    void (*report_writer_start)() = nullptr;                 /* windowing services and own start */
    int (*ldb_init)() = nullptr;                             /* sm_ldb_init */
    int (*dm_dbi_init_2)() = nullptr;                        /* status variables and driver libraries */
    int (*dm_dbi6_init)() = nullptr;                         /* the transaction manager */
    int (*load_init_qpl)() = nullptr;                        /* sm_load_init_qpl */
    int (*jtop)(const char *screen) = nullptr;               /* runs the forms until the last closes */

    /* Run-time start (sm_jinitcrt and runtime_start). */
    void (*control_strings_load)() = nullptr;       /* SMINICTRL */
    void (*chart_end_register)() = nullptr;         /* chart library end at process exit */
    void (*display_buffers_alloc)() = nullptr;      /* the character display's line buffers */
    void (*display_start)() = nullptr;              /* background status, status and message lines */
    void (*display_clear)() = nullptr;              /* clears the terminal screen, marks every line */
    void (*modes_toggle)() = nullptr;               /* insert and add mode toggled once each */
    void (*delay_cursor)(int) = nullptr;            /* sm_delay_cursor */
    int (*mouse_control)(int, int) = nullptr;       /* control of an active mouse driver; null: none */

    /* Run-time reset. */
    int (*current_screen_present)() = nullptr;      /* non-zero while a screen is current */
    int (*appmgr_hook)(int request) = nullptr;      /* application-manager hook */
    void (*window_close)() = nullptr;               /* closes the current window */
    int (*service_callback)(int request) = nullptr; /* component service callback */
    void (*com_end)() = nullptr;                    /* COM service operation 8 when OLE runs */
    void (*display_stop)() = nullptr;               /* background status, display switch, message line */
    void (*output_attribute_reset)() = nullptr;     /* attribute 7 as the current output attribute */
    int (*chart_hook)(int request) = nullptr;       /* the chart library's hook */
    int (*memory_scroll)(void *array, int operation) = nullptr; /* the built-in memory scroll method */
    int *display_suppressed = nullptr;              /* the I_NODISP integer; null: never suppressed */
};
StartupCells &startup_cells();

/* Makes the file, process and character-class helpers callable from QPL. */
void file_builtins_install();

/* The process's main sequence; 0 after a run, 2 when start-up failed. */
int app_main(int argc, char **argv);
int app_startup();
void app_shutdown();
int syslib_open();
void syslib_error_report(const char *library, int code);
const ENGINE_LIST_ROW *engine_list_get();

int runtime_start(const char *search_path);
int runtime_reset();

/* Fatal start-up errors. fatal_error does not return. */
using fatal_reporter_fn = void (*)(int code, const char *name);
using fatal_message_hook_fn = void (*)(const char *text, const char *name);
[[noreturn]] void fatal_error(int code, const char *name);
void fatal_report(int code, const char *name);
const char *start_error_text(int code, const char *name);
fatal_reporter_fn fatal_reporter_set(fatal_reporter_fn fn);
fatal_message_hook_fn fatal_message_hook_set(fatal_message_hook_fn fn);

/* The start-up state the other layers read. */
int start_flags();
void start_flags_set(int bits);
int runtime_is_started();
const char *app_search_path();

/* Test support: forget the start-up state (cells included). */
void startup_reset();

#endif
