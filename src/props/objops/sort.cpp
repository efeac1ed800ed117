/*
 * sort.cpp - the occurrences of an array or grid column sorted by its sort
 * settings; the texts carry their validated and modified bits, twelve
 * occurrence properties follow the same order, and every other array of
 * the synchronised group is reordered the same way.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/emsg.h"
#include "korv/executive/datetext.h"
#include "korv/executive/exec.h"
#include "korv/executive/fieldcheck.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {
// Sorts the occurrences of a widget and applies the same new order to the other members of its
// synchronised group. sort_core reads the texts and sorts a vector of row indexes; reorder then
// rewrites the texts and properties of one widget at a time from that vector. Both public
// functions run through sort_shown, which turns failures into messages. A Comparison carries the
// sort settings and a failure flag through the whole sort.
enum { PV_DATE_TIME = 1, PV_LEXICOGRAPHIC = 2, PV_NUMERIC = 4, PV_CUSTOM = 10 };
/* Data-change notices around the write-back. */
enum { DC_SORT_BEGIN = 14, DC_SORT_END = 15 };
/* The validated and modified bits travel with a text. */
constexpr uint8_t TRAVELLING_BITS = 0x60;
/* Unreachable occurrence: the sort goes on, the result says so. */
constexpr int SORT_PARTIAL = -1;
/* The cursor's field in the sorted rows failed its validation. */
constexpr int SORT_INVALID_FIELD = PR_E_ITEM;

constexpr int ARROW_UP = 1;

/* Property ids (the property table's names clash with the model's). */
namespace pid {
enum {
    ATTRIB = 20, CONTROL_STRING = 52, FOCUS_PROTECTION = 53, NO_VALIDATION = 92, NUM_OCCURRENCES = 115,
    ACTIVE = 122, SELECTED = 125, AUTOTAB = 126, MEMBER = 128, COLUMN_ARROW_HIDDEN = 145,
    COLUMN_ARROW_DIRECTION = 146, SORT_ORDER = 148, SORT_ORDER_FUNC = 149, SELECT_ON_ENTRY = 301,
    SYNC_GROUP = 324, INPUT_PROTECTION = 327, CLEARING_PROTECT = 328, REQUIRED = 348, MUST_FILL = 351,
};
}

// CONTROL_STRING is carried as text and the others as integers; props_carry makes that
// distinction, so another text property would need a change there too.
const int carried_props[] = {pid::CONTROL_STRING,   pid::ACTIVE,        pid::SELECTED,         pid::REQUIRED,
                             pid::SELECT_ON_ENTRY,  pid::MUST_FILL,     pid::INPUT_PROTECTION, pid::FOCUS_PROTECTION,
                             pid::CLEARING_PROTECT, pid::NO_VALIDATION, pid::AUTOTAB,          pid::ATTRIB};

// One occurrence as read before the write-back, which overwrites the places the texts came from.
struct Slot {
    std::string text;
    uint8_t bits = 0;
};

// prepare fills in only what the chosen order needs. compare sets failed when the custom function
// cannot be called, and sort_core checks it after the sort.
struct Comparison {
    int order = 0;
    std::string date_format;
    AMOUNT amount{};
    bool have_amount = false;
    std::string function;
    bool failed = false;
};

WIDGET_REC *widget_of_id(int id)
{
    OBJID_NODE *n = sm_prop_objid_lookup(PROP_SPACE_API, id);
    return n && n->kind == OBJ_WIDGET ? static_cast<WIDGET_REC *>(n->object) : nullptr;
}

