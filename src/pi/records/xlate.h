/*
 * xlate.h - texts through the engine's character translation tables on
 * their way to the platform (output) or from it (input).
 */
#ifndef KORV_PI_XLATE_H
#define KORV_PI_XLATE_H

#include <string>

/* direction 1 the output table, 0 the input table. Without that table the
   text itself comes back; else a translated copy that lives until the next
   call for a text of the same size class (up to 254 characters, or longer). */
const char *sm_pi_xlate_text(int direction, const char *text);
/* Every character through the output table, when one is installed. */
void pi_xlate_output(std::string &text);

#endif
