/*
 * calcint.h - the calculator's inner records: the operator table, the
 * evaluation context with its two stacks, and the operations the lexer, the
 * parser, the operators, the calls and the statements share.
 */
#ifndef KORV_CALCINT_H
#define KORV_CALCINT_H

#include <cstdint>
#include <string>
#include <vector>

#include "calcmsg.h"
#include "korv/qpl/calc.h"

/* Mode bits of a context. */
enum {
    CM_TARGET = 0x01,
    CM_REFERENCE = 0x02,
    CM_VALUE = 0x04,
    CM_CHECK = 0x08,      /* syntax check only: nothing resolved or called */
    CM_BLANK_ENDS = 0x10, /* a blank ends the expression at the top level */
    CM_RANGE = 0x20,      /* ".." is the range operator and ends a name */
};

/* Flags of an operator row. */
enum {
    OF_CLOSER = 0x01,
    OF_OPERATOR = 0x02, /* recognised where an operator is expected */
    OF_OPERAND = 0x04,  /* recognised where an operand is expected */
    OF_ENDS_TARGET = 0x08,
    OF_ENDS_EXPR = 0x10,
    OF_PAREN = 0x20,
    OF_BRACKET = 0x40,
    OF_DBRACKET = 0x80,
    OF_GROUPS = OF_PAREN | OF_BRACKET | OF_DBRACKET,
};

/* Row ids: each row's position in the table. */
enum {
    R_CLOSE_AT, R_CLOSE, R_EMPTY_ARGS, R_GROUP, R_CALL, R_SUBSTR, R_BUILTIN, R_COMMA, R_RANGE, R_DOT,
    R_LOR, R_BOR, R_LAND, R_BAND, R_EQ2, R_EQ, R_NE, R_NOT, R_PATH, R_LE, R_LT, R_GE, R_GT, R_ADD,
    R_PLUS, R_PROP, R_SUB, R_MINUS, R_MUL, R_STAR, R_DIV, R_BNOT, R_POW, R_CAT, R_FLDNO, R_DCLOSE,
    R_BCLOSE, R_EMPTY_SUB, R_DOPEN, R_BOPEN, R_SEMI, R_INDIRECT, R_LDB_QUAL, R_WIN_QUAL, R_AT,
    R_DQUOTE, R_SQUOTE, R_BQUOTE, R_BRACE, R_NUMBER, R_NAME, R_END_OPERATOR, R_END_OPERAND,
    R_JUXT_CAT, R_JUXT_LIST, R_COUNT
};
enum { R_NONE = -1 };

struct CALC_CTX;
/* Applies a stacked operator: 0, or -1 with the error recorded. */
using calc_apply_fn = int (*)(CALC_CTX &ctx, int row, const char *position);
/* Runs when the token is read: R_NONE (an operand was pushed or an error
   recorded), or the row to go on with. The cursor moves past what it read. */
using calc_lex_fn = int (*)(CALC_CTX &ctx, int row, const char *&cursor);

struct CALC_OP_ROW {
    char text[3];   /* operator text; the second character unused for one-character rows */
    int length;     /* 0, 1 or 2 */
    int push;       /* priority kept with the operator on the stack */
    int compare;    /* priority against the stacked operators */
    unsigned flags; /* OF_ bits */
    calc_apply_fn apply;
    calc_lex_fn lex;
    int id; /* equal to the row's position, checked at start-up */
};

/* The 55 rows; writable only so that tests can damage one. */
CALC_OP_ROW *calc_op_rows();

struct CALC_OPERAND {
    QPL_VALUE value;
    CALC_OPERAND *below;    /* next entry down the stack */
    CALC_OPERAND *next_arg; /* next item of the argument list this entry heads */
    const char *position;   /* where the operand began, for messages */
    int count;              /* items of the list this entry heads (1 alone) */
    bool is_signed;         /* carried an explicit sign: relative subscripts */
    bool empty_sub;         /* the placeholder of "[]" */
    bool has_range;         /* carries the end of a range "a..b" */
    bool range_signed;      /* that end carried an explicit sign */
    int32_t range_end;      /* the end; INT32_MAX for an open range */
};

struct CALC_OPITEM {
    int row;
    int push;
    const char *position;
};

struct ParseMemo;
struct MemoToken;

