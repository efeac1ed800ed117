/*
 * dmdriver.h - what a database driver compiles against: the engine,
 * connection and cursor records of the database manager, the request
 * numbers a driver answers, the feature bits it declares, the manager's
 * message numbers and the service table handed to driver libraries.
 *
 * A driver is one function int driver(int request). Arguments and answers
 * travel in the argument fields of the current engine record; the driver
 * finds that record through the service dm_engine_find with a null name.
 */
#ifndef KORV_DMDRIVER_H
#define KORV_DMDRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct DM_ENGINE;
struct DM_CONNECTION;
struct DM_CURSOR;
struct DM_TRANSACTION;
struct DM_BLOB_BINDING;
struct DM_RESULT_COLUMN;
struct DM_BIND;

typedef int (*dm_driver_fn)(int request);

/* Answers of a driver and results of the manager (class 13; the same
 * numbers as the DM_ names of the constant table). */
enum {
    DM_OK = 0,
    DM_DRIVER_FAILED = -1, /* plain failure, translated by the gateway */
    DM_ERROR = 53248,
    DM_MSG_OF = 53248,
    DM_NODATABASE = 53249,
    DM_NOTLOGGEDON = 53250,
    DM_ALREADY_ON = 53251,
    DM_ARGS_NEEDED = 53252,
    DM_LOGON_DENIED = 53253,
    DM_BAD_ARGS = 53254,
    DM_BAD_CMD = 53255,
    DM_NO_MORE_ROWS = 53256,
    DM_ABORTED = 53257,
    DM_NO_CURSOR = 53258,
    DM_MANY_CURSORS = 53259,
    DM_KEYWORD = 53260,
    DM_INVALID_DATE = 53261,
    DM_COMMIT = 53262,
    DM_ROLLBACK = 53263,
    DM_PARSE_ERROR = 53264,
    DM_BIND_COUNT = 53265,
    DM_BIND_VAR = 53266,
    DM_DESC_COL = 53267,
    DM_FETCH = 53268,
    DM_NO_NAME = 53269,
    DM_END_OF_PROC = 53270,
    DM_NOCONNECTION = 53271,
    DM_NOTSUPPORTED = 53272,
    DM_TRAN_PEND = 53273,
    DM_NO_TRANSACTION = 53274,
    DM_ALREADY_INIT = 53275,
    DM_INIT_ERROR = 53276,
    DM_OUTER_JOIN_SYNTAX = 53328,
    DM_OUTER_JOIN_MULTIPLE_TABLE = 53329,
    DM_TM_OJ_UNSUPPORTED = 53425,
    DM_NATIVE_CANCEL = 53479,
    DM_NATIVE_NO_SUPPORT = 53480,
};

