/*
 * shapetext.h - reading the items of output-shaping statements: quoted
 * texts, names up to white space or a comma, and numbers.
 */
#ifndef KORV_SHAPETEXT_H
#define KORV_SHAPETEXT_H

#include <string>

enum { SHAPE_ITEM_NONE = 0, SHAPE_ITEM_NAME = 1, SHAPE_ITEM_QUOTED = 2, SHAPE_ITEM_BAD = -1 };

/* Reads one item (at most keep characters kept) after white space: a text
 * in single, double or back quotes, or a name that ends at white space or
 * a comma. SHAPE_ITEM_NONE at a comma or the end; SHAPE_ITEM_BAD for an
 * unterminated quote. */
int dm_shape_item(const char **cursor, size_t keep, std::string *out);

/* Whether the text is a name without subscript: letters, digits, "_",
 * "@", "." and "$". */
bool dm_shape_plain_name(const std::string &name);

#endif
