/*
 * hookcells.h - cells through which the file layer reaches services built
 * above it: the hooks of the middleware layer, the transaction-processing
 * layer, the report writer and the splitter layer.
 * Start-up fills the report writer's (src/main/cells.def); the others are
 * set by the application. An empty cell is that service being absent.
 */
#ifndef KORV_HOOKCELLS_H
#define KORV_HOOKCELLS_H

/* Middleware hook: request and pointer. */
using middleware_hook_fn = int (*)(int request, void *data);
/* Transaction-processing (XA) hook: operation and pointer. */
using xa_hook_fn = int (*)(int operation, void *data);
/* Report-writer hook: operation, integer, pointer. */
using report_writer_hook_fn = int (*)(int operation, int value, void *data);
/* Splitter hook of the window layer: operation and pointer. */
using splitter_hook_fn = int (*)(int operation, void *data);

struct HookCells {
    middleware_hook_fn middleware_hook = nullptr;
    xa_hook_fn xa_hook = nullptr;
    report_writer_hook_fn report_writer_hook = nullptr;
    /* The report writer's run flag, non-zero while a report runs. */
    const int *report_run_flag = nullptr;
    splitter_hook_fn splitter_hook = nullptr;
};

HookCells &hook_cells();

/* Middleware requests sent by the file helpers for remote ("!") names. */
enum { MW_FILE_EXISTS = 118, MW_FILE_OPEN = 119, MW_FILE_REMOVE = 120 };

struct QFILE;
/* Record of MW_FILE_OPEN: the hook stores an open stream through stream. */
struct MW_FILE_OPEN_REC {
    const char *name;
    int flags;
    QFILE **stream;
};

#endif
