/*
 * rwprops.cpp - the report writer's property family: report nodes'
 * attributes by property, widgets' report settings, and the application's
 * report settings.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "rwalloc.h"
#include "rwgroup.h"
#include "rwlayout.h"
#include "rwnode.h"
#include "rwprops.h"
#include "rwscreen.h"

namespace {

// Answers and changes report properties through tables: k_kinds gives each object kind its
// property rows and its get and set handlers, and sm_rw_props_register hands it to the property
// system with the sorted names. Node handlers turn a property into a packed attribute id and work
// on the node's attributes. Widget and region handlers read the whole settings block, change one
// member and write it all back. Application settings live in one static state, which also holds
// the buffer for some text answers, so such an answer must be used before the next get.
enum { FAMILY_BASE = 2048, OBJ_APPLICATION = 10, OBJ_NODE = 9, SETTINGS_EDIT = 61, SETTINGS_MAX = 256,
       TEXT_MAX = 255, POLL_DEFAULT = 10 };
enum { WIDGET_TYPES_ALL = 7, WIDGET_TYPE_FIELD = 2 };
enum { KIND_REPORT = 200, KIND_FORMAT = 201, KIND_DETAIL = 202, KIND_INSTANCE = 203, KIND_GROUP = 204,
       KIND_CALL = 205, KIND_SUBREPORT = 206, KIND_PRINT = 207, KIND_END_PAGE = 209 };
enum { PR_NAME_ID = 47, PR_WIDGET_TYPE_ID = 357 };

// The text buffer is shared by node_get and widget_get. A pointer answered from it holds its text
// only until another such get or sm_rw_props_reset overwrites it.
struct PropState {
    int poll_frequency = POLL_DEFAULT;
    int merge_is_broken = 0;
    char text[TEXT_MAX + 1] = {}; /* a text answered up to its first line */
};

PropState &state()
{
    static PropState s;
    return s;
}

// Packs an attribute into one number. The handlers take it apart again: the low byte is the node
// type and the next byte the kind of value.
constexpr uint32_t A(int type, int kind, int index) { return RW_ATTR(type, kind, index); }

// Several names may stand for one number, as cursor_and_using, detail_root and sql_statement do
// for 2149. The null name ends the copying loop in sm_rw_props_register, so it must stay last.
const NAME_ID_ROW k_names[] = {
    {"action_type", 2248},
    {"area", 2249},
    {"area_justification", 2252},
    {"area_keep_on_page", 2323},
    {"area_shrink", 2322},
    {"break_on", 2348},
    {"cursor_and_using", 2149},
    {"detail_bundle", 2148},
    {"detail_root", 2149},
    {"detail_type", 2150},
    {"floating_foooter", 2454},
    {"function_call", 2249},
    {"group_custom_space", 2349},
    {"group_keep_on_page", 2420},
    {"group_repeat", 2351},
    {"group_running_header", 2418},
    {"indent", 2250},
    {"layout_columns", 2449},
    {"layout_feedlines", 2451},
    {"layout_fixedlength", 2452},
    {"layout_leftmargin", 2450},
    {"layout_lines", 2448},
    {"layout_orientation", 2453},
    {"merge_is_broken", 2551},
    {"old_varnock_compatible", 2550},
    {"one_detail_footer", 2350},
    {"one_per_page", 2218},
    {"page_size", 2455},
    {"placement", 2049},
    {"poll_frequency", 2548},
    {"pre_break_call", 2151},
    {"report_invocation", 2249},
    {"report_reserve_lines ", 2251},
    {"report_keep_on_page", 2324},
    {"report_use_caller_groups", 2325},
    {"report_use_caller_layout", 2326},
    {"sql_statement", 2149},
    {"use_default_cursor", 2219},
    {"view_full_page", 2549},
    {nullptr, 0},
};

