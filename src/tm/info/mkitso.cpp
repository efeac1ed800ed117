/*
 * mkitso.cpp - the non-select information of a table view: its table and
 * the select, insert, update, delete-where and key column lists the SQL
 * generator and the before-images work from, with key and join columns
 * found through the link to the parent table view.
 */
#include "tminfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

namespace {
// These tags go to sm_tm_command_msgset as the place an error is reported from.
const char k_tag[] = "mkitso: rd_nonselect_info";
const char k_rel_tag[] = "mkitso: get_relation_cols";
/* Edit type of a widget's field type. */
constexpr int EDIT_FTYPE = 16;
/* The field type of an amount. */
constexpr int AMOUNT_TYPE = 17;

// Returns a malloc'd copy that tm_column_list_free or tm_tv_info_clear later releases with free.
// Null stays null, so an entry without a value or widget keeps a null pointer. Running out of
// memory is thrown, so callers need no check of their own.
char *dup(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, text, n);
    return copy;
}

/* Thrown to leave rd_nonselect_info with a code once it is reported. */
struct Failed {
    int code;
};

// Reports the message first and then throws, so a Failed that is caught needs only its code passed
// on and must not be reported again.
void fail(const char *tag, int code, const std::string &text)
{
    sm_tm_command_msgset(tag, code, TM_EMSG, text.c_str());
    throw Failed{code};
}

// Used for contradictory widget properties. The text is left in the transaction manager's proposed
// message with status -1 instead of going through fail, and the code is always DM_TM_ERR_GENERAL.
void propose(const std::string &text)
{
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    throw Failed{DM_TM_ERR_GENERAL};
}

/* Keeps lists until they are handed over; frees them on a throw. */
struct Lists {
    TM_COLUMN *select = nullptr, *insert = nullptr, *update = nullptr, *del = nullptr, *key = nullptr;
    ~Lists()
    {
        for (TM_COLUMN *l : {select, insert, update, del, key})
            tm_column_list_free(l);
    }
};

// Walks the links rather than the entries, so an empty list needs no special case. The new entry
// must have a null next, which tm_column_new's zeroed memory gives it.
void append(TM_COLUMN *&list, TM_COLUMN *entry)
{
    TM_COLUMN **end = &list;
    while (*end)
        end = &(*end)->next;
    *end = entry;
}

void push_front(TM_COLUMN *&list, TM_COLUMN *entry)
{
    entry->next = list;
    list = entry;
}

// Builds one column record that owns copies of its three texts. If a copy fails, the half-filled
// record is released before the exception goes on; the fields not yet set are null, which free
// accepts.
TM_COLUMN *entry(const char *column, int flags, const char *value, const char *widget, int spare = 0)
{
    TM_COLUMN *c = tm_column_new(spare);
    if (!c)
        throw std::bad_alloc();
    try {
        c->column = dup(column);
        c->col_flags = flags;
        c->value = dup(value);
        c->widget = dup(widget);
    } catch (const std::bad_alloc &) {
        tm_column_list_free(c);
        throw;
    }
    return c;
}

// Maps a widget's field type to integer, decimal or character, with character for whatever is left
// over. For example, type 5 gives integer and type 8 decimal. The mask yields at most 15, so 17 is
// reached only when the type is 0 and the widget has a CURRED edit.
int type_class(WIDGET_REC *w)
{
    /* The field type is the low four bits of the edit's first payload
       byte (after its length and type bytes); an amount has its own edit. */
    const edit_item *ft = edit_find(&w->h.extensions, EDIT_FTYPE);
    int type = ft ? ft[2] & 0x0F : 0;
    if (!type && edit_find(&w->h.extensions, CURRED))
        type = AMOUNT_TYPE;
    if ((type >= 3 && type <= 6) || type == 12)
        return TMT_INTEGER;
    if ((type >= 7 && type <= 10) || type == 17)
        return TMT_DECIMAL;
    return TMT_CHARACTER;
}

// Null counts as no, so a property that is not set reads as off.
bool yes_lower_too(const char *text) { return text && (text[0] == 'Y' || text[0] == 'y'); }

