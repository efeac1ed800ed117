/*
 * axprops.cpp - the "ax_" properties of ActiveX widgets: each reads and
 * writes the widget's stored property text of that name and, while COM
 * runs, the live control's property too.
 */
#include <cstdio>
#include <cstring>

#include "comcall.h"
#include "korv/foundation/smmem.h"
#include "korv/integration/axprops.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/extobj.h"
#include "korv/props/objid.h"

namespace {
// Answers get and set requests for one named property of an ActiveX widget. Both check the widget
// type and then walk the stored texts until match hits the wanted name, which yields the kind of
// the value and the number of the text. A get prefers the live control's value to the stored one;
// a set hands the value to the control first and stores the text only if that worked. Failures
// found before the control is asked also leave a COM status, which each request clears at its
// start.
enum : int32_t {
    TYPE_E_WRONGTYPEKIND = static_cast<int32_t>(0x80028CA0),
    DISP_E_UNKNOWNNAME = static_cast<int32_t>(0x80020006),
};
enum { ITEM_MAX = 255, SET_SLACK = 5, FLDBORDER = 17 };

bool is_activex(const PROP_REQUEST *r)
{
    // The type sits in the low five bits of widget_type, so the other bits are masked off before
    // comparing.
    return r->kind == OBJ_WIDGET && r->object &&
           (static_cast<WIDGET_REC *>(r->object)->widget_type & 0x1F) == WT_ACTIVEX;
}

/* The stored text under 74 of that name: its kind, value and item number. */
struct Found {
    const char *wanted;
    int number = 0;
    int kind = AX_TEXT;
    char value[SCRATCH_SIZE] = {};
    bool has_value = false;
    bool found = false;
};

int match(int kind, const char *name, const char *value, void *data)
{
    auto *f = static_cast<Found *>(data);
    // Counted before the comparison, so the first text visited is number 1.
    ++f->number;
    if (nocase_compare(name, f->wanted, -1) != 0)
        return 0;
    f->found = true;
    f->kind = kind;
    f->has_value = value != nullptr;
    std::snprintf(f->value, sizeof f->value, "%s", value ? value : "");
    // A nonzero return ends the walk, so the first of several equal names wins.
    return 1;
}

bool find(PROP_REQUEST *r, Found &f)
{
    // A name given in sub_row goes before the one registered for the id. Found only borrows the
    // pointer.
    f.wanted = static_cast<const char *>(r->sub_row);
    if (!f.wanted)
        f.wanted = sm_ax_prop_name_of(r->prop_id);
    if (!f.wanted)
        return false;
    sm_ax_prop_texts(static_cast<WIDGET_REC *>(r->object), AX_PROPS_NAMED, match, &f);
    return f.found;
}

/* The widget's node in the exported id space, for the COM service. */
OBJID_NODE *widget_node(void *widget)
{
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, widget);
    return id > 0 ? sm_prop_objid_lookup(PROP_SPACE_API, id) : nullptr;
}

int32_t failed(int32_t status, int32_t code)
{
    sm_com_status_set(status);
    return code;
}
} // namespace

// Calls visit for the texts under the index until one call returns nonzero, and reports that as 1.
// The name and value hold only during the visit, because the parser uses its buffer again for the
// next text; a visitor must copy what it keeps.
int sm_ax_prop_texts(WIDGET_REC *widget, int index,
                     int (*visit)(int kind, const char *name, const char *value, void *data), void *data)
{
    EXT_BLOCK **chain = obj_ext_chain(widget);
    int count = edit_count(chain, ED_ADDIN, index);
    for (int n = 1; n <= count; ++n) {
        int length = 0;
        const edit_item *p = edit_find_nth_index(chain, ED_ADDIN, index, n, &length);
        if (!p || length <= 0)
            continue;
        char text[ITEM_MAX + 1];
        size_t k = 0;
        // The copy ends at the item's length, at 255 characters or at a zero byte, whichever comes
        // first, so a stored text need not be terminated.
        while (k < static_cast<size_t>(length) && k < ITEM_MAX && p[k])
            text[k] = static_cast<char>(p[k]), ++k;
        text[k] = '\0';
        char *name = nullptr, *value = nullptr;
        int kind = sm_ax_prop_text_parse(text, &name, &value);
        if (visit(kind, name, value, data))
            return 1;
    }
    return 0;
}

