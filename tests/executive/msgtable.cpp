/*
 * msgtable.cpp - the test message table behind the message cell.
 */
#include "msgtable.h"

#include "korv/foundation/fcells.h"
#include "validation/edmsg.h"
#include "validation/edstate.h"

namespace {
std::map<int, std::string> &table()
{
    static std::map<int, std::string> t;
    return t;
}

const char *lookup(int msgno)
{
    auto it = table().find(msgno);
    return it == table().end() ? nullptr : it->second.c_str();
}
} // namespace

void msgtable_install()
{
    auto &t = table();
    t.clear();
    const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 7; ++i) {
        t[SM_DAYL1 + i] = days[i];
        t[SM_DAYA1 + i] = std::string(days[i], 3);
    }
    for (int i = 0; i < 12; ++i) {
        t[SM_MONL1 + i] = months[i];
        t[SM_MONA1 + i] = std::string(months[i], 3);
    }
    t[SM_AM] = "AM";
    t[SM_PM] = "PM";
    t[SM_0DEF_DTIME] = "%0m/%0d/%4y";
    t[SM_0DEF_DTIME + 1] = "%0h:%0M";
    const char *tokens[] = {"YYYY", "YY",   "M",    "MM",   "D",    "DD",   "H",    "HH",
                            "N",    "NN",   "S",    "SS",   "JJJ",  "AM",   "DDD",  "DDDD",
                            "MON",  "MONTH", "DEF0", "DEF1", "DEF2", "DEF3", "DEF4", "DEF5",
                            "DEF6", "DEF7", "DEF8", "DEF9", "W"};
    for (int i = 0; i < 29; ++i)
        t[FM_YR4 + i] = tokens[i];
    foundation_cells().msg_text = lookup;
    edit_state_reset();
}

void msgtable_set(int msgno, const std::string &text)
{
    if (text.empty())
        table().erase(msgno);
    else
        table()[msgno] = text;
}

void msgtable_remove()
{
    table().clear();
    foundation_cells().msg_text = nullptr;
    edit_state_reset();
}
