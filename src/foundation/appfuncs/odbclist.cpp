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
#include "korv/foundation/dll.h"

namespace {
enum { DSN_NAME_SIZE = 31, DRIVER_TEXT_SIZE = 301 };
enum { LISTED = 0, LISTING_FAILED = 1 };

/* The driver manager's functions used here. On Linux its library is opened
   when the listing first runs, so that start-up neither maps nor relocates
   it; Windows links its own. */
#define KORV_ODBC_FUNCTIONS(X) X(SQLAllocHandle) X(SQLSetEnvAttr) X(SQLDataSources) X(SQLFreeHandle)

struct OdbcFunctions {
#define KORV_DECLARE(fn) decltype(&::fn) fn = nullptr;
    KORV_ODBC_FUNCTIONS(KORV_DECLARE)
#undef KORV_DECLARE
};

struct OdbcState {
    LazyLibrary library;   /* the driver manager */
    OdbcFunctions bound;   /* its functions */
    bool complete = false; /* the library and every function were found */
};
OdbcState &odbc_state()
{
    static OdbcState s;
    return s;
}

const OdbcFunctions &odbc() { return odbc_state().bound; }

/* True when the driver manager and all its functions used here are there. */
bool odbc_bind()
{
    OdbcState &s = odbc_state();
    if (s.library.tried)
        return s.complete;
    s.complete = true;
#ifdef KORV_ODBC_LIBRARY
    s.library.file_name = KORV_ODBC_LIBRARY;
#define KORV_BIND(fn) s.complete = (s.bound.fn = KORV_LAZY_FUNCTION(s.library, fn)) != nullptr && s.complete;
#else
    s.library.tried = true;
#define KORV_BIND(fn) s.bound.fn = &::fn;
#endif
    KORV_ODBC_FUNCTIONS(KORV_BIND)
#undef KORV_BIND
    return s.complete;
}
} // namespace

int getODBCDataSourceNames(char *prefix, char *field)
{
    AppFuncCells &c = app_state().cells;
    if (!odbc_bind())
        return LISTING_FAILED;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return LISTING_FAILED;
    odbc().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    size_t prefix_length = prefix ? std::strlen(prefix) : 0;
    int result = LISTED;
    int occurrence = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[DSN_NAME_SIZE] = {}, driver[DRIVER_TEXT_SIZE] = {};
        SQLSMALLINT name_length = 0, driver_length = 0;
        SQLRETURN r = odbc().SQLDataSources(env, direction, name, sizeof name, &name_length, driver,
                                            sizeof driver, &driver_length);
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
    odbc().SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}
