/*
 * webprops.cpp - the web family's handlers: texts kept as web items of
 * the objects' edit lists (a web code and a piece number), yes/no
 * settings (some on by default), the pane's scrolling, the application's
 * web values, and the web layer's property hook.
 */
#include "webprops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {

/* Edit type of web items; an item's payload is its piece number and text. */
enum { ED_WEB = 66 };
/* Longest web text, and the longest item payload an edit holds: the
   piece number and the text, with its terminator where it fits. */
constexpr size_t WEB_TEXT_MAX = 251;
constexpr size_t WEB_ITEM_MAX = WEB_TEXT_MAX + 1;

// The public numbers of the web properties, used as the first column of the tables below.
// webhtml.cpp repeats a few of them, which must stay equal.
enum {
    P_LINK = 9217, P_HTML_TEMPLATE = 9218, P_ON_BLUR = 9219, P_ON_CHANGE = 9220, P_ON_CLICK = 9221,
    P_ON_FOCUS = 9222, P_ON_LOAD = 9223, P_ON_MOUSE_OVER = 9224, P_ON_SELECT = 9225, P_ON_SUBMIT = 9226,
    P_ON_UNLOAD = 9227, P_PREFIX_MARKUP = 9228, P_ATTRIBUTES = 9229, P_SUFFIX_MARKUP = 9230, P_HEAD_MARKUP = 9231,
    P_BODY_ATTRIBUTES = 9232, P_FORM_ATTRIBUTES = 9233, P_IMAGE_MAP = 9234, P_SECURE_POST = 9235,
    P_JAVASCRIPT = 9236, P_LINK_ATTRIBUTES = 9237, P_AUTO_EXPAND = 9238, P_TARGET = 9239, P_DISPLAY_WINDOW = 9240,
    P_EXPORT_TO_HTML = 9241, P_TARGET_DEFAULT = 9242, P_ON_MOUSE_OUT = 9243, P_SCROLL_BUTTONS = 9244,
    P_INS_DEL_BUTTONS = 9245, P_JAVA_CLASS = 9246, P_CODEBASE = 9247, P_VBSCRIPT = 9248, P_HTML_NAME = 9249,
    P_WEBID = 9250, P_SUBMIT = 9251, P_STYLESHEET_SOURCE = 9252, P_STYLESHEET_TYPE = 9253,
    P_STYLESHEET_DATA = 9254, P_STYLESHEET_LINK = 9255, P_RADIO_BUTTONS = 9256, P_PREVIOUS_FORM = 9257,
    P_HTML_MAX_LOOP = 9259, P_HTML_MAX_NEST = 9260, P_FRAME_NOFRAMES = 9261, P_FRAME_NOBORDER = 9262,
    P_FRAME_ROW_HEIGHT = 9263, P_FRAME_COL_WIDTH = 9264, P_FRAME_SCROLLING = 9265, P_FRAME_NORESIZE = 9266, P_FRAME_MARGIN_HEIGHT = 9267,
    P_FRAME_MARGIN_WIDTH = 9268, P_FRAME_SPACING = 9269,
};
/* Web codes. */
enum {
    // These numbers are the keys under which items are stored and found again in an object's edit
    // list; with a changed number, items already stored would no longer be found.
    W_LINK = 31, W_JAVASCRIPT = 32, W_HTML_TEMPLATE = 33, W_ON_BLUR = 34, W_ON_CHANGE = 35, W_ON_CLICK = 36,
    W_ON_FOCUS = 37, W_ON_LOAD = 38, W_ON_MOUSE_OVER = 39, W_ON_SELECT = 40, W_ON_SUBMIT = 41, W_ON_UNLOAD = 42,
    W_PREFIX = 43, W_ATTRIBUTES = 44, W_SUFFIX = 45, W_HEAD = 46, W_BODY = 47, W_FORM = 48, W_IMAGE_MAP = 49,
    W_SECURE_POST = 50, W_LINK_ATTRIBUTES = 51, W_AUTO_EXPAND = 52, W_TARGET = 53, W_DISPLAY_WINDOW = 54,
    W_EXPORT = 55, W_TARGET_DEFAULT = 56, W_ON_MOUSE_OUT = 57, W_SCROLL_BUTTONS = 58, W_INS_DEL = 59,
    W_JAVA_CLASS = 60, W_CODEBASE = 61, W_VBSCRIPT = 62, W_SUBMIT = 63, W_STYLE_SOURCE = 64, W_STYLE_TYPE = 65,
    W_STYLE_DATA = 66, W_STYLE_LINK = 67, W_RADIO = 68, W_NOFRAMES = 70, W_NOBORDER = 71, W_SCROLLING = 72,
    W_NORESIZE = 73, W_MARGIN_HEIGHT = 74, W_MARGIN_WIDTH = 75, W_SPACING = 76,
};
// NO and YES are stored as the texts "0" and "1"; AUTO is the absence of an item.
enum { PV_FRAME_SCROLLING_NO = 0, PV_FRAME_SCROLLING_YES = 1, PV_FRAME_SCROLLING_AUTO = 2 };