/* Request numbers. */
enum {
    DM_REQ_INIT = 0,
    DM_REQ_CLOSE_ENGINE = 1,
    DM_REQ_LOGON = 2,
    DM_REQ_LOGOFF = 3,
    DM_REQ_DATE_LITERAL = 6,
    DM_REQ_DATE_BIND = 7,
    DM_REQ_DATE_PARSE = 8,
    DM_REQ_EXEC_IMMEDIATE = 9,
    DM_REQ_COMMIT = 10,
    DM_REQ_TRAN_COMMIT = 11,
    DM_REQ_PREPARE_COMMIT = 12,
    DM_REQ_SAVE = 13,
    DM_REQ_AUTOCOMMIT_COMMIT = 14,
    DM_REQ_ROLLBACK = 15,
    DM_REQ_TRAN_ROLLBACK = 16,
    DM_REQ_BEGIN = 17,
    DM_REQ_TRAN_BEGIN = 18,
    DM_REQ_TRAN_DECLARE = 19,
    DM_REQ_TRAN_CLOSE = 20,
    DM_REQ_AUTOCOMMIT_ON = 22,
    DM_REQ_AUTOCOMMIT_OFF = 23,
    DM_REQ_PREPARE = 24,
    DM_REQ_BIND_COUNT = 25,
    DM_REQ_BIND = 26,
    DM_REQ_EXECUTE = 27,
    DM_REQ_TYPE = 28,
    DM_REQ_CURSOR_DROP = 29,
    DM_REQ_CURSOR_FREE = 30,
    DM_REQ_COLUMN_COUNT = 31,
    DM_REQ_DESCRIBE = 32,
    DM_REQ_COLUMN_BUFFERS = 33,
    DM_REQ_COLUMN_READY = 34,
    DM_REQ_FETCH = 35,
    DM_REQ_BROWSE = 40,
    DM_REQ_UPDATE = 41,
    DM_REQ_BIND_VALUE = 43,
    DM_REQ_SERVER = 44,
    DM_REQ_DATABASE = 45,
    DM_REQ_COLUMN_DATA = 46,
    DM_REQ_CANCEL = 47,
    DM_REQ_OUTPUT_DESCRIBE = 48,
    DM_REQ_OUTPUT_COUNT = 49,
    DM_REQ_TEXT_CONVERT = 51,
    DM_REQ_ENGINE_RETURN = 52,
    DM_REQ_BINARY_BIND = 53,
    DM_REQ_BINARY_LENGTH = 54,
    DM_REQ_BUFFER_SIZE = 59,
    DM_REQ_TRAN_PREPARE_COMMIT = 60,
    DM_REQ_TRAN_SAVE = 61,
    DM_REQ_FETCH_ROW = 62,
    DM_REQ_FIRST_ROW = 63,
    DM_REQ_FLUSH = 64,
    DM_REQ_ERROR_TEXT = 71,
    DM_REQ_WARNING_TEXT = 72,
    DM_REQ_SET_WORD = 73,
    DM_REQ_DEFAULT_YEAR = 74,
    DM_REQ_BINARY_BIND_VALUE = 75,
    DM_REQ_BLOB_CREATED = 76,
    DM_REQ_BLOB_OCCUR_CREATED = 77,
    DM_REQ_BLOB_CLOSED = 78,
    DM_REQ_BLOB_OCCUR_FREED = 79,
    DM_REQ_DESCRIBE_SETTING = 82,
    DM_REQ_OJ_FIRST = 87,
    DM_REQ_OJ_PIECE2 = 88,
    DM_REQ_OJ_PIECE3 = 89,
    DM_REQ_OJ_PIECE4 = 90,
    DM_REQ_OJ_PIECE5 = 91,
    DM_REQ_OJ_PIECE6 = 92,
    DM_REQ_OJ_PIECE7 = 93,
    DM_REQ_OJ_LAST = 94,
    DM_REQ_DRIVER_OPT_SET = 85,
    DM_REQ_DRIVER_OPT_GET = 86,
    DM_REQ_CONN_HANDLE = 95,
    DM_REQ_CURSOR_HANDLE = 96,
    DM_REQ_CONN_OPT_SET = 99,
    DM_REQ_CONN_OPT_GET = 100,
    DM_REQ_POOL_PARK = 102,
};

/* Keyword codes of DBMS statements; they number the bits of the capability
 * map (dm_capability_set). */
