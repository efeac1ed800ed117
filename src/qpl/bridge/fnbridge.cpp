/*
 * fnbridge.cpp - installed_func_call: one call of an installed function or
 * hook by call type, with colon expansion of control texts, the debugger
 * events, the character menu bar taken off around the call, and a QPL
 * procedure run in place of a name that is not installed.
 */
#include <cstdio>
#include <cstring>

#include "bridgeint.h"
#include "calcmsg.h"
#include "korv/datetime.h"
#include "korv/emsg.h"
#include "korv/executive/charmenu.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model/colon.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/qpl.h"
#include "qpllinks.h"

namespace {
// Runs one call of an installed row. The row is copied, QPL names and rows not found go to the QPL
// hook, the text is colon-expanded where the call takes one, and the function is then called
// through its prototype or by call type. Text and real results do not come back as the answer:
// they land in the shared bridge state, which the string and real variants clear before the call
// and read right after it.
constexpr int QPL_PREFIX = 4; /* "qpl" and one separator */
constexpr int CT_TIMEOUT = 13;

bool inxform() { return sm_inquire(I_INXFORM) != 0; }

/* The call record the debugger sees: the four arguments of the call. */
struct CALL_RECORD {
    int call_type;
    FNC_ENTRY *entry;
    intptr_t value;
    void *data;
};

// For a named call the row's name moves past the prefix, so "qpl check" reaches the hook as
// "check"; the name pointer is put back on both ways out.
intptr_t via_qpl(int call_type, FNC_ENTRY *entry, intptr_t value, void *data, bool named_qpl)
{
    char *saved = entry->name;
    void *use_data = data;
    char *copy = nullptr;
    if (named_qpl) {
        entry->name = saved + QPL_PREFIX;
        if (call_type == CT_CONTROL && data)
            use_data = static_cast<char *>(data) + QPL_PREFIX;
    }
    // A screen call passes a built file name instead of the raw text. The copy belongs to this
    // function and is freed once the hook has returned.
    if (call_type == CT_SCREEN && data && *static_cast<char *>(data)) {
        copy = file_name_build_alloc(static_cast<char *>(data), "", nullptr, 0);
        if (!copy) {
            entry->name = saved;
            return 0;
        }
        use_data = copy;
    }
    intptr_t result = qpl_hook_call(call_type, entry, value, use_data);
    entry->name = saved;
    sm_ffree(copy);
    return result;
}

void no_function_message(const char *name)
{
    const char *text = sm_msg_get(SM_NOFUNC);
    char line[512];
    std::snprintf(line, sizeof line, "%s (%s)", text ? text : "", name);
    sm_qui_msg(line);
}

char sm_calc_row[] = "sm_calc(i,i,s)";
char sm_sdtime_row[] = "sm_sdtime(s)";
} // namespace

// The call clears CALL_EXPANDED in the row it is given, so the row must lie in writable memory in
// spite of the const.
intptr_t installed_row_call(int call_type, const FNC_ENTRY *row, intptr_t value, void *data)
{
    return installed_func_call(call_type, const_cast<FNC_ENTRY *>(row), value, data);
}

BridgeState &bridge_state()
{
    static BridgeState s;
    return s;
}

// Gives out a reference into the bridge state, so a hook is installed or removed by assigning to
// it.
qpl_debugger_hook_fn &qpl_debugger_hook_cell() { return bridge_state().debugger; }

void debugger_event(int code, void *object, intptr_t value)
{
    if (qpl_debugger_hook_fn hook = bridge_state().debugger)
        hook(DBG_EV_CALL, code, object, value);
}

// A name over 31 characters is cut in the buffer but still scanned to its end, so the offset stays
// right. "beep (3)" stores "beep" and answers 5, the place of the bracket.
int call_name_take(const char *text)
{
    BridgeState &s = bridge_state();
    s.name[0] = 0;
    if (!text)
        return 0;
    int i = 0, kept = 0;
    while (text[i] && text[i] != ' ' && text[i] != '(') {
        if (kept < FUNC_NAME_MAX)
            s.name[kept++] = text[i];
        ++i;
    }
    s.name[kept] = 0;
    while (text[i] == ' ')
        ++i;
    return i;
}

const char *installed_func_name() { return bridge_state().name; }

// The highest set bit is the marker and its position is the count: 0x0D is binary 1101, so bit 3
// marks three arguments, of which the first and third are text.
int arg_count_of(unsigned kinds)
{
    int n = 0;
    while (n < PROTO_ARGS_MAX && (kinds >> (n + 1)))
        ++n;
    return n;
}

