/*
 * fname.h - the file-name builder: joins a directory, a name and an
 * extension, or replaces, removes or adds an extension, following the
 * file-extension options F_EXTREC, F_EXTOPT and F_EXTSEP.
 */
#ifndef KORV_FNAME_H
#define KORV_FNAME_H

enum {
    FNB_REMOVE_EXT = 1,   /* remove the name's own extension */
    FNB_ADD_EXT = 2,      /* add the extension */
    FNB_ADD_IF_NONE = 4,  /* add it only when the name has none */
    FNB_REPLACE_BASE = 8, /* keep the name's directory, directory replaces the base */
    FNB_NO_SPLIT = 16,    /* the whole name is the base */
};

/* Composes into memory (which must hold the result), or into a new block of
 * exactly the needed size when memory is null. Null for a null name or when
 * the allocation fails. Directories are joined with "/". */
char *file_name_build(char *memory, const char *name, const char *directory, const char *extension, int flags);
char *file_name_build_alloc(const char *name, const char *directory, const char *extension, int flags);
/* The part of a path after its last "/" or "\\" (the whole path without one). */
const char *file_base_name(const char *path);

#endif
