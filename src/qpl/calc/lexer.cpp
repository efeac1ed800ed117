/*
 * lexer.cpp - the lex actions: operands (numbers, strings, names, field
 * numbers, dates) and the tokens whose meaning depends on what precedes
 * them (parentheses, brackets, qualifiers, the empty forms).
 */
#include <cstring>

#include "calcstate.h"
#include "korv/foundation/options.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/smmem.h"

namespace {
constexpr int DATE_TEXT_MAX = 19;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* A name in range mode ends before "..". */
int name_length(const CALC_CTX &ctx, const char *p)
{
    int n = identifier_length(p);
    if (ctx.mode & CM_RANGE)
        for (int i = 0; i + 1 < n; ++i)
            if (p[i] == '.' && p[i + 1] == '.')
                return i;
    return n;
}

// Pushes an operand that refers to a name, cut to PR_NAME_MAX characters. The operand goes on the
// stack before its reference is allocated, so if that fails the context still owns it and frees
// it. Lex actions can ignore the returned pointer because the failure is recorded in ctx.
CALC_OPERAND *push_name(CALC_CTX &ctx, const char *position, const char *name, int n)
{
    CALC_OPERAND *op = calc_operand_push(ctx, position);
    if (!op)
        return nullptr;
    PARSED_REF *r = calc_ref_new();
    if (!r) {
        calc_fail(ctx, SM_MALLOC, position);
        return nullptr;
    }
    r->kind = PR_NAME;
    int keep = n > PR_NAME_MAX ? PR_NAME_MAX : n;
    std::memcpy(r->name, name, static_cast<size_t>(keep));
    r->name[keep] = 0;
    op->value.v.ref = r;
    op->value.type = QV_REF;
    return op;
}

// Takes an unsigned char so that bytes from 192 up compare as such; as a signed char they would be
// negative and fail the test.
bool window_name_char(unsigned char c)
{
    return sm_isalpha(c) || (c >= '0' && c <= '9') || c >= 192 || c == '-' || c == '/' || c == '\\' || c == '$' ||
           c == '.' || c == '_';
}

bool inside_brackets(const CALC_CTX &ctx)
{
    int row = calc_op_below(ctx);
    return row == R_BOPEN || row == R_DOPEN || row == R_RANGE || row == R_DOT;
}
} // namespace

// Pushes a number, taken from the memo token if it was scanned under the same octal and decimal
// settings. When the settings differ the text is scanned again, but the token keeps its first
// result, so it serves again once the old settings return.
int lex_number(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p;
    MemoToken *t = ctx.token;
    uint32_t type;
    int32_t integer = 0;
    double real = 0;
    /* Options may change between two runs of the same text. */
    int32_t octal = option_value(OCTAL_SUPPORT);
    int decimal = scan_decimal_char();
    if (t && t->scanned && t->octal == octal && t->decimal == decimal) {
        type = t->type;
        integer = t->integer;
        real = t->real;
        p += t->length;
    } else {
        type = calc_read_number(p, integer, real);
        if (t && !t->scanned) {
            t->octal = octal;
            t->decimal = decimal;
            t->scanned = true;
            t->type = type;
            t->integer = integer;
            t->real = real;
            t->length = static_cast<uint32_t>(p - start);
        }
    }
    CALC_OPERAND *op = calc_operand_push(ctx, start);
    if (!op)
        return R_NONE;
    if (type == QV_INT)
        value_set_int(op->value, integer);
    else
        value_set_real(op->value, real);
    return R_NONE;
}

// Pushes a quoted string without its quotes and escapes. With a memo token the unescaped text is
// kept there and copied into the operand on each run; without one it goes straight to the operand.
int lex_string(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p;
    MemoToken *t = ctx.token;
    if (!(t && t->scanned)) {
        char quote = *p;
        std::string text;
        const char *q = p + 1;
        for (; *q && *q != quote; ++q) {
            // The backslash is dropped only before an escapable character and otherwise stays in
            // the text. If the quote is escapable, the six source characters "a\"b" give the three
            // characters a"b.
            if (*q == '\\' && q[1] && is_escapable_char(static_cast<unsigned char>(q[1])))
                ++q;
            text.push_back(*q);
        }
        if (!*q) {
            calc_fail(ctx, SM_QUOTE, start);
            return R_NONE;
        }
        if (!t) {
            p = q + 1;
            CALC_OPERAND *op = calc_operand_push(ctx, start);
            if (op && value_set_text(op->value, text.data(), text.size(), QV_STRING))
                calc_fail(ctx, SM_MALLOC, start);
            return R_NONE;
        }
        t->scanned = true;
        t->type = QV_STRING;
        t->text = std::move(text);
        // The length counts source characters, quotes and backslashes included, since it is what
        // moves p on a replay.
        t->length = static_cast<uint32_t>(q + 1 - start);
    }
    p += t->length;
    CALC_OPERAND *op = calc_operand_push(ctx, start);
    if (op && value_set_text(op->value, t->text.data(), t->text.size(), QV_STRING))
        calc_fail(ctx, SM_MALLOC, start);
    return R_NONE;
}

