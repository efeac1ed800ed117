/*
 * asan_defaults.cpp - lets tests see allocation failure as a null result, the
 * way the engine meets it, instead of a sanitizer abort.
 */
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
