/*
 * generic.cpp - handlers shared by the kind rows of the built-in family:
 * id, widget_type, the C type with its precision and sign, names of groups,
 * table views and synchronised groups, max_bundles, and the frameset and
 * pane rows that the splitter layer answers.
 */
#include <cctype>
#include <cstring>

#include "builtin.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/model/runtime.h"
#include "propids.h"

namespace {

// Edit 16 packs the C type into two bytes. The low four bits of the first hold the type code and
// the high four bits the precision; the second holds the sign, 1 for yes and 2 for no. Code 9 with
// precision 2 and a sign is stored as 0x29, 1.
enum { EDIT_CTYPE = 16 };
/* Type codes with a precision, and those that also carry a sign. */
enum { CT_PRECISION_FIRST = 7, CT_SIGN_FIRST = 9, CT_LAST_DECIMAL = 12, CT_PLAIN_LAST = 8, CT_NO_PRECISION = 13 };
enum { CT_MAX_CODE = 15, CT_DEFAULT_PRECISION = 2, PRECISION_MAX = 15 };
enum { WT_BLOB = 13, WT_CARD = 15 };
enum { NAME_MAX_LENGTH = 31 };
/* Report-writer hook: an object is renamed. */
enum { RW_OP_RENAME = 36 };
/* Splitter hook requests. */
enum { SPLIT_PROP_GET = 6, SPLIT_PROP_SET = 7 };

// Lives on the stack of prop_name_set, so the hook may use the pointer to it only until it
// returns.
struct RENAME_REQ {
    void *object;
    const char *name; /* null: the name is removed */
};

// The flags are tried in table order and the first match wins, so moving a row changes the answer
// for an object with several flags. With none of them set the object counts as a horizontal line.
int group_widget_type(uint32_t flags)
{
    static const struct {
        uint32_t flag;
        int type;
    } order[] = {{BX_BOX, PV_BOX},         {BX_CHART, PV_GRAPH},    {BX_GRID, PV_GRID_FRAME},
                 {BX_LAYOUT, PV_REPORT_AREA}, {BX_CONTAINER, PV_DECK}, {BX_VERTICAL, PV_VERTICAL_LINE}};
    for (const auto &o : order)
        if (flags & o.flag)
            return o.type;
    return PV_HORIZONTAL_LINE;
}

/* The two data bytes of edit 16, or null. */
unsigned char *ctype_edit(void *object)
{
    int length = 0;
    edit_item *data = edit_find_len(obj_ext_chain(object), EDIT_CTYPE, &length);
    // An item shorter than two bytes counts as absent, so a caller that has tested for null may
    // read both bytes.
    return data && length >= 2 ? data : nullptr;
}

int ctype_put(void *object, unsigned char code, unsigned char second)
{
    unsigned char data[2] = {code, second};
    return edit_put(obj_ext_chain(object), EDIT_CTYPE, data, sizeof data) ? PR_E_MALLOC : 0;
}

// Taking an unsigned char keeps bytes above 127 from reaching isalnum as negative values, and
// makes the test for 192 and up work.
bool name_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '.' || c >= 192; }

/* One name of at most 31 characters with nothing after it. */
bool valid_name(const char *name)
{
    size_t n = 0;
    if (std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    while (name_char(static_cast<unsigned char>(name[n])))
        ++n;
    // An empty name gets past the digit test and fails here with n at 0. The last test rejects a
    // name whose scan stopped at a bad character instead of the terminator.
    return n > 0 && n <= NAME_MAX_LENGTH && name[n] == 0;
}

/* 0 when the object may take the name (empty: no name). */
int name_check(void *object, const char *name)
{
    // Must come before valid_name, which refuses an empty string; here it means that the name is
    // removed.
    if (!*name)
        return 0;
    if (!valid_name(name))
        return PR_E_PROP_VAL;
    SCREEN_REC *screen = static_cast<OBJ_HEADER *>(object)->owner;
    void *other = screen ? screen_object_find(name, screen) : nullptr;
    // Finding the object itself is no clash, so setting a name it already has succeeds. An object
    // without an owning screen is not checked for duplicates.
    return other && other != object ? PR_E_PROP_VAL : 0;
}

} // namespace

