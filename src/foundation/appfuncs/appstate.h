/*
 * appstate.h - the state of the application's functions.
 */
#ifndef KORV_APPSTATE_H
#define KORV_APPSTATE_H

#include <string>

#include "korv/foundation/appfuncs.h"

enum { ENV_RESULT_SIZE = 256, INI_RESULT_SIZE = 2048 };

struct AppFuncState {
    int installed = 0;                   /* app_functions_install ran */
    int current_key = 0;                 /* last key the key-change hook saw */
    char env_result[ENV_RESULT_SIZE] = {};   /* getEnvVar's result */
    char exe_result[ENV_RESULT_SIZE] = {};   /* findExecutable's result */
    char ini_result[INI_RESULT_SIZE] = {};   /* getIniVar's result */
    char ascii_result[2] = {};               /* int_to_ascii's result */
    AppFuncCells cells;                  /* the layers above */
};
AppFuncState &app_state();

/* The application's profile file: in the directory "windir" names, else in
 * the installation directory. */
std::string app_profile_path();

#endif
