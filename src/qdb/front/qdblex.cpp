/*
 * qdblex.cpp - the SQL scanner.
 *
 * The matcher reads ahead through qdb_lex_input as a lexical automaton would,
 * finds the longest prefix that one of the lexical rules matches (the lower
 * rule wins a tie; trailing delimiters count for the length but stay in the
 * input) and pushes back what it read beyond it. Blanks and comments of any
 * length are skipped; any other match that would read more than 80
 * characters is one invalid token.
 */
#include "qdblex.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "qdbmem.h"
#include "qdbstate.h"

namespace {

QDB_LEX_STATE &lex() { return qdb_state().lex; }

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_delimiter(int c) { return is_blank(c) || (c && std::strchr("()*+,-./:;<=>", c)); }
bool is_operator(int c) { return c && std::strchr("-+*/<=>", c); }
bool is_operator_tail(int c) { return c && std::strchr("*/<=>", c); }

/* Characters read ahead for one match; one beyond the limit is enough to
 * know that a match is too long. */
constexpr int LOOK_MAX = QDB_TOKEN_LIMIT + 1;

struct Look {
    int ch[LOOK_MAX];
    int n = 0;
    bool ended = false;

    /* Character i of the match, 0 at the end of the text, -1 beyond what the
     * limit lets us read. */
    int at(int i)
    {
        while (n <= i && !ended && n < LOOK_MAX) {
            int c = qdb_lex_input();
            if (c == 0) {
                ended = true;
                break;
            }
            ch[n++] = c;
        }
        if (i < n)
            return ch[i];
        return ended ? 0 : -1;
    }
};

/* What one rule makes of the characters ahead: the length it accepts,
 * trailing delimiter included (-1: none), and how many characters its
 * automaton reads before it stops. */
struct Match {
    int accept = -1;
    int read = 0;
};

int fold(int c) { return qdb_lower(c); }

/* Matches a word case-insensitively from position p; answers the position
 * after it, or -(position of the mismatch) - 1. */
int word_at(Look &in, int p, const char *word)
{
    for (; *word; ++word, ++p)
        if (fold(in.at(p)) != *word)
            return -p - 1;
    return p;
}

Match rule_not_word(Look &in, const char *word)
{
    Match m;
    int p = word_at(in, 0, "not");
    if (p < 0)
        return {-1, -p};
    if (!is_blank(in.at(p)))
        return {-1, p + 1};
    while (is_blank(in.at(p)))
        ++p;
    int q = word_at(in, p, word);
    if (q < 0)
        return {-1, -q};
    m.read = q + 1;
    if (is_delimiter(in.at(q)))
        m.accept = q + 1;
    return m;
}

Match rule_count_star(Look &in)
{
    int p = word_at(in, 0, "count");
    if (p < 0)
        return {-1, -p};
    for (char want : {'(', '*', ')'}) {
        while (is_blank(in.at(p)))
            ++p;
        if (in.at(p) != want)
            return {-1, p + 1};
        ++p;
    }
    return {p, p};
}

/* Digits of an unsigned integer part (0, or 1-9 then digits) from p; answers
 * the position after them, or -1. */
int integer_part(Look &in, int p)
{
    if (in.at(p) == '0')
        return p + 1;
    if (in.at(p) < '1' || in.at(p) > '9')
        return -1;
    while (is_digit(in.at(p)))
        ++p;
    return p;
}

Match rule_integer(Look &in)
{
    int p = integer_part(in, 0);
    if (p < 0)
        return {};
    if (is_delimiter(in.at(p)))
        return {p + 1, p + 1};
    return {-1, p + 1};
}

Match rule_real(Look &in)
{
    int p = integer_part(in, 0);
    bool integer = p >= 0;
    if (!integer)
        p = 0;
    bool fraction = false;
    if (in.at(p) == '.' && is_digit(in.at(p + 1))) {
        p += 1;
        while (is_digit(in.at(p)))
            ++p;
        fraction = true;
    }
    if (!integer && !fraction)
        return {-1, p + 1};
    if (in.at(p) == 'e' || in.at(p) == 'E') {
        int q = p + 1;
        if (in.at(q) == '+' || in.at(q) == '-')
            ++q;
        int r = integer_part(in, q);
        if (r < 0)
            return {-1, q + 1};
        p = r;
    } else if (!fraction) {
        return {-1, p + 1};
    }
    if (is_delimiter(in.at(p)))
        return {p + 1, p + 1};
    return {-1, p + 1};
}

/* Length of the token text of a rule's match: the trailing delimiter of
 * rules 9-11, 15 and 16 is not part of it. */
int token_length(int rule, int accept)
{
    switch (rule) {
    case QDB_RULE_NOT_BETWEEN:
    case QDB_RULE_NOT_LIKE:
    case QDB_RULE_NOT_IN:
    case QDB_RULE_INTEGER:
    case QDB_RULE_REAL:
        return accept - 1;
    default:
        return accept;
    }
}

void push_back_from(Look &in, int from)
{
    for (int i = in.n - 1; i >= from; --i)
        qdb_lex_unput(in.ch[i]);
}

} // namespace

