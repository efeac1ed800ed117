/*
 * genrelation.cpp - one side of a link's relation item, as the select
 * generator reads it: a literal (quoted, or a word starting with a digit)
 * taken as written, a "::" field reference with an optional occurrence
 * ("[2]" absolute, "[+1]" / "[-1]" / "[0]" from the base occurrence), or a
 * column of the side's table view. Values that come from the screen become
 * binds ("::l%d"), never text of the statement.
 */
#include "genrelation.h"

#include <cctype>
#include <cstring>

#include "korv/dmdriver.h"
#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// Longest field or column name accepted in a relation item.
constexpr int k_name_max = 31;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool quote(char c) { return c == '\'' || c == '"' || c == '`'; }
// The end of the text closes an element just as a blank does.
bool ends_side(char c) { return !c || blank(c); }

const char *skip_space(const char *p)
{
    while (blank(*p))
        ++p;
    return p;
}

/* A quoted literal with its quotes; a doubled quote stays inside it. */
bool read_quoted(const char **cursor, std::string *out)
{
    const char *p = *cursor;
    char q = *p++;
    while (*p) {
        if (*p == q) {
            // A quote followed by the same quote belongs to the literal, so both are stepped over;
            // a lone one ends it.
            if (p[1] != q)
                break;
            ++p;
        }
        ++p;
    }
    // The closing quote is missing; the cursor and the output stay untouched.
    if (*p != q)
        return false;
    out->assign(*cursor, p + 1);
    *cursor = p + 1;
    return true;
}

// Takes everything up to the next blank and leaves the cursor on it. Leading blanks are not
// skipped, so on a blank the word is empty.
std::string word_at(const char **cursor)
{
    const char *p = *cursor;
    while (*p && !blank(*p))
        ++p;
    std::string w(*cursor, p);
    *cursor = p;
    return w;
}

/* The column of the parent's own link that supplies `column`: its copied
   constant, or the before-image of the field the parent took it from. */
int gen_parent_link_column(DM_GEN_BIND *bind, const char *column)
{
    TM_TV_INFO *v = tm_cur_tv_info();
    TM_TV_INFO *parent = v ? v->parent : nullptr;
    if (!parent)
        return -1;
    // Key columns are searched before insert columns, so a column found in both is taken from the
    // key list.
    for (TM_COLUMN *list : {parent->key_cols, parent->insert_cols}) {
        for (TM_COLUMN *c = list; c; c = c->next) {
            if (!(c->col_flags & TMC_LINKED) || !c->column || std::strcmp(c->column, column) != 0)
                continue;
            if (c->col_flags & TMC_TEXT) {
                bind->value = c->link_value ? c->link_value : "";
            } else {
                // Without a field there is no before-image to name, and the search ends here
                // instead of trying further columns.
                if (!c->widget || !*c->widget)
                    return -1;
                bind->value = std::string("@bi(") + c->widget + ")";
            }
            // Occurrence 0 counted relatively means the base occurrence itself, which is added
            // when the bind is written.
            bind->occ = 0;
            bind->relative = 1;
            return 0;
        }
    }
    return -1;
}

// Stores the reason and returns the code in one step. The message itself is put together by
// relation_read, which knows the whole item and uses error_pos to quote its failing part.
int fail(GenRelationSide *out, const char *text)
{
    out->error = text;
    return DM_BAD_ARGS;
}
} // namespace

// "a.b.t" gives "t"; a name without a dot is its own alias, and null gives an empty text.
std::string dm_gen_get_tv_alias_text(const char *name)
{
    if (!name)
        return "";
    const char *dot = std::strrchr(name, '.');
    return dot ? dot + 1 : name;
}

/* The member of a table view that supplies a column. */
WIDGET_REC *gen_tv_column_widget(TVIEW_REC *tv, const char *column)
{
    // Several members may name the same column. The first one used in the select wins; failing
    // that, the last match is returned.
    WIDGET_REC *last = nullptr;
    for (WIDGET_REC *w = tm_tv_first_member(tv); w; w = tm_tv_next_member(w)) {
        const char *c = tm_item_text(&w->h.extensions, DM_COLUMN, 0);
        if (!c || std::strcmp(c, column) != 0)
            continue;
        const char *selected = tm_item_text(&w->h.extensions, DM_INSELECT, 0);
        if (selected && nocase_compare(selected, "y", -1) == 0)
            return w;
        last = w;
    }
    return last;
}

