/*
 * comnatives.h - the adapters the COM natives of CFunctions call.
 */
#ifndef KORV_JAVA_COMNATIVES_H
#define KORV_JAVA_COMNATIVES_H

/* Declares plain functions through which the Java natives reach COM. With no COM function
   installed the integer ones return a negative code, the text ones return null, and com_onerror
   does nothing. */
int com_result();
int com_delete_id(int id);
int com_obj_destroy(int id, int release);
int com_obj_create(const char *text);
int com_set_handler(int id, const char *event, const char *handler);
int com_set_property(int id, const char *name, const char *value);
int com_set_prop(int id, const char *name, const char *value);
char *com_result_msg();
char *com_call_method(const char *text);
char *com_call(const char *text);
char *com_get_property(int id, const char *name);
char *com_get_prop(int id, const char *name);
void com_onerror(const char *name);

#endif
