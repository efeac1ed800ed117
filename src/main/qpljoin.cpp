/*
 * qpljoin.cpp - QPL's bound SQL statements reach the database manager with
 * their values beside the statement text.
 */
#include "qpljoin.h"

#include <cstddef>
#include <vector>

#include "korv/dm.h"
#include "korv/dm/dmbound.h"
#include "korv/dmdriver.h"
#include "korv/qpl.h"
#include "korv/qpl/qplhooks.h"

namespace {
/* The numeric kind of a bound value: 1 an integer, 2 a decimal, 0 a text
   (anything but digits with an optional sign and one decimal point). */
int numeric_kind(const char *v)
{
    const char *p = v;
    if (*p == '+' || *p == '-')
        ++p;
    if (!(*p >= '0' && *p <= '9'))
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool point = *p == '.';
    if (point)
        for (++p; *p >= '0' && *p <= '9';)
            ++p;
    return *p ? 0 : point ? 2 : 1;
}
} // namespace

int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count)
{
    /* Declared on the selected connection's default cursor and executed
       with the values as bind records: the statement text never holds
       them, and nothing parses them. */
    std::vector<DM_BIND> binds(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::size_t i = 0; i < binds.size(); ++i) {
        const char *v = values[i] ? values[i] : "";
        binds[i].literal = const_cast<char *>(v);
        binds[i].numeric = numeric_kind(v);
    }
    const DM_BIND *first = binds.empty() ? nullptr : binds.data();
    int n = static_cast<int>(binds.size());
    return kind == QPL_BOUND_DBMS ? dm_dbms_bound(text, first, n) : dm_sql_bound(text, first, n);
}