// Ties each property to one attribute of one node type. The first two rows have no attribute, and
// the handlers deal with them before looking at the argument. The zero row ends the search in
// node_row.
const PROP_ROW_ARG k_node_rows[] = {
    {PR_NAME_ID, 0},
    {PR_WIDGET_TYPE_ID, 0},
    {PR_RW_DETAIL_BUNDLE, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_TEXT, 1))},
    {PR_RW_DETAIL_QUERY, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_TEXT, 0))},
    {PR_RW_DETAIL_TYPE, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_INT, 1))},
    {PR_RW_ONE_PER_PAGE, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_BOOL, 0))},
    {PR_RW_USE_DEFAULT_CURSOR, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_BOOL, 1))},
    {PR_RW_PRE_BREAK_CALL, static_cast<int32_t>(A(RW_NODE_DETAIL, RW_ATTR_TEXT, 2))},
    {PR_RW_ACTION_TYPE, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_INT, 0))},
    {PR_RW_ACTION_STRING, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0))},
    {PR_RW_INDENT, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_TEXT, 1))},
    {PR_RW_AREA_JUSTIFICATION, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_INT, 1))},
    {PR_RW_AREA_KEEP_ON_PAGE, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16))},
    {PR_RW_AREA_SHRINK, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_BOOL, 11))},
    {PR_RW_REPORT_RESERVE_LINES, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_TEXT, 2))},
    {PR_RW_REPORT_USE_CALLER_LAYOUT, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_BOOL, 13))},
    {PR_RW_REPORT_USE_CALLER_GROUPS, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_BOOL, 14))},
    {PR_RW_REPORT_KEEP_ON_PAGE, static_cast<int32_t>(A(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16))},
    {PR_RW_GROUP_FIELD, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_TEXT, 0))},
    {PR_RW_GROUP_REPEAT, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_INT, 0))},
    {PR_RW_GROUP_RUNNING_HEADER, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_BOOL, 6))},
    {PR_RW_GROUP_LOCAL_HEADER_ONLY, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_BOOL, 7))},
    {PR_RW_GROUP_KEEP_ON_PAGE, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_BOOL, 5))},
    {PR_RW_ONE_DETAIL_FOOTER, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_BOOL, 8))},
    {PR_RW_GROUP_CUSTOM_SPACE, static_cast<int32_t>(A(RW_NODE_GROUP, RW_ATTR_TEXT, 1))},
    {PR_RW_LAYOUT_LINES, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_TEXT, 0))},
    {PR_RW_LAYOUT_COLUMNS, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_TEXT, 1))},
    {PR_RW_LAYOUT_LEFTMARGIN, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_TEXT, 2))},
    {PR_RW_LAYOUT_FEEDLINES, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_TEXT, 3))},
    {PR_RW_PAGE_SIZE, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_TEXT, 4))},
    {PR_RW_LAYOUT_FIXEDLENGTH, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_INT, 0))},
    {PR_RW_LAYOUT_ORIENTATION, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_INT, 1))},
    {PR_RW_FLOATING_FOOTER, static_cast<int32_t>(A(RW_NODE_FORMAT, RW_ATTR_BOOL, 0))},
    {0, 0},
};

int node_kind(const RW_NODE *n)
{
    switch (n->type) {
    case RW_NODE_REPORT: return KIND_REPORT;
    case RW_NODE_FORMAT: return KIND_FORMAT;
    // A detail node without integers counts as an instance, just like one that does not fetch.
    case RW_NODE_DETAIL: return n->ints && n->ints[0] == RW_DETAIL_FETCHES ? KIND_DETAIL : KIND_INSTANCE;
    case RW_NODE_GROUP: return KIND_GROUP;
    case RW_NODE_STATEMENT:
        // A statement without integers is treated as action 0; actions not listed here answer
        // KIND_CALL.
        switch (n->ints ? n->ints[0] : 0) {
        case RW_ACT_SUBREPORT: return KIND_SUBREPORT;
        case RW_ACT_PRINT: return KIND_PRINT;
        case RW_ACT_END_PAGE: return KIND_END_PAGE;
        default: return KIND_CALL;
        }
    default: return 0;
    }
}

