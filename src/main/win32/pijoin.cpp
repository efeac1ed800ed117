/*
 * pijoin.cpp - start-up's join to the platform interface core on Windows:
 * the Windows layer installs its dispatcher, then the core starts on it.
 */
#include "pijoin.h"

#include "korv/mswin/mswin.h"
#include "korv/pi/pi.h"

namespace join {
void platform_setup(int *argc, char ***argv)
{
    sm_pi_mw_setup("");
    sm_pi_setup(argc, argv);
}
} // namespace join
