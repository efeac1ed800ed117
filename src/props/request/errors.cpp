/*
 * errors.cpp - the message of each request result, and the range check
 * that set handlers use.
 */
#include <cstdio>

#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/props/request.h"

namespace {

// Translates request results into message numbers and checks integers against limits.
// sm_prop_error_msgno searches a table, while sm_prop_range_check picks its own message and shows
// it at once if the request is interactive. The two meet in PR_E_RANGE_ERR, returned after such a
// message, whose table row holds 0 so that the caller can tell that nothing more is to be shown.
enum {
    SM_MALLOC_MSG = 32769,
    SM_MUSTBE = 33077,
    SM_BETWEEN = 33079,
    SM_ATLEAST = 33080,
    SM_ATMOST = 33081,
    SM_PR_ERROR = 33082,
    SM_PR_OBJID = 33083,
    SM_PR_OBJECT = 33084,
    SM_PR_ITEM = 33085,
    SM_PR_PROP = 33086,
    SM_PR_PROP_ITEM = 33087,
    SM_PR_PROP_VAL = 33088,
    SM_PR_CONVERT = 33089,
    SM_PR_OBJ_TYPE = 33090,
    SM_PR_RANGE = 33091,
    SM_PR_NO_SET = 33092,
    SM_PR_BYND_SCRN = 33093,
    SM_PR_WW_SCROLL = 33094,
    SM_PR_NO_SYNC = 33095,
    SM_PR_TOO_BIG = 33096,
    SM_PR_BAD_MASK = 33097,
    SM_PR_NO_KEYSTRUCT = 33100,
    SM_PR_NO_SORT_FUNC = 33149,
    SM_PR_DATA_FORMAT = 33150,
};

struct CODE_MSG {
    int code;
    int msgno; /* 0: none, the message has been shown */
};

// A code without a row here is reported as SM_PR_ERROR. The search is linear, so the order of rows
// does not matter as long as codes are distinct.
const CODE_MSG code_messages[] = {
    {PR_E_ERROR, SM_PR_ERROR},
    {PR_E_MALLOC, SM_MALLOC_MSG},
    {PR_E_OBJID, SM_PR_OBJID},
    {PR_E_OBJECT, SM_PR_OBJECT},
    {PR_E_ITEM, SM_PR_ITEM},
    {PR_E_PROP, SM_PR_PROP},
    {PR_E_PROP_ITEM, SM_PR_PROP_ITEM},
    {PR_E_PROP_VAL, SM_PR_PROP_VAL},
    {PR_E_CONVERT, SM_PR_CONVERT},
    {PR_E_OBJ_TYPE, SM_PR_OBJ_TYPE},
    {PR_E_RANGE, SM_PR_RANGE},
    {PR_E_RANGE_ERR, 0},
    {PR_E_NO_SET, SM_PR_NO_SET},
    {PR_E_BEYOND_SCREEN, SM_PR_BYND_SCRN},
    {PR_E_WW_SCROLLING, SM_PR_WW_SCROLL},
    {PR_E_NO_SYNC, SM_PR_NO_SYNC},
    {PR_E_TOO_BIG, SM_PR_TOO_BIG},
    {PR_E_BAD_MASK, SM_PR_BAD_MASK},
    {PR_E_NO_KEYSTRUCT, SM_PR_NO_KEYSTRUCT},
    {PR_E_SORT_FUNC, 0},
    {PR_E_NO_SORT_FUNC, SM_PR_NO_SORT_FUNC},
    {PR_E_DATA_FORMAT, SM_PR_DATA_FORMAT},
};

/* The message's text with two integers; the text is the engine's own
   message, so only %d conversions are honoured and anything else is kept. */
void format_two(char *out, int size, const char *format, int a, int b)
{
    int args[2] = {a, b}, used = 0, n = 0;
    for (const char *p = format; *p && n < size - 1; ++p) {
        // With 1 and 9, "%d to %d" becomes "1 to 9"; a third %d would be copied as it stands.
        if (p[0] == '%' && p[1] == 'd' && used < 2) {
            n += std::snprintf(out + n, static_cast<size_t>(size - n), "%d", args[used++]);
            // snprintf returns the length it wanted, not what it wrote, so n is pulled back to
            // keep the final zero inside the buffer.
            if (n > size - 1)
                n = size - 1;
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

} // namespace

int sm_prop_error_msgno(int code)
{
    for (const CODE_MSG &row : code_messages)
        if (row.code == code)
            return row.msgno;
    return SM_PR_ERROR;
}

// With low at 0 or more, a negative high means no upper limit: 1 and -1 accept everything from 1
// up. A negative low means no lower limit.
int sm_prop_range_check(PROP_REQUEST *r, int low, int high)
{
    int value = r->int_value;
    int msgno = 0;
    if (low >= 0 && high >= 0) {
        if (value < low || value > high)
            msgno = low == high ? SM_MUSTBE : SM_BETWEEN;
    } else if (low >= 0) {
        if (value < low)
            msgno = SM_ATLEAST;
    } else if (value > high) {
        msgno = SM_ATMOST;
        // The at-most text has its limit in the first %d, which format_two fills from low.
        low = high;
    }
    if (!msgno)
        return 0;
    // Without interaction nothing is shown, and PR_E_RANGE leaves the message to the caller.
    if (!(r->flags & PROP_F_INTERACTIVE))
        return PR_E_RANGE;
    char *text = scratch_buffer();
    format_two(text, SCRATCH_SIZE, sm_msg_get(msgno), low, high);
    sm_qui_msg(text);
    // When just one value is allowed, an EXIT key is pushed back as well; the other range messages
    // do not do this.
    if (msgno == SM_MUSTBE)
        sm_ungetkey(EXIT);
    return PR_E_RANGE_ERR;
}