bool is_key_column(TVIEW_REC *tv, const char *column)
{
    int n = tm_tv_prop_count(tv, DM_PKEY);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(tm_tv_prop_text(tv, DM_PKEY, i), column) == 0)
            return true;
    return false;
}

std::string joined(const std::vector<const char *> &parts)
{
    std::string out;
    for (const char *p : parts) {
        if (!out.empty())
            out += ", ";
        out += p;
    }
    return out;
}

/* The entry of a column supplied through the link, or null. */
TM_COLUMN *linked_entry(const char *column, WIDGET_REC *link, TM_TV_INFO *info, bool relation)
{
    // The link may supply a field or a constant; NONE leaves it to the caller to decide whether
    // the missing column is an error.
    TmLinkValue v = tm_key_via_link(column, link);
    if (v.kind == TmLinkValue::NONE)
        return nullptr;
    TM_COLUMN *c;
    if (v.kind == TmLinkValue::CONSTANT) {
        // A constant is stored both as the statement text and as the link value. Its widget is
        // empty because no field on the screen holds it.
        c = entry(column, TMC_TEXT | TMC_LINKED, v.text.c_str(), "", 12);
        c->join_kind = TMJ_CONSTANT;
        c->link_value = dup(v.text.c_str());
        return c;
    }
    c = entry(column, TMC_FIELD | TMC_LINKED, v.text.c_str(), v.text.c_str(), 12);
    c->joined_tv = v.holder;
    // A join kind of TMJ_SAME_SV is given only to key columns whose supplying table view shares
    // this view's sv_head. Columns taken from the relations are always TMJ_OTHER_SV, as is a field
    // whose table view was not found.
    if (relation || !v.holder)
        c->join_kind = TMJ_OTHER_SV;
    else
        c->join_kind = v.holder->sv_head == info->sv_head ? TMJ_SAME_SV : TMJ_OTHER_SV;
    // The link value is a snapshot. A copy already taken by the parent wins; otherwise the field
    // is read at the holder's current occurrence, or at 1 when there is no holder or its
    // occurrence is not positive. A failed read leaves an empty text.
    std::string value;
    if (v.has_copied) {
        value = v.copied;
    } else {
        char buffer[256] = "";
        int occ = v.holder ? v.holder->cur_occ : 1;
        if (sm_i_getfield(buffer, v.text.c_str(), occ > 0 ? occ : 1) >= 0)
            value = buffer;
    }
    c->link_value = dup(value.c_str());
    return c;
}
} // namespace

/* ---- column records ---- */

TM_COLUMN *tm_column_new(int spare)
{
    // The block is zeroed, so texts, next and link_value start as null and a partly filled record
    // can be freed at any point. The spare bytes follow the structure.
    void *block = std::calloc(1, sizeof(TM_COLUMN) + (spare > 0 ? static_cast<size_t>(spare) : 0));
    return static_cast<TM_COLUMN *>(block);
}

// Frees the whole chain with its texts; a null list is accepted. joined_tv is only a reference and
// is left alone.
void tm_column_list_free(TM_COLUMN *list)
{
    while (list) {
        TM_COLUMN *next = list->next;
        std::free(list->column);
        std::free(list->value);
        std::free(list->widget);
        // link_value is released only under TMC_LINKED, so an entry that gets a link value must
        // carry that flag.
        if (list->col_flags & TMC_LINKED)
            std::free(list->link_value);
        std::free(list);
        list = next;
    }
}

// Mode 0 compares the column name, any other mode the value. The match is exact, including case,
// and the first hit wins. A null name finds nothing.
TM_COLUMN *tm_column_find(int mode, const char *name, TM_COLUMN *list)
{
    for (TM_COLUMN *c = list; c && name; c = c->next) {
        const char *x = mode == 0 ? c->column : c->value;
        if (x && std::strcmp(x, name) == 0)
            return c;
    }
    return nullptr;
}

