/*
 * com.h - exported C interface of COM automation objects and ActiveX
 * widgets: creation by class name or class identifier, properties and
 * methods by member path, event handlers, release, and the last COM status.
 * Without COM (not started, ended, or a build without Windows) the
 * functions record status -1 and answer -10 (creation), -1 or NULL.
 */
#ifndef KORV_COM_H
#define KORV_COM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Results of creation and of the other functions' failures. */
enum { COM_E_PICTURE = -2, COM_E_CREATE = -4, COM_E_NOT_AVAILABLE = -10 };

int sm_com_obj_create(const char *text);
int sm_c_com_obj_create(const char *class_id);
int sm_com_obj_destroy(int id, int release);
int sm_com_delete_id(int id);

/* Result texts are not copies: valid until the next COM conversion. */
char *sm_com_get_property(int id, const char *name);
char *sm_com_get_prop(int id, const char *name);
char *sm_ax_get_prop(int id, const char *name);
int sm_com_set_property(int id, const char *name, const char *value);
int sm_com_set_prop(int id, const char *name, const char *value);
int sm_ax_set_prop(int id, const char *name, const char *value);
char *sm_com_call(const char *text);
char *sm_com_call_method(const char *text);
char *sm_ax_call_method(int id, const char *method);
int sm_com_set_handler(int id, const char *event, const char *handler);
int sm_ax_set_handler(int id, const char *event, const char *handler);

int sm_com_result(void);
int sm_ax_result(void);
char *sm_com_result_msg(void);
void sm_com_onerror(const char *name);
int sm_com_quiet_set(int flag);
/* A named picture as a COM picture object: its id, -4 without the
   picture, -2 when the object cannot be made. */
int sm_com_load_picture(const char *name, int width, int height);

#ifdef _WIN32
struct _GUID;
long sm_com_QueryInterface(int id, const struct _GUID *iid, void **out);
long sm_ax_QueryInterface(int id, const struct _GUID *iid, void **out);
#endif

#ifdef __cplusplus
}
#endif

#endif
