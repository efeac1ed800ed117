/*
 * rwdriver.h - the output-driver registry and the drivers built here.
 */
#ifndef KORV_REPORT_RWDRIVER_H
#define KORV_REPORT_RWDRIVER_H

#include "korv/report/rwtypes.h"

enum { RW_DRIVER_NAME_MAX = 32 };

struct RW_DRIVER_ENTRY {
    RW_DRIVER_FN function;
    RW_DRIVER_ENTRY *next;
    char name[RW_DRIVER_NAME_MAX + 1];
};

void sm_rw_drivers_register();
void sm_rw_drivers_clear();
RW_DRIVER_FN sm_rw_driver_add(const char *name, RW_DRIVER_FN function);
RW_DRIVER_ENTRY *sm_rw_driver_find(const char *name);
/* Never null: an unknown name gives the plain-text driver. */
RW_DRIVER_FN sm_rw_driver_get(const char *name);
/* The registry in order, for tests and listings. */
RW_DRIVER_ENTRY *sm_rw_drivers_first();

/* Driver options records, made and changed by the named driver. */
RW_DRIVER_OPTIONS *sm_rw_driver_options_new(const char *driver);
void sm_rw_driver_options_set(RW_DRIVER_OPTIONS *options, int key, int value);
void sm_rw_driver_options_free(RW_DRIVER_OPTIONS *options);

int sm_rw_text_driver(RW_HANDLE device, int32_t operation, void *record);
int sm_rw_ps_driver(RW_HANDLE device, int32_t operation, void *record);
int sm_rw_html_driver(RW_HANDLE device, int32_t operation, void *record);

#endif
