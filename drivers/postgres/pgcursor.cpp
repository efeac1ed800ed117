/*
 * pgcursor.cpp - cursors of the PostgreSQL driver: a declared statement is
 * prepared on the server with its bind markers numbered, executed with
 * the bound values as parameters, described from its result, and fetched
 * a row at a time into the manager's column buffers.
 */
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pgdrv.h"

namespace {
/* Type numbers of the server's catalog that are read as other than text. */
enum : Oid {
    OID_BOOL = 16,
    OID_INT8 = 20,
    OID_INT2 = 21,
    OID_INT4 = 23,
    OID_FLOAT4 = 700,
    OID_FLOAT8 = 701,
    OID_BPCHAR = 1042,
    OID_VARCHAR = 1043,
    OID_DATE = 1082,
    OID_TIMESTAMP = 1114,
    OID_TIMESTAMPTZ = 1184,
    OID_NUMERIC = 1700
};
/* Room for a text column without a declared length. */
constexpr int TEXT_ROOM = 4096;
// INT8_ROOM fits the longest bigint, -9223372036854775808, which is 20 characters with its sign.
constexpr int DATE_ROOM = 32, INT8_ROOM = 20, NAME_ROOM = 31;
// The server counts a four-byte header in the type modifier of these types, so varchar(20) arrives
// with the modifier 24.
constexpr int VARHDRSZ = 4;
// One counter serves all connections and cursors of the process, so a name waiting in a stale list
// is not taken by a later statement.
unsigned g_statement_seq = 0;

// The cast keeps isalnum defined for Latin-1 letters, which are negative where char is signed. A
// dot belongs to the name, so ":a.b" is one marker.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }

// Frees the rows and rewinds the row counter together, since next_row has a meaning only for the
// result it counts in. The prepared statement and its bound values stay.
void result_clear(PgCursor *k)
{
    if (k->result)
        PQclear(k->result);
    k->result = nullptr;
    k->next_row = 0;
}

/* The statement goes; inside a failed transaction the server refuses to
 * drop it, so it waits for the transaction's end. */
void statement_drop(DM_ENGINE *e, PgCursor *k)
{
    result_clear(k);
    k->columns.clear();
    k->values.clear();
    k->nulls.clear();
    k->params = 0;
    if (k->name.empty())
        return;
    PgConn *c = pg_conn(e);
    if (c && c->pg && PQstatus(c->pg) == CONNECTION_OK) {
        // pg_commit and pg_rollback send the DEALLOCATE for these names once the transaction has
        // ended.
        if (PQtransactionStatus(c->pg) == PQTRANS_INERROR) {
            c->stale.push_back(k->name);
        } else {
            std::string sql = "DEALLOCATE " + k->name;
            PQclear(PQexec(c->pg, sql.c_str()));
        }
    }
    // The name goes even when the connection is bad, because a prepared statement ends with its
    // session. An empty name marks the cursor as unprepared, which pg_bind and pg_execute test.
    k->name.clear();
}

// Picks the manager's type for a server type. Numbers that fit a long or a double are converted by
// pg_fetch; the others travel as text, with one byte more room than precision for the closing NUL.
int column_type(Oid type, int mod, int *room, int *precision)
{
    switch (type) {
    case OID_INT2:
    case OID_INT4: *room = *precision = 4; return DM_COL_LONG;
    case OID_FLOAT4:
    case OID_FLOAT8: *room = *precision = 8; return DM_COL_DOUBLE;
    case OID_DATE:
    case OID_TIMESTAMP:
    case OID_TIMESTAMPTZ: *precision = DATE_ROOM; break;
    // A bigint does not fit the 32-bit value that pg_fetch stores for DM_COL_LONG, so it stays
    // text.
    case OID_INT8: *precision = INT8_ROOM; break;
    case OID_BOOL: *precision = 1; break;
    case OID_BPCHAR:
    // varchar(20) has mod 24, so precision is 20 and room 21. Without a declared length mod is -1
    // and TEXT_ROOM applies.
    case OID_VARCHAR: *precision = mod > VARHDRSZ ? mod - VARHDRSZ : TEXT_ROOM; break;
    // The precision sits in the upper 16 bits, above the scale. For numeric(10,2) mod is 655366;
    // less 4 and shifted it gives 10, so precision is 12 and room 13. An undeclared numeric gets
    // 62.
    case OID_NUMERIC: *precision = mod > VARHDRSZ ? ((mod - VARHDRSZ) >> 16) + 2 : NAME_ROOM * 2; break;
    default: *precision = TEXT_ROOM; break;
    }
    *room = *precision + 1;
    return DM_COL_CHAR;
}
} // namespace

