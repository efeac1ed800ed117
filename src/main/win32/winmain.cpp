/*
 * winmain.cpp - the engine's entry on Windows: the four arguments of the
 * entry point kept by the Windows layer, then the same start-up sequence
 * as on Linux with the C run time's argument vector.
 */
#include "korv/mswin/win.h"

#include <cstdlib>

#include "installers.h"
#include "korv/foundation/startup.h"
#include "korv/integration/axwin.h"
#include "korv/integration/comstart.h"
#include "korv/integration/agent.h"
#include "korv/integration/dde.h"
#include "korv/mswin/agent.h"
#include "korv/mswin/dde.h"
#include "korv/mswin/mswin.h"

int app_winmain(HINSTANCE instance, HINSTANCE previous, char *command_line, int show_command)
{
    sm_mw_save_main_args(instance, previous, command_line, show_command);
    return app_main(__argc, __argv);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command)
{
    installers_run();
    /* ActiveX widgets' windows and controls come from the integration layer. */
    sm_mw_activex_hooks_set(sm_ax_hooks());
    /* The DDE server and client start with the Windows layer. */
    sm_mw_dde_hooks_set(sm_dde_hooks());
    /* An outside test tool's agent, when the settings ask for it. */
    sm_mw_agent_hooks_set(sm_qap_hooks());
    /* Without OLE the engine runs on; its COM functions answer "not
       available". Close-down ends OLE. */
    sm_com_ole_start();
    /* The report writer prints and copies through Windows. */
    sm_rw_gui_init();
    return app_winmain(instance, previous, command_line, show_command);
}
