/*
 * settings.cpp - the statements that name result variables and handlers:
 * RETVAR, ERROR, WARN, RETURN, COUNT, SERIAL, ERROR_CONTINUE, ONERROR,
 * ONENTRY and ONEXIT; and the clearing of the named variables that every
 * statement starts with.
 */
#include "statusvars.h"
#include "dmtext.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"

namespace {
// The numbers are the kinds stored in the handler. The lookup in dm_handler_setting passes the
// table's size as a plain 4, so a new word needs that changed too.
const DM_WORD k_handler_kinds[] = {{"CALL", HK_CALL}, {"CONTINUE", HK_CONTINUE}, {"QPL", HK_QPL}, {"STOP", HK_STOP}};
constexpr int LIST_CONTROL = 17;
constexpr size_t HANDLER_TEXT_MAX = 255;

// Trims blanks and tabs at both ends, and newlines at the end, before cutting to the limit.
std::string rest_of(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string text(p);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.pop_back();
    return text.substr(0, HANDLER_TEXT_MAX);
}

int dm_handler_setting(DmHandler &h, const char *text)
{
    const char *p = text;
    // An empty text removes the handler. The kind alone decides that, so the old text and entry
    // may stay behind unused.
    if (dm_at_end(p)) {
        h.kind = HK_STOP;
        return 0;
    }
    int kind = dm_keyword_lookup(&p, k_handler_kinds, 4);
    if (kind < 0)
        return DM_BAD_ARGS;
    if (kind == HK_CALL) {
        // The name is read just for the lookup. The whole text, arguments included, is kept
        // because dm_handler_run puts its own arguments after it.
        std::string call = rest_of(p);
        const char *name_end = call.c_str();
        std::string name = dm_name_read(&name_end, 255);
        const FNC_ENTRY *entry = dm_cells().func_lookup ? dm_cells().func_lookup(LIST_CONTROL, name.c_str()) : nullptr;
        /* No handler is made from a function that is not installed. */
        if (!entry || !entry->func)
            return DM_BAD_ARGS;
        h.entry = *entry;
        h.text = call;
    } else if (kind == HK_QPL) {
        h.text = rest_of(p);
    }
    // Set last, after every check, so a refused setting leaves the previous handler working as it
    // was.
    h.kind = kind;
    return 0;
}

/* One or two names; an empty text clears them. */
int names_setting(std::string &first, std::string *second, const char *text)
{
    // Cleared before reading, so a text without a usable name also leaves the variables unset.
    first.clear();
    if (second)
        second->clear();
    const char *p = text;
    if (dm_at_end(p))
        return 0;
    first = dm_name_read(&p, DM_STMT_NAME_MAX);
    if (first.empty())
        return DM_BAD_ARGS;
    // The second name is optional: without it the code is still stored, and dm_var_store skips the
    // empty name for the message.
    if (second && !dm_at_end(p))
        *second = dm_name_read(&p, DM_STMT_NAME_MAX);
    return 0;
}
} // namespace

int dm_stmt_setting(int setting, const char *text)
{
    DmOutcome &o = dm_outcome();
    DM_ENGINE *e = dm_current();
    int answer = 0;
    switch (setting) {
    case SET_ERROR_CONTINUE:
        // Has the effect of ONERROR CONTINUE but takes no text. Like the handler settings below,
        // it returns at once and skips the status reset at the end.
        o.onerror.kind = HK_CONTINUE;
        return 0;
    case SET_ONERROR:
        return dm_handler_setting(o.onerror, text);
    case SET_ONENTRY:
        return dm_handler_setting(o.onentry, text);
    case SET_ONEXIT:
        return dm_handler_setting(o.onexit, text);
    case SET_RETVAR:
        answer = names_setting(o.retvar, &o.retmsg, text);
        break;
    case SET_ERROR:
        answer = names_setting(o.error, &o.errmsg, text);
        // Fits the number of errors kept to the variable: with 10 occurrences, the eleventh error
        // goes back to the first. If the variable cannot be resolved, or no engine is current, no
        // limit changes.
        if (answer == 0 && e && !o.error.empty() && dm_var_occurrences(o.error) > 0)
            e->err_max = dm_var_occurrences(o.error);
        break;
    case SET_WARN:
        answer = names_setting(o.warn, &o.warnmsg, text);
        // Sets the warning limit in the same way. It matters for engines that report codes; those
        // with warning flags use eight fixed occurrences.
        if (answer == 0 && e && !o.warn.empty() && dm_var_occurrences(o.warn) > 0)
            e->warn_max = dm_var_occurrences(o.warn);
        break;
    case SET_RETURN:
        answer = names_setting(o.ret, nullptr, text);
        break;
    case SET_COUNT:
        answer = names_setting(o.count, nullptr, text);
        break;
    case SET_SERIAL:
        answer = names_setting(o.serial, nullptr, text);
        break;
    default:
        return DM_BAD_CMD;
    }
    if (answer == 0)
        dm_stmt_status_reset();
    return answer;
}

void dm_named_vars_reset()
{
    DmOutcome &o = dm_outcome();
    DM_ENGINE *e = dm_current();
    // Names that were not set are empty, and dm_var_store passes over them, so none is tested
    // here.
    dm_var_store(o.retvar, 1, "0");
    dm_var_store(o.retmsg, 1, "");
    dm_var_store(o.count, 1, "0");
    dm_var_store(o.serial, 1, "0");
    dm_var_store(o.ret, 1, "");
    // Every occurrence is cleared, because one statement can record several errors.
    for (int occ = 1, n = dm_var_occurrences(o.error); occ <= n; ++occ)
        dm_var_store(o.error, occ, "0");
    for (int occ = 1, n = dm_var_occurrences(o.errmsg); occ <= n; ++occ)
        dm_var_store(o.errmsg, occ, "");
    // With warning flags an occurrence holds W or nothing, so its cleared state is empty. Without
    // them it holds a code, and 0 means none.
    bool flags = e && (e->features & DM_FEAT_WARN_FLAGS);
    for (int occ = 1, n = dm_var_occurrences(o.warn); occ <= n; ++occ)
        dm_var_store(o.warn, occ, flags ? "" : "0");
    for (int occ = 1, n = dm_var_occurrences(o.warnmsg); occ <= n; ++occ)
        dm_var_store(o.warnmsg, occ, "");
}
