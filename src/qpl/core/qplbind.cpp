/*
 * qplbind.cpp - a value pasted into SQL text can change the statement, so
 * the plain references of sql statements (and of the dbms SQL, QUERY and
 * RUN forms), also behind a selection prefix, that stand where a value
 * goes become bind markers, and their values travel beside the text. ":+", ":=", "::" and references elsewhere
 * (table and column names, whole statements) keep their meaning, except
 * that a value pasted inside a quoted literal has its quotes doubled, so
 * that it cannot end the literal. The SQL of a cursor declaration, whose
 * values cannot travel with it, gets its values at a value's place as
 * literals.
 */
#include "qplbind.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/model/colon.h"
#include "korv/dm/dmbound.h"
#include "korv/dmdriver.h"
#include "korv/qpl/sqlbound.h"
#include "qplrec.h"

namespace {
/* Selection words of a prefix (WITH is optional before them). */
const char *const k_prefix_words[] = {"ENGINE", "CONNECTION", "CURSOR"};
/* DBMS words that run the SQL text after them. */
const char *const k_sql_words[] = {"SQL", "QUERY", "RUN"};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string upper(std::string w)
{
    for (char &c : w)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

/* The first word of a text, upper case, and where the text after it starts. */
std::string first_word(const char *text, const char **rest)
{
    const char *p = skip_blanks(text);
    const char *start = p;
    while (word_char(*p))
        ++p;
    *rest = skip_blanks(p);
    return upper(std::string(start, static_cast<size_t>(p - start)));
}

template <size_t N> bool one_of(const std::string &word, const char *const (&words)[N])
{
    return std::any_of(words, words + N, [&](const char *w) { return word == w; });
}

/* The first word after an optional selection prefix ("WITH CONNECTION c"),
   the name of which may be a reference. */
std::string word_after_prefix(const char *text)
{
    const char *rest = nullptr;
    std::string word = first_word(text, &rest);
    if (word == "WITH")
        word = first_word(rest, &rest);
    else if (!one_of(word, k_prefix_words))
        return word;
    if (!one_of(word, k_prefix_words))
        return "";
    const char *p = rest;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return first_word(p, &rest);
}

/* What the scan of the text left of a reference found. */
struct LeftScan {
    bool quoted = false;       /* the reference is inside a quoted string */
    char quote = 0;            /* that string's quote character */
    int depth = 0;             /* open parentheses */
    char last = 0;             /* last non-blank character */
    std::string word;          /* the last word when last ends one */
    bool between_and = false;  /* that word is the AND of a BETWEEN */
};

LeftScan scan_left(const char *text, size_t at)
{
    LeftScan s;
    char quote = 0;
    bool between_open = false;
    for (size_t i = 0; i < at;) {
        char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            s.last = c;
            s.word.clear();
            ++i;
            continue;
        }
        if (word_char(c)) {
            size_t start = i;
            while (i < at && word_char(text[i]))
                ++i;
            s.word = upper(std::string(text + start, i - start));
            s.last = text[i - 1];
            s.between_and = false;
            if (s.word == "BETWEEN") {
                between_open = true;
            } else if (s.word == "AND" && between_open) {
                between_open = false;
                s.between_and = true;
            }
            continue;
        }
        if (c == '(')
            ++s.depth;
        else if (c == ')' && s.depth > 0)
            --s.depth;
        if (!std::isspace(static_cast<unsigned char>(c))) {
            s.last = c;
            s.word.clear();
        }
        ++i;
    }
    s.quoted = quote != 0;
    s.quote = quote;
    return s;
}

/* Where the SQL of "DECLARE name CURSOR FOR sql" starts, after an
   optional selection prefix; npos for any other text. */
size_t cursor_sql_start(const char *text)
{
    if (word_after_prefix(text) != "DECLARE")
        return std::string::npos;
    const char *p = text;
    while (*p) {
        const char *rest = nullptr;
        std::string word = first_word(p, &rest);
        if (word.empty()) {
            p = rest == p ? p + 1 : rest;
            continue;
        }
        if (word == "CURSOR") {
            const char *after = nullptr;
            if (first_word(rest, &after) == "FOR")
                return static_cast<size_t>(after - text);
        }
        p = rest;
    }
    return std::string::npos;
}

bool number_syntax(const std::string &v)
{
    size_t i = 0, n = v.size();
    if (i < n && (v[i] == '+' || v[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(v[i])))
        ++i, ++digits;
    if (i < n && v[i] == '.')
        for (++i; i < n && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
            ++digits;
    if (!digits)
        return false;
    if (i < n && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < n && (v[i] == '+' || v[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(v[i])))
            ++i, ++exponent;
        if (!exponent)
            return false;
    }
    return i == n;
}

/* A value as an SQL literal: a number as it stands, anything else quoted. */
std::string sql_literal(const std::string &value)
{
    if (number_syntax(value))
        return value;
    std::string quoted = "'";
    for (char ch : value) {
        quoted += ch;
        if (ch == '\'')
            quoted += ch;
    }
    return quoted + "'";
}

/* What the expansion collects. */
struct Collect {
    size_t sql_from = 0;             /* references before this offset keep their meaning */
    bool literal = false;            /* values at a value's place are pasted as literals */
    bool bind = true;                /* values at a value's place become markers */
    bool escaped = false;            /* a value inside a literal was escaped */
    std::vector<std::string> values; /* bound values, last reference first */
};

/* The marker's name: the reference's own name where it has one. */
std::string marker_name(const char *text, size_t at)
{
    const char *p = text + at + 1;
    if (*p == '(')
        ++p;
    std::string name;
    while (word_char(*p) && name.size() < QPL_NAME_MAX)
        name += *p++;
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        name.insert(0, "v");
    return name;
}

bool take_value(void *data, const char *text, size_t at, int form, bool rescan, std::string &value)
{
    if (form != COLON_FORM_PLAIN || rescan)
        return false;
    auto *c = static_cast<Collect *>(data);
    if (at < c->sql_from)
        return false;
    if (LeftScan s = scan_left(text, at); s.quoted) {
        std::string doubled;
        for (char ch : value) {
            doubled += ch;
            if (ch == s.quote)
                doubled += ch;
        }
        c->escaped = c->escaped || doubled != value;
        value = doubled;
        return true;
    }
    if (!qpl_value_place(text, at))
        return false;
    if (c->literal) {
        std::string literal = sql_literal(value);
        c->escaped = c->escaped || literal != value;
        value = literal;
        return true;
    }
    if (!c->bind)
        return false;
    c->values.push_back(value);
    value = ":" + marker_name(text, at);
    return true;
}
/* The numeric kind of a bound value: 1 an integer, 2 a decimal, 0 a text
   (anything but digits with an optional sign and one decimal point). */
int numeric_kind(const char *v)
{
    const char *p = v;
    if (*p == '+' || *p == '-')
        ++p;
    if (!(*p >= '0' && *p <= '9'))
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool point = *p == '.';
    if (point)
        for (++p; *p >= '0' && *p <= '9';)
            ++p;
    return *p ? 0 : point ? 2 : 1;
}
} // namespace

bool qpl_value_place(const char *text, size_t at)
{
    if (at > 0) {
        char before = text[at - 1];
        if (word_char(before) || before == '\'' || before == '"')
            return false;
    }
    LeftScan s = scan_left(text, at);
    if (s.quoted || !s.last)
        return false;
    if (std::strchr("=<>+-*/%|(", s.last))
        return true;
    if (s.last == ',')
        return s.depth > 0;
    return s.word == "LIKE" || s.word == "BETWEEN" || s.between_and;
}

int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count)
{
    /* Declared on the selected connection's default cursor and executed
       with the values as bind records: the statement text never holds
       them, and nothing parses them. */
    std::vector<DM_BIND> binds(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = 0; i < binds.size(); ++i) {
        const char *v = values[i] ? values[i] : "";
        binds[i].literal = const_cast<char *>(v);
        binds[i].numeric = numeric_kind(v);
    }
    const DM_BIND *first = binds.empty() ? nullptr : binds.data();
    int n = static_cast<int>(binds.size());
    return kind == QPL_BOUND_DBMS ? dm_dbms_bound(text, first, n) : dm_sql_bound(text, first, n);
}

int qpl_sql_bound_run(QPL_EXEC_CTX &ctx, int *answer, std::string *pasted)
{
    QPL_STMT *st = ctx.frame->stmt;
    if (!st->colons || ctx.end_after)
        return 0;
    Collect collect;
    /* A cursor's SQL is run by a later EXECUTE, so its values cannot travel
       beside this text: they are pasted as literals. */
    if (st->kind == K_DBMS && !one_of(word_after_prefix(st->text), k_sql_words)) {
        collect.sql_from = cursor_sql_start(st->text);
        if (collect.sql_from == std::string::npos)
            return 0;
        collect.literal = true;
        collect.bind = false;
    }
    COLON_TAKE take{take_value, &collect};
    char *marked = nullptr;
    int at = 0;
    int rc = colon_expand_each(&marked, st->text, ctx.frame->field_number, ctx.frame->occurrence, st->colons,
                               st->last_colon, &at, &take);
    if (rc) {
        sm_ffree(marked);
        ctx.error_at = st->text + (at >= 0 && at <= static_cast<int>(std::strlen(st->text)) ? at : 0);
        return rc;
    }
    if (collect.values.empty() || !marked) {
        if (collect.escaped && marked)
            *pasted = skip_blanks(marked);
        sm_ffree(marked);
        return 0;
    }
    std::reverse(collect.values.begin(), collect.values.end());
    std::vector<const char *> values;
    for (const std::string &v : collect.values)
        values.push_back(v.c_str());
    int kind = st->kind == K_DBMS ? QPL_BOUND_DBMS : QPL_BOUND_SQL;
    *answer = qpl_sql_run_bound(kind, skip_blanks(marked), values.data(), static_cast<int>(values.size()));
    sm_ffree(marked);
    return 1;
}
