#ifndef KORV_MAIN_MSGJOIN_H
#define KORV_MAIN_MSGJOIN_H

/* Fills the message display's cells from the display and the executive. */
void message_display_join();

#endif
