/*
 * interp.cpp - the DBMS statement interpreter: the keyword table with its
 * codes, the checks every statement passes (capability map, engine,
 * connection) and the dispatch to the statement handlers.
 */
#include <cstring>

#include "statusvars.h"
#include "stmthandlers.h"
#include "stmtstate.h"

namespace {
// What must exist before a statement may run. NEED_KIND marks DECLARE and CLOSE, whose need is
// unknown until the second word is read; the combined code then takes its need from k_derived.
enum Need { NEED_NOTHING, NEED_ENGINE, NEED_CONNECTION, NEED_KIND };
// A refused keyword is recognised but answered with DM_BAD_CMD. That happens after the engine or
// connection checks, so a missing engine or connection is reported first.
enum { REFUSED = 1 };

struct KeywordRow {
    DM_WORD word;
    Need need;
    int refused;
};

/* Sorted by word in byte order. */
const KeywordRow k_keywords[] = {
    {{"ALIAS", KW_ALIAS}, NEED_CONNECTION, 0},
    {{"AUTOCOMMIT", KW_AUTOCOMMIT}, NEED_CONNECTION, 0},
    {{"BEGIN", KW_BEGIN}, NEED_CONNECTION, 0},
    {{"BINARY", KW_BINARY}, NEED_NOTHING, 0},
    {{"BROWSE", KW_BROWSE}, NEED_CONNECTION, 0},
    {{"BUFFER_DEFAULT", KW_BUFFER_DEFAULT}, NEED_CONNECTION, 0},
    {{"CANCEL", KW_CANCEL}, NEED_CONNECTION, 0},
    {{"CATQUERY", KW_CATQUERY}, NEED_CONNECTION, 0},
    {{"CHECKPT_INTERVAL", KW_CHECKPT_INTERVAL}, NEED_CONNECTION, REFUSED},
    {{"CLOSE", KW_CLOSE}, NEED_KIND, 0},
    {{"CLOSE_ALL_CONNECTIONS", KW_CLOSE_ALL_CONNECTIONS}, NEED_ENGINE, 0},
    {{"CLOSE_ALL_TRANSACTIONS", KW_CLOSE_ALL_TRANSACTIONS}, NEED_ENGINE, 0},
    {{"COLUMN_NAMES", KW_COLUMN_NAMES}, NEED_CONNECTION, 0},
    {{"COMMIT", KW_COMMIT}, NEED_CONNECTION, 0},
    {{"CONNECT", KW_CONNECT}, NEED_CONNECTION, REFUSED},
    {{"CONTINUE", KW_CONTINUE}, NEED_CONNECTION, 0},
    {{"CONTINUE_BOT", KW_CONTINUE_BOT}, NEED_CONNECTION, 0},
    {{"CONTINUE_BOTTOM", KW_CONTINUE_BOTTOM}, NEED_CONNECTION, 0},
    {{"CONTINUE_DOWN", KW_CONTINUE_DOWN}, NEED_CONNECTION, 0},
    {{"CONTINUE_TOP", KW_CONTINUE_TOP}, NEED_CONNECTION, 0},
    {{"CONTINUE_UP", KW_CONTINUE_UP}, NEED_CONNECTION, 0},
    {{"COUNT", KW_COUNT}, NEED_ENGINE, 0},
    {{"CREATE_PROC", KW_CREATE_PROC}, NEED_CONNECTION, REFUSED},
    {{"CREATE_TRIGGER", KW_CREATE_TRIGGER}, NEED_CONNECTION, REFUSED},
    {{"DECLARE", KW_DECLARE}, NEED_KIND, 0},
    {{"DESCRIBE", KW_DESCRIBE}, NEED_ENGINE, 0},
    {{"DISCONNECT", KW_DISCONNECT}, NEED_CONNECTION, REFUSED},
    {{"DROP_PROC", KW_DROP_PROC}, NEED_CONNECTION, REFUSED},
    {{"DROP_TRIGGER", KW_DROP_TRIGGER}, NEED_CONNECTION, REFUSED},
    {{"ERROR", KW_ERROR}, NEED_ENGINE, 0},
    {{"ERROR_CONTINUE", KW_ERROR_CONTINUE}, NEED_ENGINE, 0},
    {{"EXEC", KW_EXEC}, NEED_CONNECTION, 0},
    {{"EXECUTE", KW_EXECUTE}, NEED_CONNECTION, 0},
    {{"FLUSH", KW_FLUSH}, NEED_CONNECTION, 0},
    {{"FORMAT", KW_FORMAT}, NEED_CONNECTION, 0},
    {{"LOCKLEVEL", KW_LOCKLEVEL}, NEED_CONNECTION, REFUSED},
    {{"LOCKTIMEOUT", KW_LOCKTIMEOUT}, NEED_CONNECTION, REFUSED},
    {{"LOGOFF", KW_LOGOFF}, NEED_ENGINE, REFUSED},
    {{"LOGON", KW_LOGON}, NEED_ENGINE, REFUSED},
    {{"NEXT", KW_NEXT}, NEED_CONNECTION, 0},
    {{"OCCUR", KW_OCCUR}, NEED_CONNECTION, 0},
    {{"ONENTRY", KW_ONENTRY}, NEED_ENGINE, 0},
    {{"ONERROR", KW_ONERROR}, NEED_ENGINE, 0},
    {{"ONEXIT", KW_ONEXIT}, NEED_ENGINE, 0},
    {{"PREPARE_COMMIT", KW_PREPARE_COMMIT}, NEED_CONNECTION, 0},
    {{"PRINT", KW_PRINT}, NEED_NOTHING, 0},
    {{"PROC", KW_PROC}, NEED_CONNECTION, REFUSED},
    {{"QUERY", KW_QUERY}, NEED_NOTHING, 0},
    {{"REDIRECT", KW_REDIRECT}, NEED_CONNECTION, 0},
    {{"RETURN", KW_RETURN}, NEED_ENGINE, 0},
    {{"RETVAR", KW_RETVAR}, NEED_ENGINE, 0},
    {{"ROLLBACK", KW_ROLLBACK}, NEED_CONNECTION, 0},
    {{"RUN", KW_RUN}, NEED_NOTHING, 0},
    {{"SAVE", KW_SAVE}, NEED_CONNECTION, 0},
    {{"SAVEPOINT", KW_SAVEPOINT}, NEED_CONNECTION, REFUSED},
    {{"SELECT_ALIASES", KW_SELECT_ALIASES}, NEED_CONNECTION, 0},
    {{"SERIAL", KW_SERIAL}, NEED_ENGINE, 0},
    {{"SET", KW_SET}, NEED_CONNECTION, 0},
    {{"SET_BUFFER", KW_SET_BUFFER}, NEED_CONNECTION, 0},
    {{"SET_NULL", KW_SET_NULL}, NEED_CONNECTION, REFUSED},
    {{"SQL", KW_SQL}, NEED_NOTHING, 0},
    {{"START", KW_START}, NEED_CONNECTION, 0},
    {{"STORE", KW_STORE}, NEED_CONNECTION, 0},
    {{"SUPREPS", KW_SUPREPS}, NEED_CONNECTION, 0},
    {{"TRANSACTION", KW_TRANSACTION}, NEED_CONNECTION, 0},
    {{"TYPE", KW_TYPE}, NEED_CONNECTION, 0},
    {{"UNIQUE", KW_UNIQUE}, NEED_CONNECTION, 0},
    {{"UPDATE", KW_UPDATE}, NEED_CONNECTION, 0},
    {{"USE", KW_USE}, NEED_CONNECTION, 0},
    {{"WARN", KW_WARN}, NEED_ENGINE, 0},
};
// Derived from the array, so a new keyword needs only its row, placed in sorted order.
constexpr int KEYWORD_ROWS = static_cast<int>(sizeof k_keywords / sizeof k_keywords[0]);

// dm_keyword_lookup wants a plain array of words, so the words are copied out of the wider rows.
DM_WORD g_words[KEYWORD_ROWS];

const DM_WORD *word_table()
{
    // Static storage starts out zeroed, so a null first word means the table is not filled yet.
    // Copying in row order keeps the sorting that the binary search depends on.
    if (!g_words[0].word)
        for (int i = 0; i < KEYWORD_ROWS; ++i)
            g_words[i] = k_keywords[i].word;
    return g_words;
}

// Searches by code and not by word, hence the linear scan. Combined codes such as KW_CLOSE_CURSOR
// have no keyword row and give null.
const KeywordRow *row_of(int code)
{
    for (const KeywordRow &row : k_keywords)
        if (row.word.code == code)
            return &row;
    return nullptr;
}

const DM_WORD k_cursor_word[] = {{"CURSOR", 0}};
const DM_WORD k_connection_word[] = {{"CONNECTION", 0}};
const DM_WORD k_transaction_word[] = {{"TRANSACTION", 0}};

// The needs of statements whose code comes from two words. DECLARE CONNECTION asks for an engine
// only, since it has to work before there is a connection.
struct DerivedRow {
    int code;
    Need need;
    const char *declare_name;
    const char *close_name;
};
const DerivedRow k_derived[] = {
    {KW_DECLARE_CONNECTION, NEED_ENGINE, "DECLARE CONNECTION", nullptr},
    {KW_DECLARE_CURSOR, NEED_CONNECTION, "DECLARE CURSOR", nullptr},
    {KW_DECLARE_TRANSACTION, NEED_CONNECTION, "DECLARE TRANSACTION", nullptr},
    {KW_CLOSE_CONNECTION, NEED_ENGINE, nullptr, "CLOSE CONNECTION"},
    {KW_CLOSE_CURSOR, NEED_CONNECTION, nullptr, "CLOSE CURSOR"},
    {KW_CLOSE_TRANSACTION, NEED_CONNECTION, nullptr, "CLOSE TRANSACTION"},
};

// The derived rows are tried first because their codes are absent from the keyword table. A code
// found in neither gets the strictest need, a connection.
Need need_of(int code)
{
    for (const DerivedRow &row : k_derived)
        if (row.code == code)
            return row.need;
    const KeywordRow *row = row_of(code);
    return row ? row->need : NEED_CONNECTION;
}

bool refused(int code)
{
    const KeywordRow *row = row_of(code);
    return row && row->refused;
}

// Gives -1 for a code that is no setting. The keywords listed here all have NEED_ENGINE in the
// table, so the interpreter asks only in that branch; a new setting needs the same need to be
// reached.
int setting_of(int code)
{
    switch (code) {
    case KW_ONERROR: return SET_ONERROR;
    case KW_ERROR_CONTINUE: return SET_ERROR_CONTINUE;
    case KW_RETVAR: return SET_RETVAR;
    case KW_ERROR: return SET_ERROR;
    case KW_WARN: return SET_WARN;
    case KW_RETURN: return SET_RETURN;
    case KW_COUNT: return SET_COUNT;
    case KW_SERIAL: return SET_SERIAL;
    case KW_ONENTRY: return SET_ONENTRY;
    case KW_ONEXIT: return SET_ONEXIT;
    default: return -1;
    }
}

bool only_space(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return *p == '\0';
}

/* An ENGINE or CONNECTION prefix with nothing behind it: the selection
 * stays after the statement. */
int lasting_selection()
{
    DmStmt &st = dm_stmt();
    if (!(st.sel_flags & SEL_ENGINE))
        return DM_BAD_CMD;
    DM_ENGINE *e = dm_current();
    // These two assignments make the selection last: the current engine becomes the start engine,
    // and its current connection becomes its default.
    st.start_engine = e;
    if (e)
        e->default_conn = e->cur_conn;
    const char *p = st.text.c_str();
    const char *word = dm_keyword_read(&p, nullptr);
    // Each read reuses the same word buffer, so the second read replaces WITH by the word behind
    // it.
    if (std::strcmp(word, "WITH") == 0)
        word = dm_keyword_read(&p, nullptr);
    // The first letter is enough to tell the two prefixes apart: "WITH ENGINE x" gives E and the
    // name ENGINE, and anything else is taken as CONNECTION.
    st.name = word[0] == 'E' ? "ENGINE" : "CONNECTION";
    dm_engine_status_clear();
    return 0;
}
} // namespace

