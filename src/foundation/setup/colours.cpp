/*
 * colours.cpp - lookups in the loaded colour map for the layers above.
 */
#include "korv/foundation/colours.h"

#include "colmap.h"

// The alias points into the loaded map and is valid only until the next load or free. On false
// neither output is written.
bool colour_name_lookup(const char *name, uint16_t *value, const char **alias)
{
    const COLOUR_NAME *row = name ? colour_name_find(name) : nullptr;
    if (!row)
        return false;
    *value = row->attr;
    *alias = row->alias.empty() ? nullptr : row->alias.c_str();
    return true;
}

bool colour_class_lookup(int number, int *kind, uint16_t *value, const char **name)
{
    const COLOUR_CLASS *row = colour_class_find(number);
    if (!row)
        return false;
    *kind = row->kind;
    *value = row->attr;
    *name = row->name.empty() ? nullptr : row->name.c_str();
    return true;
}

// Compares exactly, case included, and the first matching row wins. Style numbers are bytes, 0 to
// 255, so -1 cannot be one.
int line_style_lookup(const char *name)
{
    if (!name)
        return -1;
    for (const LINE_STYLE &row : line_styles())
        if (row.name == name)
            return row.number;
    return -1;
}
