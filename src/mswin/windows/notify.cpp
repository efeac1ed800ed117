/*
 * notify.cpp - a control's WM_COMMAND by the kind of its element: a combo
 * box's choice and a slider's move become field input; the rest goes to
 * the default processing.
 */
#include "notify.h"

#include "korv/pi/access.h"
#include "combo.h"
#include "slider.h"
#include "subclass.h"

namespace {

enum { MTEXT_SCROLLED = 0x602, TEXT_MAX = 256 };

int slider_moved(MW_WIDGET *mw, HWND control)
{
    char text[TEXT_MAX] = "";
    GetWindowTextA(control, text, sizeof text);
    FIELD_REC *f = sm_pi_element_field(mw->element);
    SCREEN_REC *s = sm_pi_screen_object(sm_pi_screen_of(PSO_ELEMENT, mw->element));
    if (s != sm_pi_current_screen())
        sm_pi_queue_event_4132(s);
    sm_pi_queue_text_event(s, sm_pi_field_number(f), 0, text);
    sm_pi_queue_event_4131(1, PI_EV_OBJ_SCREEN, s, sm_pi_field_number(f));
    return 0;
}

} // namespace

extern "C" int sm_mw_control_notify(HWND, WPARAM wp, HWND control)
{
    if (!control || static_cast<int>(static_cast<short>(LOWORD(wp))) <= 0)
        return 0;
    auto *mw = static_cast<MW_WIDGET *>(GetPropA(control, MW_PROP_RECORD));
    if (!mw || !mw->element)
        return 0;
    int code = HIWORD(wp);
    switch (mw->kind) {
    case PK_MULTI_LINE:
        if (code == MTEXT_SCROLLED)
            sm_pi_widget_clear_visible_range(mw->element);
        return 0;
    case PK_OPTION_MENU:
    case PK_COMBO_BOX: return mw_combo_notify(mw, code);
    case PK_SLIDER:
        if (code == MSL_MOVED || code == MSL_MOVED_UNFOCUSED)
            slider_moved(mw, control);
        return 0;
    default: return 0;
    }
}
