/*
 * engine.cpp - engine records: allocation with the defaults a driver may
 * override at initialisation, registration (dm_init), lookup and close-down
 * (dm_reset).
 */
#include <cstring>

#include "binary.h"
#include "dmstate.h"
#include "statusvars.h"
#include "korv/foundation/smmem.h"

namespace {
/* Default literal texts: shared, never freed; a driver may point the fields
 * at its own texts. */
char k_quote_chars[] = "'\"";
char k_null_text[] = "NULL";
char k_is_null_text[] = " is NULL ";
char k_eq_text[] = " = ";
char k_empty[] = "";

/* Size of a library handle record: room for the platform's handle and a
 * little bookkeeping. */
constexpr size_t LIB_HANDLE_SIZE = 4 * sizeof(void *);
constexpr int CASE_MODE_MAX = 3;
// The low four bits of dm_init's flags carry the case mode: 0 keeps the engine's own setting, 1 to
// 3 replace it, and 4 to 15 are refused.
constexpr int CASE_MODE_MASK = 0x0f;
constexpr int INIT_FLAG_BITS = 0xf0;
constexpr int CASE_PRESERVE = 1;

void *zalloc(size_t size)
{
    void *block = sm_fmalloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void engine_link(DM_ENGINE *engine)
{
    engine->next = dm_core().engines;
    dm_core().engines = engine;
}

void engine_unlink(DM_ENGINE *engine)
{
    // Walks the links rather than the engines, so removing the first one needs no special case. An
    // engine that is not on the list is left alone, which dm_engine_free relies on when an
    // allocation fails halfway.
    for (DM_ENGINE **link = &dm_core().engines; *link; link = &(*link)->next)
        if (*link == engine) {
            *link = engine->next;
            engine->next = nullptr;
            return;
        }
}

bool name_has_blank(const char *name) { return std::strpbrk(name, " \t") != nullptr; }

/* Closes one engine down; the caller has checked its transactions. */
void engine_close_down(DM_ENGINE *engine)
{
    // The engine is made current because dm_driver_request takes no engine argument. EngineSwitch
    // would not do here: it could put back a pointer to the engine that has just been freed.
    DM_ENGINE *previous = dm_core().current;
    dm_core().current = engine;
    dm_transactions_free(engine);
    dm_engine_connections_close(engine);
    dm_blob_close_all();
    dm_driver_request(DM_REQ_CLOSE_ENGINE);
    dm_core().current = previous == engine ? nullptr : previous;
    dm_engine_free(engine);
    // When the closed engine was the current one, the head of the list takes over, or null when
    // the list is empty.
    if (!dm_core().current)
        dm_core().current = dm_core().engines;
}
} // namespace

// The new record is linked into the engine list but not made current. Its defaults are set here,
// before dm_init sends DM_REQ_INIT, so that the driver can replace them.
DM_ENGINE *dm_engine_alloc(const char *name, dm_driver_fn driver)
{
    auto *e = static_cast<DM_ENGINE *>(zalloc(sizeof(DM_ENGINE)));
    if (!e)
        return nullptr;
    e->name = sm_strdup(name);
    e->argv = static_cast<char **>(zalloc((DM_ARGV_WORDS + 1) * sizeof(char *)));
    e->driver_lib = zalloc(LIB_HANDLE_SIZE);
    e->model_lib = zalloc(LIB_HANDLE_SIZE);
    if (!e->name || !e->argv || !e->driver_lib || !e->model_lib) {
        dm_engine_free(e);
        return nullptr;
    }
    e->driver = driver;
    e->quote_char = '\'';
    e->quote_chars = k_quote_chars;
    e->null_text = k_null_text;
    e->is_null_text = k_is_null_text;
    e->reserved_text = k_empty;
    e->eq_text = k_eq_text;
    e->bind_marker = ':';
    e->named_binds = 1;
    e->case_mode = CASE_PRESERVE;
    e->err_max = e->warn_max = e->err_state_max = e->warn_state_max = 1;
    e->err_detail = e->warn_detail = -1;
    e->err_text = e->warn_text = k_empty;
    std::memcpy(e->err_sqlstate, "00000", DM_SQLSTATE_SIZE);
    std::memcpy(e->warn_sqlstate, "00000", DM_SQLSTATE_SIZE);
    std::memset(e->capabilities, 0xff, sizeof e->capabilities);
    engine_link(e);
    return e;
}

// Takes the engine off the list and clears the current pointer before freeing, so that no lookup
// reaches a freed record. Connections and transactions are not freed here; engine_close_down deals
// with them first.
void dm_engine_free(DM_ENGINE *engine)
{
    if (!engine)
        return;
    engine_unlink(engine);
    if (dm_core().current == engine)
        dm_core().current = nullptr;
    sm_ffree(engine->engine_area);
    sm_ffree(engine->driver_lib);
    sm_ffree(engine->model_lib);
    sm_ffree(engine->argv);
    sm_ffree(engine->name);
    sm_ffree(engine);
}

// A null or empty name means the current engine, which may itself be null, so dm_is_engine with an
// empty name tells whether any engine is current.
extern "C" DM_ENGINE *dm_engine_find(const char *name)
{
    if (!name || !*name)
        return dm_core().current;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

extern "C" int dm_is_engine(const char *name) { return dm_engine_find(name) ? 1 : 0; }

extern "C" int dm_init(const char *name, dm_driver_fn driver, int flags, const char *args)
{
    if (!name || !driver)
        return DM_BAD_ARGS;
    int case_mode = flags & CASE_MODE_MASK;
    if (case_mode > CASE_MODE_MAX || name_has_blank(name))
        return DM_BAD_ARGS;
    // Neither a name nor a driver function may be registered twice.
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        if (std::strcmp(e->name, name) == 0 || e->driver == driver)
            return DM_ALREADY_INIT;
    DM_ENGINE *engine = dm_engine_alloc(name, driver);
    if (!engine)
        return -1;
    bool had_current = dm_core().current != nullptr;
    int answer;
    {
        // The scope ends before a failed engine is freed, so the previous engine is current again
        // by then.
        EngineSwitch use(engine);
        if (flags & INIT_FLAG_BITS)
            engine->init_flags = flags;
        dm_driver_args_parse(args);
        answer = dm_driver_request_arg(DM_REQ_INIT, nullptr);
        // The driver sets this size while it handles DM_REQ_INIT, so the area cannot be allocated
        // any earlier.
        if (answer == 0 && engine->engine_area_size > 0) {
            engine->engine_area = zalloc(static_cast<size_t>(engine->engine_area_size));
            if (!engine->engine_area)
                answer = DM_SM_MALLOC;
        }
    }
    if (answer != 0) {
        dm_engine_free(engine);
        return answer;
    }
    // Applied after the driver's initialisation, so a mode given by the caller wins over one the
    // driver chose.
    if (case_mode)
        engine->case_mode = case_mode;
    if (!had_current)
        dm_core().current = engine;
    dm_status_vars_grow(engine);
    return 0;
}

extern "C" int dm_reset(const char *name)
{
    // A null or empty name closes every engine, and declared transactions hold that up only when a
    // single engine is named.
    bool all = !name || !*name;
    if (!all) {
        DM_ENGINE *engine = nullptr;
        for (DM_ENGINE *e = dm_core().engines; e && !engine; e = e->next)
            if (std::strcmp(e->name, name) == 0)
                engine = e;
        if (!engine)
            return -1;
        /* Declared transactions still hold the engine's connections. */
        if (engine->tran_list)
            return DM_TRAN_PEND;
        engine_close_down(engine);
        return 0;
    }
    // Each close-down unlinks the head of the list, which is what ends this loop.
    while (dm_core().engines)
        engine_close_down(dm_core().engines);
    return 0;
}
