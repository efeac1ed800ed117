/*
 * fbpath.h - the texts of the file box: patterns, paths and the copy of
 * the chosen path into the caller's buffer.
 */
#ifndef KORV_FBPATH_H
#define KORV_FBPATH_H

#include <string>
#include <vector>

bool fb_has_wildcard(const std::string &text);
/* The directory part (without its last separator) and the file part. */
void fb_split(const std::string &text, std::string *directory, std::string *file);
/* Name against a pattern of "*" and "?"; an empty pattern matches all. */
bool fb_match(const char *name, const char *pattern);
/* The chosen path: the name typed, in the directory shown unless that is
   where the box started; a path in the current directory is cut to the
   name alone. */
std::string fb_path(const std::string &name, const std::string &directory, const std::string &start,
                    const std::string &current);
/* The directory list as shown: "..", the directories sorted, then "X:"
   for each drive letter. */
std::vector<std::string> fb_directory_items(std::vector<std::string> directories, const char *drives);
/* A check button's text without its "&", and the offset of the letter the
   "&" marked (-1 when none). */
std::string fb_label(const std::string &text, int *mnemonic);
/* The path copied into buffer: 1, or -1 when it does not fit, in which
   case the buffer holds its first size-1 characters and a NUL. */
int fb_copy_result(char *buffer, int size, const std::string &path);

#endif
