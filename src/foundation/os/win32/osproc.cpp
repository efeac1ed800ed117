/*
 * osproc.cpp - the error output (Win32).
 */
#include "os.h"

#include <cstdlib>
#include <cstring>

#include "win32.h"

void os_write_stderr(const char *text) { win32_write_std(STD_ERROR_HANDLE, text); }
