/*
 * webhtml.cpp - HTML names of widgets and field groups, the HTML control
 * kind of an element, and the web layer's property hook (item counts of
 * the multi-valued texts, the file filter of html_template, character
 * geometry turned into the stored pixel geometry).
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "webprops.h"

namespace {

// The web layer's edit type and the code of the export setting; both must equal the values in
// webprops.cpp, which stores the items read here.
enum { ED_WEB = 66, W_EXPORT = 55 };
// Code below also uses PR_START_ROW + 1 to PR_START_ROW + 4, so 101 to 104 are taken by the
// properties that follow it.
enum {
    PR_FOCUS_PROTECTION = 53, PR_START_ROW = 100, PR_ARRAY_SIZE = 109, PR_ACTIVE = 122, PR_INPUT_PROTECTION = 327,
    PR_NUM_OF_SELECTIONS = 356, PR_LISTBOX_TYPE = 358,
};
// The numbers are tied to the widget types: web_html_kind starts with the type itself as the kind
// for 1 to 9 and 20. The kinds 5 to 7 are tested as a range.
enum {
    K_PLAIN = 1, K_TEXT = 2, K_TEXTAREA = 3, K_BUTTON = 4, K_SELECT_FIRST = 5, K_SELECT_LAST = 7, K_LIST_ONE = 8,
    K_LIST = 9, K_OBJECT = 20,
};
enum { WT_TOGGLE = 5, WT_RADIO = 6, WT_ACTIVEX = 20, WT_SCALE_H = 10, WT_COMBO = 12 };
/* Widget flag bits that keep a widget off the page. */
constexpr uint16_t WF_OFF_PAGE = 0x4000 | 0x8000;
/* Widget flag of a list box that takes several selections. */
constexpr uint16_t WF_MULTIPLE = 4;
enum { LISTBOX_EXTENDED = 3 };
/* Web texts that take numbered pieces. */
enum { P_JAVASCRIPT = 9236, P_VBSCRIPT = 9248, P_PREFIX_MARKUP = 9228, P_SUFFIX_MARKUP = 9230 };
// The stored codes of the four texts above, equal to those in webprops.cpp.
enum { W_JAVASCRIPT = 32, W_PREFIX = 43, W_SUFFIX = 45, W_VBSCRIPT = 62 };
enum { P_ONSCREEN_ROWS = 112, P_HTML_TEMPLATE = 9218 };
/* Add-in codes of pixel geometry and the screen's cell size. */
enum { C_PLACED_COLUMN = 41, C_PLACED_ROW = 42, C_CELL_WIDTH = 44, C_CELL_HEIGHT = 45, C_END_ROW_PX = 46,
       C_END_COLUMN_PX = 47, C_LENGTH_PX = 39, C_ROWS_PX = 40, C_LENGTH_CHARS = 75 };
enum { WT_MULTILINE = 3, WT_LIST_BOX = 9 };

int engine_id(void *object) { return sm_prop_objid_of(PROP_SPACE_ENGINE, object); }

// Reads through the property layer rather than the record. A failure is negative, so callers
// compare with exactly 0 or 1 and an error matches neither.
int fetch_int(void *object, int item, int prop_id)
{
    return sm_prop_fetch_int(PROP_SPACE_ENGINE, engine_id(object), item, prop_id, 0);
}

// Null for a widget that belongs to no group.
GROUP_REC *group_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    return b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
}

// The setting is piece 0 of W_EXPORT. Switched on, it is stored as the bytes 0, '1', NUL; the text
// behind the piece byte is read as a number. No such item means not exported.
bool exported(WIDGET_REC *w)
{
    int length = 0;
    for (int n = 1;; ++n) {
        const edit_item *p = edit_find_nth_index(obj_ext_chain(w), ED_WEB, W_EXPORT, n, &length);
        if (!p)
            return false;
        if (length >= 1 && p[0] == 0)
            return std::atoi(reinterpret_cast<const char *>(p + 1)) != 0;
    }
}

