/*
 * wininternal.h - changes of a screen's field table that window placement
 * and the message box share.
 */
#ifndef KORV_WININTERNAL_H
#define KORV_WININTERNAL_H

#include "korv/display/winops.h"
#include "korv/model/screen.h"

#endif