/* The node row of a request, found by its property when not given. */
const PROP_ROW_ARG *node_row(PROP_REQUEST *r)
{
    // A given row must be a PROP_ROW_ARG, the row type k_kinds lists for nodes. Requests through
    // sm_rw_node_prop_get may come without one, and then the table is searched.
    if (r->sub_row)
        return static_cast<const PROP_ROW_ARG *>(r->sub_row);
    for (const PROP_ROW_ARG *row = k_node_rows; row->prop_id; ++row)
        if (row->prop_id == r->prop_id)
            return row;
    return nullptr;
}

int32_t node_get(PROP_REQUEST *r)
{
    RW_NODE *n = static_cast<RW_NODE *>(r->object);
    const PROP_ROW_ARG *row = node_row(r);
    if (!n || !row)
        return PR_E_PROP;
    if (row->prop_id == PR_NAME_ID) {
        r->type = PROP_T_TEXT;
        // The answer points at the node's own string, so it holds only until the name is changed.
        r->text_value = n->name ? n->name : "";
        return 0;
    }
    if (row->prop_id == PR_WIDGET_TYPE_ID) {
        // The type can be read but not changed, so a read made on behalf of a set is refused here
        // already.
        if (r->flags & PROP_F_SETTING)
            return PR_E_NO_SET;
        r->type = PROP_T_INT;
        r->int_value = node_kind(n);
        return 0;
    }
    if (!sm_rw_node_prop_applies(n, row->prop_id))
        return PR_E_PROP;
    uint32_t id = static_cast<uint32_t>(row->arg);
    // The row names the detail's attribute, but groups keep this property in a boolean of their
    // own. Without the switch the type test below would refuse every group.
    if (row->prop_id == PR_RW_ONE_PER_PAGE && n->type == RW_NODE_GROUP)
        id = A(RW_NODE_GROUP, RW_ATTR_BOOL, 0);
    if (static_cast<int>(id & 0xFF) != n->type)
        return PR_E_OBJ_TYPE;
    int kind = static_cast<int>((id >> 8) & 0xFF);
    if (kind == RW_ATTR_TEXT) {
        const char *t = sm_rw_attr_str(n, id);
        r->type = PROP_T_TEXT;
        r->text_value = t ? t : "";
        // A plain read gets just the first line, cut at 255 characters: "a\nb" answers "a". With
        // PROP_F_SETTING the full text is answered, straight from the attribute.
        if (!(r->flags & PROP_F_SETTING) && t && std::strchr(t, '\n')) {
            size_t len = std::min<size_t>(static_cast<size_t>(std::strchr(t, '\n') - t), TEXT_MAX);
            std::memcpy(state().text, t, len);
            state().text[len] = '\0';
            r->text_value = state().text;
        }
        return 0;
    }
    int value = sm_rw_attr_int(n, id);
    // The attribute holds the opposite of the property, so a stored 1 reads as 0. node_set turns
    // the value round in the same way, and the two must stay in step.
    if (row->prop_id == PR_RW_ONE_DETAIL_FOOTER)
        value = !value;
    r->type = PROP_T_INT;
    r->int_value = value;
    return 0;
}

