/*
 * rwcompose.h - page composition: the output context of a run, the report
 * instances whose Formats govern its pages, and the printing of areas.
 */
#ifndef KORV_REPORT_COMPOSE_H
#define KORV_REPORT_COMPOSE_H

#include <cstdint>
#include <string>

#include "korv/report/rwtypes.h"
#include "rwlayout.h"
#include "rwnode.h"

struct RW_RUN_OPTIONS;
struct RW_OUTPUT_FLAGS;

/* A report instance: the template made for a report file, or a running
 * copy selected for one Report. */
struct RW_INSTANCE {
    RW_NODE *root;   /* structure root of the definition */
    RW_NODE *report; /* the selected Report */
    RW_NODE *format;
    RW_NODE *groups;     /* first active Group: the caller's first while joined after them */
    RW_NODE *last_group; /* last active Group */
    RW_GEOMETRY geometry; /* -1: not given */
    int32_t mode;         /* RW_MODE_ */
    int32_t keep_bits;
    int32_t flags; /* 1 use the caller's layout, 2 the caller's Groups */
    int32_t wrote;
    char *options_text; /* RWOPTIONS saved at selection (mode 5) */
    int32_t reserved;   /* twips left; -1 none */
    int32_t indent;     /* twips */
    RW_VLIST *definitions; /* opened definition handles (template that owns them) */
    RW_HANDLE self;        /* the instance that owns the definition list */
    RW_HANDLE parent;
    RW_HANDLE definition;
    RW_HANDLE output;
    RW_HANDLE data_source;
    RW_AREA_TABLE *table; /* the report-format screen laid out */
    RW_AREA *areas;
    int32_t owns_layout; /* table and areas were made for this instance */
};

enum { RW_MODE_DIALOG = 0, RW_MODE_STATEMENT = 5, RW_MODE_CALL = 6 };
enum { RW_INSTANCE_CALLER_LAYOUT = 1, RW_INSTANCE_CALLER_GROUPS = 2 };
enum { RW_STATE_BODY = 0, RW_STATE_PAGE_TOP = 1, RW_STATE_PAGE_BOTTOM = 2 };

struct RW_OUTPUT {
    RW_HANDLE instance;
    RW_HANDLE device;
    RW_HANDLE line;
    RW_HANDLE page_instance;
    RW_GEOMETRY geometry; /* twips */
    RW_OUTPUT_FLAGS *flags;
    int32_t keep_start; /* -1 while the keep block holds nothing */
    int32_t keep_trailing;
    RW_HANDLE keep_block;
    int32_t barrier;
    int32_t barriers[32]; /* earlier barrier levels */
    int32_t barrier_depth;
    RW_NODE *page_format;
    int32_t state;
    int32_t uses;
    int32_t keep_depth;
    int32_t marker_pending;
    int32_t running_header;
    int32_t page_begun;
    int32_t overflow_reported;
    int32_t print_afterwards; /* the print setup delivers the output at the last close */
    int32_t trailing; /* blank space printed since the last item, twips */
    int32_t page_top_end;
    RW_HANDLE keep_list; /* values of the page Format when the keep block started */
    int32_t keep_swapped; /* the keep list's values are in the fields */
    RW_HANDLE row_list;   /* values of the page Format before the current row's totals */
    int32_t row_output;   /* the current row has put something on the page */
    RW_VLIST *callers;    /* RW_CALLER of the instances that ran sub-reports, newest first */
    RW_NODE *continued_format; /* owned copy of the Format of a page an earlier run left open */
    int32_t continuing;        /* that page is the current one */
};

/* What a sub-report's instance put aside on its output context. */
struct RW_CALLER {
    RW_HANDLE instance;
    RW_HANDLE page_instance;
    RW_NODE *page_format;
};

/* An instance laid out over a screen of its own, outside a run. */
RW_HANDLE sm_rw_instance_make(SCREEN_REC *screen, RW_NODE *report);
/* A GUI screen's layout made again in that mode, for the instance and the
 * definition it shares the layout with: 0, or 1 when memory ran out. */
int sm_rw_instance_relayout(RW_INSTANCE *instance, int mode);
void sm_rw_instance_release(RW_HANDLE instance);
RW_INSTANCE *sm_rw_instance(RW_HANDLE instance);
void sm_rw_instance_format_set(RW_HANDLE instance, RW_NODE *format);

RW_HANDLE sm_rw_output_open(RW_HANDLE output, RW_RUN_OPTIONS *options);
void sm_rw_output_close(RW_HANDLE output);
/* Keeps where the output's device of its own file stopped, for a later run
 * that appends to that file (before the device closes). */
void sm_rw_output_keep_position(RW_HANDLE output);
RW_OUTPUT *sm_rw_output(RW_HANDLE output);
/* A data row begins: what the page totals were before it is remembered,
 * so that a row that lands on the next page counts there. */
void sm_rw_output_row_start(RW_HANDLE output);
int sm_rw_output_instance(RW_HANDLE output, RW_HANDLE instance);
void sm_rw_output_geometry(RW_HANDLE output);
int sm_rw_page_break(RW_HANDLE output, int only_if_begun);
int sm_rw_keep_level(RW_HANDLE output, int enter);
int sm_rw_keep_barrier(RW_HANDLE output, int enter);
int sm_rw_area_begin(RW_HANDLE output, RW_NODE *statement, int32_t space_before);
int sm_rw_area_end(RW_HANDLE output, RW_NODE *statement, int32_t space_after);
int sm_rw_area_room(RW_HANDLE output, int32_t height);
int sm_rw_item_add(RW_HANDLE output, RW_ITEM *item);
int sm_rw_line_finish(RW_HANDLE output, RW_NODE *statement, int32_t height);
int sm_rw_output_space(RW_HANDLE output, int32_t length, int merge);
int32_t sm_rw_output_length(RW_HANDLE output, const char *text, int vertical);
/* The next item added in the body is preceded by a marker item. */
void sm_rw_output_marker(RW_HANDLE output);
/* Lines added in the body while set are running-header lines. */
void sm_rw_output_running_header(RW_HANDLE output, int value);

/* Statements of page lists; answers 0 to go on. */
int sm_rw_statement_execute(RW_HANDLE instance, RW_NODE *statement);
/* The Print statement. */
int sm_rw_print_area(RW_HANDLE instance, RW_NODE *statement, const char *name);
int32_t sm_rw_area_height(RW_HANDLE instance, RW_NODE *statement, const char *name, int32_t *before,
                          int32_t *after);
void sm_rw_page_numbers(RW_AREA_TABLE *table);
/* A copy widget's source: a field number, minus an object id, or 0. */
int sm_rw_copy_source(RW_AREA_TABLE *table, int32_t element);
/* Puts the copy widget's source value into its field; the field's
 * validation result (0 for no copy widget). */
int sm_rw_copy_value(RW_AREA_TABLE *table, int32_t element);
/* The text of a reference (a field number, or minus an object id) and its
 * store: the store's answer, -1 for reference 0. */
std::string sm_rw_ref_text(int reference);
int sm_rw_ref_store(int reference, const char *text);

#endif
