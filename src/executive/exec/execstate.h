/*
 * execstate.h - the executive's process-wide records: the form stack and
 * the loop's globals, and the application-wide key table.
 */
#ifndef KORV_EXECSTATE_H
#define KORV_EXECSTATE_H

#include <cstdint>

#include "korv/executive/exec.h"
#include "korv/foundation/fcells.h"

struct SCREEN_REC;

enum { FS_MENU_MODE = 2 };
enum { VIEWPORT_BYTES = 6, GEOMETRY_INTS = 6 };

/* Geometry of a form as the window system saves it. */
struct FORM_GEOMETRY {
    SCREEN_REC *screen;            /* the form it was taken from or is given to */
    int32_t values[GEOMETRY_INTS]; /* the window system's; first two -1: none saved */
};

struct FORM_STACK_ENTRY {
    FORM_STACK_ENTRY *newer;                /* toward the top */
    FORM_STACK_ENTRY *older;                /* toward the bottom */
    int32_t sibling_id;                     /* sibling group of its windows when left; -1 none */
    char *name;                             /* owned copy */
    unsigned char viewport[VIEWPORT_BYTES]; /* display line, column, height, width, first line, first column */
    int32_t field;                          /* current field number; 0 none */
    unsigned char flags;                    /* FS_MENU_MODE */
    FORM_GEOMETRY geometry;                 /* window-system geometry */
};

struct ExecState {
    FORM_STACK_ENTRY *top = nullptr;    /* newest form */
    FORM_STACK_ENTRY *bottom = nullptr; /* oldest form */
    int pending_key = 0;                /* key queued for the loop; 0 none */
    int return_level = -1;              /* loop returns when the open number falls below; -1 top level */
    int break_state = -1;               /* negative: no debugger or host has stopped the run */
    CTRL_ENTRY *app_table = nullptr;    /* owned application-wide table, when not the default */
    bool app_default = true;            /* the built-in default table is in force */
    bool init_qpl_done = false;         /* the SMINITQPL list was used */
};

ExecState &exec_state();

FORM_STACK_ENTRY *formstack_push(const char *name);
void formstack_pop();
void formstack_sync();
void formstack_clear();
FORM_STACK_ENTRY *formstack_find(const char *name);

int ctrl_string_store(SCREEN_REC *screen, int key, const char *label, const char *string, int which);
int ctrl_defaults_install();
int key_ctrl_string_run(int key, int in_submenu);
/* Runs a command line; colon-expanded values are shell-quoted. */
int ctrl_shell_run(const char *command);

/* Record 32 of the screen file. */
struct QFILE;
struct REC_HEADER;
int screen_ctrl_strings_read(QFILE *stream, const REC_HEADER *record, SCREEN_REC *screen);
int screen_ctrl_strings_write(QFILE *stream, SCREEN_REC *screen);

/* Messages of the executive. */
enum {
    SM_CANCEL = 32770,
    SM_1STATS = 32992,
    SM_PR_TOO_BIG = 33096,
    QM_QTERMINATE = 33218,
    QM_NOJWIN = 33221,
};
void exec_status_message(int msgno);

#endif
