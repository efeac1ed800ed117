/*
 * identprops.cpp - how a widget is reached and shown: its field number, tab
 * stops, help and selection screens, the popup menu script, the default
 * and cancel button roles, the mnemonic, border and title, and the caption
 * of label-like widgets.
 */
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "korv/model/buttons.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/startup.h"
#include "korv/model.h"
#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/request.h"
#include "propids.h"
#include "screenswitch.h"

namespace {
enum { WT_PUSH = 4 };
enum { ED_NEXT_TAB = 4, ED_PREV_TAB = 49, ED_BORDER = 17, ED_POPUP_SCRIPT = 18 };
enum { PV_NEITHER = 0, PV_BOTH = 1, PV_DEFAULT_BUTTON = 2, PV_CANCEL_BUTTON = 3 };
/* Window-system requests: an element's state, a mnemonic, a geometry
 * property (code 0 for border and title). */
enum { GEOMETRY_BORDER = 0 };
/* Menu-script scope of a field's popup menu. */
enum { SCRIPT_FIELD_POPUP = 4 };
enum : uint8_t { FB1_WRAP = 0x40 };
constexpr size_t EDIT_TEXT_MAX = 252;
constexpr int BORDER_STYLE_MAX = 9;
// The border edit holds the style in byte 0, a spare byte, and from byte 2 on the title with its
// NUL.
constexpr size_t BORDER_HEAD = 2; /* style and spare byte */
constexpr size_t EDIT_ITEM_MAX = 255;
constexpr size_t TITLE_ITEM_EXTRA = 5; /* item header, style, spare byte, NUL */

struct GEOMETRY_NOTICE {
    int32_t kind;
    void *object;
};

WIDGET_REC *widget_of(PROP_REQUEST *r) { return static_cast<WIDGET_REC *>(r->object); }
EXT_BLOCK **chain_of(PROP_REQUEST *r) { return obj_ext_chain(r->object); }
// The flag is read from the first element and stands for the whole widget; a widget without
// elements does not count as wrapped.
bool wrapped(const WIDGET_REC *w) { return w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WRAP); }
bool grid_column(const WIDGET_REC *w) { return ext_block_find(w->h.extensions, EXT_GRID_COLUMN) != nullptr; }

/* The edit's text copied out (empty when absent). */
std::string edit_text(PROP_REQUEST *r, int type)
{
    int length = 0;
    const edit_item *p = edit_find_len(chain_of(r), type, &length);
    std::string out;
    // Stops at the stored length or at a NUL, whichever comes first, so text without a NUL is not
    // read past its end.
    for (int i = 0; p && i < length && p[i]; ++i)
        out.push_back(static_cast<char>(p[i]));
    return out;
}

// Answers need this copy because the string they are built in is gone when the getter returns.
// Longer text is cut to leave room for the NUL.
char *scratch_copy(const std::string &text)
{
    char *out = scratch_buffer();
    size_t n = text.size() < SCRATCH_SIZE - 1 ? text.size() : SCRATCH_SIZE - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return out;
}

// Empty text is passed on as null, so that clearing a property does not store an empty edit.
int32_t text_put(PROP_REQUEST *r, int type, const std::string &text)
{
    return edit_put_text(chain_of(r), type, text.empty() ? nullptr : text.c_str()) ? PR_E_MALLOC : 0;
}

} // namespace

int32_t prop_fldnum_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    // An item of 0 means the request named none, and the first one answers.
    int item = r->item ? r->item : 1;
    int index;
    // With PROP_F_ELEMENT the item is an element number from 1, so item 3 is index 2. Otherwise it
    // is an occurrence, which need not sit at the same place in the element array and has to be
    // converted.
    if (r->flags & PROP_F_ELEMENT) {
        index = item - 1;
    } else {
        // A wrapped widget answers for occurrence 1 only; its further elements are reached by
        // element number.
        if (item > 1 && wrapped(w))
            return PR_E_ITEM;
        index = occurrence_to_elem_index(w, item);
    }
    // One test covers both ways of counting, including a conversion that gave a negative index.
    if (index < 0 || index >= w->elem_count)
        return PR_E_ITEM;
    return prop_answer(r, w->elements[index].field_no);
}

