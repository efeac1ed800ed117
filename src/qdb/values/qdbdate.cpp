/*
 * qdbdate.cpp - date texts and the local-time conversion of dates to and
 * from seconds since 1970.
 */
#include <cstdio>
#include <ctime>
#include <limits>

#include "qdbconv.h"
#include "qdbmem.h"

namespace {

// Tried in order, and the first form that reads all six fields wins. The widths split the packed
// form: 20240229133005 reads as 2024, 2, 29, 13, 30, 5. A text with a date but no time fills fewer
// than six fields and is refused.
const char *const date_forms[] = {
    "%4d/%2d/%2d %2d.%2d.%2d",
    "%4d/%2d/%2d %2d:%2d:%2d",
    "%4d%2d%2d%2d%2d%2d",
};

/* February always allows the 29th. */
const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

int qdb_date_parse(int32_t *date, const char *text)
{
    if (!text)
        return QDB_ERR_BAD_DATE;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool read = false;
    for (const char *form : date_forms) {
        if (std::sscanf(text, form, &year, &month, &day, &hour, &minute, &second) == 6) {
            read = true;
            break;
        }
    }
    // The month is tested before it indexes month_days. 2023/04/31 fails against 30, while
    // 2023/02/29 passes.
    if (!read || month < 1 || month > 12 || day < 1 || day > month_days[month - 1])
        return QDB_ERR_BAD_DATE;
    date[QDB_D_SEC] = second;
    date[QDB_D_MIN] = minute;
    date[QDB_D_HOUR] = hour;
    date[QDB_D_MDAY] = day;
    // Month and year are kept as std::tm has them: 2024/02/29 is stored as month 1, year 124.
    date[QDB_D_MON] = month - 1;
    date[QDB_D_YEAR] = year - 1900;
    date[QDB_D_WDAY] = 0;
    date[QDB_D_YDAY] = 0;
    // -1 leaves it to mktime to find out whether summer time applies.
    date[QDB_D_ISDST] = -1;
    return 0;
}

void qdb_date_format(char *buffer, const int32_t *date)
{
    /* fields out of their range make a longer text, which is cut */
    char text[96];
    // Widened before the offsets are added, so an extreme year or month cannot overflow 32 bits.
    std::snprintf(text, sizeof text, "%04lld/%02lld/%02d %02d:%02d:%02d",
                  static_cast<long long>(date[QDB_D_YEAR]) + 1900, static_cast<long long>(date[QDB_D_MON]) + 1,
                  date[QDB_D_MDAY], date[QDB_D_HOUR], date[QDB_D_MIN], date[QDB_D_SEC]);
    qdb_strcopy(buffer, text, QDB_DATE_TEXT_SIZE);
}

int64_t qdb_date_to_seconds(const int32_t *date)
{
    // mktime normalises the structure it is given, so it works on a copy and the caller's date
    // stays as it was.
    std::tm t{};
    t.tm_sec = date[QDB_D_SEC];
    t.tm_min = date[QDB_D_MIN];
    t.tm_hour = date[QDB_D_HOUR];
    t.tm_mday = date[QDB_D_MDAY];
    t.tm_mon = date[QDB_D_MON];
    t.tm_year = date[QDB_D_YEAR];
    t.tm_isdst = date[QDB_D_ISDST];
    return static_cast<int64_t>(std::mktime(&t));
}

int qdb_date_from_seconds(int32_t *date, int64_t seconds)
{
    // Matters where time_t is narrower than 64 bits; the cast below would otherwise change the
    // value.
    if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
        return QDB_ERR_BAD_DATE;
    std::time_t s = static_cast<std::time_t>(seconds);
    const std::tm *t = std::localtime(&s);
    if (!t)
        return QDB_ERR_BAD_DATE;
    date[QDB_D_SEC] = t->tm_sec;
    date[QDB_D_MIN] = t->tm_min;
    date[QDB_D_HOUR] = t->tm_hour;
    date[QDB_D_MDAY] = t->tm_mday;
    date[QDB_D_MON] = t->tm_mon;
    date[QDB_D_YEAR] = t->tm_year;
    date[QDB_D_WDAY] = t->tm_wday;
    date[QDB_D_YDAY] = t->tm_yday;
    date[QDB_D_ISDST] = t->tm_isdst;
    return 0;
}
