/*
 * wopen.cpp - the options recorded for the next window open, and opening a
 * window from a text: an optional position list "(line, column, rows,
 * columns, offset line, offset column)" before the screen name. A list
 * that does not parse is part of the name.
 */
#include "korv/winstack/wopen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/display/display.h"
#include "korv/display/winops.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"

namespace {
// Keeps the options for the next window open in window_state().pending and opens a window from a
// text. The small setters and getters work on that shared record. sm_window_open_spec parses the
// text, turns relative positions into absolute ones, records the viewport and then calls the open
// routine for the mode, so the viewport has to be set before that call.
enum { ITEMS = 6, NAME_MAX = 255, REF_MAX = 64 };

PENDING_OPEN &pending() { return window_state().pending; }

struct Item {
    bool present = false;
    int sign = 0; /* -1, 0 or +1 */
    int value = 0;
};

const char *skip(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

/* Parses the list at p (just after "("); false when it is no list. */
bool parse_list(const char *&p, Item items[ITEMS])
{
    for (int n = 0;; ++n) {
        p = skip(p);
        if (*p == ')' && n == 0) {
            ++p;
            return true;
        }
        // Reached with n at 6 only after a sixth comma, so a seventh item makes the whole list
        // invalid.
        if (n >= ITEMS)
            return false;
        Item &it = items[n];
        if (*p == '+' || *p == '-')
            it.sign = *p++ == '+' ? 1 : -1;
        p = skip(p);
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            it.value = static_cast<int>(std::strtol(p, const_cast<char **>(&p), 10));
        } else {
            std::string ref;
            // Anything but a digit starts a field reference, whose current value becomes the
            // number. A name longer than REF_MAX stops early, and the character left over then
            // fails the comma test below.
            while (*p && *p != ',' && *p != ')' && *p != ' ' && ref.size() < REF_MAX)
                ref += *p++;
            if (ref.empty() || !sm_i_fptr(ref.c_str(), 0))
                return false;
            it.value = sm_n_intval(ref.c_str());
        }
        it.present = true;
        p = skip(p);
        if (*p == ')') {
            ++p;
            return true;
        }
        if (*p != ',')
            return false;
        ++p;
    }
}

// Origins count from 0 and the result from 1: origin 4 with "+3" gives 4 + 1 + 3 = 8, and "-10"
// gives -5, raised to 1. An unsigned value passes through without clamping.
int relative(const Item &it, int origin, int limit)
{
    if (!it.sign)
        return it.value;
    // std::clamp needs its upper bound to be no less than its lower one, hence the max.
    return std::clamp(origin + 1 + it.sign * it.value, 1, std::max(limit, 1));
}
} // namespace

void wopen_opts_clear_sibling() { pending().sibling = 0; }
int wopen_opts_sibling_get() { return pending().sibling; }
extern "C" int sm_setsibling(void) { return pending().sibling = 1; }
void wopen_opts_set_flag() { pending().post_back = 1; }
void wopen_opts_clear_flag() { pending().post_back = 0; }
int wopen_opts_flag_get() { return pending().post_back; }
void wopen_opts_set_defer() { pending().defer_entry = 1; }
void wopen_opts_clear_defer() { pending().defer_entry = 0; }

// Each value is kept in one byte, so only 0 to 255 come back unchanged.
void wopen_opts_set_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column)
{
    PENDING_OPEN &p = pending();
    p.viewport_pending = 1;
    int values[] = {line, column, rows, columns, offset_line, offset_column};
    for (size_t i = 0; i < std::size(values); ++i)
        p.viewport[i] = static_cast<uint8_t>(values[i]);
}

void wopen_opts_clear_viewport() { pending().viewport_pending = 0; }

// Answers null unless a viewport is pending, even when other options are set.
const PENDING_OPEN *wopen_opts_get() { return pending().viewport_pending ? &pending() : nullptr; }

int sm_window_open_spec(const char *text, int mode)
{
    const char *p = skip(text ? text : "");
    Item items[ITEMS];
    const char *name = p;
    if (*p == '(') {
        const char *q = p + 1;
        if (parse_list(q, items))
            name = skip(q);
        else
            std::fill(std::begin(items), std::end(items), Item{});
    }
    std::string screen(name, strnlen(name, NAME_MAX));
    while (!screen.empty() && (screen.back() == ' ' || screen.back() == '\t'))
        screen.pop_back();
    SCREEN_REC *cur = stack_top();
    int line_limit = ws_hook_on() ? 254 : option_value(SMSGPOS_OPT);
    int column_limit = ws_hook_on() ? 254 : display_columns();
    int line = relative(items[0], cur ? cur->origin_line : 0, line_limit);
    int column = relative(items[1], cur ? cur->origin_column : 0, column_limit);
    int rest[4];
    // Sizes and offsets have no origin to be relative to, so a minus sign gives 0 and a plus sign
    // changes nothing.
    for (int i = 2; i < ITEMS; ++i)
        rest[i - 2] = items[i].present && items[i].sign >= 0 ? items[i].value : 0;
    if (screen.empty())
        return -1;
    int r;
    // A position needs both line and column; with "(5)name" the list is dropped from the name, but
    // the window opens as if no place was given.
    if (items[0].present && items[1].present) {
        // Back to counting from 0; a given 0 stays 0.
        line = line > 0 ? line - 1 : 0;
        column = column > 0 ? column - 1 : 0;
        wopen_opts_set_viewport(line, column, rest[0], rest[1], rest[2], rest[3]);
        r = mode == WOPEN_FORM ? sm_r_form(screen.c_str()) : sm_r_window(screen.c_str(), line, column);
    } else {
        r = mode == WOPEN_FORM ? sm_r_form(screen.c_str()) : sm_r_at_cur(screen.c_str());
    }
    // A failed open must not leave its sibling mark and viewport for the next one.
    if (r != 0) {
        wopen_opts_clear_sibling();
        wopen_opts_clear_viewport();
    }
    return r;
}

extern "C" int sm_window_open_hooked(const char *text)
{
    if (hook_fn hook = model().exec_service_hook)
        return hook(EXEC_WINDOW_OPEN, const_cast<char *>(text));
    return sm_window_open_spec(text, WOPEN_WINDOW);
}
