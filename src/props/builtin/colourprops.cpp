/*
 * colourprops.cpp - colours and display attributes of screens, widgets,
 * static labels and group widgets: the colour edits as type and name, the
 * attribute word as numbers and single video bits, and the password
 * character of text widgets.
 */
#include <cstring>
#include <iterator>

#include "answers.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/displayattrs.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/request.h"

namespace {
// Kinds of a colour edit, used both as the value of the type property and as the first byte of a
// stored payload. Under CK_BASIC the number in the attribute word counts, under CK_EXTENDED a name
// follows the kind byte, and CK_SCHEME stores the kind byte alone.
enum { CK_BASIC = 0, CK_EXTENDED = 1, CK_SCHEME = 2 };
enum { ED_FG = 83, ED_BG = 84, ED_BORDER_FG = 85, ED_BORDER_BG = 86, ED_PASSWORD = 97 };
// Bits of the attribute word. A_BACKGROUND_BITS is A_SCREEN_BACKGROUND plus A_INHERITED (0x8700 +
// 0x4000), so writing an ordinary background through it also clears the inherited bit.
enum : uint32_t {
    A_BLANK = 8,
    A_REVERSE = 16,
    A_UNDERLN = 32,
    A_BLINK = 64,
    A_DIM = 4096,
    A_INHERITED = 16384,
    A_COLOURS = 0x707,
    A_BACKGROUND_BITS = 0xC700,
    A_SCREEN_BACKGROUND = 0x8700,
};
/* Rows whose handling differs from their kind's. */
enum { ROW_BG_COLOR_NUM = 15, ROW_PASSWORD_FIELD = 21 };
enum : uint32_t { SCR_CHANGED = 0x200000 };
enum : uint32_t { BOX_DECK = 0x100 };
enum : uint8_t { FB1_WRAP = 0x40 };

struct ColourName {
    const char *name;
    uint32_t value;
};
// The low three bits give the colour and 128 makes it bright: Brightred is 128 + 4 = 132.
const ColourName k_foreground[] = {
    {"Black", 0},          {"Blue", 1},           {"Green", 2},         {"Cyan", 3},
    {"Red", 4},            {"Magenta", 5},        {"Yellow", 6},        {"White", 7},
    {"Brightblack", 128},  {"Brightblue", 129},   {"Brightgreen", 130}, {"Brightcyan", 131},
    {"Brightred", 132},    {"Brightmagenta", 133}, {"Brightyellow", 134}, {"Brightwhite", 135},
};
// The foreground numbers moved up eight bits, so Brightred is 132 * 256 = 33792. Container is the
// A_INHERITED bit and has no foreground counterpart.
const ColourName k_background[] = {
    {"Black", 0},            {"Blue", 256},            {"Green", 512},         {"Cyan", 768},
    {"Red", 1024},           {"Magenta", 1280},        {"Yellow", 1536},       {"White", 1792},
    {"Brightblack", 32768},  {"Brightblue", 33024},    {"Brightgreen", 33280}, {"Brightcyan", 33536},
    {"Brightred", 33792},    {"Brightmagenta", 34048}, {"Brightyellow", 34304}, {"Brightwhite", 34560},
    {"Container", 16384},
};

bool is_widget(const PROP_REQUEST *r) { return r->kind == OBJ_WIDGET; }
bool is_screen(const PROP_REQUEST *r) { return r->kind == OBJ_SCREEN; }

// A screen stands for itself; other objects are read through their header. The owner can be null,
// so callers test the result.
SCREEN_REC *screen_of(PROP_REQUEST *r)
{
    return is_screen(r) ? static_cast<SCREEN_REC *>(r->object) : static_cast<OBJ_HEADER *>(r->object)->owner;
}

// Only the first element is consulted. The count is tested first, so an empty widget reads as not
// wrapped and elements[0] is not touched.
bool wrapped(const WIDGET_REC *w) { return w->elem_count > 0 && (w->elements[0].flags[1] & FB1_WRAP); }

/* Foreground rows do not apply to tab decks. */
bool deck_foreground(const PROP_REQUEST *r, bool foreground)
{
    // The kind must be tested before the cast, as the object is a BOX_REC only for OBJ_BOX.
    return foreground && r->kind == OBJ_BOX && (static_cast<const BOX_REC *>(r->object)->box_flags & BOX_DECK);
}

// Compares the whole mask, so a combination of these bits is handled as a number, not as a switch.
bool single_bit(uint32_t mask)
{
    return mask == A_BLANK || mask == A_REVERSE || mask == A_UNDERLN || mask == A_BLINK || mask == A_DIM;
}

// Single video bits answer as booleans and masks that touch a colour as unsigned: 135 & 0x707 is
// 7, so the foreground mask is unsigned.
int value_type(uint32_t mask) { return single_bit(mask) ? PROP_T_BOOL : mask & A_COLOURS ? PROP_T_UNSIGNED : PROP_T_INT; }

/* The colour edit that decides whether a number applies. */
int deciding_edit(const PROP_REQUEST *r, uint32_t mask)
{
    // A mask that spans both halves, such as 55287, is decided by the background edit; a lone
    // video bit such as 32 falls to the foreground edit.
    bool background = (mask & A_BACKGROUND_BITS) != 0;
    if (is_screen(r))
        return background ? ED_BORDER_BG : ED_BORDER_FG;
    return background ? ED_BG : ED_FG;
}

/* Before a colour edit changes: the owner is told as its kind needs. */
void mark_changed(PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    // Static labels and group widgets need nothing at this point; the attrs_redo that follows the
    // change reaches them through their screen.
    if (is_screen(r) && s)
        s->flags |= SCR_CHANGED;
    else if (is_widget(r))
        widget_attrs_invalidate(static_cast<WIDGET_REC *>(r->object));
}

void attrs_redo(PROP_REQUEST *r)
{
    if (SCREEN_REC *s = screen_of(r))
        screen_attrs_invalidate(s);
}

/* The attribute word of a screen (its border), static label or group
 * widget. */
uint32_t plain_attr(const PROP_REQUEST *r)
{
    // Widgets must not come here, because the default case casts to BOX_REC. Both attribute
    // handlers branch off for widgets first.
    switch (r->kind) {
    case OBJ_SCREEN: return static_cast<const SCREEN_REC *>(r->object)->border_attribute;
    case OBJ_REGION: return static_cast<const REGION_REC *>(r->object)->attribute;
    default: return static_cast<const BOX_REC *>(r->object)->attribute;
    }
}

void plain_attr_put(PROP_REQUEST *r, uint32_t a)
{
    switch (r->kind) {
    case OBJ_SCREEN:
        static_cast<SCREEN_REC *>(r->object)->border_attribute = a;
        static_cast<SCREEN_REC *>(r->object)->flags |= SCR_CHANGED;
        break;
    // A static label holds 16 bits, enough for the attribute bits named above, the highest of
    // which is 0x8000.
    case OBJ_REGION: static_cast<REGION_REC *>(r->object)->attribute = static_cast<uint16_t>(a); break;
    default: static_cast<BOX_REC *>(r->object)->attribute = a;
    }
    attrs_redo(r);
}

/* The attribute a widget request reads: an element's resolved attribute,
 * or the one kept for an occurrence's data. */
int32_t widget_attr(PROP_REQUEST *r, uint32_t *attr, bool *from_data)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    *from_data = false;
    // With PROP_F_ELEMENT the item is a 1-based element number, and item 0 reads the first element
    // on behalf of the whole widget. An empty widget fails the range test with PR_E_ITEM.
    if (r->item == 0 || (r->flags & PROP_F_ELEMENT)) {
        int n = r->item ? r->item : 1;
        if (n < 1 || n > w->elem_count)
            return PR_E_ITEM;
        *attr = field_attr_resolve(&w->elements[n - 1]);
        return 0;
    }
    // From here the item is an occurrence of the data, which a wrapped widget does not offer to
    // this request.
    if (wrapped(w))
        return PR_E_ITEM;
    DATA_REF ref{};
    if (!dataref_of_widget(&ref, w, r->item, DR_READ))
        return PR_E_ERROR;
    *attr = ref.attr_override;
    // The override has been copied out by now, so the reference can go. The from_data mark makes
    // prop_attr_get skip the colour edit test.
    dataref_release(&ref, 0);
    *from_data = true;
    return 0;
}

