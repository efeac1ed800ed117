/*
 * droppeer.h - the peer program's OLE drag onto another program.
 */
#ifndef KORV_TEST_DROPPEER_H
#define KORV_TEST_DROPPEER_H

#include <string>

/* Drags the text to the screen point and drops it there: 0 when the
   result was written. */
int peer_drop(const char *path, int x, int y, const std::string &text, bool control);

#endif
