/*
 * tmderived.cpp - the derived properties of the transaction manager's
 * family, read from a running transaction's records and from the lists of
 * its structure (the table views of a server view, the server views below
 * a table view). Reading a derived list element by element continues from
 * a cache slot, so a full iteration walks the structure once.
 */
#include "tmderived.h"

#include <cstring>
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"
#include "tmlists.h"

namespace {
/* Derived list numbers. */
enum {
    N_BI_STRING = 3, N_DI_STRING = 4, N_CHILD = 5, N_NUM_COLUMNS = 36, N_NUM_DEL_IMAGES = 38, N_PARENT = 120,
    N_TV = 250, N_SV = 251, N_NUM_FIELDS = 252, N_FIELD = 253, N_PARENT_LINK = 254, N_NUM_CHILDREN = 255,
    N_NUM_KEY_COLUMNS = 256, N_KEY_FIELD = 257, N_KEY_CONSTANT = 258, N_NUM_SVS_BELOW = 259, N_SV_BELOW = 260,
    N_NUM_TVS = 261, N_NUM_TVS_BELOW = 262, N_TV_BELOW = 263, N_NUM_SV_FIELDS = 264, N_SV_FIELD = 265,
    N_NUM_FIELDS_BELOW = 266, N_FIELD_BELOW = 267, N_NUM_RELATIONS = 268, N_REL_PARENT = 126, N_REL_OP = 127,
    N_REL_CHILD = 128, N_NUM_SORTS = 269, N_BI_STATUS = 270, N_SOURCE_OCC = 271,
};
enum { PV_REL_OP_JOIN = 1, PV_REL_OP_LOOKUP = 2 };

bool setting_step(const PROP_REQUEST *r) { return (r->flags & PROP_F_SETTING) != 0; }

// Nonzero means the request asks for a second or later element of a property with one value;
// elements 0 and 1 both pass.
int single(PROP_REQUEST *r) { return r->element > 1 ? PR_E_PROP_ITEM : 0; }

int answer_int(PROP_REQUEST *r, int value)
{
    r->type = PROP_T_INT;
    r->int_value = value;
    return 0;
}

int answer_object(PROP_REQUEST *r, void *object)
{
    r->type = PROP_T_OBJID;
    // A null object, or one for which no positive id comes back, is still a successful answer with
    // id 0. Callers rely on this to report "none", such as the parent of a root table view.
    int v = object ? sm_prop_objid_of(r->flags & PROP_F_SPACE, object) : 0;
    r->int_value = v > 0 ? v : 0;
    return 0;
}

/* The lists are built with the object's screen current. */
struct ScreenOf {
    SCREEN_REC *previous;
    explicit ScreenOf(SCREEN_REC *s) : previous(model().current_screen)
    {
        // A null screen leaves the current one in place.
        if (s)
            model().current_screen = s;
    }
    ~ScreenOf() { model().current_screen = previous; }
};

void members_of(TVIEW_REC *tv, std::vector<void *> &out)
{
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w))
        out.push_back(w);
}

/* The table views of a list, in list order. */
int list_tvs(int (*build)(TM_TV_LIST *, const char *, WIDGET_REC *), const char *start, std::vector<TVIEW_REC *> &out)
{
    TM_TV_LIST list;
    // A failed build returns before anything is added to out.
    if (int rc = build(&list, start, nullptr))
        return rc;
    // Names that are not found on the current screen are dropped, so the result can be shorter
    // than the list that was built.
    while (const char *name = tm_list_next(&list, nullptr))
        if (TVIEW_REC *tv = tm_tv_find(name))
            out.push_back(tv);
    return 0;
}

/* The objects of a derived list property; 0 or a message number. */
int derived_list(TVIEW_REC *tv, TM_TV_INFO *info, int number, std::vector<void *> &out)
{
    const char *name = tm_tv_name(tv);
    std::vector<TVIEW_REC *> tvs;
    switch (number) {
    case N_FIELD: members_of(tv, out); return 0;
    case N_CHILD:
        // Children are found by scanning the transaction's own list for entries whose parent is
        // this info. Without a transaction the list is empty and the call still succeeds.
        for (TM_TV_INFO *v = info->transaction ? info->transaction->tv_list : nullptr; v; v = v->next)
            if (v->parent == info)
                out.push_back(v->tv_object);
        return 0;
    case N_TV:
    case N_SV_FIELD: {
        // On failure tvs stays empty, so the loop adds nothing and the message number is passed
        // on.
        int rc = list_tvs(tm_tv_list, name, tvs);
        for (TVIEW_REC *t : tvs)
            if (number == N_TV)
                out.push_back(t);
            else
                members_of(t, out);
        return rc;
    }
    case N_SV_BELOW: {
        int rc = list_tvs(tm_sv_list, name, tvs);
        out.assign(tvs.begin(), tvs.end());
        return rc;
    }
    default: { /* below: over the server views, their table views */
        // Serves N_TV_BELOW and N_FIELD_BELOW. The server-view list begins with the starting table
        // view itself, so its own table views come first. A failure part way leaves out partly
        // filled; both callers discard it when the result is not 0.
        std::vector<TVIEW_REC *> svs;
        if (int rc = list_tvs(tm_sv_list, name, svs))
            return rc;
        for (TVIEW_REC *sv : svs) {
            std::vector<TVIEW_REC *> in_sv;
            if (int rc = list_tvs(tm_tv_list, tm_tv_name(sv), in_sv))
                return rc;
            for (TVIEW_REC *t : in_sv)
                if (number == N_TV_BELOW)
                    out.push_back(t);
                else
                    members_of(t, out);
        }
        return 0;
    }
    }
}

