/*
 * transactions.cpp - the transaction statements: BEGIN, COMMIT, SAVE,
 * ROLLBACK and PREPARE_COMMIT, plain or of a declared transaction;
 * DECLARE, CLOSE and select a named transaction; CLOSE_ALL_TRANSACTIONS;
 * and the AUTOCOMMIT switch.
 */
#include <cstdio>
#include <cstring>

#include "stmthandlers.h"
#include "dmtext.h"
#include "stmtstate.h"

namespace {
// OFF sits in row 0 with value 0 and ON in row 1 with value 1, so the lookup result serves
// directly as the switch value.
const DM_WORD k_switch[] = {{"OFF", 0}, {"ON", 1}};
const DM_WORD k_for[] = {{"FOR", 0}};
// A quoted value keeps up to 257 characters; an unquoted word is read with a limit one lower, 256.
constexpr size_t OPTION_VALUE_MAX = 257;

// The two driver requests of one statement: named when its whole text is the name of a declared
// transaction, plain otherwise.
struct ControlRequests {
    int code;
    int named;
    int plain;
};
constexpr ControlRequests k_control[] = {
    {KW_BEGIN, DM_REQ_TRAN_BEGIN, DM_REQ_BEGIN},
    {KW_COMMIT, DM_REQ_TRAN_COMMIT, DM_REQ_COMMIT},
    {KW_SAVE, DM_REQ_TRAN_SAVE, DM_REQ_SAVE},
    {KW_ROLLBACK, DM_REQ_TRAN_ROLLBACK, DM_REQ_ROLLBACK},
    {KW_PREPARE_COMMIT, DM_REQ_TRAN_PREPARE_COMMIT, DM_REQ_PREPARE_COMMIT},
};

std::string trimmed(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string s(p);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Searches the transactions of every engine, not just the current one, by exact case-sensitive
// name. It changes no state, so DECLARE can test for a duplicate without the selection that
// dm_transaction_find makes.
DM_TRANSACTION *transaction_named(const char *name)
{
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_TRANSACTION *t = e->tran_list; t; t = t->next)
            if (std::strcmp(t->name, name) == 0)
                return t;
    return nullptr;
}

/* Reads an option value: a quoted literal or a word. */
std::string option_value(const char **cursor)
{
    const char *p = *cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string value;
    if (*p == '\'' || *p == '"') {
        char quote = *p++;
        while (*p && *p != quote && value.size() < OPTION_VALUE_MAX)
            value += *p++;
        // Characters beyond the limit are dropped, but the cursor must still pass the closing
        // quote, or the tail of the value would be read as the next option word.
        while (*p && *p != quote)
            ++p;
        if (*p)
            ++p;
        while (*p == ' ' || *p == '\t')
            ++p;
        *cursor = p;
        return value;
    }
    return dm_name_read(cursor, OPTION_VALUE_MAX - 1);
}

// Fills t->options, which is indexed by the row of the option word in the engine's table. Returns
// at the first unknown word; the values stored before it stay in t.
int dm_transaction_options_parse(DM_ENGINE *e, DM_TRANSACTION *t, const char **cursor)
{
    while (!dm_at_end(*cursor)) {
        int row = dm_keyword_lookup(cursor, e->tran_opt_words, e->tran_opt_count);
        if (row < 0 || row >= e->tran_opt_count)
            return DM_BAD_ARGS;
        // Looks ahead on a copy of the cursor: an option followed by the end or by another option
        // word has no value. With option words A and B, "A B x" stores x for B and leaves A's slot
        // untouched.
        const char *peek = *cursor;
        if (dm_at_end(peek) || dm_keyword_lookup(&peek, e->tran_opt_words, e->tran_opt_count) >= 0)
            continue;
        std::string value = option_value(cursor);
        // A repeated option replaces its earlier value, so the old copy is released first.
        sm_ffree(t->options[row]);
        t->options[row] = sm_strdup(value.c_str());
        if (!t->options[row])
            return DM_SM_MALLOC;
    }
    return 0;
}

// True while some cursor of the engine has fetched from a SELECT without reading all its rows;
// AUTOCOMMIT is refused in that state.
bool select_active(const DM_ENGINE *e)
{
    for (const DM_CONNECTION *c = e->conn_list; c; c = c->next)
        for (const DM_CURSOR *k = c->cursor_list; k; k = k->next)
            if ((k->flags & DM_CUR_SELECT) && (k->flags & DM_CUR_FETCHED) && !(k->flags & DM_CUR_ALL_READ))
                return true;
    return false;
}
} // namespace

