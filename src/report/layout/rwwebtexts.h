/*
 * rwwebtexts.h - web texts of output items and of report pages.
 */
#ifndef KORV_REPORT_RWWEBTEXTS_H
#define KORV_REPORT_RWWEBTEXTS_H

#include "korv/report/rwtypes.h"

/* The object's script texts appended to web; its script list. */
RW_TEXT_LIST *sm_rw_web_scripts_collect(void *object, RW_WEB_TEXTS *web);
/* The web texts of an element's widget or label, or null when it has none. */
struct RW_ELEMENT;
RW_WEB_TEXTS *sm_rw_web_texts_of_widget(const RW_ELEMENT *element);
/* The page texts of a report screen, or null when it has none. */
RW_WEB_TEXTS *sm_rw_web_texts_of_report(void *report_screen);

#endif
