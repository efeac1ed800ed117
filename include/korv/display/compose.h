/*
 * compose.h - what one window paints into the compose line on one display
 * line: background, border, title, texts, boxes and fields, shadow; and the
 * painters of fields and boxes that the window composition calls.
 */
#ifndef KORV_DISPLAY_COMPOSE_H
#define KORV_DISPLAY_COMPOSE_H

#include <cstdint>

#include "korv/model/screen.h"

void window_line_compose(SCREEN_REC *screen, int line, int first, int last);
void window_shadow_paint(SCREEN_REC *screen, int line, int first, int last);
/* Fills count cells from column with ch, clipped to first..last; attr 0
   leaves the attributes alone. */
void line_fill_span(int first, int last, int column, int ch, int count, uint32_t attr);

#endif
