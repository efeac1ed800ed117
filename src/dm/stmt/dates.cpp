/*
 * dates.cpp - date values between fields and engines: a field's text read
 * by its date format and checked before the driver turns it into a literal
 * (request 6) or its bind form (request 7), the default year, and a fetched
 * engine date broken down by the driver (request 8) and written by a format.
 */
#include <cstring>
#include <string>

#include "stmtstate.h"
#include "korv/datetime.h"
#include "korv/executive/datetext.h"
#include "korv/foundation/ostime.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"

namespace {
constexpr int NOT_GIVEN = -2;
constexpr int NO_YEAR = -2000;
constexpr int YEAR_BASE = 1900;
/* features2 bits read here */
constexpr unsigned F2_KEEP_UNSET = 0x2;   /* a date or a time left wholly unset stays unset */
constexpr unsigned F2_EMPTY_UNSET = 0x10; /* an empty bind value is a wholly unset date */
constexpr const char *DEFAULT_FORMAT = "y%0f";
/* Edit items carry their length and code before the format text. */
constexpr int EDIT_HEADER = 2;

bool all_blank(const std::string &t) { return t.find_first_not_of(" \t") == std::string::npos; }

TM_FIELDS unset_record() { return TM_FIELDS{NOT_GIVEN, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN, NO_YEAR, NOT_GIVEN, NOT_GIVEN, NOT_GIVEN}; }

/* The year an incomplete date takes: asked of the driver once (request 74),
 * else the current local year. */
int default_year()
{
    DmCore &core = dm_core();
    if (core.default_year)
        return core.default_year;
    DM_ENGINE *e = dm_current();
    e->arg_index = 0;
    e->arg_int = 0;
    if (dm_driver_request(DM_REQ_DEFAULT_YEAR) == 0 && e->arg_index) {
        core.default_year = e->arg_int;
    } else {
        OS_LOCAL_TIME now{};
        core.default_year = os_local_time(&now) == 0 ? now.year + YEAR_BASE : YEAR_BASE + 70;
    }
    return core.default_year;
}

void fill_defaults(TM_FIELDS &tm, unsigned features2)
{
    bool keep = features2 & F2_KEEP_UNSET;
    bool no_date = tm.tm_mday == NOT_GIVEN && tm.tm_mon == NOT_GIVEN && tm.tm_year == NO_YEAR;
    if (!(keep && no_date)) {
        if (tm.tm_mday == NOT_GIVEN)
            tm.tm_mday = 1;
        if (tm.tm_mon == NOT_GIVEN)
            tm.tm_mon = 0;
        if (tm.tm_year == NO_YEAR)
            tm.tm_year = default_year() - YEAR_BASE;
    }
    bool no_time = tm.tm_hour == NOT_GIVEN && tm.tm_min == NOT_GIVEN && tm.tm_sec == NOT_GIVEN;
    if (!(keep && no_time)) {
        for (int *f : {&tm.tm_hour, &tm.tm_min, &tm.tm_sec})
            if (*f == NOT_GIVEN)
                *f = 0;
    }
}
} // namespace

const char *dm_field_date_format(DATA_REF *ref)
{
    unsigned char *edit = nullptr;
    int type = ref ? dataref_ftype(ref, nullptr, &edit) : 0;
    if ((type & DM_COL_TYPE_MASK) == DM_COL_DATE && edit && edit[EDIT_HEADER])
        return reinterpret_cast<const char *>(edit + EDIT_HEADER);
    return DEFAULT_FORMAT;
}

int dm_value_date_literal(const char *format, const std::string &text, int request, std::string *out)
{
    DM_ENGINE *e = dm_current();
    if (request == DM_REQ_DATE_LITERAL && all_blank(text)) {
        *out = "'" + text + "'";
        return 0;
    }
    TM_FIELDS tm = unset_record();
    if (!(request == DM_REQ_DATE_BIND && (e->features2 & F2_EMPTY_UNSET) && text.empty())) {
        /* A date or time that cannot be is refused here: the engine never
         * sees it. */
        if (date_parse(format ? format : DEFAULT_FORMAT, text.c_str()) != 0 || date_check() != 0)
            return DM_SM_INVDATE;
        tm = date_record();
        bool bad_time = tm.tm_hour > 23 || tm.tm_min >= 60 || tm.tm_sec >= 60;
        if (bad_time)
            return DM_SM_INVDATE;
        fill_defaults(tm, e->features2);
    }
    char *work = dm_work_buffer();
    if (!work)
        return DM_SM_MALLOC;
    e->arg_index = 0;
    e->arg_text = work;
    e->arg_int = 0;
    int rc = dm_driver_request_arg(request, &tm);
    if (rc)
        return rc;
    const char *given = e->arg_text ? e->arg_text : "";
    if (request == DM_REQ_DATE_LITERAL)
        out->assign(given);
    else
        out->assign(given, e->arg_int > 0 ? static_cast<size_t>(e->arg_int) : 0);
    return 0;
}

bool dm_date_text(const char *data, const char *format, std::string *out)
{
    DM_ENGINE *e = dm_current();
    TM_FIELDS tm = unset_record();
    tm.tm_isdst = 0;
    const TM_FIELDS before = tm;
    int warn = e->warn_code;
    e->arg_text = const_cast<char *>(data);
    dm_driver_request_arg(DM_REQ_DATE_PARSE, &tm);
    e->warn_code = warn;
    if (std::memcmp(&tm, &before, sizeof tm) == 0)
        return false;
    int day = date_to_days(&tm);
    TM_FIELDS full = tm;
    if (day >= 0 && days_to_date(day) == 0) {
        full = date_record();
        full.tm_sec = tm.tm_sec;
        full.tm_min = tm.tm_min;
        full.tm_hour = tm.tm_hour;
    }
    const char *text = sm_udtime(&full, format ? format : DEFAULT_FORMAT);
    out->assign(text ? text : "");
    return true;
}
