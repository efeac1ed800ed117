/*
 * conndlg.cpp - the connection dialogs: "dmcheng" picks an engine and
 * names a new connection, "dmconn" takes the options of a connection,
 * "dmconold" picks an engine and one of its connections to close or make
 * current. Everything they do to the database goes through DBMS
 * statements, values quoted so that each stays one literal.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conndlg.h"
#include "dmstate.h"
#include "statusvars.h"
#include "stmtstate.h"
#include "korv/bitop.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/dm/dmtm.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation.h"
#include "korv/install.h"
#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {
// NAME_MAX counts characters without the closing zero, so a name buffer needs NAME_MAX + 1 bytes.
// Longer names are cut to 63 where they enter DialogState.
enum { NAME_MAX = 63, DIALOG_LINE = 2, DIALOG_COLUMN = 21, CLOSELAST_OPT = 82, PATH_SIZE = 256 };
/* The option menu's item edits, a screen's title edit, and the screen
   attribute bit that hides what a password row holds. */
enum { ITEM_EDIT = 26, TITLE_EDIT = 36, EDIT_HEAD = 2, HIDDEN_VALUE = 8 };
enum { SM_RENTRY = 32790 };
enum { LIST_FIELD_FUNCS = 15, LIST_SCREEN_FUNCS = 16, LIST_PROTOTYPED = 20 };
// How a prototyped function hands back its result: CALL_INT marks the rows whose function returns
// int, CALL_TEXT the dm_filebox row, which returns a char pointer.
constexpr unsigned char CALL_INT = 0x08, CALL_TEXT = 0x0c;
const char MSG_CONNECTED[] = "%MtConnection successful";

// What one dialog step leaves for the next. The screen, field and button functions have fixed
// parameters, so the mode and the chosen names travel between them here, and the mode has to be
// set before a screen function that reads it runs.
struct DialogState {
    int mode = DLG_NONE;
    std::string engine, connection; /* chosen names, at most 63 characters */
    // Counts from 1 like the screen's occurrences; -1 means that the browse button has no row to
    // fill.
    int browse_row = -1;            /* row of "conn_values" the browse button fills */
    std::string filter;             /* its file filter */
    // Shared by file_chosen and dm_filebox: each clears it first, so an answer lasts until the
    // next file box.
    char path[PATH_SIZE] = {};      /* the file box's answer */
};

// The one state object, built on the first call. Callers hold references to it, and they stay good
// across conndlg_reset, which assigns to the object instead of replacing it.
DialogState &st()
{
    static DialogState s;
    return s;
}

