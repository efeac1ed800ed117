/*
 * model.h - exported C interface of the screen model: edits, field numbers
 * and field groups of the current screen.
 */
#ifndef KORV_MODEL_H
#define KORV_MODEL_H

#ifdef __cplusplus
extern "C" {
#endif

char *sm_edit_ptr(int field_number, int type);
char *sm_n_edit_ptr(const char *name, int type);
char *sm_fedit_ptr(int type);

int sm_n_fldno(const char *name);
int sm_e_fldno(const char *name, int element);
int sm_o_fldno(int field_number, int occurrence);
int sm_i_fldno(const char *name, int occurrence);
int sm_base_fldno(int field_number);

int sm_i_gtof(const char *group_name, int group_occurrence, int *occurrence_out);
char *sm_ftog(int field_number, int *group_occurrence_out);
char *sm_o_ftog(int field_number, int occurrence, int *group_occurrence_out);
char *sm_n_ftog(const char *name, int *group_occurrence_out);
char *sm_e_ftog(const char *name, int element, int *group_occurrence_out);
char *sm_i_ftog(const char *name, int occurrence, int *group_occurrence_out);

#ifdef __cplusplus
}
#endif

#endif