int32_t sm_ax_prop_get(PROP_REQUEST *r)
{
    sm_com_status_set(0);
    if (!is_activex(r))
        return failed(TYPE_E_WRONGTYPEKIND, PR_E_OBJ_TYPE);
    Found f;
    if (!find(r, f))
        return failed(DISP_E_UNKNOWNNAME, PR_E_PROP);
    const char *value = f.has_value ? f.value : nullptr;
    com_service_fn service = com_service();
    // With PROP_F_SETTING or PROP_F_RELATIVE the control is not asked and the stored text gives
    // the answer.
    if (service && !(r->flags & (PROP_F_SETTING | PROP_F_RELATIVE))) {
        COM_CALL call{};
        call.node = widget_node(r->object);
        call.name = f.wanted;
        if (call.node && service(COM_OP_GET, &call) == 0 && call.value)
            value = call.value;
        else if (!(r->flags & (PROP_F_INTERACTIVE | PROP_F_SETTING)))
            return PR_E_PROP_VAL;
    }
    const char *text = value ? value : "";
    switch (f.kind) {
    case AX_INT:
    case AX_BOOL:
        r->type = f.kind == AX_INT ? PROP_T_INT : PROP_T_BOOL;
        r->int_value = parse_integer(&text, 10);
        break;
    default: {
        // Colours are held as decimal numbers and shown in readable form: 255 comes out as
        // 255/0/0. An empty colour formats to null and is shown as an empty text.
        const char *shown = f.kind == AX_COLOR ? sm_ax_color_format(text) : text;
        char *copy = scratch_buffer();
        std::snprintf(copy, SCRATCH_SIZE, "%s", shown ? shown : "");
        r->type = PROP_T_TEXT;
        r->text_value = copy;
    }
    }
    return (r->flags & PROP_F_SETTING) ? 1 : 0;
}

int32_t sm_ax_prop_set(PROP_REQUEST *r)
{
    sm_com_status_set(0);
    if (!is_activex(r))
        return failed(TYPE_E_WRONGTYPEKIND, PR_E_OBJ_TYPE);
    const char *wanted = static_cast<const char *>(r->sub_row);
    if (!wanted)
        wanted = sm_ax_prop_name_of(r->prop_id);
    // An int takes at most 11 characters and a terminator, so 16 are enough.
    char number[16];
    const char *incoming = r->text_value ? r->text_value : "";
    if (r->type == PROP_T_INT || r->type == PROP_T_BOOL) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(r->int_value));
        incoming = number;
    }
    // The room is checked before the search and the COM call, so a value that is too long changes
    // nothing. The null test catches an id that has no registered name.
    if (!wanted || std::strlen(wanted) + std::strlen(incoming) + SET_SLACK >= SCRATCH_SIZE)
        return failed(COM_E_INVALIDARG, PR_E_PROP_VAL);
    Found f;
    if (!find(r, f))
        return failed(DISP_E_UNKNOWNNAME, PR_E_PROP);
    char value[SCRATCH_SIZE];
    switch (f.kind) {
    case AX_INT: std::snprintf(value, sizeof value, "%d", static_cast<int>(r->int_value)); break;
    // Any nonzero number becomes -1, the value COM uses for true.
    case AX_BOOL: std::snprintf(value, sizeof value, "%s", r->int_value ? "-1" : "0"); break;
    // Whatever form came in is brought to decimal: #FF8000 becomes 33023, and
    // sm_ax_prop_text_format writes that back as 255/128/0 for storing.
    case AX_COLOR: std::snprintf(value, sizeof value, "%s", sm_ax_color_parse(incoming)); break;
    default: std::snprintf(value, sizeof value, "%s", incoming);
    }
    // Control and stored text both get the spelling registered first, so a request in another case
    // does not change it. An unregistered name is used as it was asked for.
    const char *registered = sm_ax_prop_name_of(sm_ax_prop_name_id(f.wanted));
    if (!registered)
        registered = f.wanted;
    if (com_service_fn service = com_service()) {
        COM_CALL call{};
        call.node = widget_node(r->object);
        call.name = registered;
        call.value = value;
        if (!call.node || service(COM_OP_SET, &call) != 0)
            return PR_E_PROP_VAL;
    }
    const char *text = sm_ax_prop_text_format(f.kind, registered, value);
    if (!text || edit_put_item(obj_ext_chain(r->object), ED_ADDIN, AX_PROPS_NAMED, f.number, text,
                               std::strlen(text) + 1) != 0)
        return PR_E_PROP_VAL;
    return 0;
}

// Returns 1 only for a text of at least one character, cut to fit size with its terminator. When
// the item is missing or has no length, out is left untouched, so callers must go by the result.
int sm_ax_class_text(WIDGET_REC *widget, char *out, size_t size)
{
    int length = 0;
    const edit_item *p = edit_find_nth_index(obj_ext_chain(widget), ED_ADDIN, AX_CLASS_ID, 1, &length);
    if (!p || length <= 0 || size == 0)
        return 0;
    size_t k = 0;
    while (k < static_cast<size_t>(length) && k + 1 < size && p[k])
        out[k] = static_cast<char>(p[k]), ++k;
    out[k] = '\0';
    return k > 0;
}

// Only the presence of the FLDBORDER item counts, not its content.
int sm_ax_widget_has_border(WIDGET_REC *widget) { return edit_find(obj_ext_chain(widget), FLDBORDER) ? 1 : 0; }
