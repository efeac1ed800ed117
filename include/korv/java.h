/*
 * java.h - starting and stopping the Java bridge from an application.
 */
#ifndef KORV_JAVA_H
#define KORV_JAVA_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the bridge runs (also when it ran already), -1 when it cannot start. */
int sm_java_init(void);
/* Lets go of everything the bridge holds; always 0. */
int sm_java_end(void);

#ifdef __cplusplus
}
#endif

#endif
