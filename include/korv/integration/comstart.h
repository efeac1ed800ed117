/*
 * comstart.h - what start-up and the Windows layer call of the COM
 * service: its QPL functions, and OLE start and end (Windows only).
 */
#ifndef KORV_INTEGRATION_COMSTART_H
#define KORV_INTEGRATION_COMSTART_H

/* Makes the COM functions callable from QPL (on every target; without
 * OLE they answer "not available"). */
void com_builtins_install();

/* Close-down: COM service operation 8 (OLE end) when the service runs. */
void com_close_down();

#ifdef _WIN32
/* 0 when OLE started and the COM service is installed, 2 when the engine
 * runs without OLE. */
extern "C" int sm_com_ole_start(void);
/* Releases every COM object and ends OLE; nothing when it is not started. */
extern "C" void sm_com_ole_end(void);
#endif

#endif
