/*
 * setup.cpp - the tables of setup variables, string options and start-up
 * settings, the installation directory, the user name and name lists.
 */
#include "setupint.h"

#include <cstring>
#include <initializer_list>

#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osenv.h"
#include "setupstate.h"
#include "korv/foundation/smmem.h"

namespace {
// Holds setup variables, string options and start-up rows as owned copies in one shared state.
// Start-up values are first collected in rows, and startup_settings_apply then moves them into the
// variables and options. The tables are read by position, so their order must follow the SI_, SO_
// and SET_ numbers. The installation directory and user name are worked out on first request and
// remembered, so rows and environment have to be filled before that.
const char *const var_names[SETUP_VAR_COUNT] = {
    "SMSETUP",  "SMTERM",   "SMMSGS",   "SMKEY",    "SMVIDEO",  "SMFLIBS",  "SMDICNAME", "SMINICTRL",
    "SMININAMES", "SMUNITS", "SMSMMSGS", "SMFMMSGS", "SMQMMSGS", "SMQXMSGS", "SMUTMSGS", "SMDMMSGS",
    "SMTPMSGS", "SMTPQIF",  "SMCOLMAP", "SMxxxxxx", "SMREM",    "SMINITQPL",
};

// The null entries, 7 and 14, are options without a variable name, so users of soption_var_name
// must expect null.
const char *const soption_names[SOPTION_COUNT] = {
    "SMFEXTENSION", "SMLPRINT",      "SMPATH",        "SMEDITOR",      "SMLDBLIBNAME",     "SMLDBNAME",
    "SMVIEWER",     nullptr,         "SMTPMONLIST",   "SMTPCLIPFILE",  "SMREXTENSION",     "SMRBHOST",
    "SMRBPORT",     "SMRBCONFIG",    nullptr,         "SMJAVAFACTORY", "SMJAVAEDITOR",     "SMJAVALIBRARY",
    "SMJAVACOMPILE", "SMCOMPONENTPREFIX", "SMIBMVJAVA", "SMTPINIT",     "SMIBMWSADMIN",
};

enum Target { TO_NONE, TO_SOPTION, TO_VAR };
// index counts in the variables or in the options, depending on target. A TO_NONE row is never
// moved; smbase_get and user_name_get read theirs straight from the row.
struct RowSpec {
    const char *key;
    Target target;
    int index;
    bool from_settings;
};
// The last row has no key and only fills the table up to STARTUP_ROWS; loops over the keys must
// skip it.
const RowSpec row_specs[STARTUP_ROWS] = {
    {"SMBASE", TO_NONE, 0, true},          {"SMTERM", TO_VAR, SI_TERM, true},
    {"SMPATH", TO_SOPTION, SO_PATH, true}, {"SMVARS", TO_NONE, 0, true},
    {"SMUSER", TO_NONE, 0, true},          {"SMFLIBS", TO_VAR, SI_FLIBS, true},
    {"SMDICNAME", TO_VAR, SI_DICNAME, true}, {"SMRBHOST", TO_SOPTION, SO_RBHOST, true},
    {"SMRBPORT", TO_SOPTION, SO_RBPORT, true}, {"SMINITQPL", TO_VAR, SI_QPLMODS, false},
    {"SMRBCONFIG", TO_SOPTION, SO_RBCONFIG, true}, {"SMTPQIF", TO_VAR, SI_TPQIF, true},
    {"SMMSGS", TO_VAR, SI_MSGS, false},    {"SMSMMSGS", TO_VAR, SI_SMMSGS, false},
    {"SMFMMSGS", TO_VAR, SI_FMMSGS, false}, {"SMQMMSGS", TO_VAR, SI_QMMSGS, false},
    {"SMQXMSGS", TO_VAR, SI_QXMSGS, false}, {"SMUTMSGS", TO_VAR, SI_UTMSGS, false},
    {"SMDMMSGS", TO_VAR, SI_DMMSGS, false}, {"SMTPMSGS", TO_VAR, SI_TPMSGS, false},
    {"SMTPINIT", TO_SOPTION, SO_TPINIT, false}, {nullptr, TO_NONE, 0, false},
};

/* A copy of a text followed by two NULs. */
char *multi_from_text(const char *text)
{
    // "ab" takes 4 bytes. The second NUL lets the copy serve both as a plain string and as a
    // multi-string of one entry, whichever target it is moved to.
    size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(sm_fmalloc(n + 2));
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = copy[n + 1] = '\0';
    }
    return copy;
}
} // namespace

