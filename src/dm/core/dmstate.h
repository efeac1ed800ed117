/*
 * dmstate.h - the database manager's process-wide state, one record per
 * concern, and the internal operations the manager's units share.
 */
#ifndef KORV_DMSTATE_H
#define KORV_DMSTATE_H

#include "korv/dm.h"
#include "korv/foundation.h"

/* Engines and the work buffer. */
struct DmCore {
    DM_ENGINE *engines = nullptr;  /* engine list, newest first */
    DM_ENGINE *current = nullptr;  /* current engine */
    char *work_buffer = nullptr;   /* 2048 bytes: two halves of scratch for the manager and drivers */
    int trace_import = 0;          /* set when DMTRACEIMPORT is in the environment */
    bool started = false;          /* dm_dbi_init has run */
    bool load_msg_class = false;   /* the "DM" message class is to be loaded */
    int declare_cleanup = 0;       /* 1 while a failed declaration closes its connection */
    int max_rows_per_fetch = 0;    /* fetch limit per request (0: not yet defaulted) */
    int max_fetches = 0;           /* fetch limit (0: not yet defaulted) */
    int convert_empty = 0;         /* an empty numeric bind value is sent as 0 */
    int default_year = 0;          /* year of dates given without one (0: not fetched yet) */
};
DmCore &dm_core();
void dm_core_reset();

/* The connection pool. */
struct DmPool {
    int size = 0;           /* most connections kept parked */
    int parked = 0;         /* connections parked now */
    unsigned seq = 0;       /* sequence number of the next parked connection */
    bool attached = false;  /* pointed at the engine list by start-up */
};
DmPool &dm_pool();
void dm_pool_reset();

/* The connection a cursor of that name went with when it closed; null
 * when none did (or one of that name was declared since). */
const char *dm_closed_cursor_connection(const char *cursor);
/* The connection that was current when it closed, until another is
 * declared; null when none. */
const char *dm_closed_current_connection();
void dm_closed_current_set(const char *connection);
void dm_closed_cursors_reset();

/* Resets every state record of the manager and frees what they hold. */
void dm_state_reset();

enum { DM_WORK_BUFFER_SIZE = 2 * DM_WORK_BUFFER_HALF, DM_MAX_CURSOR_NUMBER = 256, DM_UNLIMITED_CURSORS = 32767 };
enum { DM_SM_MALLOC = 32769, DM_SM_INVDATE = 32779, DM_SM_DBI_NOT_INST = 32912 };

/* Makes an engine current for a scope and puts the previous one back on
 * every way out. */
class EngineSwitch {
  public:
    explicit EngineSwitch(DM_ENGINE *engine) : saved_(dm_core().current) { dm_core().current = engine; }
    ~EngineSwitch() { dm_core().current = saved_; }
    EngineSwitch(const EngineSwitch &) = delete;
    EngineSwitch &operator=(const EngineSwitch &) = delete;

  private:
    DM_ENGINE *saved_;
};

inline DM_ENGINE *dm_current() { return dm_core().current; }

/* The database hook installed at start-up. */
int dm_statement_hook(int kind, int arg, void *data);
enum { DM_HOOK_DBMS = 0, DM_HOOK_SQL = 1, DM_HOOK_LITERAL = 2, DM_HOOK_PREFIX = 4, DM_HOOK_CLOSEDOWN = 6,
       DM_HOOK_TM_COUNT1 = 25, DM_HOOK_TM_COUNT2 = 26, DM_HOOK_JNI = 28, DM_HOOK_UNKNOWN = -2 };

/* Engines. */
DM_ENGINE *dm_engine_alloc(const char *name, dm_driver_fn driver);
void dm_engine_free(DM_ENGINE *engine);
char *dm_work_buffer();

/* Gateway. */
int dm_driver_request(int request);
/* The same with the request's argument in the engine's arg_ptr for the
   call only: the manager hands a driver its pointer argument here, never
   through the field itself. */
int dm_driver_request_arg(int request, void *arg);
/* The same, with the pointers the driver answers in arg_ptr and arg_ptr2
   (either out may be null); both fields are empty again after the call. */
int dm_driver_request_answer(int request, void *arg, void **answer, void **answer2 = nullptr);
int dm_driver_request_text(int request, void *arg, char **out);
int dm_driver_args_parse(const char *text);
int dm_driver_args_set(const char *const *words, int count);
int dm_capability_test(int code);

/* Connections. */
int dm_connection_create(const char *name);
int dm_connection_create_unique(const char *name);
DM_CONNECTION *dm_connection_find(const char *name);
DM_CONNECTION *dm_connection_lookup(const char *name); /* without making it current */
int dm_connection_request(DM_CONNECTION *conn, int request);
void dm_connection_link(DM_ENGINE *engine, DM_CONNECTION *conn);
void dm_connection_unlink(DM_CONNECTION *conn);
int dm_connection_close(const char *name);
int dm_connection_close_all();
void dm_connection_release(DM_CONNECTION *conn, int allow_pool);
int dm_connection_pool_put(DM_CONNECTION *conn);
DM_CONNECTION *dm_connection_pool_take(DM_CONNECTION *declared);
void dm_pool_trim();
int dm_logon(const char *user, const char *password);
void dm_engine_connections_close(DM_ENGINE *engine);

/* Cursors. */
int dm_cursor_number_alloc(int from_one);
void dm_cursor_number_free(int n);
int dm_default_cursor_create();
int dm_cursor_create(const char *name);
void dm_cursor_init(DM_CURSOR *cursor, const char *name);
void dm_cursor_free(DM_CURSOR *cursor);
void dm_cursor_statement_free(DM_CURSOR *cursor); /* binds and columns */
void dm_connection_cursors_close(DM_CONNECTION *conn);
DM_CURSOR *dm_cursor_find(const char *name);
void dm_transactions_free(DM_ENGINE *engine);

#endif
