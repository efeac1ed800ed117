/*
 * tmrec.h - the transaction manager's records: a transaction, the working
 * record of each of its table views with their column lists, and the one
 * state record of the layer.
 */
#ifndef KORV_TMREC_H
#define KORV_TMREC_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "korv/dmdriver.h"
#include "korv/foundation/fcells.h"
#include "korv/model/screen.h"

struct TM_TV_INFO;
struct TM_TRANSACTION;

/* Message numbers of the transaction manager's reports. */
enum {
    TM_SM_NOFILE = 32850,
    TM_SM_NOFUNC = 32906,
    DM_MAX_DEPTH = 53305,
    DM_TM_INTERNAL = 53381,
    DM_TM_BAD_MODE = 53379,
    DM_TM_CANNOT_GEN_SQL = 53391,
    DM_TM_CANNOT_EXEC_SQL = 53392,
    DM_TM_OJ_ILLEGAL = 53426,
    DM_TM_ALREADY = 53620,
    DM_TM_BAD_CLOSE_ACTION = 53621,
    DM_TM_CLOSE_ERROR = 53629,
    DM_TM_CMD_MODE = 53630,
    DM_TM_INITIAL_MODE = 53652,
    DM_TM_NO_SUCH_CMD = 53661,
    DM_TM_NO_SUCH_SCOPE = 53662,
    DM_TM_NO_SUCH_TV = 53663,
    DM_TM_BAD_LINK = 53623,
    DM_TM_CALL_TYPE = 53626,
    DM_TM_CALL_TYPE2 = 53627,
    DM_TM_DBI_ERROR = 53631,
    DM_TM_EVENT_LOOP = 53647,
    DM_TM_FLD_NAM_LEN = 53648,
    DM_TM_GENERAL = 53649,
    DM_TM_HOOK_MODEL = 53650,
    DM_TM_HOOK_MODEL_ERROR = 53651,
    DM_TM_INVOKED_MSG = 53653,
    DM_TM_INVOKE_ERROR = 53654,
    DM_TM_IN_PROGRESS = 53655,
    DM_TM_NOSET = 53656,
    DM_TM_NO_HOOK = 53657,
    DM_TM_NO_MODEL = 53658,
    DM_TM_NO_ROOT = 53660,
    DM_TM_NO_TRANSACTION = 53664,
    DM_TM_ONE_ROW = 53665,
    DM_TM_PARENT_NAME = 53666,
    DM_TM_ROOT_NAME = 53668,
    DM_TM_SOME_ROWS = 53669,
    DM_TM_SYNCH_SV = 53670,
    DM_TM_UNSUPPORTED = 53671,
    DM_TM_VC_DATE = 53672,
    DM_TM_VC_FIELD = 53673,
    DM_TM_VC_TYPE = 53674,
    DM_TM_WRONG_FORM = 53675,
    DM_TM_BAD_MEMBER = 53683,
    DM_TM_COL_NOT_FOUND = 53684,
    DM_NO_PARENT = 53682,
    DM_TM_PRIMARY_KEY = 53686,
    DM_TM_INCOMPLETE_KEY = 53685,
    DM_NO_CHILD = 53681,
    DM_TM_TBLNAME = 53687,
    DM_TM_TV_INVALID = 53688,
    DM_MODALITY_NOT_FOUND = 53680,
};

/* Extension tag of a table view's working record. */
enum { EXT_TM_TV_INFO = 7 };

enum { TM_NAME_SIZE = 32, TM_TEXT_MAX = 255 };

/* TM_COLUMN flag bits. */
enum {
    TMC_FIELD = 1,
    TMC_TEXT = 2,
    TMC_LINKED = 4,
    TMC_WHERE_ONLY = 8,
    TMC_INSERTED = 16,
    TMC_VERSION = 32,
    TMC_UPDATE_WHERE = 64,
    TMC_DELETE_WHERE = 128,
};
/* join_kind of linked entries. */
enum { TMJ_SAME_SV = 0, TMJ_OTHER_SV = 1, TMJ_CONSTANT = 2 };
/* type_class of member entries. */
enum { TMT_INTEGER = 3, TMT_DECIMAL = 8, TMT_CHARACTER = 256 };

struct TM_COLUMN {
    TM_COLUMN *next;
    char *column;         /* database column name (owned) */
    int32_t col_flags;    /* TMC_ bits */
    char *value;          /* field name (TMC_FIELD) or text (TMC_TEXT); owned or null */
    TM_TV_INFO *joined_tv; /* TMC_LINKED: the table view holding the supplying field */
    int32_t join_kind;    /* TMC_LINKED: TMJ_ */
    char *link_value;     /* TMC_LINKED: copied value or constant (owned) */
    char *widget;         /* member widget or supplying field; empty for a constant (owned) */
    int32_t type_class;   /* TMT_ for member entries, else 0 */
};

using tm_model_fn = int (*)(int event);

/* Before-image statuses. */
enum {
    BI_UNDETERMINED = -1,
    BI_UNCHANGED = 0,
    BI_UPDATED = 1,
    BI_INSERTED = 2,
    BI_DELETED = 3,
    BI_KEY_CHANGED = 4,
    BI_KEY_NULLED = 5,
};

struct TM_BI_VALUE {
    TM_BI_VALUE *next;
    char *text; /* owned */
};

/* What an occurrence held when it came from the database or was first
   changed: the values of the key and select columns. */
