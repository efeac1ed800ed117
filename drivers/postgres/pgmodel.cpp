/*
 * pgmodel.cpp - the transaction model of the PostgreSQL engine. Many users
 * share the server, so a row may change between the moment a screen read
 * it and the moment the user saves it. The model lets the server find
 * that: what a table view reads, and the save that follows, run in one
 * repeatable-read transaction, and an update or delete of a row that
 * another client changed in between fails with the server's serialization
 * error (SQLSTATE 40001); the save is then rolled back as any failed save.
 * A fresh select starts a fresh transaction, and after a save the next
 * transaction's view of the rows is fixed at once, so a second save of the
 * same rows checks them against what was saved.
 *
 * Entry points: dm_dll_set_globals (the transaction manager's service
 * table, filled at its start-up) and dm_dll1 (the model function).
 */
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define MODEL_EXPORT extern "C" __declspec(dllexport)
#else
#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
/* The service table: a header and the transaction manager's functions. */
constexpr int SERVICE_SLOTS = 63;
struct Services {
    intptr_t size, version, mark, zero;
    void (*slot[SERVICE_SLOTS])(void);
};
enum { SLOT_DBMS = 3, SLOT_INQUIRE = 44, SLOT_PINQUIRE = 51 };
constexpr intptr_t SERVICES_VERSION = 7, SERVICES_MARK = 79;

/* Events and attributes of the transaction manager used here. */
enum { TM_PRE_SELECT = 2, TM_POST_SAVE = 9 };
enum { TM_ROOT_NAME = 2, TM_STATUS = 10, TM_TV_NAME = 12 };
/* Leaves the event to the common model. */
constexpr int TM_ANSWER_COMMON = -2;

const Services *g_services = nullptr;

int dbms(const char *text) { return reinterpret_cast<int (*)(const char *)>(g_services->slot[SLOT_DBMS])(text); }
int inquire(int attribute) { return reinterpret_cast<int (*)(int)>(g_services->slot[SLOT_INQUIRE])(attribute); }
const char *pinquire(int attribute)
{
    return reinterpret_cast<const char *(*)(int)>(g_services->slot[SLOT_PINQUIRE])(attribute);
}

/* Once per command: the events come for every table view. */
bool at_root()
{
    const char *tv = pinquire(TM_TV_NAME);
    const char *root = pinquire(TM_ROOT_NAME);
    return tv && root && *tv && std::strcmp(tv, root) == 0;
}

void repeatable_read() { dbms("sql set transaction isolation level repeatable read"); }
} // namespace

MODEL_EXPORT int dm_dll_set_globals(const void *table)
{
    auto *t = static_cast<const Services *>(table);
    if (!t || t->version != SERVICES_VERSION || t->mark != SERVICES_MARK ||
        t->size != static_cast<intptr_t>(sizeof(Services)))
        return 1;
    g_services = t;
    return 0;
}

MODEL_EXPORT int dm_dll1(int event)
{
    /* the table is filled when the transaction manager starts */
    if (!g_services || !g_services->slot[SLOT_DBMS] || !g_services->slot[SLOT_PINQUIRE])
        return TM_ANSWER_COMMON;
    switch (event) {
    case TM_PRE_SELECT:
        if (at_root()) {
            /* what was read before is done with: its transaction ends */
            dbms("commit");
            repeatable_read();
        }
        break;
    case TM_POST_SAVE:
        if (at_root() && inquire(TM_STATUS) == 0) {
            repeatable_read();
            dbms("sql select 1");
        }
        break;
    default: break;
    }
    return TM_ANSWER_COMMON;
}