// A snapshot of one list for one table view, with the element last handed out from it. A null tv
// marks an empty slot.
struct CacheSlot {
    TVIEW_REC *tv = nullptr;
    int element = 0;
    std::vector<void *> objects;
};
struct DerivedState {
    CacheSlot slots[7];
};
DerivedState g_derived;

CacheSlot &slot_of(int number)
{
    // The position in this table is the slot index, so its length must match the slots array in
    // DerivedState. nth_of passes just these seven numbers; another number would share slot 0.
    static const int numbers[7] = {N_FIELD, N_CHILD, N_SV_BELOW, N_TV_BELOW, N_FIELD_BELOW, N_TV, N_SV_FIELD};
    for (int i = 0; i < 7; ++i)
        if (numbers[i] == number)
            return g_derived.slots[i];
    return g_derived.slots[0];
}

// Builds the list afresh and leaves the cache slots alone, so a count taken in the middle of an
// iteration does not disturb it. A message number from the build is turned into PR_E_ERROR.
int count_of(PROP_REQUEST *r, TVIEW_REC *tv, TM_TV_INFO *info, int list_number)
{
    if (int rc = single(r))
        return rc;
    std::vector<void *> objects;
    if (derived_list(tv, info, list_number, objects) != 0)
        return PR_E_ERROR;
    return answer_int(r, static_cast<int>(objects.size()));
}

/* The n-th object of a list, continuing from the slot when it can. */
int nth_of(PROP_REQUEST *r, TVIEW_REC *tv, TM_TV_INFO *info, int number)
{
    int n = r->element;
    if (n < 1)
        return PR_E_PROP_ITEM;
    CacheSlot &slot = slot_of(number);
    // The slot is reused while the table view is the same and the element does not go backwards.
    // Reading 1, 2, 3 builds the list once; reading 1 again rebuilds it because 1 is below 3,
    // which is how a new iteration gets a fresh view of the structure.
    if (slot.tv != tv || n < slot.element) {
        // Emptied before the build, so a failure leaves an empty slot and not the list of another
        // table view.
        slot = CacheSlot{};
        std::vector<void *> objects;
        if (derived_list(tv, info, number, objects) != 0)
            return PR_E_ERROR;
        slot.tv = tv;
        slot.objects = std::move(objects);
    }
    // Reading past the end is how a caller learns that the list is finished. The slot keeps its
    // list and its last element.
    if (static_cast<size_t>(n) > slot.objects.size())
        return PR_E_PROP_ITEM;
    slot.element = n;
    return answer_object(r, slot.objects[static_cast<size_t>(n - 1)]);
}

// Answers the key column count, or what supplies the value of one key column: a field or a
// constant. It needs the select columns in info and a bi_state other than 2; otherwise the answer
// is PR_E_NO_KEYSTRUCT.
int key_answer(PROP_REQUEST *r, TVIEW_REC *tv, TM_TV_INFO *info, int number)
{
    if (!info->select_cols || info->bi_state == 2)
        return PR_E_NO_KEYSTRUCT;
    if (number == N_NUM_KEY_COLUMNS)
        return single(r) ? PR_E_PROP_ITEM : answer_int(r, tm_tv_prop_count(tv, DM_PKEY));
    if (r->element < 1)
        return PR_E_PROP_ITEM;
    // Elements count from 1 and edit-list items from 0, so element 1 reads item 0.
    const char *column = tm_tv_prop_text(tv, DM_PKEY, r->element - 1);
    if (!column)
        return PR_E_PROP_ITEM;
    std::string supplier;
    // The value recorded with the select column comes first. The link's relation is asked only
    // when the column is not found or has no value.
    if (TM_COLUMN *c = tm_column_find(0, column, info->select_cols); c && c->value)
        supplier = c->value;
    else if (info->link)
        supplier = tm_relation_value(info->link, column).text;
    if (supplier.empty())
        return PR_E_ERROR;
    unsigned char first = static_cast<unsigned char>(supplier[0]);
    // The first character decides: a quote, a backquote or a digit makes a constant. So 'A' in
    // quotes and 42 are constants, while cust_id is taken as a field name.
    bool constant = first == '\'' || first == '"' || first == '`' || (first >= '0' && first <= '9');
    if (number == N_KEY_CONSTANT) {
        // Static because the request keeps just a pointer to the text; the next N_KEY_CONSTANT
        // read overwrites it. A column supplied by a field answers an empty text, not an error.
        static std::string text;
        text = constant ? supplier : "";
        r->type = PROP_T_TEXT;
        r->text_value = text.c_str();
        return 0;
    }
    // The mirror case of the empty constant text: a column supplied by a constant has no field, so
    // the answer is object id 0.
    if (constant)
        return answer_object(r, nullptr);
    int field = tm_field_number(supplier.c_str());
    // The caller has already made the table view's owner the current screen, so the field is
    // looked up there. A name that leads to no widget is an error.
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = s && field ? screen_widget_of(s, field) : nullptr;
    return w ? answer_object(r, w) : PR_E_ERROR;
}
} // namespace

