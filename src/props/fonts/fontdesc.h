/*
 * fontdesc.h - font descriptors: numbered working records of a logical
 * name, the face name a device matched, a size in tenths of a point and
 * three tri-state styles; read from and written to an object's font edits,
 * matched against the device font lists, and inherited from the object's
 * layout area, screen and the application.
 */
#ifndef KORV_PROPS_FONTDESC_H
#define KORV_PROPS_FONTDESC_H

#include <cstdint>
#include <list>
#include <string>

#include "korv/model/screen.h"
#include "korv/props/fonts.h"

enum { STYLE_BOLD_SHIFT = 0, STYLE_ITALIC_SHIFT = 2, STYLE_UNDERLINE_SHIFT = 4 };
/* Match flags: the name matched, the font has a size list, it restricts
 * bold, italic, underline; after inheritance which values came from a
 * parent (same bits: name, size, styles). */
enum : uint32_t { FM_NAME = 1, FM_SIZES = 2, FM_BOLD = 4, FM_ITALIC = 8, FM_UNDERLINE = 0x10 };
/* Answers of font_desc_match. */
enum { MATCH_FOUND = 0, MATCH_NONE = 1, MATCH_NO_LIST = 2 };
/* Device whose font list serves screens. */
enum { FONT_DEVICE_SCREENS = 1 };
/* Resolution modes: 1 inherits the application's font at the top. */
enum { FONT_MODE_APP = 1 };

struct FONT_DESC {
    int32_t handle = 0;  /* 1.. from the counter; 0 none */
    std::string name;    /* logical name; empty: none */
    std::string face;    /* face name the device matched; empty: none */
    int32_t size = 0;    /* tenths of a point; 0 not set */
    uint32_t style = 0;  /* two bits per style, STYLE_ states */
    uint32_t match = 0;  /* FM_ bits */
    uint32_t extra = 0;  /* bit 0: a font refresh is pending */
    int32_t is_default = 1; /* nothing set: no name, size or style */
    int32_t owner = 0;   /* cache key; owned descriptors survive release */
};

struct FontState {
    std::list<FONT_DESC> descs; /* most recently used first */
    int32_t next_handle = 1;    /* handle of the next descriptor */
    int32_t app_handle = 0;     /* the application's descriptor; 0 not made yet */
    uint32_t generation = 0;    /* counts fonts written to objects: kept fonts older are stale */
};

FontState &font_state();
void font_state_reset();

int font_desc_copy(int handle);
int font_desc_from_object(EXT_BLOCK **chain);
int font_desc_to_object(int handle, EXT_BLOCK **chain);
void font_desc_free(int handle);
FONT_DESC *font_desc_find(int handle);
int app_font_desc();

int font_has_sizes(int handle, int device);
int font_size_unavailable(int tenths, const struct DEVICE_FONT *entry);
bool font_list_find(int handle, int device, struct DEVICE_FONT *out);
int font_list_names(int device, int (*function)(int handle, int index));
int font_list_sizes(int handle, int device, int (*function)(int size, int index));

/* The object (of that kind) the font is inherited from, or null. */
void *font_parent(int kind, void *object, int *parent_kind);
int font_inherit(int kind, void *object, int handle, int mode);
int font_resolve(int kind, void *object, int handle, int mode);
/* Resolves the object's font and stores its face name as add-in code 4;
 * answers whether the face name changed. */
bool font_face_apply(int kind, void *object);
/* The face name stored as the object's add-in code 4 ("" none). */
std::string font_face_of(void *object);

#endif