int32_t sm_prop_return_objid(PROP_REQUEST *r, int kind, void *object)
{
    int id = sm_prop_objid_make(static_cast<int>(r->flags & PROP_F_SPACE), kind, object);
    if (id < 0)
        return PR_E_OBJECT;
    r->type = PROP_T_OBJID;
    r->int_value = id;
    return 0;
}

/* The object's id in space 0, whatever the request's own space. */
int32_t prop_id_get(PROP_REQUEST *r)
{
    int id = sm_prop_objid_make(PROP_SPACE_API | (r->flags & PROP_F_ELEMENT), r->kind, r->object);
    if (id < 0)
        return PR_E_OBJECT;
    r->type = PROP_T_INT;
    r->int_value = id;
    return 0;
}

int32_t prop_widget_type_get(PROP_REQUEST *r)
{
    int type = 0;
    switch (r->kind) {
    case OBJ_APPLICATION: type = PV_APPLICATION; break;
    case OBJ_SCREEN: type = PV_SCREEN; break;
    case OBJ_GROUP: type = PV_GROUP; break;
    case OBJ_TVIEW: type = PV_TABLE_VIEW; break;
    case OBJ_SYNC: type = PV_SYNC_GROUP; break;
    case OBJ_REGION: type = PV_STATIC_LABEL; break;
    case OBJ_WIDGET:
        type = static_cast<WIDGET_REC *>(r->object)->widget_type;
        // Only these two stored types are translated; the others are answered with the number the
        // widget holds.
        type = type == WT_BLOB ? PV_BLOB_DATA : type == WT_CARD ? PV_CARD : type;
        break;
    case OBJ_BOX: type = group_widget_type(static_cast<BOX_REC *>(r->object)->box_flags); break;
    case OBJ_FRAMESET:
    case OBJ_PANE: return prop_splitter_get(r);
    default: return PR_E_PROP;
    }
    r->type = PROP_T_INT;
    r->int_value = type;
    return 0;
}

int32_t prop_ctype_get(PROP_REQUEST *r)
{
    unsigned char *data = ctype_edit(r->object);
    // A missing edit gives code 0, which lies below both ranges tested further down. That is what
    // keeps the precision and sign cases from reading through a null pointer.
    int code = data ? data[0] & 0x0F : 0;
    r->type = PROP_T_INT;
    switch (r->prop_id) {
    case PR_C_TYPE: r->int_value = code ? code : PV_DEFAULT; return 0;
    case PR_PRECISION:
        if (code < CT_PRECISION_FIRST || code > CT_LAST_DECIMAL)
            return PR_E_PROP;
        r->int_value = data[0] >> 4;
        return 0;
    case PR_SIGN:
        if (code < CT_SIGN_FIRST || code > CT_LAST_DECIMAL)
            return PR_E_PROP;
        r->type = PROP_T_BOOL;
        // Turns the stored byte back into a truth value: 1 gives 1 and 2 gives 0.
        r->int_value = 2 - data[1];
        return 0;
    default: return PR_E_PROP;
    }
}

