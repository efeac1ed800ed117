/*
 * qdblex.h - the SQL scanner: tokens, keyword table and the matcher that
 * finds the longest lexical rule at the read position.
 */
#ifndef KORV_QDBLEX_H
#define KORV_QDBLEX_H

#include <cstdint>

/* Token numbers beyond the keywords. */
enum {
    QDB_TOK_END = 0,
    QDB_TOK_COUNT_STAR = 274,
    QDB_TOK_NOT_BETWEEN = 358,
    QDB_TOK_NOT_LIKE = 359,
    QDB_TOK_NOT_IN = 360,
    QDB_TOK_INVALID = 361,
    QDB_TOK_NO_MEMORY = 362,
    QDB_TOK_BIND_NAME = 363,
    QDB_TOK_STRING = 364,
    QDB_TOK_REAL = 365,
    QDB_TOK_INTEGER = 366,
    QDB_TOK_IDENTIFIER = 367,
    QDB_TOK_NE = 368,
    QDB_TOK_LE = 369,
    QDB_TOK_GE = 370,
};

/* Lexical rules that the matcher answers (0: end of text). */
enum {
    QDB_RULE_END = 0,
    QDB_RULE_COMMENT = 1,
    QDB_RULE_SEMICOLON = 2,
    QDB_RULE_COMMA = 3,
    QDB_RULE_LPAREN = 4,
    QDB_RULE_RPAREN = 5,
    QDB_RULE_POINT = 6,
    QDB_RULE_OPERATOR = 7,
    QDB_RULE_OPERATOR_RUN = 8,
    QDB_RULE_NOT_BETWEEN = 9,
    QDB_RULE_NOT_LIKE = 10,
    QDB_RULE_NOT_IN = 11,
    QDB_RULE_COUNT_STAR = 12,
    QDB_RULE_WORD = 13,
    QDB_RULE_BIND = 14,
    QDB_RULE_INTEGER = 15,
    QDB_RULE_REAL = 16,
    QDB_RULE_QUOTE = 17,
    QDB_RULE_BLANKS = 18,
    QDB_RULE_OTHER = 19,
    /* A match that grows beyond the token buffer: an invalid token. */
    QDB_RULE_TOO_LONG = 20,
};

enum { QDB_TOKEN_LIMIT = 80, QDB_KEYWORD_COUNT = 103, QDB_OPERATOR_COUNT = 3 };

struct QDB_KEYWORD {
    const char *text;
    int token;
};

/* 103 keywords in byte order, then the three two-character operators. */
extern const QDB_KEYWORD qdb_keywords[QDB_KEYWORD_COUNT + QDB_OPERATOR_COUNT];

int qdb_keyword_lookup(const char *text, const QDB_KEYWORD *table, int rows);

void qdb_lex_reset();
/* Gives the scanner the statement text and the string-literal buffer. */
void qdb_lex_set_input(const char *text, char *literal, int literal_size);
int qdb_lex_input();
void qdb_lex_unput(int c);
int qdb_lex_wrap();
int dm_y1look();
int qdb_next_token();

#endif
