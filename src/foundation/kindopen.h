/*
 * kindopen.h - opening a binary file of a kind by name: the name as given,
 * else with the kind's default extension. Stands where the object search of
 * the libraries will take over.
 */
#ifndef KORV_KINDOPEN_H
#define KORV_KINDOPEN_H

#include "vofile.h"

/* A read stream, or null when no such file exists. */
QFILE *kind_file_open(const char *name, int kind);

#endif
