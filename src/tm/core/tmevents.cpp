/*
 * tmevents.cpp - events and their dispatch: each event goes to the table
 * view's hook function, the transaction model and the common model in that
 * order; a handler's result may queue further events on the model-event
 * stack, which the dispatch empties before it returns.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "korv/dm.h"
#include "korv/dm/dmtm.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qpl/qplcallsvc.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

namespace {
struct EventRow {
    const char *name;
    int code;
};

#define EV(x) {#x, x}
constexpr EventRow k_events[] = {
    EV(TM_SELECT), EV(TM_PRE_SELECT), EV(TM_POST_SELECT), EV(TM_VIEW), EV(TM_PRE_VIEW), EV(TM_POST_VIEW),
    EV(TM_SAVE), EV(TM_PRE_SAVE), EV(TM_POST_SAVE), EV(TM_CLOSE), EV(TM_PRE_CLOSE), EV(TM_POST_CLOSE),
    EV(TM_NEW), EV(TM_PRE_NEW), EV(TM_POST_NEW), EV(TM_COPY), EV(TM_PRE_COPY), EV(TM_POST_COPY),
    EV(TM_CLEAR), EV(TM_PRE_CLEAR), EV(TM_POST_CLEAR), EV(TM_QUERY), EV(TM_DISCARD), EV(TM_FETCH),
    EV(TM_SAVE_ENDING), EV(TM_DELETE), EV(TM_UPDATE), EV(TM_INSERT), EV(TM_START), EV(TM_CHANGE),
    EV(TM_FINISH), EV(TM_REFRESH), EV(TM_CONTINUE), EV(TM_FORCE_CLOSE), EV(TM_VAL_LINK),
    EV(TM_PRE_VAL_LINK), EV(TM_POST_VAL_LINK), EV(TM_COPY_FOR_UPDATE), EV(TM_PRE_COPY_FOR_UPDATE),
    EV(TM_POST_COPY_FOR_UPDATE), EV(TM_COPY_FOR_VIEW), EV(TM_PRE_COPY_FOR_VIEW), EV(TM_POST_COPY_FOR_VIEW),
    EV(TM_CONTINUE_BOTTOM), EV(TM_CONTINUE_DOWN), EV(TM_CONTINUE_TOP), EV(TM_CONTINUE_UP),
    EV(TM_WALK_DELETE), EV(TM_WALK_INSERT), EV(TM_WALK_SELECT), EV(TM_WALK_UPDATE), EV(TM_RELEASE),
    EV(TM_PRE_RELEASE), EV(TM_POST_RELEASE), EV(TM_TEST_ERROR), EV(TM_TEST_ONE_ROW),
    EV(TM_TEST_SOME_ROWS), EV(TM_NOTE_FAILURE), EV(TM_NOTE_UNSUPPORTED), EV(TM_GET_SEL_CURSOR),
    EV(TM_GIVE_UP_SEL_CURSOR), EV(TM_GET_SAVE_CURSOR), EV(TM_GIVE_UP_SAVE_CURSOR), EV(TM_DELETE_DECLARE),
    EV(TM_INSERT_DECLARE), EV(TM_UPDATE_DECLARE), EV(TM_DELETE_EXEC), EV(TM_INSERT_EXEC),
    EV(TM_UPDATE_EXEC), EV(TM_SEL_GEN), EV(TM_SEL_CHECK), EV(TM_VAL_GEN), EV(TM_VAL_CHECK),
    EV(TM_POST_SAVE1), EV(TM_POST_SAVE2), EV(TM_SAVE_CHECK), EV(TM_SEL_BUILD_PERFORM),
    EV(TM_VAL_BUILD_PERFORM), EV(TM_PREPARE_CONTINUE), EV(TM_SAVE_BEGIN), EV(TM_SAVE_COMMIT),
    EV(TM_SAVE_ROLLBACK), EV(TM_SAVE_SET_MODE), EV(TM_SET_SEL_COUNT_FLAG), EV(TM_SEL_COUNT_CHECK),
    EV(TM_CLEAR_SEL_COUNT_FLAG),
};
#undef EV
constexpr size_t k_event_count = sizeof k_events / sizeof k_events[0];
// An event added to or taken from the table must change this number too, so that the table is not
// altered by accident.
static_assert(k_event_count == 86, "the event table has 86 rows");

/* The table sorted by name, for the binary search. */
const std::array<EventRow, k_event_count> &events_by_name()
{
    static const std::array<EventRow, k_event_count> sorted = [] {
        std::array<EventRow, k_event_count> a;
        std::copy(std::begin(k_events), std::end(k_events), a.begin());
        std::sort(a.begin(), a.end(), [](const EventRow &x, const EventRow &y) { return std::strcmp(x.name, y.name) < 0; });
        return a;
    }();
    return sorted;
}