enum {
    KW_LOGOFF = 1, KW_LOGON = 2, KW_ONERROR = 3, KW_RETVAR = 4, KW_RETURN = 5, KW_ERROR = 7,
    KW_ERROR_CONTINUE = 8, KW_WARN = 9, KW_AUTOCOMMIT = 10, KW_BEGIN = 11, KW_COMMIT = 12, KW_SAVE = 13,
    KW_ROLLBACK = 14, KW_PREPARE_COMMIT = 15, KW_COLUMN_NAMES = 16, KW_ALIAS = 17, KW_SELECT_ALIASES = 18,
    KW_FORMAT = 19, KW_COUNT = 20, KW_START = 21, KW_SUPREPS = 22, KW_UNIQUE = 23, KW_OCCUR = 24,
    KW_CATQUERY = 25, KW_REDIRECT = 26, KW_PRINT = 27, KW_DECLARE = 28, KW_EXECUTE = 29, KW_CLOSE = 30,
    KW_CONTINUE = 31, KW_BINARY = 32, KW_NEXT = 33, KW_CANCEL = 34, KW_SET = 35, KW_SET_BUFFER = 36,
    KW_TYPE = 37, KW_CONNECT = 38, KW_PROC = 39, KW_USE = 40, KW_EXEC = 41, KW_BROWSE = 42, KW_UPDATE = 43,
    KW_CREATE_PROC = 44, KW_CREATE_TRIGGER = 45, KW_DROP_PROC = 46, KW_DROP_TRIGGER = 47,
    KW_DECLARE_CONNECTION = 48, KW_DECLARE_CURSOR = 49, KW_DECLARE_TRANSACTION = 50,
    KW_CLOSE_CONNECTION = 51, KW_CLOSE_CURSOR = 52, KW_CLOSE_TRANSACTION = 53, KW_CONTINUE_UP = 54,
    KW_CONTINUE_DOWN = 55, KW_CONTINUE_TOP = 56, KW_CONTINUE_BOTTOM = 57, KW_STORE = 58,
    KW_TRANSACTION = 59, KW_CLOSE_ALL_CONNECTIONS = 60, KW_FLUSH = 61, KW_SERIAL = 62, KW_CONTINUE_BOT = 63,
    KW_ONENTRY = 64, KW_ONEXIT = 65, KW_CHECKPT_INTERVAL = 66, KW_DISCONNECT = 67, KW_LOCKLEVEL = 68,
    KW_LOCKTIMEOUT = 69, KW_SAVEPOINT = 70, KW_CLOSE_ALL_TRANSACTIONS = 71, KW_SET_NULL = 76,
    KW_DESCRIBE = 77, KW_SQL = 78, KW_BUFFER_DEFAULT = 79, KW_QUERY = 80, KW_RUN = 81,
};
/* Engine feature bits (features). */
enum {
    DM_FEAT_AUTOCOMMIT = 0x1,
    DM_FEAT_MULTI_ROW_FETCH = 0x2,
    DM_FEAT_NUMBERED_ROW = 0x10,
    DM_FEAT_DESCRIBE2 = 0x100,
    DM_FEAT_WARN_FLAGS = 0x400,
    DM_FEAT_CUMULATIVE_COUNT = 0x800,
    DM_FEAT_EXEC_IMMEDIATE = 0x1000,
    DM_FEAT_MULTI_LOGON = 0x2000,
    DM_FEAT_MULTI_DECLARE = 0x4000,
};

/* Connection flags. */
enum {
    DM_CONN_LOGGED_ON = 0x1,
    DM_CONN_SERVER = 0x2,
    DM_CONN_DATABASE = 0x4,
    DM_CONN_TWO_CURSORS = 0x8,
    DM_CONN_EMPTY_BLANK = 0x10,
    DM_CONN_POOLED = 0x20,
    DM_CONN_OJ_LEFT = 0x1000,
    DM_CONN_OJ_RIGHT = 0x2000,
    DM_CONN_OJ_FULL = 0x4000,
};

/* Cursor flags. */
enum {
    DM_CUR_SELECT = 0x1,
    DM_CUR_NO_MORE_ROWS = 0x4,
    DM_CUR_DRIVER_STATE = 0x8,
    DM_CUR_MORE_RESULTS = 0x10,
    DM_CUR_ALL_READ = 0x20,
    DM_CUR_REPLAYING = 0x40,
    DM_CUR_STORING = 0x80,
    DM_CUR_POSITIONED = 0x100,
    DM_CUR_STORE_BITS = 0x1e0,
    DM_CUR_RPC = 0x200,
    DM_CUR_FETCHED = 0x800,
    DM_CUR_PROC_BINDING = 0x2000,
};