// Releases what rd_nonselect_info stored but not the record itself. The pointers are set to null
// as they are freed, so the record can be cleared again or filled afresh.
void tm_tv_info_clear(TM_TV_INFO *info)
{
    if (!info)
        return;
    std::free(info->table);
    info->table = nullptr;
    for (TM_COLUMN **l : {&info->select_cols, &info->insert_cols, &info->update_cols, &info->delete_cols,
                          &info->key_cols}) {
        tm_column_list_free(*l);
        *l = nullptr;
    }
    std::free(info->update_where_extra);
    std::free(info->delete_where_extra);
    info->update_where_extra = info->delete_where_extra = nullptr;
    tm_bi_drop(info, true);
    info->special_cols = 0;
}

/* ---- relations ---- */

int tm_relation_parse(const char *item, std::string &value, std::string &column, std::string &op)
{
    // Splits "value column operator" into its parts, returning 0, or -1 when the item is empty or
    // malformed. The outputs are cleared first, but after -1 they may be partly filled and must
    // not be used.
    value.clear();
    column.clear();
    op.clear();
    const char *p = item;
    while (p && (*p == ' ' || *p == '\t'))
        ++p;
    if (!p || !*p)
        return -1;
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    if (*p == '\'' || *p == '"' || *p == '`') {
        char quote = *p;
        const char *end = std::strchr(p + 1, quote);
        if (!end)
            return -1;
        // The quotes stay in the value: "'A' region join" gives 'A' with its quotes, region and
        // join. tm_relation_value tells a constant from a parent column by that first character.
        value.assign(p, end + 1);
        p = end + 1;
    } else {
        while (*p && !space(*p))
            value += *p++;
    }
    // A closing quote must be followed by a blank or the end, so 'A'region is refused.
    if (*p && !space(*p))
        return -1;
    while (space(*p))
        ++p;
    // The second part must be a column of the child, so a literal, a number or a "::" field
    // reference is refused there, as is a missing column.
    if (!*p || *p == '\'' || *p == '"' || *p == '`' || std::isdigit(static_cast<unsigned char>(*p)) ||
        (p[0] == ':' && p[1] == ':'))
        return -1;
    while (*p && !space(*p))
        column += *p++;
    while (space(*p))
        ++p;
    // The operator is the rest of the line without trailing blanks. It may be empty and still
    // return 0; callers compare it with "join" themselves.
    op = p;
    while (!op.empty() && space(op.back()))
        op.pop_back();
    return 0;
}

// Finds what supplies a column of a table view: first one of its own widgets, then the linked
// entries already stored in its information. The second step carries a key through several levels,
// because a parent without a widget for the column can pass on what its own link gave it.
TmLinkValue tm_tv_column_value(TVIEW_REC *tv, const char *column)
{
    TmLinkValue out;
    WIDGET_REC *chosen = nullptr;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        const char *c = tm_item_text(&w->h.extensions, DM_COLUMN, 0);
        if (!c || std::strcmp(c, column) != 0)
            continue;
        // A widget used in the select ends the search at once. Without one, the last widget with
        // the column is kept.
        chosen = w;
        if (yes_lower_too(tm_item_text(&w->h.extensions, DM_INSELECT, 0)))
            break;
    }
    if (chosen) {
        out.kind = TmLinkValue::FIELD;
        out.text = tm_widget_label(chosen);
        return out;
    }
    TM_TV_INFO *info = tm_tv_info_get(tv);
    if (!info)
        return out;
    // Only linked entries matter here, since a column with a widget was found above. The lists
    // must already have been read for this view, so a parent has to be prepared before its
    // children.
    for (TM_COLUMN *list : {info->key_cols, info->insert_cols})
        for (TM_COLUMN *c = list; c; c = c->next)
            if ((c->col_flags & TMC_LINKED) && c->column && std::strcmp(c->column, column) == 0) {
                if (c->col_flags & TMC_FIELD) {
                    out.kind = TmLinkValue::FIELD;
                    out.text = c->value ? c->value : "";
                    // The parent's snapshot travels with the field name, so linked_entry uses it
                    // instead of reading the field again.
                    out.has_copied = c->link_value != nullptr;
                    out.copied = c->link_value ? c->link_value : "";
                } else {
                    out.kind = TmLinkValue::CONSTANT;
                    out.text = c->link_value ? c->link_value : "";
                }
                return out;
            }
    return out;
}

