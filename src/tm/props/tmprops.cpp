/*
 * tmprops.cpp - the transaction manager's properties through the property
 * interface: the family's names (ids 1024 + stored number) and kind table,
 * the handlers of stored properties (element checks, changeability, the
 * value lists between stored texts and integers) and of the application
 * settings, the screen's default transaction name, and the item-count
 * query the database hook passes on.
 */
#include "tmprops.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korv/dm.h"
#include "korv/model/extobj.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tmderived.h"
#include "tminfo.h"

namespace {
/* A stored property's row: {id, number, value list or -1, value type}. */
struct TM_PROP_ROW {
    int32_t prop_id;
    int32_t number;
    // The lists of TmValueList start at 0, so the mark for no list has to be negative.
    int32_t list;
    int32_t type;
};

// Table 155, for example, has the public id 1024 + 155 = 1179; number_of undoes the step.
constexpr int id(int number) { return TM_FAMILY_BASE + number; }
constexpr int NONE = -1;

// Rows may stand in any order, since tm_props_register sorts a copy by name. One name can serve
// several kinds of object: "parent" is stored on a link but derived for a table view, and k_kinds
// tells them apart.
const NAME_ID_ROW k_names_unsorted[] = {
    {"bi_string", id(3)}, {"di_string", id(4)}, {"child", id(5)}, {"default_tran", id(6)},
    {"column_length", id(10)}, {"column_precision", id(15)}, {"column_scale", id(20)},
    {"column_type", id(25)}, {"column_name", id(30)}, {"columns", id(35)}, {"num_columns", id(36)},
    {"delete_order", id(37)}, {"num_del_images", id(38)}, {"distinct", id(41)}, {"group_by", id(49)},
    {"having", id(61)}, {"function", id(62)}, {"where_use_if_null", id(65)}, {"use_in_insert", id(70)},
    {"use_in_select", id(75)}, {"insert_expression", id(80)}, {"insert_order", id(82)},
    {"use_in_update", id(85)}, {"type", id(95)}, {"join_type", id(97)}, {"class", id(104)},
    {"primary_key", id(110)}, {"parent", id(120)}, {"relations", id(125)}, {"rel_parent", id(126)},
    {"rel_op", id(127)}, {"rel_child", id(128)}, {"root", id(135)}, {"select_expression", id(140)},
    {"select_set_valid", id(145)}, {"sort_widgets", id(146)}, {"table", id(155)}, {"model", id(157)},
    {"updatable", id(165)}, {"update_expression", id(170)}, {"update_order", id(172)},
    {"where_operator", id(180)}, {"use_in_where", id(185)}, {"select_handling", id(186)},
    {"insert_handling", id(187)}, {"update_handling", id(188)}, {"delete_handling", id(189)},
    {"validation_link", id(190)}, {"select_force_valid", id(195)}, {"regenerate_insert_sql", id(197)},
    {"regenerate_update_sql", id(198)}, {"synchronization", id(200)}, {"select_function_name", id(201)},
    {"insert_function_name", id(202)}, {"update_function_name", id(203)}, {"delete_function_name", id(204)},
    {"in_update_where", id(205)}, {"continue_function_name", id(206)}, {"save_function_name", id(207)},
    {"in_delete_where", id(210)}, {"version_column", id(215)}, {"fetch_directions", id(220)},
    {"count_result", id(221)}, {"count_select", id(222)}, {"count_threshold", id(223)},
    {"count_warning", id(224)}, {"primary_key_update", id(225)}, {"tv", id(250)}, {"sv", id(251)},
    {"num_fields", id(252)}, {"field", id(253)}, {"parent_link", id(254)}, {"num_children", id(255)},
    {"num_key_columns", id(256)}, {"key_field", id(257)}, {"key_constant", id(258)},
    {"num_svs_below", id(259)}, {"sv_below", id(260)}, {"num_tvs", id(261)}, {"num_tvs_below", id(262)},
    {"tv_below", id(263)}, {"num_sv_fields", id(264)}, {"sv_field", id(265)},
    {"num_fields_below", id(266)}, {"field_below", id(267)}, {"num_relations", id(268)},
    {"num_sorts", id(269)}, {"bi_status", id(270)}, {"source_occ", id(271)}, {"max_fetches", id(272)},
    {"max_rows_per_fetch", id(273)}, {"tm_clear_fast", id(274)}, {"tm_protect_elements", id(275)},
    {"conn_pool_size", id(276)},
};

constexpr int YN = TMV_YES_NO, ORD = TMV_ORDER, OPS = TMV_OPERATORS, YND = TMV_YES_NO_DEFAULT,
              LNK = TMV_LINK_TYPES, JOIN = TMV_JOIN_TYPES, FD = TMV_FETCH_DIRECTIONS, HND = TMV_HANDLING;
constexpr int T = PROP_T_TEXT, I = PROP_T_INT, B = PROP_T_BOOL, U = PROP_T_UNSIGNED;

// Settings and derived values share this table. tm_prop_app_get separates them by asking
// setting_of, so a new setting needs a row both here and in k_settings. As in the tables below, a
// row with id 0 ends the list.
const PROP_ROW_ARG k_app_rows[] = {
    {id(251), 251}, {id(259), 259}, {id(260), 260}, {id(262), 262}, {id(263), 263},
    {id(266), 266}, {id(267), 267}, {id(276), 276}, {id(272), 272}, {id(273), 273},
    {id(274), 274}, {id(197), 197}, {id(198), 198}, {id(225), 225}, {id(275), 275}, {0, 0},
};
const TM_PROP_ROW k_screen_rows[] = {
    {id(135), 135, NONE, T}, {id(157), 157, NONE, T}, {id(220), 220, FD, I}, {0, 0, 0, 0},
};
const PROP_ROW_ARG k_screen_info_rows[] = {{id(6), 6}, {0, 0}};
// A number added to a stored table must also be placed in multi_valued or single_valued, or
// tm_prop_item_check answers PR_E_PROP for it. Of the rows here only 49 takes several items.
const TM_PROP_ROW k_widget_rows[] = {
    {id(10), 10, NONE, T},   {id(30), 30, NONE, T},   {id(15), 15, NONE, T},   {id(20), 20, NONE, T},
    {id(25), 25, NONE, T},   {id(49), 49, NONE, T},   {id(61), 61, NONE, T},   {id(80), 80, NONE, T},
    {id(104), 104, NONE, T}, {id(140), 140, NONE, T}, {id(170), 170, NONE, T}, {id(180), 180, OPS, I},
    {id(190), 190, NONE, T}, {id(200), 200, YND, I},  {id(65), 65, YN, B},     {id(70), 70, YN, B},
    {id(75), 75, YN, B},     {id(85), 85, YN, B},     {id(145), 145, YN, B},   {id(185), 185, YN, B},
    {id(195), 195, YN, B},   {id(205), 205, YN, B},   {id(210), 210, YN, B},   {id(215), 215, YN, B},
    {0, 0, 0, 0},
};
const PROP_ROW_ARG k_widget_info_rows[] = {{id(3), 3}, {id(4), 4}, {id(38), 38}, {id(251), 251}, {id(250), 250}, {0, 0}};
// Numbers 5 and 120 are stored texts on a link; the same ids appear in k_tv_info_rows, where they
// are derived and read-only.
const TM_PROP_ROW k_link_rows[] = {
    {id(5), 5, NONE, T},    {id(37), 37, ORD, I},   {id(82), 82, ORD, I},    {id(95), 95, LNK, I},
    {id(97), 97, JOIN, I},  {id(120), 120, NONE, T}, {id(125), 125, NONE, T}, {id(172), 172, ORD, I},
    {0, 0, 0, 0},
};
const PROP_ROW_ARG k_relation_rows[] = {{id(268), 268}, {id(126), 126}, {id(127), 127}, {id(128), 128}, {0, 0}};
// Numbers 197 and 198 take one of the TMV_YES_NO_DEFAULT values here, while the application has
// plain integer settings under the same ids. Row 223 is the only stored one that is numeric
// without a value list, so its text is the number itself.
const TM_PROP_ROW k_tv_rows[] = {
    {id(35), 35, NONE, T},   {id(62), 62, NONE, T},   {id(221), 221, NONE, T}, {id(222), 222, YN, B},
    {id(223), 223, NONE, U}, {id(224), 224, YN, B},   {id(110), 110, NONE, T}, {id(146), 146, NONE, T},
    {id(155), 155, NONE, T}, {id(157), 157, NONE, T}, {id(220), 220, FD, I},   {id(165), 165, YN, B},
    {id(41), 41, YN, B},     {id(186), 186, HND, I},  {id(187), 187, HND, I},  {id(188), 188, HND, I},
    {id(189), 189, HND, I},  {id(197), 197, YND, I},  {id(198), 198, YND, I},  {id(201), 201, NONE, T},
    {id(202), 202, NONE, T}, {id(203), 203, NONE, T}, {id(204), 204, NONE, T}, {id(206), 206, NONE, T},
    {id(207), 207, NONE, T}, {0, 0, 0, 0},
};
const PROP_ROW_ARG k_tv_info_rows[] = {
    {id(36), 36},   {id(251), 251}, {id(252), 252}, {id(253), 253}, {id(120), 120}, {id(254), 254},
    {id(255), 255}, {id(5), 5},     {id(256), 256}, {id(258), 258}, {id(257), 257}, {id(259), 259},
    {id(260), 260}, {id(261), 261}, {id(250), 250}, {id(262), 262}, {id(263), 263}, {id(264), 264},
    {id(265), 265}, {id(266), 266}, {id(267), 267}, {id(269), 269}, {id(270), 270}, {id(271), 271},
    {0, 0},
};

// Get handlers test this as well. A read flagged as part of a set is refused where the property
// cannot change, and may name an item that is still empty.
bool setting_step(const PROP_REQUEST *r) { return (r->flags & PROP_F_SETTING) != 0; }

// These numbers hold a list of items, and a request must say which one by an element of 1 or more.
bool multi_valued(int n) { return n == 35 || n == 49 || n == 110 || (n >= 125 && n <= 128) || n == 146; }

bool single_valued(int n)
{
    static const int numbers[] = {5,   10,  15,  20,  25,  30,  37,  41,  61,  62,  65,  70,  75,  80,  82,
                                  85,  95,  97,  104, 120, 135, 140, 145, 155, 157, 165, 170, 172, 180, 195,
                                  197, 198, 210, 215};
    if ((n >= 185 && n <= 190) || (n >= 200 && n <= 207) || (n >= 220 && n <= 225))
        return true;
    return std::find(std::begin(numbers), std::end(numbers), n) != std::end(numbers);
}

/* The item index of the request's element, or a PR_E_ code. */
int tm_prop_item_check(PROP_REQUEST *r, int number, int element)
{
    // A list has no default element, so element 0 is an error here, while a single value accepts
    // both 0 and 1.
    if (multi_valued(number)) {
        if (element < 1)
            return PR_E_PROP_ITEM;
    } else if (single_valued(number)) {
        if (element > 1)
            return PR_E_PROP_ITEM;
    } else {
        return PR_E_PROP;
    }
    // Changeability is tested after the element, so a wrong element on a frozen property reports
    // PR_E_PROP_ITEM and not PR_E_NO_SET.
    if (setting_step(r) && !tm_prop_settable(number, r->kind, r->object))
        return PR_E_NO_SET;
    // Element 3 becomes item 2; elements 0 and 1 both become item 0. Callers tell an index from an
    // error by its sign.
    return element > 0 ? element - 1 : 0;
}

EXT_BLOCK **chain_of(PROP_REQUEST *r) { return &static_cast<OBJ_HEADER *>(r->object)->extensions; }

/* The stored text as the request's value. */
int tm_prop_convert_get(PROP_REQUEST *r, const TM_PROP_ROW &row, const char *text)
{
    // A stored warning or threshold has no effect while the switches it depends on are off, so it
    // reads as no or 0 whatever the item holds. With 224 stored as yes but 222 not, a read of 224
    // gives no; the stored text itself stays untouched.
    if (r->kind == OBJ_TVIEW && (row.number == DM_COUNT_WARNING || row.number == DM_COUNT_THRESHOLD)) {
        bool counting = tm_yes(chain_of(r), DM_COUNT_SELECT);
        if (row.number == DM_COUNT_WARNING && !counting) {
            // The text for value 0 is fetched because the row has a value list: the conversion
            // below turns it back into the integer.
            text = tm_value_text(TMV_YES_NO, 0);
            if (!text)
                return PR_E_PROP_VAL;
        } else if (row.number == DM_COUNT_THRESHOLD && (!counting || !tm_yes(chain_of(r), DM_COUNT_WARNING))) {
            text = "0";
        }
    }
    r->type = row.type;
    // The list is tested before the type, since yes/no rows are typed PROP_T_BOOL and get their
    // integer only through the list. Whatever is left is text, and a missing item reads as "".
    if (row.list != NONE) {
        r->int_value = tm_value_of(static_cast<TmValueList>(row.list), text);
    } else if (row.type == PROP_T_INT || row.type == PROP_T_UNSIGNED) {
        r->int_value = text ? std::atoi(text) : 0;
    } else {
        r->text_value = text ? text : "";
    }
    // Reading past the stored items is an error from element 2 on, while element 1 of an empty
    // list reads as an empty value. During a set the test is skipped, because the item about to be
    // written may not exist yet.
    if (!setting_step(r) && r->element >= 2 && (!text || !*text))
        return PR_E_PROP_ITEM;
    return 0;
}

int stored_get(PROP_REQUEST *r)
{
    auto *row = static_cast<const TM_PROP_ROW *>(r->sub_row);
    int index = tm_prop_item_check(r, row->number, r->element);
    if (index < 0)
        return index;
    return tm_prop_convert_get(r, *row, tm_item_text(chain_of(r), row->number, index));
}

// The value is first turned into the text form that items are stored in, then checked for length
// and written. Nothing is stored unless each of these steps succeeds.
int stored_set(PROP_REQUEST *r)
{
    auto *row = static_cast<const TM_PROP_ROW *>(r->sub_row);
    int index = tm_prop_item_check(r, row->number, r->element);
    if (index < 0)
        return index;
    std::string text;
    if (row->list != NONE) {
        // An integer that the list has no text for is refused here, so only values of the list
        // reach the item.
        const char *t = tm_value_text(static_cast<TmValueList>(row->list), r->int_value);
        if (!t)
            return PR_E_PROP_VAL;
        text = t;
    } else if (row->type == PROP_T_INT || row->type == PROP_T_UNSIGNED) {
        // Zero leaves the text empty instead of writing "0". It still reads back as 0, because
        // stored_get takes missing or empty text as zero.
        if (r->int_value)
            text = std::to_string(row->type == PROP_T_UNSIGNED ? static_cast<uint32_t>(r->int_value)
                                                               : static_cast<int64_t>(r->int_value));
    } else {
        text = r->text_value ? r->text_value : "";
    }
    /* an item's length byte holds at most 251 characters of text */
    if (text.size() > TM_ITEM_TEXT_MAX)
        return PR_E_RANGE;
    // The detail of a failed store is lost: each negative result becomes PR_E_ERROR.
    return tm_item_set(chain_of(r), row->number, index, text.c_str()) < 0 ? PR_E_ERROR : 0;
}

bool is_link(const PROP_REQUEST *r)
{
    return r->kind == OBJ_WIDGET && static_cast<WIDGET_REC *>(r->object)->widget_type == WT_LINK;
}

// Links have their own table and are turned away here, as are WT_ACTIVEX widgets. The kind is
// tested before the widget type is read.
bool is_member_widget(const PROP_REQUEST *r)
{
    auto *w = static_cast<WIDGET_REC *>(r->object);
    return r->kind == OBJ_WIDGET && w->widget_type != WT_LINK && w->widget_type != WT_ACTIVEX;
}

// Each wrapper admits only the objects its table is meant for. Fields and links share OBJ_WIDGET,
// so asking a field for a link property such as 97 ends in PR_E_PROP.
int32_t tm_prop_screen_get(PROP_REQUEST *r) { return r->kind == OBJ_SCREEN ? stored_get(r) : PR_E_PROP; }
int32_t tm_prop_screen_set(PROP_REQUEST *r) { return r->kind == OBJ_SCREEN ? stored_set(r) : PR_E_PROP; }
int32_t tm_prop_widget_get(PROP_REQUEST *r) { return is_member_widget(r) ? stored_get(r) : PR_E_PROP; }
int32_t tm_prop_widget_set(PROP_REQUEST *r) { return is_member_widget(r) ? stored_set(r) : PR_E_PROP; }
int32_t tm_prop_link_get(PROP_REQUEST *r) { return is_link(r) ? stored_get(r) : PR_E_PROP; }
int32_t tm_prop_link_set(PROP_REQUEST *r) { return is_link(r) ? stored_set(r) : PR_E_PROP; }
int32_t tm_prop_tv_get(PROP_REQUEST *r) { return r->kind == OBJ_TVIEW ? stored_get(r) : PR_E_PROP; }
int32_t tm_prop_tv_set(PROP_REQUEST *r) { return r->kind == OBJ_TVIEW ? stored_set(r) : PR_E_PROP; }

// The name is computed from the screen on each read and cannot be set: the kind row has no set
// handler, and a read flagged as part of a set is refused too.
int32_t tm_prop_default_tran_get(PROP_REQUEST *r)
{
    if (setting_step(r))
        return PR_E_NO_SET;
    if (r->element > 1)
        return PR_E_PROP_ITEM;
    r->type = PROP_T_TEXT;
    r->text_value = tm_screen_tran_name(static_cast<SCREEN_REC *>(r->object));
    return 0;
}

/* The application settings: the setting function and its least value. */
struct AppSetting {
    int number;
    // The minimum also protects the calling convention of the function: as it is never below 0, a
    // negative value can never reach the function by way of a set.
    int minimum;
    // Called with -1 it reports the current value; called with a value at or above the minimum it
    // sets it and returns the value now in force.
    int (*function)(int);
};

// Reading and setting are two separate functions for this one, so they are joined here to fit the
// convention of AppSetting.
int update_pkey_setting(int flag) { return flag < 0 ? sm_tm_update_pkey() : tm_set_update_pkey(flag); }

const AppSetting k_settings[] = {
    {276, 0, dm_set_conn_pool_size},    {272, 1, dm_set_max_fetches},         {273, 1, dm_set_max_rows_per_fetch},
    {274, 0, dm_set_tm_clear_fast},     {197, 0, tm_regen_insert_default},    {198, 0, tm_regen_update_default},
    {225, 0, update_pkey_setting},      {275, 0, dm_set_tm_protect_elements},
};

// A null result is how the callers recognise a number that is not a setting, such as the derived
// 251.
const AppSetting *setting_of(int number)
{
    for (const AppSetting &s : k_settings)
        if (s.number == number)
            return &s;
    return nullptr;
}

int32_t tm_prop_app_get(PROP_REQUEST *r)
{
    int number = static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg;
    if (const AppSetting *s = setting_of(number)) {
        if (r->element > 1)
            return PR_E_PROP_ITEM;
        r->type = PROP_T_INT;
        // The argument -1 only asks for the value, which is why a get leaves the setting alone.
        r->int_value = s->function(-1);
        return 0;
    }
    // Only derived numbers get this far, and those are read-only. The settings above pass a
    // flagged read, since they can be changed.
    if (setting_step(r))
        return PR_E_NO_SET;
    return tm_derived_app_get(r, number);
}

int32_t tm_prop_app_set(PROP_REQUEST *r)
{
    const AppSetting *s = setting_of(static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg);
    if (!s)
        return PR_E_NO_SET;
    if (r->element > 1)
        return PR_E_PROP_ITEM;
    // For 272, with a minimum of 1, a request for 0 fails here before the function is called.
    if (r->int_value < s->minimum)
        return PR_E_ERROR;
    // The function answers with the value in force, so any difference from the value asked for
    // means it was not taken.
    return s->function(r->int_value) == r->int_value ? 0 : PR_E_ERROR;
}

// This adapter and the two after it only unpack the number from the row, so that one function can
// serve a whole table.
int32_t widget_info_get(PROP_REQUEST *r)
{
    return tm_prop_widget_info_get(r, static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg);
}
int32_t relation_get(PROP_REQUEST *r)
{
    return tm_prop_relation_get(r, static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg);
}
int32_t tv_info_get(PROP_REQUEST *r)
{
    return tm_prop_tv_info_get(r, static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg);
}

// Several rows may name the same kind, each with its own table. The handlers cast sub_row to the
// struct whose size stands in their row, so table, size and handlers have to be changed together.
// A null set handler marks a table of derived, read-only values.
const PROP_KIND_ROW k_kinds[] = {
    {OBJ_APPLICATION, k_app_rows, sizeof(PROP_ROW_ARG), tm_prop_app_get, tm_prop_app_set},
    {OBJ_SCREEN, k_screen_rows, sizeof(TM_PROP_ROW), tm_prop_screen_get, tm_prop_screen_set},
    {OBJ_SCREEN, k_screen_info_rows, sizeof(PROP_ROW_ARG), tm_prop_default_tran_get, nullptr},
    {OBJ_WIDGET, k_widget_rows, sizeof(TM_PROP_ROW), tm_prop_widget_get, tm_prop_widget_set},
    {OBJ_WIDGET, k_widget_info_rows, sizeof(PROP_ROW_ARG), widget_info_get, nullptr},
    {OBJ_WIDGET, k_link_rows, sizeof(TM_PROP_ROW), tm_prop_link_get, tm_prop_link_set},
    {OBJ_WIDGET, k_relation_rows, sizeof(PROP_ROW_ARG), relation_get, nullptr},
    {OBJ_TVIEW, k_tv_rows, sizeof(TM_PROP_ROW), tm_prop_tv_get, tm_prop_tv_set},
    {OBJ_TVIEW, k_tv_info_rows, sizeof(PROP_ROW_ARG), tv_info_get, nullptr},
    {0, nullptr, 0, nullptr, nullptr},
};

/* ---- the item-count query ---- */

int number_of(int prop_id) { return prop_id - TM_FAMILY_BASE; }

/* Properties whose largest element is 1. */
bool largest_one(int n)
{
    // The application settings 197, 198, 225 and 272 to 276 are missing on purpose from this list:
    // tm_prop_query finds them through setting_of.
    static const int numbers[] = {3,   6,   10,  15,  20,  25,  30,  36,  37,  38,  41,  61,  62,  65,  70,
                                  75,  80,  82,  85,  95,  97,  104, 120, 135, 140, 145, 155, 157, 165, 170,
                                  172, 180, 185, 186, 187, 188, 189, 190, 195, 200, 201, 202, 203, 204, 205,
                                  206, 207, 210, 215, 220, 221, 222, 223, 224, 251, 252, 254, 255, 256, 259,
                                  261, 262, 264, 266, 268, 269, 271};
    return std::find(std::begin(numbers), std::end(numbers), n) != std::end(numbers);
}

// No fixed upper limit exists for these, so tm_prop_query reports INT_MAX as their largest
// element.
bool largest_unbounded(int n)
{
    static const int numbers[] = {4, 35, 49, 110, 125, 126, 127, 128, 146, 253, 257, 258, 260, 263, 265, 267};
    return std::find(std::begin(numbers), std::end(numbers), n) != std::end(numbers);
}

/* The property that counts a multi-valued one, or 0. */
int counting_number(int n)
{
    // Numbers that are parts of the same list share a counter: 126, 127 and 128 are all counted by
    // 268, and 257 and 258 by 256.
    switch (n) {
    case 4: return 38;
    case 35: return 36;
    case 110: case 257: case 258: return 256;
    case 125: case 126: case 127: case 128: return 268;
    case 146: return 269;
    case 253: return 252;
    case 260: return 259;
    case 263: return 262;
    case 265: return 264;
    case 267: return 266;
    case 5: return 255;
    case 250: return 261;
    default: return 0;
    }
}

int read_int(int flags, int objid, int number, int element, int *value)
{
    PROP_REQUEST r;
    // The count is fetched as an ordinary property read by object id, so it comes from the same
    // handlers that answer a program asking for that property by name.
    int rc = sm_prop_dispatch(flags, objid, 0, id(number), element, &r);
    *value = r.int_value;
    return rc;
}
} // namespace

