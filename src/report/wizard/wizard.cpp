/*
 * wizard.cpp - what the report wizard's QPL code asks of the engine: the
 * names it gives the widgets it makes, and the layout of label reports
 * (one array occurrence a label).
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/installed.h"
#include "korv/model.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/report/report.h"
#include "rwwizard.h"

namespace {

// Backs the report wizard's QPL calls, which sm_rw_wizard_install registers. The naming calls
// check a given, fixed or composed name against the current screen and return null when no such
// object is there. The label calls find a group and treat its members as parallel arrays:
// wz_sort_labels reorders their occurrences in place, and repeated wz_fetch_labels calls copy
// later blocks into the occurrences shown. The last name built and the block offset sit in one
// static state that sm_rw_wizard_reset renews.
enum { NAME_SIZE = 32, PART_WITH_SECOND = 14, PART_ALONE = 29, KEPT_TAIL = 3, VALUE_MAX = 4096 };
enum { MORE_LABELS = 0, LAST_LABELS = 3, NO_GROUP = -1 };

struct WizardState {
    char name[NAME_SIZE];  /* the last name built */
    int label_offset = 0;  /* first label of the block shown, 0-based */
};

WizardState &state()
{
    static WizardState s;
    return s;
}

/* At most limit characters of a part; a longer part keeps its first
 * limit - 3 and its last 3 characters when shorten is set. */
std::string part_of(const char *text, size_t limit, bool shorten)
{
    std::string t = text ? text : "";
    if (t.size() <= limit)
        return t;
    std::string cut = t.substr(0, limit);
    // With limit 14, customer_address_line keeps customer_ad and ine and becomes customer_adine,
    // so long names that differ in their last letters stay distinct.
    if (shorten)
        cut.replace(limit - KEPT_TAIL, KEPT_TAIL, t.substr(t.size() - KEPT_TAIL));
    return cut;
}

// The result points into the static state, so the next name built overwrites it. A null or empty
// second counts as absent; first may then take 29 characters and is cut without keeping its tail.
const char *name_build(const char *prefix, const char *first, const char *second)
{
    bool two = second && *second;
    std::string name = prefix;
    std::string head = part_of(first, two ? PART_WITH_SECOND : PART_ALONE, two);
    if (std::strcmp(prefix, "L") == 0 && !head.empty())
        head[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
    name += head;
    if (two)
        name += "_" + part_of(second, PART_WITH_SECOND, true);
    // The longest case is b_ plus 29 characters, 31 in all, which leaves one byte of the buffer
    // for the terminator.
    name = name.substr(0, NAME_SIZE - 1);
    std::memcpy(state().name, name.c_str(), name.size() + 1);
    return state().name;
}

/* The name when an object of that name is on the current screen. */
char *existing(const char *name)
{
    if (!model().current_screen || !screen_object_exists(name, model().current_screen))
        return nullptr;
    return const_cast<char *>(name);
}

struct Labels {
    std::vector<int> fields; /* first field number of each member */
    int shown = 0;           /* occurrences shown per block */
    int max = 0;             /* occurrences a member holds */
    int used = 0;            /* occurrences in use */
};

int member(WIDGET_REC *w, void *data)
{
    Labels *l = static_cast<Labels *>(data);
    int field = widget_fldno(w);
    // The first member sets the block size and capacity for the whole group, while used grows to
    // the fullest member.
    if (l->fields.empty()) {
        l->shown = w->elem_count;
        l->max = sm_max_occur(field);
    }
    l->fields.push_back(field);
    l->used = std::max(l->used, sm_num_occurs(field));
    return 0;
}

bool labels_of(const char *name, Labels *l)
{
    GROUP_REC *g = name && model().current_screen ? group_find_by_name(name, model().current_screen) : nullptr;
    if (!g)
        return false;
    group_member_widgets(g, member, l);
    return !l->fields.empty();
}

std::string occurrence_text(int field, int occurrence)
{
    char text[VALUE_MAX] = {};
    sm_o_getfield(text, field, occurrence);
    return text;
}

} // namespace

