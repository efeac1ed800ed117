/*
 * messages.h - numbered message texts: loading message classes and looking
 * texts up by number (class * 4096 + index).
 */
#ifndef KORV_MESSAGES_H
#define KORV_MESSAGES_H

#ifdef __cplusplus
extern "C" {
#endif

char *sm_msgfind(int number);
char *sm_msg_get(int number);
int sm_msg_hastype(int msg_class);
int sm_n_msg_read(const char *code, int msg_class, int skip, const char *file_name);
int sm_d_msg_read(const char *code, int msg_class, int skip);
int sm_msg_read(const char *code, int msg_class, int skip, const char *data);
int sm_msgread(const char *code, int msg_class, int flags, const char *text);
int sm_msg_del(int msg_class);
int sm_msg_set(int number, const char *text);

#ifdef __cplusplus
}
#endif

#endif
