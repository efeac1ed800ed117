/*
 * javascripts.h - Java objects and beans as external objects of scripts.
 */
#ifndef KORV_JAVASCRIPTS_H
#define KORV_JAVASCRIPTS_H

#include <cstdint>

#include "korvjni.h"

#include "korv/model/screen.h"

/* The external-object record of a Java object (object kind 16). */
struct JAVA_OBJ_RECORD {
    OBJ_HEADER h;   /* kind 16; no extensions, no owner */
    int32_t ejb;    /* 1: made or returned in EJB mode */
    jobject object; /* global reference */
};

/* A new record for the global reference (taken over) with its id in the
 * API id space; -2 when it cannot be made (the reference is deleted). */
int java_object_record_new(jobject global, int ejb);
/* The record of an id; null with *code -3 (unknown id) or -10 (not a Java
 * object). */
JAVA_OBJ_RECORD *java_object_record(int id, int *code);
/* Reports an error of a script operation (code 0 forgets the kept
 * exception text): the message with "Details:" unless it marks the
 * statement, to the object error handler, else shown. */
void java_error_set(int code, int message, const char *details);
int java_error_last();
/* Component systems 8 and 9; 0, or -1 when refused. */
int java_object_systems_register();

#endif