int32_t node_set(PROP_REQUEST *r)
{
    RW_NODE *n = static_cast<RW_NODE *>(r->object);
    const PROP_ROW_ARG *row = node_row(r);
    if (!n || !row)
        return PR_E_PROP;
    if (row->prop_id == PR_NAME_ID) {
        if (r->type != PROP_T_TEXT)
            return PR_E_NO_SET;
        const char *t = r->text_value ? r->text_value : "";
        sm_rw_free(n->name);
        n->name = *t ? sm_rw_strdup(t) : nullptr;
        // The name is kept twice, in the node and in its extensions, so both are written together.
        // An empty name becomes null in the node, which node_get answers as "".
        edit_put_text(&n->header.extensions, NAMED, t);
        return 0;
    }
    if (row->prop_id == PR_WIDGET_TYPE_ID)
        return PR_E_NO_SET;
    uint32_t id = static_cast<uint32_t>(row->arg);
    if (row->prop_id == PR_RW_ONE_PER_PAGE && n->type == RW_NODE_GROUP)
        id = A(RW_NODE_GROUP, RW_ATTR_BOOL, 0);
    // A property that belongs to another node type is refused before anything is changed.
    if (static_cast<int>(id & 0xFF) != n->type)
        return PR_E_OBJ_TYPE;
    int kind = static_cast<int>((id >> 8) & 0xFF);
    if (kind == RW_ATTR_TEXT) {
        if (r->type != PROP_T_TEXT)
            return PR_E_PROP_VAL;
        return sm_rw_attr_set_str(n, id, r->text_value) == 0 ? 0 : -1;
    }
    // Only these two types are refused; for the others the value is taken from int_value.
    if (r->type == PROP_T_TEXT || r->type == PROP_T_DOUBLE)
        return PR_E_PROP_VAL;
    int value = r->int_value;
    if (row->prop_id == PR_RW_ONE_DETAIL_FOOTER)
        value = !value;
    // Text 0 is the attribute behind PR_RW_DETAIL_QUERY. Setting the detail type empties it, even
    // when the new type equals the old one.
    if (row->prop_id == PR_RW_DETAIL_TYPE)
        sm_rw_attr_set_str(n, A(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "");
    return sm_rw_attr_set_int(n, id, value) == 0 ? 0 : -1;
}

/* Widget and text-region settings. */
EXT_BLOCK **chain_of(PROP_REQUEST *r) { return obj_ext_chain(r->object); }

// Tells whether a setting has a meaning for the current value kind. widget_get refuses those that
// do not, and widget_set empties them before it writes.
bool settings_apply(const RW_WIDGET_SETTINGS &s, int prop)
{
    switch (prop) {
    case PR_RW_VALUE_SOURCE: return s.value_kind != PV_RW_NORMAL && s.value_kind != PV_RW_PAGE_NUMBER;
    case PR_RW_CONTEXT: return s.value_kind != PV_RW_PAGE_NUMBER;
    case PR_RW_INITIALIZE_IN:
    case PR_RW_UPDATE_IN: return s.value_kind == PV_RW_HISTORY || s.value_kind == PV_RW_TOTAL;
    default: return true;
    }
}

bool widget_type_ok(PROP_REQUEST *r, uint32_t mask)
{
    if (r->kind != OBJ_WIDGET)
        return true;
    int type = static_cast<WIDGET_REC *>(r->object)->widget_type;
    // Bit n of the mask stands for widget type n: WIDGET_TYPE_FIELD is 2 and admits type 1,
    // WIDGET_TYPES_ALL is 7 and admits types 0 to 2. The range test keeps the shift defined.
    return type >= 0 && type < 32 && (mask & (1u << type));
}

uint32_t row_mask(PROP_REQUEST *r)
{
    // The kind must be tested before the row is read: a region's row is a PROP_ROW_FUNCS, which
    // has no mask to read.
    if (r->kind != OBJ_WIDGET)
        return WIDGET_TYPES_ALL;
    if (r->sub_row)
        return static_cast<const PROP_ROW_MASK_FUNCS *>(r->sub_row)->type_mask;
    // Stands in for the row when none is given, so it has to agree with the masks in
    // k_widget_rows.
    return r->prop_id == PR_RW_PLACEMENT ? WIDGET_TYPES_ALL : WIDGET_TYPE_FIELD;
}

int32_t widget_get(PROP_REQUEST *r)
{
    if (!widget_type_ok(r, row_mask(r)))
        return PR_E_PROP;
    RW_WIDGET_SETTINGS s;
    sm_rw_widget_settings_read(chain_of(r), &s);
    if (!settings_apply(s, r->prop_id))
        return PR_E_PROP;
    r->type = PROP_T_INT;
    switch (r->prop_id) {
    case PR_RW_PLACEMENT: r->int_value = s.placement; return 0;
    case PR_RW_VALUE: r->int_value = s.value_kind; return 0;
    case PR_RW_CONTEXT: r->int_value = s.context; return 0;
    default: break;
    }
    const char *t = r->prop_id == PR_RW_VALUE_SOURCE ? s.source
                    : r->prop_id == PR_RW_INITIALIZE_IN ? s.init_in : s.update_in;
    // The settings are a local copy that ends with this call, so the text is moved to the shared
    // buffer before its address is answered.
    std::memcpy(state().text, t, std::strlen(t) + 1);
    r->type = PROP_T_TEXT;
    r->text_value = state().text;
    return 0;
}

// Reads the whole block, changes one setting and writes everything back. A value of the wrong type
// returns before the write, so in that case the clearing below is not stored either.
int32_t widget_set(PROP_REQUEST *r)
{
    if (!widget_type_ok(r, row_mask(r)))
        return PR_E_PROP;
    RW_WIDGET_SETTINGS s;
    sm_rw_widget_settings_read(chain_of(r), &s);
    // The clearing goes by the value kind as read. When this same call changes the kind, settings
    // that no longer apply stay in the block until the next set, and until then widget_get refuses
    // them.
    if (!settings_apply(s, PR_RW_VALUE_SOURCE))
        s.source[0] = '\0';
    if (!settings_apply(s, PR_RW_INITIALIZE_IN)) {
        s.init_in[0] = '\0';
        s.update_in[0] = '\0';
    }
    if (!settings_apply(s, PR_RW_CONTEXT))
        s.context = RW_NO_CONTEXT;
    bool text = r->prop_id == PR_RW_VALUE_SOURCE || r->prop_id == PR_RW_INITIALIZE_IN || r->prop_id == PR_RW_UPDATE_IN;
    // The three text settings need a text value, and the other settings refuse one.
    if (text != (r->type == PROP_T_TEXT))
        return PR_E_PROP_VAL;
    const char *t = r->text_value ? r->text_value : "";
    auto copy = [t](char *to) {
        // Longer text is cut to 255 bytes without an error; the size limit on the whole block
        // comes later, in sm_rw_widget_settings_write.
        size_t n = std::min<size_t>(std::strlen(t), TEXT_MAX);
        std::memcpy(to, t, n);
        to[n] = '\0';
    };
    switch (r->prop_id) {
    case PR_RW_PLACEMENT: s.placement = r->int_value; break;
    case PR_RW_VALUE: s.value_kind = r->int_value; break;
    case PR_RW_CONTEXT: s.context = r->int_value; break;
    case PR_RW_VALUE_SOURCE: copy(s.source); break;
    case PR_RW_INITIALIZE_IN: copy(s.init_in); break;
    default: copy(s.update_in); break;
    }
    return sm_rw_widget_settings_write(chain_of(r), &s);
}

int32_t app_get(PROP_REQUEST *r)
{
    switch (r->prop_id) {
    case PR_RW_POLL_FREQUENCY: r->type = PROP_T_INT; r->int_value = state().poll_frequency; return 0;
    case PR_RW_MERGE_IS_BROKEN: r->type = PROP_T_BOOL; r->int_value = state().merge_is_broken; return 0;
    default:
        /* no preview service on the character terminal */
        r->type = PROP_T_BOOL;
        r->int_value = 0;
        return 0;
    }
}

// The poll frequency is stored as given, while the merge setting is reduced to 0 or 1.
int32_t app_set(PROP_REQUEST *r)
{
    if (r->type == PROP_T_TEXT || r->type == PROP_T_DOUBLE)
        return PR_E_PROP_VAL;
    switch (r->prop_id) {
    case PR_RW_POLL_FREQUENCY: state().poll_frequency = r->int_value; return 0;
    case PR_RW_MERGE_IS_BROKEN: state().merge_is_broken = r->int_value ? 1 : 0; return 0;
    // A set of PR_RW_VIEW_FULL_PAGE succeeds but stores nothing, and app_get goes on answering 0.
    default: return 0;
    }
}

const PROP_ROW_FUNCS k_app_rows[] = {
    {PR_RW_VIEW_FULL_PAGE, 0, app_get, app_set},
    {PR_RW_POLL_FREQUENCY, 0, app_get, app_set},
    {PR_RW_MERGE_IS_BROKEN, 0, app_get, app_set},
    {0, 0, nullptr, nullptr},
};

int32_t screen_get(PROP_REQUEST *r)
{
    r->type = PROP_T_BOOL;
    r->int_value = sm_rw_screen_compat(static_cast<SCREEN_REC *>(r->object));
    return 0;
}

int32_t screen_set(PROP_REQUEST *r)
{
    if (r->type == PROP_T_TEXT || r->type == PROP_T_DOUBLE)
        return PR_E_PROP_VAL;
    sm_rw_screen_compat_set(static_cast<SCREEN_REC *>(r->object), r->int_value ? 1 : 0);
    return 0;
}

const PROP_ROW_FUNCS k_screen_rows[] = {
    {PR_RW_OLD_COMPATIBLE, 0, screen_get, screen_set},
    {0, 0, nullptr, nullptr},
};

// The masks limit all but the placement to field widgets. A property added here for more widget
// types also needs its case in row_mask, for requests that come without a row.
const PROP_ROW_MASK_FUNCS k_widget_rows[] = {
    {PR_RW_PLACEMENT, 0, WIDGET_TYPES_ALL, widget_get, widget_set},
    {PR_RW_VALUE, 0, WIDGET_TYPE_FIELD, widget_get, widget_set},
    {PR_RW_VALUE_SOURCE, 0, WIDGET_TYPE_FIELD, widget_get, widget_set},
    {PR_RW_INITIALIZE_IN, 0, WIDGET_TYPE_FIELD, widget_get, widget_set},
    {PR_RW_UPDATE_IN, 0, WIDGET_TYPE_FIELD, widget_get, widget_set},
    {PR_RW_CONTEXT, 0, WIDGET_TYPE_FIELD, widget_get, widget_set},
    {0, 0, 0, nullptr, nullptr},
};

const PROP_ROW_FUNCS k_region_rows[] = {
    {PR_RW_PLACEMENT, 0, widget_get, widget_set},
    {0, 0, nullptr, nullptr},
};

// Widget rows carry a mask in front of their functions, unlike the PROP_ROW_FUNCS rows of the
// other kinds, so they get forwarders of their own. The mask itself is checked in widget_get and
// widget_set.
int32_t mask_row_get(PROP_REQUEST *r)
{
    auto *row = static_cast<const PROP_ROW_MASK_FUNCS *>(r->sub_row);
    return row && row->get ? row->get(r) : PR_E_PROP;
}

int32_t mask_row_set(PROP_REQUEST *r)
{
    auto *row = static_cast<const PROP_ROW_MASK_FUNCS *>(r->sub_row);
    return row && row->set ? row->set(r) : PR_E_NO_SET;
}

// The rows differ in type from kind to kind, so each size must be that of its own array's element,
// and the handlers must cast sub_row to that same type.
const PROP_KIND_ROW k_kinds[] = {
    {OBJ_APPLICATION, k_app_rows, sizeof(PROP_ROW_FUNCS), prop_kind_get, prop_kind_set},
    {OBJ_WIDGET, k_widget_rows, sizeof(PROP_ROW_MASK_FUNCS), mask_row_get, mask_row_set},
    {OBJ_REGION, k_region_rows, sizeof(PROP_ROW_FUNCS), prop_kind_get, prop_kind_set},
    {OBJ_SCREEN, k_screen_rows, sizeof(PROP_ROW_FUNCS), prop_kind_get, prop_kind_set},
    {OBJ_NODE, k_node_rows, sizeof(PROP_ROW_ARG), node_get, node_set},
    {0, nullptr, 0, nullptr, nullptr},
};

} // namespace

