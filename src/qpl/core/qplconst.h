/*
 * qplconst.h - the symbolic constant table: rows of name and value text,
 * sorted by name in byte order (generated from the engine's constant table).
 */
#ifndef KORV_QPLCONST_H
#define KORV_QPLCONST_H

struct QPL_CONSTANT {
    const char *name;
    const char *value;
};
extern const QPL_CONSTANT qpl_constants[];
extern const int qpl_constant_count;

/* The value text of a constant, or null. Case matters. */
const char *qpl_constant_find(const char *name);

#endif