/* Standard connection options by code. */
enum {
    DM_OPT_CURSORS = 0,
    DM_OPT_DATABASE = 1,
    DM_OPT_DICTIONARY = 2,
    DM_OPT_INTERFACES = 3,
    DM_OPT_PASSWORD = 4,
    DM_OPT_SERVER = 5,
    DM_OPT_TIMEOUT = 6,
    DM_OPT_USER = 7,
    DM_OPT_COUNT = 8,
    DM_OPT_DRIVER_SPECIFIC = 8,
};

enum {
    DM_ARGV_WORDS = 20,        /* words of argv; one more entry holds the null */
    DM_WORK_BUFFER_HALF = 1024,
    DM_CAPABILITY_BYTES = 16,
    DM_CURSOR_MAP_BYTES = 256,
    DM_NAME_SIZE = 32,
    DM_SQLSTATE_SIZE = 6,
};

/* A {word, code} row of a driver's option or word table, sorted by word. */
typedef struct DM_WORD {
    const char *word;
    int code;
} DM_WORD;

/* A destination: a data reference of the screen model, or none. */
enum { DM_DEST_BLOB = 253, DM_DEST_BINARY_VAR = 254, DM_DEST_NONE = 255 };
typedef struct DM_DEST {
    unsigned char kind; /* DM_DEST_NONE, or the kind of the reference */
    void *ref;          /* the data reference while kind is not none */
} DM_DEST;

