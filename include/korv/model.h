/*
 * model.h - exported C interface of the screen model: edits, field numbers
 * and field groups of the current screen.
 */
#ifndef KORV_MODEL_H
#define KORV_MODEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The type selects which edit of the field is wanted. The result is a pointer rather than a copy
   into a caller's buffer, so test it for null before reading through it. */
char *sm_edit_ptr(int field_number, int type);
char *sm_n_edit_ptr(const char *name, int type);
char *sm_fedit_ptr(int type);

int sm_n_fldno(const char *name);
int sm_e_fldno(const char *name, int element);
int sm_o_fldno(int field_number, int occurrence);
int sm_i_fldno(const char *name, int occurrence);
int sm_base_fldno(int field_number);

/* Group and field numbering are converted in both directions: this call takes a group name and
   group occurrence and gives a field number, with the field's occurrence through the pointer. The
   ftog calls below go back, returning the group name and passing the group occurrence out. */
int sm_i_gtof(const char *group_name, int group_occurrence, int *occurrence_out);
char *sm_ftog(int field_number, int *group_occurrence_out);
char *sm_o_ftog(int field_number, int occurrence, int *group_occurrence_out);
char *sm_n_ftog(const char *name, int *group_occurrence_out);
char *sm_e_ftog(const char *name, int element, int *group_occurrence_out);
char *sm_i_ftog(const char *name, int occurrence, int *group_occurrence_out);

/* Field access: plain (field number), _o_ (and occurrence), _n_ (reference
   text), _e_ (name and element), _i_ (name and occurrence). */
int sm_getfield(char *buffer, int field_number);
/* As in the plain form, no buffer size is passed, so the caller must provide room for the whole
   text and its end mark. The wrapped-text calls further down do take a size. */
int sm_o_getfield(char *buffer, int field_number, int occurrence);
int sm_n_getfield(char *buffer, const char *name);
/* The _e_ and _i_ forms have identical parameter types, so the compiler cannot catch one used for
   the other. They count differently: an element is a place in the array on the screen, an
   occurrence a place in its data, and scrolling makes the two diverge. */
int sm_e_getfield(char *buffer, const char *name, int element);
int sm_i_getfield(char *buffer, const char *name, int occurrence);
int sm_putfield(int field_number, const char *text);
int sm_o_putfield(int field_number, int occurrence, const char *text);
int sm_n_putfield(const char *name, const char *text);
int sm_e_putfield(const char *name, int element, const char *text);
int sm_i_putfield(const char *name, int occurrence, const char *text);
/* The width of long depends on the platform: 32 bits on Windows, the same as int, but 64 on most
   64-bit Unix systems. Values beyond the 32-bit range are therefore not portable through this
   call. */
int sm_ltofield(int field_number, long value);
int sm_o_ltofield(int field_number, int occurrence, long value);
int sm_n_ltofield(const char *name, long value);
int sm_e_ltofield(const char *name, int element, long value);
int sm_i_ltofield(const char *name, int occurrence, long value);
int sm_itofield(int field_number, int value);
int sm_o_itofield(int field_number, int occurrence, int value);
int sm_n_itofield(const char *name, int value);
int sm_e_itofield(const char *name, int element, int value);
int sm_i_itofield(const char *name, int occurrence, int value);
char *sm_fptr(int field_number);
char *sm_o_fptr(int field_number, int occurrence);
char *sm_n_fptr(const char *name);
char *sm_e_fptr(const char *name, int element);
char *sm_i_fptr(const char *name, int occurrence);
/* The target comes first, as in strcpy. Both arguments have the same type, so reversing them
   compiles and overwrites the array meant as the source. */
int sm_copyarray(int target_field_number, int source_field_number);
int sm_n_copyarray(const char *target_name, const char *source_name);
int sm_getcurno(void);

