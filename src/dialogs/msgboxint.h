/*
 * msgboxint.h - the character-mode message box laid out on its screen.
 */
#ifndef KORV_MSGBOXINT_H
#define KORV_MSGBOXINT_H

#include <string>
#include <vector>

#include "korv/dialogs/msgbox.h"
#include "korv/model/screen.h"

/* Lines of at most width characters as the message line lays them out;
   broken, when given, tells which lines ended at a forced break. */
std::vector<std::string> msgbox_wrap(const std::string &text, int width, std::vector<bool> *broken = nullptr);
/* The widest line the box shows: its text, four columns around it and
   its frame stay inside the display. */
int msgbox_text_width(const SCREEN_REC *box);
/* The box title: a blank, the icon caption, the title, a closing blank. */
std::string msgbox_title(int icon, const char *title);
/* Sizes and places the box screen: the button fields with their labels,
   accelerators and ids, the message array, the window centred; the cursor
   on the default button. -1 when a field of the box is missing. */
int msgbox_layout(SCREEN_REC *box, const MsgBoxSpec &b, const std::vector<std::string> &labels,
                  const std::vector<std::string> &lines, const std::string &title);

#endif