// Slots are matched by the table view's address alone and hold bare object pointers. Call this
// before a table view goes away, or a later one at the same address could be answered from the old
// list.
void tm_info_cache_forget(TVIEW_REC *tv)
{
    for (CacheSlot &s : g_derived.slots)
        if (s.tv == tv)
            s = CacheSlot{};
}

void tm_props_reset() { g_derived = DerivedState{}; }

// Common entry for a table view's derived properties; tm_derived_app_get comes through here too.
// The element is checked in each case, since some properties take one value and others are
// indexed.
int32_t tm_prop_tv_info_get(PROP_REQUEST *r, int number)
{
    if (setting_step(r))
        return PR_E_NO_SET;
    auto *tv = static_cast<TVIEW_REC *>(r->object);
    // The sort count comes from the edit list alone, so it is answered before info is fetched and
    // works without it.
    if (number == N_NUM_SORTS)
        return single(r) ? PR_E_PROP_ITEM : answer_int(r, tm_tv_prop_count(tv, DM_SORT));
    TM_TV_INFO *info = tm_tv_info_get(tv);
    if (!info)
        return PR_E_ERROR;
    // The lists are built by looking up names and links on the current screen, so the switch must
    // cover the whole dispatch below.
    ScreenOf on(tv->h.owner);
    switch (number) {
    case N_NUM_COLUMNS: return single(r) ? PR_E_PROP_ITEM : answer_int(r, tm_tv_prop_count(tv, DM_COLUMNS));
    case N_NUM_FIELDS: return count_of(r, tv, info, N_FIELD);
    case N_NUM_CHILDREN: return count_of(r, tv, info, N_CHILD);
    case N_NUM_TVS: return count_of(r, tv, info, N_TV);
    case N_NUM_SV_FIELDS: return count_of(r, tv, info, N_SV_FIELD);
    case N_NUM_SVS_BELOW: return count_of(r, tv, info, N_SV_BELOW);
    case N_NUM_TVS_BELOW: return count_of(r, tv, info, N_TV_BELOW);
    case N_NUM_FIELDS_BELOW: return count_of(r, tv, info, N_FIELD_BELOW);
    case N_FIELD:
    case N_CHILD:
    case N_TV:
    case N_SV_FIELD:
    case N_SV_BELOW:
    case N_TV_BELOW:
    case N_FIELD_BELOW: return nth_of(r, tv, info, number);
    case N_PARENT:
        return single(r) ? PR_E_PROP_ITEM : answer_object(r, info->parent ? info->parent->tv_object : nullptr);
    case N_PARENT_LINK: return single(r) ? PR_E_PROP_ITEM : answer_object(r, info->link);
    case N_SV: return single(r) ? PR_E_PROP_ITEM : answer_object(r, info->sv_head ? info->sv_head->tv_object : nullptr);
    case N_NUM_KEY_COLUMNS:
    case N_KEY_FIELD:
    case N_KEY_CONSTANT: return key_answer(r, tv, info, number);
    // Here the element is the occurrence number, starting at 1. The negative codes of tm_occ_state
    // all become PR_E_ERROR, so a successful answer is a set of bits.
    case N_BI_STATUS: {
        if (r->element < 1)
            return PR_E_PROP_ITEM;
        int state = tm_occ_state(tv, info, r->element);
        return state < 0 ? PR_E_ERROR : answer_int(r, state);
    }
    case N_SOURCE_OCC: return single(r) ? PR_E_PROP_ITEM : answer_int(r, info->parenting_occ);
    default: return PR_E_PROP;
    }
}

