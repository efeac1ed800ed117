/*
 * arrays.h - scrolling arrays: the array information of a widget, its
 * occurrence storage, the window of occurrences its elements show, and the
 * generic occurrence operations every data reference answers.
 */
#ifndef KORV_ARRAYS_H
#define KORV_ARRAYS_H

#include "korv/wsrequests.h"
#include <cstdint>

#include "korv/model/dataref.h"
#include "korv/model/screen.h"
#include "korv/scroll.h"

/* Maximum occurrences of an array without a limit. */
constexpr int32_t OCCUR_NO_LIMIT = 2147483647;

/* Pointer payload of the element notices. */
struct WS_ELEM_VALUE {
    FIELD_REC *element;
    int32_t value;
    int32_t extra;
};

/* Data-change hook operations about occurrences. */
enum { DCH_LOST = 3, DCH_ASK = 7, DCH_ASK_ALL = 288 };

/* Accessors that pass null through. */
ARRAY_INFO *widget_array(const WIDGET_REC *widget);
ARRAY_INFO *elem_array_info(const FIELD_REC *element);
ARRAY_INFO *fldno_array_info(int field_number);
FIELD_REC *array_first_elem(ARRAY_INFO *info);
WIDGET_REC *array_widget(ARRAY_INFO *info);
/* Data length of one occurrence (the full length of a shiftable widget). */
int array_data_length(ARRAY_INFO *info);

/* Creation, storage and release. */
ARRAY_INFO *array_info_attach(WIDGET_REC *widget, int32_t maximum, uint8_t flags, uint8_t increment);
int array_scroll_init(ARRAY_INFO *info);
int array_info_reinit(WIDGET_REC *widget);
void array_info_free(ARRAY_INFO *info);
void screen_arrays_free(SCREEN_REC *screen);
/* Releases the storage and the ring and group links of a block about to be
   freed with its chain. */
void array_storage_release(ARRAY_INFO *info);

/* One occurrence. */
void scroll_req_build(SCROLL_REQ *request, ARRAY_INFO *info, DATA_REF *ref);
int array_blank_occurrence(DATA_REF *ref, ARRAY_INFO *info);
int array_occ_fetch(DATA_REF *ref);
int array_occ_store(DATA_REF *ref);
int array_occ_commit(DATA_REF *ref);
int array_data_count(DATA_REF *ref);
/* The same count for an array, without a caller's reference. */
int array_count(ARRAY_INFO *info);

/* Storage size, insertion and deletion. */
int array_held_set(ARRAY_INFO *info, int count);
int sync_arrays_set_count(ARRAY_INFO *info, int count);
int array_occ_insert(ARRAY_INFO *info, int occurrence, int count);
int array_occ_delete(ARRAY_INFO *info, int occurrence, int count);
int array_insert_delete(ARRAY_INFO *info, int occurrence, int count);

/* The window of shown occurrences. */
int fldno_scroll_position(int field_number, int first_shown, int shift_offset);
int screen_fldno_scroll_position(SCREEN_REC *screen, int field_number, int first_shown, int shift_offset);
int occurrence_to_elem(int occurrence, FIELD_REC *element);
int elem_occurrence_current(FIELD_REC *element);
int array_last_shown(FIELD_REC *element, ARRAY_INFO *info);
void ring_elements_save(ARRAY_INFO *info);
void ring_elements_load(ARRAY_INFO *info);
void array_elements_save(ARRAY_INFO *info);
void array_elements_load(ARRAY_INFO *info);
int element_save(FIELD_REC *element);
int element_load(FIELD_REC *element);
int occurrence_element_save(FIELD_REC *element, int occurrence);
int occurrence_element_load(FIELD_REC *element, int occurrence);
int sync_arrays_num_occurs(ARRAY_INFO *info);
int array_clear(ARRAY_INFO *info, int mode);
int array_scroll_to(FIELD_REC *element, int occurrence);
/* Data entry's cursor move to an occurrence at a character offset, with
   which a scroll of the current field takes the cursor along. */
using occurrence_gofield_fn = int (*)(int field_number, int occurrence, int offset);
occurrence_gofield_fn &array_off_gofield_cell();
int array_occurrence_fldno(ARRAY_INFO *info, int occurrence);
int array_occurrence_goto(ARRAY_INFO *info, int occurrence);
enum { CLEAR_THIS_ONLY = 1, CLEAR_REGARDLESS = 4 };

