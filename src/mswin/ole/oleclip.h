/*
 * oleclip.h - field text on the OLE clipboard: a data object holding
 * CF_TEXT and, for a named field, the "Link" format that lets another
 * program (or this one) paste a DDE link; the clipboard's text read back.
 */
#ifndef KORV_MSWIN_OLECLIP_H
#define KORV_MSWIN_OLECLIP_H

#include "korv/mswin/win.h"

#include <string>

extern "C" {
/* Puts the text memory on the OLE clipboard, with a "Link" naming the
   application, the screen and the field when both names are given: 0,
   or 1 when the clipboard refused it or memory ran out. The memory is
   the clipboard's afterwards (freed on failure). */
int sm_mw_clip_put_text(HGLOBAL text, const char *screen_name, const char *field_name);
/* Flushes the OLE clipboard so its data outlives the engine. */
void sm_mw_ole_clip_flush(void);
}

struct IDataObject;

/* A data object holding the text memory as CF_TEXT alone, with one
   reference; null when memory ran out (the memory stays the caller's). */
IDataObject *mw_text_data_object(HGLOBAL text);

/* The clipboard's CF_TEXT through OLE: 0 with the text, -10 when there
   is none. */
int mw_ole_clip_text(std::string *text);

#endif