// Gives "sgn__default_radio__" or "sgn__default_checkbox__".
const char *default_group_name(bool radio)
{
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "sgn__default_%s__", radio ? "radio" : "checkbox");
    return out;
}

// Unnamed groups share a default name, the radio one when exactly one selection is set for the
// group, else the checkbox one. A group named "size" gives "sgn_size".
const char *group_name(GROUP_REC *g)
{
    const char *name = obj_name(g);
    if (!name || !*name)
        return default_group_name(fetch_int(g, 0, PR_NUM_OF_SELECTIONS) == 1);
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "sgn_%s", name);
    return out;
}

bool off_page(WIDGET_REC *w)
{
    if (w->widget_flags & WF_OFF_PAGE)
        return true;
    // The flags of a grid count for its member widgets too.
    BOX_REC *grid = grid_of_widget(w);
    return grid && (grid->box_flags & WF_OFF_PAGE);
}

} // namespace

// Answers the K_ number of the control that stands for this element, or -1 when it has none. The
// tests build on each other: type first, then activity and protection, and the grid rules last.
int web_html_kind(FIELD_REC *element)
{
    WIDGET_REC *w = element->widget;
    int type = w->widget_type;
    // Types 10 to 12 become text fields, so 11 gives K_TEXT; a type outside 1 to 12 and 20 gives
    // -1.
    int kind = (type >= 1 && type <= 9) || type == WT_ACTIVEX ? type : type >= WT_SCALE_H && type <= WT_COMBO ? K_TEXT : -1;
    if (kind < 0)
        return -1;
    // Just an exact 0 makes the widget plain; a failed read leaves the kind as it is.
    if (fetch_int(w, 0, PR_ACTIVE) == 0)
        kind = K_PLAIN;
    BOX_REC *grid = grid_of_widget(w);
    if (grid && grid_column_skipped(w) && (kind == K_TEXT || kind == K_TEXTAREA || kind == K_LIST))
        kind = K_PLAIN;
    // Protection can differ between occurrences, so it is asked for this element's occurrence and
    // not for the widget as a whole.
    int occurrence = elem_occurrence(element);
    if (kind == K_TEXT && (fetch_int(w, occurrence, PR_FOCUS_PROTECTION) == 1 ||
                           fetch_int(w, occurrence, PR_INPUT_PROTECTION) == 1))
        kind = K_PLAIN;
    // A grid cell has no multi-line or list control: a multi-line cell becomes a text field, a
    // list cell becomes kind 5 if it takes several selections and kind 4 otherwise. What is not
    // text by then is plain.
    if (grid) {
        if (kind == K_TEXTAREA)
            kind = K_TEXT;
        else if (kind == K_LIST)
            kind = (w->widget_flags & WF_MULTIPLE) || fetch_int(w, 0, PR_LISTBOX_TYPE) == LISTBOX_EXTENDED ? K_SELECT_FIRST
                                                                                                           : K_BUTTON;
        else if (kind != K_TEXT)
            kind = K_PLAIN;
    } else if ((kind == K_TEXTAREA || kind == K_LIST) && element != &w->elements[0]) {
        // Outside a grid one control on the first element serves the whole widget, so the other
        // elements have none.
        return -1;
    }
    return kind;
}

int32_t web_group_html_name_get(PROP_REQUEST *r) { return prop_answer_text(r, group_name(static_cast<GROUP_REC *>(r->object))); }