void qdb_lex_reset()
{
    QDB_LEX_STATE &s = lex();
    s.position = 0;
    s.at_end = 0;
    s.pushed = 0;
}

void qdb_lex_set_input(const char *text, char *literal, int literal_size)
{
    QDB_LEX_STATE &s = lex();
    s.text = text;
    s.literal = literal;
    s.literal_size = literal ? literal_size : 0;
}

int qdb_lex_input()
{
    QDB_LEX_STATE &s = lex();
    if (s.pushed > 0)
        return s.pushback[--s.pushed];
    if (s.at_end || !s.text)
        return 0;
    int c = static_cast<unsigned char>(s.text[s.position]);
    if (c == 0) {
        s.at_end = 1;
        return '\n';
    }
    ++s.position;
    return c;
}

void qdb_lex_unput(int c)
{
    QDB_LEX_STATE &s = lex();
    if (c != 0 && s.pushed < QDB_PUSHBACK_SIZE)
        s.pushback[s.pushed++] = c;
}

int qdb_lex_wrap()
{
    qdb_lex_reset();
    return 1;
}

int dm_y1look()
{
    QDB_LEX_STATE &s = lex();
    s.token_length = 0;
    s.token_text[0] = '\0';
    int c = qdb_lex_input();
    if (c == 0)
        return QDB_RULE_END;

    /* Blanks and comments are skipped whole, however long. */
    if (is_blank(c)) {
        while (is_blank(c = qdb_lex_input()))
            ;
        qdb_lex_unput(c);
        return QDB_RULE_BLANKS;
    }
    if (c == '-') {
        int d = qdb_lex_input();
        if (d == '-') {
            while ((c = qdb_lex_input()) != '\n' && c != 0)
                ;
            qdb_lex_unput(c);
            return QDB_RULE_COMMENT;
        }
        qdb_lex_unput(d);
    }
    qdb_lex_unput(c);

    Look in;
    Match best;
    int rule = 0;
    int read = 0;
    auto consider = [&](int r, Match m) {
        if (m.read > read)
            read = m.read;
        if (m.accept > best.accept) {
            best = m;
            rule = r;
        }
    };
    c = in.at(0);
    switch (c) {
    case ';': consider(QDB_RULE_SEMICOLON, {1, 1}); break;
    case ',': consider(QDB_RULE_COMMA, {1, 1}); break;
    case '(': consider(QDB_RULE_LPAREN, {1, 1}); break;
    case ')': consider(QDB_RULE_RPAREN, {1, 1}); break;
    case '.': consider(QDB_RULE_POINT, {1, 1}); break;
    case '\'': consider(QDB_RULE_QUOTE, {1, 1}); break;
    default: break;
    }
    if (is_operator(c)) {
        consider(QDB_RULE_OPERATOR, {1, 1});
        int p = 1;
        while (is_operator_tail(in.at(p)))
            ++p;
        consider(QDB_RULE_OPERATOR_RUN, {p >= 2 ? p : -1, p + 1});
    }
    if (is_letter(c)) {
        consider(QDB_RULE_NOT_BETWEEN, rule_not_word(in, "between"));
        consider(QDB_RULE_NOT_LIKE, rule_not_word(in, "like"));
        consider(QDB_RULE_NOT_IN, rule_not_word(in, "in"));
        consider(QDB_RULE_COUNT_STAR, rule_count_star(in));
        int p = 1;
        while (is_word(in.at(p)))
            ++p;
        consider(QDB_RULE_WORD, {p, p + 1});
    }
    if (c == ':') {
        int p = 1;
        if (is_letter(in.at(1))) {
            p = 2;
            while (is_word(in.at(p)))
                ++p;
            consider(QDB_RULE_BIND, {p, p + 1});
        } else {
            consider(QDB_RULE_BIND, {-1, 2});
        }
    }
    if (is_digit(c) || c == '.') {
        consider(QDB_RULE_INTEGER, rule_integer(in));
        consider(QDB_RULE_REAL, rule_real(in));
    }
    if (best.accept < 1)
        consider(QDB_RULE_OTHER, {1, 1});

    if (read > QDB_TOKEN_LIMIT) {
        /* The automaton's token buffer would overflow: one invalid token of
         * the first 80 characters. */
        qdb_diagnostic("Input string too long, limit 80\n");
        push_back_from(in, QDB_TOKEN_LIMIT);
        s.token_text[0] = static_cast<char>(c);
        s.token_text[1] = '\0';
        s.token_length = 1;
        return QDB_RULE_TOO_LONG;
    }
    int length = token_length(rule, best.accept);
    push_back_from(in, length);
    for (int i = 0; i < length; ++i)
        s.token_text[i] = static_cast<char>(in.ch[i]);
    s.token_text[length] = '\0';
    s.token_length = length;
    return rule;
}