// One bit for each widget type, so a type must be below 32.
constexpr uint32_t T(int type) { return 1u << type; }
enum { WT_DYNAMIC_LABEL = 1, WT_PUSH = 4, WT_ACTIVEX = 20 };
/* Kinds of the splitter objects. */
enum { OBJ_FRAMESET = 17, OBJ_PANE = 18 };
constexpr uint32_t ALL = 0xFFFFFFFFu;
// T(13) - 1 sets the bits 0 to 12, and clearing bit 0 leaves 0x1FFE, the types 1 to 12.
constexpr uint32_t TYPES_1_12 = (T(13) - 1) & ~1u;
constexpr uint32_t ENTRY = T(2) | T(3) | T(8) | T(9) | T(10) | T(11) | T(12);
constexpr uint32_t CLICKABLE = T(4) | T(5) | T(6) | T(7) | T(9);
// The types of ENTRY without 8 and 9.
constexpr uint32_t SELECTABLE = T(2) | T(3) | T(10) | T(11) | T(12);
// Bits from box_form_bit, not widget types: the mask column of a table is read according to the
// kind of object the table serves.
constexpr uint32_t NOT_DECK = F_BOX | F_HLINE | F_VLINE | F_GRID | F_CHART | F_LAYOUT;

// sub_row is untyped, so this holds just for requests that came through a PROP_ROW_ARG_MASK table.
// A handler that calls it, directly or through masked_in, must not be paired with another row type
// in web_kinds.
const PROP_ROW_ARG_MASK *row_of(const PROP_REQUEST *r) { return static_cast<const PROP_ROW_ARG_MASK *>(r->sub_row); }


/* Whether the row's mask takes this object. */
bool masked_in(const PROP_REQUEST *r)
{
    uint32_t mask = row_of(r)->type_mask;
    // The & 0x1F keeps the shift in T within 32 bits.
    if (r->kind == OBJ_WIDGET)
        return mask & T(static_cast<WIDGET_REC *>(r->object)->widget_type & 0x1F);
    if (r->kind == OBJ_BOX)
        return mask & box_form_bit(static_cast<BOX_REC *>(r->object));
    // The mask tables of the remaining kinds carry ALL, so there is nothing to test.
    return true;
}

