/*
 * gensql.cpp - the select of a table view, derived from the screen: the
 * server view's tables joined in one statement, the members' columns, the
 * conditions of members used in the where clause, the sort, and the
 * parent's values bound in for a sequential link.
 */
#include "gensql.h"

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
constexpr int k_max_depth = 80;
const char k_tag[] = "gensql: dm_gen_select";
const char k_dtag[] = "gensql: dm_gen_d_select";

bool yes_nocase(const char *v) { return v && nocase_compare(v, "y", -1) == 0; }

const char *tv_prop(TVIEW_REC *tv, int number) { return tm_tv_prop_text(tv, number, 0); }
const char *w_prop(WIDGET_REC *w, int number) { return tm_item_text(&w->h.extensions, number, 0); }

int report(const char *tag, int code, const std::string &text)
{
    sm_tm_command_msgset(tag, code, TM_EMSG, text.c_str());
    return code;
}

} // namespace

/* The member of a table view that supplies a column. */
WIDGET_REC *gen_tv_column_widget(TVIEW_REC *tv, const char *column)
{
    WIDGET_REC *last = nullptr;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        const char *c = w_prop(w, DM_COLUMN);
        if (!c || std::strcmp(c, column) != 0)
            continue;
        if (yes_nocase(w_prop(w, DM_INSELECT)))
            return w;
        last = w;
    }
    return last;
}

namespace {
WIDGET_REC *column_widget(TVIEW_REC *tv, const char *column) { return gen_tv_column_widget(tv, column); }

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

void add_sort(DM_SQL_INFO *info, const std::string &name, int order)
{
    for (auto it = info->order_list.begin(); it != info->order_list.end(); ++it)
        if (it->name == name) {
            info->order_list.erase(it);
            break;
        }
    if (order == DM_GEN_ASC_SORTED || order == DM_GEN_DESC_SORTED)
        info->order_list.push_back({order, name.substr(0, 62)});
}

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
    std::string word = negated ? skip_blanks(p + 3) : written;
    if (nocase_compare(word.c_str(), "qbe", -1) == 0) {
        report(k_dtag, DM_TM_ERR_ARGS, "QBE not supported, but specified for " + member);
        return DM_BAD_ARGS;
    }
    std::string target = alias + "." + column;
    if (nocase_compare(word.c_str(), "in", -1) == 0) {
        int n = tm_state().listing_hook ? 1 : sm_num_occurs(widget_fldno(w));
        std::vector<std::string> names;
        for (int occ = 1; occ <= n; ++occ) {
            if (empty_field(member, occ))
                continue;
            std::string bind = "w" + std::to_string(info->child_binds.size());
            info->child_binds.push_back({member, bind, occ, 0});
            names.push_back("::" + bind);
        }
        if (names.empty())
            return 0;
        std::string list;
        for (const std::string &b : names)
            list += (list.empty() ? "" : ", ") + b;
        info->where_list.push_back(target + " " + written + " (" + list + ")");
        return 0;
    }
    int occ = info->occ > 0 ? info->occ : 1;
    if (!empty_field(member, occ) || tm_state().listing_hook) {
        std::string value = member, oper = written;
        if (nocase_compare(word.c_str(), "like%", -1) == 0) {
            value = member + " ## '%'";
            oper = negated ? "not like" : "like";
        } else if (nocase_compare(word.c_str(), "%like%", -1) == 0) {
            value = "'%' ## " + member + " ## '%'";
            oper = negated ? "not like" : "like";
        }
        std::string bind = "w" + std::to_string(info->child_binds.size());
        info->where_list.push_back(target + " " + oper + " ::" + bind);
        info->child_binds.push_back({value, bind, 0, 1});
        return 0;
    }
    if (yes_nocase(w_prop(w, DM_INCLIFNULL))) {
        bool not_null = nocase_compare(written.c_str(), "not ", 4) == 0 || written.rfind("<>", 0) == 0;
        info->where_list.push_back(target + " is " + (not_null ? "not " : "") + "null");
    }
    return 0;
}