// Builds the name from a prefix for the kind, a letter for the form, the occurrence where it
// matters, and the widget's name or its field number. Choice widgets take the name of their group
// instead.
int32_t web_html_name_get(PROP_REQUEST *r)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    if (w->elem_count < 1)
        return PR_E_OBJ_TYPE;
    FIELD_REC *e = &w->elements[0];
    if (r->item) {
        // With PROP_F_ELEMENT the item already is a 1-based element number; otherwise it is an
        // occurrence and has to be translated.
        int index = r->item;
        if (!(r->flags & PROP_F_ELEMENT))
            index = occurrence_to_elem(r->item, e);
        // Must come before the array access below, since the item comes from the caller.
        if (index < 1 || index > w->elem_count)
            return PR_E_ITEM;
        // An element without a control of its own falls back to the first one, so item 3 of a
        // multi-line widget outside a grid still gets a name.
        if (web_html_kind(&w->elements[index - 1]) >= 0)
            e = &w->elements[index - 1];
    }
    /* read without an item, a widget is named as a whole */
    int occurrence = r->item ? elem_occurrence(e) : 0, field = e->field_no;
    const char *name = obj_name(w);
    bool named = name && *name;
    std::string prefix;
    bool with_occurrence = true;
    // A widget kept off the page has no control kind to go by; if exported it is named without a
    // prefix.
    if (off_page(w)) {
        if (!exported(w))
            return PR_E_OBJ_TYPE;
    } else {
        switch (int kind = web_html_kind(e)) {
        case K_TEXT:
        case K_OBJECT: break;
        // One control covers all occurrences here, so the occurrence is left out of the name.
        case K_TEXTAREA: prefix = "m", with_occurrence = false; break;
        case K_BUTTON: prefix = "sp"; break;
        case K_LIST_ONE: prefix = "so", with_occurrence = false; break;
        case K_LIST: prefix = "sl", with_occurrence = false; break;
        default:
            if (kind >= K_SELECT_FIRST && kind <= K_SELECT_LAST) {
                // A choice widget outside any group still needs a shared name; its own type
                // decides between the radio and the checkbox default.
                GROUP_REC *g = group_of(w);
                return prop_answer_text(r, g ? group_name(g) : default_group_name(w->widget_type == WT_RADIO));
            }
            // Plain output and elements without a control get a name only if they are exported.
            if (!exported(w))
                return PR_E_OBJ_TYPE;
            break;
        }
    }
    char *out = scratch_buffer();
    const char *p = prefix.c_str();
    // For occurrence 3 of a text widget with field number 12 the name is "i_3_qty" if the widget
    // is called "qty", else "o_3_12". Read as a whole it is "n_qty" or "f_12", and a multi-line
    // one gives "mn_qty" or "mf_12".
    if (named && with_occurrence && occurrence > 0)
        std::snprintf(out, SCRATCH_SIZE, "%si_%d_%s", p, occurrence, name);
    else if (named)
        std::snprintf(out, SCRATCH_SIZE, "%sn_%s", p, name);
    else if (with_occurrence && occurrence > 0)
        std::snprintf(out, SCRATCH_SIZE, "%so_%d_%d", p, occurrence, field);
    else
        std::snprintf(out, SCRATCH_SIZE, "%sf_%d", p, field);
    return prop_answer_text(r, out);
}

