/*
 * scan.h - the shared scanners of small texts: signed numbers and lists of
 * them, window references and names, identifiers, words, quoted values,
 * numeric literals and values taken from fields. Each works on a text cursor
 * that it moves past what it read, and never changes the text.
 */
#ifndef KORV_SCAN_H
#define KORV_SCAN_H

#include <cstddef>

/* The screen model's records; the scanners only pass them on. */
struct PARSED_REF;
struct DATA_REF;

/* Field references, served by the screen model and the calculator's
 * reference reader. Empty cells: no field reference resolves. */
struct ScanCells {
    /* A fresh, cleared parse context, and its release (not of its value). */
    PARSED_REF *(*parsed_new)() = nullptr;
    void (*parsed_free)(PARSED_REF *context) = nullptr;
    /* Parses one reference at *cursor into the context, moving the cursor;
     * the two reference arguments are the current field and occurrence. 1
     * when it parsed, else 0. */
    int (*ref_parse)(PARSED_REF *context, const char **cursor, int arg1, int arg2) = nullptr;
    /* A new data reference built from the context and kept in it; null
     * when it cannot be built. */
    DATA_REF *(*value_buffer)(PARSED_REF *context, int arg) = nullptr;
    /* A new data reference for a reference text with the two arguments. */
    DATA_REF *(*resolve)(const char *text, int arg1, int arg2) = nullptr;
    /* Text and length of a reference, and the substring it asked for
     * (start from 1, 0 for none). */
    void (*value_text)(DATA_REF *ref, const char **text, int *length, int *sub_start, int *sub_length) = nullptr;
    /* Releases a reference made by value_buffer or resolve. */
    void (*release)(DATA_REF *ref) = nullptr;
    /* Number of the top window (sm_wcount); empty: no window is open. */
    int (*wcount)() = nullptr;
};
ScanCells &scan_cells();

enum { WINDOW_TOKEN_SIZE = 32, WINDOW_NAME_SIZE = 257, TEXT_WINDOW_SIZE = 256 };

long parse_signed_decimal(const char **cursor);
long parse_number_or_ref(const char **cursor, int arg1, int arg2);
int parse_number_list(const char **cursor, long *values, int *signs, int arg1, int arg2, int max_count);
int parse_window_ref(const char **cursor, char *token, int base);
int identifier_length(const char *text);
int parse_window_name(const char **cursor, char *name);
/* Mode of field_ref_resolve that parses only, making no data reference. */
enum { REF_PARSE_ONLY = 2 };
int field_ref_resolve(PARSED_REF *context, const char **cursor, int arg1, int arg2, int mode);
DATA_REF *field_ref_parse(const char **cursor);
DATA_REF *value_buffer_create(PARSED_REF *context, int arg, int unused);
char *dataref_text_window(DATA_REF *ref, char *buffer);
int scan_value_text(const char **cursor, char *buffer, int max_length, int arg1, int arg2);
int numeric_literal_length(const char *text);
int scan_word(const char **cursor, char *buffer, int size);
int is_escapable_char(int c);

/* The decimal character of the engine's field texts ('.' when none is set). */
int scan_decimal_char();

#endif