// The memo token keeps only the length, because the name itself is read from the text again. The
// length depends on range mode, which is one reason memo_mode separates the maps.
int lex_name(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p;
    MemoToken *t = ctx.token;
    int n;
    if (t && t->scanned) {
        n = static_cast<int>(t->length);
    } else {
        n = name_length(ctx, p);
        if (t) {
            t->scanned = true;
            t->length = static_cast<uint32_t>(n);
        }
    }
    if (n == 0) {
        calc_fail(ctx, SM_FNUM, start);
        return R_NONE;
    }
    p += n;
    push_name(ctx, start, start, n);
    return R_NONE;
}

// Handles a date literal or a name that starts with '@'. Only "@date(" followed by a digit is a
// literal; "@date(x" becomes the name "@date", and lex_paren then decides what its parenthesis
// means.
int lex_at(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p;
    if (std::strncmp(p, "@date(", 6) == 0 && is_digit(p[6])) {
        const char *close = std::strchr(p + 6, ')');
        if (!close) {
            // Moving to the end of the text first makes the error point to where the parenthesis
            // is missing.
            p += std::strlen(p);
            calc_fail(ctx, SM_MISSPARENS, p);
            return R_NONE;
        }
        char text[DATE_TEXT_MAX + 1];
        size_t n = static_cast<size_t>(close - (p + 6));
        if (n > DATE_TEXT_MAX)
            n = DATE_TEXT_MAX;
        std::memcpy(text, p + 6, n);
        text[n] = 0;
        p = close + 1;
        // A check run does not interpret the date; day 1 merely gives the operand an integer type.
        int day = (ctx.mode & CM_CHECK) ? 1 : calc_date_literal(text);
        if (day < 0) {
            calc_fail(ctx, SM_INVDATE, start);
            return R_NONE;
        }
        if (CALC_OPERAND *op = calc_operand_push(ctx, start))
            value_set_int(op->value, day);
        return R_NONE;
    }
    int n = name_length(ctx, p + 1);
    if (n == 0) {
        calc_fail(ctx, SM_FNUM, start);
        return R_NONE;
    }
    p += n + 1;
    // The extra character keeps the '@' in the name, which lex_paren looks for when it recognises
    // a builtin.
    push_name(ctx, start, start, n + 1);
    return R_NONE;
}

int lex_star(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p++;
    push_name(ctx, start, "*", 1);
    return R_NONE;
}

// Pushes a reference by field number, absolute or relative to the current field. In field 5, a
// signed +2 gives 7 and -2 gives 3. The signed form needs a nonzero current field, so it is
// refused in the context that apply_indirect sets up with field 0.
int lex_field_number(CALC_CTX &ctx, int, const char *&p)
{
    const char *start = p;
    const char *q = p + 1;
    int sign = 0;
    if (*q == '+' || *q == '-') {
        sign = *q == '-' ? -1 : 1;
        ++q;
    }
    if (!is_digit(*q) || (sign && !ctx.field_number)) {
        calc_fail(ctx, SM_FNUM, start);
        return R_NONE;
    }
    int32_t n = parse_integer(&q, 0);
    p = q;
    CALC_OPERAND *op = calc_operand_push(ctx, start);
    if (!op)
        return R_NONE;
    PARSED_REF *r = calc_ref_new();
    if (!r) {
        calc_fail(ctx, SM_MALLOC, start);
        return R_NONE;
    }
    r->kind = PR_FLDNO;
    // The sum is formed in unsigned arithmetic, where an overflow wraps instead of being
    // undefined.
    uint32_t delta = sign < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    r->field_no = sign ? static_cast<int32_t>(static_cast<uint32_t>(ctx.field_number) + delta) : n;
    op->value.v.ref = r;
    op->value.type = QV_REF;
    op->is_signed = sign != 0;
    return R_NONE;
}

// Stands in for a missing subscript or range end with an operand marked empty_sub, so the operator
// still finds one to pop. p stays where it is, leaving the next token to be read.
int lex_empty_sub(CALC_CTX &ctx, int, const char *&p)
{
    if (!inside_brackets(ctx)) {
        calc_fail(ctx, SM_ORAND, p);
        return R_NONE;
    }
    if (CALC_OPERAND *op = calc_operand_push(ctx, p))
        op->empty_sub = true;
    return R_NONE;
}

