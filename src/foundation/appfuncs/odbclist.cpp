/*
 * odbclist.cpp - getODBCDataSourceNames: the data sources of the ODBC driver
 * manager whose driver description begins with a prefix, into an array.
 */
#include <cstring>
#ifdef _WIN32
/* The Windows ODBC headers take their types from windows.h. */
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "appstate.h"

namespace {
enum { DSN_NAME_SIZE = 31, DRIVER_TEXT_SIZE = 301 };
enum { LISTED = 0, LISTING_FAILED = 1 };
} // namespace

int getODBCDataSourceNames(char *prefix, char *field)
{
    AppFuncCells &c = app_state().cells;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return LISTING_FAILED;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    size_t prefix_length = prefix ? std::strlen(prefix) : 0;
    int result = LISTED;
    int occurrence = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[DSN_NAME_SIZE] = {}, driver[DRIVER_TEXT_SIZE] = {};
        SQLSMALLINT name_length = 0, driver_length = 0;
        SQLRETURN r = SQLDataSources(env, direction, name, sizeof name, &name_length, driver, sizeof driver,
                                     &driver_length);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r)) {
            result = LISTING_FAILED;
            break;
        }
        direction = SQL_FETCH_NEXT;
        const char *text = reinterpret_cast<const char *>(driver);
        if (prefix_length && std::strncmp(text, prefix, prefix_length) != 0)
            continue;
        if (c.put_occurrence && field)
            c.put_occurrence(field, ++occurrence, reinterpret_cast<const char *>(name));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}
