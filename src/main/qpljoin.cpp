/*
 * qpljoin.cpp - QPL's bound SQL statements reach the database manager with
 * their values beside the statement text.
 */
#include "qpljoin.h"

#include <string>

#include "korv/dm.h"
#include "korv/dm/dmbound.h"
#include "korv/qpl.h"
#include "korv/qpl/qplhooks.h"

namespace {
bool number_syntax(const char *v)
{
    const char *p = v;
    if (*p == '+' || *p == '-')
        ++p;
    /* a digit first: the reader of USING items takes anything else for a name */
    if (!(*p >= '0' && *p <= '9'))
        return false;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    return digits > 0 && !*p;
}

/* A value as an item of EXECUTE USING: a number as it is, anything else a
   quoted text whose quotes and backslashes are escaped, so that no value
   can end its item. */
std::string using_item(const char *v)
{
    if (number_syntax(v))
        return v;
    std::string item = "'";
    for (const char *p = v; *p; ++p) {
        if (*p == '\\' || *p == '\'')
            item += '\\';
        item += *p;
    }
    return item + "'";
}
} // namespace

int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count)
{
    /* Declared on the selected connection's default cursor and executed
       with the values: the statement text never holds them. */
    std::string items;
    for (int i = 0; i < count; ++i)
        items += (i ? ", " : "") + using_item(values[i] ? values[i] : "");
    return kind == QPL_BOUND_DBMS ? dm_dbms_using(text, items.c_str()) : dm_sql_using(text, items.c_str());
}
