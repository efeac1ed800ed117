/*
 * dbbuiltins.cpp - the builtins that go with the database menu: text files
 * for procedures (ten slots), the statement trace and its menu items, the
 * editor, and the upkeep of the menu's connect and close items.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "conndlg.h"
#include "dbbuiltins.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/dm/dmtm.h"
#include "korv/emsg.h"
#include "korv/fio.h"
#include "korv/foundation/osfile.h"
#include "korv/install.h"
#include "korv/menus.h"

namespace {
// Implements the procedure builtins listed in g_rows and keeps the database menu items in step
// with the connections. dm_conndlg_install registers the rows and sets the menu items for the
// first time. The text-file calls share one table of stream slots: opening hands out a slot
// number, and the other calls check it with slot_check before they touch the stream. Closing or
// choosing a connection starts in dm_handle_connect, which counts the logged-on connections and
// then either acts itself or passes the command to the dialog.
enum { LIST_PROTOTYPED = 20, SLOTS = 10, LINE_MAX = 253, TRACE_OPTIONS = 0 };
constexpr unsigned char CALL_INT = 0x08, CALL_TEXT = 0x0c, CALL_INT_OPEN = 0x08;
enum { SCOPE_APP = 1 };

struct FileState {
    // A null entry is a free slot, and the index is the number a procedure holds.
    FILE *files[SLOTS] = {};
    // Shared by all reads, so a returned line lasts until the next dm_qpl_fgetline. The read asks
    // for LINE_MAX + 1 = 254 bytes, which is 253 characters and the closing zero.
    char line[LINE_MAX + 3] = {};
};
FileState &files()
{
    static FileState s;
    return s;
}

int slot_check(int slot)
{
    // The range test has to come first, because the number comes from a procedure and indexes the
    // array on the next line.
    if (slot < 0 || slot >= SLOTS)
        return -1;
    return files().files[slot] ? 0 : -2;
}

bool mode_known(const std::string &mode)
{
    // The match is exact and case-sensitive, so "R" or "br" is refused.
    static const char *const modes[] = {"r", "w", "a", "rb", "wb", "ab", "r+", "w+", "a+", "r+b", "w+b", "a+b",
                                        "rb+", "wb+", "ab+", "rt", "wt", "at"};
    for (const char *m : modes)
        if (mode == m)
            return true;
    return false;
}

void item(const char *script, const char *menu, const char *name, int active)
{
    sm_n_mnitem_change(SCOPE_APP, script, menu, name, MNI_ACTIVE, active, nullptr);
}

int open_connections()
{
    // A connection may be listed without being logged on, so the flag decides and not the length
    // of the list.
    int n = 0;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if (c->flags & DM_CONN_LOGGED_ON)
                ++n;
    return n;
}

using fn = void (*)();
// CALL_TEXT marks the row whose function returns a char pointer; the other functions return int.
// The casts hide the real signatures from the compiler, so a row's argument letters, function and
// flag must be changed together.
FNC_ENTRY g_rows[] = {
    {const_cast<char *>("sm_tm_trace(i)"), reinterpret_cast<fn>(sm_tm_trace), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_trace(s,s,i)"), reinterpret_cast<fn>(dm_trace), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_editor(s)"), reinterpret_cast<fn>(dm_editor), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_qpl_fopen(s,s)"), reinterpret_cast<fn>(dm_qpl_fopen), 0, CALL_INT_OPEN, 0, 0},
    {const_cast<char *>("dm_qpl_fclose(i)"), reinterpret_cast<fn>(dm_qpl_fclose), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_qpl_fgetline(i)"), reinterpret_cast<fn>(dm_qpl_fgetline), 0, CALL_TEXT, 0, 0},
    {const_cast<char *>("dm_qpl_fputs(i,s)"), reinterpret_cast<fn>(dm_qpl_fputs), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_handle_connect(i)"), reinterpret_cast<fn>(dm_handle_connect), 0, CALL_INT, 0, 0},
};
} // namespace

extern "C" int dm_qpl_fopen(const char *name, const char *mode)
{
    FileState &s = files();
    int slot = 0;
    // The lowest free slot is taken: with 0 and 2 in use, the new file gets 1. A full table
    // answers -2 before the name or mode is looked at.
    while (slot < SLOTS && s.files[slot])
        ++slot;
    if (slot == SLOTS)
        return -2;
    /* only the standard modes: anything else is no way to open a file */
    if (!name || !*name || !mode || !mode_known(mode))
        return -1;
    FILE *f = std::fopen(os_native_name(name).c_str(), mode);
    if (!f)
        return -1;
    s.files[slot] = f;
    return slot;
}

extern "C" int dm_qpl_fclose(int slot)
{
    int rc = slot_check(slot);
    if (rc)
        return rc;
    if (std::fclose(files().files[slot]) != 0) {
        /* the stream is gone whatever fclose said: the slot is free */
        files().files[slot] = nullptr;
        return -3;
    }
    files().files[slot] = nullptr;
    return 0;
}

extern "C" int dm_qpl_fputs(int slot, const char *text)
{
    int rc = slot_check(slot);
    if (rc)
        return rc;
    FILE *f = files().files[slot];
    // Null text counts as empty, so just the newline is written. Output is buffered, so a write
    // error may first show as -3 from dm_qpl_fclose.
    if (std::fputs(text ? text : "", f) < 0 || std::fputc('\n', f) == EOF)
        return -3;
    return 0;
}