/* The web item (code, piece): its position among the code's items, or 0. */
int item_position(EXT_BLOCK **chain, int code, int piece, const char **text)
{
    // Positions count from 1, which leaves 0 free for "not found". A position is not the piece
    // number: pieces lie in the order in which they were added.
    for (int n = 1;; ++n) {
        int length = 0;
        const edit_item *p = edit_find_nth_index(chain, ED_WEB, code, n, &length);
        if (!p)
            return 0;
        if (length >= 1 && p[0] == piece) {
            if (text) {
                /* the longest text has no room left for its terminator */
                char *out = scratch_buffer();
                // The length includes the piece byte, so the text has length - 1 bytes; an item of
                // length 1 is an empty text.
                size_t k = length > 1 ? static_cast<size_t>(length - 1) : 0;
                k = k < SCRATCH_SIZE - 1 ? k : SCRATCH_SIZE - 1;
                std::memcpy(out, p + 1, k);
                out[k] = '\0';
                *text = out;
            }
            return n;
        }
    }
}

// Null means there is no such item, which web_scrolling_get uses to tell a default from a stored
// value.
const char *item_text(void *object, int code, int piece)
{
    const char *text = nullptr;
    return item_position(obj_ext_chain(object), code, piece, &text) ? text : nullptr;
}

/* Stores a piece (the empty text removes it); 0 or a PR_E_ code. */
int32_t item_store(void *object, int code, int piece, const char *text)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    // Checked before the list is touched, so a text that is too long leaves the old one in place.
    if (text && std::strlen(text) > WEB_TEXT_MAX)
        return PR_E_RANGE;
    int at = item_position(chain, code, piece, nullptr);
    // Removing a piece that is not there is a success: at is 0 and the edit list is not called.
    if (!text || !*text)
        return at && edit_put_item(chain, ED_WEB, code, at, nullptr, 0) ? PR_E_MALLOC : 0;
    // Built with a count and a character because piece 0 is a NUL byte, which a C string could not
    // begin with.
    std::string payload(1, static_cast<char>(piece));
    payload += text;
    // An existing piece is overwritten at its position; a new one goes behind the last item of the
    // code.
    int n = at ? at : edit_count(chain, ED_WEB, code) + 1;
    size_t size = payload.size() + 1;
    // A text of 250 characters gives 1 + 250 + 1 = 252 bytes and keeps its terminator. One of 251
    // would need 253, so the terminator is dropped and item_position adds it again on reading.
    if (size > WEB_ITEM_MAX)
        size = payload.size();
    return edit_put_item(chain, ED_WEB, code, n, payload.c_str(), size) ? PR_E_MALLOC : 0;
}

/* A non-empty text of a property of the same object, read in the
   engine's space. */
bool has_property_text(const PROP_REQUEST *r, int prop_id)
{
    // The request may use another id space, so the object's id is looked up anew for the engine's.
    // An object without a positive id there counts as having no text.
    int id = sm_prop_objid_of(PROP_SPACE_ENGINE, r->object);
    const char *t = id > 0 ? sm_prop_fetch_str(PROP_SPACE_ENGINE, id, 0, prop_id, 0) : nullptr;
    return t && *t;
}

enum { P_ACTIVE_PIXMAP = 3100 };

// The row supplies the web code and the request's element is the piece number. An object whose
// type the row does not take answers as if the property did not exist.
int32_t web_text_get(PROP_REQUEST *r)
{
    if (!masked_in(r))
        return PR_E_PROP;
    return prop_answer_text(r, item_text(r->object, row_of(r)->arg, r->element));
}

// Null or an empty text removes the piece, as item_store defines.
int32_t web_text_set(PROP_REQUEST *r) { return item_store(r->object, row_of(r)->arg, r->element, r->text_value); }

// These texts exist for an object only while it shows a picture, that is while its active pixmap
// text is not empty.
int32_t web_picture_text_get(PROP_REQUEST *r)
{
    if (!masked_in(r) || !has_property_text(r, P_ACTIVE_PIXMAP))
        return PR_E_PROP;
    return web_text_get(r);
}

int32_t web_link_text_get(PROP_REQUEST *r)
{
    if (!masked_in(r))
        return PR_E_PROP;
    // Link attributes and events need something to act on: a link or an image map, each kept as
    // piece 0. With neither, the property is refused even if its own text is stored.
    const char *link = item_text(r->object, W_LINK, 0), *map = item_text(r->object, W_IMAGE_MAP, 0);
    if (!(link && *link) && !(map && *map))
        return PR_E_PROP;
    return web_text_get(r);
}

