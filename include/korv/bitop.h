/*
 * bitop.h - the characteristic bits of fields and occurrences as an
 * application addresses them: bit numbers, operations, protection and
 * attribute changes, and the translation tables.
 */
#ifndef KORV_BITOP_H
#define KORV_BITOP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Bit numbers of the bit operations. */
enum {
    /* These are consecutive numbers, not masks, so they cannot be combined with |: N_DIGIT |
       N_YES_NO gives 3, which is N_ALPHA. N_ALL is 0, so a zero bit argument is a real choice and
       cannot stand for "no bit given". */
    N_ALL = 0,
    N_DIGIT = 1,
    N_YES_NO = 2,
    N_ALPHA = 3,
    N_NUMERIC = 4,
    N_ALPHNUM = 5,
    N_FCMASK = 6,
    N_RTJUST = 7,
    N_REQD = 8,
    N_VALIDED = 9,
    N_MDT = 10,
    N_CLRINP = 11,
    N_MENU = 12,
    N_UPPER = 13,
    N_LOWER = 14,
    /* The sequence goes from 14 to 16. The values are compiled into calling applications, so a new
       name must not shift the ones after it. */
    N_FILLED = 16,
    N_NOTAB = 17,
    N_WRAP = 18,
    N_ADDLEDS = 19,
    N_EPROTECT = 20,
    N_TPROTECT = 21,
    N_CPROTECT = 22,
    N_VPROTECT = 23,
    N_ALLPROTECT = 24,
    N_SELECTED = 25,
    N_OPROTECT = 26,
    N_USRFLAG = 27,
    /* The highest number here; a table indexed directly by these numbers needs 29 entries. */
    N_EDMASK = 28,
};
/* Operations. */
enum { BIT_CLR = 1, BIT_SET = 2, BIT_TOGL = 3, BIT_TST = 4, BIT_OP = 3 };
/* Translation tables. */
enum { XLATE_INPUT = 0, XLATE_OUTPUT = 1 };

/* The operation comes before the bit, and both are plain int, so the compiler accepts them
   swapped: (field, BIT_SET, N_DIGIT) passes 2, 1, while the reverse order reads as BIT_CLR on
   N_YES_NO. BIT_TOGL and BIT_OP are both 3, so an implementation cannot tell them apart or give
   each its own case label. */
int sm_bitop(int field_number, int op, int bit);
int sm_n_bitop(const char *name, int op, int bit);
int sm_e_bitop(const char *name, int element, int op, int bit);
int sm_i_bitop(const char *name, int occurrence, int op, int bit);
/* Takes a field number with the occurrence, where sm_i_bitop takes a name. C linkage rules out
   overloading, so each way of addressing needs its own function name. */
int sm_o_bitop(int field_number, int occurrence, int op, int bit);
int sm_t_bitop(int field_number, int op, int bit);
int sm_a_bitop(const char *name, int op, int bit);
int sm_novalbit(int field_number);
int sm_n_novalbit(const char *name);
int sm_e_novalbit(const char *name, int element);
int sm_i_novalbit(const char *name, int occurrence);
int sm_o_novalbit(int field_number, int occurrence);
void sm_cl_all_mdts(void);
int sm_tst_all_mdts(int *occurrence_out);
unsigned char *sm_xlate_table(int which, unsigned char *table);
/* The table installed for XLATE_INPUT or XLATE_OUTPUT, or null. */
const unsigned char *xlate_table_installed(int which);
int sm_cl_unprot(void);

/* Protection. */
int sm_1protect(int field_number, int mask);
int sm_n_1protect(const char *name, int mask);
int sm_e_1protect(const char *name, int element, int mask);
int sm_1unprotect(int field_number, int mask);
int sm_n_1unprotect(const char *name, int mask);
int sm_e_1unprotect(const char *name, int element, int mask);
int sm_protect(int field_number);
int sm_n_protect(const char *name);
int sm_e_protect(const char *name, int element);
int sm_unprotect(int field_number);
int sm_n_unprotect(const char *name);
int sm_e_unprotect(const char *name, int element);
int sm_aprotect(int field_number, int mask);
int sm_n_aprotect(const char *name, int mask);
int sm_aunprotect(int field_number, int mask);
int sm_n_aunprotect(const char *name, int mask);

/* Attributes. */
int sm_mod_attr(int field_number, unsigned int attribute, unsigned int mask);
/* Attribute and mask share one type, so the compiler does not notice when they are exchanged. */
int sm_n_mod_attr(const char *name, unsigned int attribute, unsigned int mask);
int sm_e_mod_attr(const char *name, int element, unsigned int attribute, unsigned int mask);
int sm_i_mod_attr(const char *name, int occurrence, unsigned int attribute, unsigned int mask);
int sm_o_mod_attr(int field_number, int element, unsigned int attribute, unsigned int mask);
/* Without a mask parameter, the caller cannot say here which attribute bits to touch, as the
   sm_mod_attr forms allow. */
int sm_chg_attr(int field_number, unsigned int attribute);
int sm_n_chg_attr(const char *name, unsigned int attribute);
int sm_e_chg_attr(const char *name, int element, unsigned int attribute);
int sm_i_chg_attr(const char *name, int occurrence, unsigned int attribute);
int sm_o_chg_attr(int field_number, int element, unsigned int attribute);
int sm_achg(int field_number, unsigned int attribute);
int sm_n_achg(const char *name, unsigned int attribute);
int sm_e_achg(const char *name, int element, unsigned int attribute);
int sm_i_achg(const char *name, int occurrence, unsigned int attribute);
int sm_o_achg(int field_number, int occurrence, unsigned int attribute);

/* Selection in field groups. */
int sm_select(const char *group_name, int member);
int sm_deselect(const char *group_name, int member);
int sm_isselected(const char *group_name, int member);

#ifdef __cplusplus
}
#endif

#endif
