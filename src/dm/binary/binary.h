/*
 * binary.h - BINARY variables, binary bindings and the hexadecimal helpers
 * that binds and fetches share.
 */
#ifndef KORV_DM_BINARY_H
#define KORV_DM_BINARY_H

#include <cstddef>

#include "dmstate.h"

/* The BINARY variables of the run, newest first. */
struct DmBinary {
    DM_BINARY_VAR *vars = nullptr; /* the variable list */
};
DmBinary &dm_binary();
/* Frees every variable (the runtime's end, and tests). */
void dm_binary_reset();

enum { DM_BIN_DEFAULT_LENGTH = 255, DM_BIN_LENGTH_WORD = 4 };
/* Field type of a hexadecimal field: its text holds bytes as pairs of
 * hexadecimal digits. */
enum { DM_FTYPE_HEX = 11 };
/* Type of a bind value made of bytes. */
enum { DM_TYPE_BINARY = 20 };

int dm_stmt_binary(int code, const char *rest);
/* One item as the BINARY statement reads it: name, "(" length ")" and
 * "[" count "]" as a variable is declared in scripts; DM_BAD_ARGS for an
 * item that names an occurrence or no name. */
int dm_bin_item_read(const char **cursor, char *name, int *length, int *count);
DM_BINARY_VAR *dm_bin_find(const char *name);
DM_BINARY_VAR *dm_bin_create(const char *name, int length, int occurs);
void dm_bin_remove(const char *name);
void dm_bin_free_all();
/* The block of occurrence n (from 1), made when create is set; null out of
 * range or when missing. */
void *dm_bin_occur(DM_BINARY_VAR *var, int n, int create);
void dm_bin_occur_free(DM_BINARY_VAR *var, int n);
int dm_bin_occur_missing(DM_BINARY_VAR *var, int n);
/* Data length and data part of a block. */
int dm_bin_block_length(const void *block);
void dm_bin_block_length_set(void *block, int length);
unsigned char *dm_bin_block_data(void *block);

/* Binary bindings of the current engine. */
int dm_blob_create(const char *name, int count, int kind, const char *text);
DM_BLOB_BINDING *dm_blob_find(const char *name);
void dm_blob_close(DM_BLOB_BINDING *binding);
void dm_blob_close_all();
void dm_blob_occur_free(DM_BLOB_BINDING *binding, int index);

/* The multiline filter's transfer, one for the run. */
struct DmMltFilter {
    int position = 0; /* text offset of the next read or write */
    int length = 0;   /* text length taken at the start of a read */
};
DmMltFilter &dm_mlt_filter();
void dm_mlt_filter_reset();

/* Hexadecimal texts. */
size_t dm_hex_length(const char *text);
int dm_hex_valid(const char *text);
void dm_bytes_to_hex(char *out, size_t out_size, const unsigned char *data, size_t length);
size_t dm_hex_to_bytes(unsigned char *out, size_t out_size, const char *text);

#endif