// A missing item and the text "0" both read as off.
bool flag_state(void *object, int code)
{
    const char *t = item_text(object, code, 0);
    return t && std::atoi(t) != 0;
}

int32_t web_flag_get(PROP_REQUEST *r)
{
    if (!masked_in(r))
        return PR_E_PROP;
    return prop_answer(r, flag_state(r->object, row_of(r)->arg), PROP_T_BOOL);
}

// Any non-zero value is stored as "1"; off removes the item, so a default setting takes no space
// in the edit list.
int32_t web_flag_set(PROP_REQUEST *r) { return item_store(r->object, row_of(r)->arg, 0, r->int_value ? "1" : nullptr); }

/* On by default: the item says "off". */
int32_t web_flag_inv_get(PROP_REQUEST *r)
{
    if (!masked_in(r))
        return PR_E_PROP;
    return prop_answer(r, !flag_state(r->object, row_of(r)->arg), PROP_T_BOOL);
}

// The reverse of web_flag_set: on removes the item and off stores "1", which flag_state then
// reports as true and web_flag_inv_get negates.
int32_t web_flag_inv_set(PROP_REQUEST *r) { return item_store(r->object, row_of(r)->arg, 0, r->int_value ? nullptr : "1"); }

int32_t web_scrolling_get(PROP_REQUEST *r)
{
    const char *t = item_text(r->object, W_SCROLLING, 0);
    // Without an item the answer is AUTO, which matches web_scrolling_set removing the item for
    // that value.
    return prop_answer(r, t ? std::atoi(t) : PV_FRAME_SCROLLING_AUTO);
}

int32_t web_scrolling_set(PROP_REQUEST *r)
{
    switch (r->int_value) {
    case PV_FRAME_SCROLLING_NO: return item_store(r->object, W_SCROLLING, 0, "0");
    case PV_FRAME_SCROLLING_YES: return item_store(r->object, W_SCROLLING, 0, "1");
    case PV_FRAME_SCROLLING_AUTO: return item_store(r->object, W_SCROLLING, 0, nullptr);
    default: return PR_E_PROP_VAL;
    }
}

/* Row heights and column widths of a frameset: indexed edits, element n
   at index n - 1; only for elements the frameset has, and only when it
   has more than one row (column). */
enum { ED_ROW_HEIGHTS = 120, ED_COL_WIDTHS = 121, P_SPLITTER_ROWS = 450, P_SPLITTER_COLS = 451 };

// Shared by getter and setter. With 3 rows the elements 1 to 3 pass and 0 or 4 fail; with a single
// row none passes. A failed read of the count is negative and is refused by the same test.
int32_t frame_size_check(const PROP_REQUEST *r)
{
    bool rows = r->prop_id == P_FRAME_ROW_HEIGHT;
    int count = sm_prop_fetch_int(r->flags & PROP_F_SPACE, r->objid, 0, rows ? P_SPLITTER_ROWS : P_SPLITTER_COLS, 0);
    if (count <= 1 || r->element < 1 || r->element > count)
        return PR_E_PROP_ITEM;
    return 0;
}

// Anything but the row height means column width; the table frameset_sizes lists just these two
// properties.
int frame_size_edit(const PROP_REQUEST *r) { return r->prop_id == P_FRAME_ROW_HEIGHT ? ED_ROW_HEIGHTS : ED_COL_WIDTHS; }

int32_t web_frame_size_get(PROP_REQUEST *r)
{
    if (int32_t rc = frame_size_check(r))
        return rc;
    int length = 0;
    // Elements count from 1 and the edit's indexes from 0. The result is used as a C string, which
    // works because the setter stores the terminator.
    const edit_item *p = edit_find_index(obj_ext_chain(r->object), frame_size_edit(r), r->element - 1, &length);
    return prop_answer_text(r, p && length > 0 ? reinterpret_cast<const char *>(p) : "");
}

