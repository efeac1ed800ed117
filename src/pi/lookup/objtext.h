/*
 * objtext.h - the text a label or widget window shows and the length it
 * is cut to, as the platform reads them.
 */
#ifndef KORV_PI_OBJTEXT_H
#define KORV_PI_OBJTEXT_H

/* A text region's text, or a widget's first element's, through the output
   character table (a copy kept until the next such call); null for other
   objects. */
const char *sm_pi_widget_xlated_name(void *object);
/* The stored length of that text: a region's length, a widget's element
   length; -2 for no object or another kind. */
int sm_pi_widget_field_count(void *object);

#endif
