/*
 * refinternal.h - helpers shared by the data-reference files: the current
 * field, the display list, screen flags of local data blocks, field lengths.
 */
#ifndef KORV_REFINTERNAL_H
#define KORV_REFINTERNAL_H

#include "korv/model/reftypes.h"

/* Screen flags that data references test. */
enum : uint32_t {
    SF_LDB = 0x2000,              /* the screen of a local data block */
    SF_LDB_READ_ONLY = 0x80000,   /* its block is read-only */
    SF_LDB_TRANSFER = 0x1000000,  /* the screen takes part in block transfer */
    SF_NO_MDT = 0x2000000,        /* entry not yet run: stores set no MDT */
};

/* Flag-byte bits and character kinds. */
enum {
    FB0_KIND = 0x0F,
    FB0_REQD = 0x10,
    FB1_WRAP = 0x40,
    N_DIGIT = 1,
    N_YES_NO = 2,
    N_ALPHA = 3,
    N_NUMERIC = 4,
    N_ALPHNUM = 5,
    N_EDMASK = 7,
};

int current_field_number();
SCREEN_REC *display_top();
int group_value_length(const GROUP_REC *group);
DATA_REF *screen_ref_by_name(DATA_REF *ref, SCREEN_REC *screen, const char *name, int number, int element,
                             int occurrence, int mode, bool element_form);
/* Data length of a widget's references (4 less for radio buttons and check boxes). */
int widget_ref_length(WIDGET_REC *widget);
inline bool element_wrap(const FIELD_REC *e) { return e->flags[1] & FB1_WRAP; }
inline bool element_rtjust(const FIELD_REC *e) { return e->flags[2] & FB2_RTJUST; }
inline bool widget_centred(const WIDGET_REC *w) { return w->widget_type == 4 || w->widget_type == 5; }

#endif
