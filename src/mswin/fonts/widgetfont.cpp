/*
 * widgetfont.cpp - a widget's platform record: the font its properties
 * name, shared through the font cache. A face that is not installed is
 * dropped, so the widget falls back to its screen's font.
 */
#include <cstdlib>

#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "korv/pi/platform.h"
#include "mwfonts.h"

namespace {

/* the attribute query: the font, asked of a widget record */
enum { ATTR_FONT = 0, OF_WIDGET = 1 };

} // namespace

extern "C" {

int sm_mw_widget_font_new(PI_WIDGET *widget)
{
    if (!widget)
        return PI_NO_RECORD;
    auto *record = static_cast<MW_WIDGET_FONT *>(std::calloc(1, sizeof(MW_WIDGET_FONT)));
    if (!record)
        return PI_NOMEM;
    record->widget = widget;
    const char *spec = nullptr;
    if (sm_pi_widget_attr_query(ATTR_FONT, &spec, OF_WIDGET, widget, 0) == 0 && spec && *spec) {
        auto *description = static_cast<LOGFONTA *>(std::calloc(1, sizeof(LOGFONTA)));
        if (!description) {
            std::free(record);
            return PI_NOMEM;
        }
        if (sm_mw_font_spec_parse(description, spec)) {
            record->description = description;
            record->font = sm_mw_font_get(description);
        } else {
            std::free(description);
        }
    }
    widget->platform = record;
    return 0;
}

void sm_mw_widget_font_free(PI_WIDGET *widget)
{
    auto *record = widget ? static_cast<MW_WIDGET_FONT *>(widget->platform) : nullptr;
    if (!record)
        return;
    if (record->description) {
        if (record->font)
            sm_mw_font_release(record->description);
        std::free(record->description);
    }
    std::free(record);
    widget->platform = nullptr;
}

} // extern "C"
