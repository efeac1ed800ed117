/*
 * rwexttag.h - the extension tag under which the report writer hangs its
 * records on screens and other objects.
 */
#ifndef KORV_REPORT_RWEXTTAG_H
#define KORV_REPORT_RWEXTTAG_H

enum { RW_EXT_REPORT = 17 };

#endif
