/*
 * pgdates.cpp - dates of the PostgreSQL driver: a date field's value, broken
 * down by the manager, as the server's ISO text (a literal for SQL text, a
 * plain text for a bound value). Fetched dates arrive as ISO text.
 */
#include <cstdio>

#include "korv/tmfields.h"
#include "pgdrv.h"

namespace {
constexpr int YEAR_BASE = 1900;

int iso(DM_ENGINE *e, bool quoted)
{
    auto *tm = static_cast<const TM_FIELDS *>(e->arg_ptr);
    if (!tm || !e->arg_text)
        return DM_DRIVER_FAILED;
    const char *q = quoted ? "'" : "";
    int n = std::snprintf(e->arg_text, DM_WORK_BUFFER_HALF, "%s%04d-%02d-%02d %02d:%02d:%02d%s", q,
                          tm->tm_year + YEAR_BASE, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour < 0 ? 0 : tm->tm_hour,
                          tm->tm_min < 0 ? 0 : tm->tm_min, tm->tm_sec < 0 ? 0 : tm->tm_sec, q);
    e->arg_int = n;
    e->arg_index = 0;
    return 0;
}
} // namespace

int pg_date_literal(DM_ENGINE *e) { return iso(e, true); }
int pg_date_bind(DM_ENGINE *e) { return iso(e, false); }
