/*
 * connstmt.cpp - DECLARE CONNECTION (word and list forms, the pool, logon,
 * server and database selection) and USE.
 */
#include <cstdlib>
#include <cstring>

#include "stmthandlers.h"
#include "dmtext.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/scan.h"

namespace {
// The code found here is the form that dm_connection_declare hands to declare_steps. Form 0, in
// neither row, means that DECLARE CONNECTION had no text after it.
const DM_WORD k_form[] = {{"FOR", 1}, {"WITH", 2}};
enum { FORM_WORDS = 1, FORM_LIST = 2 };
const DM_WORD k_options[] = {{"CURSORS", DM_OPT_CURSORS},       {"DATABASE", DM_OPT_DATABASE},
                             {"DICTIONARY", DM_OPT_DICTIONARY}, {"INTERFACES", DM_OPT_INTERFACES},
                             {"PASSWORD", DM_OPT_PASSWORD},     {"SERVER", DM_OPT_SERVER},
                             {"TIMEOUT", DM_OPT_TIMEOUT},       {"USER", DM_OPT_USER}};
// Must equal the number of rows in k_options, because dm_keyword_lookup is given it as the length
// of the table.
constexpr int OPTION_ROWS = 8;
constexpr size_t VALUE_MAX = 257;
constexpr int VALUE_SCAN_MAX = 255;

/* An option word: a standard option (its code) or the engine's own
 * (DM_OPT_COUNT plus its row); -1 when none. */
int option_word(DM_ENGINE *e, const char **cursor)
{
    // The standard words are tried first, so an engine word spelled like one of them is not
    // reached.
    int code = dm_keyword_lookup(cursor, k_options, OPTION_ROWS);
    if (code >= 0)
        return code;
    // Engine words are numbered after the standard ones: row 0 becomes DM_OPT_COUNT, row 2 becomes
    // DM_OPT_COUNT + 2. option_store subtracts DM_OPT_COUNT again to index xopt_values.
    if (e->conn_opt_count > 0 && e->conn_opt_words) {
        int row = dm_keyword_lookup(cursor, e->conn_opt_words, e->conn_opt_count);
        if (row >= 0 && row < e->conn_opt_count)
            return DM_OPT_COUNT + row;
    }
    return -1;
}

// Appends to value, so callers pass an empty string. The cursor moves only when a quote opens the
// text; on false the caller can read the same place as a plain word. There is no escape for a
// quote inside the value, and a missing closing quote lets the value run to the end of the text.
bool quoted_value(const char **cursor, std::string *value)
{
    const char *p = dm_skip_space(*cursor);
    if (*p != '\'' && *p != '"')
        return false;
    char quote = *p++;
    while (*p && *p != quote) {
        // Characters past VALUE_MAX are dropped but still stepped over, so the cursor ends behind
        // the closing quote even for a value that is cut.
        if (value->size() < VALUE_MAX)
            *value += *p;
        ++p;
    }
    if (*p)
        ++p;
    *cursor = dm_skip_space(p);
    return true;
}

int dm_text_replace(char **field, const std::string &text)
{
    // The copy is made before the old text is freed, so a failed allocation leaves the field as it
    // was.
    char *copy = sm_strdup(text.c_str());
    if (!copy)
        return DM_SM_MALLOC;
    sm_ffree(*field);
    *field = copy;
    return 0;
}

// Holds the logon name and password from the parsing of the options until declare_steps passes
// them to dm_logon.
struct Declaration {
    std::string user, password;
};

int option_store(DM_ENGINE *e, DM_CONNECTION *c, int option, const std::string &value, Declaration &d)
{
    // An empty value counts as not given: nothing is stored or checked, not even for CURSORS.
    if (value.empty())
        return 0;
    if (option >= DM_OPT_COUNT)
        return dm_text_replace(&c->xopt_values[option - DM_OPT_COUNT], value);
    // A standard option is kept twice: its text in opt_values, and its effect in the connection
    // field, flag or Declaration member chosen below.
    int rc = dm_text_replace(&c->opt_values[option], value);
    if (rc)
        return rc;
    switch (option) {
    // CURSORS takes 1, which changes nothing, or 2, which sets the flag that dm_stmt_browse_update
    // tests. Any other value fails the declaration.
    case DM_OPT_CURSORS:
        if (value == "2")
            c->flags |= DM_CONN_TWO_CURSORS;
        else if (value != "1")
            return DM_BAD_ARGS;
        return 0;
    case DM_OPT_DATABASE: return dm_text_replace(&c->database, value);
    case DM_OPT_DICTIONARY: return dm_text_replace(&c->dictionary, value);
    case DM_OPT_INTERFACES: return dm_text_replace(&c->interfaces, value);
    case DM_OPT_SERVER: return dm_text_replace(&c->server, value);
    // Text that does not begin with a number gives a timeout of 0.
    case DM_OPT_TIMEOUT: c->timeout = std::atoi(value.c_str()); return 0;
    case DM_OPT_USER: d.user = value; return 0;
    case DM_OPT_PASSWORD: d.password = value; return 0;
    default: (void)e; return 0;
    }
}

bool option_allowed(const DM_ENGINE *e, int option)
{
    // Bit n of conn_opt_mask permits standard option n, so option 3 needs the bit worth 8. The
    // engine's own options lie outside the mask and are accepted without it.
    return option >= DM_OPT_COUNT || (e->conn_opt_mask >> option) & 1;
}

// Reads the WITHOUT-punctuation form, option words each followed by an optional value. USER ann
// SERVER main stores both values, while an option word at the very end is accepted and stores
// nothing.
int options_words(DM_ENGINE *e, DM_CONNECTION *c, const char *p, Declaration &d)
{
    while (!dm_at_end(p)) {
        int option = option_word(e, &p);
        if (option < 0 || !option_allowed(e, option))
            return DM_BAD_ARGS;
        if (dm_at_end(p))
            break;
        // The lookahead works on a copy so that p still stands at the value. A plain word that is
        // itself an option ends the one before it: in USER PASSWORD abc, USER stays unset and
        // PASSWORD gets abc.
        const char *peek = p;
        if (option_word(e, &peek) >= 0)
            continue;
        std::string value;
        if (!quoted_value(&p, &value))
            value = dm_name_read(&p, VALUE_MAX - 1);
        int rc = option_store(e, c, option, value, d);
        if (rc)
            return rc;
    }
    return 0;
}

// Reads option = value pairs parted by commas, as in USER=ann, SERVER=main. Unlike options_words
// it insists on the equals sign. A comma after the last pair is accepted, since the loop then
// finds the end of the text.
int options_list(DM_ENGINE *e, DM_CONNECTION *c, const char *p, Declaration &d)
{
    while (!dm_at_end(p)) {
        int option = option_word(e, &p);
        if (option < 0 || !option_allowed(e, option))
            return DM_BAD_ARGS;
        p = dm_skip_space(p);
        if (*p != '=')
            return DM_BAD_ARGS;
        p = dm_skip_space(p + 1);
        char buffer[VALUE_SCAN_MAX + 1];
        // The result is the length of the value, or negative when it cannot be read. The buffer
        // has one byte more than the limit passed.
        int n = scan_value_text(&p, buffer, VALUE_SCAN_MAX, 0, 0);
        if (n < 0)
            return DM_BAD_ARGS;
        int rc = option_store(e, c, option, std::string(buffer, static_cast<size_t>(n)), d);
        if (rc)
            return rc;
        p = dm_skip_space(p);
        if (*p == ',')
            ++p;
        else if (*p)
            return DM_BAD_ARGS;
    }
    return 0;
}

// Works on the connection that dm_connection_declare has just created and made current. It returns
// at the first failing step without undoing the earlier ones; the caller closes the connection.
int declare_steps(DM_ENGINE *e, const char *p, int form, Declaration &d)
{
    DM_CONNECTION *c = e->cur_conn;
    if (form) {
        size_t size = DM_OPT_COUNT * sizeof(char *);
        c->opt_values = static_cast<char **>(sm_fmalloc(size));
        if (!c->opt_values)
            return DM_SM_MALLOC;
        // The slots must start as null because dm_text_replace frees the old pointer of a slot
        // before storing the new one.
        std::memset(c->opt_values, 0, size);
        int rc = form == FORM_LIST ? options_list(e, c, p, d) : options_words(e, c, p, d);
        if (rc)
            return rc;
    }
    // The pool is asked once the options are stored in c. When it supplies a connection, that one
    // becomes current and the logon, server and database requests below are skipped.
    if (DM_CONNECTION *parked = dm_connection_pool_take(c)) {
        e->cur_conn = parked;
        int rc = dm_default_cursor_create();
        if (rc)
            return rc;
        e->cur_cursor = parked->default_cursor;
        return 0;
    }
    int rc = dm_logon(d.user.c_str(), d.password.c_str());
    if (rc)
        return rc;
    e->cur_cursor = c->default_cursor;
    // Each flag is set only after its step has succeeded, so the flags show how far a failed
    // declaration came. The order is logon, server, database.
    c->flags |= DM_CONN_LOGGED_ON;
    ++e->logged_on_count;
    rc = dm_driver_request_arg(DM_REQ_SERVER, c->server);
    if (rc)
        return rc;
    c->flags |= DM_CONN_SERVER;
    rc = dm_driver_request_arg(DM_REQ_DATABASE, c->database);
    if (rc)
        return rc;
    c->flags |= DM_CONN_DATABASE;
    if (dm_cells().tm_notify)
        dm_cells().tm_notify(DM_NOTIFY_CONN_DECLARED, 0, 0, 0, 0);
    return 0;
}

int unparked_count(const DM_ENGINE *e)
{
    int n = 0;
    // Parked connections do not count, so an engine limited to one connection can still declare
    // another while the earlier ones sit in the pool.
    for (const DM_CONNECTION *c = e->conn_list; c; c = c->next)
        n += (c->flags & DM_CONN_POOLED) ? 0 : 1;
    return n;
}
} // namespace