/* One side of a relation: a literal or number as written, "::field" as a
   bind of that field, a column of the parent or of the table view. */
struct Side {
    std::string text;
    bool bind = false;
    std::string value; /* the bound field */
};

Side relation_side(DM_SQL_INFO *info, const std::string &word, TVIEW_REC *tv, const std::string &tv_name, bool parent,
                   bool server)
{
    Side s;
    unsigned char c = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
    if (c == '\'' || c == '"' || c == '`' || std::isdigit(c) || c == '-' || c == '+') {
        s.text = word;
        return s;
    }
    std::string alias = dm_gen_get_tv_alias_text(tv_name.c_str());
    if (word.rfind("::", 0) == 0 || (parent && !server)) {
        std::string field = word.rfind("::", 0) == 0 ? word.substr(2) : word;
        if (word.rfind("::", 0) != 0) {
            WIDGET_REC *w = tv ? column_widget(tv, word.c_str()) : nullptr;
            if (!w) {
                s.text.clear();
                return s;
            }
            field = tm_widget_label(w);
        }
        s.bind = true;
        s.value = field;
        s.text = "::l" + std::to_string(info->parent_binds.size());
        return s;
    }
    s.text = alias + "." + word;
    return s;
}

int d_select(const std::string &name, WIDGET_REC *link, DM_SQL_INFO *info, bool first)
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
        server = !first && (!type || nocase_compare(type, "seq", -1) != 0);
        if (server && name != child)
            return report(k_tag, DM_TM_ERR_NO_CHILD,
                          "No child tableview specified in link " + link_name + " matches table view " + name);
        const char *join = w_prop(link, DM_QTYPE);
        if (server && join && nocase_compare(join, "inner", -1) != 0)
            return report(k_dtag, DM_TM_ERR_OUTER_JOIN_TYPE,
                          "Outer joins are not generated yet: link " + link_name);
    }
    std::string alias = dm_gen_get_tv_alias_text(name.c_str());
    info->from_list.push_back({table, alias});
    if (yes_nocase(tv_prop(tv, DM_DISTINCT)))
        info->distinct = 1;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        std::string member = tm_widget_label(w);
        const char *column = w_prop(w, DM_COLUMN);
        if (yes_nocase(w_prop(w, DM_INSELECT))) {
            const char *e = w_prop(w, DM_SELEXPRESSION);
            std::string expression;
            if (e && *e) {
                expression = e;
                if (gen_has_aggregate(e))
                    info->has_aggregate = 1;
            } else if (column) {
                expression = alias + "." + column;
                info->has_plain_column = 1;
                info->group_by.push_back(expression);
            }
            if (!expression.empty())
                info->select_list.push_back({expression, member.substr(0, 62)});
        }
        for (int i = 0, n = tm_item_count(&w->h.extensions, DM_GROUP_BY); i < n; ++i)
            info->group_by.push_back(tm_item_text(&w->h.extensions, DM_GROUP_BY, i));
        if (const char *h = w_prop(w, DM_HAVING))
            info->having.push_back(h);
        if (column && yes_nocase(w_prop(w, DM_INWHERE))) {
            const char *op = w_prop(w, DM_WHERE);
            if (int rc = where_condition(info, alias, column, member, w, op ? op : "="))
                return rc;
        }
    }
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
        std::string value, child, op;
        if (tm_relation_parse(item, value, child, op) != 0) {
            report(k_tag, DM_TM_ERR_ARGS,
                   std::string("Bad argument in relation '") + item + "' specified in link " + link_name);
            return DM_BAD_ARGS;
        }
        if (nocase_compare(op.c_str(), "join", -1) != 0)
            continue;
        Side ps = relation_side(info, value, parent, parent_name, true, server);
        Side cs = relation_side(info, child, tv, name, false, server);
        if (ps.text.empty()) {
            report(k_tag, DM_TM_ERR_COL_NOT_FOUND,
                   "Column " + value + " not found in tableview " + parent_name + " specified in link " + link_name);
            return DM_TM_ERR_COL_NOT_FOUND;
        }
        std::string condition = ps.bind ? cs.text + " = " + ps.text : ps.text + " = " + cs.text;
        (server ? info->srv_joins : info->seq_joins).push_back(condition);
        if (ps.bind)
            info->parent_binds.push_back({ps.value, ps.text.substr(2), 0, 1});
    }
    return 0;
}

