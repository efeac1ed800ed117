/*
 * executive.h - exported C interface of the screen executive: key input,
 * key names and labels, key routing.
 */
#ifndef KORV_EXECUTIVE_H
#define KORV_EXECUTIVE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Abort flag values of sm_isabort. */
enum { ABT_OFF = 0, ABT_ON = 1, ABT_DISABLE = -1, ABT_NOCHANGE = -2 };

/* Kinds of sm_keyoption and the routing bits. */
enum { KEY_ROUTING = 0, KEY_GROUP = 1, KEY_XLATE = 2 };
enum { KEY_IGNORE = 0, EXECUTE = 1, RETURN = 2, KEY_ROUTE_BITS = 3 };

int sm_getkey(void);
int sm_ungetkey(int key);
int sm_keyhit(int interval);
int sm_isabort(int value);
int sm_keyfilter(int on);
int sm_keyoption(int key, int kind, int value);

int sm_key_integer(const char *name);
char *sm_keylabel(int key);

/* The executive: forms, windows, control strings. */
int sm_jtop(const char *name);
int sm_jform(const char *text);
int sm_jwindow(const char *text);
int sm_jclose(void);
void sm_cancel(void);
int sm_load_init_qpl(void);
char *sm_getjctrl(int key, int which);
int sm_putjctrl(int key, const char *string, int which);

/* Window selection: a window brought to the top without closing any. */
int sm_wselect(int position);
int sm_n_wselect(const char *name);
int sm_wdeselect(void);
int sm_wrotate(int count);

/* Control functions of installed list 20. */
int qm_gotop(char *text);
int qm_system(char *text);
int qm_goform(char *text);
int qm_exit(char *text);
int qm_keys(char *text);
int qm_mnutogl(char *text);
int qm_winsize(void);
void sm_sleep(char *seconds);
void qm_appclose(void);

/* Data entry: the input loop and its mode, and the cursor calls. */
enum { IN_AUTO = 0, IN_MENU = 1, IN_DATA = 2, IN_TOGL = 3, IN_FORM_CHANGE = 0x4000, IN_FORM_GONE = 0x8000 };
int sm_input(int mode);
int sm_input_mode2(void);
int sm_mnutogl(int request);
int sm_off_gofield(int field_number, int offset);
int sm_n_off_gofield(const char *name, int offset);
int sm_e_off_gofield(const char *name, int element, int offset);
int sm_o_off_gofield(int field_number, int occurrence, int offset);
int sm_i_off_gofield(const char *name, int occurrence, int offset);
int sm_tab(void);
int sm_nl(void);
int sm_home(void);
int sm_backtab(void);
void sm_last(void);
int sm_sh_off(void);
int sm_disp_off(void);

/* Validation. */
int sm_fval(int field_number);
int sm_n_fval(const char *name);
int sm_e_fval(const char *name, int element);
int sm_i_fval(const char *name, int occurrence);
int sm_o_fval(int field_number, int occurrence);
int sm_s_val(void);
int sm_validate(int object_id);
int sm_n_validate(const char *name);
int sm_n_gval(const char *group_name);
int sm_ckdigit(int field_number, const char *text, int occurrence, int type, int minimum);

/* Yes/no values: 1 when the field's value begins with the yes (no) character. */
int sm_is_yes(int field_number);
int sm_o_is_yes(int field_number, int occurrence);
int sm_n_is_yes(const char *name);
int sm_e_is_yes(const char *name, int element);
int sm_i_is_yes(const char *name, int occurrence);
int sm_is_no(int field_number);
int sm_o_is_no(int field_number, int occurrence);
int sm_n_is_no(const char *name);
int sm_e_is_no(const char *name, int element);
int sm_i_is_no(const char *name, int occurrence);
/* The same for a field by property object id. */
int obj_is_yes(int object_id, int item, int occurrence);
int obj_is_no(int object_id, int item, int occurrence);

#ifdef __cplusplus
}
#endif

#endif