// Resolves a child column through the link's join relations, in their order. Each relation's value
// is a "::" field, a column of the parent table view, or a constant. NONE means that nothing
// supplied the column.
TmLinkValue tm_relation_value(WIDGET_REC *link, const char *column)
{
    TmLinkValue out;
    if (!link || !column)
        return out;
    SCREEN_REC *s = link->h.owner;
    int n = tm_item_count(&link->h.extensions, DM_RELATIONS);
    for (int i = 0; i < n; ++i) {
        std::string value, child, op;
        if (tm_relation_parse(tm_item_text(&link->h.extensions, DM_RELATIONS, i), value, child, op) != 0)
            continue;
        if (op != "join" || child != column)
            continue;
        if (value.compare(0, 2, "::") == 0) {
            // Drops the "::" and any occurrence: for "::cust[3]" the bracket is at 6, so four
            // characters from position 2 give "cust".
            std::string name = value.substr(2, value.find('[') == std::string::npos ? std::string::npos
                                                                                     : value.find('[') - 2);
            // An unknown field ends the search with NONE; later relations for the same column are
            // not tried.
            if (tm_field_number(name.c_str()) == 0)
                return out;
            out.kind = TmLinkValue::FIELD;
            out.text = name;
            return out;
        }
        unsigned char first = static_cast<unsigned char>(value[0]);
        // Anything not starting with a quote or a digit names a column of the parent. The parser
        // never returns an empty value, so the first character exists.
        if (first != '\'' && first != '"' && first != '`' && !std::isdigit(first)) {
            TVIEW_REC *parent = tm_tv_find_on(tm_item_text(&link->h.extensions, DM_PTABLE, 0), s);
            TmLinkValue v = parent ? tm_tv_column_value(parent, value.c_str()) : TmLinkValue{};
            if (v.kind != TmLinkValue::NONE)
                return v;
            // When the parent cannot supply the column, a later relation for it may still do so.
            continue;
        }
        out.kind = TmLinkValue::CONSTANT;
        out.text = value;
        return out;
    }
    return out;
}

// Adds to a field value the table view information it belongs to, which linked_entry needs for the
// occurrence and the join kind. The holder stays null for constants and for fields outside the
// current transaction's table views.
TmLinkValue tm_key_via_link(const char *column, WIDGET_REC *link)
{
    TmLinkValue v = tm_relation_value(link, column);
    if (v.kind == TmLinkValue::FIELD)
        v.holder = tm_tv_info_of_field(v.text.c_str());
    return v;
}

// Writes the text of a version column: kind 0 is the starting value, any other kind the increment.
// An integer column ver gives "1" and "ver + 1", a decimal one "1.0" and "ver + 1.0". Character
// columns are refused with DM_TM_ERR_VC_TYPE.
int tm_vcv_text(WIDGET_REC *widget, int kind, std::string &text)
{
    const char *column = widget ? tm_item_text(&widget->h.extensions, DM_COLUMN, 0) : nullptr;
    if (!column)
        return DM_TM_ERR_VC_FIELD;
    int c = type_class(widget);
    if (c == TMT_CHARACTER)
        return DM_TM_ERR_VC_TYPE;
    const char *one = c == TMT_DECIMAL ? "1.0" : "1";
    text = kind == 0 ? std::string(one) : std::string(column) + " + " + one;
    return 0;
}

/* ---- the non-select information ---- */

