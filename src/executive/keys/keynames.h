/*
 * keynames.h - key names, canonical forms and generated labels.
 */
#ifndef KORV_KEYNAMES_H
#define KORV_KEYNAMES_H

#include "korv/executive/keys.h"

/* The label made from the key code alone, in a scratch buffer. */
char *key_label_generate(int key);

#endif