bool listing() { return dm_tm_listing_sql() != 0; }

// hook_call builds its debugger text from these words and later cuts them off again by their
// length. Any other kind, 0 included, is called the common model.
const char *kind_description(int kind)
{
    switch (kind) {
    case TM_MODEL_IN_USE: return "transaction model";
    case TM_UHOOK_IN_USE: return "hook function";
    default: return "common model";
    }
}

std::string current_tv_name() { return text_attr(TM_TV_NAME); }

/* The five status variables a handler may read. */
bool set_status_vars()
{
    struct Put {
        const char *name;
        int attribute;
        bool text;
    };
    static const Put puts[] = {{"@tm_occ", TM_OCC, false},
                               {"@tm_occ_type", TM_OCC_TYPE, false},
                               {"@tm_pocc", TM_PARENT_OCC, false},
                               {"@tm_sel_cursor", TM_SV_SELECT_CURSOR, true},
                               {"@tm_save_cursor", TM_SAVE_CURSOR, true}};
    for (const Put &p : puts) {
        // A variable that cannot be set ends the loop and fails the call, so hook_call does not
        // run a handler with stale values in the rest.
        int rc = p.text ? dm_status_set_text(p.name, text_attr(p.attribute).c_str())
                        : dm_status_set_int(p.name, attr(p.attribute));
        if (rc) {
            tm_report_number("tmsubs: hook_call", DM_TM_INTERNAL, rc, TM_ERROR);
            sm_tm_command_errset("tmsubs: hook_call", DM_TM_ERR_GENERAL);
            return false;
        }
    }
    return true;
}

/* Runs a handler by name through QPL; answers the QPL failure or 0 and
   sets *result, *integer. */
int call_by_name(const std::string &name, int event, int *result, bool *integer)
{
    char call[TM_NAME_SIZE + 32];
    // The event number goes in backquotes after the name: handler h and event 7 give "h `7` ".
    // snprintf cuts a name that is too long for the buffer.
    std::snprintf(call, sizeof call, "%s `%d` ", name.c_str(), event);
    QPL_VALUE v{};
    // When the call fails, *result and *integer keep what the caller put there. The integer is
    // taken out before the value is freed, and a result of another type counts as 0 with *integer
    // false.
    int rc = qpl_call_for_result(call, &v);
    if (rc == 0) {
        *integer = (v.type & QV_BASIC) == QV_INT;
        *result = *integer ? v.v.integer : 0;
        calc_value_free(&v);
    }
    return rc;
}
} // namespace

// If the text cannot be built, the lack of memory is reported in its place with the same tag and
// severity, so the caller's report does not vanish.
void tm_report_number(const char *tag, int message, int number, int severity)
{
    try {
        const char *m = tm_message_text(message);
        std::string text = std::string(m ? m : "") + " " + std::to_string(number);
        sm_tm_error(tag, text.c_str(), nullptr, severity);
    } catch (const std::bad_alloc &) {
        sm_tm_error(tag, tm_message_text(SM_MALLOC), nullptr, severity);
    }
}

// Looks the name up in the installed prototypes, whose rows may carry an argument list. The name
// "f" matches the rows "f" and "f(i)" but not "fx", because the character after the match must end
// the name. The first match with a function wins; nullptr sends hook_call to QPL.
tm_model_fn tm_resolve_function(const char *name)
{
    if (!name || !*name)
        return nullptr;
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    size_t n = std::strlen(name);
    for (int i = 0; rows && i < count; ++i) {
        const char *r = rows[i].name;
        if (r && rows[i].func && std::strncmp(r, name, n) == 0 && (r[n] == '\0' || r[n] == '('))
            return reinterpret_cast<tm_model_fn>(rows[i].func);
    }
    return nullptr;
}

