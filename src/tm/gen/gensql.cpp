/*
 * gensql.cpp - the select of a table view, derived from the screen: the
 * server view's tables joined in one statement, the members' columns, the
 * conditions of members used in the where clause, the sort, and the
 * parent's values bound in for a sequential link.
 */
#include "gensql.h"
#include "genrelation.h"

#include <cctype>
#include <cstring>
#include <new>

#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// Limit for the recursion in server_view, which would otherwise not end on links that form a
// circle.
constexpr int k_max_depth = 80;
const char k_tag[] = "gensql: dm_gen_select";
const char k_dtag[] = "gensql: dm_gen_d_select";

// A missing property counts as no.
bool yes_nocase(const char *v) { return v && nocase_compare(v, "y", -1) == 0; }

const char *tv_prop(TVIEW_REC *tv, int number) { return tm_tv_prop_text(tv, number, 0); }
const char *w_prop(WIDGET_REC *w, int number) { return tm_item_text(&w->h.extensions, number, 0); }

// Hands its code back so that a caller can report and return in one statement.
int report(const char *tag, int code, const std::string &text)
{
    sm_tm_command_msgset(tag, code, TM_EMSG, text.c_str());
    return code;
}

} // namespace

namespace {
WIDGET_REC *column_widget(TVIEW_REC *tv, const char *column) { return gen_tv_column_widget(tv, column); }

// Blank text counts as empty, and so does a field that cannot be found or read.
bool empty_field(const std::string &name, int occ)
{
    int n = tm_field_number(name.c_str());
    if (!n)
        return true;
    char *p = sm_o_fptr(n, occ);
    if (!p)
        return true;
    for (; *p; ++p)
        if (*p != ' ')
            return false;
    return true;
}

// No word means ascending. An unknown word is reported but handled as unsorted, so the select is
// still generated.
int sort_order(const std::string &word, const char *table)
{
    if (word.empty() || nocase_compare(word.c_str(), "asc", -1) == 0)
        return DM_GEN_ASC_SORTED;
    if (nocase_compare(word.c_str(), "desc", -1) == 0)
        return DM_GEN_DESC_SORTED;
    if (nocase_compare(word.c_str(), "unsorted", -1) != 0)
        report("gensql: gen_add_to_order_list", DM_TM_ERR_ARGS,
               "Invalid sort order '" + word + "' specified in the Sort Widgets property of tableview '" +
                   (table ? table : "") + "'");
    return DM_GEN_UNSORTED;
}

// A name has one place in the sort, and a later entry takes it over at the end of the list. With
// "a asc, b asc" present, adding a descending gives "b asc, a desc"; adding it unsorted leaves "b
// asc".
void add_sort(DM_SQL_INFO *info, const std::string &name, int order)
{
    for (auto it = info->order_list.begin(); it != info->order_list.end(); ++it)
        if (it->name == name) {
            info->order_list.erase(it);
            break;
        }
    // The name is cut to 62 characters like the targets in select_list, because
    // dm_gen_build_select matches the two by name.
    if (order == DM_GEN_ASC_SORTED || order == DM_GEN_DESC_SORTED)
        info->order_list.push_back({order, name.substr(0, 62)});
}

// Returns the next word and moves the pointer behind it; at the end of the text the word is empty.
std::string word_of(const char *&p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string w;
    while (*p && *p != ' ' && *p != '\t')
        w += *p++;
    return w;
}

/* The condition of a member used in the where clause. */
int where_condition(DM_SQL_INFO *info, const std::string &alias, const char *column, const std::string &member,
                    WIDGET_REC *w, const char *op_text)
{
    std::string op = op_text;
    const char *p = skip_blanks(op.c_str());
    std::string written = p;
    bool negated = nocase_compare(p, "not", 3) == 0;
    // "word" is the operator without a leading "not" and serves for recognising it; "written"
    // keeps the "not" for the statement.
    std::string word = negated ? skip_blanks(p + 3) : written;
    if (nocase_compare(word.c_str(), "qbe", -1) == 0) {
        report(k_dtag, DM_TM_ERR_ARGS, "QBE not supported, but specified for " + member);
        return DM_BAD_ARGS;
    }
    std::string target = alias + "." + column;
    if (nocase_compare(word.c_str(), "in", -1) == 0) {
        // The "in" list takes its values from all occurrences of the field. A listing uses an
        // occurrence variable instead of numbers, so it gets one entry.
        int n = dm_tm_listing_sql() ? 1 : sm_num_occurs(widget_fldno(w));
        std::vector<std::string> names;
        for (int occ = 1; occ <= n; ++occ) {
            if (empty_field(member, occ))
                continue;
            // Numbered by the size of the list, so each child bind has a name of its own: "w0",
            // "w1" and so on. The parent's binds start with "l" and cannot clash with them.
            std::string bind = "w" + std::to_string(info->child_binds.size());
            // The occurrence is absolute here, as each entry of the list stands for a different
            // one.
            info->child_binds.push_back({member, bind, occ, 0});
            names.push_back("::" + bind);
        }
        // With no value entered there is no condition at all; the column does not restrict the
        // rows.
        if (names.empty())
            return 0;
        std::string list;
        for (const std::string &b : names)
            list += (list.empty() ? "" : ", ") + b;
        info->where_list.push_back(target + " " + written + " (" + list + ")");
        return 0;
    }
    // An occurrence of 0 or less is read as the first.
    int occ = info->occ > 0 ? info->occ : 1;
    int field = widget_fldno(w);
    // Besides the field's own null state, an empty field counts as null while the setting behind
    // gen_empty_is_null is on.
    bool null = sm_o_null(field, occ) == 1 || (gen_empty_is_null() && empty_field(member, occ));
    // A listing gets the condition even for a null value, since its text must not depend on what
    // is on the screen now.
    if (!null || dm_tm_listing_sql()) {
        std::string value = member, oper = written;
        if (nocase_compare(word.c_str(), "like%", -1) == 0) {
            // The wildcard goes into the bound value, not into the statement: "like%" becomes
            // "like ::w0" with the value "name ## '%'". bind_value later adds the subscript to the
            // field name and leaves the rest alone.
            value = member + " ## '%'";
            oper = negated ? "not like" : "like";
        } else if (nocase_compare(word.c_str(), "%like%", -1) == 0) {
            value = "'%' ## " + member + " ## '%'";
            oper = negated ? "not like" : "like";
        }
        std::string bind = "w" + std::to_string(info->child_binds.size());
        info->where_list.push_back(target + " " + oper + " ::" + bind);
        // Occurrence 0 counted relatively, so the value comes from the occurrence passed to
        // dm_gen_build_select.
        info->child_binds.push_back({value, bind, 0, 1});
        return 0;
    }
    // A null value normally drops the condition. With this property set it becomes a null test:
    // "not like" or "<>" gives "is not null", other operators give "is null".
    if (yes_nocase(w_prop(w, DM_INCLIFNULL))) {
        bool not_null = nocase_compare(written.c_str(), "not ", 4) == 0 || written.rfind("<>", 0) == 0;
        info->where_list.push_back(target + " is " + (not_null ? "not " : "") + "null");
    }
    return 0;
}

/* One relation item's two sides and its operator word. */
struct Relation {
    GenRelationSide parent, child;
    std::string op;
};

// An item reads as parent side, child side and operator word, in that order. The parent must come
// first because the cursor moves on from one side to the next.
int relation_read(const char *item, int parent_bind, int child_bind, const std::string &parent_name,
                  const std::string &name, bool server, const std::string &link_name, Relation &r)
{
    const char *p = item;
    int rc = dm_parse_relation(&p, item, parent_bind, parent_name.c_str(), &r.parent, server, false, link_name.c_str());
    GenRelationSide *failed = rc ? &r.parent : nullptr;
    if (rc == 0) {
        rc = dm_parse_relation(&p, item, child_bind, name.c_str(), &r.child, server, true, link_name.c_str());
        failed = rc ? &r.child : nullptr;
    }
    // Only a bad argument is reported here; a column that was not found has already been reported
    // by dm_parse_relation.
    if (rc == DM_BAD_ARGS) {
        report(k_tag, DM_TM_ERR_ARGS,
               std::string("Bad argument in relation '") + item + "' specified in link " + link_name + "; " +
                   failed->error + " : " + (item + failed->error_pos));
        return rc;
    }
    if (rc)
        return rc;
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p && *p != ' ' && *p != '\t' && r.op.size() < 30)
        r.op += *p++;
    return 0;
}

