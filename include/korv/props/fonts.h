/*
 * fonts.h - the font services of the property system for the platform
 * layer: pending font refreshes of a screen applied before input is read.
 */
#ifndef KORV_PROPS_FONTS_H
#define KORV_PROPS_FONTS_H

#include "korv/model/screen.h"

/* Marks the objects that take their font from this one (kind and object)
 * for a refresh; only while a window-system hook is installed. */
void font_refresh_members(int kind, void *object);
/* Resolves the face name of every marked object of the screen again and
 * tells the platform of the ones that changed. */
void font_refresh_screen(SCREEN_REC *screen);
/* Font settings of objects of a screen file older than font edits: a kept
 * face name becomes the logical name, an underline attribute the
 * underline style. The screen reader calls it through the model's cell. */
void font_convert_old(SCREEN_REC *screen, int version);

/* Font descriptors: numbered working records of a logical name, a face
 * name, a size in tenths of a point and three tri-state styles. */
enum {
    FA_NAME = 1, FA_FACE = 2, FA_SIZE = 3, FA_BOLD = 4, FA_ITALIC = 5, FA_UNDERLINE = 6,
    FA_DEFAULT = 7, FA_MATCH = 8, FA_EXTRA = 9,
};
/* Tri-state of each style: inherit, on, off; two bits each. */
enum { STYLE_INHERIT = 0, STYLE_ON = 1, STYLE_OFF = 2 };

/* An object and its kind, as font questions name it. */
struct FONT_TEMPLATE {
    int32_t kind;
    void *object;
};

int font_desc_new();
int font_desc_get(int handle, int attribute, int *value, const char **text);
int font_desc_set(int handle, int attribute, int value, const char *text);
void font_desc_release(int handle);
/* Matches against the font list of a device: 0 matched, 1 not matched,
 * 2 the device keeps no list. */
int font_desc_match(int handle, int device);
/* The font of a widget, label or box: its own settings, with what it
 * leaves unset inherited from its layout area and screen (mode 1: the
 * application's font at the top; 0 or more: the top matched against that
 * device), then matched against the screens' device when it has a name
 * and the mode is 0 or more. A descriptor the caller releases, or 0.
 * On a report-format screen the descriptor is kept on the object (its
 * release leaves it) until a font is written or the screen's fonts are
 * freed. */
int font_desc_of_widget(int mode, const FONT_TEMPLATE *font_template);
/* The owner key of the fonts kept for a screen: its depth on the window
 * stack, from 1. */
int font_cache_key(SCREEN_REC *screen);
/* Frees every descriptor kept under that key. */
void font_desc_free_owned(int key);

#endif