// These four give other code the handlers directly. Such requests may leave sub_row null, which
// node_row and row_mask allow for.
int32_t sm_rw_node_prop_get(PROP_REQUEST *r) { return node_get(r); }
int32_t sm_rw_node_prop_set(PROP_REQUEST *r) { return node_set(r); }
int32_t sm_rw_widget_prop_get(PROP_REQUEST *r) { return widget_get(r); }
int32_t sm_rw_widget_prop_set(PROP_REQUEST *r) { return widget_set(r); }

// Goes by what the node currently is: a statement by its action, a detail by whether it fetches
// and by its data kind. Properties not listed for a type answer 1, so this does not prove that the
// node has the attribute; node_get checks the type separately.
int sm_rw_node_prop_applies(const RW_NODE *n, int prop)
{
    if (!n)
        return 0;
    switch (n->type) {
    case RW_NODE_STATEMENT: {
        int action = n->ints ? n->ints[0] : 0;
        switch (prop) {
        case PR_RW_ACTION_STRING: return action != RW_ACT_END_PAGE;
        case PR_RW_INDENT: return action == RW_ACT_PRINT || action == RW_ACT_SUBREPORT;
        case PR_RW_REPORT_RESERVE_LINES:
        case PR_RW_REPORT_KEEP_ON_PAGE:
        case PR_RW_REPORT_USE_CALLER_GROUPS:
        case PR_RW_REPORT_USE_CALLER_LAYOUT: return action == RW_ACT_SUBREPORT;
        case PR_RW_AREA_JUSTIFICATION:
        case PR_RW_AREA_SHRINK: return action == RW_ACT_PRINT;
        default: return 1;
        }
    }
    case RW_NODE_DETAIL: {
        bool detail = n->ints && n->ints[0] == RW_DETAIL_FETCHES;
        // The second integer is the attribute that PR_RW_DETAIL_TYPE sets, so changing that
        // property changes which others apply.
        int kind = n->ints ? n->ints[1] : 0;
        switch (prop) {
        case PR_RW_DETAIL_BUNDLE: return detail && kind == RW_DATA_RECEIVE;
        case PR_RW_DETAIL_QUERY:
        case PR_RW_PRE_BREAK_CALL:
        case PR_RW_ONE_PER_PAGE: return detail;
        case PR_RW_USE_DEFAULT_CURSOR: return detail && kind == RW_DATA_SQL;
        default: return 1;
        }
    }
    default:
        // This boolean is the one PR_RW_ONE_DETAIL_FOOTER shows inverted, so on a group the custom
        // space applies while that property reads 0.
        if (prop == PR_RW_GROUP_CUSTOM_SPACE)
            return sm_rw_attr_int(n, A(n->type, RW_ATTR_BOOL, 8)) != 0;
        return 1;
    }
}

