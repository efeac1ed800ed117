/*
 * fieldpos.h - field positions and squeeze editing: the element at a
 * screen position, the field table in position order, the first and last
 * input positions of an element, and deleting or inserting one character
 * where punctuation (or an edit mask's literals) keeps its place.
 */
#ifndef KORV_FIELDPOS_H
#define KORV_FIELDPOS_H

#include "korv/executive/fieldselect.h"
#include "korv/model/screen.h"

/* The display keeps its own sort-and-renumber under the same name: this
   one, which only sorts, lives in a namespace of its own. */
namespace entry {
bool screen_fields_sort(SCREEN_REC *screen);
}
int field_delete_at_cursor();
int field_insert_room(int store);

/* Squeeze over text[from..to] (to included) forwards (step 1) or backwards
   (-1); kind is the character edit. 0 when the character taken out was a
   blank, -1 otherwise. */
int squeeze(char *text, int from, int to, int step, int kind);

#endif
