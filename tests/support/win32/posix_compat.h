/*
 * posix_compat.h - the few C library calls the tests use to set up their
 * scene (environment variables, scratch directories) that the Windows C
 * runtime names differently. Included in every test file of the Windows
 * build, so tests stay written once.
 */
#ifndef KORV_TEST_POSIX_COMPAT_H
#define KORV_TEST_POSIX_COMPAT_H

#ifdef __cplusplus
extern "C" {
#endif
int setenv(const char *name, const char *value, int overwrite);
int unsetenv(const char *name);
char *mkdtemp(char *name_template);
#ifdef __cplusplus
}
#endif

#endif