// A lookup that also selects. A match makes the transaction's engine current and sets its
// found_tran and cur_tran; a miss, or a null or empty name, leaves the current engine as it is but
// clears its cur_tran.
DM_TRANSACTION *dm_transaction_find(const char *name)
{
    DM_TRANSACTION *t = name && *name ? transaction_named(name) : nullptr;
    if (t) {
        dm_core().current = t->engine;
        t->engine->found_tran = t;
    }
    // Read after the switch above, so on a match this is the transaction's own engine.
    if (DM_ENGINE *e = dm_current())
        e->cur_tran = t;
    return t;
}

// Adds a zeroed transaction at the head of the current engine's list and selects it.
// dm_transaction_declare relies on that position to pick it up again.
int dm_transaction_create(const char *name)
{
    DM_ENGINE *e = dm_current();
    if (!e)
        return DM_NODATABASE;
    if (std::strlen(name) >= DM_NAME_SIZE)
        return DM_BAD_ARGS;
    auto *t = static_cast<DM_TRANSACTION *>(sm_fmalloc(sizeof(DM_TRANSACTION)));
    if (!t)
        return DM_SM_MALLOC;
    std::memset(t, 0, sizeof *t);
    std::snprintf(t->name, sizeof t->name, "%s", name);
    t->engine = e;
    // One slot per option word of the engine, all null until a value is read; without option words
    // the array stays null.
    if (e->tran_opt_count > 0) {
        size_t size = sizeof(char *) * static_cast<size_t>(e->tran_opt_count);
        t->options = static_cast<char **>(sm_fmalloc(size));
        if (!t->options) {
            sm_ffree(t);
            return DM_SM_MALLOC;
        }
        std::memset(t->options, 0, size);
    }
    t->next = e->tran_list;
    e->tran_list = t;
    e->cur_tran = e->found_tran = t;
    return 0;
}

// Unlinks the transaction and clears each engine pointer that still refers to it before its memory
// goes, so none is left dangling. Callers that walk the list must take next beforehand.
void dm_transaction_free(DM_TRANSACTION *t)
{
    DM_ENGINE *e = t->engine;
    for (DM_TRANSACTION **link = &e->tran_list; *link; link = &(*link)->next)
        if (*link == t) {
            *link = t->next;
            break;
        }
    if (e->begun_tran == t)
        e->begun_tran = nullptr;
    if (e->cur_tran == t)
        e->cur_tran = nullptr;
    if (e->found_tran == t)
        e->found_tran = nullptr;
    if (t->options)
        for (int i = 0; i < e->tran_opt_count; ++i)
            sm_ffree(t->options[i]);
    sm_ffree(t->options);
    sm_ffree(t);
}

int dm_stmt_transaction_control(int code, const char *rest)
{
    const ControlRequests *req = nullptr;
    for (const ControlRequests &row : k_control)
        if (row.code == code)
            req = &row;
    if (!req)
        return DM_BAD_CMD;
    std::string whole = trimmed(rest);
    // The whole text is tried as a transaction name first. When it is not one, this call clears
    // cur_tran, which marks the statement as plain for the lines below.
    DM_TRANSACTION *t = dm_transaction_find(whole.c_str());
    DM_ENGINE *e = dm_current();
    // A plain BEGIN stores null here, since cur_tran is null then. COMMIT forgets the begun
    // transaction only when it commits that same one.
    if (code == KW_BEGIN)
        e->begun_tran = e->cur_tran;
    else if (code == KW_COMMIT && e->begun_tran == e->cur_tran)
        e->begun_tran = nullptr;
    if (t)
        return dm_driver_request(req->named);
    const DmStmt &st = dm_stmt();
    const char *p = rest;
    std::string word = dm_name_read(&p, DM_STMT_NAME_MAX);
    // Without a cursor chosen by the prefix, a second word names the cursor: "sp1 c1" passes sp1
    // as the argument and selects c1. A prefix that chose no cursor rules out such a second word.
    if (!(st.sel_flags & SEL_CURSOR) && !dm_at_end(p)) {
        if (st.sel_flags & SEL_PREFIX)
            return DM_KEYWORD;
        std::string cursor = dm_name_read(&p, DM_STMT_NAME_MAX);
        if (!dm_cursor_select(cursor.c_str()))
            return DM_NO_CURSOR;
    }
    return dm_driver_request_arg(req->plain, word.data());
}