int sm_rw_widget_settings_write(EXT_BLOCK **chain, const RW_WIDGET_SETTINGS *s)
{
    std::vector<unsigned char> bytes;
    // Each number takes two bytes, high byte first: 300 is stored as 01 2C. Anything above 16 bits
    // is lost.
    for (int v : {s->placement, s->value_kind, s->context}) {
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    // The texts follow in a fixed order, each with its terminator, so an empty one still takes one
    // byte and keeps its place.
    for (const char *t : {s->source, s->init_in, s->update_in})
        bytes.insert(bytes.end(), t, t + std::strlen(t) + 1);
    // At most 253 bytes pass. The numbers take 6 and the terminators 3, which leaves 244
    // characters for the three texts together, although each alone may hold 255.
    if (bytes.size() + 2 >= SETTINGS_MAX)
        return PR_E_PROP;
    return edit_put(chain, SETTINGS_EDIT, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

/* The table as written is not in name order ("report_reserve_lines "
 * with its blank sorts after "report_keep_on_page"): a search of it
 * would miss names, so it is registered sorted. */
int sm_rw_props_register()
{
    // Static, so the array outlives the call that registers it; a second call uses the list
    // already sorted.
    static std::vector<NAME_ID_ROW> sorted;
    if (sorted.empty()) {
        for (const NAME_ID_ROW *r = k_names; r->name; ++r)
            sorted.push_back(*r);
        std::sort(sorted.begin(), sorted.end(),
                  [](const NAME_ID_ROW &a, const NAME_ID_ROW &b) { return std::strcmp(a.name, b.name) < 0; });
        // Added after the sort because the comparison calls strcmp, which must not be given a null
        // name.
        sorted.push_back({nullptr, 0});
    }
    return sm_prop_family_register(FAMILY_BASE, sorted.data(), k_kinds);
}

int sm_rw_prop_poll_frequency() { return state().poll_frequency; }
int sm_rw_prop_merge_is_broken() { return state().merge_is_broken; }
// Puts the poll frequency back to 10 and the merge setting to 0, and blanks the shared text
// buffer.
void sm_rw_props_reset() { state() = PropState{}; }
