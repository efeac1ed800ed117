/*
 * optable.cpp - the operator table of the calculator, its start-up check,
 * the lexer's first-character map and the token search.
 */
#include <cstdio>
#include <cstring>

#include "calcstate.h"
#include "korv/foundation.h"
#include "korv/emsg.h"
#include "korv/foundation/osexit.h"

namespace {
// Tokens are recognised in two steps: the first character picks a starting row through a 256-entry
// map, then calc_token_find scans on from there for the row that fits the text and the parser's
// state. The parser is waiting either for an operand or for an operator, so one character can have
// a row for each. calc_init checks that the row numbers agree with the table positions and builds
// the map in the shared CalcState; a search that comes earlier runs it first. The parser then
// works with the found row's priorities, flags and functions.
constexpr unsigned OP = OF_OPERATOR, ND = OF_OPERAND, T = OF_ENDS_TARGET, E = OF_ENDS_EXPR;
constexpr unsigned CL = OF_CLOSER, PA = OF_PAREN, BR = OF_BRACKET, DB = OF_DBRACKET;
constexpr int CALC_BAD_TABLE_EXIT = 2;

// The two numbers after the length are the push and the compare priority: an arriving row first
// applies stacked operators whose push is at least its compare. In 2+3*4 the "*" compares 18 with
// the 17 of "+", so "+" waits. In 2^3^4 the push 27 is below the compare 28, which groups to the
// right. Openers push 0 and closers met after an operand compare 1, so closing stops at the
// opener. Rows that share a first character must stay together, longer text first.
CALC_OP_ROW rows[R_COUNT] = {
    {")@", 2, -1, 1, OP | T | E | CL | PA, nullptr, lex_close_at, R_CLOSE_AT},
    {")", 1, -1, 1, OP | T | E | CL | PA, nullptr, nullptr, R_CLOSE},
    {")", 1, -1, -1, ND | T | E | CL | PA, nullptr, lex_empty_args, R_EMPTY_ARGS},
    {"(", 1, 0, 127, ND | PA, apply_nothing, nullptr, R_GROUP},
    {"(", 1, 0, 43, OP | PA, apply_call, lex_paren, R_CALL},
    {"(", 1, 0, 43, OP | PA, apply_substring, nullptr, R_SUBSTR},
    {"(", 1, 0, 49, OP | PA, apply_builtin, nullptr, R_BUILTIN},
    {",", 1, 2, 2, OP | T | E, apply_list, nullptr, R_COMMA},
    {"..", 2, 2, 2, OP, apply_range, nullptr, R_RANGE},
    {".", 1, 2, 2, OP, apply_range, lex_dot, R_DOT},
    {"||", 2, 7, 7, OP | T, apply_binary, nullptr, R_LOR},
    {"|", 1, 8, 8, OP | T, apply_binary, nullptr, R_BOR},
    {"&&", 2, 9, 9, OP | T, apply_binary, nullptr, R_LAND},
    {"&", 1, 10, 10, OP | T, apply_binary, nullptr, R_BAND},
    {"==", 2, 12, 12, OP | T, apply_binary, nullptr, R_EQ2},
    {"=", 1, 12, 12, OP | T, apply_binary, nullptr, R_EQ},
    {"!=", 2, 12, 12, OP | T, apply_binary, nullptr, R_NE},
    {"!", 1, 22, 127, ND | T, apply_prefix, nullptr, R_NOT},
    {"!", 1, 48, 48, OP, apply_path, nullptr, R_PATH},
    {"<=", 2, 13, 13, OP | T, apply_binary, nullptr, R_LE},
    {"<", 1, 13, 13, OP | T, apply_binary, nullptr, R_LT},
    {">=", 2, 13, 13, OP | T, apply_binary, nullptr, R_GE},
    {">", 1, 13, 13, OP | T, apply_binary, nullptr, R_GT},
    {"+", 1, 17, 17, OP | T, apply_binary, nullptr, R_ADD},
    {"+", 1, 22, 127, ND | T, apply_prefix, nullptr, R_PLUS},
    {"->", 2, 48, 48, OP, apply_property, nullptr, R_PROP},
    {"-", 1, 17, 17, OP | T, apply_binary, nullptr, R_SUB},
    {"-", 1, 22, 127, ND | T, apply_prefix, nullptr, R_MINUS},
    {"*", 1, 18, 18, OP | T, apply_binary, nullptr, R_MUL},
    {"*", 1, -1, -1, ND | T, nullptr, lex_star, R_STAR},
    {"/", 1, 18, 18, OP | T, apply_binary, nullptr, R_DIV},
    {"~", 1, 22, 127, ND | T, apply_prefix, nullptr, R_BNOT},
    {"^", 1, 27, 28, OP | T, apply_binary, nullptr, R_POW},
    {"##", 2, 33, 33, OP | T, apply_binary, nullptr, R_CAT},
    {"#", 1, -1, -1, ND | T, nullptr, lex_field_number, R_FLDNO},
    {"]]", 2, -1, 1, OP | T | E | CL | DB, nullptr, nullptr, R_DCLOSE},
    {"]", 1, -1, 1, OP | T | E | CL | BR, nullptr, nullptr, R_BCLOSE},
    {"]", 1, -1, -1, ND | T | E, nullptr, lex_empty_sub, R_EMPTY_SUB},
    {"[[", 2, 0, 43, OP | DB, apply_subscript, lex_subscript, R_DOPEN},
    {"[", 1, 0, 43, OP | BR, apply_subscript, lex_subscript, R_BOPEN},
    {";", 1, -1, 1, OP | T | E, nullptr, nullptr, R_SEMI},
    {":", 1, 22, 127, ND | T, apply_indirect, nullptr, R_INDIRECT},
    {"@@", 2, 38, 38, OP, nullptr, lex_qualifier, R_LDB_QUAL},
    {"@", 1, 38, 38, OP, nullptr, lex_qualifier, R_WIN_QUAL},
    {"@", 1, -1, -1, ND, nullptr, lex_at, R_AT},
    {"\"", 1, -1, -1, ND, nullptr, lex_string, R_DQUOTE},
    {"'", 1, -1, -1, ND, nullptr, lex_string, R_SQUOTE},
    {"`", 1, -1, -1, ND, nullptr, lex_string, R_BQUOTE},
    {"}", 1, -1, 1, OP | T | E, nullptr, nullptr, R_BRACE},
    {"0", 1, -1, -1, ND, nullptr, lex_number, R_NUMBER},
    {"A", 1, -1, -1, ND, nullptr, lex_name, R_NAME},
    {"", 0, -1, 1, OP | T | E, nullptr, nullptr, R_END_OPERATOR},
    {"", 0, -1, -1, ND | T | E, nullptr, lex_end_operand, R_END_OPERAND},
    {"", 0, 33, 33, OP | T, apply_binary, nullptr, R_JUXT_CAT},
    {"", 0, 2, 2, OP | T | E, apply_list, nullptr, R_JUXT_LIST},
};

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/* The first-character map: the first row whose text begins with the
   character; names take every other non-blank character that is no
   punctuation, and "$", "." and "_"; numbers take every digit. */
void map_build(CalcState &s)
{
    for (int c = 0; c < 256; ++c)
        s.first_row[c] = -1;
    // Going down the table lets the lowest row overwrite the others: "(" ends at R_GROUP, and the
    // zero byte at R_END_OPERATOR, whose text is empty.
    for (int i = R_COUNT - 1; i >= 0; --i)
        s.first_row[static_cast<unsigned char>(rows[i].text[0])] = static_cast<signed char>(i);
    // Starts at 1 so that the zero byte keeps its end rows.
    for (int c = 1; c < 256; ++c) {
        if (s.first_row[c] >= 0 && c != '.' && c != '$' && c != '_')
            continue;
        if (is_blank(c))
            continue;
        bool name = !sm_ispunct(c) || c == '$' || c == '.' || c == '_';
        if (c >= '1' && c <= '9')
            s.first_row[c] = R_NUMBER;
        else if (name && s.first_row[c] < 0)
            s.first_row[c] = R_NAME;
    }
}
} // namespace