namespace {
int tab_edit(int prop_id) { return prop_id == PR_NEXT_TAB_STOP || prop_id == PR_ALT_NEXT_TAB_STOP ? ED_NEXT_TAB : ED_PREV_TAB; }
bool alternative(int prop_id) { return prop_id == PR_ALT_NEXT_TAB_STOP || prop_id == PR_ALT_PREV_TAB_STOP; }
} // namespace

int32_t prop_tab_get(PROP_REQUEST *r)
{
    std::string text = edit_text(r, tab_edit(r->prop_id));
    // When there is no bar, the main part is the whole text, since substr then runs to the end,
    // and the alternative is empty. A missing edit makes both empty.
    size_t bar = text.find('|');
    std::string part = alternative(r->prop_id) ? (bar == std::string::npos ? "" : text.substr(bar + 1))
                                               : text.substr(0, bar);
    return prop_answer_text(r, scratch_copy(part));
}

int32_t prop_tab_set(PROP_REQUEST *r)
{
    int type = tab_edit(r->prop_id);
    std::string text = edit_text(r, type);
    size_t bar = text.find('|');
    // The stored text is split before the new value replaces one half, so the other half survives:
    // with "a|b", clearing the alternative leaves "a" and clearing the main stop leaves "b".
    std::string primary = text.substr(0, bar);
    std::string alt = bar == std::string::npos ? "" : text.substr(bar + 1);
    (alternative(r->prop_id) ? alt : primary) = r->text_value ? r->text_value : "";
    /* without a primary stop the alternative takes its place */
    std::string result = primary.empty() ? alt : alt.empty() ? primary : primary + "|" + alt;
    if (result.size() > EDIT_TEXT_MAX)
        return PR_E_ERROR;
    return text_put(r, type, result);
}

namespace {
/* The ordinary and the automatic edit of the help or selection screen. */
struct ScreenEdits {
    int plain, automatic;
};
// A screen name and its automatic switch lead to the same pair of edits, so the getter and the
// setter look in the same two places. The type of the edit itself records whether the screen is
// automatic.
ScreenEdits screen_edits(int prop_id)
{
    return prop_id == PR_HELP_SCREEN || prop_id == PR_AUTO_HELP ? ScreenEdits{HELPSCR, HARDHLP} : ScreenEdits{ITEMSCR, HARDITM};
}
bool has_edit(PROP_REQUEST *r, int type) { return edit_find(chain_of(r), type) != nullptr; }
} // namespace

int32_t prop_help_get(PROP_REQUEST *r)
{
    ScreenEdits e = screen_edits(r->prop_id);
    // Wrapped text has no selection screen. The help screen is still answered for it.
    if (r->prop_id == PR_SELECTION_SCREEN && wrapped(widget_of(r)))
        return PR_E_PROP;
    if (r->prop_id == PR_AUTO_HELP || r->prop_id == PR_AUTO_ITEM)
        return prop_answer(r, has_edit(r, e.automatic), PROP_T_BOOL);
    // The ordinary edit wins if both are there; with neither, the text comes back empty.
    int type = has_edit(r, e.plain) ? e.plain : e.automatic;
    return prop_answer_text(r, scratch_copy(edit_text(r, type)));
}

int32_t prop_help_set(PROP_REQUEST *r)
{
    ScreenEdits e = screen_edits(r->prop_id);
    EXT_BLOCK **chain = chain_of(r);
    if (r->prop_id == PR_AUTO_HELP || r->prop_id == PR_AUTO_ITEM) {
        /* only an existing screen name changes its type */
        int from = r->int_value ? e.plain : e.automatic;
        int to = r->int_value ? e.automatic : e.plain;
        if (!has_edit(r, from))
            return 0;
        // The name is copied out before its edit is removed, as it lives in that edit. Removing
        // first also keeps the widget from holding both types at once.
        std::string name = edit_text(r, from);
        if (edit_put(chain, from, nullptr, 0))
            return PR_E_MALLOC;
        return text_put(r, to, name);
    }
    const char *text = r->text_value ? r->text_value : "";
    if (std::strlen(text) > EDIT_TEXT_MAX)
        return PR_E_ERROR;
    // An empty name clears both types, whichever of them held the screen.
    if (!*text)
        return edit_put(chain, e.plain, nullptr, 0) || edit_put(chain, e.automatic, nullptr, 0) ? PR_E_MALLOC : 0;
    /* an automatic screen stays automatic */
    return text_put(r, has_edit(r, e.automatic) ? e.automatic : e.plain, text);
}

