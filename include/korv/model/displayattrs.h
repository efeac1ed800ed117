/*
 * displayattrs.h - what other layers use of the screen model's display
 * attributes: colour edits, the resolved and overriding attributes of
 * elements, and the recomputation of a screen's attributes.
 */
#ifndef KORV_MODEL_DISPLAYATTRS_H
#define KORV_MODEL_DISPLAYATTRS_H

#include <cstdint>

#include "korv/model/screen.h"

/* The kind of a colour edit (0 basic or none, 1 extended with its name,
 * 2 scheme). */
int edit_color_kind(EXT_BLOCK **chain, int type, const char **out_name);
uint32_t field_attr_resolve(FIELD_REC *element);
void field_attr_store(FIELD_REC *element, uint32_t attribute);
void field_attr_override(FIELD_REC *element, uint32_t attribute);
void screen_attrs_invalidate(SCREEN_REC *screen);
void widget_attrs_invalidate(WIDGET_REC *widget);

#endif
