/*
 * startup.h - exported start and reset of the run time.
 */
#ifndef KORV_STARTUP_H
#define KORV_STARTUP_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_jinitcrt(const char *search_path);
int sm_jresetcrt(void);

#ifdef __cplusplus
}
#endif

#endif
