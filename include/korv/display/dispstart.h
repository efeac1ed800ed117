/*
 * dispstart.h - the character display's steps of run-time start and reset,
 * called through the start-up cells.
 */
#ifndef KORV_DISPLAY_DISPSTART_H
#define KORV_DISPLAY_DISPSTART_H

/* The line buffers sized from the video file just read. */
void display_run_buffers();
/* The background status text and the message line emptied, attribute 7. */
void display_run_start();
/* The terminal cleared and every line marked for repainting; a blank status
   line with its sections and an empty message line. Nothing while the
   terminal is lent to another program. */
void display_run_clear();
/* The background status text and the message line emptied at reset. */
void display_run_stop();
/* Attribute 7 as the current output attribute. */
void display_output_attribute_reset();

#endif
