/*
 * launch.cpp - a program started with the user's command line and waited
 * for; messages keep flowing while it runs, and the window disabled for it
 * is enabled again however it ends.
 */
#include "launch.h"

#include <string>

#include "mwstate.h"
#include "pump.h"

namespace {

enum { WAIT_STEP_MS = 1000 };

/* The window the user would work in: the active one, or the frame's last
   popup when the active window is another thread's. */
HWND window_to_disable()
{
    HWND active = GetActiveWindow();
    HWND frame = mw_state().frame;
    if (active && active != frame && GetWindowThreadProcessId(active, nullptr) != GetCurrentThreadId() && frame)
        active = GetLastActivePopup(frame);
    return active;
}

} // namespace

extern "C" {

int sm_mw_program_run(const char *command_line, int show_command, int wait)
{
    if (!command_line)
        return -1;
    HWND disabled = window_to_disable();
    if (disabled && IsWindowEnabled(disabled))
        EnableWindow(disabled, FALSE);
    else
        disabled = nullptr;
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    startup.cb = sizeof startup;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = INVALID_HANDLE_VALUE;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show_command);
    startup.lpReserved = nullptr;
    startup.lpTitle = nullptr;
    startup.lpDesktop = nullptr;
    PROCESS_INFORMATION process{};
    std::string line = command_line;
    int code = -1;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        DWORD exit_code = 0;
        while (wait) {
            while (sm_mw_pump_step(0) > 0) {
            }
            if (WaitForSingleObject(process.hProcess, WAIT_STEP_MS) != WAIT_TIMEOUT)
                break;
        }
        GetExitCodeProcess(process.hProcess, &exit_code);
        code = static_cast<int>(exit_code);
        CloseHandle(process.hProcess);
    }
    if (disabled) {
        EnableWindow(disabled, TRUE);
        SetForegroundWindow(disabled);
    }
    return code;
}

int sm_mw_program_launch(int hide, const char *command_line)
{
    return sm_mw_program_run(command_line, hide ? SW_HIDE : SW_SHOWNORMAL, 1);
}

} // extern "C"
