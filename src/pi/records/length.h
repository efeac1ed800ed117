/*
 * length.h - lengths with units: the parser of length texts and their
 * conversion into pixels, clamped to 0-32767.
 */
#ifndef KORV_PI_LENGTH_H
#define KORV_PI_LENGTH_H

#include "korv/pi/access.h"
#include "korv/pi/platform.h"

#endif
