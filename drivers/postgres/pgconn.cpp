/*
 * pgconn.cpp - connections, transactions and errors of the PostgreSQL
 * driver: logging on with the connection's options, waiting for the server
 * (a user's interrupt, the terminal's interrupt key too, cancels the
 * statement), COMMIT and ROLLBACK, and the server's SQLSTATE and message in
 * the manager's status record.
 *
 * A transaction opens with the first statement after a logon, COMMIT or
 * ROLLBACK, so a connection that only waits holds none.
 */
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pgdrv.h"

namespace {
using status_record_fn = void (*)(int);

/* The last error text, which the manager reads after the request. */
char g_error_text[512];
/* Set by the interrupt handler while a statement runs. */
volatile sig_atomic_t g_interrupted = 0;
constexpr int WAIT_SLICE_MS = 100;
constexpr int ERR_SERVER = 1;

void on_interrupt(int) { g_interrupted = 1; }

const char *option(DM_ENGINE *e, int code)
{
    DM_CONNECTION *conn = e->cur_conn;
    const char *v = conn && conn->opt_values ? conn->opt_values[code] : nullptr;
    return v && *v ? v : nullptr;
}

const char *word(DM_ENGINE *e, int i)
{
    const char *w = i < e->argc && e->argv ? e->argv[i] : nullptr;
    return w && *w ? w : nullptr;
}

void release(PgConn *c)
{
    if (c->pg)
        PQfinish(c->pg);
    for (PgCursor *k : c->cursors) {
        if (k->result)
            PQclear(k->result);
        delete k;
    }
    delete c;
}
} // namespace

int pg_failed_text(DM_ENGINE *e, const char *sqlstate, const std::string &text)
{
    e->err_code = ERR_SERVER;
    e->err_detail = -1;
    std::snprintf(g_error_text, sizeof g_error_text, "%s", text.c_str());
    e->err_text = g_error_text;
    std::memset(e->err_sqlstate, 0, sizeof e->err_sqlstate);
    std::memcpy(e->err_sqlstate, sqlstate, std::strlen(sqlstate) < 5 ? std::strlen(sqlstate) : 5);
    reinterpret_cast<status_record_fn>(pg_services()->slot[DM_SVC_STATUS_RECORD])(4);
    return DM_DRIVER_FAILED;
}

int pg_failed(DM_ENGINE *e, PGconn *pg, const PGresult *res)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *detail = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    std::string text = "postgres: ";
    bool lost = !pg || PQstatus(pg) == CONNECTION_BAD;
    if (lost && !state) {
        text += "the connection to the server was lost";
        const char *why = pg ? PQerrorMessage(pg) : nullptr;
        if (why && *why)
            text += std::string(": ") + why;
        state = "08006";
    } else {
        text += primary ? primary : pg ? PQerrorMessage(pg) : "failed";
        if (detail)
            text += std::string(" (") + detail + ")";
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char &ch : text)
        if (ch == '\n')
            ch = ' ';
    return pg_failed_text(e, state ? state : "XX000", text);
}