// Replaces the masked part of an attribute and keeps the rest. With old 0x147, mask 135 and value
// 132 the result is 0x84 | 0x140 = 0x1C4. For a single bit, any non-zero value switches it on.
uint32_t new_attr(uint32_t old, uint32_t mask, int32_t value)
{
    uint32_t bits;
    if (single_bit(mask))
        bits = value ? mask : 0;
    else
        bits = (static_cast<uint32_t>(value) & A_INHERITED) ? A_INHERITED : static_cast<uint32_t>(value) & mask;
    return bits | (old & ~mask);
}

// Starts from the resolved attribute, not the raw stored one. The inherited_changed flag is only
// ever raised here, so one variable can collect the outcome of a loop over elements.
int32_t element_set(FIELD_REC *e, uint32_t mask, int32_t value, bool *inherited_changed)
{
    uint32_t old = field_attr_resolve(e);
    uint32_t a = new_attr(old, mask, value);
    if ((a ^ old) & A_INHERITED)
        *inherited_changed = true;
    field_attr_store(e, a);
    return 0;
}

int32_t widget_attr_set(PROP_REQUEST *r, uint32_t mask)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    bool inherited_changed = false;
    // Item 0 writes every element, while the matching get reads just the first.
    if (r->item == 0) {
        for (int i = 0; i < w->elem_count; ++i)
            element_set(&w->elements[i], mask, r->int_value, &inherited_changed);
    } else if (r->flags & PROP_F_ELEMENT) {
        if (r->item < 1 || r->item > w->elem_count)
            return PR_E_ITEM;
        element_set(&w->elements[r->item - 1], mask, r->int_value, &inherited_changed);
    } else {
        // Data of a single occurrence cannot inherit its colour. Starting from 0 shows whether the
        // new value alone would bring in the inherited bit.
        if (new_attr(0, mask, r->int_value) & A_INHERITED)
            return PR_E_PROP;
        DATA_REF ref{};
        if (!dataref_of_widget(&ref, w, r->item, DR_READ))
            return PR_E_ERROR;
        // The two modifier bits are stripped so that the comparison with DR_SHOWN sees the bare
        // kind. Kind and object are copied out before the reference is released.
        int kind = ref.kind & ~(DR_LDB | DR_PRIVATE);
        auto *e = static_cast<FIELD_REC *>(ref.object);
        dataref_release(&ref, 0);
        /* an occurrence kept off the screen holds its attribute with its
         * data, which the model cannot store yet */
        if (kind > DR_SHOWN || !e)
            return PR_E_ERROR;
        // An earlier override is the starting point when there is one, so successive sets add up:
        // reverse and then underline leaves both 16 and 32 set.
        uint32_t current = e->attr_override ? e->attr_override : field_attr_resolve(e);
        field_attr_override(e, new_attr(current, mask, r->int_value));
    }
    // The screen-wide pass is needed here only when an element began or ceased to inherit.
    if (inherited_changed)
        attrs_redo(r);
    return 0;
}

