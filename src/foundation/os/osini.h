/*
 * osini.h - the settings-file reader: an INI file read with the profile-string
 * rules of the platform the engine came from. Sections and keys compare
 * without regard to case, the first match wins, blanks around keys and values
 * are dropped and one pair of matching quotes around a value is removed.
 */
#ifndef KORV_OSINI_H
#define KORV_OSINI_H

#include <string>

/* Value of a key: true and the value, or false when the file, section or key
 * is missing. */
bool ini_lookup(const char *file, const char *section, const char *key, std::string &value);

/* Profile-string form: copies the value, else the default (its trailing
 * blanks dropped), into buffer, cut to size - 1 characters; answers the
 * number of characters copied. */
int os_profile_string(const char *section, const char *key, const char *dflt, char *buffer, int size,
                      const char *file);

#endif
