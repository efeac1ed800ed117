/*
 * libmembers.h - the members of one kind of an open screen library, in
 * library order, for the layers that read every member of a library.
 */
#ifndef KORV_FOUNDATION_LIBMEMBERS_H
#define KORV_FOUNDATION_LIBMEMBERS_H

/* Hands each member name of that kind of the library of that number to
   the function, until it answers non-zero; 0, or -1 when no such library
   is open or its members cannot be listed. */
int library_members_each(int number, int kind, int (*each)(int number, const char *member, void *data), void *data);

/* The name (new memory) of a temporary file holding the first plain-file
   member of that name in the open libraries, or null. The caller removes
   the file and frees the name. */
char *library_member_to_temp(const char *name);

/* Whether a library file of that name is found along the search path. */
bool library_file_found(const char *name);

#endif