// Matching is exact and case-sensitive: "blue" does not find "Blue".
const ColourName *name_find(const ColourName *table, size_t n, const char *name)
{
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return &table[i];
    return nullptr;
}

// Compares whole values, so the caller must pass a number that holds nothing but one colour. Zero
// is Black in both tables, so searching the foreground first does no harm.
const char *name_of(uint32_t value)
{
    for (const ColourName &c : k_foreground)
        if (c.value == value)
            return c.name;
    for (const ColourName &c : k_background)
        if (c.value == value)
            return c.name;
    return nullptr;
}
} // namespace

int32_t prop_colour_type_get(PROP_REQUEST *r)
{
    int edit = prop_row_arg(r);
    if (deck_foreground(r, edit == ED_FG))
        return PR_E_PROP;
    // The edit belongs to the widget as a whole, so a request for a single item has no answer.
    if (is_widget(r) && r->item)
        return PR_E_ITEM;
    const char *name = nullptr;
    return prop_answer(r, edit_color_kind(obj_ext_chain(r->object), edit, &name), PROP_T_INT);
}

int32_t prop_colour_type_set(PROP_REQUEST *r)
{
    int edit = prop_row_arg(r);
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    mark_changed(r);
    int failed = 0;
    switch (r->int_value) {
    case CK_BASIC: failed = edit_put(chain, edit, nullptr, 0); break;
    case CK_EXTENDED: {
        // The name starts out empty. The type has to be made extended before a free name is set,
        // as prop_colour_name_set otherwise accepts only the names in the tables.
        const unsigned char payload[] = {CK_EXTENDED, 0};
        failed = edit_put(chain, edit, payload, sizeof payload);
        break;
    }
    case CK_SCHEME: {
        const unsigned char payload[] = {CK_SCHEME};
        failed = edit_put(chain, edit, payload, sizeof payload);
        break;
    }
    default: return PR_E_PROP_VAL;
    }
    if (failed)
        return PR_E_MALLOC;
    attrs_redo(r);
    return 0;
}

