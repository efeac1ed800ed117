/*
 * rwwindraw.h - what the Windows report drivers draw: box edges as lines,
 * placed texts, pictures stretched into their rectangles and charts as
 * played metafiles.
 */
#ifndef KORV_MSWIN_RWWINDRAW_H
#define KORV_MSWIN_RWWINDRAW_H

#include <cstddef>
#include <vector>

#include "rwwin.h"

/* One item on the line at the device's position; non-zero on failure
   or when the user cancelled. */
int sm_rw_win_item(RW_HANDLE device, RW_WIN_STATE *s, RW_ITEM *item);
/* The line's end: the texts held back for it are drawn. */
int sm_rw_win_line(RW_WIN_STATE *s);

/* A placeable metafile's header box and the metafile's bits; false for
   a file of 22 bytes or less. */
struct RW_WMF {
    int32_t width, height; /* of the header's box; inch * 256, * 192 when empty */
    std::vector<unsigned char> bits;
};
bool sm_rw_wmf_read(const unsigned char *bytes, size_t size, RW_WMF *out);

#endif