typedef struct DM_ENGINE {
    struct DM_ENGINE *next;               /* next engine, newest first */
    char *name;                           /* owned copy; no blank or tab */
    struct DM_CONNECTION *cur_conn;       /* current connection */
    struct DM_CONNECTION *default_conn;   /* first connection, or the one made without a name */
    struct DM_CONNECTION *conn_list;      /* connections, newest first */
    struct DM_TRANSACTION *tran_list;     /* declared transactions */
    int conn_count;                       /* connections on conn_list */
    unsigned char capabilities[DM_CAPABILITY_BYTES]; /* one bit per keyword code, most significant first */
    dm_driver_fn driver;                  /* the driver function */
    int argc;                             /* words in argv */
    char **argv;                          /* 20 words and a null, into the work buffer */
    int arg_int;                          /* integer argument or answer */
    char *arg_text;                       /* text argument or answer */
    int arg_index;                        /* index or count argument or answer */
    int arg_type;                         /* type answer of a describe */
    void *arg_ptr;                        /* pointer argument or answer */
    int arg_flags;                        /* flags answer of a describe */
    int arg_row;                          /* row number of a positioned fetch */
    int err_max;                          /* engine error entries kept per statement */
    int warn_max;                         /* engine warning entries */
    int err_code;                         /* engine error code (0 none) */
    int err_detail;                       /* secondary error number (-1 none) */
    char *err_text;                       /* engine error message */
    int warn_code;                        /* engine warning code */
    int warn_detail;                      /* secondary warning number (-1 none) */
    char *warn_text;                      /* engine warning message */
    int row_count;                        /* rows affected or fetched */
    int serial;                           /* serial value of the last insert */
    int dm_warn_msg;                      /* manager warning message of the statement */
    unsigned features;                    /* DM_FEAT_ bits */
    unsigned features2;                   /* bits read by the date conversion */
    int reserved1;                        /* reserved */
    char quote_char;                      /* written before a quote inside a literal */
    char *quote_chars;                    /* candidate quote characters */
    char *null_text;                      /* literal of the null value */
    char *is_null_text;                   /* comparison with a null value */
    char *reserved_text;                  /* reserved */
    char *eq_text;                        /* prefix of a comparison value */
    char bind_marker;                     /* bind-variable marker */
    int named_binds;                      /* 1 named markers, 0 positional */
    char amount_prefix;                   /* prefix of an amount literal (0 none) */
    int max_cursors;                      /* cursor limit declared by the driver */
    int cursor_count;                     /* cursors on all connections */
    struct DM_CURSOR *cur_cursor;         /* current cursor */
    struct DM_TRANSACTION *cur_tran;      /* transaction selected for the statement */
    struct DM_TRANSACTION *found_tran;    /* transaction last found or declared */
    struct DM_TRANSACTION *begun_tran;    /* transaction begun and not ended */
    int logged_on_count;                  /* connections logged on */
    int autocommit;                       /* AUTOCOMMIT kept by the manager */
    int len_adjust;                       /* driver bytes in front of binary data */
    int case_mode;                        /* 0 default, 1 preserve, 2 lower, 3 upper */
    int init_flags;                       /* dm_init flags when bits 4-7 are used */
    int conn_opt_count;                   /* driver-specific connection options */
    DM_WORD *conn_opt_words;              /* their words, sorted */
    int tran_opt_count;                   /* driver transaction options */
    DM_WORD *tran_opt_words;              /* their words, sorted */
    int binary_size;                      /* binary transfer buffer size (0 none) */
    struct DM_BLOB_BINDING *blob_bindings; /* binary bindings of the engine */
    char *empty_text;                     /* literal of an empty text (null: quote normally) */
    int conn_opt_mask;                    /* bit n: standard option n accepted */
    char *family;                         /* engine family; names the transaction model */
    int *conn_opt_order;                  /* dialog order of the driver options (null: table order) */
    int cursor_area_size;                 /* driver bytes per cursor */
    int conn_area_size;                   /* driver bytes per connection */
    DM_WORD *cursor_words;                /* driver first words of cursor statements */
    int cursor_word_count;                /* rows of cursor_words */
    void *arg_ptr2;                       /* second pointer answer */
    int engine_area_size;                 /* driver bytes per engine */
    void *engine_area;                    /* per-engine driver data */
    void *driver_lib;                     /* library handle record of the driver library */
    void *model_lib;                      /* library handle record of the model library */
    char **conn_opt_filters;              /* dialog file filters per standard option */
    char **conn_xopt_filters;             /* the same per driver option */
    unsigned char cursor_numbers[DM_CURSOR_MAP_BYTES]; /* cursor numbers in use */
    int engine_return;                    /* value of "@dmengreturn" */
    int bind_name_max;                    /* longest bind name (0 no limit) */
    int name_max2;                        /* second name limit; not read by the manager */
    int err_state_max;                    /* error SQLSTATE entries */
    int warn_state_max;                   /* warning SQLSTATE entries */
    char err_sqlstate[DM_SQLSTATE_SIZE];  /* SQLSTATE of the last error */
    char warn_sqlstate[DM_SQLSTATE_SIZE]; /* SQLSTATE of the last warning */
    void *oj_left;                        /* outer-join templates */
    void *oj_right;
    void *oj_full;
    struct DM_BLOB_BINDING *cur_blob_binding; /* binding the binary services act on */
} DM_ENGINE;

typedef struct DM_CONNECTION {
    struct DM_CONNECTION *next;    /* next connection of the engine */
    DM_ENGINE *engine;             /* owning engine */
    struct DM_CURSOR *cursor_list; /* named cursors, newest first */
    char *name;                    /* connection name (parked: "0x%08x_%s") */
    char *server;                  /* SERVER option */
    char *database;                /* DATABASE option */
    char *interfaces;              /* INTERFACES option */
    char *dictionary;              /* DICTIONARY option */
    int timeout;                   /* TIMEOUT option (-1 unset) */
    int reserved1;                 /* reserved */
    void *conn_area;               /* driver data */
    int reserved2;                 /* reserved */
    char **opt_values;             /* the eight standard option texts by code */
    struct DM_CURSOR *default_cursor; /* the default cursor */
    unsigned flags;                /* DM_CONN_ bits */
    char **xopt_values;            /* driver option texts, conn_opt_count entries */
    int case_mode;                 /* the engine's case mode at creation */
    int buffer_default;            /* BUFFER_DEFAULT rows (0 none) */
    int bind_name_max;             /* overrides the engine's when nonzero */
    int reserved3;                 /* reserved */
    unsigned pool_seq;             /* sequence number given when parked */
} DM_CONNECTION;

