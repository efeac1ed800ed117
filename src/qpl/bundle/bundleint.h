/*
 * bundleint.h - the bundle records and the list that holds them.
 */
#ifndef KORV_QPL_BUNDLEINT_H
#define KORV_QPL_BUNDLEINT_H

#include <cstdint>

#include "calcmsg.h"
#include "korv/model/reftypes.h"

struct BUNDLE_ITEM {
    BUNDLE_ITEM *next;
    char *data;       /* the occurrence texts back to back, each zero-terminated */
    int32_t capacity; /* bytes of data */
    int32_t used;     /* bytes used */
    int32_t count;    /* occurrences */
    int32_t last_occ; /* last target occurrence of a receive, -1 no limit */
    int32_t first_occ;/* first target occurrence of a receive */
    DATA_REF *target; /* a bound target, owned */
    int32_t read_pos; /* read position in data */
    int32_t moved;    /* occurrences already moved */
};

struct DATA_BUNDLE {
    DATA_BUNDLE *next;
    int32_t item_count;
    int32_t total;      /* occurrences of the starting item of a receive */
    int32_t batch;      /* batch size, -1 no limit */
    BUNDLE_ITEM *first;
    BUNDLE_ITEM *last;
    int32_t keep;       /* KEEP was given to the last receive */
    char name[1];       /* the name, zero-terminated, in the same block */
};

enum {
    SM_SEND_SYNTAX = 33058,
    SM_SEND_INVALID_BUNDLE = 33060,
    SM_RECEIVE_SYNTAX = 33061,
    SM_RECEIVE_ITEM_NUMBER = 33062,
    SM_RECEIVE_OVERFLOW = 33063,
};
enum { BUNDLE_MAX_DEFAULT = 10, BUNDLE_BYTES_MAX = 8388607 };

struct BundleState {
    DATA_BUNDLE *list = nullptr; /* newest first */
    int max_count = 0;           /* maximum bundles; 0 reads as the default */
    int last_error = 0;          /* message number of the last failure, 0 after success */
};
BundleState &bundle_state();
/* Test support: frees every bundle and forgets the maximum. */
void bundle_reset();

DATA_BUNDLE *bundle_find(const char *name, DATA_BUNDLE **before = nullptr);
/* A new unlinked bundle, or null. */
DATA_BUNDLE *bundle_new(const char *name);
void bundle_free(DATA_BUNDLE *b);
/* Links a bundle at the head and trims the list to the maximum. */
void bundle_insert(DATA_BUNDLE *b);
void bundle_unlink(DATA_BUNDLE *b);
/* A new empty item at the end, or null. */
BUNDLE_ITEM *bundle_item_append(DATA_BUNDLE *b);
BUNDLE_ITEM *bundle_item(DATA_BUNDLE *b, int number);
void bundle_item_free(BUNDLE_ITEM *item);
/* Adds one occurrence: 0 or SM_MALLOC (nothing changed). */
int bundle_item_add(BUNDLE_ITEM *item, const char *text);

#endif