extern "C" char *dm_qpl_fgetline(int slot)
{
    FileState &s = files();
    s.line[0] = '\0';
    // A blank line comes back as a newline, so the empty text means end of file, a read error or a
    // bad slot. A line of 300 characters arrives as 253, then as the remaining 47 with the
    // newline.
    if (slot_check(slot) == 0 && !std::fgets(s.line, LINE_MAX + 1, s.files[slot]))
        s.line[0] = '\0';
    return s.line;
}

extern "C" int dm_editor(const char *name)
{
    /* the editor runs as a program with the file as one argument */
    if (sm_fio_editor(name) != 0 && sm_fio_error() == SMFIO_NO_EDITOR)
        sm_qui_msg("no SMEDITOR env var defined.");
    return 0;
}

extern "C" int dm_trace(const char *event, const char *, int)
{
    // This one event shows no box. A null event is not filtered and does show it.
    if (event && std::strcmp(event, "ONENTRY") == 0)
        return 0;
    if (dm_cells().message_box) {
        /* dm_getdbitext hands out the text with any password starred out */
        const char *text = dm_getdbitext();
        dm_cells().message_box(text ? text : "", "Transaction Trace", TRACE_OPTIONS);
    }
    return 0;
}

extern "C" int sm_tm_trace(int flag)
{
    // The two items are kept opposite, so the menu offers just the change that is possible: any
    // nonzero flag disables "on" and enables "off".
    dm_trace_set(flag);
    item("smsysmen", "sm_dbi_menu", "sm_db_trace_on", flag ? 0 : 1);
    item("smsysmen", "sm_dbi_menu", "sm_db_trace_off", flag ? 1 : 0);
    return 0;
}

extern "C" int dm_db_menu_update(int occasion)
{
    DM_ENGINE *first = dm_core().engines;
    // Without an engine, or when the first one has no family name, the menu stays as it is.
    if (!first || !first->family || !*first->family)
        return 0;
    int open = open_connections();
    // Occasion 0, used at install, also enables the two connect items. Other values, such as the
    // 10 sent by act, set just the disconnect item.
    if (occasion == 0) {
        item("smsysmen", "sm_dbi_menu", "sm_db_connect", 1);
        item("semain", "sm_se_open_menu", "sm_se_op_db", 1);
    }
    item("smsysmen", "sm_dbi_menu", "sm_db_disconnect", open > 0 ? 1 : 0);
    return 0;
}

extern "C" int dm_conndlg_install(void)
{
    int count = static_cast<int>(sizeof g_rows / sizeof g_rows[0]);
    sm_install(LIST_PROTOTYPED, g_rows, &count);
    conndlg_tables_install();
    dm_db_menu_update(0);
    return 0;
}

void dm_qpl_files_reset()
{
    FileState &s = files();
    // The loop variable is a reference so that the null reaches the table; a copy would leave
    // slots holding closed streams.
    for (FILE *&f : s.files) {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
}

namespace {
/* A name put into a statement must stay one word. */
bool one_word(const char *name)
{
    if (!name || !*name)
        return false;
    // Quotes are refused along with white space, since the name is joined into the statement
    // without any quoting.
    for (const char *p = name; *p; ++p)
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\'' || *p == '"' || *p == '`')
            return false;
    return true;
}

int send(const std::string &statement) { return dm_dbms_noexp(statement.c_str()); }

/* Command 2 closes, 3 and 4 make the engine and connection current. */
int act(int command, DM_ENGINE *engine, DM_CONNECTION *conn)
{
    // Both names are checked for every command, even though the close statement uses just the
    // engine name.
    if (!one_word(engine->name) || !conn || !one_word(conn->name))
        return -1;
    int rc;
    if (command == 2) {
        if (!conndlg_close_confirmed(engine->name, ""))
            return -1;
        rc = send(std::string("with engine ") + engine->name + " close_all_connections");
        // Runs even if the statement failed, because the item is set from a fresh count of
        // connections and not from rc.
        dm_db_menu_update(10);
    } else {
        // The engine is made current first, and the connection statement is not sent if that
        // fails.
        rc = send(std::string("engine ") + engine->name);
        if (rc == 0)
            rc = send(std::string("connection ") + conn->name);
    }
    return rc ? -1 : 0;
}
} // namespace

extern "C" int dm_handle_connect(int command)
{
    if (command == 1)
        return conndlg_handle(command);
    if (command < 2 || command > 4)
        return -1;
    DM_ENGINE *with = nullptr;
    int open = 0;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if (c->flags & DM_CONN_LOGGED_ON) {
                ++open;
                // Keeps the first engine that has a logged-on connection. It is used just when the
                // count ends at 1, and then it is the sole candidate.
                if (!with)
                    with = e;
            }
    /* none: nothing to close or choose; one: act at once; several: the
       dialog chooses */
    if (open == 0)
        return command == 2 ? 0 : -1;
    if (open > 1)
        return conndlg_handle(command);
    // The count is 1 here, so the engine is set and its list holds the connection; entries that
    // are not logged on may stand before it.
    DM_CONNECTION *conn = with->conn_list;
    while (conn && !(conn->flags & DM_CONN_LOGGED_ON))
        conn = conn->next;
    return act(command, with, conn);
}
