/*
 * xamon.cpp - a transaction-processing monitor as a library the settings
 * file names ([xa monitor]). Its XA hook answers begin, commit, rollback,
 * status, the error texts and the commit return with two-phase commit over
 * the logged-on connections of the engines its args name (after the
 * decision log's path; "qdb" when none). A commit asks every database to
 * prepare the transaction under one name (PREPARE_COMMIT), logs the
 * decision, then has each commit it by that name; a database that fails to
 * prepare rolls them all back. What a killed run left in the log is
 * finished at every later request, on the databases connected by then:
 * committed where the decision was logged, rolled back where it was not.
 * Every other request of the XA hook is not the monitor's: it answers 0.
 */
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "korv/dmdriver.h"
#include "korv/tm/tmxa.h"
#include "xamon.h"

#if defined(_WIN32)
#define MONITOR_EXPORT extern "C" __declspec(dllexport)
#else
#define MONITOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
/* The engine error a driver gives for a name it holds no prepared
 * transaction of: that database has taken the outcome already. */
constexpr int NO_PREPARED = 48;

struct Participant {
    DM_ENGINE *engine;
    DM_CONNECTION *conn;
    std::string database;
};

struct MonitorState {
    const DM_SERVICES *services = nullptr;
    std::vector<std::string> engines; /* whose connections take part */
    XaLog log;
    bool active = false;   /* a transaction begun and not ended */
    std::string xid;       /* its name */
    unsigned counter = 0;  /* names given in this run */
    int commit_return = XA_RETURN_COMPLETE;
    std::string error;         /* the last database failure (sm_xa_err_msg) */
    std::string monitor_error; /* the last failure of the log (sm_xa_mon_err_msg) */
};
MonitorState g_mon;

DM_ENGINE *engine_named(const std::string &name)
{
    auto find = reinterpret_cast<DM_ENGINE *(*)(const char *)>(g_mon.services->slot[DM_SVC_ENGINE_FIND]);
    return find(name.c_str());
}

/* Every logged-on connection with a database, one per database name. */
std::vector<Participant> participants()
{
    std::vector<Participant> out;
    for (const std::string &name : g_mon.engines) {
        DM_ENGINE *e = engine_named(name);
        for (DM_CONNECTION *c = e ? e->conn_list : nullptr; c; c = c->next) {
            if (!(c->flags & DM_CONN_LOGGED_ON) || !c->database || !*c->database)
                continue;
            bool seen = false;
            for (const Participant &p : out)
                seen = seen || p.database == c->database;
            if (!seen)
                out.push_back(Participant{e, c, c->database});
        }
    }
    return out;
}

/* Sends a request for the connection, with the word after the keyword, as
 * the manager would; the engine's current records are put back. The
 * driver's answer; a failure's text is kept for sm_xa_err_msg. */
int request(const Participant &p, int number, const char *word, int *engine_error = nullptr)
{
    DM_ENGINE *e = p.engine;
    DM_CONNECTION *conn = e->cur_conn;
    DM_CURSOR *cursor = e->cur_cursor;
    void *arg = e->arg_ptr;
    e->cur_conn = p.conn;
    e->cur_cursor = p.conn->default_cursor;
    e->arg_ptr = const_cast<char *>(word);
    e->err_code = 0;
    int answer = e->driver(number);
    if (engine_error)
        *engine_error = e->err_code;
    if (answer != 0)
        g_mon.error = p.database + ": " + (e->err_text && *e->err_text ? e->err_text : "the request failed");
    e->cur_conn = conn;
    e->cur_cursor = cursor;
    e->arg_ptr = arg;
    return answer;
}

bool logged(bool ok, const std::string &why)
{
    if (!ok)
        g_mon.monitor_error = why;
    return ok;
}

/* Has every connected database of a pending transaction take its outcome;
 * the transaction is done once all have. */
void finish_pending()
{
    std::vector<Participant> now = participants();
    std::vector<XaEntry> pending = g_mon.log.pending();
    for (const XaEntry &entry : pending) {
        if (g_mon.active && entry.xid == g_mon.xid)
            continue;
        bool all = true;
        for (const std::string &database : entry.databases) {
            const Participant *p = nullptr;
            for (const Participant &q : now)
                if (q.database == database)
                    p = &q;
            int engine_error = 0;
            std::string before = g_mon.error;
            bool taken = p && request(*p, entry.commit ? DM_REQ_COMMIT : DM_REQ_ROLLBACK, entry.xid.c_str(),
                                      &engine_error) == 0;
            if (p && !taken && engine_error == NO_PREPARED) {
                taken = true;
                g_mon.error = before;
            }
            all = all && taken;
        }
        std::string why;
        if (all)
            logged(g_mon.log.done(entry.xid, &why), why);
    }
}

