/*
 * message_catch.h - the messages the engine shows, caught by an application
 * message function: for tests of layers below the display, whose messages
 * would otherwise go to the error output.
 */
#ifndef KORV_TEST_MESSAGE_CATCH_H
#define KORV_TEST_MESSAGE_CATCH_H

#include <string>
#include <vector>

/* Installs the message function and empties the list; install_reset ends it. */
void message_catch_start();
/* The texts shown since the start, oldest first, and the message number of
   each (-1 for a text given by the caller). */
const std::vector<std::string> &messages_caught();
const std::vector<int> &message_numbers_caught();

#endif