// Answers for the application by asking the root table view of the current transaction. With no
// transaction, or with a root that is not on the current screen, it fails.
int32_t tm_derived_app_get(PROP_REQUEST *r, int number)
{
    TM_TRANSACTION *t = tm_state().current;
    TVIEW_REC *root = t ? tm_tv_find(t->root_name) : nullptr;
    if (!root)
        return PR_E_ERROR;
    // The request is aimed at the root for the duration of the call. Kind, object and id are put
    // back afterwards, while the answer fields keep what the call wrote.
    PROP_REQUEST saved = *r;
    r->kind = OBJ_TVIEW;
    r->object = root;
    r->objid = sm_prop_objid_of(r->flags & PROP_F_SPACE, root);
    int rc = tm_prop_tv_info_get(r, number);
    r->kind = saved.kind;
    r->object = saved.object;
    r->objid = saved.objid;
    return rc;
}

// The derived properties of a member widget. Its table view and server view may be absent and then
// answer id 0; the remaining properties need the table view's info.
int32_t tm_prop_widget_info_get(PROP_REQUEST *r, int number)
{
    if (setting_step(r))
        return PR_E_NO_SET;
    auto *w = static_cast<WIDGET_REC *>(r->object);
    if (w->widget_type == WT_LINK)
        return PR_E_PROP;
    TVIEW_REC *tv = tm_widget_tview(w);
    if (number == N_TV)
        return single(r) ? PR_E_PROP_ITEM : answer_object(r, tv);
    if (number == N_SV) {
        if (single(r))
            return PR_E_PROP_ITEM;
        // Read straight from the table view's extension block, so a table view without that block
        // answers id 0 here where the path through tm_tv_info_get could end in an error.
        EXT_BLOCK *b = tv ? ext_block_find(tv->h.extensions, EXT_TM_TV_INFO) : nullptr;
        TM_TV_INFO *head = b ? ext_data<TM_TV_BLOCK>(b)->sv_head : nullptr;
        return answer_object(r, head ? head->tv_object : nullptr);
    }
    // For N_DI_STRING the element picks the deleted image, so it must be at least 1; the others
    // have a single value.
    if (number == N_DI_STRING ? r->element < 1 : single(r))
        return PR_E_PROP_ITEM;
    TM_TV_INFO *info = tm_tv_info_get(tv);
    if (!info)
        return PR_E_ERROR;
    // A negative number of deleted images is reported as an error and not as a count.
    if (number == N_NUM_DEL_IMAGES)
        return info->deleted_images < 0 ? PR_E_ERROR : answer_int(r, info->deleted_images);
    ScreenOf on(w->h.owner);
    TM_TRANSACTION *previous = tm_state().current;
    // The before-image read runs with the table view's own transaction as the current one. It is
    // restored before the result is tested, so the failing path leaves it restored as well.
    tm_state().current = info->transaction;
    // N_BI_STRING reads the occurrence in the request's item. A deleted image is asked for by the
    // negated element, so element 2 becomes occurrence -2.
    int occ = number == N_BI_STRING ? r->item : -r->element;
    char *text = sm_o_get_tv_bi_data(widget_fldno(w), occ, info->name);
    tm_state().current = previous;
    if (!text)
        return PR_E_ERROR;
    r->type = PROP_T_TEXT;
    r->text_value = text;
    return 0;
}

int32_t tm_prop_relation_get(PROP_REQUEST *r, int number)
{
    if (setting_step(r))
        return PR_E_NO_SET;
    auto *link = static_cast<WIDGET_REC *>(r->object);
    if (link->widget_type != WT_LINK)
        return PR_E_PROP;
    if (number == N_NUM_RELATIONS)
        return single(r) ? PR_E_PROP_ITEM : answer_int(r, tm_item_count(&link->h.extensions, DM_RELATIONS));
    if (r->element < 1)
        return PR_E_PROP_ITEM;
    // Holds the text the request points to after the return, until the next relation part is read.
    static std::string part;
    // Part numbers of tm_relation_part: 1 is the parent side, 2 the child side and 3 the operator.
    int which = number == N_REL_PARENT ? 1 : number == N_REL_CHILD ? 2 : 3;
    // Element 1 is item 0 of the link's relations. A null text makes the call read that item from
    // the link.
    if (int rc = tm_relation_part(nullptr, link, r->element - 1, which, &part))
        return rc;
    if (number == N_REL_OP) {
        // Just the first letter counts, in either case: join and J both answer 1, lookup answers
        // 2. An empty or different operator is an error.
        char c = part.empty() ? 0 : part[0];
        if (c == 'j' || c == 'J')
            return answer_int(r, PV_REL_OP_JOIN);
        if (c == 'l' || c == 'L')
            return answer_int(r, PV_REL_OP_LOOKUP);
        return PR_E_ERROR;
    }
    r->type = PROP_T_TEXT;
    r->text_value = part.c_str();
    return 0;
}