CALC_OP_ROW *calc_op_rows() { return rows; }

// Accepts just the argument 1; any other returns -1 and changes nothing. A row out of place ends
// the process, since the parser indexes the table by row number.
int calc_init(int argument)
{
    if (argument != 1)
        return -1;
    for (int i = R_COUNT - 1; i >= 0; --i) {
        if (rows[i].id == i)
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "This port has gone bad (%.2s)\n", rows[i].text);
        sm_err_print(line, 0);
        os_exit(CALC_BAD_TABLE_EXIT);
    }
    CalcState &s = calc_state();
    map_build(s);
    s.initialised = true;
    return 0;
}

int calc_token_find(const char *text, bool operand_state, bool range_mode)
{
    CalcState &s = calc_state();
    if (!s.initialised)
        calc_init(1);
    // Without the cast a byte above 127 could give a negative index.
    unsigned char first = static_cast<unsigned char>(text[0]);
    int start = s.first_row[first];
    if (start < 0)
        return R_NONE;
    unsigned want = operand_state ? OF_OPERAND : OF_OPERATOR;
    // The scan compares with the row's own text, not the input: "7" starts at R_NUMBER, whose text
    // is "0".
    char lead = rows[start].text[0];
    for (int i = start; i < R_COUNT && rows[i].text[0] == lead; ++i) {
        const CALC_OP_ROW &r = rows[i];
        // Separates rows of the same text: for "-" the operand state passes over R_SUB and returns
        // R_MINUS.
        if (!(r.flags & want))
            continue;
        if (r.length == 2 && r.text[1] != text[1])
            continue;
        // Outside range mode ".." falls through to the "." row.
        if (i == R_RANGE && !range_mode)
            continue;
        return i;
    }
    /* Digits and name characters map straight to their operand rows. */
    if (start == R_NUMBER || start == R_NAME)
        return operand_state ? start : R_NONE;
    return R_NONE;
}