/* "child = parent" when the parent side is a bind, else "parent = child". */
std::string join_condition(const Relation &r)
{
    return r.parent.has_bind ? r.child.text + " = " + r.parent.text : r.parent.text + " = " + r.child.text;
}

/* The child's table joined to its parent's by the portable outer-join
   escape, which the database manager rewrites for the engine. */
int gen_add_to_select_from_outer_join(DM_SQL_INFO *info, const char *child_table,
                                      const std::string &child_name, const char *parent_table,
                                      const std::string &parent_name, const char *join_type,
                                      WIDGET_REC *link)
{
    static const char tag[] = "gensql: gen_add_to_select_from_outer_join";
    std::string parent_alias = dm_gen_get_tv_alias_text(parent_name.c_str());
    std::string child_alias = dm_gen_get_tv_alias_text(child_name.c_str());
    // Stays null when the parent is not in the from list.
    DM_GEN_TABLE *parent = nullptr;
    for (DM_GEN_TABLE &t : info->from_list)
        if (t.alias == parent_alias)
            parent = &t;
    // The first letter of the join type decides, in either case; anything else is an internal
    // error.
    const char *kind = nullptr;
    switch (join_type[0]) {
    case 'l': case 'L': kind = " left"; break;
    case 'r': case 'R': kind = " right"; break;
    case 'f': case 'F': kind = " full"; break;
    default: sm_tm_msg_emsg(tag, DM_TM_INTERNAL); return DM_TM_INTERNAL;
    }
    // A left or full join makes the child an outer side, a right join does not.
    bool outer_side = kind[1] != 'r';
    // A table that is already an outer side cannot be the parent of a further left or full join.
    // This is checked before anything is added to the from list.
    if (outer_side && parent && parent->outer_side) {
        sm_tm_msg_emsg(tag, DM_TM_OJ_ILLEGAL);
        return DM_TM_OJ_ILLEGAL;
    }
    std::string text = std::string("::{outerjoin ") + parent_table + " " + parent_alias + kind + " outer join " +
                       child_table + " " + child_alias + " on ";
    // d_select adds these binds to parent_binds in its own pass after this function, so the
    // numbers are counted in a local variable. Both passes must number the same binds alike, or
    // the markers in the join text get no value.
    int binds = static_cast<int>(info->parent_binds.size());
    std::string link_name = tm_link_name(link);
    for (int i = 0, n = tm_item_count(&link->h.extensions, DM_RELATIONS); i < n; ++i) {
        const char *item = tm_item_text(&link->h.extensions, DM_RELATIONS, i);
        Relation r;
        if (int rc = relation_read(item, binds, static_cast<int>(info->child_binds.size()), parent_name, child_name,
                                   true, link_name, r))
            return rc;
        if (r.parent.has_bind)
            ++binds;
        text += (i ? " and " : "") + join_condition(r);
    }
    text += "}";
    DM_GEN_TABLE t{child_table, child_alias};
    t.outer_join = text;
    t.has_outer = true;
    t.outer_side = outer_side ? 1 : 0;
    info->from_list.push_back(t);
    // The escape already names the parent's table. Its plain entry is turned into an outer entry
    // with empty text, which dm_gen_build_select passes over; otherwise the table would appear
    // twice in the from clause.
    for (DM_GEN_TABLE &x : info->from_list)
        if (x.alias == parent_alias && !x.has_outer) {
            x.has_outer = true; /* absorbed into the child's escape */
            x.outer_join.clear();
        }
    return 0;
}

