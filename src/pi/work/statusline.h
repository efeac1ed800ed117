/*
 * statusline.h - the status line on the platform: the columns changed
 * since the last send, gathered per screen window (when the platform
 * gives each window a status line) or globally, and sent at the flush.
 */
#ifndef KORV_PI_STATUSLINE_H
#define KORV_PI_STATUSLINE_H

#include <cstdint>

#include "statusspan.h"

struct PI_SCREEN;

/* Request 1024: the status line changed. */
int sm_pi_status_line_changed(int flag);
/* A changed span sent to the platform (the screen's, or the global one for
   null); a span the platform took is cleared. */
void sm_pi_status_line_send(PI_SCREEN *screen);
/* Request 1025: the queued status-line work of every screen and the global
   span sent, then the platform asked to show them (2305). */
int sm_pi_status_line_refresh();
void pi_status_span_free(PI_STATUS_SPAN *span);

/* Where the status line is read (STATUS_LINE_MAX characters and
   attributes): the display's, unless a test gives its own; null restores. */
struct PI_STATUS_SOURCE {
    const char *(*chars)();
    const int32_t *(*attributes)();
};
void pi_status_source_set(const PI_STATUS_SOURCE *source);

#endif
