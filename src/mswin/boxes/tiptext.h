/*
 * tiptext.h - an object's tool-tip text from its edits, read apart from
 * the Win32 headers (whose ACCEL the edit kinds also name).
 */
#ifndef KORV_MSWIN_TIPTEXT_H
#define KORV_MSWIN_TIPTEXT_H

#include <string>

/* The object's tool-tip edit; empty without one. */
std::string mw_object_tip_text(void *object);

#endif
