/*
 * appinstall.cpp - the application's function lists: placeholders in the
 * object lists, the prototyped functions and the key-change hook.
 */
#include "appstate.h"
#include "korv/foundation/installed.h"

namespace {

enum { LIST_FIELD = 15, LIST_SCREEN = 16, LIST_CONTROL = 17, LIST_GROUP = 19, LIST_GRID = 29, LIST_CARD = 30 };
enum { SLOT_KEY_CHANGE = 5 };
// CALL_TEXT is added only for the functions installed with a text result; the integer ones carry
// CALL_PROTO alone.
enum : unsigned char { RESULT_NONE = 0, RESULT_INT = CALL_PROTO, RESULT_TEXT = CALL_PROTO | CALL_TEXT };

int placeholder() { return 0; }
int placeholder_int(int) { return 0; }

// The cast drops the parameter types, so the compiler no longer checks a function against its row:
// the prototype string and result flag must be kept in step by hand.
template <typename F> sm_func_t fn(F f) { return reinterpret_cast<sm_func_t>(f); }

// The const_cast only fits the field's type; the names passed in are string literals and must not
// be written through it.
FNC_ENTRY row(const char *name, sm_func_t f, unsigned char flags)
{
    return FNC_ENTRY{const_cast<char *>(name), f, 0, flags, 0, 0};
}

} // namespace

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
AppFuncState &app_state()
{
    static AppFuncState s;
    return s;
}

// Hands out the state's own cells, not a copy: listDirectory returns 0 as long as put_occurrence
// is unset here.
AppFuncCells &app_func_cells() { return app_state().cells; }

void app_functions_install()
{
    AppFuncState &s = app_state();
    // Later calls change nothing until app_functions_reset clears the flag.
    if (s.installed)
        return;
    s.installed = 1;
    static const struct {
        int list;
        const char *name;
    } placeholders[] = {{LIST_SCREEN, "sdummy"}, {LIST_GROUP, "gdummy"}, {LIST_FIELD, "fdummy"},
                        {LIST_CARD, "cddummy"},  {LIST_GRID, "grdummy"},  {LIST_CONTROL, "cdummy"}};
    for (const auto &p : placeholders) {
        FNC_ENTRY r = row(p.name, fn(placeholder), RESULT_NONE);
        // Set anew on each pass because sm_install gets its address.
        int count = 1;
        sm_install(p.list, &r, &count);
    }
    /* listDirectory answers whether the listing completed, so its result is
     * an integer like the others'. */
    FNC_ENTRY rows[] = {
        row("mkdirs(s)", fn(mkdirs), RESULT_INT),
        row("wtk_rmdir(s)", fn(wtk_rmdir), RESULT_INT),
        row("splitTif(s,s)", fn(splitTif), RESULT_INT),
        row("findExecutable(s)", fn(findExecutable), RESULT_TEXT),
        row("getEnvVar(s)", fn(getEnvVar), RESULT_TEXT),
        row("getIniVar(s)", fn(getIniVar), RESULT_TEXT),
        row("setIniVar(s,s,s)", fn(setIniVar), RESULT_INT),
        row("listDirectory(s,s)", fn(listDirectory), RESULT_INT),
        row("getODBCDataSourceNames(s,s)", fn(getODBCDataSourceNames), RESULT_INT),
        row("get_current_key()", fn(get_current_key), RESULT_INT),
        row("wtk_CreateProcess(s,s)", fn(wtk_CreateProcess), RESULT_INT),
        row("int_to_ascii(i)", fn(int_to_ascii), RESULT_TEXT),
        row("wtk_WinHelp(s)", fn(wtk_WinHelp), RESULT_TEXT),
        row("modulus(i,i)", fn(modulus), RESULT_INT),
        row("pdummy(i)", fn(placeholder_int), RESULT_INT),
    };
    // Taken from the array, 15 rows at present, so a new row needs no change here.
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
    FNC_ENTRY hook = row("app_key_change_hook", fn(app_key_change_hook), RESULT_NONE);
    // The variable still served the prototype rows; the hook is a single entry.
    count = 1;
    sm_install(SLOT_KEY_CHANGE, &hook, &count);
}

// Clears the result buffers, the last key and the cells along with the flag, but takes nothing out
// of the function lists.
void app_functions_reset() { app_state() = AppFuncState{}; }
