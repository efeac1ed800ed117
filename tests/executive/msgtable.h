/*
 * msgtable.h - a small table of message texts put into the message cell for
 * the edit engines' tests.
 */
#ifndef KORV_TEST_MSGTABLE_H
#define KORV_TEST_MSGTABLE_H

#include <map>
#include <string>

/* Fills the cell with English day, month, AM/PM and token names. */
void msgtable_install();
/* Sets or removes (empty text) one message. */
void msgtable_set(int msgno, const std::string &text);
/* Empties the cell and the engines' state. */
void msgtable_remove();

#endif