typedef struct DM_CURSOR {
    struct DM_CURSOR *next;        /* next named cursor of the connection */
    char name[DM_NAME_SIZE];       /* at most 31 characters */
    DM_CONNECTION *conn;           /* owning connection */
    int number;                    /* from the engine's cursor_numbers */
    void *cursor_area;             /* driver data */
    int reserved1;                 /* reserved */
    unsigned redirect_flags;       /* REDIRECT and CATQUERY settings */
    unsigned flags;                /* DM_CUR_ bits and the engine's cursor-word bits */
    unsigned flags3;               /* 0x1 browse started; 0x4 driver bit */
    int bind_count;                /* bind variables of the statement */
    struct DM_BIND *binds;         /* bind variables */
    struct DM_RESULT_COLUMN *columns; /* described select columns */
    struct DM_RESULT_COLUMN *output_values; /* output values after an execution */
    void *describe_list;           /* DESCRIBE settings */
    int first_occ;                 /* first destination occurrence of the next fetch */
    int rows_wanted;               /* rows still to deliver */
    int rows_per_fetch;            /* rows asked per fetch request */
    int rows_fetched;              /* rows delivered by the driver so far */
    void *alias_list;              /* ALIAS settings */
    void *unique_list;             /* UNIQUE settings */
    void *redirect_file;           /* REDIRECT output file */
    DM_DEST catquery_ref;          /* CATQUERY destination */
    void *format_list;             /* FORMAT settings */
    char *catquery_text;           /* CATQUERY separator (null: two blanks) */
    int start_row;                 /* START: first row to deliver */
    int start_occ;                 /* OCCUR: first destination occurrence */
    int max_occ;                   /* OCCUR: most occurrences to fill */
    int set_mode;                  /* SET mode */
    void *type_list;               /* TYPE settings */
    int buffer_rows;               /* SET_BUFFER rows */
    void *store_file;              /* row store file */
    char reserved2[32];            /* reserved */
    int store_pos;                 /* row store position, or the current row */
    int store_count;               /* row store end, or the highest row */
    int store_aux[3];              /* records before, records in file, rows of the last fetch */
    void *row_buf;                 /* row store record buffer */
    void *row_buf2;                /* row store indicator buffer */
    int row_buf_size;              /* size of row_buf */
    char *store_name;              /* name of the store file */
    void *column_names_list;       /* COLUMN_NAMES settings */
    unsigned flags2;               /* bit 0: default buffer size sent */
    char *catquery_buf;            /* CATQUERY target text */
    void *output_count;            /* occurrence counts beside the output values */
    char *text;                    /* statement text last declared or run */
} DM_CURSOR;

typedef struct DM_TRANSACTION {
    struct DM_TRANSACTION *next; /* next transaction of the engine */
    char name[DM_NAME_SIZE];     /* declared name, unique over all engines */
    DM_ENGINE *engine;           /* owning engine */
    int reserved[6];             /* zero */
    char **options;              /* one text per row of the engine's transaction options */
} DM_TRANSACTION;

/* One described select column (or output value). Drivers fill the type
 * answers and set up buffers at requests 33 and 34; rows arrive in data. */
typedef struct DM_RESULT_COLUMN {
    struct DM_RESULT_COLUMN *next; /* next column */
    unsigned col_flags;        /* bit 0: in the cursor's UNIQUE list */
    int length;                /* data length (request 32) */
    unsigned type_flags;       /* bits 0-4 type, 0x20 indicators wanted, 0x80 text needing a terminator */
    int precision;             /* precision; declared length of character columns */
    int dest_len;              /* length of the destination (0 none) */
    unsigned bind_flags;       /* type_flags as bound */
    int buf_len;               /* bytes per row in data */
    int row_len;               /* buf_len after request 34 */
    void *reserved;            /* reserved */
    void *data;                /* rows_per_fetch rows of buf_len bytes */
    short *indicators;         /* one null indicator per row (negative: null) */
    void *lengths;             /* reserved for the driver */
    DM_DEST dest;              /* destination */
    unsigned short *row_lengths; /* per-row lengths of binary destinations */
    char *last_value;          /* UNIQUE: the value stored last (owned) */
    int last_length;           /* its length, -1 none */
    int number;                /* column number from 1 */
    char *dest_name;           /* destination variable name (owned) */
    char name[DM_NAME_SIZE];   /* column name, case-converted */
} DM_RESULT_COLUMN;

