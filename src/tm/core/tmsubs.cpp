/*
 * tmsubs.cpp - transactions, their table-view records and context
 * attributes: the list of started transactions with one current, the
 * record of each table view a command visits, and the numbered attributes
 * through which the manager, hook functions and models talk.
 */
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "korv/dm.h"
#include "korv/dm/dmtm.h"
#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmxa.h"
#include "tmderived.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// The one shared state. current can be null while the list still holds transactions, so the
// functions below check it first.
TmState g_state;

// Cuts a long name and ends it with a NUL, since strncpy adds none when the text fills the space.
// Null gives an empty name.
void copy_name(char (&out)[TM_NAME_SIZE], const char *text)
{
    std::strncpy(out, text ? text : "", TM_NAME_SIZE - 1);
    out[TM_NAME_SIZE - 1] = '\0';
}

/* Replaces an owned text by a copy; an empty text frees it. */
int own_text(char *&field, const char *text)
{
    if (!text || !*text) {
        std::free(field);
        field = nullptr;
        return 0;
    }
    size_t n = std::strlen(text) + 1;
    // The copy is made before the old text is freed: on failure the field keeps its value, and
    // text may even point into the old one.
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy)
        return -1;
    std::memcpy(copy, text, n);
    std::free(field);
    field = copy;
    return 0;
}

TM_TRANSACTION *cur() { return g_state.current; }
TM_TV_INFO *cur_tv() { return g_state.current ? g_state.current->cur_tv : nullptr; }

/* Handler names by kind, for TM_HOOK and TM_PREVIOUS_HOOK. */
std::string handler_name(int kind)
{
    // The table view's own model comes before that of the transaction. A kind that is not exactly
    // one of the constants gives an empty name.
    TM_TRANSACTION *t = cur();
    TM_TV_INFO *v = cur_tv();
    switch (kind) {
    case TM_MODEL_IN_USE:
        if (v && v->model_name[0])
            return v->model_name;
        return t ? t->model_name : "";
    case TM_UHOOK_IN_USE:
        return v ? v->hook_name : "";
    case TM_COMMON_IN_USE:
        return "dm_common_model";
    default:
        return "";
    }
}

// Loops until no block with this tag is left, so a table view cannot keep a pointer to a record
// that is about to go.
void tv_block_detach(TVIEW_REC *tv)
{
    if (tv)
        while (ext_block_find(tv->h.extensions, EXT_TM_TV_INFO))
            ext_block_unlink(&tv->h.extensions, EXT_TM_TV_INFO, 1);
}

/* Field type of a tv's screen; whether a root of that name exists. */
bool names_tview(const char *name) { return tm_tv_find(name) != nullptr; }
} // namespace

TmState &tm_state() { return g_state; }

// Transactions go first, while the other parts that their release calls on still have their state.
// Clearing g_state comes last and also drops settings such as the default model.
void tm_reset()
{
    while (g_state.list) {
        // tm_transaction_free works on the current transaction and leaves current null, so it has
        // to be set again in each round.
        g_state.current = g_state.list;
        tm_transaction_free(nullptr, nullptr, nullptr);
    }
    tm_error_log_reset();
    tm_command_reset();
    tm_sync_reset();
    tm_common_reset();
    tm_notify_reset();
    tm_xa_reset();
    tm_bi_reset();
    tm_styles_reset();
    gensql_reset();
    gen_prepared_reset();
    tm_props_reset();
    g_state = TmState{};
}

/* ---- transactions ---- */

int tm_screen_has_transaction(SCREEN_REC *screen)
{
    // A transaction belongs to the screen that was current when it was created.
    for (TM_TRANSACTION *t = g_state.list; t; t = t->next)
        if (t->screen == screen)
            return 1;
    return 0;
}