// A field's text without its trailing blanks, so "abc   " gives "abc"; leading blanks stay. A
// field that cannot be read and a blank one both give an empty string, so callers cannot tell them
// apart.
std::string field(const char *name)
{
    char buffer[PATH_SIZE + 1] = {};
    if (sm_n_getfield(buffer, name) < 0)
        return "";
    std::string text(buffer);
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Same as field(), for one row of an array. The empty result for an unreadable row also ends the
// row loop in dm_ok_dmconn.
std::string row_text(const char *name, int occurrence)
{
    char buffer[PATH_SIZE + 1] = {};
    if (sm_i_getfield(buffer, name, occurrence) < 0)
        return "";
    std::string text(buffer);
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

/* A name put into a statement must be one word. */
bool one_word(const std::string &name)
{
    // A name of 63 characters passes, one of 64 does not.
    if (name.empty() || name.size() > NAME_MAX)
        return false;
    // Names go into statements unquoted, so a blank or quote character would split the name or
    // open a literal. The cast matters because isspace is undefined for negative char values.
    for (char c : name)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '`')
            return false;
    return true;
}

// Callers take 0 as success and anything else as failure.
int send(const std::string &statement) { return dm_dbms_noexp(statement.c_str()); }

// Compares without regard to case. Both words must end together: "QDB" equals "qdb", but "qdb"
// does not equal "qdbx".
bool same_word(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return !*a && !*b;
}

/* Engines in the order they were registered (the list keeps the newest first). */
std::vector<DM_ENGINE *> engines_registered()
{
    // Inserting at the front turns the list around: a chain C, B, A comes out as A, B, C, so
    // front() is the engine registered first.
    std::vector<DM_ENGINE *> list;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        list.insert(list.begin(), e);
    return list;
}

// Matches the exact name, case included, unlike same_word. Engines without a name are passed over.
DM_ENGINE *engine_named(const std::string &name)
{
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        if (e->name && name == e->name)
            return e;
    return nullptr;
}

bool checked(const char *name) { return sm_i_bitop(name, 1, BIT_TST, N_SELECTED) == 1; }

bool logged_on(const DM_CONNECTION *c) { return c->flags & DM_CONN_LOGGED_ON; }

// Connections that are declared but not logged on do not count here, while connection_named does
// find them.
bool has_connections(const DM_ENGINE *e)
{
    for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
        if (logged_on(c))
            return true;
    return false;
}

// Searches the connections of all engines, logged on or not, so a name counts as taken even when
// another engine holds it.
DM_CONNECTION *connection_named(const std::string &name)
{
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if (c->name && name == c->name)
                return c;
    return nullptr;
}

/* The options the dialogs list for an engine. */
struct OptionRow {
    std::string name;
    bool standard;
    // For a standard option this is both the bit number in conn_opt_mask and the index into the
    // value and filter arrays; for a driver's option it indexes conn_opt_words and the two xopt
    // arrays.
    int code;           /* standard option code, or index of the driver's */
    bool has_filter;
    std::string filter; /* "*" for an empty one */
};

// Builds the rows in a fixed order: standard options whose mask bit is set, then the driver's own.
// The position matters, since element i is shown in screen row i + 1 and dmconold_values_fill
// relies on getting the same order as dmconold_rows_fill. With just the USER and PASSWORD bits
// set, USER is row 1 and PASSWORD row 2.
std::vector<OptionRow> option_rows(const DM_ENGINE *e)
{
    static const std::pair<const char *, int> order[] = {{"USER", DM_OPT_USER},         {"INTERFACES", DM_OPT_INTERFACES},
                                                         {"SERVER", DM_OPT_SERVER},     {"DATABASE", DM_OPT_DATABASE},
                                                         {"DICTIONARY", DM_OPT_DICTIONARY}, {"PASSWORD", DM_OPT_PASSWORD},
                                                         {"CURSORS", DM_OPT_CURSORS},   {"TIMEOUT", DM_OPT_TIMEOUT}};
    std::vector<OptionRow> rows;
    // A null filter means the option has no file to browse for; an empty one means that any file
    // will do, which becomes "*".
    auto filter_row = [](OptionRow &r, char **filters, int index) {
        const char *f = filters ? filters[index] : nullptr;
        r.has_filter = f != nullptr;
        r.filter = f && *f ? f : "*";
    };
    for (const auto &[name, code] : order)
        if (e->conn_opt_mask & (1 << code)) {
            OptionRow r{name, true, code, false, ""};
            filter_row(r, e->conn_opt_filters, code);
            rows.push_back(r);
        }
    auto add_driver = [&](int i) {
        // An index out of range or an entry without a word is dropped and leaves no gap, so the
        // rows stay contiguous.
        if (i < 0 || i >= e->conn_opt_count || !e->conn_opt_words || !e->conn_opt_words[i].word)
            return;
        OptionRow r{e->conn_opt_words[i].word, false, i, false, ""};
        filter_row(r, e->conn_xopt_filters, i);
        rows.push_back(r);
    };
    // conn_opt_order, when the driver gives one, holds indexes into conn_opt_words in display
    // order; without it the words keep their own order.
    for (int i = 0; i < e->conn_opt_count; ++i)
        add_driver(e->conn_opt_order ? e->conn_opt_order[i] : i);
    return rows;
}

// A standard option wins over a driver's option of the same name. The result points into the
// vector passed in, so that vector must outlive it and stay unchanged.
const OptionRow *option_named(const std::vector<OptionRow> &rows, const std::string &name)
{
    for (const OptionRow &r : rows)
        if (r.standard && r.name == name)
            return &r;
    for (const OptionRow &r : rows)
        if (!r.standard && r.name == name)
            return &r;
    return nullptr;
}

} // namespace

// Counts up until the name is free among the connections of all engines. For an engine "sample"
// the first try is "dm_sam0_conn"; if that exists, "dm_sam1_conn" follows. An empty engine name
// gives "dm_0_conn".
std::string conndlg_new_name(const std::string &engine)
{
    char name[NAME_MAX + 1];
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, "dm_%.3s%d_conn", engine.c_str(), n);
        if (!connection_named(name))
            return name;
    }
}

