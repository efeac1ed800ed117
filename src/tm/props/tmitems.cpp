/*
 * tmitems.cpp - the transaction manager's properties as '<' items of an
 * object's edit list, their value lists, and the lookups of table views,
 * links and members on a screen.
 *
 * An item of this family in an edit list (extension 259):
 *
 *   offset  size  meaning
 *   0       1     item length: text length + 4 (so the text holds at most 251)
 *   1       1     edit type '<' (60)
 *   2       1     property number (0-255)
 *   3       n     the value text
 *   3 + n   1     NUL
 *
 * A multi-valued property has one item per value, in order. Items of other
 * types share the list and are kept as they are.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "tmcore.h"

namespace {
constexpr edit_item TM_EDIT = '<';

// A negative number matches every item of this family, whatever its property number.
bool is_item(const edit_item *it, int number) { return it[1] == TM_EDIT && (number < 0 || it[2] == number); }

// The text starts after the length, type and number bytes and ends with its own NUL, so it can be
// used in place. The pointer is good only until the list is next changed.
const char *item_text(const edit_item *it) { return reinterpret_cast<const char *>(it + 3); }

/* The list with the new item at `at` (byte offset) replacing `drop` bytes. */
int rebuild(EXT_BLOCK **chain, size_t at, size_t drop, int number, const char *text)
{
    // One routine for the three changes: drop 0 inserts, a null text removes, and both a drop and
    // a text replace. The new list is put together in a copy and handed over whole, so running out
    // of memory while copying leaves the old list as it was.
    try {
        const edit_item *old = edits_list_find(chain);
        size_t size = edits_list_size(old); /* with its end byte */
        std::vector<edit_item> list(old, old + at);
        if (text) {
            size_t n = std::strlen(text);
            // The length byte counts three header bytes, the text and its NUL: "abc" gives 7.
            // Callers must have checked the text against TM_ITEM_TEXT_MAX, since a larger sum
            // would not fit the byte.
            list.push_back(static_cast<edit_item>(n + 4));
            list.push_back(TM_EDIT);
            list.push_back(static_cast<edit_item>(number));
            list.insert(list.end(), text, text + n + 1);
        }
        // The rest of the list after the dropped bytes, its end byte included, so the copy is
        // terminated like the old list.
        list.insert(list.end(), old + at + drop, old + size);
        return edit_list_set(chain, list.data(), list.size());
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Finds item n, counted from 0, among those with the number. The chain must not be null;
// tm_item_text and tm_item_set check it first.
edit_item *nth_item(EXT_BLOCK **chain, int number, int n)
{
    int seen = 0;
    // Each item's first byte is its length and so the step to the next item; a zero byte ends the
    // list. The counter moves on matching items only, so items of other types do not shift the
    // index.
    for (edit_item *it = edits_list_find(chain); *it; it += *it)
        if (is_item(it, number) && seen++ == n)
            return it;
    return nullptr;
}

struct ValueRow {
    const char *text;
    int value;
};
// A set of texts with their values; not_found is the value answered for a text that no row holds.
struct ValueList {
    const ValueRow *rows;
    int count;
    int not_found;
};
constexpr ValueRow yes_no[] = {{"N", 0}, {"Y", 1}};
// The closing empty row makes -1 turn back into an empty text, where a value without a row would
// give null.
constexpr ValueRow operators[] = {{"=", 0},         {"<>", 1},         {"<", 2},          {"<=", 3},
                                  {">", 4},         {">=", 5},         {"in", 6},         {"like", 7},
                                  {"like%", 8},     {"%like%", 9},     {"not in", 10},    {"not like", 11},
                                  {"not like%", 12}, {"not %like%", 13}, {"", -1}};
constexpr ValueRow yes_no_default[] = {{"N", 0}, {"Y", 1}, {"", 9999}};
constexpr ValueRow link_types[] = {{"srv", 0}, {"seq", 1}};
constexpr ValueRow join_types[] = {{"inner", 0}, {"left", 1}, {"right", 2}, {"full", 3}};
// The rows are not in order of value, which is harmless because both lookups compare and never
// index by value.
constexpr ValueRow directions[] = {{"-default-", 0},
                                   {"-none-", 4},
                                   {"Up/Down-all modes", 1},
                                   {"Down only-all modes", 2},
                                   {"Up/Down-view mode", 3}};
constexpr ValueRow handling[] = {{"Sql", 0}, {"Invoke", 2}, {"Nothing", 3}};

const ValueList &value_list(TmValueList list)
{
    // Indexed by TmValueList, so the order must follow that enum. The counts are written by hand
    // and have to change together with the row tables above.
    static const ValueList lists[] = {
        {yes_no, 2, 0},         {yes_no, 2, 0},     {operators, 15, -1}, {yes_no_default, 3, 9999},
        {link_types, 2, -1},    {join_types, 4, 0}, {directions, 5, 0},  {handling, 3, -1},
    };
    return lists[list];
}

SCREEN_REC *screen_or_current(SCREEN_REC *screen) { return screen ? screen : model().current_screen; }
} // namespace

const char *tm_item_text(EXT_BLOCK **chain, int number, int n)
{
    const edit_item *it = chain ? nth_item(chain, number, n) : nullptr;
    return it ? item_text(it) : nullptr;
}

// Counts the items with the number, or the whole family when the number is negative. A null chain
// counts as 0.
int tm_item_count(EXT_BLOCK **chain, int number)
{
    int count = 0;
    if (chain)
        for (const edit_item *it = edits_list_find(chain); *it; it += *it)
            count += is_item(it, number);
    return count;
}

// Returns the index of the new item, counted from 0, or -1 on failure. An empty text is refused,
// because elsewhere an empty text means removal.
int tm_item_append(EXT_BLOCK **chain, int number, const char *text)
{
    if (!chain || !text || !*text || std::strlen(text) > TM_ITEM_TEXT_MAX)
        return -1;
    const edit_item *list = edits_list_find(chain);
    // The size includes the end byte, so one less is the position just before it.
    size_t end = edits_list_size(list) - 1;
    size_t after_number = 0, after_family = 0;
    bool seen_number = false, seen_family = false;
    int count = 0;
    for (size_t at = 0; list[at]; at += list[at]) {
        if (is_item(list + at, number)) {
            seen_number = true;
            after_number = at + list[at];
            ++count;
        }
        if (is_item(list + at, -1)) {
            seen_family = true;
            after_family = at + list[at];
        }
    }
    // The new item goes after the last one with its number, else after the last item of the
    // family, else at the end. This keeps several values in the order they were added: with two
    // present, the new one follows the second and 2 is returned.
    size_t point = seen_number ? after_number : seen_family ? after_family : end;
    return rebuild(chain, point, 0, number, text) == 0 ? count : -1;
}

// Changes, adds or removes value n and answers 0 or -1. An index beyond the count is refused, so
// no gap can arise in a multi-valued property.
int tm_item_set(EXT_BLOCK **chain, int number, int n, const char *text)
{
    if (!chain || n < 0)
        return -1;
    if (!text)
        text = "";
    if (std::strlen(text) > TM_ITEM_TEXT_MAX)
        return -1;
    int count = tm_item_count(chain, number);
    if (n > count)
        return -1;
    // One past the last value means append. Clearing a value that isn't there is a success that
    // changes nothing.
    if (n == count)
        return *text ? (tm_item_append(chain, number, text) < 0 ? -1 : 0) : 0;
    edit_item *it = nth_item(chain, number, n);
    // An unchanged text leaves the list untouched, so pointers into it stay good.
    if (std::strcmp(item_text(it), text) == 0)
        return 0;
    // Passed on as an offset because rebuild looks up the list again. An empty text removes the
    // item, and the values after it move down by one index.
    size_t at = static_cast<size_t>(it - edits_list_find(chain));
    return rebuild(chain, at, it[0], number, *text ? text : nullptr) == 0 ? 0 : -1;
}

// The comparison is exact, case included: "y" is not "Y" and so gives not_found. A null text gives
// not_found too, which is how a missing item takes its default.
int tm_value_of(TmValueList list, const char *text)
{
    const ValueList &l = value_list(list);
    for (int i = 0; text && i < l.count; ++i)
        if (std::strcmp(l.rows[i].text, text) == 0)
            return l.rows[i].value;
    return l.not_found;
}

const char *tm_value_text(TmValueList list, int value)
{
    const ValueList &l = value_list(list);
    for (int i = 0; i < l.count; ++i)
        if (l.rows[i].value == value)
            return l.rows[i].text;
    return nullptr;
}

// True only when the first item is exactly "Y"; a missing item, or some other text, counts as no.
bool tm_yes(EXT_BLOCK **chain, int number)
{
    return tm_value_of(TMV_YES_NO, tm_item_text(chain, number, 0)) == 1;
}

/* ---- lookups ---- */

TVIEW_REC *tm_tv_find_on(const char *name, SCREEN_REC *screen)
{
    if (!name || !*name)
        return nullptr;
    return tview_find(name, screen_or_current(screen));
}

TVIEW_REC *tm_tv_find(const char *name) { return tm_tv_find_on(name, nullptr); }

TVIEW_REC *tm_tv_first_on(SCREEN_REC *screen)
{
    // A null screen means the current one, and there may be none.
    SCREEN_REC *s = screen_or_current(screen);
    return s ? screen_tviews(s) : nullptr;
}

TVIEW_REC *tm_tv_next(TVIEW_REC *tv) { return tv ? tv->next : nullptr; }

WIDGET_REC *tm_tv_first_member(TVIEW_REC *tv) { return tv ? tv->first_member : nullptr; }

WIDGET_REC *tm_tv_next_member(WIDGET_REC *widget)
{
    // Members are chained through their own EXT_TVIEW blocks, so a widget without that block ends
    // the walk.
    EXT_BLOCK *b = widget ? ext_block_find(widget->h.extensions, EXT_TVIEW) : nullptr;
    return b ? ext_data<TVIEW_MEMBER>(b)->next_member : nullptr;
}

TVIEW_REC *tm_widget_tview(WIDGET_REC *widget)
{
    EXT_BLOCK *b = widget ? ext_block_find(widget->h.extensions, EXT_TVIEW) : nullptr;
    return b ? ext_data<TVIEW_MEMBER>(b)->tview : nullptr;
}

const char *tm_tv_name(TVIEW_REC *tv) { return obj_name(tv); }

const char *tm_tv_prop_text(TVIEW_REC *tv, int number, int n)
{
    // Property 43 reads as absent here whatever the edit list holds; tm_tv_prop_count answers 0
    // for it, so the two agree.
    if (!tv || number == 43)
        return nullptr;
    return tm_item_text(&tv->h.extensions, number, n);
}

int tm_tv_prop_count(TVIEW_REC *tv, int number)
{
    if (!tv || number == 43)
        return 0;
    return tm_item_count(&tv->h.extensions, number);
}

namespace {
/* The first link widget at or after field number `from`. */
WIDGET_REC *link_from(SCREEN_REC *s, int from, WIDGET_REC *after)
{
    if (!s)
        return nullptr;
    for (int f = from; f <= s->field_count; ++f) {
        WIDGET_REC *w = screen_widget_of(s, f);
        // A widget is taken only at its own field number. One that can be reached through several
        // numbers is therefore returned once, and the link just visited is not returned again.
        if (w && w != after && w->widget_type == WT_LINK && widget_fldno(w) == f)
            return w;
    }
    return nullptr;
}
} // namespace

WIDGET_REC *tm_link_first_on(SCREEN_REC *screen) { return link_from(screen_or_current(screen), 1, nullptr); }

WIDGET_REC *tm_link_next(WIDGET_REC *link)
{
    if (!link)
        return nullptr;
    // Goes on from the link's own screen, so a walk in progress is not diverted when the current
    // screen changes.
    return link_from(link->h.owner, widget_fldno(link) + 1, link);
}

WIDGET_REC *tm_link_find_on(const char *name, SCREEN_REC *screen)
{
    if (!name || !*name)
        return nullptr;
    for (WIDGET_REC *l = tm_link_first_on(screen); l; l = tm_link_next(l)) {
        const char *n = obj_name(l);
        if (n && std::strcmp(n, name) == 0)
            return l;
    }
    return nullptr;
}

WIDGET_REC *tm_link_find(const char *name) { return tm_link_find_on(name, nullptr); }

// Never null: an unnamed or missing link gives an empty text.
const char *tm_link_name(WIDGET_REC *link)
{
    const char *n = link ? obj_name(link) : nullptr;
    return n ? n : "";
}

const char *tm_link_prop_text(WIDGET_REC *link, int number, int n)
{
    return link ? tm_item_text(&link->h.extensions, number, n) : nullptr;
}

int tm_obj_prop_count(void *object, int number)
{
    // The object must start with an OBJ_HEADER, as its edit list is reached through that header.
    return object ? tm_item_count(&static_cast<OBJ_HEADER *>(object)->extensions, number) : 0;
}

const char *tm_widget_label(WIDGET_REC *widget)
{
    const char *n = widget ? obj_name(widget) : nullptr;
    if (n && *n)
        return n;
    // An unnamed widget is labelled by its field number, such as #12, and a null one as #0. The
    // buffer is shared, so the next label of this kind overwrites it.
    static char label[16];
    std::snprintf(label, sizeof label, "#%d", widget ? widget_fldno(widget) : 0);
    return label;
}

// Turns a name or a # number into a field number, with 0 for none. The result of #12 is 12, while
// #12a gives 0 because text is left over after the digits.
int tm_field_number(const char *name)
{
    if (!name || !*name)
        return 0;
    if (name[0] == '#') {
        const char *p = name + 1;
        int n = parse_integer(&p, 10);
        return *p ? 0 : n;
    }
    int n = sm_n_fldno(name);
    return n > 0 ? n : 0;
}

int tm_field_is_link(int field_number)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s ? screen_widget_of(s, field_number) : nullptr;
    return w && w->widget_type == WT_LINK;
}
