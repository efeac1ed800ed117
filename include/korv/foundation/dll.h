/*
 * dll.h - a shared library of the caller's own: opened by path, its names
 * looked up in it alone, closed when the caller is done (sm_slib_* keep
 * one list searched as a whole); and a system library opened on first use.
 */
#ifndef KORV_DLL_H
#define KORV_DLL_H

#include <string>

/* The library's handle, or null with the system's error number and text. */
void *dll_open(const char *path, int *error, std::string *reason);
void *dll_symbol(void *handle, const char *name);
void dll_close(void *handle);

/* A system library that only some functions use, opened the first time one
   of them runs, so that start-up neither maps nor relocates it. Kept in the
   state record of the functions that use it. */
struct LazyLibrary {
    const char *file_name = nullptr; /* the shared-object name it is opened by */
    bool tried = false;              /* opening was tried (once) */
    void *handle = nullptr;          /* null: it could not be opened */
};
/* The library's function of that name, the library opened on first use;
   null when the library or the function is missing. */
void *lazy_function(LazyLibrary &library, const char *name);
/* The function fn of the library, typed as its header declares it. */
#define KORV_LAZY_FUNCTION(library, fn) reinterpret_cast<decltype(&fn)>(lazy_function(library, #fn))

#endif
