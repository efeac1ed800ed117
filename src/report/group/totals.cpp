/*
 * totals.cpp - history and total widgets: cleared in the node that
 * initialises them, updated in the node that updates them.
 */
#include <cstdio>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/props.h"
#include "rwdef.h"
#include "rwgroup.h"
#include "rwhandle.h"
#include "rwlayout.h"

namespace {

// Keeps running histories and totals in the screen fields themselves, with no copy elsewhere. For
// a given node, sm_rw_totals scans the area table, works out at which node a history or total
// widget is cleared or updated, and acts on those that land on the given one. A clear goes by the
// name in the widget's settings; an update may have to derive its node from the report structure.
// Page totals instead subtract the value saved in a break list.
enum { VALUE_MAX = 4096, C_TYPE_DOUBLE = 7 };

struct Walk {
    const char *name;
    RW_NODE *found;
};

// The first match in walk order is kept, as later ones find the result already set. Nodes of type
// RW_NODE_NAME are passed over even when they carry the wanted name.
int find_visitor(RW_NODE **link, int event, void *data)
{
    Walk *w = static_cast<Walk *>(data);
    if (event == RW_WALK_ENTRY && !w->found && (*link)->type != RW_NODE_NAME && (*link)->name &&
        std::strcmp((*link)->name, w->name) == 0)
        w->found = *link;
    return 0;
}

RW_NODE *node_named(RW_NODE *root, const char *name)
{
    if (!name || !*name)
        return nullptr;
    Walk w{name, nullptr};
    sm_rw_structure_walk(&root, find_visitor, &w);
    return w.found;
}

int is_widget(RW_AREA_TABLE *t, int32_t i, void *widget) { return t->elements[i].object == widget; }

/* Whether a Print statement of the list prints an area that holds the widget. */
bool prints_widget(const RW_REPORT_DEF *d, RW_NODE *list, const void *widget)
{
    for (RW_NODE *st = list; st; st = st->next)
        if (st->ints && st->ints[0] == RW_ACT_PRINT &&
            sm_rw_area_visit(d->table, d->areas, st, is_widget, const_cast<void *>(widget)))
            return true;
    return false;
}

struct Printing {
    const RW_REPORT_DEF *d;
    const void *widget;
    RW_NODE *found;
};

// The node type decides which list is searched: a group's trailer, a format's page trailer, or the
// statements of a Detail that fetches. Other nodes cannot be found. After a hit the result is left
// alone, so the first in walk order wins.
int printing_visitor(RW_NODE **link, int event, void *data)
{
    auto *p = static_cast<Printing *>(data);
    RW_NODE *n = *link;
    if (event != RW_WALK_ENTRY || p->found)
        return p->found != nullptr;
    RW_NODE *list = nullptr;
    if (n->type == RW_NODE_GROUP)
        list = n->group_trailer;
    else if (n->type == RW_NODE_FORMAT)
        list = n->page_trailer;
    else if (n->type == RW_NODE_DETAIL && n->ints && n->ints[0] == RW_DETAIL_FETCHES)
        list = n->statements;
    if (list && prints_widget(p->d, list, p->widget))
        p->found = n;
    return p->found != nullptr;
}

/* The node where a widget's history or total is updated: named, else
 * stepped to from the node that initialises it, else from the first node
 * whose list prints the widget. */
RW_NODE *update_node(const RW_REPORT_DEF *d, const void *widget, const RW_WIDGET_SETTINGS &s)
{
    RW_NODE *root = d->root;
    if (*s.update_in)
        return node_named(root, s.update_in);
    RW_NODE *n = node_named(root, s.init_in);
    // Only an empty init_in starts the search for a printing node. A name that matches nothing
    // leaves n null, and the widget is then not updated.
    if (!n && !*s.init_in) {
        Printing p{d, widget, nullptr};
        sm_rw_structure_walk(&root, printing_visitor, &p);
        n = p.found;
    }
    if (!n)
        return nullptr;
    switch (n->type) {
    case RW_NODE_FORMAT: return n->first_fetching;
    case RW_NODE_GROUP:
        // A total initialised in a group is summed in the group's owner. A history steps to the
        // next node, and to the owner only when there is none.
        if (s.value_kind == PV_RW_TOTAL || !n->next)
            return n->owner;
        return n->next;
    default: return n;
    }
}

int max_occurrences(int field)
{
    int n = sm_max_occur(field);
    return n > 0 ? n : 1;
}

// Appends after the last non-empty occurrence, so gaps stay: with 10, empty, 30, empty, used ends
// at 3 and the new value goes to occurrence 4. When the last occurrence is filled, further values
// are dropped until a clear.
void history(int field, int source, bool clear)
{
    if (clear) {
        sm_clear_array(field);
        return;
    }
    char text[VALUE_MAX] = {};
    sm_getfield(text, source);
    int max = max_occurrences(field), used = 0;
    for (int i = 1; i <= max; ++i) {
        char value[VALUE_MAX] = {};
        sm_o_getfield(value, field, i);
        if (*value)
            used = i;
    }
    if (used < max)
        sm_o_putfield(field, used + 1, text);
}

void total(int field, int source, bool clear)
{
    // Occurrences are summed in pairs over the shorter array: 3 in the field against 5 in the
    // source gives 3. The lower bound of 1 lets a clear store a zero even when the source does not
    // resolve.
    int n = std::min(max_occurrences(field), std::max(1, sm_max_occur(source)));
    if (clear)
        sm_clear_array(field);
    for (int i = 1; i <= n; ++i)
        sm_rw_double_store(field, i, clear ? 0.0 : sm_o_dblval(field, i) + sm_o_dblval(source, i));
}

} // namespace