int32_t web_frame_size_set(PROP_REQUEST *r)
{
    if (int32_t rc = frame_size_check(r))
        return rc;
    const char *text = r->text_value ? r->text_value : "";
    size_t n = std::strlen(text);
    if (n > WEB_TEXT_MAX)
        return PR_E_RANGE;
    // An empty text is passed as null with size 0; otherwise the size includes the terminator that
    // the getter relies on.
    int rc = edit_put_indexed(obj_ext_chain(r->object), frame_size_edit(r), r->element - 1, n ? text : nullptr,
                              n ? n + 1 : 0);
    return rc ? PR_E_MALLOC : 0;
}

// Read-only for properties: the values are set through web_set_id and web_set_previous_form.
int32_t web_app_text_get(PROP_REQUEST *r)
{
    WebPropState &s = web_prop_state();
    switch (r->prop_id) {
    case P_WEBID: return prop_answer_text(r, s.webid);
    case P_PREVIOUS_FORM: return prop_answer_text(r, s.previous_form);
    default: return PR_E_PROP;
    }
}

int32_t web_limit_get(PROP_REQUEST *r)
{
    WebPropState &s = web_prop_state();
    return prop_answer(r, r->prop_id == P_HTML_MAX_LOOP ? s.html_max_loop : s.html_max_nest);
}

// The conditional picks the field itself, so the assignment lands in the shared state. The value
// is stored as given.
int32_t web_limit_set(PROP_REQUEST *r)
{
    (r->prop_id == P_HTML_MAX_LOOP ? web_prop_state().html_max_loop : web_prop_state().html_max_nest) = r->int_value;
    return 0;
}

// These rows name their own handlers, so web_kinds pairs them with prop_kind_get and
// prop_kind_set. A null setter marks a property that cannot be set. A zero row ends this table, as
// it does the others.
const PROP_ROW_FUNCS app_rows[] = {
    {P_WEBID, 0, web_app_text_get, nullptr},
    {P_PREVIOUS_FORM, 0, web_app_text_get, nullptr},
    {P_HTML_MAX_LOOP, 0, web_limit_get, web_limit_set},
    {P_HTML_MAX_NEST, 0, web_limit_get, web_limit_set},
    {0, 0, nullptr, nullptr},
};

// The columns are property, web code and the mask of objects the row takes.
const PROP_ROW_ARG_MASK screen_texts[] = {
    {P_HTML_TEMPLATE, W_HTML_TEMPLATE, ALL}, {P_HEAD_MARKUP, W_HEAD, ALL},        {P_BODY_ATTRIBUTES, W_BODY, ALL},
    {P_FORM_ATTRIBUTES, W_FORM, ALL},       {P_ON_LOAD, W_ON_LOAD, ALL},         {P_ON_SUBMIT, W_ON_SUBMIT, ALL},
    {P_ON_UNLOAD, W_ON_UNLOAD, ALL},         {P_JAVASCRIPT, W_JAVASCRIPT, ALL},   {P_JAVA_CLASS, W_JAVA_CLASS, ALL},
    {P_DISPLAY_WINDOW, W_DISPLAY_WINDOW, ALL}, {P_TARGET_DEFAULT, W_TARGET_DEFAULT, ALL},
    {P_VBSCRIPT, W_VBSCRIPT, ALL},           {P_STYLESHEET_SOURCE, W_STYLE_SOURCE, ALL},
    {P_STYLESHEET_TYPE, W_STYLE_TYPE, ALL},  {P_STYLESHEET_DATA, W_STYLE_DATA, ALL},
    {P_STYLESHEET_LINK, W_STYLE_LINK, ALL},  {P_FRAME_NOFRAMES, W_NOFRAMES, ALL}, {0, 0, 0},
};
const PROP_ROW_ARG_MASK screen_flags[] = {{P_SECURE_POST, W_SECURE_POST, ALL}, {0, 0, 0}};

