/*
 * keyhook.cpp - the application's key-change hook: remembers the key and,
 * in a "PELOR" widget, hands each key to the QPL procedure key_intercept.
 * The quote-like characters are refused there only: everywhere else they
 * are ordinary text (O'Brien, 50%).
 */
#include <cstring>
#include <string>

#include "appstate.h"

namespace {

enum { KEY_BKSP = 264, KEY_LARR = 280, KEY_RARR = 281, KEY_DARR = 282, KEY_UARR = 283, KEY_FIRST_LOGICAL = 128 };
enum { PROP_NAME = 1, LOWER_CLASS = 2 };
const char CURRENT_WIDGET[] = "@screen('@current')!@widget('@current')";
const char INTERCEPT_WIDGET[] = "PELOR";

bool intercepted_key(int key)
{
    return key == KEY_BKSP || key == KEY_LARR || key == KEY_RARR || key == KEY_DARR || key == KEY_UARR;
}

/* A character inside a quoted argument of the call text: a backslash would
 * escape the closing quote and a colon would start a colon expansion, so
 * both are doubled. */
std::string quoted_char(char c)
{
    if (c == '\\')
        return "\\\\";
    if (c == ':')
        return "::";
    return std::string(1, c);
}

char upper_of(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

} // namespace

int app_key_change_hook(int key)
{
    AppFuncState &s = app_state();
    s.current_key = key;
    if (key >= KEY_FIRST_LOGICAL && !intercepted_key(key))
        return key;
    /* A NUL has no character to pass on. */
    if (key == 0 || !s.cells.prop_text || !s.cells.qpl_call)
        return key;
    const char *name = s.cells.prop_text(CURRENT_WIDGET, PROP_NAME);
    if (!name || std::strcmp(name, INTERCEPT_WIDGET) != 0)
        return key;
    /* They would end the quoted argument of the call text: refused, with
       the bell, rather than dropped unseen. */
    if (key == '"' || key == '%' || key == '\'') {
        if (s.cells.bell)
            s.cells.bell();
        return 0;
    }
    std::string call;
    if (intercepted_key(key)) {
        call = "key_intercept(0, '" + std::to_string(key) + "', 0, ' ')";
    } else {
        unsigned char c = static_cast<unsigned char>(key);
        int lower = c >= 'a' && c <= 'z' ? LOWER_CLASS : 0;
        call = "key_intercept(1, '" + quoted_char(static_cast<char>(c)) + "', " + std::to_string(lower) + ", '" +
               quoted_char(upper_of(c)) + "')";
    }
    s.cells.qpl_call(call.c_str());
    return key;
}
