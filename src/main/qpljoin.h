/*
 * qpljoin.h - start-up joins QPL's statements to the display's services.
 */
#ifndef KORV_MAIN_QPLJOIN_H
#define KORV_MAIN_QPLJOIN_H

void qpl_display_join();

#endif