int32_t prop_popup_script_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    // Taken before prop_ext_string_set replaces the name; both the way back after a failed load
    // and the unloading further down need it.
    std::string old = edit_text(r, ED_POPUP_SCRIPT);
    if (int rc = prop_ext_string_set(r))
        return rc;
    std::string now = edit_text(r, ED_POPUP_SCRIPT);
    StartupCells &cells = startup_cells();
    /* without the menu system the name is kept for when it loads scripts */
    if (now.empty() || !cells.menu_script_load || w->elem_count < 1)
        return 0;
    SCREEN_REC *s = w->h.owner;
    ScreenSwitch on(s);
    // The loader runs with the widget's first element as the screen's current field. The real
    // current field is remembered and put back whether or not the load works.
    FIELD_REC *saved_field = s ? s->cur_field : nullptr;
    int saved_number = s ? s->cur_field_no : 0;
    if (s) {
        s->cur_field = &w->elements[0];
        s->cur_field_no = w->elements[0].field_no;
    }
    int32_t rc = 0;
    if (cells.menu_script_load(SCRIPT_FIELD_POPUP, now.c_str()) < 0) {
        // A script that cannot be loaded must not stay named, so the former name returns; if there
        // was none, the edit goes away.
        text_put(r, ED_POPUP_SCRIPT, old);
        rc = PR_E_PROP_VAL;
    } else if (!old.empty() && old != now && cells.menu_script_unload) {
        // The old script is dropped only after the new one has loaded, so a failure leaves it in
        // use. Equal names are passed over, since unloading would take away the script just
        // loaded.
        cells.menu_script_unload(SCRIPT_FIELD_POPUP, old.c_str());
    }
    if (s) {
        s->cur_field = saved_field;
        s->cur_field_no = saved_number;
    }
    return rc;
}

// A null widget clears the role on the screen, any other widget receives it. A default_role of 0
// means the cancel role. A result other than 0 counts as failure in prop_default_cancel_set.
int button_role_apply(SCREEN_REC *s, int default_role, WIDGET_REC *w)
{
    if (!w)
        return default_role ? default_button_clear(s) : cancel_button_clear(s);
    int field = widget_fldno(w);
    return default_role ? default_button_set(s, field, 1) : cancel_button_set(s, field, 1);
}

namespace {
/* Whether the screen's button edit names the widget's first field. */
bool holds_role(WIDGET_REC *w, int edit)
{
    SCREEN_REC *s = w->h.owner;
    int length = 0;
    const edit_item *p = s ? edit_find_len(&s->h.extensions, edit, &length) : nullptr;
    // The edit holds the field number in two bytes, high byte first: 1 and 4 give 1 * 256 + 4 =
    // 260. A widget without a screen or without elements holds no role.
    return p && length >= 2 && w->elem_count > 0 && (p[0] << 8 | p[1]) == widget_fldno(w);
}
} // namespace

int32_t prop_default_cancel_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    // The two roles are separate edits of the screen, so one button may hold both.
    bool d = holds_role(w, DEFAULT_BTTN), c = holds_role(w, CANCEL_BTTN);
    return prop_answer(r, d && c ? int{PV_BOTH} : d ? int{PV_DEFAULT_BUTTON} : c ? int{PV_CANCEL_BUTTON} : int{PV_NEITHER});
}

int32_t prop_default_cancel_set(PROP_REQUEST *r)
{
    int value = r->int_value;
    if (value < PV_NEITHER || value > PV_CANCEL_BUTTON)
        return PR_E_PROP_VAL;
    auto role = button_role_apply;
    WIDGET_REC *w = widget_of(r);
    SCREEN_REC *s = w->h.owner;
    bool want_default = value == PV_BOTH || value == PV_DEFAULT_BUTTON;
    bool want_cancel = value == PV_BOTH || value == PV_CANCEL_BUTTON;
    int failed = 0;
    // A role the widget should not have is cleared only if this very widget holds it, so setting
    // PV_NEITHER on one button leaves another button's role alone.
    if (want_default)
        failed |= role(s, 1, w);
    else if (holds_role(w, DEFAULT_BTTN))
        failed |= role(s, 1, nullptr);
    // The cancel role is handled even when the default role has failed; the failures are gathered
    // and reported once at the end.
    if (want_cancel)
        failed |= role(s, 0, w);
    else if (holds_role(w, CANCEL_BTTN))
        failed |= role(s, 0, nullptr);
    // A role may have come from another button, so the window system is told about the screen's
    // push buttons and not just this one.
    if (foundation_cells().ws_hook && s)
        for (int i = 0; i < s->field_count; ++i)
            if (FIELD_REC *e = s->fields[i]; e && e->widget && e->widget->widget_type == WT_PUSH)
                prop_ws(WSR_DEFAULT_STATE, 0, e);
    return failed ? PR_E_PROP_VAL : 0;
}