int32_t prop_colour_name_get(PROP_REQUEST *r)
{
    int edit = prop_row_arg(r);
    if (deck_foreground(r, edit == ED_FG))
        return PR_E_PROP;
    if (is_widget(r) && r->item)
        return PR_E_ITEM;
    const char *name = nullptr;
    int kind = edit_color_kind(obj_ext_chain(r->object), edit, &name);
    if (kind == CK_EXTENDED) {
        r->type = PROP_T_TEXT;
        r->text_value = name ? name : "";
        return 0;
    }
    if (kind == CK_SCHEME || (r->flags & PROP_F_INTERACTIVE))
        return PR_E_PROP;
    // A basic colour has no stored name, so the number is fetched and looked up. This relies on
    // each colour's number property having the id right after its name property.
    int value = sm_prop_fetch_int(static_cast<int>(r->flags & PROP_F_SPACE), r->objid, 0, r->prop_id + 1, 0);
    if (value < 0)
        return PR_E_ERROR;
    const char *known = name_of(static_cast<uint32_t>(value));
    if (!known)
        return PR_E_ERROR;
    r->type = PROP_T_TEXT;
    r->text_value = known;
    return 0;
}

int32_t prop_colour_name_set(PROP_REQUEST *r)
{
    int edit = prop_row_arg(r);
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    const char *text = r->text_value ? r->text_value : "";
    const char *stored = nullptr;
    int rc = 0;
    if (edit_color_kind(chain, edit, &stored) == CK_EXTENDED) {
        size_t n = std::strlen(text);
        // The payload is the kind byte, the text and its terminator, so 250 characters take 252 of
        // the 256 bytes.
        if (n > 250)
            return PR_E_RANGE;
        unsigned char payload[256];
        payload[0] = CK_EXTENDED;
        std::memcpy(payload + 1, text, n + 1);
        mark_changed(r);
        if (edit_put(chain, edit, payload, n + 2))
            return PR_E_MALLOC;
    } else {
        // The two tables share names but not numbers: Blue is 1 as a foreground and 256 as a
        // background.
        bool foreground = edit == ED_FG || edit == ED_BORDER_FG;
        const ColourName *c = foreground ? name_find(k_foreground, std::size(k_foreground), text)
                                         : name_find(k_background, std::size(k_background), text);
        if (!c)
            return PR_E_PROP_VAL;
        // Stored through the number property next to this one, so the name takes the same path as
        // a number set directly; its result is returned at the end.
        rc = sm_prop_store_int(static_cast<int>(r->flags & PROP_F_SPACE), r->objid, 0, r->prop_id + 1, 0,
                               static_cast<int>(c->value));
    }
    // Both branches arrive here, and the refresh is done even when the number store failed.
    if (is_widget(r))
        widget_attrs_invalidate(static_cast<WIDGET_REC *>(r->object));
    else if (is_screen(r))
        mark_changed(r);
    attrs_redo(r);
    return rc;
}