// Adds one table view to the select: its table, its members' columns and conditions, its sort, and
// then the relations of the link leading to it. A nonzero return leaves in info what was added up
// to then. An empty or unknown name adds nothing and is no error.
int d_select(const std::string &name, WIDGET_REC *link, DM_SQL_INFO *info, bool first, bool validating)
{
    TVIEW_REC *tv = tm_tv_find(name.c_str());
    if (name.empty() || !tv)
        return 0;
    const char *table = tv_prop(tv, DM_TBLNAME);
    if (!table)
        return report(k_dtag, DM_TM_ERR_TBLNAME, "Table name not specified for tableview " + name);
    bool server = false;
    std::string link_name = link ? tm_link_name(link) : "";
    if (link) {
        if (!w_prop(link, DM_PTABLE))
            return report(k_tag, DM_TM_ERR_NO_PARENT, "No parent tableview specified in link " + link_name);
        const char *child = w_prop(link, DM_CHTABLE);
        if (!child)
            return report(k_tag, DM_TM_ERR_NO_CHILD, "No child tableview specified in link " + link_name);
        const char *type = w_prop(link, DM_LTYPE);
        // The first table view starts the statement, so its link is treated as sequential whatever
        // its type: the parent's values are bound in. For later views a missing type counts as a
        // server link.
        server = !first && (!type || nocase_compare(type, "seq", -1) != 0);
        if (server && name != child)
            return report(k_tag, DM_TM_ERR_NO_CHILD,
                          "No child tableview specified in link " + link_name + " matches table view " + name);
    }
    std::string alias = dm_gen_get_tv_alias_text(name.c_str());
    const char *join = link ? w_prop(link, DM_QTYPE) : nullptr;
    // A server link without a join type, or with "inner", is written as a plain table and a where
    // condition.
    bool outer = server && join && *join && nocase_compare(join, "inner", -1) != 0;
    if (outer) {
        std::string parent_name = w_prop(link, DM_PTABLE);
        TVIEW_REC *parent = tm_tv_find(parent_name.c_str());
        if (!parent)
            return report(k_dtag, DM_TM_ERR_NO_PARENT,
                          "No parent tableview " + parent_name + " exists as specified in link " + link_name);
        const char *parent_table = tv_prop(parent, DM_TBLNAME);
        if (!parent_table)
            return report(k_dtag, DM_TM_ERR_TBLNAME, "Table name not specified for tableview " + parent_name);
        if (int rc = gen_add_to_select_from_outer_join(info, table, name, parent_table, parent_name,
                                                       join, link))
            return rc;
    } else {
        info->from_list.push_back({table, alias});
    }
    if (yes_nocase(tv_prop(tv, DM_DISTINCT)))
        info->distinct = 1;
    // When validating, members are passed over; the select list then comes from the lookup
    // relations further down.
    for (WIDGET_REC *w = validating ? nullptr : tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        std::string member = tm_widget_label(w);
        const char *column = w_prop(w, DM_COLUMN);
        if (yes_nocase(w_prop(w, DM_INSELECT))) {
            const char *e = w_prop(w, DM_SELEXPRESSION);
            std::string expression;
            if (e && *e) {
                expression = e;
                // Aggregates and plain columns are noted separately, because only a mix of both
                // needs a group by.
                if (gen_has_aggregate(e))
                    info->has_aggregate = 1;
            } else if (column) {
                expression = alias + "." + column;
                info->has_plain_column = 1;
                // Collected for each plain column in case it is needed; dm_gen_build_select
                // decides whether the list is written.
                info->group_by.push_back(expression);
            }
            if (!expression.empty())
                info->select_list.push_back({expression, member.substr(0, 62)});
        }
        for (int i = 0, n = tm_item_count(&w->h.extensions, DM_GROUP_BY); i < n; ++i)
            info->group_by.push_back(tm_item_text(&w->h.extensions, DM_GROUP_BY, i));
        if (const char *h = w_prop(w, DM_HAVING))
            info->having.push_back(h);
        // A member may be in the where clause without being selected; its operator defaults to
        // "=".
        if (column && yes_nocase(w_prop(w, DM_INWHERE))) {
            const char *op = w_prop(w, DM_WHERE);
            if (int rc = where_condition(info, alias, column, member, w, op ? op : "="))
                return rc;
        }
    }
    // The key's sort is entered before the explicit one, so that the Sort property can override or
    // remove single columns.
    if (const char *pkey_sort = tv_prop(tv, DM_PKEYSORT)) {
        int order = sort_order(pkey_sort, table);
        for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); i < n; ++i)
            if (WIDGET_REC *w = column_widget(tv, tm_tv_prop_text(tv, DM_PKEY, i)))
                add_sort(info, tm_widget_label(w), order);
    }
    for (int i = 0, n = tm_tv_prop_count(tv, DM_SORT); i < n; ++i) {
        const char *p = tm_tv_prop_text(tv, DM_SORT, i);
        std::string field = word_of(p).substr(0, 30);
        int number = tm_field_number(field.c_str());
        SCREEN_REC *s = model().current_screen;
        WIDGET_REC *w = s && number ? screen_widget_of(s, number) : nullptr;
        // The sort is written as positions in the select list, so the field must be one that is
        // selected. A wrong entry is reported and skipped, and the others still count.
        if (!w || !yes_nocase(w_prop(w, DM_INSELECT))) {
            report(k_dtag, DM_TM_ERR_ARGS,
                   "Invalid widget '" + field + "' specified in the Sort Widgets property of tableview '" + table +
                       "'");
            continue;
        }
        add_sort(info, field, sort_order(word_of(p).substr(0, 30), table));
    }
    if (!link)
        return 0;
    std::string parent_name = w_prop(link, DM_PTABLE);
    TVIEW_REC *parent = tm_tv_find(parent_name.c_str());
    if (!parent)
        return report(k_dtag, DM_TM_ERR_NO_PARENT,
                      "No parent tableview " + parent_name + " exists as specified in link " + link_name);
    for (int i = 0, n = tm_item_count(&link->h.extensions, DM_RELATIONS); i < n; ++i) {
        const char *item = tm_item_text(&link->h.extensions, DM_RELATIONS, i);
        Relation r;
        if (int rc = relation_read(item, static_cast<int>(info->parent_binds.size()),
                                   static_cast<int>(info->child_binds.size()), parent_name, name, server, link_name,
                                   r))
            return rc;
        // A lookup fetches the child's column into the field that the parent side names.
        if (validating && nocase_compare(r.op.c_str(), "lookup", -1) == 0) {
            info->select_list.push_back({r.child.text, r.parent.bind.value.substr(0, 62)});
            continue;
        }
        // Relations with another operator put no condition into the where clause.
        if (nocase_compare(r.op.c_str(), "join", -1) != 0)
            continue;
        // An outer join already carries its conditions inside the escape; a second copy in the
        // where clause would remove the rows that the outer join is meant to keep.
        if (!outer)
            (server ? info->srv_joins : info->seq_joins).push_back(join_condition(r));
        // Done for outer joins too, since the markers in the escape text need their values.
        if (r.parent.has_bind) {
            DM_GEN_BIND b = r.parent.bind;
            // "::l0" in the statement is "l0" in the "using" list.
            b.name = r.parent.text.substr(2);
            info->parent_binds.push_back(b);
        }
    }
    // A validation without lookups just asks whether a row exists, so it selects the constant 1
    // into a scratch variable. With single_row at 0, no "occur" statement is written for it.
    if (validating && info->select_list.empty()) {
        info->select_list.push_back({"1", "@dmtmp"});
        info->single_row = 0;
    }
    return 0;
}

} // namespace