namespace {
/* The widget's text: its first element's data, up to its length. */
std::string widget_text(WIDGET_REC *w)
{
    if (w->elem_count < 1 || !w->elements[0].text)
        return {};
    // An element's text may fill its whole length without a NUL, so the search for the end is
    // bounded by elem_length.
    return std::string(w->elements[0].text, strnlen(w->elements[0].text, w->elem_length));
}

// Gives the offset from 0, or -1 when no mnemonic is set.
int mnemonic_offset(PROP_REQUEST *r)
{
    int length = 0;
    const edit_item *p = edit_find_len(chain_of(r), ACCEL, &length);
    return p && length >= 1 ? p[0] : -1;
}
} // namespace

int32_t prop_mnemonic_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (grid_column(w))
        return PR_E_OBJ_TYPE;
    int offset = mnemonic_offset(r);
    // The property counts from 1, so the -1 of a missing mnemonic becomes 0.
    if (r->prop_id == PR_MNEMONIC_POSITION)
        return prop_answer(r, offset + 1);
    std::string text = widget_text(w);
    char *out = scratch_buffer();
    // The stored offset may lie beyond the present text, which can be shorter than it was when the
    // mnemonic was set. The answer is then an empty string.
    out[0] = offset >= 0 && static_cast<size_t>(offset) < text.size() ? text[static_cast<size_t>(offset)] : '\0';
    out[1] = 0;
    return prop_answer_text(r, out);
}

int32_t prop_mnemonic_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (grid_column(w))
        return PR_E_OBJ_TYPE;
    int offset;
    if (r->prop_id == PR_MNEMONIC_POSITION) {
        // Position 0 is allowed and becomes offset -1, which removes the mnemonic.
        if (r->int_value < 0 || r->int_value > widget_data_length(w))
            return PR_E_PROP_VAL;
        offset = r->int_value - 1;
    } else {
        const char *text = r->text_value ? r->text_value : "";
        offset = -1;
        if (*text) {
            // Only the first character given counts, and the search tells upper from lower case.
            // For the text "Exit", "x" gives offset 1, and "X" is refused with PR_E_PROP_VAL.
            size_t at = widget_text(w).find(text[0]);
            if (at == std::string::npos)
                return PR_E_PROP_VAL;
            offset = static_cast<int>(at);
        }
    }
    // For offset -1 this value goes unused, as the call below then passes null and a length of 0.
    edit_item payload = static_cast<edit_item>(offset);
    if (edit_put(chain_of(r), ACCEL, offset < 0 ? nullptr : &payload, offset < 0 ? 0 : 1))
        return PR_E_MALLOC;
    if (w->elem_count > 0)
        prop_ws(WSR_MNEMONIC, 0, &w->elements[0]);
    return 0;
}

int32_t prop_border_get(PROP_REQUEST *r)
{
    if (grid_column(widget_of(r)))
        return PR_E_PROP;
    int length = 0;
    const edit_item *p = edit_find_len(chain_of(r), ED_BORDER, &length);
    // The edit's presence is the border itself, so this property can always answer, while style
    // and title give PR_E_PROP without a border.
    if (r->prop_id == PR_BORDER)
        return prop_answer(r, p != nullptr, PROP_T_BOOL);
    if (!p)
        return PR_E_PROP;
    if (r->prop_id == PR_TITLE) {
        std::string title;
        // The title begins after the two head bytes and ends at its NUL or at the edit's length.
        for (int i = static_cast<int>(BORDER_HEAD); i < length && p[i]; ++i)
            title.push_back(static_cast<char>(p[i]));
        return prop_answer_text(r, scratch_copy(title));
    }
    return prop_answer(r, length > 0 ? p[0] : 0);
}