/* Field data. */
int sm_ftype(int field_number, int *precision_out);
int sm_n_ftype(const char *name, int *precision_out);
int sm_length(int field_number);
int sm_n_length(const char *name);
int sm_null(int field_number);
int sm_o_null(int field_number, int occurrence);
int sm_n_null(const char *name);
int sm_e_null(const char *name, int element);
int sm_i_null(const char *name, int occurrence);
int sm_dlength(int field_number);
int sm_o_dlength(int field_number, int occurrence);
int sm_n_dlength(const char *name);
int sm_e_dlength(const char *name, int element);
int sm_i_dlength(const char *name, int occurrence);
int sm_occur_no(void);

/* Arrays and occurrences. */
int sm_size_of_array(int field_number);
int sm_n_size_of_array(const char *name);
int sm_max_occur(int field_number);
int sm_n_max_occur(const char *name);
int sm_num_occurs(int field_number);
int sm_n_num_occurs(const char *name);
int sm_clear_array(int field_number);
int sm_n_clear_array(const char *name);
int sm_1clear_array(int field_number);
int sm_n_1clear_array(const char *name);
int sm_o_ioccur(int field_number, int occurrence, int count);
int sm_i_ioccur(const char *name, int occurrence, int count);
int sm_o_doccur(int field_number, int occurrence, int count);
int sm_i_doccur(const char *name, int occurrence, int count);

/* Word-wrapped texts as one string. */
int sm_gwrap(char *buffer, int field_number, int size);
int sm_n_gwrap(char *buffer, const char *name, int size);
int sm_o_gwrap(char *buffer, int field_number, int occurrence, int size);
int sm_i_gwrap(char *buffer, const char *name, int occurrence, int size);
int sm_pwrap(int field_number, const char *text);
int sm_n_pwrap(const char *name, const char *text);
int sm_o_pwrap(int field_number, int occurrence, const char *text);
int sm_i_pwrap(const char *name, int occurrence, const char *text);
/* Reads a part of the text, starting from a position, so a long text can be fetched in pieces
   through a small buffer. The field comes before the buffer here, whereas sm_gwrap has the buffer
   first; in the _n_ forms both are char pointers and easily exchanged. */
int sm_ww_read(int field_number, char *buffer, int size, int position);
int sm_n_ww_read(const char *name, char *buffer, int size, int position);
int sm_ww_length(int field_number);
int sm_n_ww_length(const char *name);
int sm_ww_write(int field_number, const char *text, int position);
int sm_n_ww_write(const char *name, const char *text, int position);

/* Numeric values and amounts. */
int sm_intval(int field_number);
int sm_o_intval(int field_number, int occurrence);
int sm_n_intval(const char *name);
int sm_e_intval(const char *name, int element);
int sm_i_intval(const char *name, int occurrence);
long sm_lngval(int field_number);
long sm_o_lngval(int field_number, int occurrence);
long sm_n_lngval(const char *name);
long sm_e_lngval(const char *name, int element);
long sm_i_lngval(const char *name, int occurrence);
double sm_dblval(int field_number);
double sm_o_dblval(int field_number, int occurrence);
double sm_n_dblval(const char *name);
double sm_e_dblval(const char *name, int element);
double sm_i_dblval(const char *name, int occurrence);
int sm_dtofield(int field_number, double value, const char *format);
int sm_o_dtofield(int field_number, int occurrence, double value, const char *format);
int sm_n_dtofield(const char *name, double value, const char *format);
int sm_e_dtofield(const char *name, int element, double value, const char *format);
int sm_i_dtofield(const char *name, int occurrence, double value, const char *format);
int sm_amt_format(int field_number, const char *text);
int sm_o_amt_format(int field_number, int occurrence, const char *text);
int sm_n_amt_format(const char *name, const char *text);
int sm_e_amt_format(const char *name, int element, const char *text);
int sm_i_amt_format(const char *name, int occurrence, const char *text);
/* The text is not const, unlike in the amt_format calls, so the callee may write through it: pass
   a writable buffer, not a string literal. */
char *sm_strip_amt_ptr(int field_number, char *text);
char *sm_o_strip_amt_ptr(int field_number, int occurrence, char *text);
char *sm_n_strip_amt_ptr(const char *name, char *text);
char *sm_e_strip_amt_ptr(const char *name, int element, char *text);
char *sm_i_strip_amt_ptr(const char *name, int occurrence, char *text);