int dm_gen_d_select(const char *name, WIDGET_REC *link, DM_SQL_INFO *info, bool first, bool validating)
{
    // Checks the arguments and turns a failed allocation into a return code, so that callers need
    // not handle that exception.
    if (!info)
        return DM_TM_INTERNAL;
    try {
        return d_select(name ? name : "", link, info, first, validating);
    } catch (const std::bad_alloc &) {
        return SM_MALLOC;
    }
}

namespace {
// Collects the table view and everything reached from it over "srv" links, each parent before its
// children. That order matters: an outer join looks for its parent's entry in the from list.
void server_view(const std::string &name, WIDGET_REC *link, std::vector<std::pair<std::string, WIDGET_REC *>> &out,
                 int depth)
{
    // Thrown as an int to leave all levels at once; dm_gen_select catches it and returns it as the
    // result.
    if (depth > k_max_depth)
        throw static_cast<int>(DM_MAX_DEPTH);
    out.push_back({name, link});
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
        const char *p = w_prop(l, DM_PTABLE), *c = w_prop(l, DM_CHTABLE), *t = w_prop(l, DM_LTYPE);
        if (p && c && name == p && t && nocase_compare(t, "srv", -1) == 0)
            server_view(c, l, out, depth + 1);
    }
}

/* A bind's value written for "execute using": fields get the subscript,
   in listing mode the parent's or the own occurrence variable. */
