/*
 * win32.h - the Windows headers as the OS layer's Win32 side takes them, and
 * the mapping of a system error to the C library's error numbers.
 */
#ifndef KORV_WIN32_H
#define KORV_WIN32_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

/* Sets errno from GetLastError(), for callers that read errno. */
void win32_set_errno(DWORD error);
/* Writes a text whole to a standard handle (STD_OUTPUT_HANDLE ...), in
   pieces a DWORD can count; stops at the first failure. */
void win32_write_std(DWORD which, const char *text);

#endif