const PROP_ROW_ARG_MASK label_texts[] = {
    {P_LINK, W_LINK, ALL},           {P_PREFIX_MARKUP, W_PREFIX, ALL}, {P_SUFFIX_MARKUP, W_SUFFIX, ALL},
    {P_JAVASCRIPT, W_JAVASCRIPT, ALL}, {P_JAVA_CLASS, W_JAVA_CLASS, ALL}, {P_VBSCRIPT, W_VBSCRIPT, ALL},
    {0, 0, 0},
};
// Kept apart from the texts because web_picture_text_get asks for a picture as well.
const PROP_ROW_ARG_MASK label_pictures[] = {{P_IMAGE_MAP, W_IMAGE_MAP, ALL}, {P_ATTRIBUTES, W_ATTRIBUTES, ALL}, {0, 0, 0}};
// Kept apart because web_link_text_get asks for a link or an image map.
const PROP_ROW_ARG_MASK label_links[] = {
    {P_ON_MOUSE_OVER, W_ON_MOUSE_OVER, ALL}, {P_ON_MOUSE_OUT, W_ON_MOUSE_OUT, ALL}, {P_ON_CLICK, W_ON_CLICK, ALL},
    {P_LINK_ATTRIBUTES, W_LINK_ATTRIBUTES, ALL}, {P_TARGET, W_TARGET, ALL},          {0, 0, 0},
};

// The masks here are box forms: a chart alone has a link, the remaining texts belong to every form
// in NOT_DECK.
const PROP_ROW_ARG_MASK box_texts[] = {
    {P_LINK, W_LINK, F_CHART},         {P_PREFIX_MARKUP, W_PREFIX, NOT_DECK}, {P_ATTRIBUTES, W_ATTRIBUTES, NOT_DECK},
    {P_SUFFIX_MARKUP, W_SUFFIX, NOT_DECK}, {P_JAVASCRIPT, W_JAVASCRIPT, NOT_DECK},
    {P_JAVA_CLASS, W_JAVA_CLASS, NOT_DECK}, {P_VBSCRIPT, W_VBSCRIPT, NOT_DECK}, {0, 0, 0},
};
const PROP_ROW_ARG_MASK box_links[] = {{P_LINK_ATTRIBUTES, W_LINK_ATTRIBUTES, F_CHART}, {0, 0, 0}};
const PROP_ROW_ARG_MASK box_flags[] = {{P_AUTO_EXPAND, W_AUTO_EXPAND, F_GRID}, {0, 0, 0}};
// Settings that are on until switched off, so the stored item means "off".
const PROP_ROW_ARG_MASK box_inv_flags[] = {
    {P_SCROLL_BUTTONS, W_SCROLL_BUTTONS, F_GRID}, {P_INS_DEL_BUTTONS, W_INS_DEL, F_GRID},
    {P_RADIO_BUTTONS, W_RADIO, F_GRID},           {0, 0, 0},
};

