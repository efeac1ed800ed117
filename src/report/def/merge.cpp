/*
 * merge.cpp - report-format screens included by a report definition:
 * their structure appended to the definition's, their boxes, widgets and
 * text regions copied below the report screen's own lines.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "korv/display/window.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplscreen.h"
#include "rwcompose.h"
#include "rwdef.h"
#include "rwgroup.h"
#include "rwprops.h"
#include "rwmsg.h"
#include "rwscreen.h"
#include "korv/executive.h"

namespace {

// LINE_LIMIT bounds the merged screen's height, RENAMES the number of names tried for one copied
// widget.
enum { LINE_LIMIT = 255, SEPARATOR = BX_LAYOUT, RENAMES = 100, LENGTH_EDIT = 70 };
enum { MERGE_MEMORY = -1, MERGE_TOO_LONG = -2, MERGE_COPY = -3, MERGE_WIDGET = -4, MERGE_NAMES = -5 };

// Gives the address of the null link that ends the list, or head itself when the list is empty, so
// a node stored through the result is appended in both cases.
RW_NODE **last_next(RW_NODE **head)
{
    while (*head)
        head = &(*head)->next;
    return head;
}

int id_of(void *object) { return sm_prop_objid_of(PROP_SPACE_API, object); }

/* A copy of an object on the report screen, moved down by lines. */
void *copy_to(SCREEN_REC *report, void *object, int lines)
{
    // Copying goes by object ids; an id that is not positive means no copy was made, and the
    // caller then gets null.
    int copy = sm_obj_copy_id(id_of(report), id_of(object));
    void *made = copy > 0 ? sm_prop_objid_object(PROP_SPACE_API, copy) : nullptr;
    if (made && lines)
        obj_move_by(made, lines, 0);
    return made;
}

/* A copied widget that lost its name to one already taken gets the first
 * free "%s.%d". */
int rename(SCREEN_REC *report, WIDGET_REC *original, WIDGET_REC *copy)
{
    // An original without a name leaves nothing to restore, and a copy that still has its name is
    // left alone.
    const char *name = obj_name(original);
    if (!name || !*name)
        return 0;
    const char *kept = obj_name(copy);
    if (kept && *kept)
        return 0;
    // For a widget "total" this tries "total.1", then "total.2", up to "total.100"; when all are
    // taken the merge fails with MERGE_NAMES.
    for (int n = 1; n <= RENAMES; ++n) {
        char candidate[300];
        std::snprintf(candidate, sizeof candidate, "%s.%d", name, n);
        if (!screen_object_exists(candidate, report)) {
            if (edit_put_text(obj_ext_chain(copy), NAMED, candidate) != 0)
                return MERGE_MEMORY;
            // The index is rebuilt straight away, so it knows the new name before the next widget
            // is copied.
            screen_name_index_build(report);
            return 0;
        }
    }
    return MERGE_NAMES;
}

// Widgets are reached through the fields, so one with several fields turns up repeatedly. Each is
// listed once, in the order of its first field: fields of A, A, B give A, B.
std::vector<WIDGET_REC *> widgets_of(SCREEN_REC *s)
{
    std::vector<WIDGET_REC *> out;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields ? s->fields[i] : nullptr;
        WIDGET_REC *w = f ? f->widget : nullptr;
        if (w && std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    }
    return out;
}

} // namespace