void server_view(const std::string &name, WIDGET_REC *link, std::vector<std::pair<std::string, WIDGET_REC *>> &out,
                 int depth)
{
    if (depth > k_max_depth)
        throw static_cast<int>(DM_MAX_DEPTH);
    out.push_back({name, link});
    for (WIDGET_REC *l = tm_link_first_on(nullptr); l; l = tm_link_next(l)) {
        const char *p = w_prop(l, DM_PTABLE), *c = w_prop(l, DM_CHTABLE), *t = w_prop(l, DM_LTYPE);
        if (p && c && name == p && t && nocase_compare(t, "srv", -1) == 0)
            server_view(c, l, out, depth + 1);
    }
}

/* A bind's value written for "execute using": fields get the subscript. */
std::string bind_value(const DM_GEN_BIND &b, int base)
{
    std::string subscript;
    if (b.relative)
        subscript = "[" + std::to_string(b.occ + base) + "]";
    else if (b.occ)
        subscript = "[" + std::to_string(b.occ) + "]";
    std::string out;
    const char *p = b.value.c_str();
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
            if (token != "##" && !std::isdigit(c) && c != '+' && c != '-') {
                size_t end = token.find_first_of("[");
                token = token.substr(0, end) + subscript;
            }
        }
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}
} // namespace

std::string dm_gen_get_tv_alias_text(const char *name)
{
    if (!name)
        return "";
    const char *dot = std::strrchr(name, '.');
    return dot ? dot + 1 : name;
}

int gen_has_aggregate(const char *expression)
{
    std::string word;
    for (const char *p = expression; p && *p; ++p) {
        if (*p == '\'' || *p == '"') {
            const char *end = std::strchr(p + 1, *p);
            if (!end)
                return 0;
            p = end;
            word.clear();
        } else if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
            if (word.size() < 9)
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        } else if (*p == ' ' || *p == '\t') {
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
        for (size_t i = 0; i < views.size() && *result == 0; ++i)
            *result = d_select(views[i].first, views[i].second, info, i == 0);
    } catch (int message) {
        *result = message;
    } catch (const std::bad_alloc &) {
        *result = SM_MALLOC;
    }
    return info;
}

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
    info->having.push_back("count(*) > 1");
    for (int i = 0, n = tm_tv_prop_count(tv, DM_PKEY); i < n; ++i)
        info->group_by.push_back(tm_tv_prop_text(tv, DM_PKEY, i));
    return info;
}

void gen_sql_info_free(DM_SQL_INFO *info) { delete info; }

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
    for (size_t i = 0; i < info->from_list.size(); ++i) {
        const DM_GEN_TABLE &t = info->from_list[i];
        s += (i ? ", " : "") + t.table;
        if (!t.alias.empty() && t.alias != t.table)
            s += " " + t.alias;
    }
    std::vector<std::string> groups;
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
    for (size_t i = 0; i < info->select_list.size(); ++i)
        alias += (i ? ", " : "") + info->select_list[i].target;
    out.push_back(alias);
    if (info->single_row)
        out.push_back(std::string("with cursor ") + cursor + " occur " + std::to_string(parent_occ) + " max 1");
    std::string exec = std::string("with cursor ") + cursor + " execute";
    if (!info->parent_binds.empty() || !info->child_binds.empty()) {
        exec += " using ";
        bool first = true;
        for (const DM_GEN_BIND &b : info->parent_binds) {
            exec += (first ? "" : ", ") + b.name + " = " + bind_value(b, parent_occ);
            first = false;
        }
        for (const DM_GEN_BIND &b : info->child_binds) {
            exec += (first ? "" : ", ") + b.name + " = " + bind_value(b, occ);
            first = false;
        }
    }
    out.push_back(exec);
    return 0;
}
