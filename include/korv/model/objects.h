/*
 * objects.h - allocation and freeing of screen objects, their extension-block
 * chains with the widget presence bits, and the walks over a screen's objects
 * in display order.
 */
#ifndef KORV_OBJECTS_H
#define KORV_OBJECTS_H

#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

void *screen_obj_alloc(int kind, SCREEN_REC *screen);
EXT_BLOCK **owner_screen_ext_chain(void *object);
inline EXT_BLOCK **obj_ext_chain(void *object)
{
    return &static_cast<OBJ_HEADER *>(object)->extensions;
}
inline int obj_kind(const void *object)
{
    return static_cast<const OBJ_HEADER *>(object)->obj_kind;
}

/* Presence bit of a widget's group link (tag 258): a member of a group. */
enum : uint16_t { EXT_BITS_GROUP_MEMBER = 1u << (EXT_GROUP_MEMBER - 256) };
/* Presence bit of the widget option (tag 264): a list box with it keeps its
   own selection list. */
enum : uint16_t { EXT_BITS_WIDGET_OPTION = 1u << (EXT_WIDGET_OPTION - 256) };

EXT_BLOCK *ext_block_new(int tag, size_t size);
EXT_BLOCK *ext_block_find(EXT_BLOCK *first, int tag);
EXT_BLOCK *ext_block_get_or_add(void *object, int tag, size_t size);
EXT_BLOCK *ext_block_push(EXT_BLOCK **chain, EXT_BLOCK *block);
EXT_BLOCK *ext_block_unlink(EXT_BLOCK **chain, int tag, int free);
EXT_BLOCK *ext_block_attach(void *object, EXT_BLOCK *block);
EXT_BLOCK *ext_block_detach(void *object, int tag, int free);
/* Frees a whole chain, handing menu and container data back first. */
void ext_chain_free(void *object, EXT_BLOCK **chain);

int screen_visit_objects(SCREEN_REC *screen, obj_visitor_fn visitor, void *user);
int screen_visit_boxes(SCREEN_REC *screen, obj_visitor_fn visitor, void *user);

/* The widget of a field number, or null outside 1..field_count. */
WIDGET_REC *screen_widget_of(SCREEN_REC *screen, int field_number);
/* First element's field number of a widget. */
inline int widget_fldno(const WIDGET_REC *w) { return w->elements[0].field_no; }
/* Maximum occurrences: the array maximum, else the element count. */
int widget_max_occurrences(const WIDGET_REC *w);
/* Data length of each element: the shift block's full length, else elem_length. */
int widget_data_length(WIDGET_REC *w);
/* The table views of a screen (the list in its extension 261). */
TVIEW_REC *screen_tviews(SCREEN_REC *screen);
/* The member chains of the screen's table views rebuilt in field order
   from the widgets' table-view links. */
void screen_tviews_relink(SCREEN_REC *screen);

/* A group widget moved to a new top-left corner keeping its size, or
   resized from its corner (-1: a grid area, which its layer fits). Both
   keep the screen's order, notify the platform layer and repaint. */
void box_move(BOX_REC *box, int top, int left);
int box_resize(BOX_REC *box, int rows, int columns);

/* The hidden state of a widget (0 shown, 1 hidden, 2 hidden the second
   way) set to state 0-2, any other value only reads; the previous state. */
int obj_hidden_state_set(WIDGET_REC *widget, int state);
/* The same for a group widget (its box_flags), which is repainted. */
int box_hidden_state_set(BOX_REC *box, int state);
/* obj_hidden_state_set on the widget of a field of the current screen; -1
   for a field number outside it. */
int field_hidden_state_set(int field_number, int state);
/* 1 when an object (OBJ_WIDGET, OBJ_REGION, OBJ_BOX) is sized to fit its
   contents: only labels, buttons, regions and grid areas can be. */
int obj_size_to_fit(int kind, void *object);
/* Marks the rows of a group widget for repainting. */
void box_repaint(BOX_REC *box);

/* Freeing: watchers told, extension chain freed, record freed. The screen's
   own lists are not touched; screen_free frees a screen and all it owns. */
void widget_free_core(WIDGET_REC *widget);
void region_free_core(REGION_REC *region);
void box_free_core(BOX_REC *box);
void group_free_core(GROUP_REC *group);
void tview_free_core(TVIEW_REC *tview);
/* Everything a screen owns, in the close order; the record stays. */
void screen_content_free(SCREEN_REC *screen);
void screen_free(SCREEN_REC *screen);

#endif