std::string bind_value(const DM_GEN_BIND &b, int base, bool parent)
{
    // With base 3, a relative occurrence of 1 gives "[4]" and one of 0 gives "[3]". An absolute 2
    // gives "[2]" whatever the base, and an absolute 0 gives no subscript.
    std::string subscript;
    if (dm_tm_listing_sql())
        subscript = parent ? "[:@tm_pocc]" : "[:@tm_occ]";
    else if (b.relative)
        subscript = "[" + std::to_string(b.occ + base) + "]";
    else if (b.occ)
        subscript = "[" + std::to_string(b.occ) + "]";
    std::string out;
    const char *p = b.value.c_str();
    // Goes through the value token by token, as it may be an expression. With "[2]" as the
    // subscript, "name ## '%'" becomes "name[2] ## '%'".
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        std::string token;
        if (*p == '\'' || *p == '"' || *p == '`') {
            char q = *p;
            token += *p++;
            /* a doubled quote stays inside the literal, escaped as it came */
            while (*p && (*p != q || p[1] == q)) {
                if (*p == q)
                    token += *p++;
                token += *p++;
            }
            if (*p)
                token += *p++;
        } else {
            while (*p && *p != ' ')
                token += *p++;
            unsigned char c = static_cast<unsigned char>(token[0]);
            // The "##" operator and tokens starting with a digit or a sign are not fields and stay
            // as they are.
            if (token != "##" && !std::isdigit(c) && c != '+' && c != '-') {
                // A subscript already on the name is replaced, not added to.
                size_t end = token.find_first_of("[");
                token = token.substr(0, end) + subscript;
            }
        }
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}
} // namespace


