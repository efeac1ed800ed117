/*
 * dll.cpp - shared libraries of a caller's own, through the OS layer.
 */
#include "korv/foundation/dll.h"

#include "os.h"
#include "korv/foundation/osfile.h"

// Opens libraries and finds their functions, either through a handle the caller holds or through a
// LazyLibrary that opens itself at the first lookup. Failure shows as a null pointer.
void *dll_open(const char *path, int *error, std::string *reason)
{
    *error = 0;
    reason->clear();
    if (!path || !*path)
        return nullptr;
    void *handle = os_dl_open(os_native_name(path).c_str(), error);
    if (!handle) {
        const char *text = os_dl_last_text();
        *reason = text ? text : "";
    }
    return handle;
}

void *dll_symbol(void *handle, const char *name) { return handle && name ? os_dl_symbol(handle, name) : nullptr; }

void dll_close(void *handle) { os_dl_close(handle); }

void *lazy_function(LazyLibrary &library, const char *name)
{
    if (!library.tried) {
        // Marked before the open, so a failed open is not repeated and later lookups return null.
        library.tried = true;
        int error = 0;
        library.handle = library.file_name ? os_dl_open(library.file_name, &error) : nullptr;
    }
    return library.handle && name ? os_dl_symbol(library.handle, name) : nullptr;
}