/* ---- the model-event stack ---- */

extern "C" int sm_tm_push_model_event(int event)
{
    TmState &s = tm_state();
    if (event == 0) {
        sm_tm_msg_count_error("tmsubs: sm_tm_push_model_event", DM_BAD_ARGS, event);
        return -1;
    }
    // A push steps the index down, from 0 to the last slot. When the ring is full, the slot
    // reached holds the oldest event. That one is overwritten, reported as a warning and returned;
    // the newer events stay.
    s.event_index = (s.event_index + TM_EVENT_SLOTS - 1) % TM_EVENT_SLOTS;
    int lost = s.events[s.event_index];
    s.events[s.event_index] = event;
    if (lost) {
        tm_report_number("tmsubs: sm_tm_push_model_event", DM_MAX_DEPTH, lost, TM_WARNING);
        return lost;
    }
    return 0;
}

// An empty stack answers 0, which ends the loop in sm_tm_trans_model. The slot is cleared before
// the index moves on, or a later push would take it for a lost event.
extern "C" int sm_tm_pop_model_event(void)
{
    TmState &s = tm_state();
    int event = s.events[s.event_index];
    s.events[s.event_index] = 0;
    s.event_index = (s.event_index + 1) % TM_EVENT_SLOTS;
    return event;
}

extern "C" void sm_tm_clear_model_events(void)
{
    TmState &s = tm_state();
    std::fill(std::begin(s.events), std::end(s.events), 0);
    s.event_index = 0;
}

// Returns 0 for a null or unknown name, a value the event stack does not accept as an event. The
// binary search relies on the same strcmp order that events_by_name sorts by.
extern "C" int sm_tm_event(const char *name)
{
    if (!name)
        return 0;
    const auto &table = events_by_name();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const EventRow &row, const char *n) { return std::strcmp(row.name, n) < 0; });
    return it != table.end() && std::strcmp(it->name, name) == 0 ? it->code : 0;
}

// A code without a row is written as its decimal number, so the result can go into a message in
// either case. It lies in a scratch buffer; the code here copies it into a std::string at once.
extern "C" char *sm_tm_event_name(int code)
{
    char *out = scratch_buffer();
    for (const EventRow &row : k_events)
        if (row.code == code) {
            std::snprintf(out, SCRATCH_SIZE, "%s", row.name);
            return out;
        }
    std::snprintf(out, SCRATCH_SIZE, "%d", code);
    return out;
}

/* ---- dispatch ---- */

extern "C" void sm_tm_checker(int result)
{
    switch (result) {
    case TM_OK:
        return;
    case TM_PROCEED:
        tm_attr_store_int(TM_HOOK_IN_USE, 0);
        return;
    case TM_CHECK:
        sm_tm_push_model_event(TM_TEST_ERROR);
        return;
    case TM_CHECK_ONE_ROW:
        sm_tm_push_model_event(TM_TEST_ONE_ROW);
        return;
    case TM_CHECK_SOME_ROWS:
        sm_tm_push_model_event(TM_TEST_SOME_ROWS);
        return;
    case TM_UNSUPPORTED:
        sm_tm_push_model_event(TM_NOTE_UNSUPPORTED);
        return;
    case TM_FAILURE:
        sm_tm_push_model_event(TM_NOTE_FAILURE);
        return;
    default:
        // An unknown result is reported and then treated as a failure, so that a handler with a
        // wrong return value does not pass for a successful one.
        tm_report_number("tmsubs: sm_tm_checker", DM_BAD_ARGS, result, TM_ERROR);
        sm_tm_command_emsgset("tmsubs: sm_tm_checker", DM_TM_ERR_ARGS);
        sm_tm_push_model_event(TM_NOTE_FAILURE);
    }
}