// Looks for an aggregate name directly before an opening parenthesis, in either case, so a column
// merely called "count" does not match.
int gen_has_aggregate(const char *expression)
{
    std::string word;
    for (const char *p = expression; p && *p; ++p) {
        if (*p == '\'' || *p == '"') {
            // Quoted text is jumped over, so that "'sum('" is not taken for a call. An unclosed
            // quote ends the search with no.
            const char *end = std::strchr(p + 1, *p);
            if (!end)
                return 0;
            p = end;
            word.clear();
        } else if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
            // Nine characters are enough to tell a longer word from the names below, the longest
            // of which has five.
            if (word.size() < 9)
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        } else if (*p == ' ' || *p == '\t') {
            // The word survives blanks, so "sum (x)" is recognised as well.
            continue;
        } else if (*p == '(') {
            if (word == "avg" || word == "count" || word == "max" || word == "min" || word == "sum")
                return 1;
            word.clear();
        } else {
            word.clear();
        }
    }
    return 0;
}

// Builds the description of a whole server view; dm_gen_build_select turns it into statements.
// Null with a result of 0 means no name was given. After an error in a table view the description
// is still returned with the result set, so a caller must look at the result and free the
// description in both cases.
DM_SQL_INFO *dm_gen_select(const char *name, WIDGET_REC *link, int parent_occ, int occ, int *result)
{
    *result = 0;
    if (!name || !*name)
        return nullptr;
    if (link) {
        const char *child = w_prop(link, DM_CHTABLE);
        std::string link_name = tm_link_name(link);
        if (!child) {
            *result = report(k_tag, DM_TM_ERR_NO_CHILD, "No child tableview specified in link " + link_name);
            return nullptr;
        }
        // The table view must be the one the link leads to, or the relations would name columns of
        // a different table.
        if (std::strcmp(child, name) != 0) {
            *result = report(k_tag, DM_TM_ERR_NO_CHILD, "No child tableview specified in link " + link_name +
                                                            " matches table view " + name);
            return nullptr;
        }
    }
    auto *info = new (std::nothrow) DM_SQL_INFO;
    if (!info) {
        *result = SM_MALLOC;
        return nullptr;
    }
    info->occ = occ;
    info->parent_occ = parent_occ;
    try {
        std::vector<std::pair<std::string, WIDGET_REC *>> views;
        server_view(name, link, views, 0);
        // Stops at the first error. Only the entry at index 0 is marked as first, which makes its
        // link a sequential one.
        for (size_t i = 0; i < views.size() && *result == 0; ++i)
            *result = d_select(views[i].first, views[i].second, info, i == 0, false);
    } catch (int message) {
        *result = message;
    } catch (const std::bad_alloc &) {
        *result = SM_MALLOC;
    }
    return info;
}

