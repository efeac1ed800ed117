/*
 * compicture.cpp - without OLE there are no picture objects: the call
 * answers "not available" like every COM creation here.
 */
#include "comcall.h"
#include "korv/com.h"

extern "C" int sm_com_load_picture(const char *, int, int)
{
    sm_com_status_set(COM_STATUS_NOT_AVAILABLE);
    return COM_E_NOT_AVAILABLE;
}