void hook_call(int kind, int event)
{
    static const char tag[] = "tmsubs: hook_call";
    // The kind is stored before TM_HOOK is read, which is the only place the handler's name comes
    // from here. Keep this order.
    tm_attr_store_int(TM_HOOK_IN_USE, kind);
    std::string name = text_attr(TM_HOOK);
    // Clearing TM_HOOK_IN_USE tells sm_tm_trans_model to try the next handler. While SQL is being
    // listed, only the common model runs.
    if (name.empty() || (listing() && kind != TM_COMMON_IN_USE)) {
        tm_attr_store_int(TM_HOOK_IN_USE, 0);
        return;
    }
    if (!set_status_vars())
        return;
    TM_TRANSACTION *t = tm_state().current;
    TM_TV_INFO *v = t ? t->cur_tv : nullptr;
    tm_model_fn fn = nullptr;
    // A table view with a model name brings its function along, possibly null; otherwise the name
    // is looked up. The common model falls back to dm_common_model, so it does not reach the call
    // through QPL below.
    if (kind == TM_MODEL_IN_USE)
        fn = v && v->model_name[0] ? v->model_fn : tm_resolve_function(name.c_str());
    else if (kind == TM_UHOOK_IN_USE)
        fn = v ? v->hook_fn : nullptr;
    else if (!(fn = tm_resolve_function(name.c_str())))
        fn = dm_common_model;
    std::string what = std::string(kind_description(kind)) + " " + name + " event " +
                       sm_tm_event_name(event) + " table view " + current_tv_name();
    tm_debugger_text(TM_DBG_ENTER, what);
    if (fn) {
        sm_tm_checker(fn(event));
    } else {
        int result = 0;
        bool integer = false;
        int rc = call_by_name(name, event, &result, &integer);
        if (rc == SM_MALLOC) {
            tm_attr_store_int(TM_HOOK_IN_USE, 0);
            sm_tm_command_emsgset(tag, DM_TM_ERR_MALLOC);
        } else if ((rc == TM_SM_NOFILE || rc == TM_SM_NOFUNC) && (event == TM_START || event == TM_FINISH)) {
            tm_attr_store_int(TM_HOOK_IN_USE, 0);
            const char *m = tm_message_text(kind == TM_UHOOK_IN_USE ? DM_TM_NO_HOOK : DM_TM_NO_MODEL);
            // Cuts the kind off the debugger text, since the message already tells a hook from a
            // model. For "hook function h event ..." the search starts at index 12, finds the
            // space at 13 and keeps " h event ...".
            std::string text = std::string(m ? m : "") + ":" + what.substr(what.find(' ', std::strlen(kind_description(kind)) - 1));
            if (text.size() > 253)
                text.resize(253);
            sm_tm_error(tag, text.c_str(), nullptr, TM_EMSG);
        } else if (rc != 0) {
            tm_attr_store_int(TM_HOOK_IN_USE, 0);
            if (rc != TM_SM_NOFILE && rc != TM_SM_NOFUNC) {
                tm_report_number(tag, DM_TM_GENERAL, rc, TM_ERROR);
                sm_tm_error(tag, tm_message_text(rc), nullptr, TM_EMSG);
            }
        } else if (!integer) {
            // A result that is no integer cannot steer the dispatch. The command fails, and
            // TM_HOOK_IN_USE stays set, so the event is not passed on as if the handler had
            // declined it.
            sm_tm_msg_error(tag, DM_TM_CALL_TYPE);
            sm_tm_command_errset(tag, DM_TM_ERR_GENERAL);
        } else {
            sm_tm_checker(result);
        }
    }
    tm_debugger_text(TM_DBG_EXIT, what);
}

