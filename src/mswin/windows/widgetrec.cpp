/*
 * widgetrec.cpp - an element's Windows record, its font and its text.
 */
#include "widgetrec.h"

#include <string>

#include "korv/pi/access.h"
#include "mwfonts.h"

namespace {

// Falls back to the stock GUI font until an application font is set; stock objects belong to the
// system, so callers need not delete the result.
HFONT app_font()
{
    return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

MW_WIDGET *mw_widget_rec(PI_ELEMENT *e) { return e ? static_cast<MW_WIDGET *>(e->platform) : nullptr; }

// The most specific font wins: the widget's own, then its screen's, then the application's. A null
// record skips the first two and still yields a font.
HFONT mw_widget_font(MW_WIDGET *mw)
{
    if (auto *own = static_cast<MW_WIDGET_FONT *>(sm_pi_platform_rec_of(PSO_WIDGET, mw ? mw->widget : nullptr));
        own && own->font)
        return own->font;
    MW_SCREEN *ms = mw ? mw->screen : nullptr;
    return ms && ms->font_handle ? ms->font_handle : app_font();
}

extern "C" {

void sm_mw_widget_text_set(MW_WIDGET *mw, int first)
{
    if (!mw || !mw->window)
        return;
    FIELD_REC *f = sm_pi_element_field(mw->element);
    // An element without a field shows an empty text, and a null display text becomes empty on the
    // next line.
    const char *text = f ? sm_pi_element_text(PIT_ELEMENT, mw->element) : "";
    std::string shown = text ? text : "";
    if (mw->kind == PK_PUSH_BUTTON || mw->kind == PK_TOGGLE_BUTTON || mw->kind == PK_CHECK_BOX ||
        mw->kind == PK_RADIO_BUTTON || mw->kind == PK_PICTURE_BUTTON) {
        /* a caption without the blanks that place it in its cells */
        size_t from = shown.find_first_not_of(' '), to = shown.find_last_not_of(' ');
        // For "  OK  " the first nonblank is at 2 and the last at 3, so two characters from 2 give
        // "OK". An all-blank caption finds none and becomes empty.
        shown = from == std::string::npos ? std::string() : shown.substr(from, to - from + 1);
    }
    SetWindowTextA(mw->window, shown.c_str());
    if (first) {
        HFONT font = mw_widget_font(mw);
        // A control draws in the system font until told otherwise, so that font needs no message.
        if (font != GetStockObject(SYSTEM_FONT))
            SendMessageA(mw->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

} // extern "C"