TM_COLUMN *get_relation_cols(TM_TV_INFO *info, TM_COLUMN *select_cols, TM_COLUMN *key_cols, int *result)
{
    *result = 0;
    // Builds entries for join columns that neither the select nor the key list covers, so that an
    // insert can still fill them from the parent. The caller owns the returned list. Null with a
    // zero result simply means that there were none.
    WIDGET_REC *link = info->link;
    TM_COLUMN *out = nullptr;
    if (!link)
        return nullptr;
    try {
        int n = tm_item_count(&link->h.extensions, DM_RELATIONS);
        for (int i = 0; i < n; ++i) {
            std::string value, child, op;
            if (tm_relation_parse(tm_item_text(&link->h.extensions, DM_RELATIONS, i), value, child, op) != 0 ||
                op != "join")
                continue;
            // The check against the list being built keeps a column named by two relations from
            // being entered twice.
            if (tm_column_find(0, child.c_str(), select_cols) || tm_column_find(0, child.c_str(), key_cols) ||
                tm_column_find(0, child.c_str(), out))
                continue;
            TM_COLUMN *c = linked_entry(child.c_str(), link, info, true);
            if (!c) {
                // State 2 marks a view that is not to be updated, so an unresolved column is
                // skipped instead of failing the whole read.
                if (info->bi_state == 2)
                    continue;
                fail(k_rel_tag, DM_TM_ERR_COL_NOT_FOUND,
                     "Column " + child + " not found in tableview " + info->name + " specified in link " +
                         tm_link_name(link));
            }
            // Adding at the front puts the entries in the reverse order of the relations.
            push_front(out, c);
        }
    } catch (const Failed &f) {
        // Failures leave as a code in the result, with the partial list released. fail has already
        // reported its message, so rd_nonselect_info only passes the code on.
        tm_column_list_free(out);
        *result = f.code;
        return nullptr;
    } catch (const std::bad_alloc &) {
        tm_column_list_free(out);
        *result = DM_TM_ERR_MALLOC;
        return nullptr;
    }
    return out;
}

namespace {
// Adds one widget to the select, insert, update and delete lists as its properties ask. A widget
// without a column adds nothing. Entries join the caller's lists as soon as they are complete, so
// a later throw still frees them.
void member_entries(TM_TV_INFO *info, TVIEW_REC *tv, WIDGET_REC *w, Lists &lists)
{
    const char *column = tm_item_text(&w->h.extensions, DM_COLUMN, 0);
    if (!column)
        return;
    EXT_BLOCK **chain = &w->h.extensions;
    const char *label = tm_widget_label(w);
    std::string name = label;
    int tclass = type_class(w);
    if (yes_lower_too(tm_item_text(chain, DM_INSELECT, 0))) {
        TM_COLUMN *c = entry(column, TMC_FIELD, name.c_str(), name.c_str());
        c->type_class = tclass;
        append(lists.select, c);
    }
    int special = 0;
    // In state 2 the special flags stay zero: the property checks are skipped and even a version
    // column is entered as an ordinary one.
    if (info->bi_state != 2) {
        bool upd_where = tm_yes(chain, DM_INUPDWHERE), del_where = tm_yes(chain, DM_INDELWHERE);
        bool version = tm_yes(chain, DM_VERCOL);
        // A primary key column may not also be a where column or a version column; the message
        // lists each offending property.
        if (is_key_column(tv, column) && (upd_where || del_where || version)) {
            std::vector<const char *> set;
            if (upd_where)
                set.push_back("'In Update Where'");
            if (del_where)
                set.push_back("'In Delete Where'");
            if (version)
                set.push_back("'Version Column'");
            propose("Primary key widget '" + name + "' must not set the properties " + joined(set));
        }
        if (!version) {
            special = (upd_where ? TMC_UPDATE_WHERE : 0) | (del_where ? TMC_DELETE_WHERE : 0);
        } else {
            // A version column's insert and update texts are generated, so expressions of its own
            // would compete with them. The where properties are refused with it as well.
            bool ins_expr = tm_item_text(chain, DM_INSEXPRESSION, 0) != nullptr;
            bool upd_expr = tm_item_text(chain, DM_UPDEXPRESSION, 0) != nullptr;
            if (ins_expr || upd_expr || upd_where || del_where) {
                std::vector<const char *> set;
                if (ins_expr)
                    set.push_back("'Use In Insert->Expression'");
                if (upd_expr)
                    set.push_back("'Use In Update->Expression'");
                if (upd_where)
                    set.push_back("'In Update Where'");
                if (del_where)
                    set.push_back("'In Delete Where'");
                propose("Version Column setting on widget '" + name + "' is incompatible with the properties " +
                        joined(set));
            }
            special = TMC_VERSION;
        }
    }
    // Picks the source of a value by priority: the generated version text, then the widget's
    // expression, then the field itself. Kind 0 is for insert and 1 for update, matching
    // tm_vcv_text.
    auto statement_entry = [&](int kind, int expression) {
        if (special & TMC_VERSION) {
            std::string text;
            if (int rc = tm_vcv_text(w, kind, text))
                fail(k_tag, rc, "Version column " + name + " of tableview " + info->name + " is not numeric");
            return entry(column, TMC_TEXT | special, text.c_str(), name.c_str());
        }
        if (const char *e = tm_item_text(chain, expression, 0))
            return entry(column, TMC_TEXT | special, e, name.c_str());
        return entry(column, TMC_FIELD | special, name.c_str(), name.c_str());
    };
    TM_COLUMN *ins = statement_entry(0, DM_INSEXPRESSION);
    ins->type_class = tclass;
    // The bits of special_cols tell which lists need attention: 1 insert, 2 update, 4 delete. The
    // insert bit is set only for version and where columns, while the update bit is set for each
    // update entry.
    if (special)
        info->special_cols |= 1;
    // A column not used in the insert is still listed, only marked. The key step in
    // rd_nonselect_info then finds it and makes no second entry for it.
    if (!tm_yes(chain, DM_ININSERT))
        ins->col_flags |= TMC_WHERE_ONLY;
    append(lists.insert, ins);
    bool in_update = tm_yes(chain, DM_INUPDATE);
    // A version or update-where column belongs in the update list even when it is not itself
    // updated; it is then marked as serving the where clause only.
    if (in_update || (special & (TMC_VERSION | TMC_UPDATE_WHERE))) {
        TM_COLUMN *upd = statement_entry(1, DM_UPDEXPRESSION);
        upd->type_class = tclass;
        info->special_cols |= 2;
        if (!in_update)
            upd->col_flags |= TMC_WHERE_ONLY;
        append(lists.update, upd);
    }
    if (special & (TMC_VERSION | TMC_DELETE_WHERE)) {
        // The delete entry has no value: just the column, its flags and the widget are recorded.
        TM_COLUMN *d = entry(column, special | TMC_TEXT, nullptr, name.c_str());
        d->type_class = tclass;
        info->special_cols |= 4;
        append(lists.del, d);
    }
}
} // namespace