// Describes a select that finds duplicate keys: it groups by the key columns and keeps the groups
// with more than one row, so a row fetched means a duplicate. An empty or unknown name gives null
// with a result of 0.
DM_SQL_INFO *dm_gen_check_pkey(const char *name, int *result)
{
    *result = 0;
    TVIEW_REC *tv = name && *name ? tm_tv_find(name) : nullptr;
    if (!tv)
        return nullptr;
    const char *table = tv_prop(tv, DM_TBLNAME);
    if (!table) {
        *result = report("gensql: dm_gen_check_pkey", DM_TM_ERR_TBLNAME,
                         std::string("Table name not specified for tableview ") + name);
        return nullptr;
    }
    auto *info = new (std::nothrow) DM_SQL_INFO;
    if (!info) {
        *result = SM_MALLOC;
        return nullptr;
    }
    info->select_list.push_back({"count(*)", "@dmtmp"});
    info->from_list.push_back({table, dm_gen_get_tv_alias_text(name)});
    // A having condition also makes dm_gen_build_select write the group by.
    info->having.push_back("count(*) > 1");
    for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); i < n; ++i)
        info->group_by.push_back(tm_tv_prop_text(tv, DM_PKEY, i));
    return info;
}

// Frees what dm_gen_select or dm_gen_check_pkey returned; null is allowed.
void gen_sql_info_free(DM_SQL_INFO *info) { delete info; }