namespace {

/* The copy of a page number shows the page of the screen it came from. */
void page_number_copy(SCREEN_REC *included, WIDGET_REC *original, WIDGET_REC *copy)
{
    // The settings are read from the original and written to the copy with only the kind and
    // source changed; a widget of another kind is left as copied.
    RW_WIDGET_SETTINGS s;
    sm_rw_widget_settings_read(&original->h.extensions, &s);
    if (s.value_kind != PV_RW_PAGE_NUMBER)
        return;
    // On an included screen "inc", a widget named "page" gives "inc!page". A nameless one is found
    // by its first field: number 7 gives "inc!@field_num(7)", and no fields at all give number 0.
    const char *name = obj_name(original);
    char source[sizeof s.source];
    if (name && *name)
        std::snprintf(source, sizeof source, "%s!%s", included->name ? included->name : "", name);
    else
        std::snprintf(source, sizeof source, "%s!@field_num(%d)", included->name ? included->name : "",
                      original->elements ? original->elements[0].field_no : 0);
    s.value_kind = PV_RW_COPY;
    std::snprintf(s.source, sizeof s.source, "%s", source);
    sm_rw_widget_settings_write(&copy->h.extensions, &s);
}

// An item starts with a byte for its whole length, these two head bytes included, and a byte for
// its type. One length byte allows at most 255, which leaves 253 bytes of content.
enum { MODULE_TEXT = 40, MODULE_FLAGS = 53, STRUCTURE_ITEM = 61, ITEM_MAX = 255, ITEM_HEAD = 2 };

/* The items from the first of the type on, while the type goes on. */
std::vector<unsigned char> leading_run(EXT_BLOCK **chain, int type)
{
    // Types 53, 40, 40, 61, 40 searched for 40 give only the second and third items. The zero
    // length that ends a list is not copied, so callers add it before handing the run to an edit
    // function.
    std::vector<unsigned char> run;
    const edit_item *it = edits_list_find(chain);
    while (it && *it && it[1] != type)
        it += *it;
    for (; it && *it && it[1] == type; it += *it)
        run.insert(run.end(), it, it + *it);
    return run;
}

// Joins the texts in item order with nothing put between them; each text ends at its first null
// byte or at the item's length.
std::string module_text(EXT_BLOCK **chain)
{
    std::string text;
    int count = edit_count(chain, MODULE_TEXT, -1);
    for (int n = 1; n <= count; ++n) {
        int length = 0;
        auto *p = reinterpret_cast<const char *>(edit_find_nth(chain, MODULE_TEXT, n, &length));
        if (p && length > 0)
            text.append(p, strnlen(p, static_cast<size_t>(length)));
    }
    return text;
}

/* The included screen's QPL follows the report screen's own, and the
 * report screen's module is made again from both. */
int merge_module(SCREEN_REC *report, SCREEN_REC *included)
{
    std::vector<unsigned char> theirs = leading_run(&included->h.extensions, MODULE_TEXT);
    if (theirs.empty())
        return 0;
    std::vector<unsigned char> mine = leading_run(&report->h.extensions, MODULE_TEXT);
    int rc;
    // A report screen without QPL takes over the included text together with its MODULE_FLAGS
    // items. One that has QPL gains only the text and keeps its own flags.
    if (mine.empty()) {
        std::vector<unsigned char> flags = leading_run(&included->h.extensions, MODULE_FLAGS);
        theirs.push_back(0);
        flags.push_back(0);
        rc = edit_list_merge(&report->h.extensions, MODULE_TEXT, theirs.data(), MODULE_FLAGS, flags.data());
    } else {
        mine.insert(mine.end(), theirs.begin(), theirs.end());
        mine.push_back(0);
        rc = edit_replace(&report->h.extensions, MODULE_TEXT, mine.data());
    }
    if (rc != 0)
        return MERGE_MEMORY;
    // During a merge the included screen is the current one. The report screen takes its place
    // only while the module is set, and the old value must come back because
    // sm_rw_inclusions_merge next closes whatever screen is current.
    SCREEN_REC *was = model().current_screen;
    model().current_screen = report;
    qpl_screen_module_set(nullptr);
    std::string text = module_text(&report->h.extensions);
    qpl_screen_module_set(text.c_str());
    model().current_screen = was;
    return 0;
}

/* A screen's stored structure items; a screen without any gives its
 * "#" module lines instead, each line's text after the "#" as one item.
 * False when a line is too long to be an item. */
bool structure_items(EXT_BLOCK **chain, std::vector<unsigned char> *items)
{
    *items = leading_run(chain, STRUCTURE_ITEM);
    // Stored items take precedence: the "#" lines are not looked at once there is a single stored
    // item.
    if (!items->empty())
        return true;
    std::vector<unsigned char> module = leading_run(chain, MODULE_TEXT);
    // A run holds no item of length zero, so each step moves forward.
    for (size_t at = 0; at < module.size(); at += module[at]) {
        const unsigned char *text = &module[at + ITEM_HEAD];
        size_t length = strnlen(reinterpret_cast<const char *>(text), module[at] - size_t{ITEM_HEAD});
        size_t i = 0;
        while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        // The text "  # Body" has 8 characters with the "#" at index 2. The 5 after it, " Body",
        // become an item of length 7. Blank lines and lines starting with anything else are passed
        // over.
        if (i == length || text[i] != '#')
            continue;
        ++i;
        if (length - i + ITEM_HEAD > ITEM_MAX)
            return false;
        items->push_back(static_cast<unsigned char>(length - i + ITEM_HEAD));
        items->push_back(STRUCTURE_ITEM);
        items->insert(items->end(), text + i, text + length);
    }
    return true;
}

/* The included screen's structure items follow the report screen's own,
 * taken before its module gained the included lines. */
int merge_structure_items(SCREEN_REC *report, SCREEN_REC *included, std::vector<unsigned char> mine)
{
    std::vector<unsigned char> theirs;
    if (!structure_items(&included->h.extensions, &theirs))
        return MERGE_MEMORY;
    // Without included items the report screen's list is not rewritten, even if its own items came
    // from "#" lines.
    if (theirs.empty())
        return 0;
    mine.insert(mine.end(), theirs.begin(), theirs.end());
    mine.push_back(0);
    return edit_replace(&report->h.extensions, STRUCTURE_ITEM, mine.data()) == 0 ? 0 : MERGE_MEMORY;
}

/* The platform and the QPL debugger hear nothing of a merge: its copies
 * and reloads are not the user's. */
class HooksOff {
  public:
    // Both hooks are saved before the body clears them. The destructor puts them back on every
    // return path of the merge, and copying is barred because a second object would restore them
    // again.
    HooksOff() : platform_(foundation_cells().ws_hook), debugger_(qpl_debugger_hook_cell())
    {
        foundation_cells().ws_hook = nullptr;
        qpl_debugger_hook_cell() = nullptr;
    }
    ~HooksOff()
    {
        foundation_cells().ws_hook = platform_;
        qpl_debugger_hook_cell() = debugger_;
    }
    HooksOff(const HooksOff &) = delete;
    HooksOff &operator=(const HooksOff &) = delete;

