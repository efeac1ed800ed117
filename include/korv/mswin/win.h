/*
 * win.h - the Win32 headers as the Windows layers include them: after the
 * screen model, whose object kinds share names with GDI's object types,
 * and without the RPC headers, whose ARRAY_INFO the model also names.
 */
#ifndef KORV_MSWIN_WIN_H
#define KORV_MSWIN_WIN_H

#include "korv/model/screen.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef OBJ_REGION

#endif
