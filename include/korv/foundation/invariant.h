/*
 * invariant.h - checks of the invariants at the points where state is
 * easiest to break. They run in the sanitizer build (KORV_INVARIANTS) and
 * compile to nothing elsewhere; a broken one reports where and ends the
 * process.
 */
#ifndef KORV_FOUNDATION_INVARIANT_H
#define KORV_FOUNDATION_INVARIANT_H

#ifdef KORV_INVARIANTS
[[noreturn]] void invariant_failed(const char *condition, const char *file, int line);
#define KORV_INVARIANT(condition) ((condition) ? (void)0 : invariant_failed(#condition, __FILE__, __LINE__))
#else
#define KORV_INVARIANT(condition) ((void)0)
#endif

#endif