int lex_empty_args(CALC_CTX &ctx, int, const char *&p)
{
    int below = calc_op_below(ctx);
    // An empty list is valid only straight after a call's opening parenthesis; elsewhere the
    // closing one has no operand before it.
    if (!ctx.call_opened || (below != R_CALL && below != R_BUILTIN)) {
        calc_fail(ctx, SM_ILL_RIGHT, p);
        return R_NONE;
    }
    CALC_OPERAND *op = calc_operand_push(ctx, p);
    if (!op)
        return R_NONE;
    op->count = 0; /* no arguments */
    return R_CLOSE;
}

int lex_end_operand(CALC_CTX &ctx, int, const char *&p)
{
    calc_fail(ctx, SM_ORAND, p);
    return R_NONE;
}

// When text follows directly after this two-character token, the innermost open call is turned
// into a substring before it closes. The search passes over pending operators but stops at a
// group, substring or builtin, so an outer call is not touched. p[2] may be read only because the
// token's two characters are both present.
int lex_close_at(CALC_CTX &ctx, int, const char *&p)
{
    if (p[2] && !is_blank(p[2])) {
        for (size_t i = ctx.ops.size(); i-- > 0;) {
            CALC_OPITEM &item = ctx.ops.at(i);
            if (item.row == R_CALL) {
                item.row = R_SUBSTR;
                break;
            }
            if (item.row == R_GROUP || item.row == R_SUBSTR || item.row == R_BUILTIN)
                break;
        }
    }
    return R_CLOSE;
}

// The operand before the parenthesis decides: a reference that has no sub_start yet opens a call,
// or a builtin if its name is '@' plus a known builtin name. After anything else the parenthesis
// opens a substring.
int lex_paren(CALC_CTX &ctx, int, const char *&)
{
    const CALC_OPERAND *top = ctx.top;
    if (!operand_is_ref(top) || top->value.v.ref->sub_start)
        return R_SUBSTR;
    const PARSED_REF *r = top->value.v.ref;
    if ((r->kind & PR_NAME) && r->name[0] == '@' && calc_builtin_find(r->name + 1) >= 0)
        return R_BUILTIN;
    return R_CALL;
}

int lex_subscript(CALC_CTX &ctx, int row, const char *&)
{
    const CALC_OPERAND *top = ctx.top;
    // A value, or a reference that already has a subscript, cannot take one, so the expression
    // ends before the bracket.
    if (!operand_is_ref(top) || top->value.v.ref->sub_kind)
        return R_END_OPERATOR;
    return row;
}

int lex_dot(CALC_CTX &ctx, int row, const char *&p)
{
    // The test against text_start keeps p[-1] inside the text. A dot that does not follow another
    // dot in range mode begins a new operand.
    if ((ctx.mode & CM_RANGE) && p > ctx.text_start && p[-1] == '.')
        return row;
    return ctx.juxt_row;
}

// Writes a scope into the reference on top of the stack and pushes nothing. A reference takes one
// scope only. After a blank the '@' belongs to a new operand instead, so juxtaposition is returned
// and p stays put. On an error p does not move either.
int lex_qualifier(CALC_CTX &ctx, int, const char *&p)
{
    if (p > ctx.text_start && is_blank(p[-1]))
        return ctx.juxt_row;
    const char *at = p;
    bool block = p[1] == '@';
    CALC_OPERAND *top = ctx.top;
    if (!operand_is_ref(top) || top->value.v.ref->scope || top->value.v.ref->object_id) {
        calc_fail(ctx, SM_MISMATCH, at);
        return R_NONE;
    }
    PARSED_REF *r = top->value.v.ref;
    const char *q = p + (block ? 2 : 1);
    if (*q == '*') {
        r->scope = block ? SCOPE_ALL_LDBS : SCOPE_ALL_WINDOWS;
        p = q + 1;
        return R_NONE;
    }
    if (*q == '#') {
        const char *digits = q + 1;
        bool down = *digits == '-';
        if (down)
            ++digits;
        // Numbers select windows only, so the doubled '@' form refuses them.
        if (block || !is_digit(*digits)) {
            calc_fail(ctx, SM_MISMATCH, at);
            return R_NONE;
        }
        int32_t n = parse_integer(&digits, 10);
        r->scope = SCOPE_WINDOW_NUMBER;
        r->scope_number = down ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
        p = digits;
        return R_NONE;
    }
    int n = 0;
    while (q[n] && window_name_char(static_cast<unsigned char>(q[n])))
        ++n;
    // A scope name that is too long is an error, whereas push_name cuts a long field name.
    if (n == 0 || n > PR_SCOPE_NAME_MAX) {
        calc_fail(ctx, SM_MISMATCH, at);
        return R_NONE;
    }
    std::memcpy(r->scope_name, q, static_cast<size_t>(n));
    r->scope_name[n] = 0;
    r->scope = block ? SCOPE_LDB_NAME : SCOPE_WINDOW_NAME;
    p = q + n;
    return R_NONE;
}