/* Column data types as drivers deliver them. */
enum {
    DM_COL_CHAR = 2, DM_COL_INT32 = 3, DM_COL_UINT32 = 4, DM_COL_INT16 = 5, DM_COL_LONG = 6, DM_COL_FLOAT = 7,
    DM_COL_DOUBLE = 8, DM_COL_BYTES = 11, DM_COL_UINT8 = 12, DM_COL_AMOUNT = 17, DM_COL_DATE = 18,
    DM_COL_BINARY = 20, DM_COL_BLOB = 21, DM_COL_TYPE_MASK = 0x1f, DM_COL_INDICATORS = 0x20, DM_COL_TERMINATE = 0x80,
};

/* An outer join as written in the portable escape, handed to the driver
 * with each piece request (87 to 94). kind: 1 LEFT, 2 RIGHT, 3 FULL. */
typedef struct DM_OJ_DESC {
    const char *first_table;
    const char *second_table;
    const char *first_alias;  /* null: none */
    const char *second_alias; /* null: none */
    const char *left_column;  /* the condition's two sides as written */
    const char *right_column;
    int kind;
} DM_OJ_DESC;

/* An engine's outer-join template (oj_left, oj_right, oj_full): t0 opening,
 * t1 join words, t2 after the second table, t3 closing, t4 comparison in
 * the join clause, t5 comparison in the WHERE clause, t6 after a WHERE
 * condition. t4 and t5 are present, empty when unused. */
typedef struct DM_OJ_TEMPLATE {
    const char *text[7];
} DM_OJ_TEMPLATE;

/* The in-out record of a value's conversion into a literal. */
typedef struct DM_VALUE_DESC {
    char *out;          /* the literal */
    int out_length;     /* its length */
    int out_owned;      /* 1: out was allocated and is the caller's to free */
    const char *in;     /* the value's text */
    int in_length;      /* its length (negative: up to its terminator) */
    DM_DEST source;     /* the field the value came from (ref a data reference), or none */
    int compare;        /* 1: the right side of a comparison */
} DM_VALUE_DESC;

/* One bind variable of a declared statement. */
typedef struct DM_BIND {
    struct DM_BIND *next;   /* next bind */
    void *data;             /* the value's bytes as handed to the driver */
    int length;             /* length of data (the driver may raise it at request 43) */
    int array_count;        /* occurrences sent as one array */
    int marker_offset;      /* where the marker stands in the declared text */
    int type;               /* low five bits the type; 0x20 null; 0x1000 output; 0x2000 array */
    int owns_data;          /* data belongs to the bind */
    int assigned;           /* EXECUTE USING gave it a value */
    int occurrence;         /* occurrence of a variable value (0 all) */
    DM_DEST value;          /* the value: DM_DEST_NONE for a literal, else a variable */
    char *literal;          /* text of a literal value (owned) */
    int numeric;            /* 0 text, 1 integer literal, 2 decimal literal */
    char *var_name;         /* the name written after the colon */
    char *marker_name;      /* the name handed to the driver */
} DM_BIND;

enum { DM_BIND_NULL = 0x20, DM_BIND_OUTPUT = 0x1000, DM_BIND_ARRAY = 0x2000 };
enum { DM_TYPE_INT_LITERAL = 3, DM_TYPE_DEC_LITERAL = 8 };

/* A BINARY variable: raw bytes per occurrence. An occurrence block is a
 * 32-bit data length followed by room for length + 3 bytes of data. */