int dm_connection_declare(int, const char *rest)
{
    const char *p = rest;
    int form = 0;
    if (!dm_at_end(p)) {
        form = dm_keyword_lookup(&p, k_form, 2);
        if (form < 0)
            return DM_KEYWORD;
    }
    DM_ENGINE *e = dm_current();
    if (!(e->features & DM_FEAT_MULTI_DECLARE) && unparked_count(e) > 0)
        return DM_ALREADY_ON;
    // Taken before the new connection is created, since these are the values to go back to if the
    // declaration fails.
    DM_CONNECTION *was_current = e->cur_conn, *was_default = e->default_conn;
    std::string name = dm_stmt().declared_name;
    int rc = dm_connection_create_unique(name.c_str());
    if (rc)
        return rc;
    Declaration d;
    rc = declare_steps(e, p, form, d);
    if (rc == 0) {
        dm_closed_current_set(nullptr);
        return 0;
    }
    /* A failed declaration leaves nothing behind. */
    dm_core().declare_cleanup = 1;
    {
        EngineSwitch use(e);
        dm_connection_close(name.c_str());
    }
    dm_core().declare_cleanup = 0;
    // Compares addresses along the list and never follows the old pointer, which may belong to a
    // connection that no longer exists. A null pointer is not found either.
    auto still_there = [e](DM_CONNECTION *c) {
        for (DM_CONNECTION *k = e->conn_list; k; k = k->next)
            if (k == c)
                return true;
        return false;
    };
    // The two fall back differently: the current connection becomes null when the old one is gone,
    // while the default stays whatever the engine has now.
    e->cur_conn = still_there(was_current) ? was_current : nullptr;
    e->default_conn = still_there(was_default) ? was_default : e->default_conn;
    return rc;
}