int sm_rw_double_store(int field, int occurrence, double value)
{
    int id = sm_prop_id_widget_num(PR_CURSCREEN, field);
    int digits = 0;
    // Precision counts only for a double; other types, or a precision below 1, are stored without
    // decimals. A precision of 2 builds the format %.2f.
    if (id > 0 && sm_prop_get_int(id, sm_prop_name_to_id("c_type")) == C_TYPE_DOUBLE)
        digits = sm_prop_get_int(id, sm_prop_name_to_id("precision"));
    char format[32];
    std::snprintf(format, sizeof format, "%%.%d%s", digits > 0 ? digits : 0, "f");
    return sm_o_dtofield(field, occurrence, value, format);
}

void sm_rw_totals(RW_HANDLE definition, RW_NODE *node, int clear)
{
    RW_REPORT_DEF *d = sm_rw_report_def(definition);
    if (!d || !d->table || !node)
        return;
    RW_AREA_TABLE *t = d->table;
    std::vector<const void *> seen;
    for (int32_t i = 0; i < t->count; ++i) {
        const RW_ELEMENT &e = t->elements[i];
        if (e.type != RW_ELEM_FIELD || !e.object)
            continue;
        // A widget met again in another element is skipped, or its source would be added more than
        // once per update.
        bool done = false;
        for (const void *o : seen)
            done = done || o == e.object;
        if (done)
            continue;
        seen.push_back(e.object);
        RW_WIDGET_SETTINGS s;
        sm_rw_widget_settings_read(&static_cast<OBJ_HEADER *>(e.object)->extensions, &s);
        if (s.value_kind != PV_RW_HISTORY && s.value_kind != PV_RW_TOTAL)
            continue;
        RW_NODE *at = clear ? node_named(d->root, s.init_in) : update_node(d, e.object, s);
        if (at != node)
            continue;
        int field = sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr);
        int source = sm_n_fldno(s.source);
        if (field <= 0 || (!clear && source <= 0))
            continue;
        if (s.value_kind == PV_RW_HISTORY)
            history(field, source, clear != 0);
        else
            total(field, source, clear != 0);
    }
}

void sm_rw_page_totals(RW_HANDLE list, RW_HANDLE definition, RW_NODE *format)
{
    RW_BREAK_LIST *l = rw_handle_object<RW_BREAK_LIST>(RW_CLASS_BREAK_LIST, list);
    RW_REPORT_DEF *d = sm_rw_report_def(definition);
    if (!l || !d || !d->table || !format || !format->name)
        return;
    RW_AREA_TABLE *t = d->table;
    for (int32_t k = 0; k < l->count; ++k) {
        const RW_BREAK_ENTRY &entry = l->values[k];
        for (int32_t i = 0; i < t->count; ++i) {
            const RW_ELEMENT &e = t->elements[i];
            if (e.type != RW_ELEM_FIELD || !e.object || sm_rw_table_query(t, i, RW_EQ_FIELD, nullptr) != entry.field)
                continue;
            RW_WIDGET_SETTINGS s;
            sm_rw_widget_settings_read(&static_cast<OBJ_HEADER *>(e.object)->extensions, &s);
            if (s.value_kind == PV_RW_TOTAL && std::strcmp(s.init_in, format->name) == 0) {
                // With 150 in the field and 120 saved, the page total becomes 30. The loop is
                // needed because from_chars does not skip blanks; a null or unreadable text leaves
                // saved at 0 and so the full value.
                double saved = 0;
                if (const char *t = entry.text) {
                    while (*t == ' ')
                        ++t;
                    std::from_chars(t, t + std::strlen(t), saved);
                }
                sm_rw_double_store(entry.field, 1, sm_dblval(entry.field) - saved);
            }
            // The first element with this field settles the entry, total or not; going on could
            // subtract the saved value twice.
            break;
        }
    }
}
