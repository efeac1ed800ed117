/*
 * pijoin.cpp - start-up's join to the platform interface core. No platform
 * layer is built here: the engine runs in character mode, and its online
 * help shows books through the viewer program the settings name.
 */
#include "pijoin.h"

#include "bookjoin.h"
#include "korv/pi/pi.h"

namespace join {
void platform_setup(int *argc, char ***argv)
{
    sm_pi_setup(argc, argv);
    book_browser_install();
}
} // namespace join
