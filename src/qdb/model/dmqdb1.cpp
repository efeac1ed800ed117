/*
 * dmqdb1.cpp - the engine's transaction model: the engine does not check
 * primary keys when rows change, so before an occurrence is inserted, or
 * updated with a changed key, the model selects the rows that already carry
 * that key and refuses the change when there is one.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "qdbmodel.h"
#include "korv/dm.h"
#include "korv/emsg.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/qdb.h"
#include "korv/qdb/qdbcells.h"

namespace {
QdbModelCells g_cells;
QdbModelState g_state;

/* Transaction-manager events and attributes the model uses. */
enum {
    TM_FINISH = 31,
    TM_INSERT_EXEC = 1032,
    TM_UPDATE_EXEC = 1033,
    TM_STATUS = 10,
    TM_TV_NAME = 12,
    TM_OCC = 16,
    TM_PROPOSE_STATUS = 27,
    TM_EMSG_USED = 38,
};
/* The model's own events, pushed so that they run in this order. */
enum { EV_CHECK_BUILD = 9901, EV_CHECK_RUN = 9902, EV_CHECK_CLOSE = 9903 };
/* Answers to the transaction manager. */
enum { TM_ANSWER_HANDLED = -3, TM_ANSWER_COMMON = -2, TM_ANSWER_ERROR = -1, TM_ANSWER_NOTHING = 0 };
/* Occurrence state against its before-image: changed. */
constexpr int BI_CHANGED = 4;
/* Kinds of generated SQL: the key check; its statements. */
constexpr int GEN_KEY_CHECK = 16, EXEC_DECLARE = 11, EXEC_RUN = 12, FREE_GENERATED = 1;
/* Messages of the transaction-manager class. */
enum { DM_TM_MODEL_INTERNAL = 53382, DM_TM_CANNOT_GEN_SQL = 53391, DM_TM_CANNOT_EXEC_SQL = 53392 };
constexpr int CURSOR_NUMBER_MAX = 32766;
constexpr int LIST_PROTOTYPED = 20;
constexpr unsigned char CALL_INT = 0x08;

FNC_ENTRY g_builtins[] = {
    {const_cast<char *>("dm_qdb1(i)"), reinterpret_cast<sm_func_t>(dm_qdb1), 0, CALL_INT, 0, 0},
};

void push_check()
{
    if (!g_cells.tm_push_model_event)
        return;
    g_cells.tm_push_model_event(EV_CHECK_CLOSE);
    g_cells.tm_push_model_event(EV_CHECK_RUN);
    g_cells.tm_push_model_event(EV_CHECK_BUILD);
}

void report(const char *tag, int message, int code)
{
    if (g_cells.tm_msg_count_error)
        g_cells.tm_msg_count_error(tag, message, code);
}

/* The first free name "dm_qdb1_N"; empty when every number is taken. */
void choose_name()
{
    g_state.cursor[0] = '\0';
    for (int n = 0; n <= CURSOR_NUMBER_MAX; ++n) {
        char name[sizeof g_state.cursor];
        std::snprintf(name, sizeof name, "dm_qdb1_%d", n);
        if (!dm_is_cursor(name)) {
            std::memcpy(g_state.cursor, name, sizeof name);
            return;
        }
    }
}

int close_check()
{
    if (!g_state.cursor[0])
        return TM_ANSWER_NOTHING;
    int answer = TM_ANSWER_NOTHING;
    if (dm_is_cursor(g_state.cursor)) {
        char text[sizeof g_state.cursor + 32];
        std::snprintf(text, sizeof text, "WITH CURSOR %s CLOSE CURSOR", g_state.cursor);
        int status = dm_dbms(text);
        if (g_cells.tm_iset)
            g_cells.tm_iset(TM_PROPOSE_STATUS, status);
        answer = TM_ANSWER_HANDLED;
    }
    g_state.cursor[0] = '\0';
    return answer;
}

int build_check()
{
    int status = g_cells.tm_inquire ? g_cells.tm_inquire(TM_STATUS) : -1;
    if (status == 0) {
        if (!g_state.cursor[0])
            choose_name();
        int rc = g_cells.gen_sql_info ? g_cells.gen_sql_info(GEN_KEY_CHECK, g_state.cursor) : -1;
        if (rc) {
            report("tmqdb1: dup_gen", DM_TM_CANNOT_GEN_SQL, rc);
            close_check();
            return TM_ANSWER_ERROR;
        }
    } else if (g_state.cursor[0]) {
        close_check();
    }
    return TM_ANSWER_NOTHING;
}

int run_check()
{
    if (!g_state.cursor[0])
        return TM_ANSWER_NOTHING;
    int rc = g_cells.exec_sql ? g_cells.exec_sql(EXEC_DECLARE, g_state.cursor) : -1;
    if (rc == 0)
        rc = g_cells.exec_sql(EXEC_RUN, g_state.cursor);
    if (g_cells.free_sql_info)
        g_cells.free_sql_info(FREE_GENERATED);
    if (rc) {
        report("tmqdb1: dup_build_perform", DM_TM_CANNOT_EXEC_SQL, rc);
        return TM_ANSWER_ERROR;
    }
    char count[1024] = "";
    if (sm_n_getfield(count, "@dmrowcount") < 0) {
        report("tmqdb1: dup_build_perform", DM_TM_MODEL_INTERNAL, 0);
        return TM_ANSWER_ERROR;
    }
    if (std::strcmp(count, "0") == 0)
        return TM_ANSWER_HANDLED;
    const char *view = g_cells.tm_pinquire ? g_cells.tm_pinquire(TM_TV_NAME) : nullptr;
    int occ = g_cells.tm_inquire ? g_cells.tm_inquire(TM_OCC) : 0;
    std::string text = std::string("Duplicate Key Found in Table View ") + (view ? view : "") +
                       " When Inserting or Updating Occurrence " + std::to_string(occ);
    sm_fquiet_err(0, text.c_str());
    if (g_cells.tm_iset)
        g_cells.tm_iset(TM_EMSG_USED, 1);
    return TM_ANSWER_ERROR;
}
} // namespace

QdbModelCells &qdb_model_cells() { return g_cells; }
QdbModelState &qdb_model_state() { return g_state; }
void qdb_model_reset() { g_state = QdbModelState{}; }

extern "C" int dm_qdb1(int event)
{
    switch (event) {
    case TM_INSERT_EXEC:
        push_check();
        return TM_ANSWER_COMMON;
    case TM_UPDATE_EXEC:
        if (g_cells.tm_update_pkey && g_cells.tm_update_pkey() == 1 && g_cells.bi_compare &&
            g_cells.bi_compare() == BI_CHANGED)
            push_check();
        return TM_ANSWER_COMMON;
    case EV_CHECK_BUILD: return build_check();
    case EV_CHECK_RUN: return run_check();
    case EV_CHECK_CLOSE:
    case TM_FINISH: return close_check();
    default: return TM_ANSWER_COMMON;
    }
}

void qdb_install()
{
    int count = static_cast<int>(sizeof g_builtins / sizeof g_builtins[0]);
    sm_install(LIST_PROTOTYPED, g_builtins, &count);
}
