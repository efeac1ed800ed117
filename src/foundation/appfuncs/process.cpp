/*
 * process.cpp - starting a program from the application, with or without
 * waiting for it.
 */
#include <cstring>

#include "appstate.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "osappfn.h"

int wtk_CreateProcess(char *command, char *mode)
{
    bool wait = !mode || std::strcmp(mode, "NOWAIT") != 0;
    int r = !command ? -1 : wait ? os_run_command_wait(command) : sm_launch(command);
    if (r != 0) {
        sm_femsg(0, "brix_CreateProcess failed. Please call support.");
        return -1;
    }
    return 0;
}
