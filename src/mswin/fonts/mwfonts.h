/*
 * mwfonts.h - fonts and brushes of the Windows layer: the shared GDI object
 * caches, font texts ("face-size-bold-italic-underline"),
 * font lookup and metrics, and the modal state around common dialogs.
 */
#ifndef KORV_MSWIN_FONTS_H
#define KORV_MSWIN_FONTS_H

#include "korv/mswin/win.h"

#include <cstdint>
#include <string>
#include <vector>

#include "mwstate.h"

/* Cache kinds. */
enum { MW_CACHE_BRUSH = 0, MW_CACHE_FONT = 1 };

/* Kinds of the font lookup. */
enum {
    MW_FONT_OF_ELEMENT = 2,
    MW_FONT_OF_SCREEN = 100,
    MW_FONT_HANDLE = 102,
    MW_FONT_OF_WIDGET = 103,
    MW_FONT_OF_OWNED = 104,
};

/* Bits of the modal state (kept apart from MW_STATE's flag word, whose
   0x1000 already means something else there). */
enum : uint32_t { MWM_FRAME_DISABLED = 0x10, MWM_MODAL = 0x1000 };

/* What a label or box offers the font lookup (kind 104). */
struct MW_FONT_OWNER {
    HFONT font;                /* its own font; null */
    MW_SCREEN *screen;         /* the owning screen's record */
};

/* A widget's platform record: the font it names, when it names one whose
   face is installed. */
struct MW_WIDGET_FONT {
    PI_WIDGET *widget;
    LOGFONTA *description;     /* owned; null */
    HFONT font;                /* the shared font of the description; null */
};

/* The start hook's code for the frame around a modal dialog. */
enum { MW_HOOK_MODAL_FRAME = 11 };
/* The widget hook's code asking for a widget's font. */
enum { MW_HOOK_FONT = 1011 };

/* One cached GDI object. */
struct MW_GDI_ENTRY {
    int32_t kind;
    unsigned char description[sizeof(LOGFONTA)]; /* LOGBRUSH or LOGFONT, zero-padded */
    HGDIOBJ handle;
    uint16_t count;
};

/* The two caches, each sorted by description; and the modal state. */
struct MW_GDI_STATE {
    std::vector<MW_GDI_ENTRY> caches[2];
    uint32_t modal;            /* MWM_ bits */
    HWND modal_focus;          /* the focus before a modal dialog */
    int32_t modal_wait_cursor; /* the wait-cursor state before it */
};

MW_GDI_STATE &mw_gdi();
/* Deletes every cached object; for tests and exit. */
void mw_gdi_reset();
/* Objects and reference counts of a cache, for tests. */
int mw_gdi_cache_count(int kind, HGDIOBJ handle);
size_t mw_gdi_cache_size(int kind);

/* The font listing's callback: a descriptor and its running index; a
   non-zero answer stops the listing. */
typedef int (*MW_FONT_LIST_FN)(int descriptor, int index);

/* A name through the font-name table of the settings; the name itself
   when the table has no entry. */
std::string mw_font_name_translate(const char *name);

extern "C" {
HFONT sm_mw_font_get(const LOGFONTA *font);
void sm_mw_font_release(const LOGFONTA *font);
HBRUSH sm_mw_brush_get(const LOGBRUSH *brush);
void sm_mw_brush_release(const LOGBRUSH *brush);
void sm_mw_gdi_cache_purge(void);
void sm_mw_gdi_cache_free(void);

HFONT sm_mw_widget_font(int kind, void *object);
int sm_mw_widget_font_new(PI_WIDGET *widget);
void sm_mw_widget_font_free(PI_WIDGET *widget);
int sm_mw_font_metrics(int kind, void *object, int *average_width, int *line_height, int *widest);
void sm_mw_screen_font_metrics(MW_SCREEN *screen);
void sm_mw_app_font_size(int16_t *sizes);
int sm_mw_font_spec_split(const char *spec, char **face, int *size, int *bold, int *italic, int *underline);
int sm_mw_font_spec_parse(LOGFONTA *font, const char *spec);
char *sm_mw_font_spec_format(const char *face, int size, int bold, int italic, int underline);
int sm_mw_stock_font_find(const char *name, int *stock);
const char *sm_mw_app_font_spec(void);
HWND sm_mw_modal_begin_end(int begin);
int sm_mw_font_list(int descriptor, MW_FONT_LIST_FN callback);
int sm_mw_font_desc_normalise(int descriptor, int translate);
}

#endif
