/*
 * executive.h - exported C interface of the screen executive: key input,
 * key names and labels, key routing.
 */
#ifndef KORV_EXECUTIVE_H
#define KORV_EXECUTIVE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Abort flag values of sm_isabort. */
enum { ABT_OFF = 0, ABT_ON = 1, ABT_DISABLE = -1, ABT_NOCHANGE = -2 };

/* Kinds of sm_keyoption and the routing bits. */
enum { KEY_ROUTING = 0, KEY_GROUP = 1, KEY_XLATE = 2 };
enum { KEY_IGNORE = 0, EXECUTE = 1, RETURN = 2, KEY_ROUTE_BITS = 3 };

int sm_getkey(void);
int sm_ungetkey(int key);
int sm_keyhit(int interval);
int sm_isabort(int value);
int sm_keyfilter(int on);
int sm_keyoption(int key, int kind, int value);

int sm_key_integer(const char *name);
char *sm_keylabel(int key);

#ifdef __cplusplus
}
#endif

#endif