namespace {

/* Reads a string literal after its opening quote into the literal buffer. */
int read_string()
{
    QDB_LEX_STATE &s = lex();
    int i = 0;
    for (;;) {
        int c = qdb_lex_input();
        if (c == 0) {
            s.value.i = '\'';
            return QDB_TOK_INVALID;
        }
        if (c == '\'') {
            int d = qdb_lex_input();
            if (d != '\'') {
                qdb_lex_unput(d);
                break;
            }
        }
        if (i + 1 >= s.literal_size)
            return QDB_TOK_INVALID;
        s.literal[i++] = static_cast<char>(c);
    }
    if (s.literal)
        s.literal[i] = '\0';
    char *copy = qdb_strdup(s.literal ? s.literal : "");
    if (!copy) {
        s.value.i = QDB_TOK_NO_MEMORY;
        return QDB_TOK_NO_MEMORY;
    }
    s.value.s = copy;
    return QDB_TOK_STRING;
}

int copied(const char *text, int token, bool lower)
{
    QDB_LEX_STATE &s = lex();
    char *copy = qdb_strdup(text);
    if (!copy) {
        s.value.i = QDB_TOK_NO_MEMORY;
        return QDB_TOK_NO_MEMORY;
    }
    if (lower)
        qdb_strlower(copy);
    s.value.s = copy;
    return token;
}

} // namespace

int qdb_next_token()
{
    QDB_LEX_STATE &s = lex();
    for (;;) {
        int rule = dm_y1look();
        const char *text = s.token_text;
        switch (rule) {
        case QDB_RULE_END:
            qdb_lex_wrap();
            return QDB_TOK_END;
        case QDB_RULE_COMMENT:
        case QDB_RULE_BLANKS:
            continue;
        case QDB_RULE_SEMICOLON:
        case QDB_RULE_COMMA:
        case QDB_RULE_LPAREN:
        case QDB_RULE_RPAREN:
        case QDB_RULE_POINT:
        case QDB_RULE_OPERATOR:
            s.value.i = static_cast<unsigned char>(text[0]);
            return s.value.i;
        case QDB_RULE_OPERATOR_RUN: {
            int token = qdb_keyword_lookup(text, qdb_keywords + QDB_KEYWORD_COUNT, QDB_OPERATOR_COUNT);
            if (!token) {
                s.value.i = 0;
                return QDB_TOK_INVALID;
            }
            s.value.i = token;
            return token;
        }
        case QDB_RULE_NOT_BETWEEN:
            s.value.i = QDB_TOK_NOT_BETWEEN;
            return QDB_TOK_NOT_BETWEEN;
        case QDB_RULE_NOT_LIKE:
            s.value.i = QDB_TOK_NOT_LIKE;
            return QDB_TOK_NOT_LIKE;
        case QDB_RULE_NOT_IN:
            s.value.i = QDB_TOK_NOT_IN;
            return QDB_TOK_NOT_IN;
        case QDB_RULE_COUNT_STAR:
            s.value.i = QDB_TOK_COUNT_STAR;
            return QDB_TOK_COUNT_STAR;
        case QDB_RULE_WORD: {
            int token = qdb_keyword_lookup(text, qdb_keywords, QDB_KEYWORD_COUNT);
            if (token) {
                s.value.i = token;
                return token;
            }
            return copied(text, QDB_TOK_IDENTIFIER, true);
        }
        case QDB_RULE_BIND:
            return copied(text + 1, QDB_TOK_BIND_NAME, false);
        case QDB_RULE_INTEGER: {
            /* Beyond the 32-bit range the value wraps. */
            uint32_t v = 0;
            for (const char *p = text; *p; ++p)
                v = v * 10u + static_cast<uint32_t>(*p - '0');
            s.value.i = static_cast<int32_t>(v);
            return QDB_TOK_INTEGER;
        }
        case QDB_RULE_REAL: {
            s.value.d = 0;
            auto r = std::from_chars(text, text + s.token_length, s.value.d);
            /* beyond a double: too large is infinite, which every use
             * refuses as out of range; too small is 0 */
            if (r.ec == std::errc::result_out_of_range) {
                const char *e = std::strpbrk(text, "eE");
                s.value.d = e && e[1] == '-' ? 0.0 : HUGE_VAL;
            }
            return QDB_TOK_REAL;
        }
        case QDB_RULE_QUOTE:
            return read_string();
        case QDB_RULE_TOO_LONG:
        case QDB_RULE_OTHER:
        default:
            s.value.i = static_cast<unsigned char>(text[0]);
            return QDB_TOK_INVALID;
        }
    }
}