extern "C" char *wz_widget_field(char *name) { return existing(name); }
extern "C" char *wz_widget_label(char *name) { return existing(name_build("L", name, nullptr)); }
extern "C" char *wz_widget_history(char *first, char *second)
{
    bool two = second && *second;
    // With two names this gives the same T name as wz_widget_total; H stands for a single name.
    return existing(name_build(two ? "T" : "H", first, two ? second : nullptr));
}
extern "C" char *wz_widget_graph(char *) { return existing("proto_chart"); }
extern "C" char *wz_widget_index(char *name) { return existing(name_build("I", name, nullptr)); }
extern "C" char *wz_widget_tv(char *name) { return existing(name_build("V", name, nullptr)); }
extern "C" char *wz_widget_total(char *first, char *second) { return existing(name_build("T", first, second)); }

const char *sm_rw_wizard_copy_name(const char *name)
{
    std::string n = std::string(name ? name : "") + "_copy";
    // The cut falls on the end, so a name longer than 26 characters loses part of the suffix.
    n = n.substr(0, NAME_SIZE - 1);
    std::memcpy(state().name, n.c_str(), n.size() + 1);
    return state().name;
}

const char *sm_rw_wizard_box_name(const char *name) { return name_build("b_", name, nullptr); }

extern "C" int wz_sort_labels(char *name)
{
    Labels l;
    if (!labels_of(name, &l) || l.shown <= 0)
        return 0;
    int n = l.shown, m = l.max / n;
    if (m <= 0)
        return 0;
    int total = n * m;
    for (int i = 0; i < total; ++i) {
        // Position i takes the label from i / n + m * (i % n). With n = 2 and m = 3, a b c d e f
        // becomes a d b e c f, so each place in a block runs on through the blocks.
        int j = i / n + m * (i % n);
        // A source below i was already swapped away; following the mapping from there finds where
        // its text went.
        while (j < i)
            j = j / n + m * (j % n);
        if (j == i)
            continue;
        for (int field : l.fields) {
            std::string a = occurrence_text(field, i + 1), b = occurrence_text(field, j + 1);
            sm_o_putfield(field, i + 1, b.c_str());
            sm_o_putfield(field, j + 1, a.c_str());
        }
    }
    return 0;
}

extern "C" int wz_fetch_labels(char *name)
{
    Labels l;
    // One offset serves whichever group is named, so finish one group's run before starting
    // another's.
    int &offset = state().label_offset;
    if (!labels_of(name, &l)) {
        offset = 0;
        return NO_GROUP;
    }
    // The first call copies nothing, because the first block already stands in the shown
    // occurrences.
    if (offset > 0)
        for (int field : l.fields)
            for (int i = 1; i <= l.shown; ++i)
                sm_o_putfield(field, i, occurrence_text(field, offset + i).c_str());
    offset += l.shown;
    // With 5 labels in use and 2 shown, three calls leave the offset at 2, 4 and 6; the third
    // returns LAST_LABELS and rewinds.
    if (offset <= l.used)
        return MORE_LABELS;
    offset = 0;
    return LAST_LABELS;
}

void sm_rw_wizard_install()
{
    static const BuiltinRow rows[] = {
        {"wz_sort_labels(s)", builtin_fn(wz_sort_labels), CALL_PROTO},
        {"wz_fetch_labels(s)", builtin_fn(wz_fetch_labels), CALL_PROTO},
        {"wz_widget_field(s)", builtin_fn(wz_widget_field), CALL_PROTO | CALL_TEXT},
        {"wz_widget_label(s)", builtin_fn(wz_widget_label), CALL_PROTO | CALL_TEXT},
        {"wz_widget_history(s,s)", builtin_fn(wz_widget_history), CALL_PROTO | CALL_TEXT},
        {"wz_widget_graph(s)", builtin_fn(wz_widget_graph), CALL_PROTO | CALL_TEXT},
        {"wz_widget_index(s)", builtin_fn(wz_widget_index), CALL_PROTO | CALL_TEXT},
        {"wz_widget_tv(s)", builtin_fn(wz_widget_tv), CALL_PROTO | CALL_TEXT},
        {"wz_widget_total(s,s)", builtin_fn(wz_widget_total), CALL_PROTO | CALL_TEXT},
        {"sm_rw_runreport(s)", builtin_fn(sm_rw_runreport), CALL_PROTO},
        {"sm_rw_play_metafile(s)", builtin_fn(sm_rw_play_metafile), CALL_PROTO},
        {"sm_rw_error_message()", builtin_fn(sm_rw_error_message), CALL_PROTO | CALL_TEXT},
    };
    builtins_install(rows);
}

void sm_rw_wizard_reset() { state() = WizardState{}; }