// Runs one request and whatever events its handlers queue, until the stack is empty or the
// transaction is gone. The current transaction is tested in each round because a handler may end
// it. Returns the transaction's status, or 0 if there was none to begin with.
extern "C" int sm_tm_trans_model(int event)
{
    TmState &s = tm_state();
    if (!s.current)
        return 0;
    // TM_CURRENT_REQUEST keeps the original event while queued ones are handled, so messages can
    // still name the request. Resetting TM_PREVIOUS_EVENT keeps the loop check from comparing with
    // an earlier request.
    tm_attr_store_int(TM_CURRENT_REQUEST, event);
    tm_attr_store_int(TM_PREVIOUS_HOOK_IN_USE, 0);
    tm_attr_store_int(TM_PREVIOUS_EVENT, 0);
    // The listing hook gets 1 before the events and 3 after them; in between sm_tm_dbms hands it
    // each statement with 2.
    if (s.listing_hook)
        s.listing_hook(1, nullptr);
    while (event != 0 && s.current) {
        // An event that follows itself directly is reported and not dispatched, which stops a
        // handler that keeps queuing the event it is handling. The next event on the stack is then
        // taken.
        if (event == attr(TM_PREVIOUS_EVENT)) {
            tm_report_number("tmsubs: sm_tm_trans_model", DM_TM_EVENT_LOOP, event, TM_EMSG);
        } else {
            hook_call(TM_UHOOK_IN_USE, event);
            // Start and finish reach all three handlers whatever the earlier ones answer. For
            // other events the first handler that leaves TM_HOOK_IN_USE set ends the round.
            bool all = event == TM_START || event == TM_FINISH;
            if (attr(TM_HOOK_IN_USE) == 0 || all)
                hook_call(TM_MODEL_IN_USE, event);
            if (attr(TM_HOOK_IN_USE) == 0 || all)
                hook_call(TM_COMMON_IN_USE, event);
            // Saved after the handlers have run, so that a queued TM_NOTE_FAILURE finds the event
            // and the handler it is about. The kind is stored two bits up, and
            // sm_tm_failure_message shifts it back.
            tm_attr_store_int(TM_PREVIOUS_HOOK_IN_USE, attr(TM_HOOK_IN_USE) << 2);
            tm_attr_store_int(TM_PREVIOUS_EVENT, event);
        }
        event = sm_tm_pop_model_event();
    }
    if (s.listing_hook)
        s.listing_hook(3, nullptr);
    return attr(TM_STATUS);
}

/* ---- services for handlers ---- */

extern "C" int sm_tm_dbi_checker(int event)
{
    static const char tag[] = "tmsubs: sm_tm_dbi_checker";
    if (listing())
        return 0;
    char buffer[4][256] = {};
    if (sm_n_getfield(buffer[0], "@dmretcode") < 0) {
        sm_tm_command_errset(tag, DM_TM_ERR_GENERAL);
        return -1;
    }
    const char *p = buffer[0];
    int code = *p ? parse_integer(&p, 10) : 0;
    // Running out of rows and reaching the end of a procedure are normal ends of a statement and
    // not errors. The row count is still tested below if the event asks for it.
    if (code == DM_NO_MORE_ROWS || code == DM_END_OF_PROC)
        code = 0;
    if (code == 0) {
        if (event != TM_TEST_ONE_ROW && event != TM_TEST_SOME_ROWS)
            return 0;
        char count[32] = "";
        if (sm_n_getfield(count, "@dmrowcount") < 0) {
            sm_tm_command_errset(tag, DM_TM_ERR_GENERAL);
            return -1;
        }
        // No rows is the same error for both tests. With TM_TEST_ONE_ROW a count of "0" gives
        // DM_TM_ERR_SOME_ROWS, "1" passes and "3" gives DM_TM_ERR_ONE_ROW; with TM_TEST_SOME_ROWS
        // "3" passes.
        if (std::strcmp(count, "0") == 0) {
            sm_tm_command_errset(tag, DM_TM_ERR_SOME_ROWS);
            return -1;
        }
        if (event == TM_TEST_ONE_ROW && std::strcmp(count, "1") != 0) {
            sm_tm_command_errset(tag, DM_TM_ERR_ONE_ROW);
            return -1;
        }
        return 0;
    }
    if (sm_n_getfield(buffer[1], "@dmretmsg") < 0 || sm_n_getfield(buffer[2], "@dmengerrcode") < 0 ||
        sm_n_getfield(buffer[3], "@dmengerrmsg") < 0) {
        sm_tm_command_errset(tag, DM_TM_ERR_GENERAL);
        return -1;
    }
    try {
        const char *m = tm_message_text(DM_TM_DBI_ERROR);
        std::string text = std::string(m ? m : "") + " @dmretcode=" + buffer[0] + ", @dmretmsg=\"" + buffer[1] +
                           "\", @dmengerrcode=" + buffer[2] + ", @dmengerrmsg=\"" + buffer[3] + "\"";
        // The log gets all four values, while the command's message gets only the texts. If those
        // are empty, the null passed on makes sm_tm_command_msgset use the standard text of
        // DM_TM_ERR_DBI.
        sm_tm_error(tag, text.c_str(), nullptr, TM_ERROR);
        /* what the user is told: the database manager's own words */
        std::string told = tm_dm_failure_text();
        sm_tm_command_msgset(tag, DM_TM_ERR_DBI, TM_ERROR, told.empty() ? nullptr : told.c_str());
    } catch (const std::bad_alloc &) {
        sm_tm_command_errset(tag, DM_TM_ERR_MALLOC);
    }
    return -1;
}

