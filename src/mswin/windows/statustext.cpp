/*
 * statustext.cpp - operation 2304: the status line the core keeps in its
 * line cache, shown as the text of the frame's status window.
 */
#include "statustext.h"

#include <string>

#include "mwstate.h"

extern "C" int sm_mw_status_text(PI_STATUS_REQ *request)
{
    HWND target = mw_state().status_window;
    if (!request || !request->span || !target)
        return -2;
    int length = sm_pi_line_cache_length(request->span->cache);
    if (length < 0)
        return -2;
    std::string text;
    try {
        text.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    int got = sm_pi_line_cache_text(request->span->cache, text.data(), length);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    SetWindowTextA(target, text.c_str());
    return 0;
}
