/*
 * osproc.cpp - the error output and the process id (Win32).
 */
#include "os.h"

#include "korv/foundation/osfile.h"

#include <cstdlib>
#include <cstring>

#include "win32.h"

void os_write_stderr(const char *text) { win32_write_std(STD_ERROR_HANDLE, text); }

int os_process_id() { return static_cast<int>(GetCurrentProcessId()); }