// Several properties also stand in widget_pictures or widget_links under other conditions. The
// masks must not overlap: P_ATTRIBUTES leaves out type 1 here because the picture table has it,
// and P_ON_CLICK for type 1 is among the links.
const PROP_ROW_ARG_MASK widget_texts[] = {
    {P_LINK, W_LINK, T(WT_DYNAMIC_LABEL)},
    {P_ON_BLUR, W_ON_BLUR, ENTRY},
    {P_ON_CHANGE, W_ON_CHANGE, ENTRY},
    {P_ON_FOCUS, W_ON_FOCUS, ENTRY},
    {P_ON_CLICK, W_ON_CLICK, CLICKABLE},
    {P_ON_SELECT, W_ON_SELECT, SELECTABLE},
    {P_PREFIX_MARKUP, W_PREFIX, TYPES_1_12 | T(WT_ACTIVEX)},
    {P_SUFFIX_MARKUP, W_SUFFIX, TYPES_1_12 | T(WT_ACTIVEX)},
    {P_JAVASCRIPT, W_JAVASCRIPT, TYPES_1_12 | T(WT_ACTIVEX)},
    {P_JAVA_CLASS, W_JAVA_CLASS, TYPES_1_12 | T(WT_ACTIVEX)},
    {P_VBSCRIPT, W_VBSCRIPT, TYPES_1_12 | T(WT_ACTIVEX)},
    {P_ATTRIBUTES, W_ATTRIBUTES, (TYPES_1_12 & ~T(WT_DYNAMIC_LABEL)) | T(WT_ACTIVEX)},
    {P_CODEBASE, W_CODEBASE, T(WT_ACTIVEX)},
    {0, 0, 0},
};
const PROP_ROW_ARG_MASK widget_pictures[] = {
    {P_IMAGE_MAP, W_IMAGE_MAP, T(WT_DYNAMIC_LABEL)}, {P_ATTRIBUTES, W_ATTRIBUTES, T(WT_DYNAMIC_LABEL)}, {0, 0, 0},
};
const PROP_ROW_ARG_MASK widget_links[] = {
    {P_ON_CLICK, W_ON_CLICK, T(WT_DYNAMIC_LABEL)},       {P_ON_MOUSE_OVER, W_ON_MOUSE_OVER, T(WT_DYNAMIC_LABEL)},
    {P_ON_MOUSE_OUT, W_ON_MOUSE_OUT, T(WT_DYNAMIC_LABEL)}, {P_LINK_ATTRIBUTES, W_LINK_ATTRIBUTES, T(WT_DYNAMIC_LABEL)},
    {P_TARGET, W_TARGET, T(WT_DYNAMIC_LABEL)},           {0, 0, 0},
};
const PROP_ROW_ARG_MASK widget_flags[] = {{P_EXPORT_TO_HTML, W_EXPORT, TYPES_1_12 | T(WT_ACTIVEX)}, {0, 0, 0}};
const PROP_ROW_ARG_MASK widget_inv_flags[] = {{P_SUBMIT, W_SUBMIT, T(WT_PUSH)}, {0, 0, 0}};
// The code 0 is unused, since the name is worked out by web_html_name_get and not stored.
const PROP_ROW_ARG_MASK widget_names[] = {{P_HTML_NAME, 0, TYPES_1_12 | T(WT_ACTIVEX)}, {0, 0, 0}};
const PROP_ROW_ID group_names[] = {{P_HTML_NAME}, {0}};

const PROP_ROW_ARG_MASK frameset_texts[] = {{P_FRAME_SPACING, W_SPACING, ALL}, {P_ATTRIBUTES, W_ATTRIBUTES, ALL}, {0, 0, 0}};
// Needs no code or mask; the handlers go by the property id.
const PROP_ROW_ID frameset_sizes[] = {{P_FRAME_ROW_HEIGHT}, {P_FRAME_COL_WIDTH}, {0}};
const PROP_ROW_ARG_MASK frame_flags[] = {{P_FRAME_NOBORDER, W_NOBORDER, ALL}, {0, 0, 0}};
const PROP_ROW_ARG_MASK pane_texts[] = {
    {P_FRAME_MARGIN_HEIGHT, W_MARGIN_HEIGHT, ALL}, {P_FRAME_MARGIN_WIDTH, W_MARGIN_WIDTH, ALL},
    {P_ATTRIBUTES, W_ATTRIBUTES, ALL},              {0, 0, 0},
};
// P_FRAME_NOBORDER is also a flag of the frameset; each object stores its own item.
const PROP_ROW_ARG_MASK pane_flags[] = {{P_FRAME_NORESIZE, W_NORESIZE, ALL}, {P_FRAME_NOBORDER, W_NOBORDER, ALL}, {0, 0, 0}};
const PROP_ROW_ID pane_scrolling[] = {{P_FRAME_SCROLLING}, {0}};

