/*
 * dll.h - a shared library of the caller's own: opened by path, its names
 * looked up in it alone, closed when the caller is done. (sm_slib_* keep
 * one list searched as a whole.)
 */
#ifndef KORV_DLL_H
#define KORV_DLL_H

#include <string>

/* The library's handle, or null with the system's error number and text. */
void *dll_open(const char *path, int *error, std::string *reason);
void *dll_symbol(void *handle, const char *name);
void dll_close(void *handle);

#endif