// Reads the members first, then the keys, then the link's relations, since each step looks up
// columns in the lists of the one before. The lists reach info only after everything has
// succeeded. They replace the stored pointers without freeing them, so older ones must have been
// released with tm_tv_info_clear.
int rd_nonselect_info(const char *name, TM_TV_INFO *info, WIDGET_REC *link)
{
    int saved_bi_state = info->bi_state;
    int saved_special = info->special_cols;
    try {
        Lists lists;
        TVIEW_REC *tv = tm_tv_find(name);
        const char *updatable = tm_tv_prop_text(tv, DM_UPDATABLE, 0);
        info->updatable = updatable && updatable[0] == 'Y';
        // State 2 is borrowed during the read to relax the checks for a view that cannot be
        // updated. The saved state is put back on every way out.
        if (!info->updatable)
            info->bi_state = 2;
        const char *table = tm_tv_prop_text(tv, DM_TBLNAME, 0);
        if (!table)
            fail(k_tag, DM_TM_ERR_TBLNAME, std::string("Table name not specified for tableview ") + name);
        info->special_cols = 0;
        for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w))
            member_entries(info, tv, w, lists);
        int keys = tm_tv_prop_count(tv, DM_PKEY);
        for (int i = 0; i < keys; ++i) {
            const char *column = tm_tv_prop_text(tv, DM_PKEY, i);
            TM_COLUMN *key;
            if (TM_COLUMN *s = tm_column_find(0, column, lists.select)) {
                // A key shown by a selected widget takes its value from that field; the link is
                // asked only when there is none.
                key = entry(column, TMC_FIELD, s->widget, s->widget);
            } else {
                key = link ? linked_entry(column, link, info, false) : nullptr;
                if (!key) {
                    // A view that is not updatable can live with an incomplete key, so the column
                    // is left out.
                    if (info->bi_state == 2)
                        continue;
                    fail(k_tag, DM_TM_ERR_COL_NOT_FOUND,
                         std::string("Tableview ") + name +
                             " is updatable but its primary key is incomplete. A field is required for the "
                             "primary key column " + column + ".");
                }
            }
            append(lists.key, key);
            if (!tm_column_find(0, column, lists.insert)) {
                /* The copy keeps where its value comes from, so an insert
                   binds the supplying field at its own occurrence. */
                TM_COLUMN *copy = entry(key->column, key->col_flags, key->value, key->widget,
                                        key->col_flags & TMC_LINKED ? 12 : 0);
                copy->join_kind = key->join_kind;
                copy->joined_tv = key->joined_tv;
                if (key->col_flags & TMC_LINKED)
                    copy->link_value = dup(key->link_value);
                push_front(lists.insert, copy);
            }
        }
        // An updatable view without any primary key is refused, because its rows could not be
        // identified for update or delete.
        if (keys == 0 && info->bi_state != 2) {
            const char *m = tm_message_text(DM_TM_PRIMARY_KEY);
            fail(k_tag, DM_TM_ERR_PRIMARY_KEY, std::string(m ? m : "") + " " + name);
        }
        if (link) {
            int rc = 0;
            TM_COLUMN *relation = get_relation_cols(info, lists.select, lists.key, &rc);
            if (rc)
                throw Failed{rc};
            // Puts the relation columns in front of the insert list, which then runs: relation
            // columns, key copies, member columns. With no relation columns the insert list stays
            // as it is.
            TM_COLUMN *last = relation;
            while (last && last->next)
                last = last->next;
            if (last) {
                last->next = lists.insert;
                lists.insert = relation;
            }
        }
        info->tv_object = tv;
        // This copy is the last step that can throw. Up to here the lists still belong to the
        // local holder, which frees them on failure.
        info->table = dup(table);
        info->select_cols = lists.select;
        info->insert_cols = lists.insert;
        info->update_cols = lists.update;
        info->delete_cols = lists.del;
        info->key_cols = lists.key;
        // Ownership has passed to info, so the holder is emptied; otherwise its destructor would
        // free the lists just stored.
        lists.select = lists.insert = lists.update = lists.del = lists.key = nullptr;
        info->bi_state = saved_bi_state;
        return 0;
    } catch (const Failed &f) {
        // After a failure the state and the special bits are as before the call, but updatable
        // keeps its new value.
        info->bi_state = saved_bi_state;
        info->special_cols = saved_special;
        return f.code;
    } catch (const std::bad_alloc &) {
        info->bi_state = saved_bi_state;
        info->special_cols = saved_special;
        return DM_TM_ERR_MALLOC;
    }
}