SetupState &setup_state()
{
    static SetupState s;
    return s;
}

// Steps over one string at a time until it meets the empty one. For "ab", "c" and the closing
// empty string it advances 3 and 2, then adds 1, giving 6. A value lacking the closing empty
// string would be read past its end.
size_t multi_string_size(const char *value)
{
    if (!value)
        return 0;
    const char *p = value;
    while (*p)
        p += std::strlen(p) + 1;
    return static_cast<size_t>(p - value) + 1;
}

const char *setup_var(int index)
{
    return index >= 0 && index < SETUP_VAR_COUNT ? setup_state().vars[index] : nullptr;
}

// The copy is complete before the old value is freed, so failure keeps the old value and multi may
// even be the variable's current text. A bad index gives -1.
int setup_var_store(int index, const char *multi)
{
    if (index < 0 || index >= SETUP_VAR_COUNT)
        return -1;
    char *copy = nullptr;
    if (multi) {
        size_t n = multi_string_size(multi);
        /* A lone empty string still needs its second NUL. */
        copy = static_cast<char *>(sm_fmalloc(n < 2 ? 2 : n));
        if (!copy)
            return -6;
        std::memcpy(copy, multi, n);
        if (n < 2)
            copy[1] = '\0';
    }
    char *&slot = setup_state().vars[index];
    sm_ffree(slot);
    slot = copy;
    return 0;
}

const char *setup_var_name(int index)
{
    return index >= 0 && index < SETUP_VAR_COUNT ? var_names[index] : nullptr;
}

const char *soption_get(int index)
{
    return index >= 0 && index < SOPTION_COUNT ? setup_state().soptions[index] : nullptr;
}

const char *soption_var_name(int index)
{
    return index >= 0 && index < SOPTION_COUNT ? soption_names[index] : nullptr;
}

// Returns the former value in the scratch buffer, cut to fit, or an empty string if the option was
// unset. Null is left for a bad index or a failed copy, and in the latter case the option ends up
// unset. A null or empty value unsets it on purpose.
extern "C" char *sm_soption(int index, const char *value)
{
    if (index < 0 || index >= SOPTION_COUNT)
        return nullptr;
    char *&slot = setup_state().soptions[index];
    char *old = scratch_buffer();
    old[0] = '\0';
    if (slot) {
        std::strncpy(old, slot, SCRATCH_SIZE - 1);
        old[SCRATCH_SIZE - 1] = '\0';
    }
    char *copy = nullptr;
    bool failed = false;
    if (value && *value) {
        copy = sm_strdup(value);
        failed = !copy;
    }
    // Comes after the copying, since value may be the text held in this slot.
    sm_ffree(slot);
    slot = copy;
    return failed ? nullptr : old;
}

const char *startup_setting_key(int row) { return row >= 0 && row < STARTUP_ROWS ? row_specs[row].key : nullptr; }

bool startup_setting_filled_by_settings(int row) { return row >= 0 && row < STARTUP_ROWS && row_specs[row].from_settings; }

// Stores the value as a multi-string, or empties the row for null. If memory runs out, the row
// keeps what it had.
int startup_setting_set(int row, const char *value)
{
    if (row < 0 || row >= STARTUP_ROWS)
        return -1;
    char *copy = nullptr;
    if (value) {
        copy = multi_from_text(value);
        if (!copy)
            return -1;
    }
    char *&slot = setup_state().rows[row];
    sm_ffree(slot);
    slot = copy;
    return 0;
}

const char *startup_setting_get(int row) { return row >= 0 && row < STARTUP_ROWS ? setup_state().rows[row] : nullptr; }

int startup_settings_apply()
{
    SetupState &s = setup_state();
    for (int row = 0; row < STARTUP_ROWS; ++row) {
        const RowSpec &spec = row_specs[row];
        // An empty row leaves its target alone, so values set earlier by other means survive.
        if (!s.rows[row] || spec.target == TO_NONE)
            continue;
        if (spec.target == TO_VAR) {
            sm_ffree(s.vars[spec.index]);
            s.vars[spec.index] = s.rows[row];
        } else {
            sm_ffree(s.soptions[spec.index]);
            s.soptions[spec.index] = s.rows[row];
        }
        // The pointer itself was moved, so the row must let go of it; otherwise two owners would
        // free the same text.
        s.rows[row] = nullptr;
    }
    return 0;
}

