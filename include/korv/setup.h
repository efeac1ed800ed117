/*
 * setup.h - exported string options.
 */
#ifndef KORV_SETUP_H
#define KORV_SETUP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Old value of string option 0..22 in a scratch text (empty when unset), or
 * null for a bad index; a non-empty value is stored, null or empty unsets. */
char *sm_soption(int index, const char *value);

#ifdef __cplusplus
}
#endif

#endif