int gen_parse_field_ref(const char **cursor, std::string *name, int *occ, int *relative, std::string *error)
{
    const char *start = *cursor, *p = start;
    // "#" with digits refers to a field by number. A "#" without digits sets p back to the start,
    // which the length test below rejects.
    if (*p == '#') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start + 1)
            p = start;
    } else {
        while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '$' || *p == '@'))
            ++p;
    }
    if (p == start || p - start > k_name_max) {
        *error = "error parsing field name";
        return DM_BAD_ARGS;
    }
    name->assign(start, p);
    *occ = 0;
    *relative = 0;
    /* an occurrence belongs right behind the name */
    const char *after = p;
    // Looks past blanks for a bracket, so "name [2]" is refused instead of being read as a name
    // followed by another element.
    while (blank(*after))
        ++after;
    if (after != p && *after == '[') {
        *error = "unexpected text";
        *cursor = start;
        return DM_BAD_ARGS;
    }
    if (*p == '[') {
        ++p;
        // "[2]" gives occ 2 and relative 0, "[+1]" gives 1 and 1, "[-1]" gives -1 and 1, and "[0]"
        // gives 0 and 1.
        bool sign = *p == '+' || *p == '-';
        bool negative = *p == '-';
        if (sign)
            ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            *error = "field occurrence not an integer";
            return DM_BAD_ARGS;
        }
        long n = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            // Further digits are read but not added once n reaches 100000000. The largest result
            // is 999999999, which fits an int with either sign.
            if (n < 100000000)
                n = n * 10 + (*p - '0');
            ++p;
        }
        if (*p != ']') {
            *error = "missing closing ] from field occurrence";
            return DM_BAD_ARGS;
        }
        ++p;
        *occ = static_cast<int>(negative ? -n : n);
        *relative = sign || n == 0;
    }
    // Text directly behind the reference, as in "name[2]x", is an error, and the cursor goes back
    // to the start of the name.
    if (!ends_side(*p)) {
        *error = "unexpected text";
        *cursor = start;
        return DM_BAD_ARGS;
    }
    *cursor = p;
    return 0;
}

// Uses the same readers as dm_parse_relation but drops the result and reports nothing. It is
// lenient where that function fails, so a caller can still step over a bad element.
void gen_skip_relation_element(const char **cursor)
{
    const char *p = skip_space(*cursor);
    const char *start = p;
    bool read = false;
    if (quote(*p)) {
        std::string lit;
        read = read_quoted(&p, &lit);
    } else if (p[0] == ':' && p[1] == ':') {
        std::string name, error;
        int occ = 0, relative = 0;
        p += 2;
        read = gen_parse_field_ref(&p, &name, &occ, &relative, &error) == 0;
    } else if (*p) {
        std::string w = word_at(&p);
        read = std::isdigit(static_cast<unsigned char>(w[0])) || w.size() <= static_cast<size_t>(k_name_max);
    }
    // An unreadable element is skipped up to the next blank. With an unclosed quote there is no
    // telling where it ends, so the rest of the item is taken.
    if (!read) {
        p = start;
        if (quote(*p))
            p += std::strlen(p);
        else
            word_at(&p);
    }
    *cursor = p;
}

int dm_parse_relation(const char **cursor, const char *item, int bind_number, const char *tv_name,
                      GenRelationSide *out, bool server, bool child_side, const char *link_name)
{
    *out = GenRelationSide{};
    const char *p = skip_space(*cursor);
    // Measured from the start of the item, after the leading blanks, so that the message can quote
    // the text from there.
    out->error_pos = static_cast<int>(p - item);
    // Number 0 gives "::l0". The text is used just when the side turns out to bind a value;
    // d_select later drops the two colons to get the bind's name.
    std::string bind_text = "::l" + std::to_string(bind_number);
    if (quote(*p) || std::isdigit(static_cast<unsigned char>(*p))) {
        if (child_side)
            return fail(out, "literal not permitted on the child side of a link");
        std::string literal;
        if (quote(*p) ? !read_quoted(&p, &literal) : (literal = word_at(&p)).empty())
            return fail(out, "error parsing literal");
        if (!ends_side(*p))
            return fail(out, "error parsing literal");
        out->has_bind = true;
        out->bind.value = literal;
        out->text = bind_text;
        *cursor = p;
        return 0;
    }
    if (*p == ':') {
        if (p[1] != ':')
            return fail(out, "two colons required, not just one");
        if (child_side)
            return fail(out, "field reference not permitted on the child side of a link");
        p += 2;
        std::string name, error;
        int occ = 0, relative = 0;
        if (gen_parse_field_ref(&p, &name, &occ, &relative, &error) != 0)
            return fail(out, error.c_str());
        if (relative && server)
            return fail(out, "relative field reference not permitted for server link");
        out->has_bind = true;
        out->bind.value = name;
        out->bind.occ = occ;
        out->bind.relative = relative;
        out->text = bind_text;
        *cursor = p;
        return 0;
    }
    std::string column = word_at(&p);
    if (column.empty() || column.size() > static_cast<size_t>(k_name_max))
        return fail(out, "error parsing column name");
    *cursor = p;
    // Only the parent side of a sequential link is taken from the screen, because the parent's
    // table is not part of that select. A server link has both tables in one statement and can
    // name the column directly.
    if (!server && !child_side) {
        TVIEW_REC *tv = tm_tv_find(tv_name);
        // The parent's member for the column comes first; without one, the value is looked for in
        // the parent's own link.
        if (WIDGET_REC *w = tv ? gen_tv_column_widget(tv, column.c_str()) : nullptr) {
            out->bind.value = tm_widget_label(w);
            out->bind.relative = 1;
        } else if (gen_parent_link_column(&out->bind, column.c_str()) != 0) {
            std::string text = "Column " + column + " not found in tableview " + (tv_name ? tv_name : "") +
                               " specified in link " + (link_name ? link_name : "");
            // Reported here with its own return code, so that relation_read passes the code on
            // without a second message.
            sm_tm_command_msgset("gensql: dm_parse_relation", DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text.c_str());
            return DM_TM_COL_NOT_FOUND;
        }
        out->has_bind = true;
        out->text = bind_text;
        return 0;
    }
    // A table view "x.orders" and column "id" give "orders.id", matching the alias used in the
    // from list.
    out->text = dm_gen_get_tv_alias_text(tv_name) + "." + column;
    return 0;
}
