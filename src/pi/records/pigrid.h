/*
 * pigrid.h - grids as the platform's grid widget sees them (declared for
 * the platform layers in korv/pi/grids.h).
 */
#ifndef KORV_PI_PIGRID_H
#define KORV_PI_PIGRID_H

#include "korv/pi/grids.h"

#endif