// Answers a queued failure event. It names the handler and event that came before, which the
// dispatch has kept in the TM_PREVIOUS attributes. The report is made with the message; the text,
// or else the same message, goes after a prefix into the command's proposed message.
extern "C" int sm_tm_failure_message(int event, const char *tag, const char *text)
{
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    int message = event == TM_NOTE_FAILURE ? DM_TM_HOOK_MODEL_ERROR : DM_TM_UNSUPPORTED;
    int previous = attr(TM_PREVIOUS_HOOK_IN_USE) >> 2;
    const char *description = kind_description(previous);
    std::string hook = text_attr(TM_PREVIOUS_HOOK);
    std::string event_name = sm_tm_event_name(attr(TM_PREVIOUS_EVENT));
    const char *m = tm_message_text(message);
    std::string body = text ? text : (m ? m : "");
    std::string prefix;
    if (tag) {
        std::string t(tag);
        if (t.size() > 252)
            t.resize(252);
        sm_tm_msg_error(t.c_str(), message);
        // The caller's tag becomes the prefix as it stands, so a separator before the text has to
        // be part of the tag.
        prefix = t;
    } else {
        std::string log_tag = std::string("tmsubs: sm_tm_failure_message ") + description + " " + hook + " [" +
                              event_name + "])  ";
        sm_tm_msg_error(log_tag.c_str(), message);
        prefix = std::string(description) + " " + hook + " event " + event_name + ": ";
    }
    std::string whole = prefix + body;
    if (whole.size() > 254)
        whole.resize(254);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, whole.c_str());
    return 0;
}

// Decides who carries out a request for the current table view. TM_PROCEED leaves it to the
// caller's usual processing, 0 means it is settled, and -1 that the function named in the
// properties was missing, failed or returned something other than 0.
extern "C" int sm_tm_handling(int request)
{
    static const char tag[] = "tmsubs: sm_tm_handling";
    if (listing())
        return TM_PROCEED;
    TVIEW_REC *tv = tm_cur_tv_widget();
    EXT_BLOCK **chain = tv ? &tv->h.extensions : nullptr;
    auto handling = [&](int number) { return tm_value_of(TMV_HANDLING, tm_item_text(chain, number, 0)); };
    int choice = 0;
    switch (request) {
    case DM_SEL_FUNC_NAME: case DM_CONTINUE_FUNC_NAME: choice = handling(DM_SELECT_HANDLING); break;
    case DM_INS_FUNC_NAME: choice = handling(DM_INSERT_HANDLING); break;
    case DM_UPD_FUNC_NAME: choice = handling(DM_UPDATE_HANDLING); break;
    case DM_DEL_FUNC_NAME: choice = handling(DM_DELETE_HANDLING); break;
    case DM_SAVE_FUNC_NAME:
        // Saving has no handling property of its own. Its function is called if at least one of
        // insert, update and delete is set to 2; otherwise there is nothing to do.
        for (int n : {DM_INSERT_HANDLING, DM_UPDATE_HANDLING, DM_DELETE_HANDLING})
            if (handling(n) == 2)
                choice = 2;
        if (choice != 2)
            return 0;
        break;
    default:
        break;
    }
    if (choice == 3)
        return 0;
    if (choice != 2)
        return TM_PROCEED;
    const char *name = tm_item_text(chain, request, 0);
    int message = 0, value = 0;
    std::string message_text;
    if (!name || !*name) {
        // The continue and save functions are optional. For the other requests a handling of 2
        // without a function name is an error.
        if (request == DM_CONTINUE_FUNC_NAME || request == DM_SAVE_FUNC_NAME)
            return 0;
        message = DM_NO_NAME;
        name = "";
    } else {
        int result = 0;
        bool integer = false;
        std::string call = std::string(name) + " ";
        QPL_VALUE v{};
        int rc = qpl_call_for_result(call.c_str(), &v);
        if (rc == 0) {
            integer = (v.type & QV_BASIC) == QV_INT;
            result = integer ? v.v.integer : 0;
            calc_value_free(&v);
        }
        if (rc == SM_MALLOC)
            message = SM_MALLOC;
        else if (rc == TM_SM_NOFILE || rc == TM_SM_NOFUNC)
            message = TM_SM_NOFUNC;
        else if (rc != 0) {
            message = DM_TM_INTERNAL;
            value = rc;
        } else if (!integer)
            message = DM_TM_CALL_TYPE2;
        else if (result == 0)
            return 0;
        else {
            // The function's own result is proposed as the command's status, and it appears as the
            // number in the message below.
            sm_tm_iset(TM_PROPOSE_STATUS, result);
            message = DM_TM_INVOKE_ERROR;
            value = result;
        }
    }
    try {
        const char *m = tm_message_text(message);
        const char *format = tm_message_text(DM_TM_INVOKED_MSG);
        // This text stands in when the catalogue has none. A catalogue text must take the same
        // arguments in the same order: function, message, number, request and table view.
        if (!format)
            format = "Invoked function %s %s %0d for request %s, table view %s";
        std::string request_name = sm_tm_event_name(attr(TM_CURRENT_REQUEST));
        std::string tv_name = current_tv_name();
        char text[512];
        std::snprintf(text, sizeof text, format, name, m ? m : "", value, request_name.c_str(), tv_name.c_str());
        sm_tm_error(tag, text, nullptr, TM_EMSG);
    } catch (const std::bad_alloc &) {
    }
    return -1;
}

