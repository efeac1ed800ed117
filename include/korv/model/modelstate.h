/*
 * modelstate.h - process-wide state of the screen model and the cells through
 * which it reaches the services of higher layers (window stack, messages,
 * arrays, containers, report writer, splitter...). Each cell is filled by the
 * layer that owns the service; an empty cell is that service being absent.
 */
#ifndef KORV_MODELSTATE_H
#define KORV_MODELSTATE_H

#include "korv/wsrequests.h"
#include <cstdint>

#include "korv/model/screen.h"

struct QFILE;
struct REC_HEADER;

/* Numbered hook operations the model sends. */
enum {
    RW_OP_VISIT = 10,      /* report-writer hook: visit report objects */
    RW_OP_FREED = 11,      /* a region or box is freed */
    RW_OP_WRITE = 12,      /* a screen is about to be written */
    RW_OP_KIND = 23,       /* does this screen write as a report (kind 13)? */
    SPLIT_OP_READ = 1,     /* splitter hook: read record 41 / kind-19 header */
    SPLIT_OP_FREED = 2,    /* a screen with splitters or in a pane is freed */
    SPLIT_OP_WRITE = 4,    /* write record 41 */
    SPLIT_OP_VISIT = 10,   /* visit splitter panes */
    TP_OP_READ = 12,       /* transaction-processing hook: read record 40 */
    TP_OP_WRITE = 15,      /* write record 40 */
};

/* Record {screen, visitor, user, result} of the report-writer visit. */
using obj_visitor_fn = int (*)(int kind, void *object, void *user);
struct VISIT_REQ {
    SCREEN_REC *screen;
    obj_visitor_fn visitor;
    void *user;
    int result;
};

/* A record handed to another layer's reader: the stream and its descriptor. */
struct RECORD_REQ {
    QFILE *stream;
    const REC_HEADER *record;
    SCREEN_REC *screen;
    int version;
};

/* The splitter hook's record of operation 3: a flag and the screen. */
struct SPLIT_SCREEN_REQ {
    int value;
    SCREEN_REC *screen;
};

/* A named object of a screen asked of another layer; it stores what it
   finds through result. */
struct OBJ_FIND_REQ {
    SCREEN_REC *screen;
    const char *name;
    void **result;
};

/* A section of the screen file that another layer writes. */
struct SECTION_REQ {
    QFILE *stream;
    SCREEN_REC *screen;
    int options;
};

using hook_fn = int (*)(int operation, void *data);

/* Operations of exec_service (the executive's service hook). */
enum {
    EXEC_CTRL_READ = 0,    /* read a screen's key table (reader request), or free the current one */
    EXEC_SECTION = 1,      /* write a screen's key table (writer request), or fill "qor_name" */
    EXEC_KEY_RUN = 2,      /* run a key's control string */
    EXEC_NESTED_RUN = 3,   /* run a control string in a nested executive */
    EXEC_WINDOW_OPEN = 4,  /* open a window and run its AUTO string */
    EXEC_CTRL_FREE = 5,    /* free a screen's key table */
    EXEC_BIND_QCTL = 6,    /* bind a control string to QCTL */
};
using unknown_record_fn = int (*)(QFILE *stream, const REC_HEADER *record);

struct ModelCells {
    /* Object ids: every id of an object being freed released. */
    void (*objid_forget)(void *object) = nullptr;
    /* Menu and container data of tags 9, 18, 22 released before freeing. */
    void (*ext_release)(void *object, EXT_BLOCK *block) = nullptr;
    /* A chart's settings (tag 15) released before freeing. */
    void (*chart_release)(EXT_BLOCK *block) = nullptr;
    /* Grid blocks (tags 14 and 263) released: the other side unlinked. */
    void (*grid_release)(void *object, EXT_BLOCK *block) = nullptr;
    /* A chart's data, the tail of its box record, written into a new
       buffer the writer frees with std::free (null: none); the reading
       is the window stack's (korv/winstack/stackcells.h). */
    unsigned char *(*chart_data_write)(BOX_REC *box, int *length) = nullptr;
    /* Executive's modal-state word (0 when there is no executive). */
    int (*modal_state)() = nullptr;
    /* Grid data of a box for record 25: the settings item to put in its
       edit list (type 93, without terminator) and the member field
       indexes; answers the item length. Decks are written by the model. */
    int (*box_area_write)(BOX_REC *box, unsigned char *item, uint16_t *members, int *count) = nullptr;
    /* Status line recomposed after a status-text edit changes. */
    void (*status_refresh)() = nullptr;
    /* Character display: a span of a screen line to repaint. */
    void (*inval_span)(SCREEN_REC *screen, int row, int left, int right) = nullptr;
    /* Executive: the timers of one field of a screen stopped, its widget
       being taken away. */
    void (*field_timer_stop)(SCREEN_REC *screen, int field_number) = nullptr;
    /* Props: a copy made on its source's own screen becomes a column of the
       source's grid, when the source is a grid column. */
    void (*grid_copy_join)(WIDGET_REC *copy, WIDGET_REC *source) = nullptr;
};

/* Operations of the screen hook. */
enum { SCREEN_HOOK_BUILT = 200, SCREEN_HOOK_GEOMETRY = 205 };

/* Room for a stream's name (the stream layer's VOFILE_NAME_SIZE). */
enum { MODEL_STREAM_NAME_SIZE = 256 };

struct ModelState {
    SCREEN_REC *current_screen = nullptr;             /* the screen the calls work on */
    int32_t next_screen_id = 1;                       /* id given to the next new screen */
    unknown_record_fn unknown_record_hook = nullptr;  /* screen-file records no layer reads */
    hook_fn exec_service_hook = nullptr;              /* the executive's services (cells.def) */
    /* Screen hook, when installed: (operation, 0, the screen's platform
       record): 200 after its window was built, 205 before its queued
       geometry work runs. */
    int (*screen_hook)(int operation, int value, void *data) = nullptr;
    ModelCells cells;                                 /* services of the layers above */
    char reading_name[MODEL_STREAM_NAME_SIZE] = {};   /* file being read, for its error text */
};

ModelState &model();
/* Test support: every layer of the model forgets its screens and cells
   (screens are not freed). The tests' model_reset (korv/winstack/reset.h)
   empties the window stack's cells as well. */
void model_layers_reset();

#endif
