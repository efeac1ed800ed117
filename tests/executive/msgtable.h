/*
 * msgtable.h - a small set of message texts put into the engine's message
 * table for the edit engines' tests.
 */
#ifndef KORV_TEST_MSGTABLE_H
#define KORV_TEST_MSGTABLE_H

#include <string>

/* Fills the table with English day, month, AM/PM and token names only. */
void msgtable_install();
/* Sets or removes (empty text) one message. */
void msgtable_set(int msgno, const std::string &text);
/* Empties the table and the engines' state. */
void msgtable_remove();

#endif