namespace {

// Maps a property to its web code; 0 marks one without numbered pieces, which web_hook answers
// with -1.
int piece_code(int prop_id)
{
    switch (prop_id) {
    case P_PREFIX_MARKUP: return W_PREFIX;
    case P_SUFFIX_MARKUP: return W_SUFFIX;
    case P_JAVASCRIPT: return W_JAVASCRIPT;
    case P_VBSCRIPT: return W_VBSCRIPT;
    default: return 0;
    }
}

/* The highest piece holding more than blanks. */
int pieces_in_use(void *object, int code)
{
    // Items need not lie in the order of their piece numbers, so all are visited. With text in
    // pieces 1 and 4 and blanks in 6 the result is 4; with none it is 0.
    int most = 0, length = 0;
    for (int n = 1;; ++n) {
        const edit_item *p = edit_find_nth_index(obj_ext_chain(object), ED_WEB, code, n, &length);
        if (!p)
            return most;
        for (int i = 1; i < length; ++i)
            if (p[i] && p[i] != ' ') {
                if (p[0] > most)
                    most = p[0];
                break;
            }
    }
}

// Turns the character value of r into pixels and stores it as an add-in item of the object. Gives
// -1 when the property is no geometry or there is no pixel value to keep in step.
int stored_as_pixels(PROP_REQUEST *r)
{
    int code = 0;
    bool height = false, less_one = false, from_one = false;
    int v = r->int_value;
    switch (r->prop_id) {
    // Rows and columns count from 1, pixels from 0. With a cell height of 20, start row 3 is
    // stored as 20 * 2 = 40.
    case PR_START_ROW: code = C_PLACED_ROW, height = true, from_one = true; break;
    case PR_START_ROW + 1: code = C_PLACED_COLUMN, from_one = true; break;
    // The end is the last pixel inside the cell: end row 3 with height 20 gives 20 * 3 - 1 = 59,
    // so row 3 spans 40 to 59.
    case PR_START_ROW + 2: code = C_END_ROW_PX, height = true, less_one = true; break;
    case PR_START_ROW + 3: code = C_END_COLUMN_PX, less_one = true; break;
    case PR_START_ROW + 4: code = C_LENGTH_PX; break;
    case PR_ARRAY_SIZE: {
        auto *w = r->kind == OBJ_WIDGET ? static_cast<WIDGET_REC *>(r->object) : nullptr;
        // The array size is a height for multi-line widgets and list boxes alone; elsewhere it
        // says nothing about pixels.
        if (!w || (w->widget_type != WT_MULTILINE && w->widget_type != WT_LIST_BOX))
            return -1;
        code = C_ROWS_PX, height = true;
        break;
    }
    default:
        if (r->prop_id != P_ONSCREEN_ROWS)
            return -1;
        code = C_ROWS_PX, height = true;
        break;
    }
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(r->object)->owner;
    const char *cell = s ? addin_prop_get(&s->h.extensions, height ? C_CELL_HEIGHT : C_CELL_WIDTH, nullptr) : nullptr;
    // Both the screen's cell size and an already stored pixel value are required; an object
    // without the latter is not given one here.
    if (!cell || !addin_prop_get(chain, code, nullptr))
        return -1;
    long c = std::strtol(cell, nullptr, 10);
    long pixels = from_one ? c * (v - 1) : less_one ? c * v - 1 : c * v;
    if (code == C_LENGTH_PX)
        addin_prop_set(chain, C_LENGTH_CHARS, 0, nullptr);
    std::string text = std::to_string(pixels);
    return addin_prop_set(chain, code, 0, text.data());
}

} // namespace

// Answers 0 or a count for a request it handles, and -1 for others, for missing records and for
// properties it does not know.
int web_hook(int request, int argument, void *record)
{
    switch (request) {
    case WEBHOOK_FILE_FILTER:
        if (argument != P_HTML_TEMPLATE || !record)
            break;
        *static_cast<const char **>(record) = "*.htm*";
        return 0;
    case WEBHOOK_MAX_ITEMS:
    case WEBHOOK_NUM_ITEMS: {
        auto *q = static_cast<PROP_HOOK_QUERY *>(record);
        int code = q ? piece_code(q->prop_id) : 0;
        if (!code)
            return -1;
        // The maximum is the largest 32-bit int and needs no look at the object, unlike the number
        // in use below.
        if (request == WEBHOOK_MAX_ITEMS)
            return 2147483647;
        // The request's flags carry more than the id space, so they are masked before the lookup.
        OBJID_NODE *node = sm_prop_objid_lookup(q->flags & PROP_F_SPACE, q->objid);
        return node && node->object ? pieces_in_use(node->object, code) : -1;
    }
    case WEBHOOK_GEOMETRY: {
        auto *r = static_cast<PROP_REQUEST *>(record);
        // stored_as_pixels reads the object as an OBJ_HEADER with an owner, so other kinds are
        // turned away first.
        bool placed = r && r->object && (r->kind == OBJ_WIDGET || r->kind == OBJ_REGION || r->kind == OBJ_BOX);
        return placed ? stored_as_pixels(r) : -1;
    }
    default: break;
    }
    return -1;
}