int dm_stmt_use(int, const char *rest)
{
    const char *p = rest;
    if (dm_at_end(p))
        return DM_BAD_ARGS;
    std::string database = dm_name_read(&p, DM_STMT_NAME_MAX);
    if (!dm_at_end(p)) {
        // A second word names a cursor, which is refused when a prefix has already made the
        // choice.
        if (dm_stmt().sel_flags & SEL_PREFIX)
            return DM_BAD_ARGS;
        std::string cursor = dm_name_read(&p, DM_STMT_NAME_MAX);
        if (!dm_cursor_select(cursor.c_str()))
            return DM_BAD_ARGS;
    }
    DM_ENGINE *e = dm_current();
    // The name is stored before the driver is asked, so it stays on the connection even if a
    // request below fails.
    int rc = dm_text_replace(&e->cur_conn->database, database);
    if (rc)
        return rc;
    if (!e->cur_cursor) {
        rc = dm_default_cursor_create();
        if (rc)
            return rc;
        e->cur_cursor = e->cur_conn->default_cursor;
        if (!e->cur_cursor)
            return DM_NO_CURSOR;
    }
    // A cursor without driver state needs the server request first; one that has it goes straight
    // to the database request.
    if (!(e->cur_cursor->flags & DM_CUR_DRIVER_STATE)) {
        rc = dm_driver_request(DM_REQ_SERVER);
        if (rc)
            return rc;
    }
    return dm_driver_request(DM_REQ_DATABASE);
}
