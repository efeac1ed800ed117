/*
 * msgtable.cpp - day, month and date-format texts put into the engine's
 * message table for the date and time tests.
 */
#include "msgtable.h"

#include "korv/foundation/messages.h"
#include "korv/messages.h"
#include "validation/edmsg.h"
#include "validation/edstate.h"

// Empties the message table, then fills it with full and three-letter day and month names, AM and
// PM, two default date-time formats and the date-format tokens. A caller can then change a single
// message, and later empty the table again. Filling and emptying both end by resetting the edit
// engines' state; changing one message leaves that state as it is.
void msgtable_install()
{
    messages_reset();
    const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 7; ++i) {
        sm_msg_set(SM_DAYL1 + i, days[i]);
        // The short name is the first three letters, so "Wednesday" gives "Wed".
        sm_msg_set(SM_DAYA1 + i, std::string(days[i], 3).c_str());
    }
    for (int i = 0; i < 12; ++i) {
        sm_msg_set(SM_MONL1 + i, months[i]);
        sm_msg_set(SM_MONA1 + i, std::string(months[i], 3).c_str());
    }
    sm_msg_set(SM_AM, "AM");
    sm_msg_set(SM_PM, "PM");
    sm_msg_set(SM_0DEF_DTIME, "%0m/%0d/%4y");
    sm_msg_set(SM_0DEF_DTIME + 1, "%0h:%0M");
    const char *tokens[] = {"YYYY", "YY",   "M",    "MM",   "D",    "DD",   "H",    "HH",
                            "N",    "NN",   "S",    "SS",   "JJJ",  "AM",   "DDD",  "DDDD",
                            "MON",  "MONTH", "DEF0", "DEF1", "DEF2", "DEF3", "DEF4", "DEF5",
                            "DEF6", "DEF7", "DEF8", "DEF9", "W"};
    // The tokens must stand in the order of the message numbers from FM_YR4 on, and 29 must equal
    // their count: tokens[8], "N", goes to FM_YR4 + 8.
    for (int i = 0; i < 29; ++i)
        sm_msg_set(FM_YR4 + i, tokens[i]);
    edit_state_reset();
}

void msgtable_set(int msgno, const std::string &text) { sm_msg_set(msgno, text.empty() ? nullptr : text.c_str()); }

void msgtable_remove()
{
    messages_reset();
    edit_state_reset();
}
