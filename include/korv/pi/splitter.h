/*
 * splitter.h - splitters and panes: a screen divided into a grid of panes,
 * each showing another screen (its pane form) or a nested splitter. The
 * model reads and writes their screen-file records, links nested
 * splitters into their panes, opens and closes the pane forms, answers
 * their properties and raises a frameset as a whole. It is reached through
 * the splitter hook cell by numbered operations; the window layer puts its
 * own handler in front and passes on what it does not handle.
 */
#ifndef KORV_PI_SPLITTER_H
#define KORV_PI_SPLITTER_H

#include <cstddef>
#include <cstdint>

#include "korv/model/modelstate.h"
#include "korv/model/runtime.h"
#include "korv/model/screen.h"

struct PANE_REC;

/* Object kind 17; allocated zeroed. h.owner is the owning screen. */
struct SPLITTER_REC {
    OBJ_HEADER h;         /* kind, edit list and window extension, screen */
    SPLITTER_REC *next;   /* next splitter of the same screen */
    int32_t rows;         /* 1-16 */
    int32_t columns;      /* 1-16 */
    PANE_REC *parent;     /* the pane holding this splitter; null at the top */
    PANE_REC **grid;      /* row pointers into one block of rows x columns panes */
};

/* Object kind 18, inside its splitter's grid block. */
struct PANE_REC {
    OBJ_HEADER h;          /* kind, edit list, owning screen */
    SPLITTER_REC *splitter;
    void *content;         /* the screen shown, a nested splitter, or null */
};

/* Operations of the splitter hook (the cell's operation argument). */
enum {
    SPLIT_CODE_READ = 1,       /* null: make the list; RECORD_REQ: a record 41 */
    SPLIT_CODE_FREED = 2,      /* SCREEN_REC being freed */
    SPLIT_CODE_LINK = 3,       /* SPLIT_SCREEN_REQ {flag, screen} */
    SPLIT_CODE_WRITE = 4,      /* SECTION_REQ */
    SPLIT_CODE_FIND = 5,       /* OBJ_FIND_REQ */
    SPLIT_CODE_PROP_GET = 6,   /* PROP_REQUEST */
    SPLIT_CODE_PROP_SET = 7,   /* PROP_REQUEST */
    SPLIT_CODE_FORM = 8,       /* PANE_REC whose form changed */
    SPLIT_CODE_VISIT = 10,     /* VISIT_REQ */
    SPLIT_CODE_RAISE = 11,     /* the current screen's frameset raised */
    SPLIT_CODE_FIRST = 12,     /* SCREEN_REC ** replaced by its frameset's first member */
    SPLIT_CODE_NESTED = 105,   /* SPLIT_FREE_REQ */
    /* Sent for the window layer. */
    SPLIT_CODE_WINDOW_BUILT = 200, /* PI_SCREEN: its window was made */
    SPLIT_CODE_GEOMETRY = 204,     /* the window layer's geometry record */
    SPLIT_CODE_REFRESH = 205,      /* PI_SCREEN: its geometry work ran */
    SPLIT_CODE_SIZES_READ = 206,  /* SPLITTER_REC: window sizes into the edits */
    SPLIT_CODE_SIZE_SET = 207,    /* SPLITTER_REC: a size edit changed */
    SPLIT_CODE_GRID_NEW = 208,    /* SPLITTER_REC: the grid changed */
    SPLIT_CODE_WINDOWS_GO = 209,  /* SPLITTER_REC: its windows go */
};

/* Edit types of splitters and panes; index 17 of a pane form names a
   nested splitter. */
enum { SPLIT_ED_FORM = 116, SPLIT_ED_ROW_HEIGHT = 117, SPLIT_ED_COL_WIDTH = 118, SPLIT_FORM_NESTED = 17 };
/* Limits of a pane grid. */
enum { SPLIT_MAX = 16 };

/* The splitter's platform extension (tag 4), while it has windows. */
enum { SPLIT_EXT_PLATFORM = EXT_PLATFORM };
/* An object's rectangle for the splitter geometry: four int32_t, left,
   top, right, bottom in pixels of its screen window. */
enum { SPLIT_EXT_PIXEL_RECT = 23 };
struct PI_SCREEN;
struct SPLITTER_PI {
    EXT_BLOCK head;
    void *window;            /* the window layer's splitter object; null */
    SPLITTER_REC *splitter;
    PI_SCREEN *screen;       /* of the splitter's screen */
};

/* The record of operation 105. */
struct SPLIT_FREE_REQ {
    int flag;
    SPLITTER_REC *splitter;
};

extern "C" {
/* The model's handler of every operation above. */
int sm_split_model_hook(int code, void *data);
/* Puts the model's handler into the splitter hook cell when it is empty. */
void sm_split_hook_install(void);
}

/* The screen's first splitter (the top-level one), or null. */
SPLITTER_REC *split_first(SCREEN_REC *screen);
/* The pane a screen is shown in, or null. */
PANE_REC *split_pane_of_screen(SCREEN_REC *screen);
/* A new splitter of rows x columns appended to the screen's list (made
   when missing); null when out of memory or beyond the limits. */
SPLITTER_REC *split_add(SCREEN_REC *screen, int rows, int columns);
/* A row height or column width text (type SPLIT_ED_ROW_HEIGHT or
   SPLIT_ED_COL_WIDTH, index from 0) into buffer; empty when unset. */
void split_size_text(SPLITTER_REC *splitter, int type, int index, char *buffer, size_t size);
/* 0, or -1 out of memory. */
int split_size_put(SPLITTER_REC *splitter, int type, int index, const char *text);
/* The splitter's platform extension, or null. */
SPLITTER_PI *split_platform(SPLITTER_REC *splitter);
inline PANE_REC *split_pane(SPLITTER_REC *s, int row, int column) { return &s->grid[row][column]; }

#endif
