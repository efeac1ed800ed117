/*
 * numbers.h - numeric values of field texts: the decimal characters, field
 * precision, the currency-edited amount format, the double formatter and
 * the number parsers.
 */
#ifndef KORV_NUMBERS_H
#define KORV_NUMBERS_H

#include <cstdint>

#include "korv/model/dataref.h"

/* Amount format: the payload of a field's currency edit, in order. */
struct AMOUNT {
    uint8_t amt_code;        /* 1-10: load from the currency message of that code */
    uint8_t amt_fill;        /* fill character of the free room; blank when 0 */
    uint8_t amt_left;        /* type-0 widgets: text at the left */
    uint8_t amt_blank_zero;  /* no digit 1-9 shows empty */
    uint8_t amt_empty_zero;  /* an empty value formats as zero */
    char amt_round;          /* '.' half away, '+' up, '-' down, else towards zero */
    char amt_decimal;        /* decimal character; the engine's when 0 */
    uint8_t amt_min_dec;     /* decimals always shown */
    uint8_t amt_max_dec;     /* decimals kept */
    char amt_thousands;      /* thousands separator; none when 0 */
    char amt_currency_pos;   /* 'l', 'm' or 'r' */
    char amt_currency[6];    /* currency text */
};

/* Precision meaning as many decimals as needed. */
constexpr int PRECISION_ANY = 257;
enum { SM_DECIMAL_MSGNO = 32981, NUMBER_TEXT_MAX = 255, FORMAT_BUFFER_SIZE = 332 };

struct NumberState {
    int decimal_override = 0;       /* engine decimal character set by the application; 0 none */
    char *format_buffer = nullptr;  /* result of the double formatters, kept until the next call */
};
NumberState &number_state();
void number_state_reset();

int engine_decimal_char();
int text_to_int(const char *text);
long text_to_long(const char *text);
int field_precision(DATA_REF *ref, bool *from_type);
/* The field's amount format with its message loaded; false without one. */
bool dataref_amount(DATA_REF *ref, AMOUNT *out);
int amount_format_load(AMOUNT *amount);
int amount_edit_char(const AMOUNT *amount);
/* In place in a buffer of `size` bytes; answers whether a decimal symbol was met. */
bool amount_text_to_number(char *text, const AMOUNT *amount, int size);
int amount_apply(char *text, const AMOUNT *amount, DATA_REF *ref);
const char *double_format_core(double value, const char *format, int precision, bool from_type,
                               const AMOUNT *amount);
const char *double_format(double value, const char *format, int precision, const AMOUNT *amount);
double text_parse_double(const char **cursor);
double dataref_double(DATA_REF *ref);
int dataref_store_double(DATA_REF *ref, double value, const char *format);
int dataref_store_amount(DATA_REF *ref, const char *text);

int obj_id_intval(int space, int id, int occurrence);
double obj_id_dblval(int space, int id, int occurrence);
int obj_id_dtofield(int space, int id, int occurrence, double value, const char *format);
int obj_id_amt_format(int space, int id, int occurrence, const char *text);

#endif
