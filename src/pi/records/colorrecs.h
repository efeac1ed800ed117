/*
 * colorrecs.h - COLOR_SPEC, the colours of a screen, element, label or
 * group as the platform applies them: names per side, how they were
 * derived, and a change count the platform compares with what it last
 * applied. Recomputed from the object's colour reference; a comparison
 * decides whether anything changed.
 */
#ifndef KORV_PI_COLORSPEC_H
#define KORV_PI_COLORSPEC_H

#include <cstdint>

#include "korv/model/reftypes.h"
#include "korv/pi/colours.h"
#include "korv/pi/groups.h"
#include "korv/model/screen.h"

struct PI_SCREEN;
struct PI_ELEMENT;
struct PI_LABEL;
struct PI_GROUP;
struct COLOR_REF;

/* Bits of a COLOR_SPEC's flags. */
enum {
    CS_FG_NAMED = 1,
    CS_BG_NAMED = 2,
    CS_REVERSE = 4,
    CS_BG_SCREEN = 16,
    CS_BG_GROUP = 32,
};

/* What sm_pi_attr_colors answers for an attribute without colours. */
enum { CS_NO_COLOURS = 7 };

struct COLOR_SPEC {
    char *foreground;       /* colour name; null none */
    int32_t fg_capacity;    /* bytes held by foreground */
    char *background;
    int32_t bg_capacity;
    uint8_t flags;          /* CS_ bits */
    int32_t attribute;      /* the display attribute the colours came from */
    int32_t change_count;   /* raised on every change */
    void *inherited_from;   /* the PI_SCREEN or PI_GROUP whose background shows */
    int32_t parent_count;   /* its change count when last compared */
    void *parent_object;    /* the screen or box named by the inheritance */
};

/* A comparison of freshly computed colours with the kept ones: copies
   what it takes and answers 1 when the object counts as changed. */
using pi_colour_compare_fn = int (*)(COLOR_SPEC *kept, const COLOR_SPEC *fresh);

/* Copies and raises the change count when anything the platform draws
   with differs (missing and empty names are equal). */
int pi_colour_compare_default(COLOR_SPEC *kept, const COLOR_SPEC *fresh);
/* Recheck: a named colour or a changed parent counts as changed; a basic
   name the platform no longer knows is re-applied without counting. */
int pi_colour_compare_recheck(COLOR_SPEC *kept, const COLOR_SPEC *fresh);
/* Refresh: whatever inherits from a record whose count moved re-applies. */
int pi_colour_compare_refresh(COLOR_SPEC *kept, const COLOR_SPEC *fresh);

/* Recomputed through the comparison in force (the record made, zeroed, on
   first use); 1 changed, 0 not, -1 out of memory. */
int pi_screen_colors_update(PI_SCREEN *ps);
int pi_element_colors_update(PI_ELEMENT *e);
int pi_label_colors_update(PI_LABEL *l);
int pi_group_colors_update(PI_GROUP *g);
void pi_color_spec_free(COLOR_SPEC *spec);

/* The colours the platform applies; names are the record's, valid until it
   is recomputed. The answer is the display attribute (-2 without a
   record, -1 out of memory). */
int sm_pi_screen_colors(PI_SCREEN *ps, const char **background, int *flags);
int sm_pi_element_colors(PI_ELEMENT *e, const char **foreground, const char **background, int *flags,
                         void **inherited);
int sm_pi_label_colors(PI_LABEL *l, const char **foreground, const char **background, int *flags, void **inherited);
/* The names of a bare attribute's basic colours; the flags byte, or 7
   when neither side has a colour. Names are the platform's own. */
int sm_pi_attr_colors(uint32_t attribute, const char **foreground, const char **background);

#endif
