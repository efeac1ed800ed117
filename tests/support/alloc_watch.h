/*
 * alloc_watch.h - the largest single allocation made while a watch is
 * active, seen through the sanitizer's allocation hooks. Without the address
 * sanitizer nothing is seen and largest() stays 0.
 */
#ifndef KORV_TEST_ALLOC_WATCH_H
#define KORV_TEST_ALLOC_WATCH_H

#include <cstddef>

class AllocWatch {
  public:
    AllocWatch();
    ~AllocWatch();
    AllocWatch(const AllocWatch &) = delete;
    AllocWatch &operator=(const AllocWatch &) = delete;
    size_t largest() const;
    /* Whether allocations can be seen at all in this build. */
    static bool available();
};

#endif
