/*
 * joins.h - small adapters that fit a higher layer's function to the shape
 * of a lower layer's cell, named by the rows of cells.def.
 */
#ifndef KORV_MAIN_JOINS_H
#define KORV_MAIN_JOINS_H

namespace join {
/* The label text of a key name (the name itself when the key has no
   label) and its logical key; null when the name names no key. */
const char *key_label(const char *name, int *key);
} // namespace join

#endif