// Rewrites each marker as $1, $2 and so on by position, not by name: "b = :x and c = :x" becomes
// "b = $1 and c = $2" with a count of 2, so the same name is bound twice.
std::string pg_markers_numbered(const char *text, int *count)
{
    /* the same markers the manager found: a colon before a name, outside
     * a quoted text, not after a name or a quote */
    std::string out;
    int n = 0;
    size_t len = std::strlen(text);
    for (size_t i = 0; i < len;) {
        char ch = text[i];
        // Quoted text is copied unchanged. A doubled quote needs no case of its own: 'it''s' is
        // read as two adjoining texts and comes out the same.
        if (ch == '\'') {
            size_t j = i + 1;
            while (j < len && text[j] != '\'')
                ++j;
            // Without a closing quote j stays at len, so the copy stops at the end of the text.
            j = j < len ? j + 1 : j;
            out.append(text + i, j - i);
            i = j;
            continue;
        }
        if (ch == ':') {
            char before = i ? text[i - 1] : ' ';
            char after = i + 1 < len ? text[i + 1] : '\0';
            // In 10:30 the colon follows a digit and is copied as it stands.
            bool marker = !(std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '"' ||
                            before == '\'') &&
                          name_char(after);
            if (marker) {
                size_t j = i + 1;
                while (j < len && name_char(text[j]))
                    ++j;
                out += "$" + std::to_string(++n);
                i = j;
                continue;
            }
        }
        out += ch;
        ++i;
    }
    *count = n;
    return out;
}

// Prepares under a fresh name and stores that name in the cursor only after the server has
// accepted it, so a failed prepare leaves a cursor that pg_execute refuses. No transaction is
// opened here; pg_execute does that.
int pg_prepare(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    PgCursor *k = pg_cursor(e);
    if (!c || !c->pg || !k)
        return pg_failed(e, c ? c->pg : nullptr, nullptr);
    statement_drop(e, k);
    const char *sql = static_cast<const char *>(e->arg_ptr);
    int count = 0;
    std::string text = pg_markers_numbered(sql ? sql : "", &count);
    char name[32];
    std::snprintf(name, sizeof name, "korv_%u", ++g_statement_seq);
    // No parameter types are given, so the server infers them from the statement.
    if (!PQsendPrepare(c->pg, name, text.c_str(), 0, nullptr))
        return pg_failed(e, c->pg, nullptr);
    PGresult *r = pg_wait(c->pg);
    int rc = 0;
    if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
        k->name = name;
        k->params = count;
        k->values.assign(static_cast<size_t>(count), std::string());
        // Parameters start as null, so one that is never bound is sent as NULL.
        k->nulls.assign(static_cast<size_t>(count), 1);
    } else {
        // The error text is read from the result, which therefore has to be cleared afterwards.
        rc = pg_failed(e, c->pg, r);
    }
    PQclear(r);
    return rc;
}

// Copies the value into the cursor, so the manager's buffer need not last until pg_execute.
// Parameters are numbered from 1, as in the $n of the statement.
int pg_bind(DM_ENGINE *e)
{
    PgCursor *k = pg_cursor(e);
    auto *b = static_cast<DM_BIND *>(e->arg_ptr);
    int n = e->arg_index;
    if (!k || k->name.empty() || !b || n < 1 || n > k->params)
        return DM_DRIVER_FAILED;
    size_t i = static_cast<size_t>(n - 1);
    const char *data = static_cast<const char *>(b->data);
    // The value ends at the first NUL or at the given length: "abc" in a ten-byte field is bound
    // as three characters.
    size_t length = data && b->length > 0 ? strnlen(data, static_cast<size_t>(b->length)) : 0;
    /* a field has no null of its own: empty is no value */
    bool null = (b->type & DM_BIND_NULL) || length == 0;
    k->nulls[i] = null ? 1 : 0;
    if (null)
        k->values[i].clear();
    else
        k->values[i].assign(data, length);
    return 0;
}

int pg_execute(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    PgCursor *k = pg_cursor(e);
    if (!c || !c->pg || !k || k->name.empty())
        return pg_failed(e, c ? c->pg : nullptr, nullptr);
    // The old rows go first, so after a failed execute pg_fetch finds no result and reports the
    // end of the rows.
    result_clear(k);
    e->row_count = 0;
    if (int rc = pg_begin(e, c))
        return rc;
    std::vector<const char *> values(static_cast<size_t>(k->params));
    // A null pointer is libpq's form of SQL NULL. The other pointers borrow the cursor's strings,
    // which must stay unchanged until the send returns.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = k->nulls[i] ? nullptr : k->values[i].c_str();
    // The final 0 asks for results as text, which the conversions in pg_fetch depend on.
    if (!PQsendQueryPrepared(c->pg, k->name.c_str(), k->params, values.data(), nullptr, nullptr, 0))
        return pg_failed(e, c->pg, nullptr);
    PGresult *r = pg_wait(c->pg);
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_TUPLES_OK) {
        k->result = r;
        // The slots start empty and pg_column_ready fills them; pointers from an earlier execute
        // are dropped here.
        k->columns.assign(static_cast<size_t>(PQnfields(r)), nullptr);
        return 0; /* the rows come with the fetches */
    }
    if (st == PGRES_COMMAND_OK) {
        // PQcmdTuples gives an empty text for a command that counts no rows, which atoi turns into
        // 0.
        e->row_count = std::atoi(PQcmdTuples(r));
        PQclear(r);
        return 0;
    }
    int rc = pg_failed(e, c->pg, r);
    PQclear(r);
    return rc;
}

