/*
 * qdbstmt.cpp - statement records and the parse steps of preparing one.
 */
#include "qdbstmt.h"

#include <cstring>

#include "qdblex.h"
#include "qdbparse.h"
#include "qdbstate.h"

// Keeps the list of named statements in the shared engine state and runs the parser for one of
// them. Creating a record refuses a name already listed, without regard to case, and links the new
// one at the tail. Parsing empties the record, makes it current with its context pushed, lets the
// parser fill it, then undoes that setup. Removal, also used by the registered reset, unlinks a
// record and frees it with its context.
QDB_STMT *qdb_statement_record_new(const char *name)
{
    QdbState &st = qdb_state();
    char cut[QDB_NAME_SIZE];
    // The name is cut before the search, so two names that differ only after character 32 count as
    // the same statement.
    qdb_name_set(cut, name);
    QDB_STMT *last = nullptr;
    for (QDB_STMT *s = st.statements; s; s = s->next) {
        if (qdb_name_compare_nocase(s->name, cut) == 0) {
            qdb_set_error(QDB_ERR_STMT_EXISTS);
            return nullptr;
        }
        last = s;
    }
    auto *stmt = static_cast<QDB_STMT *>(qdb_alloc(sizeof(QDB_STMT)));
    if (!stmt) {
        qdb_set_error(QDB_ERR_MEMORY);
        return nullptr;
    }
    std::memset(static_cast<void *>(stmt), 0, sizeof(QDB_STMT));
    std::memcpy(stmt->name, cut, sizeof cut);
    if (last)
        last->next = stmt;
    else
        st.statements = stmt;
    return stmt;
}

void qdb_statement_clear(QDB_STMT *stmt)
{
    qdb_context_free(&stmt->context);
    stmt->tree = nullptr;
    stmt->bind_count = 0;
    stmt->binds = {};
    stmt->blocks = {};
    stmt->block = nullptr;
    stmt->tables = {};
}

void qdb_statement_record_remove(QDB_STMT *stmt)
{
    if (!stmt)
        return;
    QdbState &st = qdb_state();
    // Walking the links instead of the records lets the head be unlinked like any other record.
    for (QDB_STMT **link = &st.statements; *link; link = &(*link)->next)
        if (*link == stmt) {
            *link = stmt->next;
            break;
        }
    if (st.current == stmt)
        st.current = nullptr;
    qdb_context_free(&stmt->context);
    qdb_free(stmt);
}

int qdb_statement_parse(QDB_STMT *stmt, const char *text)
{
    QdbState &st = qdb_state();
    // The old error must go first: qdb_list_append refuses every item while one is set.
    qdb_set_error(0);
    qdb_statement_clear(stmt);
    st.current = stmt;
    qdb_context_push(&stmt->context);
    qdb_lex_reset();
    if (!text)
        text = "";
    /* The literal buffer is sized by the whole text: no literal can be
     * longer, however quotes pair up inside comments. */
    int size = static_cast<int>(std::strlen(text)) + 1;
    char *literal = static_cast<char *>(qdb_mem_alloc(static_cast<size_t>(size)));
    if (literal) {
        qdb_lex_set_input(text, literal, size);
        if (qdb_parse() != 0 && st.error == 0)
            qdb_set_error(QDB_ERR_SYNTAX);
        qdb_mem_free(literal);
    }
    qdb_lex_set_input(nullptr, nullptr, 0);
    int error = st.error;
    if (error)
        qdb_statement_clear(stmt);
    else
        stmt->bind_count = stmt->binds.count;
    qdb_context_pop();
    st.current = nullptr;
    return error;
}

namespace {
void statements_reset()
{
    QdbState &st = qdb_state();
    // Each removal moves the head on, so the loop ends with an empty list.
    while (st.statements)
        qdb_statement_record_remove(st.statements);
}
const bool statements_reset_registered = qdb_reset_register(QDB_RESET_STATEMENTS, statements_reset);
} // namespace
