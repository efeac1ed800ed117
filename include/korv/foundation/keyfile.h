/*
 * keyfile.h - the key file (kind 7): the chain of key lists, newest first,
 * each translating the byte sequences a terminal's keys send into logical
 * keys with their labels.
 */
#ifndef KORV_KEYFILE_H
#define KORV_KEYFILE_H

#include <cstdint>

#include "korv/termfiles.h"

struct QFILE;

enum { KEY_SEQ_MAX = 6 };
enum { KL_ENABLED = 1, KL_OWNS = 2 };
enum { KEY_IMAGE_MAX = 1 << 20 };

struct KEY_TRANS {
    unsigned char sequence[KEY_SEQ_MAX]; /* as the terminal sends it, zero-padded */
    int32_t key;                         /* logical key */
    char *label;                         /* null: none */
};

struct KEY_LIST {
    KEY_LIST *next;
    char *name;
    int flags;
    char *labels; /* the label texts the translations point into */
    int count;
    KEY_TRANS *trans;
    intptr_t extra[3]; /* zero in lists read from a key file */
};

int key_file_reader(QFILE *f);
int key_file_read_memory(const char *key_data);
KEY_LIST *key_list_new();
void key_lists_free();
KEY_LIST *key_lists();
/* Enables (1) or disables (0) the list of that name; the old state, or -1
 * when no list has the name. */
int key_list_enable(const char *name, int on);

#endif