struct TM_BI_IMAGE {
    TM_BI_IMAGE *next, *prev;
    int32_t status;            /* BI_ */
    int32_t occ;               /* occurrence; deletion number of a BI_DELETED image */
    TM_BI_VALUE *key_values;
    TM_BI_VALUE *select_values;
};

/* Occurrences holding rows read from or written to the database. */
struct TM_BI_RANGE {
    TM_BI_RANGE *next;
    int32_t first, last;
};

struct TM_TV_INFO {
    TM_TV_INFO *next;
    char name[TM_NAME_SIZE];
    char *select_cursor;          /* select cursor name (owned) or null */
    char model_name[TM_NAME_SIZE];
    char hook_name[TM_NAME_SIZE];
    int32_t occ;                  /* TM_OCC */
    int32_t occ_count;            /* TM_OCC_COUNT */
    WIDGET_REC *link;             /* link it was reached through; null at the root */
    TM_TV_INFO *parent;           /* parent table view of that link */
    int32_t parenting_occ;        /* TM_PARENTING_OCC */
    TVIEW_REC *tv_object;         /* the table view on the screen */
    int32_t bi_state;             /* 0 images made, 1 none, 2 view */
    char *table;                  /* database table (owned) */
    int32_t updatable;
    TM_COLUMN *select_cols;
    TM_COLUMN *insert_cols;
    TM_COLUMN *update_cols;
    TM_COLUMN *delete_cols;
    TM_COLUMN *key_cols;
    int32_t special_cols;         /* 1 insert, 2 update special columns; 4 delete-where */
    int32_t deleted_images;
    char *update_where_extra;
    char *delete_where_extra;
    TM_BI_RANGE *copied_ranges;   /* sorted by first, without overlaps */
    TM_BI_IMAGE *images_first, *images_last;
    void *sql_info;
    TM_TV_INFO *sv_head;          /* head of its server view */
    int32_t link_kind;            /* 0 server link, else sequential */
    int32_t cur_occ;              /* TM_CURRENT_OCC */
    TM_TRANSACTION *transaction;
    int32_t sv_sel_request;
    int32_t saved_bi_state;       /* -1: none saved */
    tm_model_fn model_fn;         /* installed function of model_name, or null */
    tm_model_fn hook_fn;          /* installed function of hook_name, or null */
};

/* Payload of a table view's tag-7 block. */
struct TM_TV_BLOCK {
    TM_TV_INFO *info;
    TM_TV_INFO *sv_head;
};

/* Transaction flags. */
enum { TMF_FULL = 1, TMF_EMSG_USED = 2, TMF_SUPPRESS_MODE_CHANGE = 4, TMF_XA_BEGUN = 8, TMF_SV_SEL_COUNT = 16 };

struct TM_TRANSACTION {
    TM_TRANSACTION *next;
    char name[TM_NAME_SIZE];
    TM_TV_INFO *tv_list;
    char *save_cursor;
    char root_name[TM_NAME_SIZE];
    char model_name[TM_NAME_SIZE];
    int32_t scope;
    TM_TV_INFO *sv_head;
    TM_TV_INFO *cur_tv;
    int32_t hook_flags;           /* 0x13 handler in use; 0x4c previous event's */
    int32_t query_action;
    int32_t status;
    int32_t value;
    int32_t value2;
    char *buffer;
    int32_t user_value;
    char *user_buffer;
    int32_t mode;
    int32_t request;
    int32_t occ_type;
    int32_t flags;                /* TMF_ */
    int32_t msg;
    char *msg_text;
    char *command_parm;
    int32_t previous_event;
    SCREEN_REC *screen;
    int32_t save_count;
    int32_t command;
    char *command_root;
};

/* The model-event stack: 31 slots used as a stack inside a ring. */
enum { TM_EVENT_SLOTS = 31 };

struct TmErrorLog {
    char *file_name = nullptr;    /* none: nothing is logged */
    int keep = 0;                 /* TM_ERR_KEEP */
    int threshold = 0;            /* TM_ERR_SUPPRESS: log only above it (0 all) */
    int close_after = 0;          /* close after every record */
    std::FILE *stream = nullptr;
    bool writing = false;         /* stream open for appending */
    int next_seq = 1;             /* sequence number of the next record */
    int last_read = 0;            /* record held in the buffers; 0 none */
    int read_pos = 0;             /* records read since the stream was opened for reading */
    int last_severity = -1;       /* severity of the record last read */
    char *tag = nullptr;          /* buffers of the record last read */
    char *text = nullptr;
    char *user = nullptr;
    int tag_size = 0, text_size = 0, user_size = 0;
};

struct TmState {
    TM_TRANSACTION *list = nullptr;        /* newest first */
    TM_TRANSACTION *current = nullptr;
    int events[TM_EVENT_SLOTS] = {};       /* model-event stack */
    int event_index = 0;
    int synchronization = 1;
    int update_pkey = 0;
    char default_model[TM_NAME_SIZE] = {};
    int cancel_on_discard = 1;             /* TM_CANCEL_ON_DISCARD */
    int clear_no_select = 1;               /* clear the selected members when a select finds nothing */
    int clear_fast = 9999;                 /* dm_set_tm_clear_fast: 0, 1, or 9999 as 0 */
    int (*listing_hook)(int kind, const char *text) = nullptr;
    bool screen_closed = false;            /* the screen function closed the notice's screen */
    bool hooks_off = false;                /* tm_hooks_install(0): notices and image lookups are not taken */
    std::string vcv_text;                  /* the last version-column text handed out */
    TmErrorLog log;
};

TmState &tm_state();
/* Frees every transaction and the log buffers; closes the log. For tests. */
void tm_reset();

#endif