namespace {
std::string new_connection_name(const std::string &engine) { return conndlg_new_name(engine); }

/* The option menu's items: the texts given. */
void items_set(const char *name, const std::vector<std::string> &texts)
{
    SCREEN_REC *s = model().current_screen;
    int f = sm_n_fldno(name);
    // Field numbers start at 1, so 0 or less means that no such field was found, and the array
    // index below is f - 1.
    if (!s || f < 1 || f > s->field_count)
        return;
    std::vector<edit_item> items;
    for (const std::string &t : texts) {
        // The cut keeps the length entry at 203 or less.
        std::string text = t.substr(0, 200);
        // Each item is its own length, the edit's tag, the text and a zero, the length counting
        // all of these. "abc" gives 3 + 1 + 2 = 6, for the entries 6, 26, a, b, c, 0.
        items.push_back(static_cast<edit_item>(text.size() + 1 + EDIT_HEAD));
        items.push_back(ITEM_EDIT);
        items.insert(items.end(), text.begin(), text.end());
        items.push_back(0);
    }
    // A zero where the next length would stand ends the list; with no texts it is the whole list,
    // which empties the menu.
    items.push_back(0);
    edit_replace(obj_ext_chain(s->fields[f - 1]->widget), ITEM_EDIT, items.data());
}

/* Closing a dialog closes its window even when it is the last one. */
void dialog_close()
{
    // The former setting is kept so that it can be put back once the window is gone.
    int saved = sm_option(CLOSELAST_OPT, 1);
    char none[] = "";
    qm_exit(none);
    sm_option(CLOSELAST_OPT, saved);
}

/* The dialogs open with local-data-block sharing suspended: their fields
   take nothing from a block that holds fields of the same names. */
int window_unshared(const char *name)
{
    // Sharing is restored right after the window call, before its result is looked at, so a failed
    // opening does not leave it suspended.
    int was = sm_dd_able(0);
    int r = sm_r_window(name, DIALOG_LINE, DIALOG_COLUMN);
    sm_dd_able(was);
    return r;
}

void connected()
{
    dm_db_menu_update(9);
    sm_emsg(MSG_CONNECTED);
}

/* The file box of a row or of a database: the chosen path, or empty. */
std::string file_chosen(const std::string &filter, const std::string &caption, int *result)
{
    // Just the answer 1 yields a path. Through result a caller can tell a negative answer, an
    // error, from a box closed without a choice, since both return an empty string.
    DialogState &d = st();
    std::memset(d.path, 0, sizeof d.path);
    int r = sm_filebox(d.path, sizeof d.path, nullptr, filter.c_str(), caption.c_str(), 0);
    if (result)
        *result = r;
    return r == 1 ? std::string(d.path) : "";
}

// Connects d.engine and d.connection, which must be set already, in one of three ways picked by
// the first three letters of the engine's family, case ignored: "qdb" asks for a database file,
// "odb" lets the driver prompt, and anything else opens "dmconn". Names that are not one word also
// end up in "dmconn", whose OK button refuses them.
int connect_by_kind()
{
    DialogState &d = st();
    DM_ENGINE *e = engine_named(d.engine);
    std::string family = e && e->family ? std::string(e->family).substr(0, 3) : "";
    if (e && one_word(d.engine) && one_word(d.connection) && same_word(family.c_str(), "qdb")) {
        // A statement that fails brings the file box back for another choice; the loop ends when a
        // connection is declared or the box gives no path.
        for (;;) {
            std::string path = file_chosen("*", d.engine + "  " + d.connection, nullptr);
            if (path.empty())
                return -1;
            if (send("engine " + d.engine) != 0)
                continue;
            // The path may hold blanks or quotes, so it goes in as a literal, unlike the two
            // names, which one_word has passed.
            if (send("with engine " + d.engine + " declare " + d.connection + " connection for database " +
                     dm_quoted_literal(path)) == 0)
                break;
        }
        connected();
        d.mode = DLG_NONE;
        return 0;
    }
    if (e && one_word(d.engine) && one_word(d.connection) && same_word(family.c_str(), "odb")) {
        DmOutcome &o = dm_outcome();
        bool was = o.native_prompt;
        // Holds for these statements alone; the former value is put back before the result is
        // examined, so a failure cannot leave prompting switched on.
        o.native_prompt = true;
        int rc = send("engine " + d.engine);
        if (rc == 0)
            rc = send("with engine " + d.engine + " declare " + d.connection + " connection for completion prompt");
        o.native_prompt = was;
        if (rc == 0)
            connected();
        d.mode = DLG_NONE;
        // The caller gets the return code from the status variables, not rc, which just decides
        // whether success is announced.
        return static_cast<int>(dm_status_var_get_int(DM_SV_RETCODE, 1));
    }
    int r = window_unshared("dmconn");
    if (r != 0)
        return r;
    char name[] = "dmconn";
    // Fills the new window from DialogState before the cursor is placed in its first field.
    dm_scr_dmconn(name, K_ENTRY);
    sm_gofield(1);
    return 0;
}

/* Fills "dbi_con_text" with the engine's options and unprotects the
   matching rows of "dm_con_values". */
void dmconold_rows_fill(DM_ENGINE *e)
{
    // Starts from empty, fully protected rows and then opens as many as the engine has options, so
    // nothing of an engine shown before remains. With a null engine it stops after the clearing.
    DialogState &d = st();
    sm_n_clear_array("dbi_con_text");
    sm_n_clear_array("dm_con_values");
    int values = sm_n_fldno("dm_con_values");
    // The standard and the driver's option counts together are the most rows that option_rows can
    // return, so this reaches each row an engine might use.
    for (int o = 1; values > 0 && o <= DM_OPT_COUNT + (e ? e->conn_opt_count : 0); ++o)
        sm_i_bitop("dm_con_values", o, BIT_SET, N_ALLPROTECT);
    if (!e)
        return;
    int o = 1;
    for (const OptionRow &r : option_rows(e)) {
        sm_i_putfield("dbi_con_text", o, r.name.c_str());
        sm_i_bitop("dm_con_values", o, BIT_CLR, N_ALLPROTECT);
        // Set on each row, not just on the password's: a row that hid a password for one engine
        // may hold a plain option for the next.
        sm_i_fset("dm_con_values", o, FD_SCATTR, same_word(r.name.c_str(), "PASSWORD") ? HIDDEN_VALUE : 0);
        // When closing or choosing a connection the values are there to be looked at. The bit is
        // set after the clearing of N_ALLPROTECT so that the clearing cannot undo it.
        if (d.mode != DLG_CONNECT)
            sm_i_bitop("dm_con_values", o, BIT_SET, N_TPROTECT);
        ++o;
    }
}

/* The values of a connection into the rows of "dm_con_values". */
void dmconold_values_fill(DM_ENGINE *e, DM_CONNECTION *c)
{
    if (!e || !c)
        return;
    // Must list the options exactly as dmconold_rows_fill did for this engine, or values would
    // land beside the wrong names.
    std::vector<OptionRow> rows = option_rows(e);
    for (size_t i = 0; i < rows.size(); ++i) {
        const OptionRow &r = rows[i];
        const char *value = nullptr;
        if (r.standard && c->opt_values)
            value = c->opt_values[r.code];
        // A connection may have its database without an option value for it, so the connection's
        // own field stands in.
        if (r.standard && !value && r.code == DM_OPT_DATABASE)
            value = c->database;
        else if (!r.standard && c->xopt_values)
            value = c->xopt_values[r.code];
        // An option without a value writes an empty string, which wipes what the connection shown
        // before had in this row.
        sm_i_putfield("dm_con_values", static_cast<int>(i) + 1, value ? value : "");
    }
}

// The connection the application is taken to use: the engine's default if it is logged on, else
// the oldest one logged on. The loop runs to the end because the last match in a newest-first list
// is the oldest. Returns null when none is logged on.
DM_CONNECTION *default_or_first(DM_ENGINE *e)
{
    if (e->default_conn && logged_on(e->default_conn))
        return e->default_conn;
    DM_CONNECTION *first = nullptr;
    for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
        if (logged_on(c))
            first = c; /* the list keeps the newest first */
    return first;
}

/* The connections of an engine into the list of "disconnection_name",
   its default (else its first) as the value, and that one's values. */
void dmconold_connections_fill(DM_ENGINE *e)
{
    // Front insertion again puts the oldest connection at the top of the menu.
    std::vector<std::string> names;
    for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
        if (logged_on(c) && c->name)
            names.insert(names.begin(), c->name);
    items_set("disconnection_name", names);
    DM_CONNECTION *shown = default_or_first(e);
    sm_n_putfield("disconnection_name", shown && shown->name ? shown->name : "");
    dmconold_values_fill(e, shown);
}

/* Closing for command 2. */
int close_chosen(int open)
{
    // Reads the check boxes, so the "dmconold" window must still be open. Widens the choice from
    // one connection to an engine's connections to those of all engines, asks for confirmation,
    // then sends the statements. With nothing open it succeeds without doing anything.
    DialogState &d = st();
    if (open == 0)
        return 0;
    // With a single open connection, closing everything closes just that one, so the fields need
    // not name it.
    bool all_engines = open == 1 || checked("all_engines_check");
    bool all_connections = all_engines || checked("all_connections_check");
    // Empty names stand for "all" in conndlg_close_confirmed, so each is passed just when it
    // limits what will be closed.
    if (!conndlg_close_confirmed(all_engines ? "" : d.engine, all_connections ? "" : d.connection))
        return -1;
    int rc = 0;
    if (all_engines) {
        // The statement stands left of the ||, so it is sent for each engine even after an earlier
        // one failed; a single failure still makes rc nonzero.
        for (DM_ENGINE *e : engines_registered())
            if (has_connections(e) && one_word(e->name))
                rc = send(std::string("with engine ") + e->name + " close_all_connections") || rc;
    } else if (!one_word(d.engine)) {
        return -1;
    } else if (checked("all_connections_check")) {
        rc = send("with engine " + d.engine + " close_all_connections");
    } else {
        if (!one_word(d.connection))
            return -1;
        // A failure here returns before the menu update because nothing was closed. The wider
        // closings update the menu even on failure, since some connections may be gone.
        rc = send("with engine " + d.engine + " close connection " + d.connection);
        if (rc != 0)
            return -1;
    }
    dm_db_menu_update(10);
    return rc ? -1 : 0;
}

} // namespace

