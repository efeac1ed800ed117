/*
 * pifiles.h - file names for the platform's file dialogs: the screen file
 * extension, a name completed with a default extension, the extension of
 * a wildcard pattern and the current file box's two check-box texts.
 */
#ifndef KORV_PI_PIFILES_H
#define KORV_PI_PIFILES_H

/* The extension of screen files ("scr" unless set up otherwise). */
const char *sm_pi_screen_extension();
/* A new name (sm_ffree) with the extension added when it has none; null
   for a null name or without memory. */
char *sm_pi_file_name(const char *name, const char *default_extension);
/* What follows the leading star and its dots ("*.txt": "txt"); null when
   the pattern does not begin with a star. */
const char *sm_pi_wildcard_extension(const char *pattern);
void sm_pi_filebox_texts(const char **first, const char **second);

#endif
