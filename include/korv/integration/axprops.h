/*
 * axprops.h - the stored properties of ActiveX widgets: the property texts
 * kept in a widget's add-in edits ([(type)]name=value), their colour forms,
 * the table of "ax_" property names, and the get and set handlers the
 * property system calls for them.
 */
#ifndef KORV_INTEGRATION_AXPROPS_H
#define KORV_INTEGRATION_AXPROPS_H

#include "korv/model/screen.h"
#include "korv/props.h"

/* Value kinds of a property text. */
enum { AX_TEXT = 0, AX_INT = 1, AX_BOOL = 2, AX_COLOR = 3, AX_DATE = 4 };
/* Add-in edit indexes of property texts; only the first are "ax_" ones. */
enum { AX_PROPS_NAMED = 74, AX_PROPS_MORE = 73, AX_PROPS_LAST = 77, AX_CLASS_ID = 72 };
enum { AX_NAMES_MAX = 1024, AX_NAMES_STEP = 20 };

/* The value kind; name and value point into a static copy valid until the
   next parse; the value is null without "=". */
int sm_ax_prop_text_parse(const char *text, char **name, char **value);
/* The stored text in a scratch buffer, or null without a name. */
char *sm_ax_prop_text_format(int kind, const char *name, const char *value);
/* Any colour form into its decimal text, in a scratch buffer. */
char *sm_ax_color_parse(const char *text);
/* A decimal colour into its stored form; null for a null or empty text. */
char *sm_ax_color_format(const char *text);

/* The name table. */
void sm_ax_props_register(WIDGET_REC *widget);
void sm_ax_prop_name_add(const char *name);
int sm_ax_prop_id(const char *name);
/* The id of a name given without "ax_", or -1. */
int sm_ax_prop_name_id(const char *name);
/* The registered spelling of an id's name, or null. */
const char *sm_ax_prop_name_of(int prop_id);
const PROP_KIND_ROW *sm_ax_prop_handler(int prop_id, int kind);
int sm_ax_prop_id_valid(int prop_id);
/* Test support: the table emptied. */
void sm_ax_prop_names_reset();

int32_t sm_ax_prop_get(PROP_REQUEST *request);
int32_t sm_ax_prop_set(PROP_REQUEST *request);

/* The stored texts under an index, each with its kind, name and value:
   visit answers non-zero to stop. Texts longer than 255 bytes cannot be. */
int sm_ax_prop_texts(WIDGET_REC *widget, int index,
                     int (*visit)(int kind, const char *name, const char *value, void *data), void *data);

/* The widget's class identifier text (index 72) into out: 1, or 0 without
   one. */
int sm_ax_class_text(WIDGET_REC *widget, char *out, size_t size);
/* 1 when the widget carries the border edit. */
int sm_ax_widget_has_border(WIDGET_REC *widget);

#endif
