/*
 * handlers.cpp - the table of statement handlers by keyword code, and the
 * small handlers that live with the connection and cursor records.
 */
#include "binary.h"
#include "shapestmt.h"
#include "stmthandlers.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/smmem.h"

namespace {
// The name ends at the first blank and is cut to DM_STMT_NAME_MAX characters; text behind it is
// ignored. close_cursor reads its name the same way.
int close_connection(int, const char *rest)
{
    const char *p = rest;
    std::string name = dm_name_read(&p, DM_STMT_NAME_MAX);
    return dm_connection_close(name.c_str());
}

// Both parameters go unused; they are there to fit the handler signature of the table.
int close_all_connections(int, const char *) { return dm_connection_close_all(); }

int close_cursor(int, const char *rest)
{
    const char *p = rest;
    std::string name = dm_name_read(&p, DM_STMT_NAME_MAX);
    return dm_cursor_close(name.c_str());
}

// The code is handed through, because it alone tells BEGIN, COMMIT, SAVE, ROLLBACK and
// PREPARE_COMMIT apart.
int transaction_control(int code, const char *rest) { return dm_stmt_transaction_control(code, rest); }

struct HandlerRow {
    int code;
    dm_handler_fn handler;
};
// The order of rows is free, since the search is linear, but the first row with a code wins.
// Two-word statements are listed under their combined codes, so plain KW_DECLARE and KW_CLOSE have
// no row. Settings such as KW_ONERROR have none either: dm_dbms_interpret sends them to
// dm_stmt_setting before it looks here.
const HandlerRow k_handlers[] = {
    {KW_CLOSE_CONNECTION, close_connection},
    {KW_CLOSE_ALL_CONNECTIONS, close_all_connections},
    {KW_CLOSE_CURSOR, close_cursor},
    {KW_PRINT, dm_stmt_print},
    {KW_ALIAS, dm_stmt_alias},
    {KW_SELECT_ALIASES, dm_stmt_alias},
    {KW_FORMAT, dm_stmt_format},
    {KW_COLUMN_NAMES, dm_stmt_column_names},
    {KW_UNIQUE, dm_stmt_unique},
    {KW_SUPREPS, dm_stmt_unique},
    {KW_TYPE, dm_stmt_type},
    {KW_DESCRIBE, dm_stmt_describe},
    {KW_CATQUERY, dm_stmt_catquery},
    {KW_REDIRECT, dm_stmt_redirect},
    {KW_CONTINUE, dm_stmt_continue},
    {KW_CONTINUE_DOWN, dm_stmt_continue},
    {KW_CONTINUE_UP, dm_stmt_continue},
    {KW_CONTINUE_TOP, dm_stmt_continue},
    {KW_CONTINUE_BOTTOM, dm_stmt_continue},
    {KW_CONTINUE_BOT, dm_stmt_continue},
    {KW_STORE, dm_stmt_store},
    {KW_CANCEL, dm_stmt_cancel_flush},
    {KW_FLUSH, dm_stmt_cancel_flush},
    {KW_SET, dm_stmt_set},
    {KW_SET_BUFFER, dm_stmt_set_buffer},
    {KW_BUFFER_DEFAULT, dm_stmt_buffer_default},
    {KW_START, dm_stmt_start},
    {KW_OCCUR, dm_stmt_occur},
    {KW_BROWSE, dm_stmt_browse_update},
    {KW_UPDATE, dm_stmt_browse_update},
    {KW_BEGIN, transaction_control},
    {KW_COMMIT, transaction_control},
    {KW_SAVE, transaction_control},
    {KW_ROLLBACK, transaction_control},
    {KW_PREPARE_COMMIT, transaction_control},
    {KW_TRANSACTION, dm_stmt_transaction_select},
    {KW_DECLARE_TRANSACTION, dm_transaction_declare},
    {KW_CLOSE_TRANSACTION, dm_transaction_close},
    {KW_CLOSE_ALL_TRANSACTIONS, dm_transactions_close_all},
    {KW_AUTOCOMMIT, dm_stmt_autocommit},
    {KW_DECLARE_CONNECTION, dm_connection_declare},
    {KW_USE, dm_stmt_use},
    {KW_SQL, dm_stmt_sql},
    {KW_QUERY, dm_stmt_sql},
    {KW_RUN, dm_stmt_sql},
    {KW_DECLARE_CURSOR, dm_stmt_declare_cursor},
    {KW_EXECUTE, dm_stmt_execute},
    {KW_EXEC, dm_stmt_exec},
    {KW_NEXT, dm_stmt_next},
    {KW_BINARY, dm_stmt_binary},
};
} // namespace

// Gives a null pointer for a code without a row, so callers have to test the result before calling
// it.
dm_handler_fn dm_statement_handler(int code)
{
    for (const HandlerRow &row : k_handlers)
        if (row.code == code)
            return row.handler;
    return nullptr;
}

// Goes straight to the handler. The capability, engine and connection checks of dm_dbms_interpret
// are not made here, so a caller has to have dealt with them.
int dm_sql_statement(int code, const char *rest)
{
    dm_handler_fn handler = dm_statement_handler(code);
    return handler ? handler(code, rest) : DM_BAD_CMD;
}
