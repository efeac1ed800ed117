/*
 * wicjpeg.h - JPEG files read through the platform's imaging component,
 * apart from the engine's headers (COM's bring the RPC names the screen
 * model also uses).
 */
#ifndef KORV_MSWIN_WICJPEG_H
#define KORV_MSWIN_WICJPEG_H

#include <cstddef>

/* Movable memory holding a 24-bit bottom-up packed bitmap of the JPEG
   file at that path, or null; at most max_bytes in all. */
void *mw_wic_jpeg_decode(const char *path, size_t max_bytes);

#endif