// Query 25 asks for the largest element a property can have, query 26 for how many it has now. -1
// means the question is not answered here, which is different from a count of 0.
int tm_prop_query(int kind, void *data)
{
    auto *q = static_cast<PROP_HOOK_QUERY *>(data);
    if (!q)
        return -1;
    int n = number_of(q->prop_id);
    int flags = PROP_SPACE_QPL;
    // An unknown object id leaves the kind at -1 and the object null. The casts below are reached
    // only after the kind has matched OBJ_TVIEW, so they never see that null.
    OBJID_NODE *node = sm_prop_objid_lookup(PROP_SPACE_QPL, q->objid);
    int object_kind = node ? node->kind : -1;
    void *object = node ? node->object : nullptr;
    int count = -1;
    if (kind == 25) {
        // The setting test goes by number alone, so 197 and 198 give 1 for a table view as well as
        // for the application.
        if (setting_of(n) || largest_one(n))
            count = 1;
        else if (n == 5 || n == 250)
            count = object_kind == OBJ_WIDGET ? 1 : INT_MAX;
        else if (largest_unbounded(n))
            count = INT_MAX;
        else if (n == 270)
            count = object_kind == OBJ_TVIEW ? tm_tv_occ_measure(static_cast<TVIEW_REC *>(object), 4) : 0;
        else
            return -1;
    } else if (kind == 26) {
        // This number has no counting property, so its size is taken from the occurrence measures
        // of the table view.
        if (n == 270) {
            if (object_kind != OBJ_TVIEW)
                return -1;
            auto *tv = static_cast<TVIEW_REC *>(object);
            int m1 = tm_tv_occ_measure(tv, 1), m2 = tm_tv_occ_measure(tv, 2), m3 = tm_tv_occ_measure(tv, 3);
            int first = 0;
            // The largest measure is the count, provided none is negative and element 1 can really
            // be read. Measures of 2, 5 and 3 give 5; if one of them were -1 the answer would be
            // 0.
            count = m1 >= 0 && m2 >= 0 && m3 >= 0 && read_int(flags, q->objid, 270, 1, &first) >= 0
                        ? std::max({m1, m2, m3})
                        : 0;
        } else if (int counter = counting_number(n)) {
            // A widget has no counter for these two, so the count stays negative and is returned
            // as 0.
            if ((n == 5 || n == 250) && object_kind == OBJ_WIDGET)
                count = -1;
            else if (read_int(flags, q->objid, counter, 0, &count) < 0)
                count = -1;
        } else {
            return -1;
        }
    } else {
        return -1;
    }
    // A failed count becomes 0 here, which keeps -1 free for queries that are not answered.
    return count < 0 ? 0 : count;
}

int tm_props_register()
{
    // The vector is static so that the pointer handed to the property system stays valid after the
    // return. It is filled on the first call only, and a later call passes the same rows again.
    static std::vector<NAME_ID_ROW> sorted;
    if (sorted.empty()) {
        sorted.assign(std::begin(k_names_unsorted), std::end(k_names_unsorted));
        std::sort(sorted.begin(), sorted.end(),
                  [](const NAME_ID_ROW &a, const NAME_ID_ROW &b) { return std::strcmp(a.name, b.name) < 0; });
        // The closing row is added after the sort, because its null name must not reach strcmp.
        sorted.push_back({nullptr, 0});
    }
    return sm_prop_family_register(TM_FAMILY_BASE, sorted.data(), k_kinds);
}
