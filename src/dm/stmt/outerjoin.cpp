/*
 * outerjoin.cpp - the portable outer-join escape
 *   :{outerjoin t1 [a1] LEFT|RIGHT|FULL OUTER JOIN t2 [a2] ON c = c {and c = c}}
 * rewritten into the current engine's own syntax, piece by piece: the
 * driver may answer each piece itself (requests 87 to 94), else the piece
 * comes from the engine's templates for the join kind.
 */
#include <cstring>
#include <string>
#include <vector>

#include "dmtext.h"
#include "outerjoin.h"
#include "stmtstate.h"

namespace {
// Zero is no join kind: kind_of answers 0 for any other word and the parser tests for that.
enum { OJ_LEFT = 1, OJ_RIGHT = 2, OJ_FULL = 3 };
// Indexes into the text array of a DM_OJ_TEMPLATE. The order has to match the templates the
// engines supply, so a new entry in the middle would shift the later pieces.
enum { T_OPEN, T_JOIN, T_AFTER_SECOND, T_CLOSE, T_ON_CMP, T_WHERE_CMP, T_WHERE_TAIL };
constexpr size_t NAME_MAX = 255;

bool name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Compares without regard to case. The cast to unsigned char keeps bytes above 127 from reaching
// sm_toupper as negative numbers.
bool same_word(const std::string &a, const char *b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (sm_toupper(static_cast<unsigned char>(a[i])) != sm_toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool begins_with(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    return a.size() >= n && same_word(a.substr(0, n), b);
}

/* The words of an escape: names, and single characters otherwise. */
class Words {
  public:
    explicit Words(const std::string &text) : text_(text) {}
    // Returns the next word, or an empty string at the end of the text. The text "t1.c=d" gives
    // "t1", ".", "c", "=", "d", so blanks around dots and equal signs make no difference to the
    // parser.
    std::string next()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
        if (pos_ >= text_.size())
            return "";
        size_t start = pos_;
        if (name_char(text_[pos_])) {
            while (pos_ < text_.size() && name_char(text_[pos_]))
                ++pos_;
        } else {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // Looks ahead by reading a word and putting the position back, so the following next() returns
    // the same word.
    std::string peek()
    {
        size_t saved = pos_;
        std::string w = next();
        pos_ = saved;
        return w;
    }

  private:
    // Only a reference is held: the text must outlive the object and stay unchanged while it is
    // read.
    const std::string &text_;
    size_t pos_ = 0;
};

// Testing the first character is enough, because next() returns either a run of name characters or
// one single other character. A name may therefore start with a digit.
bool is_name(const std::string &w) { return !w.empty() && w.size() <= NAME_MAX && name_char(w[0]); }

int kind_of(const std::string &w)
{
    if (begins_with(w, "LEFT"))
        return OJ_LEFT;
    if (begins_with(w, "RIGHT"))
        return OJ_RIGHT;
    if (begins_with(w, "FULL"))
        return OJ_FULL;
    return 0;
}

/* A column: name, or table-or-alias "." name. */
bool read_column(Words &w, std::string *out)
{
    // The result is written only on success. After a failure the words read so far are gone, which
    // does no harm because the caller gives up the whole escape.
    std::string name = w.next();
    if (!is_name(name))
        return false;
    if (w.peek() == ".") {
        w.next();
        std::string second = w.next();
        if (!is_name(second))
            return false;
        name += "." + second;
    }
    *out = name;
    return true;
}

const char *text_or_empty(const char *t) { return t ? t : ""; }

// Owns the names of one escape. Descriptors lend out pointers into these strings, so nothing here
// may change once pieces are being built.
struct Parsed {
    std::string first, second, first_alias, second_alias;
    // An absent alias is told to the driver as a null pointer, which is why absence is recorded
    // apart from the text.
    bool has_first_alias = false, has_second_alias = false;
    int kind = 0;
};

/* Builds one piece, from the driver or from the template. */
class Pieces {
  public:
    explicit Pieces(const Parsed &p) : p_(p) {}
    // Must be called before the pieces of a condition are built. The pieces built after the last
    // condition still carry that condition's columns in their descriptor.
    void set_columns(const std::string &left, const std::string &right)
    {
        left_ = left;
        right_ = right;
    }
    // The template is looked up first, so a join kind the connection does not offer fails before
    // the driver is asked. The driver sees the join as it was written; only the template route
    // uses the turned descriptor.
    int build(int request, std::string *out)
    {
        DM_OJ_DESC d = descriptor();
        const DM_OJ_TEMPLATE *t = nullptr;
        DM_OJ_DESC o{};
        int rc = dm_oj_template(&d, &t, &o);
        if (rc)
            return rc;
        char *answer = nullptr;
        rc = dm_driver_request_text(request, &d, &answer);
        // Whatever code the driver fails with, the caller sees only that the outer join is
        // unsupported.
        if (rc)
            return DM_TM_OJ_UNSUPPORTED;
        // An empty answer counts as no answer and falls through to the template.
        if (answer && *answer) {
            *out = answer;
            sm_ffree(answer);
            return 0;
        }
        sm_ffree(answer);
        return from_template(request, t, o, out);
    }

  private:
    // The pointers borrow from p_, left_ and right_, so a descriptor is good only until the next
    // set_columns.
    DM_OJ_DESC descriptor() const
    {
        DM_OJ_DESC d{};
        d.first_table = p_.first.c_str();
        d.second_table = p_.second.c_str();
        d.first_alias = p_.has_first_alias ? p_.first_alias.c_str() : nullptr;
        d.second_alias = p_.has_second_alias ? p_.second_alias.c_str() : nullptr;
        d.left_column = left_.c_str();
        d.right_column = right_.c_str();
        d.kind = p_.kind;
        return d;
    }
    // Puts a piece together from template texts and names, null texts counting as empty. With an
    // empty T_OPEN, table t1 and no alias, the first piece is " t1  ": the blanks are added even
    // where nothing stands between them.
    static int from_template(int request, const DM_OJ_TEMPLATE *t, const DM_OJ_DESC &d, std::string *out)
    {
        auto add = [out](const char *s) { *out += text_or_empty(s); };
        out->clear();
        switch (request) {
        case DM_REQ_OJ_FIRST:
            add(t->text[T_OPEN]);
            *out += ' ';
            add(d.first_table);
            *out += ' ';
            add(d.first_alias);
            *out += ' ';
            return 0;
        case DM_REQ_OJ_PIECE2: add(t->text[T_JOIN]); return 0;
        case DM_REQ_OJ_PIECE3:
            *out += ' ';
            add(d.second_table);
            *out += ' ';
            add(d.second_alias);
            *out += ' ';
            add(t->text[T_AFTER_SECOND]);
            return 0;
        case DM_REQ_OJ_PIECE4:
            // A null comparison is an error, while an empty one means the engine has no ON
            // condition: the piece stays empty and add_with_and drops it.
            if (!t->text[T_ON_CMP])
                return -1;
            if (*t->text[T_ON_CMP]) {
                add(d.left_column);
                add(t->text[T_ON_CMP]);
                add(d.right_column);
            }
            return 0;
        case DM_REQ_OJ_PIECE5: add(t->text[T_CLOSE]); return 0;
        case DM_REQ_OJ_PIECE7:
            // Here null and empty mean the same, that the engine expresses nothing in the WHERE
            // clause.
            if (text_or_empty(t->text[T_WHERE_CMP])[0]) {
                add(d.left_column);
                add(t->text[T_WHERE_CMP]);
                add(d.right_column);
            }
            return 0;
        case DM_REQ_OJ_LAST: add(t->text[T_WHERE_TAIL]); return 0;
        default: return -1;
        }
    }
    const Parsed &p_;
    std::string left_, right_;
};

// Empty pieces leave no stray "and": "a = b", "" and "c = d" give "a = b and c = d".
void add_with_and(std::string *list, const std::string &piece)
{
    if (piece.empty())
        return;
    if (!list->empty())
        *list += " and ";
    *list += piece;
}
} // namespace

// Returns 0 with the template and a descriptor that fits it. *t is set only on success, but
// *oriented may be written before a failure.
int dm_oj_template(const DM_OJ_DESC *d, const DM_OJ_TEMPLATE **t, DM_OJ_DESC *oriented)
{
    DM_ENGINE *e = dm_current();
    // Without an engine or a connection the flags are 0 and the function returns below, so e is
    // not null wherever a flag is set.
    unsigned flags = e && e->cur_conn ? e->cur_conn->flags : 0;
    bool left = flags & DM_CONN_OJ_LEFT, right = flags & DM_CONN_OJ_RIGHT, full = flags & DM_CONN_OJ_FULL;
    if (!left && !right && !full)
        return DM_TM_OJ_UNSUPPORTED;
    *oriented = *d;
    const void *chosen = nullptr;
    // The direction as written is preferred; tables are swapped only if that direction is not
    // offered. FULL has no other direction and needs its own flag.
    if (d->kind == OJ_FULL && full)
        chosen = e->oj_full;
    else if ((d->kind == OJ_LEFT && left) || (d->kind == OJ_RIGHT && right))
        chosen = d->kind == OJ_LEFT ? e->oj_left : e->oj_right;
    else if ((d->kind == OJ_LEFT && right) || (d->kind == OJ_RIGHT && left)) {
        /* the other direction with the tables swapped */
        oriented->first_table = d->second_table;
        // The swap reads from d because oriented has already been partly overwritten. With only
        // RIGHT offered, t1 LEFT t2 ON a = b becomes t2 RIGHT t1 ON b = a.
        oriented->second_table = d->first_table;
        oriented->first_alias = d->second_alias;
        oriented->second_alias = d->first_alias;
        oriented->left_column = d->right_column;
        oriented->right_column = d->left_column;
        chosen = d->kind == OJ_LEFT ? e->oj_right : e->oj_left;
    } else {
        return -1;
    }
    /* a template promised by the flags but not given is the driver's fault */
    if (!chosen)
        return DM_TM_OJ_UNSUPPORTED;
    *t = static_cast<const DM_OJ_TEMPLATE *>(chosen);
    return 0;
}

// Reads the escape word by word, building the condition pieces as it goes and the table pieces at
// the end. Both output strings are written only on success. The tables list may already hold the
// first table when the second is refused, so a caller has to drop it on failure.
int dm_outer_join_parse(const std::string &body, std::vector<std::string> &tables, std::string *from_part,
                        std::string *where_part)
{
    Words w(body);
    Parsed p;
    p.first = w.next();
    if (!is_name(p.first))
        return DM_OUTER_JOIN_SYNTAX;
    // The word after the first table is either the join kind or an alias followed by the kind.
    std::string word = w.next();
    p.kind = kind_of(word);
    if (!p.kind) {
        if (!is_name(word))
            return DM_OUTER_JOIN_SYNTAX;
        p.first_alias = word;
        p.has_first_alias = true;
        p.kind = kind_of(w.next());
        if (!p.kind)
            return DM_OUTER_JOIN_SYNTAX;
    }
    // The order of the two tests matters: each one consumes a word.
    if (!same_word(w.next(), "OUTER") || !same_word(w.next(), "JOIN"))
        return DM_OUTER_JOIN_SYNTAX;
    p.second = w.next();
    if (!is_name(p.second))
        return DM_OUTER_JOIN_SYNTAX;
    word = w.next();
    if (!same_word(word, "ON")) {
        if (!is_name(word))
            return DM_OUTER_JOIN_SYNTAX;
        p.second_alias = word;
        p.has_second_alias = true;
        if (!same_word(w.next(), "ON"))
            return DM_OUTER_JOIN_SYNTAX;
    }
    // Pieces keeps a reference to p, whose names and aliases are complete at this point.
    Pieces pieces(p);
    std::string on_list, where_list;
    // One round for each comparison. The pieces for ON and for WHERE are both requested, and the
    // engine leaves empty what it does not use.
    for (;;) {
        std::string left, right;
        if (!read_column(w, &left) || w.next() != "=" || !read_column(w, &right))
            return DM_OUTER_JOIN_SYNTAX;
        pieces.set_columns(left, right);
        std::string on, cmp, tail;
        int rc = pieces.build(DM_REQ_OJ_PIECE4, &on);
        if (!rc)
            rc = pieces.build(DM_REQ_OJ_PIECE7, &cmp);
        if (!rc)
            rc = pieces.build(DM_REQ_OJ_LAST, &tail);
        if (rc)
            return rc;
        add_with_and(&on_list, on);
        add_with_and(&where_list, cmp + tail);
        word = w.next();
        if (same_word(word, "and"))
            continue;
        // The rewrite appends the closing brace to the body; a body that simply ends is accepted
        // too.
        if (word.empty() || word == "}")
            break;
        return DM_OUTER_JOIN_SYNTAX;
    }
    // These pieces are requested once for each escape, in the order first, second, join, close.
    // The text below puts the join between the two tables.
    std::string open, second, join, close;
    int rc = pieces.build(DM_REQ_OJ_FIRST, &open);
    if (!rc)
        rc = pieces.build(DM_REQ_OJ_PIECE3, &second);
    if (!rc)
        rc = pieces.build(DM_REQ_OJ_PIECE2, &join);
    if (!rc)
        rc = pieces.build(DM_REQ_OJ_PIECE5, &close);
    if (rc)
        return rc;
    // Whole pieces are compared, not bare names, so from a template t1 a and t1 b count as
    // different tables. The list also covers earlier escapes of the same statement.
    for (const std::string *named : {&open, &second}) {
        for (const std::string &t : tables)
            if (t == *named)
                return DM_OUTER_JOIN_MULTIPLE_TABLE;
        tables.push_back(*named);
    }
    *from_part = open + join + second + on_list + close;
    *where_part = where_list;
    return 0;
}

// Scans words outside quotes and brackets. For " where x = 1 order by a" the condition starts at
// 6, right behind the keyword, and the clause ends at 13, where "order" begins.
void dm_sql_where_locate(const std::string &text, size_t *after_where, size_t *clause_end)
{
    DM_ENGINE *e = dm_current();
    const char *quotes = e && e->quote_chars ? e->quote_chars : "'\"";
    size_t where = std::string::npos;
    int depth = 0;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            // An unmatched bracket closes the subquery the text lies in, and the clause ends with
            // it.
            if (depth == 0)
                break;
            --depth;
            ++i;
            continue;
        }
        if (std::strchr(quotes, c)) {
            // The engine's escape character hides the next character, so an escaped quote does not
            // end the literal.
            for (++i; i < n && text[i] != c; ++i)
                if (e && e->quote_char && text[i] == e->quote_char && i + 1 < n)
                    ++i;
            // For an unclosed literal this leaves i one past the end, which is why the clause end
            // is limited to n below.
            ++i;
            continue;
        }
        size_t start = i;
        while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r' && text[i] != '(' &&
               text[i] != ')' && !std::strchr(quotes, text[i]))
            ++i;
        std::string word = text.substr(start, i - start);
        if (depth == 0) {
            std::string rest = text.substr(start);
            std::string squeezed;
            // Tabs and line breaks are dropped from the next 16 characters, so "order \nby" still
            // matches.
            for (char r : rest.substr(0, 16))
                if (r != '\t' && r != '\n' && r != '\r')
                    squeezed += r;
            if (begins_with(squeezed, "group by") || begins_with(squeezed, "order by") || same_word(word, "having")) {
                // The word has been passed already; going back keeps the keyword outside the
                // clause.
                i = start;
                break;
            }
            if (same_word(word, "where") && where == std::string::npos)
                where = i;
        }
    }
    *clause_end = i > n ? n : i;
    *after_where = where == std::string::npos ? *clause_end : where;
}

// Works on a copy and stores it only at the end, which keeps the text intact on failure. Literals
// are skipped, so an escape inside quotes stays as it is.
int dm_outer_join_rewrite(std::string *text)
{
    DM_ENGINE *e = dm_current();
    const char *quotes = e && e->quote_chars ? e->quote_chars : "'\"";
    char escape = e ? e->quote_char : '\0';
    std::string s = *text;
    std::vector<std::string> tables;
    size_t i = 0;
    size_t open = std::string::npos;
    bool changed = false;
    while (i < s.size()) {
        char c = s[i];
        // The test of c is needed because strchr also finds the terminating null, which would make
        // a zero byte look like a quote.
        if (std::strchr(quotes, c) && c) {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (escape && s[i] == escape && i + 1 < s.size())
                    ++i;
            ++i;
            continue;
        }
        if (escape && c == escape && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        // Remembers where the escape opens. A further opening before the closing brace replaces
        // the earlier one.
        if (c == ':' && i + 1 < s.size() && s[i + 1] == '{') {
            open = i;
            i += 2;
            continue;
        }
        if (c != '}' || open == std::string::npos) {
            ++i;
            continue;
        }
        std::string body = s.substr(open + 2, i - open - 2);
        // Nine characters for the word and one for the blank. Escapes of other kinds stay in the
        // text untouched.
        if (body.size() < 10 || !same_word(body.substr(0, 9), "outerjoin") || body[9] != ' ') {
            open = std::string::npos;
            ++i;
            continue;
        }
        std::string from, where;
        int rc = dm_outer_join_parse(body.substr(10) + "}", tables, &from, &where);
        if (rc)
            return rc;
        std::string before = s.substr(0, open), after = s.substr(i + 1);
        // Only the text behind the escape is searched, since WHERE follows FROM.
        if (!where.empty()) {
            size_t cond = 0, end = 0;
            dm_sql_where_locate(after, &cond, &end);
            if (cond < end) {
                std::string condition = after.substr(cond, end - cond);
                size_t last = condition.find_last_not_of(" \t\r\n");
                condition.resize(last == std::string::npos ? 0 : last + 1);
                // The brackets keep an "or" in the user's condition from escaping the join
                // condition: " where x = 1 or y = 2" with the addition "a = b" becomes " where a =
                // b and (x = 1 or y = 2) ".
                after = after.substr(0, cond) + " " + where + " and (" + dm_skip_space(condition.c_str()) + ") " +
                        after.substr(end);
            } else {
                // Without a WHERE clause a new one goes in front of GROUP BY, ORDER BY, HAVING or
                // the closing bracket.
                after = after.substr(0, end) + " where " + where + " " + after.substr(end);
            }
        }
        s = before + from + after;
        // Scanning goes on behind the replacement, so generated FROM text is not read again. A
        // later escape finds the WHERE clause added here and extends it.
        i = before.size() + from.size();
        open = std::string::npos;
        changed = true;
    }
    // An opening that never met its closing brace is a syntax error, whatever kind of escape it
    // was.
    if (open != std::string::npos)
        return DM_OUTER_JOIN_SYNTAX;
    if (changed)
        *text = s;
    return 0;
}