intptr_t installed_func_call(int call_type, FNC_ENTRY *entry, intptr_t value, void *data)
{
    if (!entry)
        return 0;
    /* A nested call may overwrite the lookup row: work on a copy. */
    FNC_ENTRY row = *entry;
    // The caller's mark for expanded text is used up by this call; the copy made above still has
    // it for the test before colon_expand.
    entry->call_flags &= static_cast<unsigned char>(~CALL_EXPANDED);
    BridgeState &s = bridge_state();
    call_name_take(row.name);
    // Nested calls and the argument scan below overwrite the shared name buffer, so the name is
    // kept here for the message after them.
    char name[FUNC_NAME_MAX + 1];
    std::memcpy(name, s.name, sizeof name);
    if (std::strcmp(name, "nop") == 0)
        return 0;
    bool named_qpl = std::strcmp(name, "qpl") == 0;
    if (named_qpl || row.kind == FNC_NOT_FOUND) {
        FNC_ENTRY copy = row;
        return via_qpl(call_type, &copy, value, data, named_qpl);
    }
    if (inxform() && call_type != CT_TIMEOUT && (row.call_flags & CALL_NOT_INXFORM))
        return 0;
    char *expanded = nullptr;
    if (call_type == CT_CONTROL || row.arg_kinds) {
        int field_number = 0, occurrence = 0;
        if ((call_type == CT_FIELD || call_type == CT_GRID || call_type == CT_TABCARD) && data) {
            auto *r = static_cast<FUNC_EVENT *>(data);
            field_number = static_cast<int>(r->field_number);
            occurrence = static_cast<int>(r->occurrence);
        }
        // When there is a QPL frame, its field and occurrence replace those of the event record.
        if (int f = 0, o = 0; qpl_frame_context(&f, &o)) {
            field_number = f;
            occurrence = o;
        }
        if (!(row.call_flags & CALL_EXPANDED) && row.name)
            colon_expand(&expanded, row.name, field_number, occurrence, -1, 0);
        row.call_flags &= static_cast<unsigned char>(~CALL_EXPANDED);
        // From here the function receives text instead of the event record, so the field numbers
        // had to be read before this point.
        data = expanded ? expanded : row.name;
    }
    CALL_RECORD record{call_type, &row, value, data};
    if (s.debugger) {
        debugger_event(DBG_CALL_BEGIN, &record, 0);
        debugger_event(DBG_CALL_TEXT, row.name, value);
    }
    int f0 = 0, o0 = 0;
    bool in_frame = qpl_frame_context(&f0, &o0) != 0;
    // A control call made from a QPL frame runs with the in-QPL mark off; it is set again
    // afterwards only if it was on before.
    int was_inside = 0;
    if (in_frame && call_type == CT_CONTROL)
        was_inside = sm_set_inqpl(0);
    bool bar_off = char_menu_service(CM_BAR_OFF, 0, nullptr) != 0;
    intptr_t result = 0;
    if (row.arg_kinds && row.kind == 0 && row.func) {
        // Taking the name from the expanded text yields the offset at which its arguments begin.
        result = installed_func_proto_call(&row, static_cast<const char *>(data), call_name_take(static_cast<const char *>(data)));
    } else if (row.kind || !row.func) {
        if (!inxform())
            no_function_message(name);
    } else {
        result = call_by_type(call_type, row, value, data);
    }
    sm_ffree(expanded);
    if (in_frame && call_type == CT_CONTROL && was_inside)
        sm_set_inqpl(1);
    if (bar_off)
        char_menu_service(CM_BAR_ON, 0, nullptr);
    if (s.debugger)
        debugger_event(DBG_CALL_END, &record, 0);
    return (row.call_flags & CALL_NONE) ? 0 : result;
}

// The cell is cleared first, so a call that was skipped or gave no text answers null rather than
// an earlier text. A row flagged CALL_NONE answers an empty text instead.
const char *installed_func_call_string(int call_type, FNC_ENTRY *entry, intptr_t value, void *data)
{
    bool none = entry && (entry->call_flags & CALL_NONE);
    BridgeState &s = bridge_state();
    s.string_result = nullptr;
    installed_func_call(call_type, entry, value, data);
    const char *text = s.string_result;
    return none ? "" : text;
}

double installed_func_call_real(int call_type, FNC_ENTRY *entry, intptr_t value, void *data)
{
    bool none = entry && (entry->call_flags & CALL_NONE);
    BridgeState &s = bridge_state();
    s.real_result = 0;
    installed_func_call(call_type, entry, value, data);
    double d = s.real_result;
    return none ? 0.0 : d;
}

void fnbridge_install()
{
    FNC_ENTRY rows[] = {
        {sm_calc_row, reinterpret_cast<sm_func_t>(sm_calc), 0, CALL_PROTO, 0, 0},
        {sm_sdtime_row, reinterpret_cast<sm_func_t>(sm_sdtime), 0, CALL_PROTO | CALL_TEXT, 0, 0},
    };
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
}

// Puts each bridge cell back to its initial value, the debugger hook included, and empties the
// installed call cell.
void fnbridge_reset()
{
    BridgeState &s = bridge_state();
    s = BridgeState{};
    installed_call_cell() = nullptr;
}
