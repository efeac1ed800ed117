/*
 * install.h - how an application hands its C functions to the engine:
 * function lists and single-hook slots filled with sm_install.
 */
#ifndef KORV_INSTALL_H
#define KORV_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Any function; the call type decides how it is called. */
typedef void (*sm_func_t)(void);

/* One row of a function list or single hook. */
typedef struct FNC_ENTRY {
    char *name;               /* prototyped rows: "name(s,i)" */
    sm_func_t func;           /* null: no function */
    unsigned char kind;       /* 0 C function; 255 a row made for a missing name */
    unsigned char call_flags; /* call flags: control, prototyped with its result type, ... */
    unsigned char interval;   /* timer rows (list 21) */
    unsigned char arg_kinds;  /* bit i: argument i is a text; end mark after the last */
} FNC_ENTRY;

FNC_ENTRY *sm_install(int number, FNC_ENTRY *rows, int *count);
int sm_slib_install(const char *prototype, int calling, int result_type);

#ifdef __cplusplus
}
#endif

#endif