const DM_WORD *dm_keyword_table(int *rows)
{
    *rows = KEYWORD_ROWS;
    return word_table();
}

// Reads the word CURSOR, CONNECTION or TRANSACTION and returns the combined code. A failed lookup
// puts the cursor back, so each try sees the same word, and after -1 the caller can still read
// that word as a name.
int dm_declare_close_kind(const char **cursor, int code)
{
    int value;
    const char *name_declare, *name_close;
    if (dm_keyword_lookup(cursor, k_cursor_word, 1) == 0) {
        value = KW_CLOSE_CURSOR;
        name_declare = "DECLARE CURSOR";
        name_close = "CLOSE CURSOR";
    } else if (dm_keyword_lookup(cursor, k_connection_word, 1) == 0) {
        value = KW_CLOSE_CONNECTION;
        name_declare = "DECLARE CONNECTION";
        name_close = "CLOSE CONNECTION";
    } else if (dm_keyword_lookup(cursor, k_transaction_word, 1) == 0) {
        value = KW_CLOSE_TRANSACTION;
        name_declare = "DECLARE TRANSACTION";
        name_close = "CLOSE TRANSACTION";
    } else {
        return -1;
    }
    bool declare = code == KW_DECLARE;
    dm_stmt().name = declare ? name_declare : name_close;
    // Relies on the numbering of the codes: each DECLARE code must lie exactly 3 below its CLOSE
    // code, so KW_CLOSE_CURSOR - 3 has to be KW_DECLARE_CURSOR. Renumbering one group alone would
    // run the wrong handler.
    return declare ? value - 3 : value;
}