/* ---- lookups ---- */

TM_TV_INFO *tm_tv_info_of(TVIEW_REC *tv)
{
    // Takes the information from the table view's own extension block, whichever transaction is
    // current; tm_tv_info_find searches the current transaction's list instead.
    EXT_BLOCK *b = ext_block_find(tv->h.extensions, EXT_TM_TV_INFO);
    return b ? ext_data<TM_TV_BLOCK>(b)->info : nullptr;
}

TM_TV_INFO *tm_tv_info_get(TVIEW_REC *tv) { return tv ? tm_tv_info_of(tv) : nullptr; }

// Null when there is no current transaction or the table view is not part of it.
TM_TV_INFO *tm_tv_info_find(TVIEW_REC *tv)
{
    TM_TRANSACTION *t = tm_state().current;
    for (TM_TV_INFO *v = t ? t->tv_list : nullptr; v; v = v->next)
        if (v->tv_object == tv)
            return v;
    return nullptr;
}

// Goes from field name to widget on the current screen, then to its table view and that view's
// entry in the current transaction. A step that finds nothing makes the result null.
TM_TV_INFO *tm_tv_info_of_field(const char *name)
{
    SCREEN_REC *s = model().current_screen;
    int f = tm_field_number(name);
    WIDGET_REC *w = s && f ? screen_widget_of(s, f) : nullptr;
    TVIEW_REC *tv = tm_widget_tview(w);
    return tv ? tm_tv_info_find(tv) : nullptr;
}

// The current table view is known by name, through the TM_TV_NAME attribute, and is looked up
// afresh on each call.
TM_TV_INFO *tm_cur_tv_info()
{
    std::string name;
    tm_attr_get_text(TM_TV_NAME, name);
    return tm_find_tv(name.c_str());
}
