/*
 * pijoin.cpp - start-up's join to the platform interface core.
 */
#include "pijoin.h"

#include "korv/pi/pi.h"

namespace join {
void platform_setup(int *argc, char ***argv) { sm_pi_setup(argc, argv); }
} // namespace join
