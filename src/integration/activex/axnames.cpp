/*
 * axnames.cpp - the "ax_" property names: every name of a stored property
 * text under index 74 of any ActiveX widget read gets one id, 10240 and up
 * in the order of registration, so two widgets with one name share an id
 * and an id is never reused.
 */
#include <cstdlib>
#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/smmem.h"
#include "korv/integration/axprops.h"
#include "korv/props/cells.h"

namespace {
// Gives each distinct property name a number. The table is sorted by name so that find can halve
// it, while ids follow the order of arrival and stay with their rows when rows move.
// sm_ax_props_register feeds in a widget's names, lookups run from name to id and back, and
// sm_ax_prop_handler turns a valid id into a row naming the get and set functions. They all share
// the one table behind names().
struct AX_NAME_ROW {
    char *name; /* without "ax_"; owned */
    int32_t id;
};

struct AxNames {
    AX_NAME_ROW *rows = nullptr; /* sorted by name, without case */
    int count = 0;
    int capacity = 0;
};

AxNames &names()
{
    static AxNames table;
    return table;
}

/* The row of the name, or -1 with *insert the first row sorting after it. */
int find(const char *name, int *insert)
{
    AxNames &t = names();
    int low = 0, high = t.count - 1;
    *insert = t.count;
    // Each row that sorts after the name lowers *insert. With Caption, Font and Value stored,
    // Enabled is compared with Font (insert 1), then with Caption, and the search ends with insert
    // 1.
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = nocase_compare(name, t.rows[mid].name, -1);
        if (c == 0)
            return mid;
        if (c < 0) {
            if (mid < *insert)
                *insert = mid;
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}

bool grow()
{
    AxNames &t = names();
    int capacity = t.capacity + AX_NAMES_STEP;
    auto *rows = static_cast<AX_NAME_ROW *>(std::calloc(static_cast<size_t>(capacity), sizeof(AX_NAME_ROW)));
    if (!rows)
        return false;
    if (t.count)
        std::memcpy(rows, t.rows, sizeof(AX_NAME_ROW) * static_cast<size_t>(t.count));
    // Only the old array goes; the copied rows now own the name strings.
    std::free(t.rows);
    t.rows = rows;
    t.capacity = capacity;
    return true;
}

PROP_KIND_ROW handler_row;
} // namespace

void sm_ax_prop_name_add(const char *name)
{
    AxNames &t = names();
    if (!name || t.count >= AX_NAMES_MAX)
        return;
    int at = 0;
    if (find(name, &at) >= 0)
        return;
    if (t.count == t.capacity && !grow())
        return;
    size_t n = std::strlen(name) + 1;
    // Allocated before any row moves, so running out of memory leaves the table as it was.
    auto *copy = static_cast<char *>(std::malloc(n));
    if (!copy)
        return;
    std::memcpy(copy, name, n);
    std::memmove(&t.rows[at + 1], &t.rows[at], sizeof(AX_NAME_ROW) * static_cast<size_t>(t.count - at));
    t.rows[at].name = copy;
    // The id comes from the count and not from the position: the third name gets AX_PROP_BASE + 2
    // wherever it sorts.
    t.rows[at].id = AX_PROP_BASE + t.count;
    ++t.count;
}

int sm_ax_prop_name_id(const char *name)
{
    int at = 0;
    int row = name ? find(name, &at) : -1;
    return row < 0 ? -1 : names().rows[row].id;
}

int sm_ax_prop_id(const char *name)
{
    if (!name || nocase_compare(name, "ax_", 3) != 0)
        return -1;
    return sm_ax_prop_name_id(name + 3);
}

const char *sm_ax_prop_name_of(int prop_id)
{
    AxNames &t = names();
    // Rows stand in name order, so finding an id takes a walk over them.
    for (int i = 0; i < t.count; ++i)
        if (t.rows[i].id == prop_id)
            return t.rows[i].name;
    return nullptr;
}

// Ids are handed out without gaps, so a range test is enough. The answer is 1 or -1, never 0, so
// callers must test its sign.
int sm_ax_prop_id_valid(int prop_id) { return prop_id >= AX_PROP_BASE && prop_id < AX_PROP_BASE + names().count ? 1 : -1; }

const PROP_KIND_ROW *sm_ax_prop_handler(int prop_id, int kind)
{
    if (kind != OBJ_WIDGET || sm_ax_prop_id_valid(prop_id) < 0)
        return nullptr;
    const char *name = sm_ax_prop_name_of(prop_id);
    if (!name)
        return nullptr;
    // There is one shared row, overwritten by the next successful call, so a caller must be done
    // with it by then.
    handler_row = PROP_KIND_ROW{OBJ_WIDGET, name, 0, sm_ax_prop_get, sm_ax_prop_set};
    return &handler_row;
}

void sm_ax_props_register(WIDGET_REC *widget)
{
    struct Add {
        static int visit(int, const char *name, const char *, void *)
        {
            sm_ax_prop_name_add(name);
            return 0;
        }
    };
    sm_ax_prop_texts(widget, AX_PROPS_NAMED, Add::visit, nullptr);
}

// Name pointers handed out earlier end here, and numbering starts again at AX_PROP_BASE.
void sm_ax_prop_names_reset()
{
    AxNames &t = names();
    for (int i = 0; i < t.count; ++i)
        std::free(t.rows[i].name);
    std::free(t.rows);
    t = AxNames{};
}