typedef struct DM_BINARY_VAR {
    struct DM_BINARY_VAR *next; /* next variable, newest first */
    char name[DM_NAME_SIZE];    /* at most 31 characters */
    int max_occurs;             /* number of occurrences (at least 1) */
    int length;                 /* most bytes one occurrence holds */
    void **occurs;              /* one block per occurrence, null until created */
} DM_BINARY_VAR;

/* One occurrence of a binary binding. */
typedef struct DM_BLOB_OCCUR {
    void *data;             /* data pointer of the occurrence */
    int reserved;           /* reserved */
    unsigned char *buffer;  /* the engine's binary_size bytes, zero-filled */
} DM_BLOB_OCCUR;

/* Operations of a binding's function sent by the manager (the driver sends
 * the transfer operations 1 to 9 and 14). */
enum { DM_BLOB_OP_CREATED = 10, DM_BLOB_OP_OCCUR_CREATED = 11, DM_BLOB_OP_CLOSED = 12, DM_BLOB_OP_OCCUR_FREED = 13 };
enum { DM_BLOB_KIND_FUNCTION = 4 };

/* A binary binding: a named channel through which a driver streams binary
 * data to or from an installed function. */
typedef struct DM_BLOB_BINDING {
    struct DM_BLOB_BINDING *next; /* next binding of the engine */
    char *name;                   /* binding name (owned) */
    int kind;                     /* DM_BLOB_KIND_FUNCTION */
    char *text;                   /* the function's name (owned) */
    int (*function)(int op);      /* the installed function */
    void *reserved_var;           /* reserved (null) */
    void *reserved_names;         /* reserved (null) */
    void *data;                   /* data of the binding as a whole */
    int reserved;                 /* reserved */
    int count;                    /* number of occurrences */
    int cur_occ;                  /* current occurrence number (0 none) */
    void *cur_data;               /* data pointer of the current transfer */
    int cur_len;                  /* data length of the current transfer */
    int reserved2;                /* reserved */
    void *reserved3;              /* reserved */
    int reserved4;                /* reserved */
    DM_BLOB_OCCUR **occ;          /* count entries, null or an occurrence */
} DM_BLOB_BINDING;

/* The services handed to driver libraries. Slots are pointer-sized. */
typedef struct DM_SERVICES {
    intptr_t size;    /* bytes of the whole table */
    intptr_t version; /* 7 */
    intptr_t slots;   /* 79 */
    intptr_t zero;    /* 0 */
    void (*slot[67])(void); /* the services, cast to their own types */
} DM_SERVICES;

enum { DM_SERVICES_VERSION = 7, DM_SERVICES_MARK = 79, DM_SERVICE_SLOTS = 67 };

/* Service slots drivers use most. */
enum {
    DM_SVC_CAPABILITY_SET = 2,
    DM_SVC_WORK_BUFFER = 4,
    DM_SVC_WORK_BUFFER2 = 6,
    DM_SVC_WORK_BUFFER_SIZE = 7,
    DM_SVC_ENGINE_FIND = 10,
    DM_SVC_STATUS_RECORD = 20,
    DM_SVC_FMALLOC = 27,
    DM_SVC_FFREE = 24,
    DM_SVC_VALUE_LITERAL = 3,
    DM_SVC_PLAIN_LITERAL = 15,
    DM_SVC_QUOTED_LITERAL = 19,
    DM_SVC_BLOB_CALL = 53,
    DM_SVC_BLOB_OCCUR_CREATE = 54,
    DM_SVC_BLOB_DATA = 55,
    DM_SVC_BLOB_LENGTH = 56,
    DM_SVC_BLOB_CURRENT = 57,
    DM_SVC_BLOB_CURRENT_OCCUR = 58,
    DM_SVC_BLOB_SELECT = 59,
    DM_SVC_BLOB_OCCUR_INDEX = 60,
};

#ifdef __cplusplus
}
#endif

#endif