/* Array scrolling. */
int sm_t_scroll(int field_number);
/* Takes the occurrence to scroll to, while sm_rscroll takes a count to scroll by. With a second
   argument of 5, one names occurrence 5 and the other a distance of five, yet both signatures are
   the same. */
int sm_ascroll(int field_number, int occurrence);
int sm_n_ascroll(const char *name, int occurrence);
int sm_rscroll(int field_number, int count);
int sm_n_rscroll(const char *name, int count);
int sm_sc_max(int field_number, int maximum);
int sm_n_sc_max(const char *name, int maximum);
int sm_next_sync(int field_number);

/* Cursor positioning. */
int sm_gofield(int field_number);
int sm_o_gofield(int field_number, int occurrence);
int sm_n_gofield(const char *name);
int sm_e_gofield(const char *name, int element);
int sm_i_gofield(const char *name, int occurrence);

/* Field settings (the FD_ codes of korv/model/fieldset.h). */
int sm_fset(int field_number, int code, int value);
int sm_n_fset(const char *name, int code, int value);
int sm_e_fset(const char *name, int element, int code, int value);
int sm_i_fset(const char *name, int occurrence, int code, int value);
/* Four ints in a row, so only their order keeps them apart: field, occurrence, code, value. What
   the value means depends on the code. */
int sm_o_fset(int field_number, int occurrence, int code, int value);

/* Horizontal shifting. */
int sm_oshift(int field_number, int amount);
int sm_n_oshift(const char *name, int amount);
int sm_t_shift(int field_number);

/* Opening and closing screens. */
int sm_r_window(const char *name, int row, int column);
int sm_r_form(const char *name);
int sm_r_at_cur(const char *name);
/* The _d_ calls take the screen image itself in memory, the _r_ calls above a screen name. Both
   are const char pointers, so a name passed here compiles but would be read as image data. */
int sm_d_window(const char *image, int row, int column);
int sm_d_form(const char *image);
int sm_d_at_cur(const char *image);
int sm_close_window(void);
int sm_close_screen(void);
int sm_submenu_close(void);
int sm_wcount(void);
/* The top window joins the group below it (on), or leaves it. */
void sm_sibling(int on);

/* Saved screens and the form list. */
struct FORMLIST_ITEM {
    const char *name;  /* screen name */
    /* sm_formlist gets no count, so this null is what stops it: a list of two screens needs three
       rows, the last with a null image. A null image in the middle would cut off the rows after
       it. */
    const char *image; /* screen-file image; null ends the items */
};
/* Here the length is given by the count instead of an end mark, so it must not exceed the number
   of names in the array. */
int sm_svscreen(char **names, int count);
int sm_unsvscreen(char **names, int count);
int sm_issv(const char *name);
int sm_load_screen(const char *name);
int sm_unload_screen(const char *name);
int sm_formlist(struct FORMLIST_ITEM *items);
int sm_rmformlist(void);

/* Inquiry. */
int sm_inquire(int code);
int sm_iset(int code, int value);
char *sm_pinquire(int code);
char *sm_pset(int code, char *text);
char *sm_name(int field_number);
int sm_finquire(int field_number, int code);
int sm_o_finquire(int field_number, int occurrence, int code);
int sm_n_finquire(const char *name, int code);
int sm_e_finquire(const char *name, int element, int code);
int sm_i_finquire(const char *name, int occurrence, int code);
int sm_gp_inquire(const char *group_name, int code);
int sm_ms_inquire(int code);
char *sm_mus_form(void);
double sm_mus_time(void);

/* Saved data. */
char *sm_sv_data(int first, int last);
char *sm_save_data(void);
/* The buffer carries no range in this interface, so pass the same first and last that sm_sv_data
   was given. sm_save_data and sm_restore_data form the matching pair without a range. */
int sm_rs_data(int first, int last, char *buffer);
int sm_restore_data(char *buffer);
int sm_sv_free(char *buffer);

/* Display text (or, with a null text, the attribute alone) at a display
   position of the current screen: 0, or -5 when a region cannot be made. */
int sm_do_region(int line, int column, int length, int attribute, const char *text);

#ifdef __cplusplus
}
#endif

#endif
