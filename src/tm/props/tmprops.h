/*
 * tmprops.h - the transaction manager's property family in the property
 * system: registration, the item-count query and the derived-list caches.
 */
#ifndef KORV_TMPROPS_H
#define KORV_TMPROPS_H

#include "korv/model/screen.h"
#include "korv/tm/tmstart.h"

enum { TM_FAMILY_BASE = 1024 };

/* Registers the family (base 1024) with the property system; 0 or -1. */
int tm_props_register();

#endif
