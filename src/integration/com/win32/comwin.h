/*
 * comwin.h - the OLE headers the COM service needs, with the automation
 * and control headers beside them.
 */
#ifndef KORV_INTEGRATION_COMWIN_H
#define KORV_INTEGRATION_COMWIN_H

#include "korv/mswin/olewin.h"

#include <oleauto.h>
#include <olectl.h>

#endif
