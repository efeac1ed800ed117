/*
 * pijoin.h - start-up's join to the platform interface core.
 */
#ifndef KORV_MAIN_PIJOIN_H
#define KORV_MAIN_PIJOIN_H

namespace join {
/* The platform layer's set-up: the core starts when a platform layer has
   installed its dispatcher; without one the engine stays in character
   mode. */
void platform_setup(int *argc, char ***argv);
} // namespace join

#endif
