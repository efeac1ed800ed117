/*
 * edits.h - edit lists: the typed items every object keeps in its tag-259
 * block. Lookup by type (with index byte and count), colon expansion of some
 * types on the way out, and the splice/merge rebuilds behind every change.
 */
#ifndef KORV_EDITS_H
#define KORV_EDITS_H

#include <cstddef>

#include "korv/model/screen.h"

using edit_item = unsigned char;

/* Edit types this layer names. ED_ forms are 768 + type. */
enum {
    NAMED = 1,
    RANGEL = 2,
    RANGEH = 3,
    REL6DATA = 5,
    STATUSTEXT = 6,
    HELPSCR = 9,
    EDITMASK = 12,
    DEFAULT_BTTN = 13,
    ITEMSCR = 20,
    CANCEL_BTTN = 21,
    HARDHLP = 23,
    HARDITM = 24,
    MEMO1 = 27,
    QPLTEXT = 40,
    QPLCMDS = 54,
    SDATETIME = 45,
    UDATETIME = 46,
    CURRED = 47,
    NULLFLD = 52,
    CKBOX = 55,
    ACCEL = 56,
    CONT_UPDATE = 57,
    BOXLABEL = 70,
    LB_STYLE = 88,
    GRID_PROP = 93,
    PWDCHAR = 97,
    TAB_WD_PROP = 103,
    CARD_PROP = 104,
    ED_BASE = 768,
    ED_NAMED = ED_BASE + NAMED,
};

/* Lookup. */
edit_item *edit_find(EXT_BLOCK **chain, int type);
edit_item *edit_items_find(edit_item *items, int type);
edit_item *edit_find_nth_index(EXT_BLOCK **chain, int type, int index, int n, int *out_length);
edit_item *edit_find_len(EXT_BLOCK **chain, int type, int *out_length);
edit_item *edit_find_index(EXT_BLOCK **chain, int type, int index, int *out_length);
edit_item *edit_find_nth(EXT_BLOCK **chain, int type, int n, int *out_length);
int edit_count(EXT_BLOCK **chain, int type, int index);
int edit_last_nonblank(EXT_BLOCK **chain, int type, int index);
edit_item *edits_list_find(EXT_BLOCK **chain);
size_t edits_list_size(const edit_item *items);
int edits_list_validate(const edit_item *items, size_t n);
edit_item *edit_text_expand(edit_item *item, int header, int *offset);
/* Text of the object's NAMED edit, or null. */
const char *obj_name(void *object);

/* Change: 0, -1 out of memory, -2 item longer than 255 bytes. */
int edit_put_item(EXT_BLOCK **chain, int type, int index, int n, const void *payload, size_t length);
int edit_put(EXT_BLOCK **chain, int type, const void *payload, size_t length);
int edit_put_indexed(EXT_BLOCK **chain, int type, int index, const void *payload, size_t length);
int edit_put_nth(EXT_BLOCK **chain, int type, int n, const void *payload, size_t length);
int edit_put_text(EXT_BLOCK **chain, int type, const char *text);
int edit_list_splice(EXT_BLOCK **chain, int type, int index, int n, const edit_item *item,
                     size_t item_length);
int edit_replace_indexed(EXT_BLOCK **chain, int type, int index, const edit_item *items);
int edit_replace(EXT_BLOCK **chain, int type, const edit_item *items);
int edit_list_merge(EXT_BLOCK **chain, int type, const edit_item *items, int type2,
                    const edit_item *more_items);
int edit_list_set(EXT_BLOCK **chain, const edit_item *items, size_t length);
void edit_list_trim(EXT_BLOCK **chain);
/* Links a ready tag-259 block at the head and frees the older ones. */
void edit_block_install(EXT_BLOCK **chain, EXT_BLOCK *block);

int field_edit_replace(int field_number, int type, const edit_item *items);
int n_field_edit_replace(const char *name, int type, const edit_item *items);
int screen_edit_replace(int type, const edit_item *items);

char *screen_edit_ptr(SCREEN_REC *screen, int field_number, int type);
char *screen_n_edit_ptr(SCREEN_REC *screen, const char *name, int type);

int field_text_start(FIELD_REC *element, const char *text);
int field_pad_char(FIELD_REC *element);

#endif