// Without release the record stays for the next prepare. The area is tested first because
// pg_cursor would otherwise create a record just to drop it.
int pg_cursor_drop(DM_ENGINE *e, bool release)
{
    PgConn *c = pg_conn(e);
    auto *area = e->cur_cursor ? static_cast<PgCursorArea *>(e->cur_cursor->cursor_area) : nullptr;
    if (!c || !area || !area->cursor)
        return 0;
    PgCursor *k = pg_cursor(e);
    statement_drop(e, k);
    if (release) {
        std::erase(c->cursors, k);
        delete k;
        area->cursor = nullptr;
        area->serial = 0;
    }
    return 0;
}

int pg_cursor_cancel(DM_ENGINE *e)
{
    if (PgCursor *k = pg_cursor(e))
        result_clear(k);
    return 0;
}

// The count comes from the result, so it is 0 until pg_execute has produced one.
int pg_column_count(DM_ENGINE *e)
{
    PgCursor *k = pg_cursor(e);
    e->arg_index = k && k->result ? PQnfields(k->result) : 0;
    if (e->cur_cursor && e->arg_index > 0)
        e->cur_cursor->flags |= DM_CUR_SELECT;
    return 0;
}

// The argument fields serve both ways: arg_index brings the column number and returns the room,
// arg_int brings the name limit and returns the name's length. Each must be read before it is
// overwritten. A length of 0 answers a column out of range.
int pg_describe(DM_ENGINE *e)
{
    PgCursor *k = pg_cursor(e);
    int n = e->arg_index;
    if (!k || !k->result || n < 1 || n > PQnfields(k->result)) {
        e->arg_int = 0;
        return 0;
    }
    const char *name = PQfname(k->result, n - 1);
    int keep = e->arg_int > 0 ? e->arg_int : NAME_ROOM;
    // The buffer needs keep + 1 bytes. With a limit of 5, "customer" is returned as "custo".
    std::snprintf(e->arg_text, static_cast<size_t>(keep) + 1, "%s", name ? name : "");
    e->arg_int = static_cast<int>(std::strlen(e->arg_text));
    int room = 0, precision = 0;
    int type = column_type(PQftype(k->result, n - 1), PQfmod(k->result, n - 1), &room, &precision);
    e->arg_index = room;
    e->arg_type = precision;
    e->arg_flags = type | DM_COL_INDICATORS;
    return 0;
}

// Keeps the pointer, not a copy, so the manager's column must outlive the fetches that write
// through it.
int pg_column_ready(DM_ENGINE *e)
{
    PgCursor *k = pg_cursor(e);
    auto *c = static_cast<DM_RESULT_COLUMN *>(e->arg_ptr);
    size_t n = static_cast<size_t>(e->arg_index);
    if (k && c && n >= 1 && n <= k->columns.size())
        k->columns[n - 1] = c;
    return 0;
}

int pg_fetch(DM_ENGINE *e)
{
    PgCursor *k = pg_cursor(e);
    e->row_count = 0;
    // libpq already holds the whole result in memory, so a fetch only moves next_row and never
    // waits for the server.
    if (!k || !k->result || k->next_row >= PQntuples(k->result))
        return DM_NO_MORE_ROWS;
    int row = k->next_row++;
    for (size_t i = 0; i < k->columns.size(); ++i) {
        DM_RESULT_COLUMN *c = k->columns[i];
        if (!c || !c->data || c->buf_len <= 0)
            continue;
        int col = static_cast<int>(i);
        bool null = PQgetisnull(k->result, row, col);
        if (c->indicators)
            c->indicators[0] = null ? -1 : 0;
        // A null is read as empty text, which leaves 0 in a number and an empty string in a text
        // column; the indicator tells it from a real value.
        const char *text = null ? "" : PQgetvalue(k->result, row, col);
        switch (c->bind_flags & DM_COL_TYPE_MASK) {
        case DM_COL_LONG: {
            int32_t v = static_cast<int32_t>(std::strtol(text, nullptr, 10));
            std::memcpy(c->data, &v, sizeof v);
            break;
        }
        case DM_COL_DOUBLE: {
            double v = std::strtod(text, nullptr);
            std::memcpy(c->data, &v, sizeof v);
            break;
        }
        // Longer text is cut to buf_len - 1 characters and still ends in NUL.
        default: std::snprintf(static_cast<char *>(c->data), static_cast<size_t>(c->buf_len), "%s", text); break;
        }
    }
    e->row_count = 1;
    return 0;
}