int tm_fetch_directions()
{
    TVIEW_REC *tv = tm_cur_tv_widget();
    if (!tv)
        return 0;
    int d = tm_value_of(TMV_FETCH_DIRECTIONS, tm_item_text(&tv->h.extensions, DM_FETCH_DIRECTIONS, 0));
    // A table view that states no directions takes those of its owner. Only the direct owner is
    // asked, so the result can still be 0.
    if (d == 0 && tv->h.owner)
        d = tm_value_of(TMV_FETCH_DIRECTIONS, tm_item_text(&tv->h.owner->h.extensions, DM_FETCH_DIRECTIONS, 0));
    return d;
}

extern "C" int sm_tm_synchronization(int flag)
{
    tm_state().synchronization = flag != 0;
    return tm_state().synchronization;
}

extern "C" int tm_set_update_pkey(int flag)
{
    tm_state().update_pkey = flag != 0;
    return tm_state().update_pkey;
}

extern "C" int sm_tm_update_pkey(void) { return tm_state().update_pkey; }

// Listing mode is on exactly while a listing hook is installed. The handlers and sm_tm_dbi_checker
// ask here before they act.
extern "C" int dm_tm_listing_sql(void) { return tm_state().listing_hook ? 1 : 0; }

extern "C" int sm_tm_dbms(const char *text)
{
    TmState &s = tm_state();
    if (s.listing_hook)
        return s.listing_hook(2, text);
    /* The generated texts write bind markers as "::name". Colon expansion
       would reduce them, but it would also paste the contents of any field
       a property text names with one colon into the statement; so the
       markers are reduced here and the text runs unexpanded. */
    std::string reduced;
    char quote = 0;
    // Keeps track of quotes so that only markers outside literals are reduced: a = ::x and b =
    // '::y' becomes a = :x and b = '::y'. A doubled quote inside a literal closes and reopens it,
    // which leaves the state right.
    for (const char *p = text ? text : ""; *p; ++p) {
        if (quote) {
            quote = *p == quote ? 0 : quote;
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (p[0] == ':' && p[1] == ':') {
            // Steps over the first colon; the line after the branches then copies the second one.
            ++p;
        }
        reduced += *p;
    }
    return dm_dbms_noexp(reduced.c_str());
}
