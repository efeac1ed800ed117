/*
 * colorref.h - where the colours of a screen, element, label or group come
 * from: per side a basic colour of the attribute, a colour name, a colour
 * class, a transparent background or one inherited from the enclosing
 * group or the screen. The COLOR_SPEC records are built from these.
 */
#ifndef KORV_PI_COLORREF_H
#define KORV_PI_COLORREF_H

#include <cstdint>

#include "korv/model/screen.h"

/* Kinds of one side of a colour reference. */
enum {
    CR_NAMED = 1,
    CR_BASIC = 3,       /* index 0-15 of the basic colours */
    CR_NUMBER = 4,      /* the default colour of the object's class */
    CR_TRANSPARENT = 5,
    CR_SCREEN = 6,      /* inherit from the screen */
    CR_GROUP = 7,       /* inherit from the enclosing group */
};

struct COLOR_REF {
    int32_t attribute;   /* the display attribute the colours come from */
    int32_t fg_kind;     /* CR_ value; 0: none (a screen has no foreground) */
    const char *fg_name; /* CR_NAMED: the object's colour edit owns it */
    int32_t fg_index;    /* CR_BASIC */
    int32_t bg_kind;
    const char *bg_name;
    int32_t bg_index;
    void *inherit;       /* CR_SCREEN: the screen; CR_GROUP: the box */
};

/* 0, or -2 for a missing object. own: the element's own display attribute,
   else the one its occurrence shows with. */
int sm_pi_color_ref_screen(SCREEN_REC *screen, COLOR_REF *ref);
int sm_pi_color_ref_element(FIELD_REC *element, int own, COLOR_REF *ref);
int sm_pi_color_ref_label(REGION_REC *region, COLOR_REF *ref);
int sm_pi_color_ref_group(BOX_REC *box, COLOR_REF *ref);
int sm_pi_color_ref_attr(uint32_t attribute, COLOR_REF *ref);

#endif