// A missing name is reported as an error, while a name that matches nothing just gives null. Case
// counts.
extern "C" TM_TRANSACTION *sm_tm_find_transaction(const char *name)
{
    if (!name || !*name) {
        sm_tm_msg_error("tmsubs: sm_tm_find_transaction", DM_NO_NAME);
        return nullptr;
    }
    for (TM_TRANSACTION *t = g_state.list; t; t = t->next)
        if (std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

// Takes "name root", such as "t1 orders", and finds or creates that transaction. Without a root,
// tm_find_root supplies one. It returns the transaction but does not make it current.
extern "C" TM_TRANSACTION *sm_tm_get_transaction(const char *text)
{
    static const char tag[] = "tmsubs: sm_tm_get_transaction";
    const char *p = skip_blanks(text ? text : "");
    std::string name;
    while (*p && *p != ' ' && *p != '\t' && name.size() < TM_NAME_SIZE - 1)
        name += *p++;
    // Skips what is left of an overlong name, else its tail would be read as the root.
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    if (name.empty()) {
        sm_tm_msg_emsg(tag, DM_TM_NO_TRANSACTION);
        return nullptr;
    }
    std::string root = skip_blanks(p);
    // Only blanks at the end are removed; whatever else follows the name belongs to the root.
    while (!root.empty() && (root.back() == ' ' || root.back() == '\t'))
        root.pop_back();
    if (root.empty()) {
        const char *found = tm_find_root();
        root = found ? found : "";
    }
    if (root.empty() || !names_tview(root.c_str())) {
        sm_tm_msg_emsg(tag, DM_TM_NO_ROOT);
        return nullptr;
    }
    if (root.size() >= TM_NAME_SIZE) {
        sm_tm_msg_emsg(tag, DM_TM_FLD_NAM_LEN);
        return nullptr;
    }
    for (TM_TRANSACTION *t = g_state.list; t; t = t->next)
        if (name == t->name) {
            // A known transaction keeps its mode and its table-view records; only the root
            // changes.
            copy_name(t->root_name, root.c_str());
            return t;
        }
    // Zeroed memory matters: the owned texts must start as null, because tm_transaction_free frees
    // them without asking.
    auto *t = static_cast<TM_TRANSACTION *>(std::calloc(1, sizeof(TM_TRANSACTION)));
    if (!t) {
        sm_tm_msg_emsg(tag, SM_MALLOC);
        return nullptr;
    }
    copy_name(t->name, name.c_str());
    copy_name(t->root_name, root.c_str());
    t->mode = TM_MODE_UNSET;
    t->flags = TMF_FULL;
    t->screen = model().current_screen;
    t->next = g_state.list;
    g_state.list = t;
    return t;
}

// Releases the table-view records of the current transaction along with what hangs on them: open
// cursor, generated SQL data, cached info and the block on the table view.
extern "C" void sm_tm_rm_tvlist(void)
{
    TM_TRANSACTION *t = cur();
    if (!t)
        return;
    while (TM_TV_INFO *v = t->tv_list) {
        // The record leaves the list before its cleanup, so calls made on the way do not find it
        // there.
        t->tv_list = v->next;
        // The close command is sent only if the cursor is still known. A cursor c1 gives "WITH
        // CURSOR c1 CLOSE CURSOR".
        if (v->select_cursor && dm_is_cursor(v->select_cursor)) {
            std::string text = std::string("WITH CURSOR ") + v->select_cursor + " CLOSE CURSOR";
            dm_dbms(text.c_str());
        }
        std::free(v->select_cursor);
        gen_info_forget(v);
        tm_tv_info_clear(v);
        if (v->tv_object) {
            tm_info_cache_forget(v->tv_object);
            EXT_BLOCK *b = ext_block_find(v->tv_object->h.extensions, EXT_TM_TV_INFO);
            // The block is removed only if it points to this record. Another transaction using the
            // same table view may have put its own block there through get_tv.
            if (b && ext_data<TM_TV_BLOCK>(b)->info == v)
                tv_block_detach(v->tv_object);
        }
        std::free(v);
    }
    // Both pointers may refer to records just freed.
    t->cur_tv = nullptr;
    t->sv_head = nullptr;
}

// Frees the current transaction and first hands out its status and messages; a null pointer skips
// that value. With no current transaction the outputs are left as they were.
void tm_transaction_free(int *status, int *message, char **message_text)
{
    TM_TRANSACTION *t = cur();
    if (!t)
        return;
    if (status)
        *status = t->status;
    if (message)
        *message = t->msg;
    if (message_text) {
        // The text is copied to the scratch buffer because msg_text is freed below. The caller
        // must use it before that buffer is filled again.
        char *out = scratch_buffer();
        std::strncpy(out, t->msg_text ? t->msg_text : "", SCRATCH_SIZE - 1);
        out[SCRATCH_SIZE - 1] = '\0';
        *message_text = out;
    }
    // Has to run while this transaction is still current, since it works on the current one.
    sm_tm_rm_tvlist();
    for (char *text : {t->save_cursor, t->buffer, t->user_buffer, t->msg_text, t->command_parm, t->command_root})
        std::free(text);
    // Walking the links rather than the nodes lets the head of the list be removed like any other
    // entry.
    TM_TRANSACTION **link = &g_state.list;
    while (*link && *link != t)
        link = &(*link)->next;
    if (*link)
        *link = t->next;
    std::free(t);
    // No other transaction takes over; one has to be chosen before the manager is used again.
    g_state.current = nullptr;
}

// Settles the transaction's model: the screen's property, else the default model, else one built
// from the database engine, so that engine "abc" gives "dm_abc1". A name too long for the field
// counts as none and ends in an error.
extern "C" int sm_tm_get_model(void)
{
    TM_TRANSACTION *t = cur();
    if (!t)
        return -1;
    SCREEN_REC *s = model().current_screen;
    const char *prop = s ? tm_item_text(&s->h.extensions, DM_TRAN_MODEL, 0) : nullptr;
    std::string name;
    // A property that is present is decisive even when empty or too long; the default is not tried
    // then.
    if (prop) {
        if (std::strlen(prop) < TM_NAME_SIZE)
            name = prop;
    } else if (g_state.default_model[0]) {
        name = g_state.default_model;
    } else if (const char *engine = dm_current_family()) {
        name = std::string("dm_") + engine + "1";
        if (name.size() >= TM_NAME_SIZE)
            name.clear();
    }
    // Stored before the check, so a failure also clears the model of an earlier call.
    copy_name(t->model_name, name.c_str());
    if (name.empty()) {
        sm_tm_command_errset("tmsubs: sm_tm_get_model", DM_TM_ERR_GENERAL);
        return -1;
    }
    return 0;
}

// An empty or null name removes the default, and sm_tm_get_model goes on to the database engine.
void tm_set_default_model(const char *name) { copy_name(g_state.default_model, name); }

TM_TV_INFO *tm_find_tv(const char *name)
{
    TM_TRANSACTION *t = cur();
    if (!t || !name || !*name)
        return nullptr;
    for (TM_TV_INFO *v = t->tv_list; v; v = v->next)
        if (std::strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

// Finds the record of a table view or creates it in the current transaction. The transaction owns
// it until sm_tm_rm_tvlist. It does not become the current table view; that is done through
// TM_TV_NAME_CREATE.
TM_TV_INFO *get_tv(const char *name)
{
    TM_TRANSACTION *t = cur();
    if (!t || !name || !*name)
        return nullptr;
    if (TM_TV_INFO *v = tm_find_tv(name))
        return v;
    // Both allocations are made before anything is linked, so a failure leaves no half-made record
    // behind.
    auto *v = static_cast<TM_TV_INFO *>(std::calloc(1, sizeof(TM_TV_INFO)));
    EXT_BLOCK *block = v ? ext_block_new(EXT_TM_TV_INFO, EXT_HEAD + sizeof(TM_TV_BLOCK)) : nullptr;
    if (!block) {
        std::free(v);
        sm_tm_msg_emsg("tmsubs: get_tv", SM_MALLOC);
        return nullptr;
    }
    copy_name(v->name, name);
    // May be null when no table view has this name. The record is made all the same, and later
    // steps test for it.
    v->tv_object = tm_tv_find(name);
    v->bi_state = 1;
    // -1 means no state is put aside; tm_tv_bi_state relies on it.
    v->saved_bi_state = -1;
    v->cur_occ = 1;
    v->transaction = t;
    // Added at the end, so the list keeps the order in which table views were first visited.
    TM_TV_INFO **end = &t->tv_list;
    while (*end)
        end = &(*end)->next;
    *end = v;
    if (v->tv_object) {
        copy_name(v->hook_name, tm_item_text(&v->tv_object->h.extensions, DM_HOOK_FN, 0));
        const char *m = tm_item_text(&v->tv_object->h.extensions, DM_TRAN_MODEL, 0);
        copy_name(v->model_name, m ? m : t->model_name);
    } else {
        copy_name(v->model_name, t->model_name);
    }
    // The first record becomes the head for those that follow, until a store to TM_SV_NAME_CREATE
    // names another.
    if (!t->sv_head)
        t->sv_head = v;
    v->sv_head = t->sv_head;
    if (v->tv_object) {
        // The old block goes first, so the table view carries a single one that points to the
        // newest record.
        tv_block_detach(v->tv_object);
        *ext_data<TM_TV_BLOCK>(block) = TM_TV_BLOCK{v, t->sv_head};
        ext_block_push(&v->tv_object->h.extensions, block);
    } else {
        // With no table view to own the block it must be freed here.
        std::free(block);
    }
    // Resolved once, after both names are settled; a later change of a name would not change the
    // function.
    v->model_fn = tm_resolve_function(v->model_name);
    v->hook_fn = tm_resolve_function(v->hook_name);
    return v;
}

// Creates the parent's record if it has none yet.
TM_TV_INFO *tm_link_parent_tv(WIDGET_REC *link)
{
    return link ? get_tv(tm_item_text(&link->h.extensions, DM_PTABLE, 0)) : nullptr;
}

// Records the link by which the current table view was reached and the record of its parent. A
// null link clears both but keeps the old link_kind.
WIDGET_REC *sm_tm_set_cur_link(WIDGET_REC *link)
{
    TM_TV_INFO *v = cur_tv();
    if (!v)
        return nullptr;
    v->link = link;
    v->parent = tm_link_parent_tv(link);
    if (link) {
        const char *type = tm_item_text(&link->h.extensions, DM_LTYPE, 0);
        if (!type)
            sm_tm_msg_error("tmsubs: sm_tm_set_cur_link", DM_TM_BAD_LINK);
        else
            v->link_kind = nocase_compare(type, "srv", -1);
    }
    return link;
}

TVIEW_REC *tm_cur_tv_widget()
{
    TM_TV_INFO *v = cur_tv();
    return v ? v->tv_object : nullptr;
}

WIDGET_REC *tm_cur_link()
{
    TM_TV_INFO *v = cur_tv();
    return v ? v->link : nullptr;
}

// Values 0 to 2 set the state, -1 puts it aside and goes to 1, and -2 brings it back. From state
// 2, -1 gives state 1 with 2 saved, and -2 returns to 2. One level only: a second -1, or a -2 with
// nothing saved, gives -1.
int tm_tv_bi_state(int value)
{
    TM_TV_INFO *v = cur_tv();
    if (!v)
        return 0;
    switch (value) {
    case 0: case 1: case 2:
        v->bi_state = value;
        // While a state is put aside, a set changes both copies, so that bringing it back does not
        // undo the set.
        if (v->saved_bi_state != -1)
            v->saved_bi_state = value;
        return 0;
    case -1:
        if (v->saved_bi_state != -1)
            return -1;
        v->saved_bi_state = v->bi_state;
        v->bi_state = 1;
        return 0;
    case -2:
        if (v->saved_bi_state == -1)
            return -1;
        v->bi_state = v->saved_bi_state;
        v->saved_bi_state = -1;
        return 0;
    default:
        return -1;
    }
}

int tm_cur_mode()
{
    TM_TRANSACTION *t = cur();
    return t ? t->mode : TM_INITIAL_MODE;
}

/* ---- attributes ---- */

int tm_attr_get_int(int attribute, int *value)
{
    TM_TRANSACTION *t = cur();
    TM_TV_INFO *v = cur_tv();
    // On failure *value is left untouched, so callers give it a start value.
    if (!t)
        return -1;
    int x = 0;
    switch (attribute) {
    case TM_AT_OR_BELOW: x = t->scope; break;
    // One field holds two sets of bits: 0x13 for the handler in use and 0x4c, the same bits
    // shifted left by two, for the previous one.
    case TM_HOOK_IN_USE: x = t->hook_flags & 0x13; break;
    case TM_VALUE: x = t->value; break;
    case TM_VALUE2: x = t->value2; break;
    case TM_USER_VALUE: x = t->user_value; break;
    case TM_STATUS: x = t->status; break;
    // Table-view attributes read as 0 while no table view is current.
    case TM_OCC: x = v ? v->occ : 0; break;
    case TM_OCC_COUNT: x = v ? v->occ_count : 0; break;
    case TM_LINK: x = v ? v->link_kind : 0; break;
    case TM_PARENT_OCC: x = v && v->parent ? v->parent->cur_occ : 0; break;
    case TM_PARENTING_OCC: x = v ? v->parenting_occ : 0; break;
    case TM_CURRENT_OCC: x = v ? v->cur_occ : 0; break;
    case TM_CURRENT_MODE: x = t->mode; break;
    case TM_CURRENT_REQUEST: x = t->request; break;
    case TM_OCC_TYPE: x = t->occ_type; break;
    case TM_FULL: x = (t->flags & TMF_FULL) != 0; break;
    case TM_MSG: x = t->msg; break;
    case TM_EMSG_USED: x = (t->flags & TMF_EMSG_USED) != 0; break;
    case TM_PREVIOUS_EVENT: x = t->previous_event; break;
    case TM_PREVIOUS_HOOK_IN_USE: x = t->hook_flags & 0x4c; break;
    case TM_SV_SEL_REQUEST: x = v ? v->sv_sel_request : 0; break;
    // Worked out on demand rather than stored, so tm_attr_store_int has no case for it.
    case TM_CONTINUATION: x = tm_fetch_directions(); break;
    case TM_QUERY_ACTION: x = t->query_action; break;
    case TM_SAVE_COUNT: x = t->save_count; break;
    case TM_SUPPRESS_MODE_CHANGE: x = (t->flags & TMF_SUPPRESS_MODE_CHANGE) != 0; break;
    case TM_SV_PARENT_OCC:
        x = v && v->sv_head && v->sv_head->parent ? v->sv_head->parent->cur_occ : 0;
        break;
    case TM_CURRENT_COMMAND: x = t->command; break;
    // Kept for the whole manager, not per transaction, yet it can be reached only while a
    // transaction is current.
    case TM_CANCEL_ON_DISCARD: x = g_state.cancel_on_discard; break;
    case TM_XA_TRANSACTION_BEGUN: x = (t->flags & TMF_XA_BEGUN) != 0; break;
    case TM_SV_SEL_COUNT: x = (t->flags & TMF_SV_SEL_COUNT) != 0; break;
    default:
        return -1;
    }
    *value = x;
    return 0;
}

int tm_attr_store_int(int attribute, int value)
{
    TM_TRANSACTION *t = cur();
    TM_TV_INFO *v = cur_tv();
    if (!t)
        return -1;
    // Any value but 0 sets the bit, so a stored 5 reads back as 1.
    auto flag = [&](int bit) { t->flags = value ? (t->flags | bit) : (t->flags & ~bit); };
    switch (attribute) {
    case TM_AT_OR_BELOW: t->scope = value; break;
    // Replaces its own bits and keeps those of the previous handler in the same field.
    case TM_HOOK_IN_USE: t->hook_flags = (t->hook_flags & ~0x13) | (value & 0x13); break;
    case TM_VALUE: t->value = value; break;
    case TM_VALUE2: t->value2 = value; break;
    case TM_USER_VALUE: t->user_value = value; break;
    case TM_STATUS: t->status = value; break;
    // Without a current table view the value is dropped and the result is still 0; sm_tm_iset
    // finds this out by reading back.
    case TM_OCC: if (v) v->occ = value; break;
    case TM_OCC_COUNT: if (v) v->occ_count = value; break;
    case TM_PARENTING_OCC: if (v) v->parenting_occ = value; break;
    case TM_CURRENT_OCC: if (v) v->cur_occ = value; break;
    case TM_CURRENT_MODE: t->mode = value; break;
    case TM_CURRENT_REQUEST: t->request = value; break;
    case TM_OCC_TYPE: t->occ_type = value; break;
    case TM_FULL: flag(TMF_FULL); break;
    case TM_MSG: t->msg = value; break;
    case TM_EMSG_USED: flag(TMF_EMSG_USED); break;
    case TM_PREVIOUS_EVENT: t->previous_event = value; break;
    case TM_PREVIOUS_HOOK_IN_USE: t->hook_flags = (t->hook_flags & ~0x4c) | (value & 0x4c); break;
    case TM_SV_SEL_REQUEST: if (v) v->sv_sel_request = value; break;
    case TM_QUERY_ACTION: t->query_action = value; break;
    case TM_SAVE_COUNT: t->save_count = value; break;
    case TM_SUPPRESS_MODE_CHANGE: flag(TMF_SUPPRESS_MODE_CHANGE); break;
    case TM_CURRENT_COMMAND: t->command = value; break;
    case TM_CANCEL_ON_DISCARD: g_state.cancel_on_discard = value; break;
    case TM_XA_TRANSACTION_BEGUN: flag(TMF_XA_BEGUN); break;
    case TM_SV_SEL_COUNT: flag(TMF_SV_SEL_COUNT); break;
    default:
        return -1;
    }
    return 0;
}

int tm_attr_get_text(int attribute, std::string &text)
{
    TM_TRANSACTION *t = cur();
    TM_TV_INFO *v = cur_tv();
    // Cleared first, so each failure leaves an empty text rather than an old one.
    text.clear();
    if (!t)
        return -1;
    auto put = [&](const char *s) { text = s ? s : ""; };
    switch (attribute) {
    case TM_TRAN_NAME: put(t->name); break;
    case TM_ROOT_NAME: put(t->root_name); break;
    case TM_BUFFER: put(t->buffer); break;
    case TM_USER_BUFFER: put(t->user_buffer); break;
    case TM_TV_NAME: case TM_TV_NAME_CREATE: put(v ? v->name : nullptr); break;
    case TM_SV_NAME: case TM_SV_NAME_CREATE: put(v && v->sv_head ? v->sv_head->name : nullptr); break;
    case TM_PARENT_NAME: put(v && v->parent ? v->parent->name : nullptr); break;
    case TM_HOOK: text = handler_name(t->hook_flags & 0x13); break;
    case TM_SV_SELECT_CURSOR: put(v && v->sv_head ? v->sv_head->select_cursor : nullptr); break;
    case TM_SAVE_CURSOR: put(t->save_cursor); break;
    case TM_TRANS_MODEL_NAME: put(v && v->model_name[0] ? v->model_name : t->model_name); break;
    case TM_MSG_TEXT: put(t->msg_text); break;
    case TM_COMMAND_PARM: put(t->command_parm); break;
    // Shifting by two turns the previous handler's bits into the kinds that handler_name knows:
    // 0x08 becomes 2.
    case TM_PREVIOUS_HOOK: text = handler_name((t->hook_flags & 0x4c) >> 2); break;
    case TM_SV_PARENT_NAME:
        put(v && v->sv_head && v->sv_head->parent ? v->sv_head->parent->name : nullptr);
        break;
    case TM_COMMAND_ROOT: put(t->command_root); break;
    default:
        return -1;
    }
    return 0;
}

// Texts are copied, and an empty one frees the old. TM_TV_NAME and TM_SV_NAME choose among
// existing records, while their _CREATE forms make a missing one.
int tm_attr_store_text(int attribute, const char *text)
{
    TM_TRANSACTION *t = cur();
    if (!t)
        return -1;
    TM_TV_INFO *v = cur_tv();
    switch (attribute) {
    case TM_BUFFER: return own_text(t->buffer, text);
    case TM_USER_BUFFER: return own_text(t->user_buffer, text);
    case TM_SAVE_CURSOR: return own_text(t->save_cursor, text);
    case TM_MSG_TEXT: return own_text(t->msg_text, text);
    case TM_COMMAND_PARM: return own_text(t->command_parm, text);
    case TM_COMMAND_ROOT: return own_text(t->command_root, text);
    case TM_SV_SELECT_CURSOR:
        return v && v->sv_head ? own_text(v->sv_head->select_cursor, text) : -1;
    case TM_TV_NAME_CREATE: {
        TM_TV_INFO *found = get_tv(text);
        // On failure the current table view stays as it was, unlike in the plain TM_TV_NAME case.
        if (!found)
            return -1;
        t->cur_tv = found;
        return 0;
    }
    case TM_TV_NAME: {
        TM_TV_INFO *found = tm_find_tv(text);
        // An unknown name leaves no table view current and gives -1; an empty name does the same
        // on purpose and gives 0.
        t->cur_tv = found;
        return found || !text || !*text ? 0 : -1;
    }
    case TM_SV_NAME_CREATE: {
        TM_TV_INFO *found = get_tv(text);
        // Changes the head that records created later will take; those already listed keep theirs.
        t->sv_head = found;
        return found ? 0 : -1;
    }
    case TM_SV_NAME: {
        TM_TV_INFO *found = tm_find_tv(text);
        // Changes only the current record's head, not the transaction's.
        if (v)
            v->sv_head = found;
        return found ? 0 : -1;
    }
    default:
        return -1;
    }
}

namespace {
void set_reporter(int attribute)
{
    try {
        const char *m = tm_message_text(DM_TM_NOSET);
        // The attribute's number is added to the message, so attribute 9 ends it with " 9".
        // Building the text may run out of memory, which is then reported instead.
        std::string text = std::string(m ? m : "") + " " + std::to_string(attribute);
        sm_tm_error("tmsubs: set_reporter", text.c_str(), nullptr, TM_WARNING);
    } catch (const std::bad_alloc &) {
        sm_tm_command_errset("tmsubs: set_reporter", DM_TM_ERR_MALLOC);
    }
}

bool one_of(int n, std::initializer_list<int> set)
{
    for (int x : set)
        if (x == n)
            return true;
    return false;
}

const char *const k_attr_tag = "tmsubs: attribute";

/* The attributes read as numbers and those read as texts. */
bool number_attribute(int n)
{
    // These are the values of the TM_ constants. One that is not listed is refused by
    // sm_tm_inquire even if tm_attr_get_int has a case for it, so a new attribute needs an entry
    // in both places.
    return one_of(n, {5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 23, 25, 26, 31, 33, 34, 38, 40, 42, 43, 44, 45, 46,
                      47, 50, 52, 53, 54});
}
// Shares no number with the list above, which lets sm_tm_curinfo_get and sm_tm_curinfo_store tell
// the kind from the number alone.
bool text_attribute(int n) { return one_of(n, {1, 2, 3, 4, 12, 14, 15, 28, 29, 30, 36, 39, 41, 51}); }

// Reports a store to an attribute that callers may read but not set. The message names the case,
// then the general error code is set.
void report_foreign_store(int attribute)
{
    if (attribute == TM_ROOT_NAME)
        sm_tm_msg_error(k_attr_tag, DM_TM_ROOT_NAME);
    else if (attribute == TM_PARENT_NAME)
        sm_tm_msg_error(k_attr_tag, DM_TM_PARENT_NAME);
    else
        sm_tm_msg_error(k_attr_tag, DM_TM_HOOK_MODEL);
    sm_tm_command_errset(k_attr_tag, DM_TM_ERR_GENERAL);
}
} // namespace

// Without a transaction the answer is a quiet 0, not an error.
extern "C" int sm_tm_inquire(int attribute)
{
    if (!cur())
        return 0;
    if (number_attribute(attribute)) {
        int value = 0;
        tm_attr_get_int(attribute, &value);
        return value;
    }
    sm_tm_command_errset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
    return -1;
}

// Gives 0 when stored, -1 when the attribute may not be set, and -2 without a transaction or when
// the value did not take.
extern "C" int sm_tm_iset(int attribute, int value)
{
    TM_TRANSACTION *t = cur();
    if (!t) {
        sm_tm_msg_emsg(k_attr_tag, DM_TM_NO_TRANSACTION);
        return -2;
    }
    // A proposal counts only while the present value is 0, so the first one wins: with status 5,
    // proposing 3 keeps 5 and still returns 0.
    if (attribute == TM_PROPOSE_STATUS || attribute == TM_PROPOSE_MSG) {
        attribute = attribute == TM_PROPOSE_STATUS ? TM_STATUS : TM_MSG;
        int now = 0;
        tm_attr_get_int(attribute, &now);
        if (now != 0)
            return 0;
    }
    if (one_of(attribute, {2, 15, 22, 30, 41})) {
        report_foreign_store(attribute);
        return -1;
    }
    // Fewer attributes can be set than read; the rest are refused here before anything is stored.
    if (!one_of(attribute, {7, 8, 9, 10, 16, 17, 34, 38, 43, 45, 47, 52, 53, 54})) {
        sm_tm_command_emsgset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    tm_attr_store_int(attribute, value);
    // Reads the value back to notice a store without effect, such as a non-zero occurrence while
    // no table view is current.
    int back = 0;
    tm_attr_get_int(attribute, &back);
    // These attributes are single bits and read back as 0 or 1, so the comparison has to reduce
    // the value the same way.
    bool flag = one_of(attribute, {38, 47, 53, 54});
    if (back != (flag ? (value != 0) : value)) {
        set_reporter(attribute);
        return -2;
    }
    return 0;
}

// The result lies in the scratch buffer and is good until that is used again. It is an empty text,
// not null, when there is no transaction, the attribute is not a text, or the text does not fit.
extern "C" char *sm_tm_pinquire(int attribute)
{
    char *out = scratch_buffer();
    out[0] = '\0';
    if (!cur())
        return out;
    if (!text_attribute(attribute)) {
        sm_tm_command_emsgset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
        return out;
    }
    try {
        std::string text;
        tm_attr_get_text(attribute, text);
        if (text.size() < SCRATCH_SIZE)
            std::memcpy(out, text.c_str(), text.size() + 1);
    } catch (const std::bad_alloc &) {
    }
    return out;
}

// The text counterpart of sm_tm_iset with the same result codes. Null is refused; an empty text
// clears the attribute.
extern "C" int sm_tm_pset(int attribute, const char *text)
{
    TM_TRANSACTION *t = cur();
    if (!t) {
        sm_tm_msg_emsg(k_attr_tag, DM_TM_NO_TRANSACTION);
        return -2;
    }
    if (!text) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_ARGS);
        return -1;
    }
    if (attribute == TM_PROPOSE_MSG_TEXT) {
        attribute = TM_MSG_TEXT;
        // As with a proposed status, a message text that is already there stays, and the call
        // still succeeds.
        if (t->msg_text && *t->msg_text)
            return 0;
    }
    if (one_of(attribute, {2, 15, 22, 30, 41})) {
        report_foreign_store(attribute);
        return -1;
    }
    if (!one_of(attribute, {3, 4, 28, 29, 36})) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    if (tm_attr_store_text(attribute, text) != 0 && *text) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_MALLOC);
        return -1;
    }
    try {
        std::string back;
        tm_attr_get_text(attribute, back);
        // Compared after the store, so a text that did not arrive unchanged is reported as a
        // warning.
        if (back != text) {
            set_reporter(attribute);
            return -2;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// max_length does not count the closing NUL: a text of 10 characters passes with 10 and writes 11
// bytes, so the buffer needs one more. A negative length sets no limit beyond the scratch size. A
// text that is too long gives -1 and leaves the buffer alone.
extern "C" int sm_tm_pcopy(int attribute, char *buffer, int max_length)
{
    if (!cur())
        return DM_TM_ERR_NO_TRANSACTION;
    if (!buffer) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_ARGS);
        return DM_TM_ERR_ARGS;
    }
    if (!text_attribute(attribute)) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
        return DM_TM_ERR_BAD_MEMBER;
    }
    try {
        std::string text;
        tm_attr_get_text(attribute, text);
        if (text.size() >= SCRATCH_SIZE || (max_length >= 0 && text.size() > static_cast<size_t>(max_length)))
            return -1;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    } catch (const std::bad_alloc &) {
        return DM_TM_ERR_MALLOC;
    }
    return 0;
}

// Either output may be null. Both are cleared first, so the one that does not fit the attribute's
// kind ends as null or 0. The text lies in the scratch buffer, as with sm_tm_pinquire.
extern "C" int sm_tm_curinfo_get(int attribute, char **text, int *value)
{
    if (text)
        *text = nullptr;
    if (value)
        *value = 0;
    if (!cur())
        return DM_TM_ERR_NO_TRANSACTION;
    if (text_attribute(attribute)) {
        char *t = sm_tm_pinquire(attribute);
        if (text)
            *text = t;
        return 0;
    }
    if (!number_attribute(attribute)) {
        sm_tm_command_errset(k_attr_tag, DM_TM_ERR_BAD_MEMBER);
        return DM_TM_ERR_BAD_MEMBER;
    }
    int v = sm_tm_inquire(attribute);
    if (value)
        *value = v;
    return 0;
}

extern "C" int sm_tm_curinfo_store(int attribute, const char *text, int value)
{
    // The attribute decides which argument is used and the other is ignored. Unknown numbers go on
    // to sm_tm_iset, which reports them.
    if (text_attribute(attribute) || attribute == TM_PROPOSE_MSG_TEXT)
        return sm_tm_pset(attribute, text);
    return sm_tm_iset(attribute, value);
}

/* ---- modes ---- */

extern "C" int sm_tm_set_mode_defer(int mode)
{
    // Stores the mode without a range check and without restyling the screen; sm_tm_set_mode does
    // both.
    TM_TRANSACTION *t = cur();
    if (!t) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode", DM_TM_ERR_NO_TRANSACTION);
        return DM_TM_ERR_NO_TRANSACTION;
    }
    t->mode = mode;
    return 0;
}

