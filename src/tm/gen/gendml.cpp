/*
 * gendml.cpp - the insert, update and delete statements of a save: each is
 * declared once on the save cursor with bind markers and executed for every
 * occurrence with "execute using", the values bound from the occurrence's
 * fields and, for the where clause, from its before-image. With
 * regeneration on, the statement is declared again for every occurrence
 * and may name only the columns that have a value (insert) or changed
 * (update).
 */
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gensql.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/reftypes.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// File-wide state shared by the declare and execute functions below. gensql_reset assigns a fresh
// GenState, so the initial values written here are also the values after a reset.
struct GenState {
    int regenerate = 0;
    int selective_insert = 0, selective_update = 0;
    int empty_is_null = 1;   /* an empty member counts as null in a where */
    int max_bind_len = 0;
    int regen_insert_default = 0, regen_update_default = 0;
    int mark_occ = 0; /* occurrence being redeclared; 0 none */
    // True only while dm_gen_execute declares a statement again; it tells gen_declare_nonselect to
    // write the full statement instead of the bare cursor.
    bool marked = false;
    // Column names too long for max_bind_len. The position of a name in this list is its bind
    // name, so a declare and the execute that follows it must see the same list.
    std::vector<std::string> long_names;
    std::string last;
};
GenState g;

bool is_insert(int kind) { return kind == GEN_DECLARE_INSERT || kind == GEN_EXEC_INSERT; }
bool is_update(int kind) { return kind == GEN_DECLARE_UPDATE || kind == GEN_EXEC_UPDATE; }

// Returns 0 when the statement is declared once, 1 when the table view's property or the default
// turns regeneration on, and 2 when the global switch does. In mode 2 the selective flags decide
// whether columns may be left out; in mode 1 they are left out regardless of those flags. A delete
// has neither a property nor a default, so only the global switch regenerates it.
int gen_regenerate_mode(TM_TV_INFO *info, int kind)
{
    int number = is_insert(kind) ? DM_REGENERATE_INS_SQL : is_update(kind) ? DM_REGENERATE_UPD_SQL : 0;
    // The property wins over the global switch in both directions: a value not starting with "Y"
    // gives 0 even when g.regenerate is set. A missing property or "-default-" falls through to
    // the switch.
    if (number && info->tv_object) {
        const char *v = tm_tv_prop_text(info->tv_object, number, 0);
        if (v && std::strcmp(v, "-default-") != 0)
            return v[0] == 'Y' ? 1 : 0;
    }
    if (g.regenerate)
        return 2;
    return is_insert(kind) ? g.regen_insert_default : is_update(kind) ? g.regen_update_default : 0;
}