int32_t prop_attr_get(PROP_REQUEST *r)
{
    uint32_t mask = static_cast<uint32_t>(prop_row_arg(r));
    // The background of a screen lives in its own attribute field, whereas plain_attr reads the
    // border's. The row's mask is not used, and the number counts only while the background edit
    // is basic.
    if (is_screen(r) && r->prop_id == ROW_BG_COLOR_NUM) {
        const char *name = nullptr;
        if (edit_color_kind(obj_ext_chain(r->object), ED_BG, &name) != CK_BASIC)
            return PR_E_PROP;
        return prop_answer(r, static_cast<int32_t>(static_cast<SCREEN_REC *>(r->object)->attribute & A_SCREEN_BACKGROUND),
                      PROP_T_INT);
    }
    // Only pure foreground colour masks are refused for tab decks. The video bits and the full
    // attribute word pass, the latter because it also holds background bits.
    if (deck_foreground(r, !(mask & A_BACKGROUND_BITS) && (mask & A_COLOURS)))
        return PR_E_PROP;
    uint32_t attr = 0;
    bool from_data = false;
    if (is_widget(r)) {
        if (r->prop_id == ROW_PASSWORD_FIELD && wrapped(static_cast<WIDGET_REC *>(r->object)))
            return PR_E_PROP;
        int32_t rc = widget_attr(r, &attr, &from_data);
        if (rc)
            return rc;
    } else {
        attr = plain_attr(r);
    }
    // A colour kept as a name or scheme makes the number meaningless, so the get is refused. The
    // password row and attributes kept with an occurrence's data are exempt.
    if (r->prop_id != ROW_PASSWORD_FIELD && !from_data) {
        const char *name = nullptr;
        int kind = edit_color_kind(obj_ext_chain(r->object), deciding_edit(r, mask), &name);
        if (kind == CK_EXTENDED || kind == CK_SCHEME)
            return PR_E_PROP;
    }
    uint32_t value = attr & mask;
    // An inherited colour is reported as 16384 alone: 0x4207 under mask 0xC700 gives 0x4200 and
    // then 0x4000.
    if (value & A_INHERITED)
        value = A_INHERITED;
    if (single_bit(mask))
        value = value ? 1 : 0;
    return prop_answer(r, static_cast<int32_t>(value), value_type(mask));
}

int32_t prop_attr_set(PROP_REQUEST *r)
{
    uint32_t mask = static_cast<uint32_t>(prop_row_arg(r));
    if (is_screen(r) && r->prop_id == ROW_BG_COLOR_NUM) {
        auto *s = static_cast<SCREEN_REC *>(r->object);
        s->attribute = (s->attribute & ~A_SCREEN_BACKGROUND) | (static_cast<uint32_t>(r->int_value) & A_SCREEN_BACKGROUND);
        s->flags |= SCR_CHANGED;
        screen_attrs_invalidate(s);
        return 0;
    }
    if (is_widget(r))
        return widget_attr_set(r, mask);
    // Read, merge and write back, so bits outside the row's mask survive.
    plain_attr_put(r, new_attr(plain_attr(r), mask, r->int_value));
    return 0;
}

int32_t prop_password_char_get(PROP_REQUEST *r)
{
    if (wrapped(static_cast<WIDGET_REC *>(r->object)))
        return PR_E_PROP;
    return prop_ext_string_get(r);
}

int32_t prop_password_char_set(PROP_REQUEST *r)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        /* every shown element redraws its text masked or unmasked */
        for (int i = 0; i < w->elem_count; ++i) {
            // The hook gets a pointer to this local record, which is valid only during the call.
            struct {
                FIELD_REC *element;
                int32_t value;
            } record{&w->elements[i], -1};
            hook(WSR_FIELD_TEXT, 0, &record);
        }
    }
    const char *text = r->text_value ? r->text_value : "";
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    // An empty text or a leading space takes the password character away.
    if (!*text || *text == ' ')
        return edit_put(chain, ED_PASSWORD, nullptr, 0) ? PR_E_MALLOC : 0;
    // Only the first byte of the text is kept, with a terminator: "*abc" stores "*".
    const char payload[2] = {text[0], 0};
    return edit_put(chain, ED_PASSWORD, payload, sizeof payload) ? PR_E_MALLOC : 0;
}