bool conndlg_close_confirmed(const std::string &engine, const std::string &connection)
{
    enum { SM_MB_YESNO = 4, SM_IDYES = 6 };
    // Goes through the engines in the order of registration and stops at the first whose used
    // connection is among those to be closed, so at most one question is asked. If an engine uses
    // "a" and just "b" is to be closed, the answer is true without a question.
    for (DM_ENGINE *e : engines_registered()) {
        if (!engine.empty() && !(e->name && same_word(engine.c_str(), e->name)))
            continue;
        DM_CONNECTION *used = default_or_first(e);
        if (!used || !used->name ||
            (!connection.empty() && !same_word(connection.c_str(), used->name)))
            continue;
        // Without a message box function there is nobody to ask, and the closing goes ahead.
        auto ask = dm_cells().message_box;
        if (!ask)
            return true;
        std::string text = std::string("The application uses the connection ") + used->name +
                           ": once it is closed, its data cannot be read or saved. Close it?";
        return ask(text.c_str(), "Close connection", SM_MB_YESNO) == SM_IDYES;
    }
    return true;
}

namespace {
// Carries out the command with the names dmconold_run has stored. Import and set default do the
// same here: they make the engine current and then the connection, which is not tried if the
// engine statement fails.
int act(int command, int open)
{
    DialogState &d = st();
    if (command == DLG_CLOSE)
        return close_chosen(open);
    if (!one_word(d.engine) || !one_word(d.connection))
        return -1;
    int rc = send("engine " + d.engine);
    if (rc == 0)
        rc = send("connection " + d.connection);
    return rc ? -1 : 0;
}

// Counts logged-on connections over all engines; close_chosen uses the number to tell none, one
// and several apart.
int open_connections()
{
    int n = 0;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if (logged_on(c))
                ++n;
    return n;
}

/* The name of the widget under the cursor. */
std::string cursor_widget()
{
    SCREEN_REC *s = model().current_screen;
    const char *name = s && s->cur_field ? obj_name(s->cur_field->widget) : nullptr;
    return name ? name : "";
}

/* The dialog's keys until XMIT (or a key that ends input on OK) acts, and
   EXIT, CLWIN or Cancel gives up. */
int dmconold_run(int command, int open)
{
    DialogState &d = st();
    for (;;) {
        int key = sm_input(0);
        std::string at = cursor_widget();
        // Cancel is tested before XMIT, so pressing XMIT while the cursor is on the cancel button
        // gives up instead of acting.
        if (key == EXIT || key == CLWIN || at == "cancel")
            return -1;
        if (key == XMIT || at == "ok") {
            // The names are taken from the screen now, while the window is open; conndlg_handle
            // closes it after act() returns.
            d.engine = field("dbi_eng_name").substr(0, NAME_MAX);
            d.connection = field("disconnection_name").substr(0, NAME_MAX);
            return act(command, open);
        }
    }
}

using fn = void (*)();
// The letters in parentheses describe the arguments, s for a string and i for an integer, and must
// agree with the function's real parameters. The cast to a plain function pointer removes that
// check from the compiler, so a changed signature needs its row changed by hand.
FNC_ENTRY g_prototyped[] = {
    {const_cast<char *>("dm_connect(s,s)"), reinterpret_cast<fn>(dm_connect), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_ok_dmcheng(s)"), reinterpret_cast<fn>(dm_ok_dmcheng), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_ok_dmconn(s)"), reinterpret_cast<fn>(dm_ok_dmconn), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_cancel_dmcheng(s)"), reinterpret_cast<fn>(dm_cancel_dmcheng), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_cancel_dmconn(s)"), reinterpret_cast<fn>(dm_cancel_dmconn), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_browse_dmconn(s)"), reinterpret_cast<fn>(dm_browse_dmconn), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_filebox(s,s,s,i)"), reinterpret_cast<fn>(dm_filebox), 0, CALL_TEXT, 0, 0},
};
// These take the screen name and the flags; a function of another shape must not go into this
// list, as the cast would hide the mismatch.
FNC_ENTRY g_screen_funcs[] = {
    {const_cast<char *>("dm_get_eng_names"), reinterpret_cast<fn>(dm_get_eng_names), 0, 0, 0, 0},
    {const_cast<char *>("dm_scr_dmcheng"), reinterpret_cast<fn>(dm_scr_dmcheng), 0, 0, 0, 0},
    {const_cast<char *>("dm_scr_dmconn"), reinterpret_cast<fn>(dm_scr_dmconn), 0, 0, 0, 0},
};
// These share the four parameters of a field function: field number, text, occurrence and flags.
FNC_ENTRY g_field_funcs[] = {
    {const_cast<char *>("dm_ff_dmcheng"), reinterpret_cast<fn>(dm_ff_dmcheng), 0, 0, 0, 0},
    {const_cast<char *>("dm_ff_dmconn"), reinterpret_cast<fn>(dm_ff_dmconn), 0, 0, 0, 0},
    {const_cast<char *>("dm_get_con_info"), reinterpret_cast<fn>(dm_get_con_info), 0, 0, 0, 0},
    {const_cast<char *>("dm_valid_connect"), reinterpret_cast<fn>(dm_valid_connect), 0, 0, 0, 0},
    {const_cast<char *>("dm_update_connection_elements"), reinterpret_cast<fn>(dm_update_connection_elements), 0, 0,
     0, 0},
};
// The number of rows comes from the array's type, so a row added to a table is counted without
// further change.
template <size_t N> void install(int list, FNC_ENTRY (&rows)[N])
{
    int count = static_cast<int>(N);
    sm_install(list, rows, &count);
}
} // namespace

