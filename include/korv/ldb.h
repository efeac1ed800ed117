/*
 * ldb.h - local data blocks: screens read without display whose named
 * widgets serve as application-wide variables, and the transfer of their
 * values to and from the fields of the current screen.
 */
#ifndef KORV_LDB_H
#define KORV_LDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* State numbers of sm_ldb_state_get and sm_ldb_state_set. */
enum { LDB_ACTIVE = 2, LDB_READ_ONLY = 3 };

int sm_ldb_init(void);
int sm_ldb_load(const char *name);
int sm_ldb_unload(const char *name);
int sm_ldb_h_unload(int handle);
/* The state is a plain number, not a bit mask: LDB_ACTIVE | LDB_READ_ONLY is 2 | 3 = 3, which asks
   for the read-only state alone. Query or set the two states with separate calls. */
int sm_ldb_state_get(const char *name, int state);
int sm_ldb_h_state_get(int handle, int state);
int sm_ldb_state_set(const char *name, int state, int on);
int sm_ldb_h_state_set(int handle, int state, int on);
int sm_ldb_is_loaded(const char *name);
int sm_ldb_handle(const char *name);
int sm_ldb_next_handle(int handle);
char *sm_ldb_name(int handle);
/* Starts a walk over the active blocks; sm_ldb_get_next_active takes the handle just obtained and
   gives the following one. The inactive pair below is used the same way. */
int sm_ldb_get_active(void);
int sm_ldb_get_next_active(int handle);
int sm_ldb_get_inactive(void);
int sm_ldb_get_next_inactive(int handle);
int sm_ldb_push(void);
int sm_ldb_pop(void);
int sm_dd_able(int on);
int sm_n_ldb_fldno(const char *field_name, const char *block_name);
int sm_n_ldb_h_fldno(const char *field_name, int handle);

/* No size is passed, so the callee cannot limit what it writes: the caller must supply a buffer
   with room for the longest text the field can hold. */
int sm_ldb_getfield(char *buffer, int field_number, const char *block_name);
int sm_n_ldb_getfield(char *buffer, const char *field_name, const char *block_name);
int sm_o_ldb_getfield(char *buffer, int field_number, int occurrence, const char *block_name);
int sm_i_ldb_getfield(char *buffer, const char *field_name, int occurrence, const char *block_name);
int sm_ldb_h_getfield(char *buffer, int field_number, int handle);
int sm_n_ldb_h_getfield(char *buffer, const char *field_name, int handle);
/* The handle stands where the name form has the block name, after field and occurrence. That makes
   three ints in a row here, and the compiler accepts them in the wrong order. */
int sm_o_ldb_h_getfield(char *buffer, int field_number, int occurrence, int handle);
int sm_i_ldb_h_getfield(char *buffer, const char *field_name, int occurrence, int handle);
int sm_ldb_putfield(int field_number, const char *block_name, const char *text);
int sm_n_ldb_putfield(const char *field_name, const char *block_name, const char *text);
int sm_o_ldb_putfield(int field_number, int occurrence, const char *block_name, const char *text);
int sm_i_ldb_putfield(const char *field_name, int occurrence, const char *block_name, const char *text);
int sm_ldb_h_putfield(int field_number, int handle, const char *text);
int sm_n_ldb_h_putfield(const char *field_name, int handle, const char *text);
int sm_o_ldb_h_putfield(int field_number, int occurrence, int handle, const char *text);
int sm_i_ldb_h_putfield(const char *field_name, int occurrence, int handle, const char *text);

/* Transfer between the current screen and the blocks. */
int sm_allget(int mode);
int sm_lstore(void);
/* The block comes before the field here, the reverse of the getfield and putfield calls: handle 2
   and field 5 are (mode, 2, 5) here but (5, 2, text) in sm_ldb_h_putfield. The prefixes differ
   too: the first _n_ or _h_ tells how the block is given, and an _n_ after "ldb" that the field is
   given by name. */
int sm_h_ldb_fld_get(int mode, int handle, int field_number);
int sm_n_ldb_fld_get(int mode, const char *block_name, int field_number);
int sm_h_ldb_n_fld_get(int mode, int handle, const char *field_name);
int sm_n_ldb_n_fld_get(int mode, const char *block_name, const char *field_name);
int sm_h_ldb_fld_store(int handle, int field_number);
int sm_n_ldb_fld_store(const char *block_name, int field_number);
int sm_h_ldb_n_fld_store(int handle, const char *field_name);
int sm_n_ldb_n_fld_store(const char *block_name, const char *field_name);

#ifdef __cplusplus
}
#endif

#endif
