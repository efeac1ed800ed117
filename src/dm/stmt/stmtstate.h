/*
 * stmtstate.h - the state of the statement that is running, the outcome
 * settings and handlers, and the operations of the statement path, the
 * interpreter and the outcome that the manager's units share.
 */
#ifndef KORV_STMTSTATE_H
#define KORV_STMTSTATE_H

#include <string>

#include "dmstate.h"
#include "korv/install.h"

struct DATA_REF;

/* Selection flags of a prefix. */
enum { SEL_CURSOR = 1, SEL_PREFIX = 2, SEL_ENGINE = 4 };
/* Pending outcome of a prefix read ahead by hook kind 4. */
enum { PENDING_NONE = 0, PENDING_RETURNING = 1, PENDING_FAILED = 2 };
/* Debugger events of the manager. */
enum { DM_DBG_CLASS = 10, DM_DBG_ENTER = 1, DM_DBG_ERROR = 2, DM_DBG_EXIT = 3, DM_DBG_WARNING = 4 };

struct DmStmt {
    std::string text;             /* current statement text */
    const char *name = nullptr;   /* statement name (a table word), or null */
    size_t prefix_length = 0;     /* characters of text the selection prefix took */
    DM_ENGINE *start_engine = nullptr; /* engine restored after the statement */
    int sel_flags = 0;            /* SEL_ bits */
    int pending = PENDING_NONE;   /* prefix outcome remembered by hook kind 4 */
    int pending_result = 0;       /* the remembered outcome */
    bool prefix_read = false;     /* hook kind 4 read the prefix of the text that follows */
    std::string declared_name;    /* name read by DECLARE (at most 30 characters) */
    std::string shown;            /* the masked copy dm_getdbitext hands out */
};
DmStmt &dm_stmt();

/* Handler kinds and contexts. */
enum { HK_STOP = 0, HK_CONTINUE = 1, HK_CALL = 2, HK_QPL = 3 };
enum { CTX_ONENTRY = 0, CTX_ONEXIT = 1, CTX_ONERROR = 2 };
/* Setting numbers of the outcome statements. */
enum {
    SET_ONERROR = 0,
    SET_ERROR_CONTINUE = 1,
    SET_RETVAR = 3,
    SET_ERROR = 4,
    SET_WARN = 5,
    SET_RETURN = 6,
    SET_COUNT = 7,
    SET_SERIAL = 8,
    SET_ONENTRY = 9,
    SET_ONEXIT = 10,
};

struct DmHandler {
    int kind = HK_STOP;      /* HK_ kind */
    FNC_ENTRY entry{};       /* the installed function of CALL */
    std::string text;        /* handler text of CALL and QPL (at most 255) */
};

struct DmOutcome {
    std::string retvar, retmsg;      /* RETVAR names */
    std::string error, errmsg;       /* ERROR names */
    std::string warn, warnmsg;       /* WARN names */
    std::string ret, count, serial;  /* RETURN, COUNT, SERIAL names */
    DmHandler onerror, onentry, onexit; /* handlers */
    int last_handler = 2;            /* context + 3 of the last handler run; 2 none */
    int last_value = 0;              /* what it answered */
    bool trace = false;              /* Transaction Trace box on */
    FNC_ENTRY event_hook{};          /* event hook (func null: none) */
    uint32_t start_tick = 0;         /* tick count at statement entry (0 none) */
    bool timing = false;             /* a start tick was taken */
    bool native_prompt = false;      /* a dialog waits on the driver's own logon prompt */
    std::string why;                 /* said after the next result's message, then dropped */
};
DmOutcome &dm_outcome();

void dm_stmt_reset();
void dm_outcome_reset();

/* Statement path. */
int dm_hook_statement(int kind, void *data);
int dm_statement_run(int kind, const char *text);
int dm_statement_run_noexp(int kind, const char *text, const DM_BIND *values = nullptr, int count = 0);
int dm_with_prefix_parse(const char *text);
int dm_cursor_close(const char *name);
/* DM_NO_CURSOR for a cursor name nothing answers to; when the cursor went
   with its closed connection, the result's message says so. */
int dm_cursor_missing(const char *name);
int dm_cursor_reset(DM_CURSOR *cursor);
int dm_cursor_redeclare_prep();

/* Cursor declaration and execution, binds. */
int dm_cursor_declare(const char *name, const char *text);
int dm_cursor_execute(const char *using_text);
/* The same with the values given as records, in marker order. */
int dm_cursor_execute_values(const DM_BIND *values, int count);
void dm_cursor_statement_free(DM_CURSOR *cursor);
int dm_bind_markers_scan(std::string &text);
int dm_execute_using(const char *text);
int dm_execute_values(const DM_BIND *values, int count);
void dm_bind_values_reset(DM_CURSOR *cursor);
void dm_bind_list_free(DM_CURSOR *cursor);
size_t dm_quoted_skip(const char *text, char escape);
/* Hands binary data to the driver for conversion (53 a bind value, 54 a
 * fetched row): the length goes in and the driver's length comes out. */
int dm_driver_convert(void *data, int *length, int request);

/* Dates: a text read by a date format and handed to the driver (request 6
 * literal, 7 bind form); 32779 for a date or time that cannot be. */
int dm_value_date_literal(const char *format, const std::string &text, int request, std::string *out);
/* A fetched engine date written by format; false when it holds no date. */
bool dm_date_text(const char *data, const char *format, std::string *out);
/* The date format of a field's edits, or the default one. */
const char *dm_field_date_format(DATA_REF *ref);

/* Literals. */
struct COLON_FORMAT_REQ;
int dm_colon_format(COLON_FORMAT_REQ *req);
/* format: the date format of a caller's date type (a field gives its own). */
int dm_literal(const std::string &value, int type, DATA_REF *source, bool compare, std::string *out,
               const char *format = nullptr);
int dm_literal_quoted(const std::string &text, std::string *out);

/* Interpreter. */
/* values: those of a bound text, for its SQL, QUERY or RUN (null: unbound). */
int dm_dbms_interpret(const char *text, const DM_BIND *values = nullptr, int count = 0);
const char *dm_keyword_read(const char **cursor, int *length);
int dm_keyword_lookup(const char **cursor, const DM_WORD *table, int rows);
int dm_keyword_compare(const char *a, const char *b);
int dm_declare_close_kind(const char **cursor, int code);
std::string dm_name_read(const char **cursor, size_t keep);

/* Outcome. */
int dm_statement_result(int code);
int dm_stmt_setting(int setting, const char *text);
void dm_named_vars_reset();
int dm_handler_run(int context);
int dm_event_hook_call(int value, int context);
int dm_error_message_build(char **out, int code, const char *text, int pos, int len);
void dm_statement_entry();
void dm_trace_set(int on);
void dm_text_upper(char *text);
void dm_text_lower(char *text);
/* The statement text with a connection password starred out. */
std::string dm_masked(const std::string &text);
/* Stores a text into the variable of that name; unknown names are skipped. */
void dm_var_store(const std::string &name, int occ, const char *text);
int dm_var_occurrences(const std::string &name);
DATA_REF *dm_var_resolve(DATA_REF *ref, const std::string &name, int occ, int mode);
/* The reference is a word-wrapped field: its occurrences are the lines of
 * one text. */
bool dm_ref_wrapped(DATA_REF *ref);

enum { DM_STMT_NAME_MAX = 30, DM_KEYWORD_MAX = 31 };

#endif