// Expands to two initializers, the table's address and its row size, because the tables have
// different row types behind an untyped pointer. It needs the array itself; with a pointer sizeof
// would still compile, but so would a mismatched handler.
#define ROWS(table) static_cast<const void *>(table), static_cast<int32_t>(sizeof(table[0]))

} // namespace

// Ties a kind of object to a table and the getter and setter for its rows. A kind may have several
// entries, one for each way of reading and storing. A row type must fit its handlers: those using
// row_of need PROP_ROW_ARG_MASK. The zero entry ends the list.
const PROP_KIND_ROW web_kinds[] = {
    {OBJ_APPLICATION, ROWS(app_rows), prop_kind_get, prop_kind_set},
    {OBJ_SCREEN, ROWS(screen_texts), web_text_get, web_text_set},
    {OBJ_SCREEN, ROWS(screen_flags), web_flag_get, web_flag_set},
    {OBJ_REGION, ROWS(label_texts), web_text_get, web_text_set},
    {OBJ_REGION, ROWS(label_pictures), web_picture_text_get, web_text_set},
    {OBJ_REGION, ROWS(label_links), web_link_text_get, web_text_set},
    {OBJ_BOX, ROWS(box_texts), web_text_get, web_text_set},
    {OBJ_BOX, ROWS(box_links), web_link_text_get, web_text_set},
    {OBJ_BOX, ROWS(box_flags), web_flag_get, web_flag_set},
    {OBJ_BOX, ROWS(box_inv_flags), web_flag_inv_get, web_flag_inv_set},
    {OBJ_WIDGET, ROWS(widget_texts), web_text_get, web_text_set},
    {OBJ_WIDGET, ROWS(widget_pictures), web_picture_text_get, web_text_set},
    {OBJ_WIDGET, ROWS(widget_links), web_link_text_get, web_text_set},
    {OBJ_WIDGET, ROWS(widget_flags), web_flag_get, web_flag_set},
    {OBJ_WIDGET, ROWS(widget_inv_flags), web_flag_inv_get, web_flag_inv_set},
    {OBJ_WIDGET, ROWS(widget_names), web_html_name_get, nullptr},
    {OBJ_GROUP, ROWS(group_names), web_group_html_name_get, nullptr},
    {OBJ_FRAMESET, ROWS(frameset_texts), web_text_get, web_text_set},
    {OBJ_FRAMESET, ROWS(frame_flags), web_flag_get, web_flag_set},
    {OBJ_FRAMESET, ROWS(frameset_sizes), web_frame_size_get, web_frame_size_set},
    {OBJ_PANE, ROWS(pane_texts), web_text_get, web_text_set},
    {OBJ_PANE, ROWS(pane_flags), web_flag_get, web_flag_set},
    {OBJ_PANE, ROWS(pane_scrolling), web_scrolling_get, web_scrolling_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// One state for the whole program, created on the first call.
WebPropState &web_prop_state()
{
    static WebPropState s;
    return s;
}

void web_prop_state_reset()
{
    // The previous form's name is an owned copy and must be freed before the fresh state
    // overwrites the pointer. The web id is not freed, since it is not a copy.
    sm_ffree(web_prop_state().previous_form);
    web_prop_state() = WebPropState{};
}

// Keeps the caller's pointer without copying, so the text has to outlive its use here.
void web_set_id(const char *text) { web_prop_state().webid = text; }

void web_set_previous_form(const char *text)
{
    WebPropState &s = web_prop_state();
    // The copy is made before the old text is freed, so passing the currently stored text works.
    // Null clears the value.
    char *copy = text ? sm_strdup(text) : nullptr;
    sm_ffree(s.previous_form);
    s.previous_form = copy;
}

// Must run before the web properties can be reached through the property layer; the result is that
// of the registration.
int web_props_register() { return sm_prop_family_register(WEB_FAMILY_BASE, web_names, web_kinds); }