PGresult *pg_wait(PGconn *pg)
{
    struct sigaction mine {}, old {};
    mine.sa_handler = on_interrupt;
    sigemptyset(&mine.sa_mask);
    g_interrupted = 0;
    sigaction(SIGINT, &mine, &old);
    /* The engine reads its terminal raw, the interrupt key as a key: while
       the server works, that key interrupts. */
    struct termios kept {};
    bool raw = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &kept) == 0 && !(kept.c_lflag & ISIG);
    if (raw) {
        struct termios t = kept;
        t.c_lflag |= ISIG;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    bool cancelled = false;
    while (PQisBusy(pg)) {
        struct pollfd fd {PQsocket(pg), POLLIN, 0};
        if (fd.fd < 0)
            break;
        poll(&fd, 1, WAIT_SLICE_MS);
        if (g_interrupted && !cancelled) {
            /* the server ends the statement with 57014; its result follows */
            if (PGcancel *cancel = PQgetCancel(pg)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            cancelled = true;
        }
        if (!PQconsumeInput(pg))
            break;
    }
    if (raw)
        tcsetattr(STDIN_FILENO, TCSANOW, &kept);
    sigaction(SIGINT, &old, nullptr);
    /* the first result counts; an error among the rest wins over success */
    PGresult *first = nullptr;
    while (PGresult *r = PQgetResult(pg)) {
        ExecStatusType st = PQresultStatus(r);
        bool bad = st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE;
        if (!first || (bad && PQresultStatus(first) != PGRES_FATAL_ERROR)) {
            if (first)
                PQclear(first);
            first = r;
        } else {
            PQclear(r);
        }
        if (PQstatus(pg) == CONNECTION_BAD)
            break;
    }
    return first;
}

int pg_command(DM_ENGINE *e, PgConn *c, const char *sql)
{
    if (!c || !c->pg)
        return pg_failed(e, nullptr, nullptr);
    if (!PQsendQueryParams(c->pg, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
        return pg_failed(e, c->pg, nullptr);
    PGresult *r = pg_wait(c->pg);
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    int rc = 0;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        e->row_count = std::atoi(PQcmdTuples(r));
    else
        rc = pg_failed(e, c->pg, r);
    PQclear(r);
    return rc;
}

int pg_begin(DM_ENGINE *e, PgConn *c)
{
    if (!c || !c->pg)
        return pg_failed(e, nullptr, nullptr);
    if (PQtransactionStatus(c->pg) != PQTRANS_IDLE)
        return 0;
    int rows = e->row_count;
    int rc = pg_command(e, c, "BEGIN");
    e->row_count = rows;
    return rc;
}

int pg_logon(DM_ENGINE *e)
{
    DM_CONNECTION *conn = e->cur_conn;
    if (!conn || !conn->conn_area)
        return DM_DRIVER_FAILED;
    auto *area = static_cast<PgConnArea *>(conn->conn_area);
    if (area->conn) {
        release(area->conn);
        area->conn = nullptr;
    }
    /* the DATABASE text may be a whole connection string or URI */
    const char *keys[8], *values[8];
    int n = 0;
    auto add = [&](const char *k, const char *v) {
        if (v) {
            keys[n] = k;
            values[n++] = v;
        }
    };
    add("dbname", option(e, DM_OPT_DATABASE));
    add("host", option(e, DM_OPT_SERVER));
    add("user", word(e, 0) ? word(e, 0) : option(e, DM_OPT_USER));
    add("password", word(e, 1) ? word(e, 1) : option(e, DM_OPT_PASSWORD));
    add("connect_timeout", option(e, DM_OPT_TIMEOUT));
    add("client_encoding", "LATIN1");
    add("application_name", "korv");
    keys[n] = values[n] = nullptr;
    auto *c = new PgConn;
    c->pg = PQconnectdbParams(keys, values, 1);
    if (!c->pg || PQstatus(c->pg) != CONNECTION_OK) {
        std::string why = c->pg ? PQerrorMessage(c->pg) : "out of memory";
        release(c);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        for (char &ch : why)
            if (ch == '\n')
                ch = ' ';
        return pg_failed_text(e, "08001", "postgres: cannot connect: " + why);
    }
    area->conn = c;
    return 0;
}

int pg_logoff(DM_ENGINE *e)
{
    DM_CONNECTION *conn = e->cur_conn;
    auto *area = conn ? static_cast<PgConnArea *>(conn->conn_area) : nullptr;
    if (area && area->conn) {
        /* whatever was not committed is given up, as the server would */
        release(area->conn);
        area->conn = nullptr;
    }
    return 0;
}

namespace {
/* Statements that could not be dropped inside a failed transaction. */
void drop_stale(DM_ENGINE *e, PgConn *c)
{
    std::vector<std::string> names;
    names.swap(c->stale);
    int rows = e->row_count;
    for (const std::string &name : names) {
        std::string sql = "DEALLOCATE " + name;
        PGresult *r = PQexec(c->pg, sql.c_str());
        PQclear(r);
    }
    e->row_count = rows;
}
} // namespace

int pg_commit(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    if (!c || !c->pg)
        return pg_failed(e, nullptr, nullptr);
    PGTransactionStatusType st = PQtransactionStatus(c->pg);
    if (st == PQTRANS_IDLE)
        return 0;
    if (st == PQTRANS_INERROR) {
        /* the server keeps nothing of a failed transaction: say so */
        pg_command(e, c, "ROLLBACK");
        drop_stale(e, c);
        return pg_failed_text(e, "25P02", "postgres: the transaction was rolled back: a statement in it failed");
    }
    int rc = pg_command(e, c, "COMMIT");
    drop_stale(e, c);
    return rc;
}

int pg_rollback(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    if (!c || !c->pg)
        return pg_failed(e, nullptr, nullptr);
    if (PQtransactionStatus(c->pg) == PQTRANS_IDLE)
        return 0;
    int rc = pg_command(e, c, "ROLLBACK");
    drop_stale(e, c);
    return rc;
}

int pg_exec_immediate(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    const char *sql = static_cast<const char *>(e->arg_ptr);
    e->row_count = 0;
    if (int rc = pg_begin(e, c))
        return rc;
    /* one statement only, even when the text has a ";" in it */
    return pg_command(e, c, sql ? sql : "");
}