/* The operator stack: a few items inline, more on the heap. */
class OpStack {
  public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    CALC_OPITEM &back() { return at(size_ - 1); }
    const CALC_OPITEM &back() const { return const_cast<OpStack *>(this)->at(size_ - 1); }
    CALC_OPITEM &at(size_t i) { return i < INLINE ? inline_[i] : more_[i - INLINE]; }
    void pop_back()
    {
        if (size_ > INLINE)
            more_.pop_back();
        --size_;
    }
    void push_back(const CALC_OPITEM &item)
    {
        if (size_ < INLINE)
            inline_[size_] = item;
        else
            more_.push_back(item);
        ++size_;
    }

  private:
    static constexpr size_t INLINE = 16;
    CALC_OPITEM inline_[INLINE];
    std::vector<CALC_OPITEM> more_;
    size_t size_ = 0;
};

struct CALC_CTX {
    const char **error_cell = nullptr; /* where the first error's position goes */
    char *format = nullptr;            /* result format of a statement (owned) */
    int field_number = 0;              /* context field, 0 none */
    int occurrence = 0;                /* context occurrence, 0 none */
    unsigned stop_mask = OF_ENDS_EXPR; /* row flag ending the text at the top level */
    OpStack ops;                       /* operator stack */
    CALC_OPERAND *top = nullptr;       /* operand stack */
    int operands = 0;                  /* entries on the operand stack */
    const char *statement = nullptr;   /* start of the statement text */
    int mode = CM_VALUE;               /* CM_ bits */
    int error = 0;                     /* first message number, 0 none */
    int juxt_row = R_JUXT_LIST;        /* row used when an operand follows an operand */
    const char *call_opened = nullptr; /* the "(" of a call with no operand since, or null */
    ParseMemo *memo = nullptr;         /* cached tokens of this text, or null */
    size_t memo_next = 0;              /* next cached token to replay or record */
    bool replaying = false;            /* the parse still follows the cached tokens */
    MemoToken *token = nullptr;        /* the current token's cache entry, or null */
    ParseMemo *memo_held = nullptr;    /* the cache entry this context uses, or null */
    const char *text_start = nullptr;  /* the text given to the parser */

    CALC_CTX() = default;
    CALC_CTX(const CALC_CTX &) = delete;
    CALC_CTX &operator=(const CALC_CTX &) = delete;
    ~CALC_CTX();
};

/* Records the first error of the context; answers -1. */
int calc_fail(CALC_CTX &ctx, int message, const char *position);

/* Operand stack. */
CALC_OPERAND *calc_operand_push(CALC_CTX &ctx, const char *position);
CALC_OPERAND *calc_operand_pop(CALC_CTX &ctx);
void calc_operand_free(CALC_OPERAND *operand);

/* Parsing. */
const char *calc_parse_expr(CALC_CTX &ctx, const char *text);
int calc_op_push(CALC_CTX &ctx, int row, const char *position);
int calc_op_pop(CALC_CTX &ctx);
int calc_token_find(const char *text, bool operand_state, bool range_mode);

/* Values. */
PARSED_REF *calc_ref_new();
void calc_ref_free(PARSED_REF *ref);
void value_set_int(QPL_VALUE &v, int32_t n, uint32_t type = QV_INT);
void value_set_real(QPL_VALUE &v, double d);
int value_set_text(QPL_VALUE &v, const char *text, size_t n, uint32_t type);
int calc_number_kind(const char *text, const unsigned char *amount);
bool calc_is_decimal_char(int c);
/* A number read at the cursor as the lexer reads literals: QV_INT or QV_REAL. */
uint32_t calc_read_number(const char *&cursor, int32_t &integer, double &real);
/* Reads a reference operand's value into text (1), keeping the amount edit. */
int calc_operand_read(CALC_CTX &ctx, CALC_OPERAND &operand);
/* Converts to one of the wanted bits (Part of the value rules). */
int calc_value_coerce(CALC_CTX &ctx, CALC_OPERAND &operand, uint32_t wanted);
/* The text of a real by the DECIMAL_PLACES option. */
const char *calc_real_text(double d);
/* base^exponent as "^" computes it, its operands already checked. */
double calc_power(double base, double exponent);
/* An amount text made a plain number in place, by the value's amount edit
   record (length, kind, payload). */
void calc_amount_normalise(char *text, const unsigned char *edit);
/* The yes character test of a text that is not a number. */
bool calc_text_is_yes(const char *text);

