/*
 * olewin.h - the OLE headers as every OLE and COM file includes them:
 * after the screen model, whose object kinds share names with GDI's, and
 * with the RPC headers' ARRAY_INFO renamed, a name the model has too.
 */
#ifndef KORV_MSWIN_OLEWIN_H
#define KORV_MSWIN_OLEWIN_H

#include "korv/model/screen.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define ARRAY_INFO RPC_ARRAY_INFO
#include <windows.h>
#include <ole2.h>
#undef ARRAY_INFO
#undef OBJ_REGION

#endif
