/*
 * emsg.h - error and status messages: the eight message calls, message
 * windows and the engine's error output.
 */
#ifndef KORV_EMSG_H
#define KORV_EMSG_H

#ifdef __cplusplus
extern "C" {
#endif

void sm_emsg(const char *text);
void sm_femsg(int msgno, const char *text);
void sm_err_reset(const char *text);
void sm_ferr_reset(int msgno, const char *text);
void sm_qui_msg(const char *text);
void sm_fqui_msg(int msgno, const char *text);
void sm_quiet_err(const char *text);
void sm_fquiet_err(int msgno, const char *text);
int sm_mwindow(const char *text, int line, int column);
int sm_err_print(const char *text, int line_end);

#ifdef __cplusplus
}
#endif

#endif