/* Operators shared with the calls. */
int calc_binary_operands(CALC_CTX &ctx, CALC_OPERAND *&left, CALC_OPERAND *&right, uint32_t type_class);
/* The reference operand below the top one, or null. */
bool operand_is_ref(const CALC_OPERAND *operand);
/* The operator row below the top item of the operator stack, R_NONE none. */
int calc_op_below(const CALC_CTX &ctx);

/* Apply actions (operators.cpp, subscripts.cpp, calls.cpp, objects.cpp). */
int apply_nothing(CALC_CTX &ctx, int row, const char *position);
int apply_binary(CALC_CTX &ctx, int row, const char *position);
int apply_prefix(CALC_CTX &ctx, int row, const char *position);
int apply_indirect(CALC_CTX &ctx, int row, const char *position);
int apply_list(CALC_CTX &ctx, int row, const char *position);
int apply_range(CALC_CTX &ctx, int row, const char *position);
int apply_subscript(CALC_CTX &ctx, int row, const char *position);
int apply_substring(CALC_CTX &ctx, int row, const char *position);
int apply_call(CALC_CTX &ctx, int row, const char *position);
int apply_builtin(CALC_CTX &ctx, int row, const char *position);
int apply_path(CALC_CTX &ctx, int row, const char *position);
int apply_property(CALC_CTX &ctx, int row, const char *position);

/* Lex actions (lexer.cpp). */
int lex_close_at(CALC_CTX &ctx, int row, const char *&cursor);
int lex_empty_args(CALC_CTX &ctx, int row, const char *&cursor);
int lex_paren(CALC_CTX &ctx, int row, const char *&cursor);
int lex_dot(CALC_CTX &ctx, int row, const char *&cursor);
int lex_star(CALC_CTX &ctx, int row, const char *&cursor);
int lex_field_number(CALC_CTX &ctx, int row, const char *&cursor);
int lex_empty_sub(CALC_CTX &ctx, int row, const char *&cursor);
int lex_subscript(CALC_CTX &ctx, int row, const char *&cursor);
int lex_qualifier(CALC_CTX &ctx, int row, const char *&cursor);
int lex_at(CALC_CTX &ctx, int row, const char *&cursor);
int lex_string(CALC_CTX &ctx, int row, const char *&cursor);
int lex_number(CALC_CTX &ctx, int row, const char *&cursor);
int lex_name(CALC_CTX &ctx, int row, const char *&cursor);
int lex_end_operand(CALC_CTX &ctx, int row, const char *&cursor);

/* Objects and builtins. */
int calc_object_resolve(CALC_CTX &ctx, int scope, CALC_OPERAND &operand);
int calc_builtin_find(const char *name);
/* Date text to day number by the SM_CALC_DATE format; -1 bad date. */
int calc_date_literal(const char *text);

/* A context made ready for one text. */
void calc_ctx_init(CALC_CTX &ctx, int field_number, int occurrence, int mode, unsigned stop_mask,
                   const char **error_cell, const char *text);
/* The result left on the operand stack, converted for a caller that wants
   `wanted` (Part of calc_expr_eval). */
int calc_ctx_result(CALC_CTX &ctx, QPL_VALUE *value);

/* The parse cache: tokens of a text, replayed while the parse follows the
   path on which they were read. */
struct MemoToken {
    uint32_t offset; /* where the token began in the text */
    int row;         /* the row found (after the fallbacks) */
    bool operand;    /* read where an operand was expected */
    bool scanned;    /* the lex action stored what it read below */
    uint32_t length; /* characters the lex action read */
    uint32_t type;   /* literal: QV_INT, QV_REAL or QV_STRING */
    int32_t integer; /* integer literal, or field number */
    double real;     /* real literal */
    /* A number literal's reading depends on these, taken when it was read. */
    int32_t octal = 0;   /* the OCTAL_SUPPORT option */
    int decimal = 0;     /* the decimal character */
    std::string text; /* string literal without quotes and escapes */
};
struct ParseMemo {
    std::string text;
    std::vector<MemoToken> tokens;
    bool recording = false; /* a parse is filling the tokens now */
    bool complete = false;  /* the first parse has ended */
};
/* The cache entry of a text for a context in range mode or not; null when
   the text is not cached. calc_memo_done ends the context's use. */
void calc_memo_attach(CALC_CTX &ctx, const char *text);
void calc_memo_done(CALC_CTX &ctx);

#endif
