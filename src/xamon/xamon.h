/*
 * xamon.h - the transaction-processing monitor library: what its XA hook
 * answers, and its decision log.
 */
#ifndef KORV_XAMON_H
#define KORV_XAMON_H

#include <cstdio>
#include <string>
#include <vector>

/* Answers of the monitor's XA hook besides 1 (done) and 0 (not its
 * request). Status: no transaction, one running, or one whose outcome a
 * database not connected yet still has to take. */
enum {
    XA_MON_FAILED = -1,   /* undone: see sm_xa_err_msg or sm_xa_mon_err_msg */
    XA_MON_PROTOCOL = -2, /* begin inside a transaction, commit or rollback outside one */
    XA_MON_IN_DOUBT = -3, /* committed, but a database has not taken it yet */
    XA_MON_IDLE = 7,
    XA_MON_ACTIVE = 12,
    XA_MON_PENDING = 13,
};
/* Commit return values: sm_xa_commit answers once every database has
 * committed, or once the decision is logged (the databases commit at the
 * next request). */
enum { XA_RETURN_COMPLETE = 0, XA_RETURN_LOGGED = 1 };

/* A transaction of the log not yet finished: its name, the databases
 * that were asked to prepare it, and whether commit was decided. */
struct XaEntry {
    std::string xid;
    std::vector<std::string> databases;
    bool commit = false;
};

/* The decision log, a text file of lines forced to disk one by one:
 * "W\t<xid>\t<database>..." before the databases prepare, "C\t<xid>" once
 * all have, "D\t<xid>" when every database took the outcome. A line cut
 * short by a crash is not read. Once nothing is pending the file is
 * emptied. */
class XaLog {
  public:
    /* Reads the file (made, and its directory forced, when missing); false
     * with the reason when it cannot be read or made. */
    bool open(const std::string &path, std::string *why);
    bool intend(const std::string &xid, const std::vector<std::string> &databases, std::string *why);
    bool decide(const std::string &xid, std::string *why);
    bool done(const std::string &xid, std::string *why);
    const std::vector<XaEntry> &pending() const { return pending_; }

  private:
    bool append(const std::string &line, std::string *why);
    std::string path_;
    std::vector<XaEntry> pending_;
};

/* Forces a file's or a directory's contents to disk; false on failure. */
bool xa_force_file(std::FILE *file);
bool xa_force_directory(const std::string &path);

#endif