// Fills "out" with statements to be run in this order: the declare, the alias list, an "occur ...
// max 1" for a single row, and the execute with its binds.
int dm_gen_build_select(DM_SQL_INFO *info, int parent_occ, int occ, const char *cursor, const char *name,
                        std::vector<std::string> &out)
{
    out.clear();
    if (!info || !cursor) {
        sm_tm_msg_error("gensql: dm_gen_build_select", DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    if (info->select_list.empty())
        return report("gensql: dm_gen_build_select", DM_TM_ERR_COL_NOT_FOUND,
                      std::string("No select columns specified, first table view ") + (name ? name : ""));
    std::string s = std::string("declare ") + cursor + " cursor for select ";
    if (info->distinct)
        s += "distinct ";
    for (size_t i = 0; i < info->select_list.size(); ++i)
        s += (i ? ", " : "") + info->select_list[i].text;
    s += " from ";
    bool separator = false;
    for (const DM_GEN_TABLE &t : info->from_list) {
        // Checked before the separator is written, so that a skipped entry leaves no stray comma.
        if (t.has_outer && t.outer_join.empty())
            continue; /* part of another entry's outer join */
        s += separator ? ", " : "";
        separator = true;
        if (t.has_outer) {
            s += t.outer_join;
            continue;
        }
        s += t.table;
        if (!t.alias.empty() && t.alias != t.table)
            s += " " + t.alias;
    }
    std::vector<std::string> groups;
    // Sequential joins, server joins and member conditions each form a group in parentheses. Two
    // joins a, b and one condition c give "where ((a) and (b)) and ((c))"; an empty list is left
    // out.
    for (const auto *list : {&info->seq_joins, &info->srv_joins, &info->where_list}) {
        if (list->empty())
            continue;
        std::string g = "(";
        for (size_t i = 0; i < list->size(); ++i)
            g += (i ? " and " : "") + std::string("(") + (*list)[i] + ")";
        groups.push_back(g + ")");
    }
    for (size_t i = 0; i < groups.size(); ++i)
        s += (i ? " and " : " where ") + groups[i];
    // Plain columns alone need no grouping, although their names were collected; a mix with
    // aggregates or a having condition does.
    bool grouped = (info->has_aggregate && info->has_plain_column) || !info->having.empty();
    if (grouped && !info->group_by.empty()) {
        s += " group by ";
        for (size_t i = 0; i < info->group_by.size(); ++i)
            s += (i ? ", " : "") + info->group_by[i];
    }
    if (!info->having.empty()) {
        s += " having (";
        for (size_t i = 0; i < info->having.size(); ++i)
            s += (i ? " and " : "") + std::string("(") + info->having[i] + ")";
        s += ")";
    }
    std::string order;
    // Each sort name is looked up among the select targets and written as its position counted
    // from 1, for example "2 desc". A name that is not selected drops out of the order by.
    for (const DM_GEN_SORT &sort : info->order_list)
        for (size_t i = 0; i < info->select_list.size(); ++i)
            if (info->select_list[i].target == sort.name) {
                order += (order.empty() ? "" : ", ") + std::to_string(i + 1) +
                         (sort.order == DM_GEN_DESC_SORTED ? " desc" : " asc");
                break;
            }
    if (!order.empty())
        s += " order by " + order;
    if (!info->suffix.empty())
        s += " " + info->suffix;
    out.push_back(s);
    std::string alias = std::string("with cursor ") + cursor + " alias ";
    // Targets are assigned to columns by position, so this list must run in the same order as the
    // select list above.
    for (size_t i = 0; i < info->select_list.size(); ++i)
        alias += (i ? ", " : "") + info->select_list[i].target;
    out.push_back(alias);
    if (info->single_row)
        out.push_back(std::string("with cursor ") + cursor + " occur " + std::to_string(parent_occ) + " max 1");
    std::string exec = std::string("with cursor ") + cursor + " execute";
    if (!info->parent_binds.empty() || !info->child_binds.empty()) {
        exec += " using ";
        bool first = true;
        // Parent binds count their relative occurrences from the parent's occurrence, child binds
        // from the table view's own.
        for (const DM_GEN_BIND &b : info->parent_binds) {
            exec += (first ? "" : ", ") + b.name + " = " + bind_value(b, parent_occ, true);
            first = false;
        }
        for (const DM_GEN_BIND &b : info->child_binds) {
            exec += (first ? "" : ", ") + b.name + " = " + bind_value(b, occ, false);
            first = false;
        }
    }
    out.push_back(exec);
    // Only the declare starts counting at column 8; the others start at 0. The statements come
    // back unchanged outside listing mode.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = gen_listing_wrap(out[i], i == 0 ? 8 : 0);
    return 0;
}

// Breaks a statement into lines for a listing, each break being a backslash, a newline and five
// blanks. A word or quoted literal is not split, so a long one may run past the width.
std::string gen_listing_wrap(const std::string &statement, int start)
{
    if (!dm_tm_listing_sql())
        return statement;
    enum { WIDTH = 80, NEAR_END = 74, SHORT_WORD = 4, INDENT = 5 };
    std::string out;
    int count = start;
    for (size_t i = 0; i < statement.size();) {
        /* a piece: one blank, or a word with its quoted literals whole */
        size_t end = i + 1;
        if (statement[i] != ' ') {
            char quote = 0;
            for (end = i; end < statement.size(); ++end) {
                char c = statement[end];
                // Blanks inside quotes do not end the piece. A doubled quote closes and reopens
                // the literal at once, which keeps it whole.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '\'' || c == '"') {
                    quote = c;
                } else if (c == ' ') {
                    break;
                }
            }
        }
        int length = static_cast<int>(end - i);
        // Near the end of a line short words still fit, longer ones move on. At column 72 a word
        // of 3 reaches 75 and stays, while one of 4 reaches 76 and wraps.
        if (count + length >= NEAR_END && (count + length >= WIDTH || length >= SHORT_WORD)) {
            out += "\\\n" + std::string(INDENT, ' ');
            count = INDENT;
        }
        out.append(statement, i, end - i);
        count += length;
        i = end;
    }
    return out;
}
