/*
 * volib8check.h - a consistency check of a version-8 library file, read on
 * its own from the file's bytes without the driver's cache: the library
 * record, the map, the units it lays out, the free units, the directory and
 * the members it names. The crash tests run it after every step they cut.
 *
 * Two levels, because a cut commit legitimately leaves work for the next
 * writer's load: records naming a member whose data unit never made it, a
 * member unit no record names, an update mark, an unwritten kind, free unit
 * headers not yet rewritten and the end record not yet moved. A library
 * that a writer has loaded and committed since holds none of those.
 */
#ifndef KORV_VOLIB8CHECK_H
#define KORV_VOLIB8CHECK_H

#include <cstddef>
#include <string>
#include <vector>

enum Lib8CheckLevel {
    LIB8_CHECK_LOADABLE, /* what the load refuses; the repairs it makes are allowed */
    LIB8_CHECK_SETTLED,  /* nothing left for a load to repair */
};

/* One line per fault found; empty for a sound file. */
std::vector<std::string> volib8_check(const unsigned char *file, size_t size, Lib8CheckLevel level);

#endif
