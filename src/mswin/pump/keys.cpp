/*
 * keys.cpp - key messages turned into words of the input queue: a
 * character is one word, an extended key three (0, the virtual key, the
 * modifier bits plus 1), a menu mnemonic one ((letter AND 0x5F) * 256 + 3).
 */
#include "korv/mswin/win.h"

#include <cctype>

#include "gridwidget.h"
#include "korv/executive/menus.h"
#include "korv/pi/pi.h"
#include "mwstate.h"
#include "pump.h"
#include "mwstatusline.h"

namespace {

// Bit 29 of a key message's lParam is set while Alt is down. The tag fills the low byte of a
// mnemonic's word, whose letter sits in the byte above, so it can't be mistaken for a one-byte
// character.
enum { ALT_BIT = 1 << 29, MNEMONIC_TAG = 3 };

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Shift and Ctrl are read from the keyboard state as of the message being handled; Alt comes from
// the message's own data.
int modifiers(LPARAM key_data)
{
    int mods = 0;
    if (down(VK_SHIFT))
        mods |= MW_MOD_SHIFT;
    if (down(VK_CONTROL))
        mods |= MW_MOD_CTRL;
    if (key_data & ALT_BIT)
        mods |= MW_MOD_ALT;
    return mods;
}

int push_key(WPARAM vk, int mods)
{
    // The 0 announces an extended key, and the 1 added keeps the third word nonzero without
    // modifiers: F1 gives 0, 0x70, 1 and Shift+F1 gives 0, 0x70, 3.
    sm_pi_queue_push_words(3, 0, static_cast<int>(vk), mods + 1);
    return 1;
}

// Keypad digits (0x60 to 0x69) are left out, so Alt with them still reaches TranslateMessage,
// which composes characters from typed codes.
bool mnemonic_range(WPARAM vk) { return (vk > 0x2F && vk < 0x60) || (vk > 0x69 && vk < 0x70); }

} // namespace

extern "C" {

// Returns 1 when the key was queued as an extended key, and 0 when the caller should let
// TranslateMessage make a character of it, if it has one.
int sm_mw_keydown_push(LPARAM key_data, WPARAM vk)
{
    int mods = modifiers(key_data);
    switch (vk) {
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU: return 0;
    case VK_SPACE: return mods == 0 || mods == MW_MOD_SHIFT ? 0 : push_key(vk, mods);
    case VK_TAB:
    case VK_ESCAPE: return mods ? push_key(vk, mods) : 0;
    default: break;
    }
    bool typed = vk == VK_BACK || vk == VK_RETURN || (vk >= 0x30 && vk <= 0x6F);
    if (typed) {
        // Ctrl+Alt without Shift counts as neither case, because Windows reports AltGr that way
        // and the layout may have a character for it. Ctrl+A also returns 0 and arrives later as
        // character 1.
        bool alt_only = (mods & MW_MOD_ALT) && !(mods & MW_MOD_CTRL);
        bool shift_ctrl = (mods & MW_MOD_SHIFT) && (mods & MW_MOD_CTRL);
        return alt_only || shift_ctrl ? push_key(vk, mods) : 0;
    }
    if (vk >= 0x80)
        return 0;
    return push_key(vk, mods);
}

void sm_mw_char_push(LPARAM, WPARAM character) { sm_pi_queue_push(static_cast<int>(character & 0xFF)); }

// The result runs opposite to sm_mw_keydown_push: 0 means queued, 1 means not taken.
int sm_mw_mnemonic_key(int key)
{
    if (key < 32 || key > 256)
        return 1;
    if (!menu_key_lookup(key))
        key = std::tolower(key);
    if (menu_key_lookup(key) == 1)
        return 1;
    // The mask drops the case bit, so 'f' (0x66) and 'F' (0x46) both queue 0x4603.
    sm_pi_queue_push(((key & 0x5F) * 256) + MNEMONIC_TAG);
    return 0;
}

// A result of 1 ends the message here; 0 makes the pump dispatch it, including any change made to
// it in place.
int sm_mw_key_translate(MSG *m)
{
    MW_STATE &s = mw_state();
    if (sm_mw_grid_key_filter(m))
        return 1;
    switch (m->message) {
    case WM_KEYDOWN:
        sm_mw_key_state_lights(static_cast<int>(m->wParam));
        // Translating a key already queued would enter it a second time as a WM_CHAR.
        if (!sm_mw_keydown_push(m->lParam, m->wParam))
            TranslateMessage(m);
        return 1;
    case WM_KEYUP:
        sm_mw_key_state_lights(static_cast<int>(m->wParam));
        TranslateMessage(m);
        return 1;
    case WM_CHAR: sm_mw_char_push(m->lParam, m->wParam); return 1;
    case WM_SYSKEYDOWN:
        if (mnemonic_range(m->wParam)) {
            if (sm_mw_mnemonic_key(static_cast<int>(m->wParam)) != 0)
                TranslateMessage(m);
            return 0;
        }
        // Both keys are redirected to the frame, whichever control had the focus. Alt+Space is
        // rewritten as the system command that opens the window menu, and the pump's dispatch then
        // delivers it.
        if ((m->wParam == VK_SPACE || m->wParam == VK_F4) && (m->lParam & ALT_BIT) && s.frame) {
            m->hwnd = s.frame;
            if (m->wParam == VK_SPACE) {
                m->message = WM_SYSCOMMAND;
                m->wParam = SC_KEYMENU;
                m->lParam = ' ';
                return 0;
            }
            TranslateMessage(m);
            return 0;
        }
        // Windows sends F10 as a system key even without Alt. Reporting it taken, here and on
        // release, keeps default handling from activating the menu bar.
        if (m->wParam == VK_F10) {
            sm_mw_keydown_push(m->lParam, m->wParam);
            return 1;
        }
        TranslateMessage(m);
        return 0;
    case WM_SYSKEYUP:
        TranslateMessage(m);
        return m->wParam == VK_F10 ? 1 : 0;
    default: return 0;
    }
}

} // extern "C"