// The bind values serve SQL, QUERY and RUN only. Other statements pass the checks in a fixed
// order, which decides the error reported when several things are wrong: known word, capability,
// engine, connection, logon, refusal.
int dm_dbms_interpret(const char *text, const DM_BIND *values, int count)
{
    DmStmt &st = dm_stmt();
    const char *p = text;
    int rows;
    const DM_WORD *table = dm_keyword_table(&rows);
    int code = dm_keyword_lookup(&p, table, rows);
    // The row cannot be null, as the code came from the same table. DECLARE and CLOSE replace this
    // name by the two-word one once the kind is known.
    if (code >= 0)
        st.name = row_of(code)->word.word;
    if (code == KW_DECLARE) {
        // Both word orders are accepted. "DECLARE CURSOR c1" finds the kind at once and then the
        // name; in "DECLARE c1 CURSOR" the first try fails without moving, c1 is read as the name,
        // and the kind is looked up again behind it.
        int kind = dm_declare_close_kind(&p, KW_DECLARE);
        st.declared_name = dm_name_read(&p, DM_STMT_NAME_MAX);
        if (st.declared_name.empty())
            return DM_NO_NAME;
        code = kind >= 0 ? kind : dm_declare_close_kind(&p, KW_DECLARE);
    } else if (code == KW_CLOSE) {
        code = dm_declare_close_kind(&p, KW_CLOSE);
    } else if (code == KW_SQL || code == KW_QUERY || code == KW_RUN) {
        // Leaves before dm_statement_entry and the checks below; dm_sql_run takes over the whole
        // statement with its values.
        return dm_sql_run(code, p, values, count);
    }
    dm_statement_entry();
    if (only_space(text))
        return lasting_selection();
    // Catches an unknown first word as well as DECLARE or CLOSE without a valid kind, both of
    // which arrive as -1.
    if (code < 0)
        return DM_BAD_CMD;
    if (!dm_capability_test(code))
        return DM_NOTSUPPORTED;
    // These two run without an engine, so they must be dispatched before the current engine is
    // tested.
    if (code == KW_PRINT || code == KW_BINARY) {
        dm_handler_fn handler = dm_statement_handler(code);
        return handler ? handler(code, p) : DM_BAD_CMD;
    }
    DM_ENGINE *e = dm_current();
    if (!e)
        return DM_NODATABASE;
    Need need = need_of(code);
    if (need == NEED_ENGINE) {
        if (refused(code))
            return DM_BAD_CMD;
        int setting = setting_of(code);
        // Settings share one function and are told apart by their index. Index 0 would be valid
        // too, so the test is for not negative.
        if (setting >= 0)
            return dm_stmt_setting(setting, p);
        dm_handler_fn handler = dm_statement_handler(code);
        return handler ? handler(code, p) : DM_BAD_CMD;
    }
    if (!e->cur_conn)
        return DM_NOCONNECTION;
    // A connection record alone is not enough; it must also be logged on before a handler may use
    // it.
    if (!(e->cur_conn->flags & DM_CONN_LOGGED_ON))
        return DM_NOTLOGGEDON;
    // Tested after the connection, so CONNECT without a connection reports DM_NOCONNECTION and
    // with a live one DM_BAD_CMD.
    if (refused(code))
        return DM_BAD_CMD;
    dm_handler_fn handler = dm_statement_handler(code);
    return handler ? handler(code, p) : DM_BAD_CMD;
}
