/*
 * sqlinfoedit.cpp - the texts of version columns, and the edits a model
 * makes to the current table view's column lists before its statements
 * are generated: the table name read out, an entry skipped, an entry
 * added, extra where text.
 */
#include <cstdlib>
#include <string>

#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/reftypes.h"
#include "korv/tm/tm.h"
#include "tminfo.h"

namespace {
/* The column-list numbers of the editors. */
enum { LIST_INSERT = 1, LIST_UPDATE = 2, LIST_KEY = 3, LIST_KEY_TOO = 4 };
/* The where-text kinds. */
enum { WHERE_UPDATE = 3, WHERE_DELETE = 4 };

// Reports the error under the caller's tag and returns the same code, so a caller can report and
// leave in one return statement.
int bad_args(const char *tag)
{
    sm_tm_command_emsgset(tag, DM_TM_ERR_ARGS);
    return DM_TM_ERR_ARGS;
}

/* The widget a name resolves to as a data reference, or null. */
WIDGET_REC *widget_named(const char *name)
{
    if (!name || !*name)
        return nullptr;
    DATA_REF ref;
    dataref_init(&ref);
    WIDGET_REC *out = nullptr;
    if (dataref_resolve(&ref, name, 0, 0, 0, DR_READ))
        if (FIELD_REC *e = dataref_element(&ref))
            out = e->widget;
    // The release runs whether or not the name resolved, so the widget is read from the element
    // before it.
    dataref_release(&ref, 0);
    return out;
}

// Kind 0 asks for the initial text and kind 1 for the incremental one. Both are written into the
// one string in tm_state(), so the pointer handed back holds good until that string next changes;
// a caller that needs both texts copies the first.
int vcv(char **out_text, const char *widget_name, int kind)
{
    WIDGET_REC *w = widget_named(widget_name);
    if (!w)
        return DM_TM_ERR_VC_FIELD;
    std::string &text = tm_state().vcv_text;
    if (int rc = tm_vcv_text(w, kind, text))
        return rc;
    if (out_text)
        *out_text = text.data();
    return 0;
}

} // namespace

extern "C" int dm_vcv_initial(char **out_text, const char *widget_name) { return vcv(out_text, widget_name, 0); }

extern "C" int dm_vcv_incremental(char **out_text, const char *widget_name)
{
    return vcv(out_text, widget_name, 1);
}

extern "C" int dm_sql_info_table(const char *field_name)
{
    TM_TV_INFO *v = tm_cur_tv_info();
    if (!v)
        return DM_TM_ERR_GENERAL;
    // A table view with no table writes an empty text into the field. A missing field name or a
    // failed put is an argument error.
    if (!field_name || sm_n_putfield(field_name, v->table ? v->table : "") < 0)
        return bad_args("mkitso: dm_sql_info_table");
    return 0;
}

// n counts from 0, so n = 2 marks the third entry. The entry is flagged and stays linked, which
// means the numbers of the entries after it do not shift.
extern "C" int dm_sql_info_remove_nbr(int list, int n)
{
    static const char tag[] = "mkitso: dm_sql_info_remove_nbr";
    TM_TV_INFO *v = tm_cur_tv_info();
    if (!v)
        return DM_TM_ERR_GENERAL;
    TM_COLUMN *c = list == LIST_INSERT                          ? v->insert_cols
                   : list == LIST_UPDATE                        ? v->update_cols
                   : list == LIST_KEY || list == LIST_KEY_TOO ? v->key_cols
                                                                : nullptr;
    if (n < 0)
        c = nullptr;
    for (int i = 0; c && i < n; ++i)
        c = c->next;
    if (!c)
        return bad_args(tag);
    c->col_flags |= TMC_WHERE_ONLY;
    return 0;
}

extern "C" int dm_sql_info_where_text(int kind, const char *text)
{
    TM_TV_INFO *v = tm_cur_tv_info();
    if (!v)
        return DM_TM_ERR_GENERAL;
    if (kind != WHERE_UPDATE && kind != WHERE_DELETE)
        return bad_args("mkitso: dm_sql_info_where_text");
    /* An empty text adds no term: it is kept as none. */
    char *copy = nullptr;
    // The copy is made before the old text is freed, so a failed allocation leaves the earlier
    // term in place. A second call replaces the term; it does not append to it.
    if (text && *text && !(copy = sm_strdup(text)))
        return DM_TM_ERR_MALLOC;
    char *&extra = kind == WHERE_UPDATE ? v->update_where_extra : v->delete_where_extra;
    std::free(extra);
    extra = copy;
    return 0;
}

// Position 0 puts the entry first, and a position equal to the list's length appends it. With two
// entries, 2 appends, while 3 meets the null link at i = 2 and is refused.
extern "C" int dm_sql_info_insert(int list, int position, const char *column, const char *value)
{
    static const char tag[] = "mkitso: dm_sql_info_insert";
    TM_TV_INFO *v = tm_cur_tv_info();
    if (!v)
        return DM_TM_ERR_GENERAL;
    if (position < 0 || !column || !value || (list != LIST_INSERT && list != LIST_UPDATE))
        return bad_args(tag);
    // The walk holds the address of a link, not an entry, so an insertion at the head needs no
    // separate case.
    TM_COLUMN **at = list == LIST_INSERT ? &v->insert_cols : &v->update_cols;
    for (int i = 0; i < position; ++i) {
        if (!*at)
            return bad_args(tag);
        at = &(*at)->next;
    }
    TM_COLUMN *c = tm_column_new(0);
    if (!c)
        return DM_TM_ERR_MALLOC;
    c->col_flags = TMC_INSERTED;
    c->column = sm_strdup(column);
    c->value = sm_strdup(value);
    if (!c->column || !c->value) {
        // The entry is not linked in yet, so freeing it leaves the column list as it was.
        tm_column_list_free(c);
        return DM_TM_ERR_MALLOC;
    }
    c->next = *at;
    *at = c;
    return 0;
}