// The text starts two edit_item lengths behind the start of the item found.
const char *edit_text(WIDGET_REC *w, int type)
{
    edit_item *item = edit_find(&w->h.extensions, type);
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

int prepare(WIDGET_REC *w, int id, int order, Comparison *c)
{
    c->order = order;
    switch (order) {
    case PV_DATE_TIME: {
        // The UDATETIME format is preferred to the SDATETIME one; a widget with neither cannot be
        // sorted by date.
        const char *format = edit_text(w, UDATETIME);
        if (!format)
            format = edit_text(w, SDATETIME);
        if (!format)
            return PR_E_DATA_FORMAT;
        c->date_format = format;
        return 0;
    }
    case PV_LEXICOGRAPHIC: return 0;
    case PV_NUMERIC: {
        if (!edit_find(&w->h.extensions, CURRED))
            return PR_E_DATA_FORMAT;
        DATA_REF ref{};
        // The currency format is taken from occurrence 1 and used for all rows. If it cannot be
        // read, have_amount stays false and compare calls all rows equal.
        if (dataref_of_object(&ref, w, 1, DR_READ, 0))
            c->have_amount = dataref_amount(&ref, &c->amount);
        dataref_release(&ref, 0);
        return 0;
    }
    case PV_CUSTOM: {
        // A null name is a failed property read, while an empty one means that no function was
        // set; they give different errors.
        const char *name = sm_prop_get_str(id, pid::SORT_ORDER_FUNC);
        if (!name)
            return sm_prop_error() < 0 ? sm_prop_error() : PR_E_ERROR;
        if (!*name)
            return PR_E_NO_SORT_FUNC;
        c->function = name;
        return 0;
    }
    default: return PR_E_ERROR;
    }
}

/* Date texts as comparable keys; false when the text does not parse. */
bool date_key(const Comparison &c, const std::string &text, long long *key)
{
    if (date_parse(c.date_format.c_str(), text.c_str()) != 0)
        return false;
    const TM_FIELDS &t = date_record();
    long long k = t.tm_year;
    for (int part : {t.tm_yday, t.tm_mon, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec})
        k = k * 1000 + (part < 0 ? 0 : part);
    *key = k;
    return true;
}

double numeric_value(const Comparison &c, const std::string &text)
{
    // Converted in a writable copy with two spare zero bytes, so the slot's text stays as it was
    // read.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 2, 0);
    amount_text_to_number(buffer.data(), &c.amount, static_cast<int>(buffer.size()));
    const char *cursor = buffer.data();
    return text_parse_double(&cursor);
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char ch : text) {
        // Keeps the text in one piece inside the call string: a:b becomes "a\:b", and a quote in
        // the data does not end the argument.
        if (ch == ':' || ch == '\\' || ch == '"')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

// Returns below 0, 0 or above 0, as strcmp does. c is not const because a failed custom call is
// recorded in it.
int compare(Comparison &c, const Slot &a, const Slot &b)
{
    switch (c.order) {
    case PV_DATE_TIME: {
        long long ka = 0, kb = 0;
        bool pa = date_key(c, a.text, &ka), pb = date_key(c, b.text, &kb);
        // Texts that are not dates come before those that are, and count as equal among
        // themselves.
        if (!pa || !pb)
            return pa == pb ? 0 : (pa ? 1 : -1);
        return ka < kb ? -1 : ka > kb;
    }
    case PV_NUMERIC: {
        if (!c.have_amount)
            return 0;
        double x = numeric_value(c, a.text), y = numeric_value(c, b.text);
        return x < y ? -1 : x > y;
    }
    case PV_CUSTOM: {
        if (c.failed)
            return 0;
        std::string call = c.function + "(" + quoted(a.text) + ", " + quoted(b.text) + ")";
        int answer = ctrl_func_call(call.c_str());
        // -1 means the call failed, so a compare function must say "less" with another negative
        // number such as -2. After a failure the function is not called again.
        if (answer == -1) {
            c.failed = true;
            return 0;
        }
        return answer;
    }
    default: {
        // Compares characters, not numbers, so "10" comes before "9".
        int r = std::strcmp(a.text.c_str(), b.text.c_str());
        return r < 0 ? -1 : r > 0;
    }
    }
}

/* Occurrence texts 1..n of a widget; SORT_PARTIAL when one is unreachable. */
int texts_read(WIDGET_REC *w, int n, std::vector<Slot> &slots)
{
    // An occurrence that cannot be reached leaves an empty slot at its index, so the later slots
    // still match their rows.
    int result = 0;
    slots.assign(static_cast<size_t>(n), Slot{});
    std::vector<char> buffer(static_cast<size_t>(widget_data_length(w)) + 2);
    for (int i = 1; i <= n; ++i) {
        DATA_REF ref{};
        if (dataref_of_object(&ref, w, i, DR_READ, 1)) {
            dataref_copy_text(buffer.data(), &ref);
            slots[static_cast<size_t>(i - 1)].text = buffer.data();
            slots[static_cast<size_t>(i - 1)].bits = ref.field_flags[0] & TRAVELLING_BITS;
        } else {
            result = SORT_PARTIAL;
        }
        dataref_release(&ref, 0);
    }
    return result;
}

int texts_write(WIDGET_REC *w, const std::vector<Slot> &slots, const std::vector<int> &order, int direction)
{
    int n = static_cast<int>(order.size()), result = 0;
    for (int i = 1; i <= n; ++i) {
        // With order 2, 0, 1 the first occurrence gets slot 2 when direction is not zero, and slot
        // 1, the last entry, when it is zero.
        const Slot &slot = slots[static_cast<size_t>(order[static_cast<size_t>(direction ? i - 1 : n - i)])];
        DATA_REF ref{};
        if (!dataref_of_object(&ref, w, i, DR_WRITE, 0) || dataref_store_one(&ref, slot.text.c_str()) < 0) {
            // The text is stored first. The travelling bits are then set, with a second commit,
            // only where they differ from those read with the text.
            result = SORT_PARTIAL;
        } else if ((ref.field_flags[0] & TRAVELLING_BITS) != slot.bits) {
            ref.field_flags[0] = static_cast<uint8_t>((ref.field_flags[0] & ~TRAVELLING_BITS) | slot.bits);
            if (dataref_commit(&ref, 0) < 0)
                result = SORT_PARTIAL;
        }
        dataref_release(&ref, 0);
    }
    return result;
}

void props_carry(int id, int n, const std::vector<int> &order, int direction)
{
    for (int prop : carried_props) {
        bool text = prop == pid::CONTROL_STRING;
        std::vector<std::string> texts(static_cast<size_t>(n));
        std::vector<int> values(static_cast<size_t>(n));
        bool read = true;
        // All occurrences are read before one is written, because a write would destroy a value
        // that a later row still needs.
        for (int i = 1; i <= n && read; ++i) {
            if (text) {
                char *t = sm_prop_get_x_str(id, i, prop);
                read = t != nullptr;
                if (t)
                    texts[static_cast<size_t>(i - 1)] = t;
            } else {
                int v = sm_prop_get_x_int(id, i, prop);
                // A negative number may be a real value; it counts as a failure only when the
                // property error is set as well.
                read = !(v < 0 && sm_prop_error() < 0);
                values[static_cast<size_t>(i - 1)] = v;
            }
        }
        // If one occurrence cannot be read, this property stays as it was on all rows and the next
        // one is tried.
        if (!read)
            continue;
        for (int i = 1; i <= n; ++i) {
            size_t from = static_cast<size_t>(order[static_cast<size_t>(direction ? i - 1 : n - i)]);
            if (text)
                sm_prop_set_x_str(id, i, prop, texts[from].c_str());
            else
                sm_prop_set_x_int(id, i, prop, values[from]);
        }
    }
}

int reorder(WIDGET_REC *w, int id, int n, const std::vector<int> &order, int direction, std::vector<Slot> &slots)
{
    // slots is refilled with this widget's own texts, so one vector serves the columns in turn.
    // That is possible because the order no longer depends on the texts.
    int result = texts_read(w, n, slots);
    auto change = data_cells().data_change;
    /* the rows' new order, as texts_write places them */
    std::vector<int> moved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        moved[static_cast<size_t>(i)] = order[static_cast<size_t>(direction ? i : n - 1 - i)];
    DCH_SORT_NOTICE notice{moved.data(), n};
    // The notice lies on the stack, so the shared pointer is set just for the begin call and
    // cleared right after it.
    data_cells().sort_notice = &notice;
    // The value the begin call returns is handed back in the end call, which ties the two notices
    // together.
    int kept = change ? change(DC_SORT_BEGIN, static_cast<int>(slots.size()), direction, n, &w->elements[0]) : 0;
    data_cells().sort_notice = nullptr;
    if (int r = texts_write(w, slots, order, direction); r < 0)
        result = r;
    if (change)
        change(DC_SORT_END, kept, direction, n, &w->elements[0]);
    props_carry(id, n, order, direction);
    return result;
}

/* A value being typed into a sorted column is validated first, so that a
   bad one is refused where it stands rather than moved with its row. */
bool cursor_field_valid(WIDGET_REC *w, const std::vector<int> &members)
{
    SCREEN_REC *s = static_cast<SCREEN_REC *>(w->h.owner);
    // There is nothing to check when exit validation is off, the widget is not on the current
    // screen, or no field has the cursor.
    if (!field_exit_validate() || !s || s != model().current_screen || !s->cur_field)
        return true;
    WIDGET_REC *cursor = s->cur_field->widget;
    bool sorted = cursor == w;
    // The cursor may stand in another column of the group, whose rows move along.
    for (int m : members)
        sorted = sorted || cursor == widget_of_id(m);
    return !sorted || field_exit_check(K_OTHER) == 0;
}

int sort_core(int id, int direction)
{
    int order = sm_prop_get_int(id, pid::SORT_ORDER);
    if (order < 0 && sm_prop_error() < 0)
        return sm_prop_error();
    WIDGET_REC *w = widget_of_id(id);
    if (!w)
        return PR_E_OBJID;
    int group = sm_prop_get_int(id, pid::SYNC_GROUP);
    std::vector<int> members;
    if (group > 0)
        for (int i = 1;; ++i) {
            // Members are numbered from 1, and the first result that is not positive ends the
            // list.
            int m = sm_prop_get_m_int(group, pid::MEMBER, i);
            if (m <= 0)
                break;
            members.push_back(m);
        }
    // Checked before the texts are read, so a refused value leaves the rows as they were.
    if (!cursor_field_valid(w, members))
        return SORT_INVALID_FIELD;
    Comparison c;
    if (int r = prepare(w, id, order, &c); r < 0)
        return r;
    // In a group the group's count is used, so that one order of n rows suits all its columns.
    int n = sm_prop_get_int(group > 0 ? group : id, pid::NUM_OCCURRENCES);
    if (n <= 0)
        return n < 0 && sm_prop_error() < 0 ? sm_prop_error() : 0;
    std::vector<Slot> slots;
    int result = texts_read(w, n, slots);
    std::vector<int> index(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        index[static_cast<size_t>(i)] = i;
    // Only indexes are sorted: afterwards index[0] is the old row, counted from 0, that comes
    // first. std::sort is not stable, so rows that compare equal may change places.
    std::sort(index.begin(), index.end(), [&](int a, int b) {
        return compare(c, slots[static_cast<size_t>(a)], slots[static_cast<size_t>(b)]) < 0;
    });
    // Nothing has been written yet, so a failed compare function leaves the rows in their old
    // order.
    if (c.failed)
        return PR_E_SORT_FUNC;
    if (int r = reorder(w, id, n, index, direction, slots); r < 0)
        result = r;
    for (int m : members) {
        WIDGET_REC *other = widget_of_id(m);
        // The sorted widget may itself be in the member list; reordering it again would apply the
        // order twice.
        if (other && other != w)
            reorder(other, m, n, index, direction, slots);
    }
    return result;
}

int sort_shown(int id, int direction)
{
    // Catches bad_alloc here for both public functions, so memory failures get a message like
    // other errors.
    int r;
    try {
        r = sort_core(id, direction);
    } catch (const std::bad_alloc &) {
        r = PR_E_MALLOC;
    }
    /* the compare function and the validation showed their own message */
    if (r < 0 && r != PR_E_SORT_FUNC && r != SORT_INVALID_FIELD)
        if (int msgno = sm_prop_error_msgno(r); msgno > 0)
            sm_fqui_msg(msgno, nullptr);
    return r;
}
} // namespace

extern "C" {

int sm_obj_sort(int id, int direction) { return sort_shown(id, direction); }

int sm_obj_sort_auto(int id)
{
    int arrow = sm_prop_get_int(id, pid::COLUMN_ARROW_DIRECTION);
    int hidden = sm_prop_get_int(id, pid::COLUMN_ARROW_HIDDEN);
    // Descends only when a visible arrow points up. Repeated calls thus alternate: the first sorts
    // ascending and sets the arrow up, the next descends and clears it.
    int direction = hidden > 0 || arrow != ARROW_UP ? SORT_ASCENDING : SORT_DESCENDING;
    int r = sort_shown(id, direction);
    // A negative result, a partial sort included, leaves the arrows as they were.
    if (r < 0)
        return r;
    sm_prop_set_int(id, pid::COLUMN_ARROW_DIRECTION, direction == SORT_ASCENDING ? ARROW_UP : 0);
    sm_prop_set_int(id, pid::COLUMN_ARROW_HIDDEN, 0);
    int group = sm_prop_get_int(id, pid::SYNC_GROUP);
    // Hides the arrow of the other columns in the group, so that only the column sorted last shows
    // one. Without a group the loop does not run.
    for (int i = 1; group > 0; ++i) {
        int m = sm_prop_get_m_int(group, pid::MEMBER, i);
        if (m <= 0)
            break;
        if (m != id)
            sm_prop_set_int(m, pid::COLUMN_ARROW_HIDDEN, 1);
    }
    return r;
}

} // extern "C"
