/*
 * bookjoin.h - the online help's book browser joined to the platform or,
 * in character mode, to a viewer program.
 */
#ifndef KORV_MAIN_BOOKJOIN_H
#define KORV_MAIN_BOOKJOIN_H

struct HELP_BOOK;

namespace join {
/* Shows a topic: 0 when shown, -1 when there is no browser or it could
   not be started. */
int book_show(const HELP_BOOK *book);
/* Character mode: the engine's own hook as the online-help hook, with the
   default collection (a platform layer installs its viewer's when it sets
   up help). */
void book_browser_install();
} // namespace join

#endif