  private:
    ws_hook_fn platform_;
    qpl_debugger_hook_fn debugger_;
};

/* Whether a screen of that name is the definition screen of the instance
 * or one of its callers. */
int screen_of_ancestor(RW_HANDLE instance, const char *name)
{
    for (RW_INSTANCE *in = sm_rw_instance(instance); in && name; in = sm_rw_instance(in->parent)) {
        RW_REPORT_DEF *d = sm_rw_report_def(in->definition);
        if (d && d->screen && d->screen->name && std::strcmp(d->screen->name, name) == 0)
            return 1;
        // Stops a chain of callers that leads back to the starting instance, which would otherwise
        // be walked forever.
        if (in->parent == instance)
            break;
    }
    return 0;
}

} // namespace

// Makes room first, then copies the separator, boxes, widgets and regions, and joins structure and
// module last. Each step returns at its first failure without undoing earlier ones, so the caller
// has to give up the definition.
int sm_rw_inclusion_merge(SCREEN_REC *report, SCREEN_REC *included, int page_number_copies)
{
    if (!report || !included)
        return MERGE_MEMORY;
    HooksOff quiet;
    BOX_REC *separator = nullptr;
    for (BOX_REC *b = report->boxes; b && !separator; b = b->next)
        if (b->box_flags & SEPARATOR)
            separator = b;
    // A report of 20 lines with a separator and an included screen of 10 becomes 31 lines: the
    // separator copy goes to row 20 and included row 0 to row 21. Without a separator it is 30
    // lines and included row 0 goes to row 20.
    int b = report->lines, d = included->lines;
    int lines = b + d + (separator ? 1 : 0);
    int columns = std::max<int>(report->columns, included->columns);
    if (lines > LINE_LIMIT || sm_window_resize(report, lines, columns) != 0) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_TOO_LONG));
        return MERGE_TOO_LONG;
    }
    int g = b;
    if (separator) {
        BOX_REC *copy = static_cast<BOX_REC *>(copy_to(report, separator, 0));
        if (!copy)
            return MERGE_COPY;
        obj_move_to(OBJ_BOX, copy, b, 0);
        edit_replace(obj_ext_chain(copy), NAMED, nullptr);
        edit_replace(obj_ext_chain(copy), LENGTH_EDIT, nullptr);
        g = b + 1;
    }
    // The boxes are gathered before the first copy is made, so copying cannot disturb the walk
    // along the list; regions are handled alike.
    std::vector<BOX_REC *> boxes;
    for (BOX_REC *x = included->boxes; x; x = x->next)
        boxes.push_back(x);
    for (BOX_REC *x : boxes)
        if (!copy_to(report, x, g))
            return MERGE_COPY;
    for (WIDGET_REC *w : widgets_of(included)) {
        WIDGET_REC *copy = static_cast<WIDGET_REC *>(copy_to(report, w, g));
        if (!copy)
            return MERGE_WIDGET;
        if (int rc = rename(report, w, copy))
            return rc;
        if (page_number_copies)
            page_number_copy(included, w, copy);
    }
    std::vector<REGION_REC *> regions;
    for (REGION_REC *r = included->regions; r; r = r->next)
        regions.push_back(r);
    for (REGION_REC *r : regions)
        if (!copy_to(report, r, g))
            return MERGE_COPY;
    // Must come before merge_module: for a screen with only "#" lines, a later reading would find
    // the included lines too, and they would then be added twice.
    std::vector<unsigned char> own_items;
    if (!structure_items(&report->h.extensions, &own_items))
        return MERGE_MEMORY;
    if (int rc = merge_module(report, included))
        return rc;
    if (int rc = merge_structure_items(report, included, std::move(own_items)))
        return rc;
    screen_name_index_build(report);
    return 0;
}

