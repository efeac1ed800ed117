/*
 * statusspan.h - the part of a status line changed since it was last
 * sent, kept per screen window or for the whole application.
 */
#ifndef KORV_PI_STATUSSPAN_H
#define KORV_PI_STATUSSPAN_H

/* The span and its record are what the platform reads (2304). */
#include "korv/pi/platform.h"

#endif
