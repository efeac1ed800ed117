/*
 * labelfont.cpp - a label's own font: the descriptor of the region's font
 * settings, resolved as the core resolves any object's font, made into a
 * logical font. A face that is not installed keeps the application
 * font's face with the label's size and styles.
 */
#include "labelfont.h"

#include <algorithm>
#include <cstdlib>

#include "korv/model/screen.h"
#include "korv/pi/platform.h"
#include "korv/props/fonts.h"
#include "mwfonts.h"

namespace {

/* Descriptors without the application's font at the top, and with it. */
enum { MODE_OWN = -1, MODE_APP = 1 };

/* What a label holds: the logical font it was taken by, for the release. */
struct HeldFont {
    LOGFONTA logical;
    HFONT handle;
};

HFONT app_font()
{
    return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int value_of(int font, int attribute)
{
    int value = 0;
    const char *ignored = nullptr;
    return font_desc_get(font, attribute, &value, &ignored) == 0 ? value : 0;
}

const char *text_of(int font, int attribute)
{
    int ignored = 0;
    const char *text = nullptr;
    return font_desc_get(font, attribute, &ignored, &text) == 0 && text ? text : "";
}

/* Whether the region or what it inherits from sets any part of a font. */
bool sets_a_font(const FONT_TEMPLATE &t)
{
    int own = font_desc_of_widget(MODE_OWN, &t);
    if (!own)
        return false;
    bool any = *text_of(own, FA_NAME) || value_of(own, FA_SIZE) > 0 || value_of(own, FA_BOLD) ||
               value_of(own, FA_ITALIC) || value_of(own, FA_UNDERLINE);
    font_desc_release(own);
    return any;
}

/* A tri-state style over what the face gave. */
void style(int state, BYTE *flag)
{
    if (state == STYLE_ON)
        *flag = 1;
    else if (state == STYLE_OFF)
        *flag = 0;
}

bool logical_font(REGION_REC *region, LOGFONTA *out)
{
    FONT_TEMPLATE t{OBJ_REGION, region};
    if (!region || !sets_a_font(t))
        return false;
    int font = font_desc_of_widget(MODE_APP, &t);
    if (!font)
        return false;
    const char *face = *text_of(font, FA_FACE) ? text_of(font, FA_FACE) : text_of(font, FA_NAME);
    LOGFONTA lf{};
    if (!sm_mw_font_spec_parse(&lf, mw_font_name_translate(face).c_str()) && !GetObjectA(app_font(), sizeof lf, &lf)) {
        font_desc_release(font);
        return false;
    }
    LOGFONTA app{};
    GetObjectA(app_font(), sizeof app, &app);
    if (lf.lfHeight == 0)
        lf.lfHeight = app.lfHeight; /* a face without a size: the application's */
    if (int tenths = value_of(font, FA_SIZE); tenths > 0) {
        HDC dc = GetDC(nullptr);
        int pixels = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        /* at least a pixel: a page shrunk far still shows its texts */
        lf.lfHeight = -std::max(1, MulDiv(tenths, pixels, 720));
        lf.lfWidth = 0;
    }
    int bold = value_of(font, FA_BOLD);
    if (bold == STYLE_ON)
        lf.lfWeight = FW_BOLD;
    else if (bold == STYLE_OFF)
        lf.lfWeight = FW_NORMAL;
    style(value_of(font, FA_ITALIC), &lf.lfItalic);
    style(value_of(font, FA_UNDERLINE), &lf.lfUnderline);
    font_desc_release(font);
    *out = lf;
    return true;
}

} // namespace

HFONT mw_label_font_take(MW_WIDGET *mw)
{
    if (!mw || !mw->label)
        return nullptr;
    mw_label_font_drop(mw);
    LOGFONTA lf{};
    if (!logical_font(mw->label->region, &lf))
        return nullptr;
    auto *held = static_cast<HeldFont *>(std::malloc(sizeof(HeldFont)));
    if (!held)
        return nullptr;
    held->logical = lf;
    held->handle = sm_mw_font_get(&held->logical);
    if (!held->handle) {
        std::free(held);
        return nullptr;
    }
    mw->kind_data = held;
    return held->handle;
}

HFONT mw_label_font(MW_WIDGET *mw) { return mw && mw->kind_data ? static_cast<HeldFont *>(mw->kind_data)->handle : nullptr; }

void mw_label_font_drop(MW_WIDGET *mw)
{
    if (!mw || !mw->kind_data)
        return;
    auto *held = static_cast<HeldFont *>(mw->kind_data);
    sm_mw_font_release(&held->logical);
    std::free(held);
    mw->kind_data = nullptr;
}