int sm_rw_inclusions_merge(RW_HANDLE h, RW_HANDLE parent)
{
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d || !d->screen)
        return MERGE_MEMORY;
    RW_REPORT_EXT *ext = sm_rw_report_ext(d->screen);
    for (RW_NODE *name = ext ? ext->inclusions : nullptr; name; name = name->next) {
        // Set once, at the first inclusion, to the link after the report's own last node.
        // Everything hung there later is dropped from this point at close.
        if (!d->append_link)
            d->append_link = last_next(&ext->root);
        if (sm_rw_screen_open(name->name, RW_OPEN_WINDOW | RW_OPEN_NO_EVENTS) != 0) {
            sm_rw_set_context(RW_CTX_EXTRA, name->name);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_NO_REPORT));
            return MERGE_MEMORY;
        }
        SCREEN_REC *included = model().current_screen;
        // The report gets nodes of its own, so freeing them later does not touch the included
        // screen's structure.
        RW_NODE *copy = sm_rw_tree_copy(sm_rw_structure_get(included));
        if (copy)
            *last_next(&ext->root) = copy;
        int rc = sm_rw_inclusion_merge(d->screen, included, screen_of_ancestor(parent, name->name));
        // The included screen is closed before rc is looked at, so a failed merge does not leave
        // it open. The report screen is then selected again if closing made another one current.
        sm_rw_screen_close(RW_OPEN_NO_EVENTS);
        if (model().current_screen != d->screen)
            sm_n_wselect(d->name);
        if (rc != 0)
            return rc;
    }
    return 0;
}
