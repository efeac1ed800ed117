/*
 * alloc_watch.cpp - the allocation hook behind AllocWatch, installed once.
 */
#include "alloc_watch.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORV_ALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORV_ALLOC_HOOKS 1
#endif
#endif

#ifdef KORV_ALLOC_HOOKS
/* The sanitizer runtime's own entry; g++ ships no header for it. */
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                       void (*free_hook)(const volatile void *));
#endif

namespace {
struct WatchState {
    bool installed = false; /* the hooks are in place */
    int active = 0;         /* watches alive */
    size_t largest = 0;     /* largest allocation since the outermost watch began */
};

WatchState &watch_state()
{
    static WatchState s;
    return s;
}

#ifdef KORV_ALLOC_HOOKS
void on_malloc(const volatile void *, size_t size)
{
    WatchState &s = watch_state();
    if (s.active > 0 && size > s.largest)
        s.largest = size;
}
void on_free(const volatile void *) {}
#endif
} // namespace

AllocWatch::AllocWatch()
{
    WatchState &s = watch_state();
#ifdef KORV_ALLOC_HOOKS
    if (!s.installed)
        s.installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#endif
    if (s.active++ == 0)
        s.largest = 0;
}

AllocWatch::~AllocWatch() { --watch_state().active; }

size_t AllocWatch::largest() const { return watch_state().largest; }

bool AllocWatch::available() { return watch_state().installed; }
