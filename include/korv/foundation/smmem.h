/*
 * smmem.h - allocation, block, scratch-text, name-table and integer-parsing
 * helpers that every part of the engine stands on.
 */
#ifndef KORV_SMMEM_H
#define KORV_SMMEM_H

#include <cstddef>
#include <cstdint>

#include "korv/foundation.h"

/* One row of a name table; a table ends with a row whose name is null. */
struct NAME_ROW {
    const char *name;
    int32_t value;
};

void mem_free(void *block);
void *malloc_or_exit(size_t size);
void *malloc_or_warn(size_t size);
void *mem_dup(const void *block, size_t length);
void *mem_realloc(void *block, size_t old_length, size_t new_length);
void *mem_resize(void *block, size_t old_length, size_t new_length);
void mem_move(void *destination, const void *source, size_t length);
void int_array_fill(int32_t *array, int32_t value, size_t count);

enum { SCRATCH_COUNT = 10, SCRATCH_SIZE = 256 };
char *scratch_buffer();

int nocase_compare(const char *a, const char *b, int n);
int name_compare(const char *a, const char *b);
const NAME_ROW *table_find_name(const char *name, const NAME_ROW *table);
const NAME_ROW *table_find_name_nocase(const char *name, const NAME_ROW *table);
const NAME_ROW *table_find_code(int32_t value, const NAME_ROW *table);
const char *skip_blanks(const char *text);

/* A hexadecimal digit's value, 0 to 15, or -1 for any other character. */
int hex_digit_value(int c);
int32_t parse_integer_base(const char **cursor, int base, int *base_out);
int32_t parse_integer(const char **cursor, int base);
int32_t parse_integer_auto(const char **cursor, int *base_out);

/* Test support: forget the scratch ring. */
void smmem_reset();

#endif
