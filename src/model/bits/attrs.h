/*
 * attrs.h - effective display attributes of screens, elements, regions and
 * boxes: colour edits, the colour map, inherited backgrounds, the cache.
 */
#ifndef KORV_ATTRS_H
#define KORV_ATTRS_H

#include <cstdint>

#include "korv/model/screen.h"

/* Colour edit types. */
enum { NB_FOREGROUND = 83, NB_BACKGROUND = 84, NB_FOREGROUND_BORDER = 85, NB_BACKGROUND_BORDER = 86 };

struct AttrState {
    /* Display: the innermost box of the given kinds enclosing an object. */
    BOX_REC *(*widget_enclosing_group)(void *object, uint32_t box_flags) = nullptr;
};
AttrState &attr_state();
void attr_state_reset();

int edit_color_kind(EXT_BLOCK **chain, int type, const char **out_name);
int screen_color_spec(SCREEN_REC *screen, int type, const char **out_name);
int widget_color_spec(WIDGET_REC *widget, int type, const char **out_name);
int region_color_spec(REGION_REC *region, int type, const char **out_name);
int box_color_spec(BOX_REC *box, int type, const char **out_name);
int color_spec_apply(int spec, uint32_t *keep, uint32_t *add, const char *name);

uint32_t field_attr_resolve(FIELD_REC *element);
void field_attr_store(FIELD_REC *element, uint32_t attribute);
void field_attr_override(FIELD_REC *element, uint32_t attribute);
void screen_attrs_invalidate(SCREEN_REC *screen);
void widget_attrs_invalidate(WIDGET_REC *widget);

/* Occurrence attribute changes. */
int field_achg(int field_number, uint32_t attribute, uint32_t mask);
int element_achg(FIELD_REC *element, uint32_t attribute, uint32_t mask);
/* The same on a resolved reference: the occurrence attribute, and the
   element attribute (element or shown occurrence only). */
struct DATA_REF;
int dataref_achg(DATA_REF *ref, uint32_t attribute, uint32_t mask);
int dataref_mod_attr(DATA_REF *ref, uint32_t attribute, uint32_t mask);

#endif
