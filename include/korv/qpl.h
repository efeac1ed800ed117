/*
 * qpl.h - exported C interface of the calculator and QPL.
 */
#ifndef KORV_QPL_H
#define KORV_QPL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs assignment statements "[%fmt] target = expr [; ...]" in the context
 * of a field: 0, or -1 on any error (nothing is shown). */
int sm_calc(int field_number, int occurrence, const char *text);

#ifdef __cplusplus
}
#endif

#endif