int32_t prop_ctype_set(PROP_REQUEST *r)
{
    int value = r->int_value;
    if (r->prop_id == PR_C_TYPE) {
        // The default is stored as no edit at all, which prop_ctype_get answers with PV_DEFAULT
        // again.
        if (value == PV_DEFAULT)
            return edit_put(obj_ext_chain(r->object), EDIT_CTYPE, nullptr, 0) ? PR_E_MALLOC : 0;
        /* The code lives in four bits. */
        if (value < 0 || value > CT_MAX_CODE)
            return PR_E_PROP_VAL;
        if (value <= CT_PLAIN_LAST || value == CT_NO_PRECISION)
            return ctype_put(r->object, static_cast<unsigned char>(value), 0);
        // Codes 9 to 12, 14 and 15 arrive here and start with precision 2 and second byte 1. For
        // code 9 the first byte becomes 9 | 0x20 = 0x29.
        return ctype_put(r->object, static_cast<unsigned char>(value | CT_DEFAULT_PRECISION << 4), 1);
    }
    unsigned char *data = ctype_edit(r->object);
    if (!data)
        return PR_E_PROP;
    if (r->prop_id == PR_PRECISION) {
        int most = PRECISION_MAX;
        if (r->kind == OBJ_WIDGET) {
            // A widget's precision must stay below its data length: length 6 allows 0 to 5, while
            // length 20 is still held to 15, the most four bits can hold.
            int length = widget_data_length(static_cast<WIDGET_REC *>(r->object)) - 1;
            most = length < most ? length : most;
        }
        int rc = sm_prop_range_check(r, 0, most < 0 ? 0 : most);
        if (rc < 0)
            return rc;
        // Replaces the high four bits and keeps the type code and second byte. The old bytes are
        // read out before the edit is written again.
        return ctype_put(r->object, static_cast<unsigned char>((data[0] & 0x0F) | value << 4), data[1]);
    }
    if (r->prop_id == PR_SIGN)
        return ctype_put(r->object, data[0], static_cast<unsigned char>(2 - (value ? 1 : 0)));
    return PR_E_PROP;
}

int32_t prop_edit_name_get(PROP_REQUEST *r)
{
    r->type = PROP_T_TEXT;
    r->text_value = obj_name(r->object);
    return 0;
}

int32_t prop_name_set(PROP_REQUEST *r)
{
    const char *name = r->text_value ? r->text_value : "";
    if (int rc = name_check(r->object, name))
        return rc;
    // The hook is called while the edit still holds the old name, and only after the new one has
    // passed name_check.
    if (report_writer_hook_fn hook = hook_cells().report_writer_hook) {
        RENAME_REQ req{r->object, *name ? name : nullptr};
        hook(RW_OP_RENAME, 0, &req);
    }
    if (edit_put_text(obj_ext_chain(r->object), NAMED, *name ? name : nullptr))
        return PR_E_ERROR;
    // The index is rebuilt after the edit is written, so that it is built from the new name.
    if (SCREEN_REC *screen = static_cast<OBJ_HEADER *>(r->object)->owner)
        screen_name_index_build(screen);
    return 0;
}

int32_t prop_sync_name_set(PROP_REQUEST *r)
{
    const char *name = r->text_value ? r->text_value : "";
    if (int rc = name_check(r->object, name))
        return rc;
    // Unlike prop_name_set, this neither calls the report-writer hook nor rebuilds the screen's
    // name index.
    return edit_put_text(obj_ext_chain(r->object), NAMED, *name ? name : nullptr) ? PR_E_ERROR : 0;
}

int32_t prop_max_bundles_get(PROP_REQUEST *r)
{
    auto count = prop_cells().bundle_max_count;
    if (!count)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = count(0);
    return 0;
}

int32_t prop_max_bundles_set(PROP_REQUEST *r)
{
    auto count = prop_cells().bundle_max_count;
    if (!count)
        return PR_E_PROP;
    // The same function reads the count when passed 0, so a set must refuse 0 or it would turn
    // into a query.
    if (r->int_value <= 0)
        return PR_E_RANGE;
    count(r->int_value);
    return 0;
}

int32_t prop_splitter_get(PROP_REQUEST *r)
{
    splitter_hook_fn hook = hook_cells().splitter_hook;
    // The hook gets the request itself and its result goes straight back to the caller; without a
    // hook the property does not exist.
    return hook ? hook(SPLIT_PROP_GET, r) : PR_E_PROP;
}

int32_t prop_splitter_set(PROP_REQUEST *r)
{
    splitter_hook_fn hook = hook_cells().splitter_hook;
    return hook ? hook(SPLIT_PROP_SET, r) : PR_E_PROP;
}
