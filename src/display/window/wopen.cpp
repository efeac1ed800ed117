/*
 * wopen.cpp - the options recorded for the next window open, and opening a
 * window from a text: an optional position list "(line, column, rows,
 * columns, offset line, offset column)" before the screen name. A list
 * that does not parse is part of the name.
 */
#include "korv/display/window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dispstate.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/screenstack.h"
#include "winstack.h"

namespace {
// Holds the options for the next window open in one shared record and opens forms or windows from
// a text with an optional position list. Setting an option creates the record, while reading or
// clearing one leaves a missing record alone and reads as 0 or null. sm_window_open_spec parses
// the list, works out the place, records the viewport if line and column are both given, and only
// then opens the screen. If that fails, the sibling and viewport options are cleared.
enum { ITEMS = 6, NAME_MAX = 255, REF_MAX = 64 };

struct WopenState {
    bool created = false; /* the record exists */
    WOPEN_OPTS opts{};
};

WopenState &ws_state()
{
    static WopenState s;
    return s;
}

WOPEN_OPTS *opts_make()
{
    WopenState &s = ws_state();
    s.created = true;
    return &s.opts;
}

WOPEN_OPTS *opts() { return ws_state().created ? &ws_state().opts : nullptr; }

// present tells a written 0 from an item that was left out. A sign other than 0 marks a distance
// instead of a place.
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
        // An empty list is valid only right at the start. After a comma an item has to follow, so
        // "(1,)" is no list, and neither is one with a seventh item.
        if (*p == ')' && n == 0) {
            ++p;
            return true;
        }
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
            // Whatever is not a number is taken as a reference, which ends at a comma, a
            // parenthesis or a blank. If sm_i_fptr does not find it, the whole text is no list, so
            // a name that merely starts with a parenthesis survives.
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

// A signed item counts from the current origin, which starts at 0, while the result starts at 1:
// origin 4 with "+3" gives 4 + 1 + 3 = 8. Only such a result is held between 1 and the limit; an
// unsigned value passes unchanged.
int relative(const Item &it, int origin, int limit)
{
    if (!it.sign)
        return it.value;
    return std::clamp(origin + 1 + it.sign * it.value, 1, std::max(limit, 1));
}
} // namespace

void wopen_opts_clear_sibling()
{
    if (WOPEN_OPTS *o = opts())
        o->sibling = 0;
}
int wopen_opts_sibling_get() { return opts() ? opts()->sibling : 0; }
extern "C" int sm_setsibling(void) { return opts_make()->sibling = 1; }
void wopen_opts_set_flag() { opts_make()->post_back = 1; }
void wopen_opts_clear_flag()
{
    if (WOPEN_OPTS *o = opts())
        o->post_back = 0;
}
int wopen_opts_flag_get() { return opts() ? opts()->post_back : 0; }
void wopen_opts_set_defer() { opts_make()->defer_entry = 1; }
void wopen_opts_clear_defer()
{
    if (WOPEN_OPTS *o = opts())
        o->defer_entry = 0;
}

// The values are kept together with the pending mark, without which wopen_opts_get does not hand
// them out.
void wopen_opts_set_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column)
{
    WOPEN_OPTS *o = opts_make();
    o->viewport_pending = 1;
    o->line = static_cast<uint8_t>(line);
    o->column = static_cast<uint8_t>(column);
    o->rows = static_cast<uint8_t>(rows);
    o->columns = static_cast<uint8_t>(columns);
    o->offset_line = static_cast<uint8_t>(offset_line);
    o->offset_column = static_cast<uint8_t>(offset_column);
}

void wopen_opts_clear_viewport()
{
    if (WOPEN_OPTS *o = opts())
        o->viewport_pending = 0;
}

// The record is handed out only while a viewport is pending, even if other options are set.
const WOPEN_OPTS *wopen_opts_get() { return opts() && opts()->viewport_pending ? opts() : nullptr; }

void window_opts_reset() { ws_state() = WopenState{}; }

// Takes a copy that wopen_pending_set can put back later. The deferred entry is copied only along
// with a pending viewport.
void wopen_pending_get(PENDING_OPEN *p)
{
    *p = PENDING_OPEN{};
    p->sibling = wopen_opts_sibling_get();
    p->post_back = wopen_opts_flag_get();
    if (const WOPEN_OPTS *o = wopen_opts_get()) {
        p->viewport_pending = o->viewport_pending;
        p->viewport[0] = o->line;
        p->viewport[1] = o->column;
        p->viewport[2] = o->rows;
        p->viewport[3] = o->columns;
        p->viewport[4] = o->offset_line;
        p->viewport[5] = o->offset_column;
        p->defer_entry = o->defer_entry;
    }
}

// Each of the four options is either set or cleared, so nothing recorded in the meantime stays in
// force.
void wopen_pending_set(const PENDING_OPEN *p)
{
    if (p->sibling)
        sm_setsibling();
    else
        wopen_opts_clear_sibling();
    if (p->post_back)
        wopen_opts_set_flag();
    else
        wopen_opts_clear_flag();
    if (p->viewport_pending)
        wopen_opts_set_viewport(p->viewport[0], p->viewport[1], p->viewport[2], p->viewport[3], p->viewport[4],
                                p->viewport[5]);
    else
        wopen_opts_clear_viewport();
    if (p->defer_entry)
        wopen_opts_set_defer();
    else
        wopen_opts_clear_defer();
}

int sm_window_open_spec(const char *text, int mode)
{
    const char *p = skip(text ? text : "");
    Item items[ITEMS];
    const char *name = p;
    if (*p == '(') {
        // The list is read through a second pointer, so that name still points at the parenthesis
        // if the parse fails.
        const char *q = p + 1;
        // Items read before a failure are emptied again. For "(1,2 main" the whole text is the
        // screen name and no position applies.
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
    int column_limit = ws_hook_on() ? 254 : dgeo().columns;
    // Without a screen on the stack, distances count from origin 0.
    int line = relative(items[0], cur ? cur->origin_line : 0, line_limit);
    int column = relative(items[1], cur ? cur->origin_column : 0, column_limit);
    int rest[4];
    // A missing or negative item becomes 0, which viewport_set takes as full size for rows and
    // columns and as no shift for the offsets.
    for (int i = 2; i < ITEMS; ++i)
        rest[i - 2] = items[i].present && items[i].sign >= 0 ? items[i].value : 0;
    // Returning here leaves the recorded options as they were.
    if (screen.empty())
        return -1;
    int r;
    // Both line and column are needed for a placed window; with only one of them the rest of the
    // list has no effect. The list counts from 1 and the viewport from 0, so 3 becomes 2, and 0
    // stays 0.
    if (items[0].present && items[1].present) {
        line = line > 0 ? line - 1 : 0;
        column = column > 0 ? column - 1 : 0;
        wopen_opts_set_viewport(line, column, rest[0], rest[1], rest[2], rest[3]);
        r = mode == WOPEN_FORM ? sm_r_form(screen.c_str()) : sm_r_window(screen.c_str(), line, column);
    } else {
        r = mode == WOPEN_FORM ? sm_r_form(screen.c_str()) : sm_r_at_cur(screen.c_str());
    }
    // Options left over from a failed open would otherwise apply to the next window.
    if (r != 0) {
        wopen_opts_clear_sibling();
        wopen_opts_clear_viewport();
    }
    return r;
}