// Trailing blanks are cut so that padding does not make two values differ. An unknown field or a
// null pointer reads as an empty text.
std::string field_text(const char *field, int occ)
{
    int n = tm_field_number(field);
    char *p = n ? sm_o_fptr(n, occ) : nullptr;
    std::string t = p ? p : "";
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

/* Whether a field has a null text, and whether a text counts as empty
   against it (equal to it, or blank). */
struct NullText {
    bool has = false;
    bool empty = false;
};
// An unknown field, or one without a null text, leaves both flags false, so callers must look at
// "has" before "empty".
NullText null_text_of(const char *field, const std::string &text)
{
    NullText out;
    int n = tm_field_number(field);
    if (!n)
        return out;
    DATA_REF ref;
    dataref_init(&ref);
    if (dataref_by_number(&ref, model().current_screen, n, 0, 1, DR_READ)) {
        if (const char *null_text = dataref_null_text(&ref)) {
            out.has = true;
            out.empty = field_text_empty(null_text, text.c_str(), static_cast<int>(text.size()), ref.field_flags) != 0;
        }
    }
    // Released whether or not the lookup succeeded, as the reference was initialised in either
    // case.
    dataref_release(&ref, 0);
    return out;
}

/* A column whose text is its field's null text, or empty without one, has
   no value to insert. */
bool gen_skip_insert_column(TM_TV_INFO *info, const char *field, int occ)
{
    // Without regeneration one statement serves all occurrences, so no column may depend on the
    // values of a single one. dm_gen_execute calls this test again for its binds, and the two
    // answers must agree or markers and values no longer match.
    int mode = gen_regenerate_mode(info, GEN_DECLARE_INSERT);
    if (mode == 0 || (mode == 2 && !g.selective_insert))
        return false;
    std::string text = field_text(field, occ);
    NullText null = null_text_of(field, text);
    return null.has ? null.empty : text.empty();
}

// Leaves out a column whose value has not changed, under the same mode rules as the insert. Linked
// columns are left out here without comparing values.
bool gen_skip_update_column(TM_TV_INFO *info, const char *field, int flags, int occ)
{
    int mode = gen_regenerate_mode(info, GEN_DECLARE_UPDATE);
    if (mode == 0 || (mode == 2 && !g.selective_update))
        return false;
    if (flags & TMC_LINKED)
        return true;
    const char *before = tm_bi_saved_value(info, field, occ);
    // With no saved value the field is compared with itself, so the column counts as unchanged.
    return field_text(field, occ) == (before ? before : field_text(field, occ));
}

/* Only a field with a null text has a null before-image: one that counts
   as empty against that text. A blank value of any other field is bound. */
bool gen_bi_is_null(TM_TV_INFO *info, const char *field, int kind, int occ)
{
    // A statement declared once cannot switch between "= ::w_x" and "is NULL", so without
    // regeneration the answer is no and the value is bound.
    if (gen_regenerate_mode(info, kind) == 0)
        return false;
    // Where nothing was saved, the field's current text stands in for the before-image.
    const char *before = tm_bi_saved_value(info, field, occ);
    NullText null = null_text_of(field, before ? before : field_text(field, occ));
    return null.has && null.empty;
}

// The text is kept in g.last before it runs, so gen_last_statement also shows a statement that
// failed. The 8 is the column at which wrapping starts counting, which matters in listing mode
// only.
int run(const std::string &statement)
{
    std::string text = gen_listing_wrap(statement, 8);
    g.last = text;
    return sm_tm_dbms(text.c_str());
}

// Appends the conditions in a fixed order: key columns, then version and flagged columns, then the
// extra text. "any" tells whether a term was already written and so whether " and " is needed.
// dm_gen_execute walks the same columns with the same null test, so a change to one needs the same
// change to the other.
void where_terms(TM_TV_INFO *info, int kind, std::string &s, bool &any)
{
    auto term = [&](const std::string &t) {
        s += (any ? " and " : "") + t;
        any = true;
    };
    for (TM_COLUMN *c = info->key_cols; c; c = c->next) {
        // A constant is written into the statement as it stands and gets no bind in
        // dm_gen_execute.
        if (c->col_flags & TMC_TEXT)
            term(std::string(c->column) + " = " + (c->value ? c->value : ""));
        else if (gen_bi_is_null(info, c->value, kind, g.mark_occ))
            term(std::string(c->column) + " is NULL");
        else
            term(std::string(c->column) + " = ::w_" + gen_bind_name(c->column));
    }
    bool update = kind == GEN_DECLARE_UPDATE;
    TM_COLUMN *list = update ? info->update_cols : info->delete_cols;
    int flag = update ? TMC_UPDATE_WHERE : TMC_DELETE_WHERE;
    for (TM_COLUMN *c = list; c; c = c->next)
        if (c->col_flags & (TMC_VERSION | flag)) {
            // These columns take their before-image through "widget", whereas the key columns
            // above use "value".
            if (gen_bi_is_null(info, c->widget, kind, g.mark_occ))
                term(std::string(c->column) + " is NULL");
            else
                term(std::string(c->column) + " = ::w_" + gen_bind_name(c->column));
        }
    const char *extra = update ? info->update_where_extra : info->delete_where_extra;
    if (extra)
        term(extra);
}

// For two field columns a and b of table t this gives "insert into t (a, b) values (::v_a,
// ::v_b)". The parentheses are opened by the first column written and closed at the end.
int gen_insert_declare(TM_TV_INFO *info, const char *cursor)
{
    // Numbering of long names starts over with each declare; the execute then finds the numbers
    // given here.
    g.long_names.clear();
    std::string s = std::string("declare ") + cursor + " cursor for insert into " + info->table;
    std::string columns, values;
    TM_COLUMN *first = nullptr;
    for (TM_COLUMN *c = info->insert_cols; c; c = c->next) {
        if (c->col_flags & TMC_WHERE_ONLY)
            continue;
        // Remembered before the skip test, so that a column is at hand when all of them are
        // skipped.
        if (!first)
            first = c;
        if ((c->col_flags & TMC_FIELD) && gen_skip_insert_column(info, c->value, g.mark_occ))
            continue;
        columns += (columns.empty() ? " (" : ", ") + std::string(c->column);
        values += (values.empty() ? ") values (" : ", ") +
                  ((c->col_flags & TMC_FIELD) ? "::v_" + gen_bind_name(c->column) : std::string(c->value));
    }
    // With every column skipped the statement would have no column list, so the first column is
    // inserted as NULL: "(a) values (NULL)".
    if (columns.empty() && first && gen_regenerate_mode(info, GEN_DECLARE_INSERT)) {
        columns = std::string(" (") + first->column;
        values = ") values (NULL";
    }
    s += columns + values + (columns.empty() ? "" : ")");
    return run(s);
}

int gen_update_declare(TM_TV_INFO *info, const char *cursor)
{
    g.long_names.clear();
    std::string s = std::string("declare ") + cursor + " cursor for update " + info->table + " set ";
    std::string set;
    TM_COLUMN *first = nullptr;
    for (TM_COLUMN *c = info->update_cols; c; c = c->next) {
        if (c->col_flags & TMC_WHERE_ONLY)
            continue;
        if (!first)
            first = c;
        if (gen_skip_update_column(info, c->value, c->col_flags, g.mark_occ))
            continue;
        set += (set.empty() ? "" : ", ") + std::string(c->column) + " = " +
               ((c->col_flags & TMC_FIELD) ? "::s_" + gen_bind_name(c->column) : std::string(c->value));
    }
    // When nothing changed the set clause would be empty; "a = a" keeps the statement complete and
    // leaves the row's value as it was.
    if (set.empty() && first && gen_regenerate_mode(info, GEN_DECLARE_UPDATE))
        set = std::string(first->column) + " = " + first->column;
    s += set;
    bool any = false;
    std::string where;
    if (info->key_cols || info->update_where_extra || (info->special_cols & 2)) {
        where_terms(info, GEN_DECLARE_UPDATE, where, any);
        s += " where " + where;
    }
    return run(s);
}

// Without keys, extra text or the special bit the statement has no where clause and covers the
// whole table. dm_gen_execute does not execute a delete that has no key columns.
int gen_delete_declare(TM_TV_INFO *info, const char *cursor)
{
    g.long_names.clear();
    std::string s = std::string("declare ") + cursor + " cursor for delete from " + info->table;
    if (info->key_cols || info->delete_where_extra || (info->special_cols & 4)) {
        bool any = false;
        std::string where;
        where_terms(info, GEN_DECLARE_DELETE, where, any);
        s += " where " + where;
    }
    return run(s);
}
} // namespace