int dm_stmt_transaction_select(int, const char *rest)
{
    std::string name = trimmed(rest);
    DM_TRANSACTION *t = dm_transaction_find(name.c_str());
    if (!t)
        return DM_NO_TRANSACTION;
    t->engine->begun_tran = t;
    return 0;
}

/* The driver's declaration of the newest transaction, with the text left
   after the options. */
int dm_transaction_declare_request(char *text)
{
    DM_ENGINE *e = dm_current();
    // The text is only lent to the engine for the length of the request.
    e->arg_text = text;
    int answer = dm_driver_request(DM_REQ_TRAN_DECLARE);
    e->arg_text = nullptr;
    return answer;
}

int dm_transaction_declare(int, const char *rest)
{
    const char *p = rest;
    bool with_for = dm_keyword_lookup(&p, k_for, 1) == 0;
    if (!with_for && !dm_at_end(p))
        return DM_KEYWORD;
    const std::string &name = dm_stmt().declared_name;
    // Names are unique across all engines, because dm_transaction_find searches them all and takes
    // the first match.
    if (transaction_named(name.c_str()))
        return DM_BAD_ARGS;
    int answer = dm_transaction_create(name.c_str());
    if (answer)
        return answer;
    DM_ENGINE *e = dm_current();
    DM_TRANSACTION *t = e->tran_list;
    std::string remaining;
    // An engine with option words has the text parsed into t->options and the driver gets an empty
    // argument; otherwise the trimmed text goes to the driver whole.
    if (e->tran_opt_count > 0 && e->tran_opt_words) {
        answer = dm_transaction_options_parse(e, t, &p);
        if (answer)
            return answer;
    } else {
        remaining = trimmed(p);
    }
    return dm_transaction_declare_request(remaining.data());
}

int dm_transaction_close(int, const char *rest)
{
    const char *p = rest;
    std::string name = dm_name_read(&p, DM_STMT_NAME_MAX);
    DM_TRANSACTION *t = dm_transaction_find(name.c_str());
    if (!t)
        return DM_NO_TRANSACTION;
    // The lookup has already selected the transaction for this request. It is freed only when the
    // driver answers 0, so a refused close leaves it declared.
    int answer = dm_driver_request(DM_REQ_TRAN_CLOSE);
    if (answer == 0)
        dm_transaction_free(t);
    return answer;
}

int dm_transactions_close_all(int, const char *)
{
    DM_ENGINE *e = dm_current();
    int answer = 0;
    DM_TRANSACTION *t = e->tran_list;
    while (t) {
        // Taken first, since a successful close frees t. A failure doesn't stop the loop: that
        // transaction stays in the list, and the last failing code is the answer.
        DM_TRANSACTION *next = t->next;
        e->found_tran = e->cur_tran = t;
        int rc = dm_driver_request(DM_REQ_TRAN_CLOSE);
        if (rc == 0)
            dm_transaction_free(t);
        else
            answer = rc;
        t = next;
    }
    return answer;
}

int dm_stmt_autocommit(int, const char *rest)
{
    const char *p = rest;
    // AUTOCOMMIT with no word after it means ON.
    int on = 1;
    if (!dm_at_end(p)) {
        on = dm_keyword_lookup(&p, k_switch, 2);
        if (on < 0 || !dm_at_end(p))
            return DM_BAD_ARGS;
    }
    DM_ENGINE *e = dm_current();
    if (select_active(e))
        return DM_BAD_CMD;
    // With the feature the flag changes only after the driver accepts; without it no request is
    // made and only the flag is set.
    if (e->features & DM_FEAT_AUTOCOMMIT) {
        /* The driver's answer is the statement's. */
        int answer = dm_driver_request(on ? DM_REQ_AUTOCOMMIT_ON : DM_REQ_AUTOCOMMIT_OFF);
        if (answer == 0)
            e->autocommit = on;
        return answer;
    }
    e->autocommit = on;
    return 0;
}