int32_t prop_border_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    if (grid_column(w))
        return PR_E_PROP;
    EXT_BLOCK **chain = chain_of(r);
    int length = 0;
    const edit_item *p = edit_find_len(chain, ED_BORDER, &length);
    // The edit is written back as a whole, so the present record is copied here and each case
    // alters its own part. The zero filling supplies the spare byte and a style of 0 when there
    // was no border.
    edit_item record[EDIT_ITEM_MAX] = {};
    size_t n = 0;
    if (p) {
        n = static_cast<size_t>(length) < sizeof record - 1 ? static_cast<size_t>(length) : sizeof record - 1;
        std::memcpy(record, p, n);
    }
    bool geometry = true;
    switch (r->prop_id) {
    case PR_BORDER:
        // A length of 0 removes the edit, and the title and style go with it. Turning the border
        // on where there is one keeps its record as it is.
        if (!r->int_value) {
            n = 0;
        } else if (!p) {
            // A new border gets style 1 and three bytes in all: the style, the spare byte and the
            // NUL of an empty title.
            record[0] = 1;
            n = BORDER_HEAD + 1;
        }
        break;
    case PR_STYLE:
    case PR_BORDER_STYLE:
        if (r->int_value < 0 || r->int_value > BORDER_STYLE_MAX)
            return PR_E_PROP_VAL;
        record[0] = static_cast<edit_item>(r->int_value);
        // A style is not announced as a geometry change; border and title are.
        geometry = false;
        break;
    case PR_TITLE: {
        const char *title = r->text_value ? r->text_value : "";
        size_t t = std::strlen(title);
        // The longest title has 250 characters, as 250 + 5 = 255.
        if (t + TITLE_ITEM_EXTRA > EDIT_ITEM_MAX)
            return PR_E_PROP_VAL;
        std::memcpy(record + BORDER_HEAD, title, t);
        record[BORDER_HEAD + t] = 0;
        // The title "Name" gives 2 + 4 + 1 = 7 bytes. A shorter title also shortens the record, so
        // no remains of the old one are stored.
        n = BORDER_HEAD + t + 1;
        break;
    }
    default:
        return PR_E_PROP;
    }
    widget_attrs_invalidate(w);
    if (edit_put(chain, ED_BORDER, n ? record : nullptr, n))
        return PR_E_MALLOC;
    // Done again with the new record in place, so that nothing worked out from the old border
    // outlives the change.
    widget_attrs_invalidate(w);
    if (geometry) {
        GEOMETRY_NOTICE notice{OBJ_WIDGET, w};
        prop_ws(WSR_PROPERTY_CHANGED, GEOMETRY_BORDER, &notice);
    }
    return 0;
}

int32_t prop_caption_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    int item = r->item ? r->item : 1;
    // The calls below take field numbers, which mean something only on the current screen, so the
    // widget's own screen has to be current until the function returns.
    ScreenSwitch on(w->h.owner);
    const char *text;
    // With PROP_F_ELEMENT the item picks an element, whose own field number is used. Otherwise it
    // is an occurrence counted from the widget's first field.
    if (r->flags & PROP_F_ELEMENT) {
        if (item > w->elem_count)
            return PR_E_ITEM;
        text = sm_fptr(w->elements[item - 1].field_no);
    } else {
        text = w->elem_count > 0 ? sm_o_fptr(widget_fldno(w), item) : nullptr;
    }
    // Covers a widget without elements as well as an occurrence that has no text to point at.
    if (!text)
        return PR_E_ITEM;
    return prop_answer_text(r, text);
}

int32_t prop_caption_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = widget_of(r);
    int item = r->item ? r->item : 1;
    // A null text is written as an empty caption.
    const char *text = r->text_value ? r->text_value : "";
    ScreenSwitch on(w->h.owner);
    // The item is read the same two ways as in prop_caption_get, so a caption that was set is read
    // back by the same request.
    if (r->flags & PROP_F_ELEMENT)
        sm_putfield(w->elements[item - 1].field_no, text);
    else
        sm_o_putfield(widget_fldno(w), item, text);
    return 0;
}
