/*
 * colours.h - what the layers above read of the loaded colour map: a
 * colour name's row, a colour class's row and a line style's number.
 */
#ifndef KORV_COLOURS_H
#define KORV_COLOURS_H

#include <cstdint>

/* The row of a colour name: its attribute value and alias (null for
   none); false when the name is not in the map. */
bool colour_name_lookup(const char *name, uint16_t *value, const char **alias);
/* The row of a colour class: its kind, attribute value and colour name
   (null for none); false when there is no such class. */
bool colour_class_lookup(int number, int *kind, uint16_t *value, const char **name);
/* The number of a box line-style name; -1 when the name is not in the map. */
int line_style_lookup(const char *name);

#endif