/* Ends the running transaction on every database without a decision:
 * those that prepared it by its name, the others plainly. */
void roll_back(const std::vector<Participant> &all, size_t prepared)
{
    for (size_t i = 0; i < all.size(); ++i)
        request(all[i], DM_REQ_ROLLBACK, i < prepared ? g_mon.xid.c_str() : "");
}

int begin()
{
    finish_pending();
    if (g_mon.active)
        return XA_MON_PROTOCOL;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    g_mon.xid = "xa" + std::to_string(us) + "." + std::to_string(++g_mon.counter);
    g_mon.active = true;
    return 1;
}

int commit()
{
    if (!g_mon.active)
        return XA_MON_PROTOCOL;
    g_mon.active = false;
    g_mon.error.clear();
    std::vector<Participant> all = participants();
    std::vector<std::string> names;
    for (const Participant &p : all) {
        if (p.database.find_first_of("\t\n") != std::string::npos) {
            g_mon.error = "a database name holds a tab or a line break";
            roll_back(all, 0);
            return XA_MON_FAILED;
        }
        names.push_back(p.database);
    }
    std::string why;
    if (!logged(g_mon.log.intend(g_mon.xid, names, &why), why)) {
        roll_back(all, 0);
        return XA_MON_FAILED;
    }
    for (size_t i = 0; i < all.size(); ++i)
        if (request(all[i], DM_REQ_PREPARE_COMMIT, g_mon.xid.c_str()) != 0) {
            std::string failure = g_mon.error;
            roll_back(all, i);
            g_mon.error = failure;
            logged(g_mon.log.done(g_mon.xid, &why), why);
            return XA_MON_FAILED;
        }
    /* the decision: from here on the transaction commits, now or later */
    if (!logged(g_mon.log.decide(g_mon.xid, &why), why)) {
        roll_back(all, all.size());
        logged(g_mon.log.done(g_mon.xid, &why), why);
        return XA_MON_FAILED;
    }
    if (g_mon.commit_return == XA_RETURN_LOGGED)
        return 1;
    finish_pending();
    for (const XaEntry &e : g_mon.log.pending())
        if (e.xid == g_mon.xid)
            return XA_MON_IN_DOUBT;
    return 1;
}

int rollback()
{
    if (!g_mon.active)
        return XA_MON_PROTOCOL;
    g_mon.active = false;
    g_mon.error.clear();
    int answer = 1;
    for (const Participant &p : participants())
        if (request(p, DM_REQ_ROLLBACK, "") != 0)
            answer = XA_MON_FAILED;
    return answer;
}

int status()
{
    finish_pending();
    if (g_mon.active)
        return XA_MON_ACTIVE;
    return g_mon.log.pending().empty() ? XA_MON_IDLE : XA_MON_PENDING;
}

int text(const std::string &what, void *where)
{
    if (where)
        *static_cast<const char **>(where) = what.empty() ? nullptr : what.c_str();
    return 1;
}
} // namespace

MONITOR_EXPORT int dm_dll_set_globals(const void *table)
{
    auto *t = static_cast<const DM_SERVICES *>(table);
    if (!t || t->size != static_cast<intptr_t>(sizeof(DM_SERVICES)) || !t->slot[DM_SVC_ENGINE_FIND])
        return 1;
    g_mon.services = t;
    return 0;
}

/* The args: the decision log's path, then the engines whose connections
 * take part. */
MONITOR_EXPORT int xa_monitor_open(const char *args)
{
    std::vector<std::string> words;
    for (const char *p = args ? args : ""; *p;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        if (p > start)
            words.emplace_back(start, p);
    }
    if (words.empty() || !g_mon.services)
        return -1;
    g_mon.engines.assign(words.begin() + 1, words.end());
    if (g_mon.engines.empty())
        g_mon.engines.push_back("qdb");
    std::string why;
    return logged(g_mon.log.open(words[0], &why), why) ? 0 : -1;
}

MONITOR_EXPORT int xa_monitor_hook(int operation, void *data)
{
    auto *req = static_cast<XA_REQUEST *>(data);
    switch (operation) {
    case XA_OP_BEGIN: return begin();
    case XA_OP_COMMIT: return commit();
    case XA_OP_ROLLBACK: return rollback();
    case XA_OP_STATUS: return status();
    case XA_OP_ERR_MSG: return text(g_mon.error, req ? req->data : nullptr);
    case XA_OP_MON_ERR_MSG: return text(g_mon.monitor_error, req ? req->data : nullptr);
    case XA_OP_COMMIT_RETURN:
        if (!req || (req->value != XA_RETURN_COMPLETE && req->value != XA_RETURN_LOGGED))
            return XA_MON_PROTOCOL;
        g_mon.commit_return = req->value;
        return 1;
    default: return 0;
    }
}
