/*
 * pump.cpp - waiting for and handling Windows messages (operation 256):
 * the application's message callback, the accelerators, the MDI system
 * keys, then key translation.
 */
#include "pump.h"

#include "korv/mswin/win.h"

#include <cstring>

#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/osexit.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"
#include "mwmouse.h"
#include "mwstate.h"
#include "output.h"

namespace {

enum : LPARAM { ALT_BIT = 1 << 29 };
enum { KEY_MARKED = 4, WM_KICKIDLE_MESSAGE = 0x36A };
enum : uint32_t { SCREEN_BELOW_MARK = 0x10 };

// A null function means no callback is installed.
struct MsgCallback {
    mw_msg_callback_fn function;
    void *data;
};
MsgCallback g_callback{};

bool key_message(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

bool accelerators_allowed()
{
    // While the current screen is in design, accelerator keys pass on to the later filters and key
    // translation.
    SCREEN_REC *screen = sm_pi_current_screen();
    return !(screen && sm_pi_screen_in_design(screen));
}

bool frame_ready()
{
    MW_STATE &s = mw_state();
    return s.frame && IsWindow(s.frame) && s.mdi_client && IsWindow(s.mdi_client) && GetActiveWindow();
}

/* The keyboard filters of a key message; true when one took it. */
bool key_filters(MSG &m)
{
    MW_STATE &s = mw_state();
    // Without a live frame, MDI client and active window the filters below have nothing to work
    // on, so the message is delivered here and reported taken, bypassing key translation.
    if (!frame_ready()) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
        return true;
    }
    if (s.accelerators && accelerators_allowed()) {
        // Accelerator commands go to the frame, unless the active window belongs to the frame's
        // thread and is not a direct child of the MDI client; a separate dialog then gets its own
        // commands.
        HWND active = GetActiveWindow();
        HWND target = s.frame;
        if (active && GetParent(active) != s.mdi_client &&
            GetWindowThreadProcessId(active, nullptr) == GetWindowThreadProcessId(s.frame, nullptr))
            target = active;
        if (TranslateAcceleratorA(target, s.accelerators, &m))
            return true;
    }
    // The veto is asked first, since TranslateMDISysAccel acts on the key as soon as it recognises
    // it.
    return !sm_mw_mdi_accel_veto(&m) && TranslateMDISysAccel(s.mdi_client, &m);
}

} // namespace

void mw_pump_reset()
{
    g_callback = {};
    MW_TIMER &t = mw_state().timer;
    // The timer must be killed before its record is cleared, as the id is lost with it.
    if (t.id)
        KillTimer(nullptr, t.id);
    t = {};
}

extern "C" {

mw_msg_callback_fn sm_mw_install_msg_callback(mw_msg_callback_fn function, void *data)
{
    // The old function is returned without its data, so a caller that means to reinstall it must
    // keep that pointer itself.
    mw_msg_callback_fn old = g_callback.function;
    g_callback = {function, function ? data : nullptr};
    return old;
}

// Returns 1 to keep Ctrl+Tab from the MDI client, after which key translation queues it as an
// extended key. Other messages get 0, so keys such as Ctrl+F4 keep their MDI meaning.
int sm_mw_mdi_accel_veto(MSG *m)
{
    if (!m || m->message != WM_KEYDOWN || m->wParam != VK_TAB || !(GetKeyState(VK_CONTROL) & 0x8000) ||
        (m->lParam & ALT_BIT))
        return 0;
    if (sm_inquire(I_INXFORM))
        return 0;
    /* Ctrl+Tab is the core's card key when the application moved or
       marked it. */
    int key = (GetKeyState(VK_SHIFT) & 0x8000) ? PCARD : NCARD;
    if (key_translate(key) != key || (key_routing(key) & KEY_MARKED))
        return 1;
    SCREEN_REC *top = sm_pi_display_list();
    if (top && !(top->flags & SF_CONTAINERS) && top->below && (top->below->flags & SCREEN_BELOW_MARK))
        return 0;
    return 1;
}

int sm_mw_class_pretranslate(MSG *m)
{
    /* The layer has no window-class library: its idle message is taken,
       and every other message stays the system's own, for the "kor"
       windows and the rest alike. */
    return m && m->message == WM_KICKIDLE_MESSAGE ? 1 : 0;
}

// Returns 0 only when not blocking and the queue is empty; a dispatched timer message counts as a
// step.
int sm_mw_pump_step(int block)
{
    MSG m;
    for (;;) {
        if (block) {
            // WM_QUIT makes GetMessageA return 0; the flag set here ends the process at the foot
            // of this step.
            if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
                mw_state().flags |= MWF_EXIT;
                break;
            }
        } else if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            return 0;
        }
        // Timer messages run their procedure without ending a blocking wait. A 90 second wake-up
        // fires after 60 seconds, then after 30 more, and the WM_NULL posted that second time is
        // what breaks the loop.
        if (m.message != WM_TIMER)
            break;
        DispatchMessageA(&m);
        if (!block)
            return 1;
    }
    bool handled = m.message == WM_QUIT;
    // Each stage sees the message only if the earlier ones declined it, so the application's
    // callback can swallow a key before accelerators and MDI keys.
    if (!handled && g_callback.function && g_callback.function(&m, g_callback.data))
        handled = true;
    if (!handled && key_message(m.message) && key_filters(m))
        handled = true;
    if (!handled && !sm_mw_class_pretranslate(&m) && !sm_mw_key_translate(&m))
        DispatchMessageA(&m);
    if (mw_state().flags & MWF_EXIT)
        os_exit(0);
    return 1;
}

int sm_mw_input_wait(int block)
{
    MW_STATE &s = mw_state();
    int handled = 0;
    MSG peek;
    if (block) {
        // Pending output is flushed before the wait, or the user would face a stale screen until
        // the next message.
        sm_mw_output_flush();
        if (s.logo_window) {
            DestroyWindow(s.logo_window);
            s.logo_window = nullptr;
        }
        // The button is checked only with an empty queue: a release still queued must be handled
        // in its turn, while one that went to another window never arrives and has to be noticed
        // here.
        if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
            sm_mw_mouse_idle_check();
        handled = sm_mw_pump_step(1);
    }
    // Whatever else is queued is drained before returning; peeking leaves each message for the
    // step to remove.
    while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE))
        handled |= sm_mw_pump_step(0);
    return handled ? 1 : 0;
}

} // extern "C"