std::string dm_quoted_literal(const std::string &value)
{
    std::string out = "'";
    for (char c : value) {
        // A backslash needs escaping as much as a quote: a value ending in one would otherwise
        // escape the closing quote and the literal would run on. The value C:\a's becomes
        // 'C:\\a\'s', and an empty value ''.
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

void conndlg_tables_install()
{
    install(LIST_PROTOTYPED, g_prototyped);
    install(LIST_SCREEN_FUNCS, g_screen_funcs);
    install(LIST_FIELD_FUNCS, g_field_funcs);
}

int conndlg_mode() { return st().mode; }

void conndlg_reset() { st() = DialogState{}; }

// With both names it connects at once; if either is null or empty, the other is dropped too and
// the engine dialog asks for both. A return of 0 from that path means that the dialog is open, not
// that a connection exists.
extern "C" int dm_connect(const char *engine, const char *connection)
{
    DialogState &d = st();
    d.mode = DLG_CONNECT;
    d.engine.clear();
    d.connection.clear();
    std::string e = engine ? engine : "", c = connection ? connection : "";
    if (!e.empty() && !c.empty()) {
        d.engine = e.substr(0, NAME_MAX);
        d.connection = c.substr(0, NAME_MAX);
        // A connection of that name, under whichever engine, is closed first so that the name can
        // be declared again. The result is not looked at; the connecting goes ahead in either
        // case.
        if (connection_named(d.connection) && one_word(d.connection))
            send("close connection " + d.connection);
        return connect_by_kind();
    }
    int r = window_unshared("dmcheng");
    if (r != 0)
        return r;
    char name[] = "dmcheng";
    dm_scr_dmcheng(name, K_ENTRY);
    sm_gofield(1);
    std::vector<DM_ENGINE *> all = engines_registered();
    if (!all.empty() && all.front()->name) {
        std::string first = all.front()->name;
        // Runs the field function as if the first engine had just been entered, so that a
        // connection name is proposed from the start.
        dm_ff_dmcheng(sm_n_fldno("eng_opt"), first.data(), 0, K_ENTRY);
    }
    return r;
}

extern "C" int dm_scr_dmcheng(char *, int flags)
{
    // Acts when the screen is entered and not when it is merely uncovered again, which would
    // overwrite what the user has typed.
    if (!(flags & K_ENTRY) || (flags & K_EXPOSE))
        return 0;
    std::vector<std::string> names;
    for (DM_ENGINE *e : engines_registered())
        if (e->name && e->family && *e->family)
            names.push_back(e->name);
    items_set("eng_opt", names);
    std::vector<DM_ENGINE *> all = engines_registered();
    if (!all.empty() && all.front()->name)
        sm_n_putfield("eng_opt", all.front()->name);
    return 0;
}

extern "C" int dm_ff_dmcheng(int, char *text, int, int)
{
    std::string engine = text ? text : "";
    size_t end = engine.find_last_not_of(' ');
    engine = end == std::string::npos ? "" : engine.substr(0, end + 1);
    // "savedengine" remembers the engine the current name was proposed for. A name the user typed
    // is kept while the engine stays the same, and gives way to a new proposal when the engine
    // changes or the name is blank.
    if (field("savedengine") != engine) {
        sm_n_putfield("savedengine", engine.c_str());
        sm_n_putfield("conn_slt", new_connection_name(engine).c_str());
    } else if (field("conn_slt").empty()) {
        sm_n_putfield("conn_slt", new_connection_name(engine).c_str());
    }
    return 0;
}

extern "C" int dm_ok_dmcheng(char *)
{
    DialogState &d = st();
    std::string engine = field("eng_opt"), connection = field("conn_slt");
    /* The engine may have been changed without leaving its field. */
    if (engine != field("savedengine"))
        dm_ff_dmcheng(0, engine.data(), 0, K_EXIT);
    // Read again because dm_ff_dmcheng may just have put another name there.
    connection = field("conn_slt");
    if (engine.empty() || connection.empty())
        return -1;
    // The names must be copied before dialog_close, since the fields they come from go with the
    // window, and connect_by_kind works from the copies.
    d.engine = engine.substr(0, NAME_MAX);
    d.connection = connection.substr(0, NAME_MAX);
    dialog_close();
    return connect_by_kind();
}

extern "C" int dm_cancel_dmcheng(char *)
{
    dialog_close();
    st().mode = DLG_NONE;
    return 0;
}

// dm_ok_dmconn also ends through here, so this closing serves success as well as cancelling.
extern "C" int dm_cancel_dmconn(char *)
{
    dialog_close();
    st().mode = DLG_NONE;
    return 0;
}

extern "C" int dm_scr_dmconn(char *, int flags)
{
    if (!(flags & K_ENTRY) || (flags & K_EXPOSE))
        return 0;
    DialogState &d = st();
    sm_n_putfield("eng_slt", d.engine.c_str());
    sm_n_putfield("conn_slt", d.connection.c_str());
    DM_ENGINE *e = engine_named(field("eng_slt"));
    if (!e)
        return 0;
    std::vector<OptionRow> rows = option_rows(e);
    // Goes one row past the last option: with three options rows 1 to 4 are protected and 1 to 3
    // opened again below, which leaves row 4 closed to input.
    for (int o = 1; o <= static_cast<int>(rows.size()) + 1; ++o)
        sm_i_bitop("conn_values", o, BIT_SET, N_ALLPROTECT);
    int o = 1;
    for (const OptionRow &r : rows) {
        sm_i_putfield("conn_texts", o, r.name.c_str());
        sm_i_bitop("conn_values", o, BIT_CLR, N_ALLPROTECT);
        sm_i_fset("conn_values", o, FD_SCATTR, r.name == "PASSWORD" ? HIDDEN_VALUE : 0);
        ++o;
    }
    return 0;
}

// Decides, as the cursor moves, whether the browse button can be used: just when the field is a
// row of "conn_values" whose option has a file filter. It leaves the row and filter for
// dm_browse_dmconn; any other field withdraws them.
extern "C" int dm_ff_dmconn(int field_number, char *, int occurrence, int)
{
    DialogState &d = st();
    int values = sm_n_fldno("conn_values");
    SCREEN_REC *s = model().current_screen;
    bool is_values = false;
    // The rows of an array are separate fields that share one widget, so comparing widgets
    // recognizes each row, where comparing field numbers would match the first alone.
    if (s && values > 0 && field_number > 0 && field_number <= s->field_count && values <= s->field_count)
        is_values = s->fields[field_number - 1]->widget == s->fields[values - 1]->widget;
    DM_ENGINE *e = engine_named(field("eng_slt"));
    const OptionRow *row = nullptr;
    // Declared outside the block because row points into it and is still used below.
    std::vector<OptionRow> rows;
    if (is_values && e) {
        rows = option_rows(e);
        row = option_named(rows, row_text("conn_texts", occurrence));
    }
    if (row && row->has_filter) {
        d.browse_row = occurrence;
        d.filter = row->filter;
        sm_i_bitop("browse_button", 1, BIT_CLR, N_ALLPROTECT);
    } else {
        d.browse_row = -1;
        sm_i_bitop("browse_button", 1, BIT_SET, N_ALLPROTECT);
    }
    return 0;
}

extern "C" int dm_browse_dmconn(char *)
{
    DialogState &d = st();
    if (d.browse_row < 0)
        return 0;
    sm_i_gofield("conn_values", d.browse_row);
    int r = 0;
    std::string path = file_chosen(d.filter, row_text("conn_texts", d.browse_row), &r);
    // A negative answer is an error; a box closed without a choice falls through and leaves the
    // row's value as it was.
    if (r < 0)
        return -1;
    if (!path.empty())
        sm_i_putfield("conn_values", d.browse_row, path.c_str());
    return 0;
}

// Builds one declare statement from the rows that have a value, then makes the engine current,
// declares the connection and makes it current. USER set to u1 and SERVER to main give: declare
// dm_sam0_conn connection for USER 'u1' SERVER 'main'.
extern "C" int dm_ok_dmconn(char *)
{
    std::string engine = field("eng_slt"), connection = field("conn_slt");
    if (engine.empty() || connection.empty() || !one_word(engine) || !one_word(connection)) {
        sm_femsg(SM_RENTRY, nullptr);
        return -1;
    }
    std::string declare = "declare " + connection + " connection";
    bool first = true;
    // The option names fill the rows from 1 without gaps, so the first empty name marks the end.
    for (int o = 1;; ++o) {
        std::string name = row_text("conn_texts", o);
        if (name.empty())
            break;
        std::string value = row_text("conn_values", o);
        if (value.empty() || !one_word(name))
            continue;
        // The word "for" goes before the first option that has a value, which need not be row 1;
        // if no row has one, it is left out.
        declare += first ? " for " : " ";
        first = false;
        declare += name + " " + dm_quoted_literal(value);
    }
    // Each statement is sent only if the one before succeeded. On failure the window stays open
    // with its entries, so they can be corrected and tried again.
    if (send("engine " + engine) != 0 || send(declare) != 0 || send("connection " + connection) != 0)
        return -1;
    connected();
    char none[] = "";
    dm_cancel_dmconn(none);
    return 0;
}

// Prepares "dmconold" for the current mode, which must be set before: the title, the fields that
// show, the engines listed and, outside connect mode, the options and values of the engine chosen
// first.
extern "C" int dm_get_eng_names(char *, int flags)
{
    if (!(flags & K_ENTRY) || (flags & K_EXPOSE))
        return 0;
    DialogState &d = st();
    if (!dm_core().engines) {
        sm_emsg("No dbi engine installed ");
        return -1;
    }
    static const char *const titles[] = {"", "Connect to Database", "Close connection", "Import to Repository",
                                         "Set default connection"};
    SCREEN_REC *s = model().current_screen;
    // The mode is the index into titles, so it is checked against the table's range first.
    if (s && d.mode >= DLG_CONNECT && d.mode <= DLG_DEFAULT) {
        edit_put_text(obj_ext_chain(s), TITLE_EDIT, titles[d.mode]);
        s->flags |= SF_FULL_REFRESH;
    }
    // Gives null for a field the screen does not have, which show() then passes over.
    auto widget = [&](const char *name) -> WIDGET_REC * {
        int f = sm_n_fldno(name);
        return s && f > 0 && f <= s->field_count ? s->fields[f - 1]->widget : nullptr;
    };
    auto show = [&](const char *name, bool shown) {
        if (WIDGET_REC *w = widget(name))
            obj_hidden_state_set(w, shown ? 0 : 1);
    };
    auto tab_protect = [&](const char *name, bool on) { sm_i_bitop(name, 1, on ? BIT_SET : BIT_CLR, N_TPROTECT); };
    /* The two connection fields share their place: one shows at a time. */
    show(d.mode == DLG_CONNECT ? "disconnection_name" : "connection_name", false);
    if (d.mode == DLG_CONNECT) {
        show("connection_name", true);
        for (const char *check : {"all_engines_check", "all_connections_check"}) {
            tab_protect(check, true);
            show(check, false);
        }
    } else if (d.mode == DLG_CLOSE) {
        show("disconnection_name", true);
    } else {
        show("disconnection_name", true);
        tab_protect("disconnection_name", false);
        for (const char *check : {"all_engines_check", "all_connections_check"}) {
            tab_protect(check, true);
            show(check, false);
        }
    }
    std::vector<std::string> names;
    if (d.mode == DLG_CONNECT) {
        for (DM_ENGINE *e : engines_registered())
            if (e->name)
                names.push_back(e->name);
        items_set("dbi_eng_name", names);
        show("browse_button", true);
    } else {
        DM_ENGINE *chosen = nullptr;
        // For closing or choosing, an engine without a logged-on connection has nothing to offer
        // and is left out of the menu.
        for (DM_ENGINE *e : engines_registered())
            if (e->name && has_connections(e)) {
                names.push_back(e->name);
                if (!chosen)
                    chosen = e;
            }
        items_set("dbi_eng_name", names);
        // The current engine is preferred if it has a logged-on connection; otherwise the first
        // one listed stays chosen.
        DM_ENGINE *current = dm_core().current;
        if (current && has_connections(current))
            chosen = current;
        if (chosen) {
            sm_n_putfield("dbi_eng_name", chosen->name);
            dmconold_rows_fill(chosen);
            dmconold_connections_fill(chosen);
        }
    }
    sm_n_gofield("dbi_eng_name");
    return 0;
}

extern "C" int dm_get_con_info(int, char *, int, int flags)
{
    DialogState &d = st();
    // Kept between calls: the name stored when the field is entered is compared with the one found
    // on a later call.
    static std::string at_entry;
    std::string name = field("dbi_eng_name");
    DM_ENGINE *e = engine_named(name);
    if (flags & K_ENTRY)
        at_entry = name;
    if (!e)
        return 0;
    if (d.mode == DLG_CONNECT) {
        sm_n_putfield("connection_name", new_connection_name(name).c_str());
        dmconold_rows_fill(e);
        return 0;
    }
    // Refills on entry or when the engine has changed. Leaving the field with the same engine
    // keeps the connection the user picked, which a refill would set back to the default.
    if ((flags & K_ENTRY) || name != at_entry) {
        dmconold_rows_fill(e);
        dmconold_connections_fill(e);
    }
    return 0;
}

extern "C" int dm_update_connection_elements(int, char *, int, int)
{
    DM_ENGINE *e = engine_named(field("dbi_eng_name"));
    if (!e)
        return 0;
    std::string name = field("disconnection_name");
    // A name that matches no logged-on connection of the engine leaves the values shown as they
    // are.
    for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
        if (logged_on(c) && c->name && name == c->name) {
            dmconold_values_fill(e, c);
            break;
        }
    return 0;
}

extern "C" int dm_valid_connect(int, char *text, int, int)
{
    // The fifth character tells the two boxes apart, as in "all_engines_check" against
    // "all_connections_check". Null or short text counts as the connections box.
    bool engines = text && std::strlen(text) > 4 && text[4] == 'e';
    const char *self = engines ? "all_engines_check" : "all_connections_check";
    const char *other = engines ? "all_connections_check" : "all_engines_check";
    // Keeps the two boxes exclusive: the one just checked stays and the other is cleared.
    if (checked(self) && checked(other))
        sm_i_bitop(other, 1, BIT_CLR, N_SELECTED);
    return 0;
}

// The result points into DialogState, so the caller must not free it and must copy it before
// another file box is opened.
extern "C" char *dm_filebox(const char *directory, const char *pattern, const char *title, int options)
{
    DialogState &d = st();
    std::memset(d.path, 0, sizeof d.path);
    const char *dir = directory && *directory ? directory : nullptr;
    if (sm_filebox(d.path, sizeof d.path, dir, pattern, title, options) != 1)
        d.path[0] = '\0';
    return d.path;
}

// Runs a menu command from start to end. Connecting is handed to dm_connect; the other three share
// "dmconold" and return after the user has acted or given up.
int conndlg_handle(int command)
{
    DialogState &d = st();
    if (command == DLG_CONNECT)
        return dm_connect("", "");
    if (command < DLG_CLOSE || command > DLG_DEFAULT)
        return -1;
    // Set before the window opens because dm_get_eng_names lays out the screen by it.
    d.mode = command;
    int open = open_connections();
    if (sm_r_window("dmconold", DIALOG_LINE, DIALOG_COLUMN) != 0)
        return -1;
    char name[] = "dmconold";
    dm_get_eng_names(name, K_ENTRY);
    // The statements are sent inside this call, while the window is still open, because
    // close_chosen reads its check boxes.
    int r = dmconold_run(command, open);
    sm_close_window();
    d.mode = DLG_NONE;
    return r;
}
