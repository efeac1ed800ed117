/*
 * objparse.h - the object a reference parsed by the calculator names.
 */
#ifndef KORV_PROPS_OBJPARSE_H
#define KORV_PROPS_OBJPARSE_H

#include "korv/props/modelrequests.h"

#endif