// Turns a column name into a bind name: characters other than letters, digits and "_" become "_",
// and the result ends at 31 characters.
std::string gen_bind_name(const char *column)
{
    std::string name;
    for (const char *p = column; p && *p && name.size() < 31; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' ? *p : '_';
    // A name numbered earlier gets the same number again, which is how the execute finds the
    // marker of the declare.
    for (size_t i = 0; i < g.long_names.size(); ++i)
        if (g.long_names[i] == name)
            return std::to_string(i);
    // The 2 leaves room for the prefix "v_", "s_" or "w_". With a limit of 18, a name of 17
    // characters is over 16 and becomes "0" if it is the first, so its marker is "v_0".
    if (g.max_bind_len > 0 && static_cast<int>(name.size()) > g.max_bind_len - 2) {
        g.long_names.push_back(name);
        return std::to_string(g.long_names.size() - 1);
    }
    return name;
}

int gen_declare_nonselect(TM_TV_INFO *info, int kind, const char *cursor)
{
    if (kind < GEN_DECLARE_DELETE || kind > GEN_DECLARE_UPDATE)
        return -1;
    // Under regeneration the columns are not known until an occurrence is saved, so at first the
    // cursor is declared without a statement. dm_gen_execute comes back with "marked" set to
    // declare the real one.
    if (gen_regenerate_mode(info, kind) != 0 && !g.marked)
        return run(std::string("declare ") + cursor + " cursor ");
    switch (kind) {
    case GEN_DECLARE_INSERT: return gen_insert_declare(info, cursor);
    case GEN_DECLARE_UPDATE: return gen_update_declare(info, cursor);
    default: return gen_delete_declare(info, cursor);
    }
}

// Saves one occurrence: declares the statement again if regeneration asks for it, then builds and
// runs the "execute using" with its binds. Returns 0 also when there is nothing to execute.
int dm_gen_execute(TM_TV_INFO *info, int occ, int kind, const char *cursor)
{
    if (kind < GEN_EXEC_DELETE_NBR || kind > GEN_EXEC_UPDATE) {
        tm_report_number("gensql: dm_gen_execute", DM_TM_INTERNAL, kind, TM_ERROR);
        return -1;
    }
    int declare = kind == GEN_EXEC_INSERT ? GEN_DECLARE_INSERT
                  : kind == GEN_EXEC_UPDATE ? GEN_DECLARE_UPDATE
                                            : GEN_DECLARE_DELETE;
    int mode = gen_regenerate_mode(info, kind);
    // The declare functions read the occurrence from here for their skip and null tests. Each way
    // out below sets it back to 0.
    g.mark_occ = occ;
    if (mode != 0) {
        g.marked = true;
        int rc = gen_declare_nonselect(info, declare, cursor);
        g.marked = false;
        if (rc) {
            g.mark_occ = 0;
            return rc;
        }
    }
    bool insert = kind == GEN_EXEC_INSERT, update = kind == GEN_EXEC_UPDATE, del = !insert && !update;
    // Without key columns for a delete, or columns for an insert or update, nothing is executed
    // and that is no error.
    if ((del && !info->key_cols) || (insert && !info->insert_cols) || (update && !info->update_cols)) {
        g.mark_occ = 0;
        return 0;
    }
    // Occurrence 3 gives "[3]"; a listing names a variable instead, so its text does not depend on
    // the occurrence.
    std::string sub = dm_tm_listing_sql() ? "[:@tm_occ]" : "[" + std::to_string(occ) + "]";
    std::string s = std::string("with cursor ") + cursor + " execute using ";
    bool first = true;
    auto add = [&](const std::string &t) {
        s += (first ? "" : ", ") + t;
        first = false;
    };
    int counted = 0;
    if (insert || update) {
        for (TM_COLUMN *c = insert ? info->insert_cols : info->update_cols; c; c = c->next) {
            if (c->col_flags & (TMC_WHERE_ONLY | TMC_TEXT))
                continue;
            // Counted before the skip test: an execute is still needed when all field columns were
            // skipped, because the declare then wrote its substitute column.
            ++counted;
            bool skip = insert ? gen_skip_insert_column(info, c->value, occ)
                               : gen_skip_update_column(info, c->value, c->col_flags, occ);
            if (skip)
                continue;
            std::string value;
            if ((c->col_flags & TMC_LINKED) && c->join_kind == TMJ_SAME_SV) {
                // The before-image is bound for a column linked within the same server view,
                // except for an insert in new mode, which takes the field's current value.
                value = insert && tm_cur_mode() == TM_NEW_MODE ? std::string(c->value) + sub
                                                               : std::string("@bi(") + c->value + ")" + sub;
            } else if (c->col_flags & TMC_LINKED) {
                /* A field of another table view: its current occurrence
                   there, not this table view's occurrence number. */
                int at = c->joined_tv && c->joined_tv->cur_occ > 0 ? c->joined_tv->cur_occ : 1;
                value = std::string(c->value) + "[" + std::to_string(at) + "]";
            } else {
                value = std::string(c->value) + sub;
            }
            add(std::string(insert ? "v_" : "s_") + gen_bind_name(c->column) + " = " + value);
        }
        // Under regeneration a statement made up of constants alone is not executed.
        if (mode != 0 && counted == 0) {
            g.mark_occ = 0;
            return 0;
        }
    }
    // A column declared as "is NULL" has no marker, so the null test of where_terms is repeated
    // here to leave out its bind.
    if (del || update) {
        for (TM_COLUMN *c = info->key_cols; c; c = c->next)
            if (!(c->col_flags & TMC_TEXT) && !gen_bi_is_null(info, c->value, declare, occ))
                add("w_" + gen_bind_name(c->column) + " = @bi(" + c->value + ")" + sub);
        bool extra = update ? (info->special_cols & 2) : (info->special_cols & 4);
        int flag = update ? TMC_UPDATE_WHERE : TMC_DELETE_WHERE;
        for (TM_COLUMN *c = update ? info->update_cols : info->delete_cols; extra && c; c = c->next)
            if ((c->col_flags & (TMC_VERSION | flag)) && !gen_bi_is_null(info, c->widget, declare, occ))
                add("w_" + gen_bind_name(c->column) + " = @bi(" + c->widget + ")" + sub);
    }
    g.mark_occ = 0;
    return run(s);
}

// Refers to g.last itself, so the text changes with the next statement run; copy it to keep it.
const std::string &gen_last_statement() { return g.last; }

void gensql_reset() { g = GenState{}; }

extern "C" int dm_set_regenerate_sql(int flag)
{
    int previous = g.regenerate;
    g.regenerate = flag != 0;
    return previous;
}

extern "C" int dm_set_selective_insert(int flag)
{
    int previous = g.selective_insert;
    g.selective_insert = flag != 0;
    return previous;
}

extern "C" int dm_set_selective_update(int flag)
{
    int previous = g.selective_update;
    g.selective_update = flag != 0;
    return previous;
}

bool gen_empty_is_null() { return g.empty_is_null != 0; }

extern "C" int dm_set_empty_is_null(int flag)
{
    int previous = g.empty_is_null;
    g.empty_is_null = flag != 0;
    return previous;
}

// A negative length changes nothing and just asks for the current limit; 0 removes the limit.
extern "C" int sm_tm_set_max_bind_name_len(int length)
{
    int previous = g.max_bind_len;
    if (length >= 0)
        g.max_bind_len = length;
    return previous;
}

// Unlike the setters above, this returns the value now in force, not the previous one. A flag
// other than 0 or 1 is therefore a plain query.
extern "C" int tm_regen_insert_default(int flag)
{
    if (flag == 0 || flag == 1)
        g.regen_insert_default = flag;
    return g.regen_insert_default;
}

extern "C" int tm_regen_update_default(int flag)
{
    if (flag == 0 || flag == 1)
        g.regen_update_default = flag;
    return g.regen_update_default;
}