// The first answer is kept, so later changes to the row or to SMBASE have no effect until
// setup_reset. The row comes before the environment.
const char *smbase_get()
{
    SetupState &s = setup_state();
    if (!s.smbase) {
        const char *row = s.rows[SET_SMBASE];
        const char *found = row ? row : os_getenv("SMBASE");
        s.smbase = sm_strdup(found ? found : SMBASE_DEFAULT);
        // Nothing has been remembered in this case, so the next call tries again.
        if (!s.smbase)
            return SMBASE_DEFAULT;
    }
    return s.smbase;
}

void setup_values_release()
{
    SetupState &s = setup_state();
    for (int i = 0; i < SETUP_VAR_COUNT; ++i) {
        // These two variables outlive the release and keep their values.
        if (i == SI_TPQIF || i == SI_QPLMODS)
            continue;
        sm_ffree(s.vars[i]);
        s.vars[i] = nullptr;
    }
    s.prompted = 0;
}

const char *env_lookup(const char *name) { return os_getenv(name); }

const char *user_name_get()
{
    SetupState &s = setup_state();
    if (s.user_name[0])
        return s.user_name;
    const char *found = s.rows[SET_SMUSER];
    // Takes the first non-empty value, starting with the row. If the row is empty and LOGNAME is
    // set, USER is not asked.
    for (const char *var : {"SMUSER", "LOGNAME", "USER", "USERNAME"}) {
        if (found && *found)
            break;
        found = os_getenv(var);
    }
    if (found && *found) {
        // Only the first 8 characters are kept: "operator12" becomes "operator". strncpy adds no
        // NUL when it cuts, hence the next line.
        std::strncpy(s.user_name, found, USER_NAME_MAX);
        s.user_name[USER_NAME_MAX] = '\0';
        return s.user_name;
    }
    if (os_user_name(s.user_name, sizeof s.user_name) != 0 || !s.user_name[0]) {
        // An empty buffer means not yet known, so clearing it makes the next call search again.
        s.user_name[0] = '\0';
        return nullptr;
    }
    return s.user_name;
}

namespace {
bool separator(char c) { return c == '|' || c == ';'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

// Moves the cursor to the next name and returns its length, without ending it in the text. For " a
// b ; c" it stops at the a and returns 3, as inner blanks belong to the name. Runs of separators
// are skipped, so 0 means the end of the list. The caller must step past the name before calling
// again.
int name_list_next(const char **cursor)
{
    const char *p = *cursor;
    while (*p && (separator(*p) || blank(*p)))
        ++p;
    *cursor = p;
    const char *end = p;
    while (*end && !separator(*end))
        ++end;
    while (end > p && blank(end[-1]))
        --end;
    return static_cast<int>(end - p);
}

// Visits all names even after a nonzero answer and returns the last such answer: 0, 3, 0 gives 3.
int name_list_each(char *list, name_list_fn fn, void *user)
{
    int result = 0;
    if (!list)
        return 0;
    const char *cursor = list;
    for (;;) {
        int n = name_list_next(&cursor);
        if (n == 0)
            break;
        char *name = const_cast<char *>(cursor);
        char saved = name[n];
        // Ends the name inside the list itself, so the list must be writable and fn must copy a
        // name it wants to keep. The character is restored right after the call.
        name[n] = '\0';
        int r = fn(name, user);
        name[n] = saved;
        if (r != 0)
            result = r;
        cursor = name + n;
    }
    return result;
}

char *terminal_name() { return setup_state().terminal; }
int terminal_prompted() { return setup_state().prompted; }

// Answers 1 only if the option is 1 and the hook, when there is one, answers 0.
int pi_close_check()
{
    if (option_value(CLOSELAST_OPT) != 1)
        return 0;
    ws_hook_fn hook = foundation_cells().ws_hook;
    return !hook || hook(WSR_CLOSE_CHECK, 0, nullptr) == 0 ? 1 : 0;
}

void setup_reset()
{
    SetupState &s = setup_state();
    for (char *&v : s.vars)
        sm_ffree(v);
    for (char *&v : s.soptions)
        sm_ffree(v);
    for (char *&v : s.rows)
        sm_ffree(v);
    sm_ffree(s.smbase);
    // Also blanks the remembered user and terminal names, so they are worked out anew.
    s = SetupState{};
}
