/*
 * rwpreview.h - the preview a window system installs: a page of a report
 * output file shown in the viewer screen as screen objects.
 */
#ifndef KORV_REPORT_RWPREVIEW_H
#define KORV_REPORT_RWPREVIEW_H

struct RW_METAFILE;

/* Operations RW_PREVIEW_BEGIN .. RW_PREVIEW_IS_FIT of rwgui.h. */
int sm_rw_preview_callback(int operation, RW_METAFILE *file, void *state);

#endif
