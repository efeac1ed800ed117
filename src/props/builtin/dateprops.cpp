/*
 * dateprops.cpp - a widget's date/time format and its self-updating clock:
 * the date/time edit (46, or 45 for a field the clock fills) holding the
 * clock flag and the format, and edit 57 holding the update period.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "builtin.h"
#include "korv/executive/datetext.h"
#include "korv/executive/keys.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/props/request.h"
#include "propids.h"
#include "screenswitch.h"

namespace {
// Answers and changes single properties of a widget's date/time edit by taking the whole edit
// apart, altering one part and storing it again. Both entry points start with date_read, so a
// widget without such an edit gets PR_E_PROP even for a set. The edit's type doubles as the
// system-update switch. The update period lives in a separate edit, which period_set keeps in step
// with the field timers.
enum : char { CLOCK_12_HOUR = 'y', CLOCK_24_HOUR = 'n' };
enum { PV_12_HOUR = 0, PV_24_HOUR = 1 };
enum { PV_CUSTOM = 10, PREDEFINED_LAST = 9 };
// A 255-byte item gives up four bytes to its length, type, clock flag and closing NUL, which
// leaves 251 for the format; date_write checks the same bound as n + 4.
constexpr size_t CUSTOM_TEXT_MAX = 251;
constexpr size_t EDIT_ITEM_MAX = 255;
constexpr char CUSTOM_NAME[] = "Custom";
constexpr char DEFAULT_NAME[] = "Default ";

struct DateEdit {
    int type = UDATETIME;
    char clock = CLOCK_24_HOUR;
    std::string format;
};

WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }

bool date_read(PROP_REQUEST *r, DateEdit *out)
{
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    int length = 0;
    // UDATETIME is looked up first, so it wins if both edits are present.
    const edit_item *p = edit_find_len(chain, UDATETIME, &length);
    out->type = UDATETIME;
    if (!p) {
        p = edit_find_len(chain, SDATETIME, &length);
        out->type = SDATETIME;
    }
    if (!p)
        return false;
    // An empty payload has no flag byte to read and counts as a 24-hour clock.
    out->clock = length > 0 ? static_cast<char>(p[0]) : char{CLOCK_24_HOUR};
    out->format.clear();
    /* the format ends at its NUL or at the item's end, whichever is first */
    for (int i = 1; i < length && p[i]; ++i)
        out->format.push_back(static_cast<char>(p[i]));
    return true;
}

int32_t date_write(PROP_REQUEST *r, const DateEdit &d)
{
    edit_item items[EDIT_ITEM_MAX + 1] = {};
    size_t n = d.format.size();
    if (n + 4 > EDIT_ITEM_MAX)
        return PR_E_RANGE;
    // The length byte counts itself: for "%3f" n is 3 and the item takes 7 bytes, namely length,
    // type, clock flag, three characters and the NUL that the zeroed array supplies.
    items[0] = static_cast<edit_item>(n + 4);
    items[1] = static_cast<edit_item>(d.type);
    items[2] = static_cast<edit_item>(d.clock);
    std::memcpy(items + 3, d.format.data(), n);
    return edit_replace(obj_ext_chain(r->object), d.type, items) ? PR_E_MALLOC : 0;
}

/* N for a predefined format (a percent sign, the digit N and f), else -1. */
int predefined(const std::string &f)
{
    return f.size() == 3 && f[0] == '%' && f[1] >= '0' && f[1] <= '9' && f[2] == 'f' ? f[1] - '0' : -1;
}

/* N for the named format "Default N", PV_CUSTOM for "Custom", else -1. */
int named(const std::string &f)
{
    size_t k = sizeof DEFAULT_NAME - 1;
    if (f.size() == k + 1 && f.compare(0, k, DEFAULT_NAME) == 0 && f[k] >= '0' && f[k] <= '9')
        return f[k] - '0';
    return f == CUSTOM_NAME ? PV_CUSTOM : -1;
}

int period_read(PROP_REQUEST *r)
{
    const edit_item *p = edit_find(obj_ext_chain(r->object), CONT_UPDATE);
    int value = 0;
    // edit_find yields the whole item, unlike edit_find_len, so p[0] is its length and the digits
    // begin at index 2. The loop stops once value reaches 100000000, which admits at most nine
    // significant digits and keeps the multiplication inside int. A missing edit leaves 0.
    for (int i = 2; p && i < p[0] && p[i] >= '0' && p[i] <= '9' && value < 100000000; ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

/* Sets (seconds > 0) or clears the clock timer of every element; a screen
 * being designed keeps no timers. */
void timers_apply(WIDGET_REC *w, int seconds)
{
    SCREEN_REC *s = w->h.owner;
    if (!s || (s->flags & SF_DESIGN_MODE))
        return;
    for (int i = 0; i < w->elem_count; ++i) {
        int field = w->elements[i].field_no;
        if (field < 1)
            continue;
        if (seconds > 0)
            field_timer_set(s->screen_id, field, seconds);
        else
            field_timer_clear(s->screen_id, field);
    }
}

// Stores the period before touching the timers, so a failed allocation leaves them as they were.
// Zero removes the edit instead of storing "0"; period_read answers 0 for a missing edit.
int32_t period_set(PROP_REQUEST *r, int seconds)
{
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    if (seconds == 0) {
        if (edit_put(chain, CONT_UPDATE, nullptr, 0))
            return PR_E_MALLOC;
    } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", seconds);
        if (edit_put_text(chain, CONT_UPDATE, digits))
            return PR_E_MALLOC;
    }
    timers_apply(widget_of(r), seconds);
    return 0;
}

/* A clock-filled field shows the time at once: its first occurrences are
 * stored empty, which the model fills from the clock. */
void occurrences_from_clock(WIDGET_REC *w)
{
    if (w->elem_count < 1)
        return;
    // sm_o_putfield is given a field number but no screen, so the switch object has to live until
    // the loop is done.
    ScreenSwitch on(w->h.owner);
    for (int occurrence = 1; occurrence <= w->elem_count; ++occurrence)
        sm_o_putfield(widget_fldno(w), occurrence, "");
}
} // namespace