extern "C" int sm_tm_set_mode(int mode)
{
    if (mode < TM_INITIAL_MODE || mode > TM_MAXIMUM_MODE) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode", DM_TM_ERR_MODE);
        return DM_TM_ERR_MODE;
    }
    // The same mode again is no work, so the screen is not restyled; tm_restyle_all is there for
    // that.
    if (cur() && cur()->mode == mode)
        return 0;
    if (int rc = sm_tm_set_mode_defer(mode))
        return rc;
    // The mode is stored first, so style functions that ask for it during the restyling get the
    // new one.
    return sm_tm_modalities_check(tm_styles_apply_screen(mode));
}

// Applies the current mode to the screen again. In update mode each table view on the list is then
// done as a whole, and its copied occurrences get the old-occurrence mode on top.
int tm_restyle_all()
{
    int mode = tm_cur_mode();
    int first = tm_styles_apply_screen(mode);
    TM_TRANSACTION *t = cur();
    if (mode == TM_UPDATE_MODE && t)
        for (TM_TV_INFO *v = t->tv_list; v; v = v->next) {
            // The whole-field pass must come first, or it would wipe out the styles of single
            // occurrences.
            int rc = tm_styles_apply_tv(TM_UPDATE_MODE, v->tv_object, 0, 0);
            // Both ends of a range belong to it, so 3 to 5 is a count of 3. An error ends the
            // ranges of this table view, but the next one is still done.
            for (TM_BI_RANGE *r = v->copied_ranges; r && !rc; r = r->next)
                rc = tm_styles_apply_tv(TM_UPDATE_OLD_OCC_MODE, v->tv_object, r->first, r->last - r->first + 1);
            if (rc && !first)
                first = rc;
        }
    return first;
}
