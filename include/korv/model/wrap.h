/*
 * wrap.h - the word-wrap engine of the screen model as other layers use it:
 * binding word-wrapped arrays to their text store, line and position
 * conversions, range deletion, and the whole-text reads and writes of a
 * data reference (transfer, bundles, the database manager).
 */
#ifndef KORV_MODEL_WRAP_H
#define KORV_MODEL_WRAP_H

#include <cstdint>

#include "korv/wsrequests.h"
#include "korv/model/reftypes.h"

struct WW_STATE;
struct SCROLL_REQ;

/* Payload of WSR_WRAP_TEXT: the text between start and end changed, count
   characters were inserted (0 for a deletion). */
struct WS_WRAP_CHANGE {
    FIELD_REC *element;
    int32_t start;
    int32_t end;
    int32_t count;
};
/* Data-change hook operation before a word-wrapped text changes. */
enum { DCH_WRAP_TEXT = 2 };

/* Binding. */
int ww_attach(ARRAY_INFO *info);
void ww_fields_attach(SCREEN_REC *screen);
/* The state of a word-wrapped widget (null when it has none). */
WW_STATE *widget_ww_state(const WIDGET_REC *widget);
int ww_scroll_method(SCROLL_REQ *request, int operation);
/* The engine of an array whose information block was replaced follows it. */
void ww_array_moved(ARRAY_INFO *info);
/* The engine follows its array's shown window (after a scroll or a
   replaced block) and redraws; no-op for an array that is not wrapped. */
void ww_reposition(ARRAY_INFO *info);
/* A screen's initial text goes after what the wrapped widget holds,
   unmarked; -1 when the widget has no engine. */
int ww_initial_text_append(WIDGET_REC *widget, const char *text, int length);
/* A piece of a snapshot's text put back at its offset (0 done, -1 not). */
int ww_piece_write(FIELD_REC *first_element, int offset, const char *text, int length);

/* Layout of the whole text, or from a changed line on. */
void ww_relayout(WW_STATE *state);
void ww_reflow(WW_STATE *state, int line);

/* Positions: 0-based text offsets, 1-based lines, 0-based columns. */
int ww_line_offset(WW_STATE *state, int line);
int ww_position_offset(WW_STATE *state, int line, int column);
int ww_offset_to_line(WW_STATE *state, int position, int *line_out);
int ww_delete_range(FIELD_REC *element, int line1, int column1, int line2, int column2);
int ww_clear(ARRAY_INFO *info);
int ww_text_length(WW_STATE *state);

/* The modified and validated bits of the whole text. */
void ww_elements_load_flags(FIELD_REC *element);
void ww_elements_save_flags(FIELD_REC *element);

/* Whole-text operations of a resolved reference; a reference that is no
   word-wrapped field reads and writes nothing. */
int dataref_scroll_read(DATA_REF *ref, char *buffer, int size, int position);
int dataref_scroll_length(DATA_REF *ref);
int dataref_ww_write(DATA_REF *ref, const char *text, int count, int position);
int dataref_wrap_write(DATA_REF *ref, const char *text);

/* The cursor and the current field's editing (data entry calls them). */
enum { OCC_SHOWN = 128 };
void ww_goto_offset(WW_STATE *state, int position, bool after);
int ww_cursor_offset(FIELD_REC *element, WW_STATE *state);
int ww_elem_text_offset(FIELD_REC *element);
int ww_line_last_position(FIELD_REC *element, int limit);
int ww_line_last_position_of(FIELD_REC *element, int line, int limit);
int ww_line_has_text(FIELD_REC *element, int column);
int occurrence_exists(FIELD_REC *element, int occurrence, int flags);
/* Typed character: 1 taken, -1 refused. first: the field's first input. */
int ww_char_put(int character, int first);
/* Editing key: -1 refused, 0 not handled (WTAB and WNL become a tab and a
   line feed in *key), else handled. flags: the field's protection bits. */
int ww_key(int *key, int flags);

/* The engine-wide tab width of text files and wrapped text: the previous
   width; n > 0 sets it. 8 until set. */
int fio_tab_width(int n);

/* Services of data entry the engine reaches; an empty cell is that
   service absent. */
struct WrapCells {
    /* The cursor to a display offset of a field (0 done). */
    int (*off_gofield)(int field_number, int offset) = nullptr;
    /* A field whose next edit replaces its content is cleared first. */
    void (*clear_before_edit)(FIELD_REC *element) = nullptr;
    /* BACK in a wrapped field: the answer of the back-tab handling. */
    int (*back_tab)(FIELD_REC *element) = nullptr;
    /* The current field cleared after its text became empty. */
    void (*field_clear)(FIELD_REC *element) = nullptr;
};
WrapCells &wrap_cells();

/* Fills the cells of arrays and data references that reach the engine and
   makes the wrap functions callable from QPL; called at start-up. */
void model_wrap_install();
/* Test support: clears the engine's process-wide state. */
void wrap_state_reset();

#endif