int32_t prop_date_get(PROP_REQUEST *r)
{
    DateEdit d;
    if (!date_read(r, &d))
        return PR_E_PROP;
    r->type = PROP_T_INT;
    switch (r->prop_id) {
    case PR_DATE_FORMAT: {
        int n = predefined(d.format);
        // A stored "%3f" and the name "Default 3" both answer 3; the name "Custom" and free
        // formats answer 10.
        r->int_value = n >= 0 ? n : named(d.format) >= 0 ? named(d.format) : int{PV_CUSTOM};
        return 0;
    }
    case PR_SYSTEM_UPDATE:
        r->type = PROP_T_BOOL;
        r->int_value = d.type == SDATETIME;
        return 0;
    case PR_CLOCK_TYPE:
        r->int_value = d.clock == CLOCK_12_HOUR ? int{PV_12_HOUR} : int{PV_24_HOUR};
        return 0;
    case PR_FREQUENCY:
        if (d.type != SDATETIME)
            return PR_E_PROP;
        r->int_value = period_read(r);
        return 0;
    case PR_CUSTOM_FORMAT: {
        int n = named(d.format);
        // Predefined and numbered default formats are refused here, as PR_DATE_FORMAT reports them
        // by number. The name "Custom" is handed back as it stands, without conversion.
        if (predefined(d.format) >= 0 || (n >= 0 && n != PV_CUSTOM))
            return PR_E_PROP_VAL;
        char *out = scratch_buffer();
        r->type = PROP_T_TEXT;
        r->text_value = out;
        if (n == PV_CUSTOM) {
            std::snprintf(out, SCRATCH_SIZE, "%s", CUSTOM_NAME);
            return 0;
        }
        return format_to_local(d.format.c_str(), out) ? PR_E_ERROR : 0;
    }
    default:
        return PR_E_PROP;
    }
}

int32_t prop_date_set(PROP_REQUEST *r)
{
    DateEdit d;
    // Reading first preserves the parts the request does not name, since date_write stores the
    // entire edit anew.
    if (!date_read(r, &d))
        return PR_E_PROP;
    WIDGET_REC *w = widget_of(r);
    int value = r->int_value;
    char converted[SCRATCH_SIZE];
    switch (r->prop_id) {
    case PR_DATE_FORMAT:
        if (value == PV_CUSTOM) {
            if (local_to_format(CUSTOM_NAME, converted))
                return PR_E_ERROR;
            d.format = converted;
            break;
        }
        if (int rc = sm_prop_range_check(r, 0, PREDEFINED_LAST))
            return rc;
        // The range check limits value to 0 through 9, so one digit is enough: 3 becomes "%3f",
        // which predefined recognises.
        d.format = {'%', static_cast<char>('0' + value), 'f'};
        break;
    case PR_SYSTEM_UPDATE:
        if (value) {
            d.type = SDATETIME;
        } else {
            d.type = UDATETIME;
            // A field the clock no longer fills loses its period and timers too. This comes before
            // the edit is rewritten, so a failure here leaves the stored type unchanged.
            if (int rc = period_set(r, 0))
                return rc;
        }
        break;
    case PR_CLOCK_TYPE:
        d.clock = value ? CLOCK_24_HOUR : CLOCK_12_HOUR;
        break;
    case PR_FREQUENCY:
        if (value < 0)
            return PR_E_PROP_VAL;
        if (int rc = period_set(r, value))
            return rc;
        break;
    case PR_CUSTOM_FORMAT: {
        const char *text = r->text_value ? r->text_value : "";
        if (std::strlen(text) > CUSTOM_TEXT_MAX)
            return PR_E_RANGE;
        int rc = local_to_format(text, converted);
        /* tokens and doubled percent signs may outgrow the edit */
        if (rc)
            return rc == -2 ? PR_E_RANGE : PR_E_ERROR;
        d.format = converted;
        break;
    }
    default:
        return PR_E_PROP;
    }
    if (int rc = date_write(r, d))
        return rc;
    // Comes after date_write so that the fill meets the new type and format; interactive requests
    // skip it.
    if (d.type == SDATETIME && !(r->flags & PROP_F_INTERACTIVE))
        occurrences_from_clock(w);
    return 0;
}