/* Indicators marked for redrawing. */
void array_mark_scroll_redraw(FIELD_REC *element);
void widget_shift_indicator_update(WIDGET_REC *widget);
void array_indicators_layout(WIDGET_REC *widget);
void array_indicators_update(WIDGET_REC *widget);
int array_thumb(ARRAY_INFO *info);

/* Storage of an occurrence no element shows: OCC_HAS_DATA, OCC_NO_DATA
   (nothing stored) or -1; a store keeps the stored attribute override. */
int widget_occ_fetch(WIDGET_REC *widget, int occurrence, char *buffer, uint8_t *flags, uint32_t *attr);
int widget_occ_store(WIDGET_REC *widget, int occurrence, const char *text, const uint8_t *flags);
/* A reference written back whole (text, flags, attribute override). */
int array_ref_commit(DATA_REF *ref);
/* The selection bit of a stored occurrence: set (value 0/1) or asked (-1). */
int widget_occ_selected(WIDGET_REC *widget, int occurrence, int value);
/* Every array of the screen back at its first occurrence. */
void screen_arrays_rewind(SCREEN_REC *screen);

/* Generic occurrence operations of every data reference. */
int dataref_clear(DATA_REF *ref, int this_only);
int dataref_insert_occurrences(DATA_REF *ref, int count);
int widget_num_occurs(WIDGET_REC *widget);
int screen_num_occurs_by_name(SCREEN_REC *screen, const char *name);
int widget_clear_array(WIDGET_REC *widget, int this_only);
int widget_clear_elements(WIDGET_REC *widget, int protection_mask);
int twin_apply(DATA_REF *ref, int (*operation)(DATA_REF *twin, int argument), int argument);
int obj_id_clear(int space, int id, int this_only);
int obj_id_insert_occurrences(int space, int id, int occurrence, int count);

/* Horizontal shifting. */
SHIFT_INFO *widget_shift(const WIDGET_REC *widget);

/* Per-occurrence property texts (extension 25). */
enum { OCC_PROP_TEXT_MAX = 250, PR_CONTROL_STRING = 52 };
struct OCC_PROP_STORE {
    int32_t key;                    /* property the texts belong to */
    scroll_method_fn scroll_method; /* method holding the texts */
    void *method_handle;            /* the method's private data */
    int32_t held_count;             /* occurrences the storage holds */
    WIDGET_REC *widget;             /* owning widget */
    int32_t maximum;                /* the array's maximum, or the element count */
};
OCC_PROP_STORE *occ_prop_store_new(WIDGET_REC *widget, int key);
OCC_PROP_STORE *ext_block_find_keyed(WIDGET_REC *widget, int key);
int scroll_get_trimmed(OCC_PROP_STORE *store, int occurrence, char *buffer);
int occ_prop_put(OCC_PROP_STORE *store, int occurrence, const char *text);
int occ_prop_resize(OCC_PROP_STORE *store, int count);
int occ_prop_count(OCC_PROP_STORE *store);
int occ_props_insert(WIDGET_REC *widget, int occurrence, int count);
int occ_props_delete(WIDGET_REC *widget, int occurrence, int count);
void occ_props_set_max(WIDGET_REC *widget, int maximum);
void occ_props_free(WIDGET_REC *widget);
void screen_occ_props_free(SCREEN_REC *screen);
/* Releases a store's storage before its block is freed with its chain. */
void occ_prop_storage_release(OCC_PROP_STORE *store);

/* Field groups: the selected range of a member moves with its occurrences. */
void group_range_shift(WIDGET_REC *widget, int position, int delta);

/* Screen-file records of arrays: 13 (array information), 22 (values), 26
   and 28 (occurrence properties); the request is the screen reader's. The
   screen writer writes records 22 and 26 through the two writers. */
struct RECORD_REQ;
struct SECTION_REQ;
int screen_file_arrays_read(RECORD_REQ *request);
int screen_file_values_write(SECTION_REQ *request);
int screen_file_occ_props_write(SECTION_REQ *request);
/* Grids (the property system, above the model): a grid's current row
   follows the cell entered, and moves with occurrences inserted or
   deleted (member, first occurrence, count). Filled at start-up. */
struct GridRowCells {
    void (*current_cell)(WIDGET_REC *widget, int occurrence) = nullptr;
    void (*row_shift)(WIDGET_REC *widget, int first, int count) = nullptr;
};
GridRowCells &grid_row_cells();

#endif
