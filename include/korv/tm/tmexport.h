/*
 * tmexport.h - export and import of a transaction's working state through
 * a caller's write or read callback, and the wrappers on "export.dat".
 */
#ifndef KORV_TM_TMEXPORT_H
#define KORV_TM_TMEXPORT_H

#ifdef __cplusplus
extern "C" {
#endif
/* Write: (stream, bytes, count) -> count written. Read: (stream, buffer,
   count) -> count read, 0 at the end, below 0 on failure. */
typedef int (*tm_write_fn)(void *stream, const char *bytes, int count);
typedef int (*tm_read_fn)(void *stream, char *buffer, int count);

int sm_tm_export_data(void *stream, tm_write_fn write, int force);
int tm_export_tv_stream(void *stream, tm_write_fn write, int force, const char *tv_name);
int tm_export_sv_stream(void *stream, tm_write_fn write, int force, const char *tv_name);
int sm_tm_export_screen_data(void *stream, tm_write_fn write, int force);
int sm_tm_import_data(void *stream, tm_read_fn read);
int tm_import_tv_stream(void *stream, tm_read_fn read, const char *tv_name);
int tm_import_sv_stream(void *stream, tm_read_fn read, const char *tv_name);
int sm_tm_import_screen_data(void *stream, tm_read_fn read);
int sm_tm_export_data_fp(void);
int sm_tm_import_data_fp(void);
int sm_tm_export_screen_data_fp(void);
int sm_tm_import_screen_data_fp(void);
int sm_tm_export_sv_data_fp(const char *tv_name);
int sm_tm_import_sv_data_fp(const char *tv_name);
int sm_tm_export_tv_data_fp(const char *tv_name);
int sm_tm_import_tv_data_fp(const char *tv_name);
int sm_tm_set_save_backward(int flag);
/* The exported mark of the current screen's widget of a field number; 0
   without one. */
int sm_tm_ap_exported(int field_number);
#ifdef __cplusplus
}
#endif

#endif
