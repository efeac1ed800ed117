/*
 * install.h - the character display's installer, called once at start-up.
 */
#ifndef KORV_DISPLAY_INSTALL_H
#define KORV_DISPLAY_INSTALL_H

struct SCREEN_REC;

void display_install();

/* What the key wait calls of the display (through key cells that start-up
   fills): every dirty line out and the cursor in place, answering 0; the
   logical display size; the screen printed. */
int display_wait_refresh();
void display_size_get(int *lines, int *columns);
void display_screen_print();
/* Marks columns left..right of a window's line for repainting. */
void window_span_inval(SCREEN_REC *screen, int row, int left, int right);

#endif
