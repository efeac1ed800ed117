/*
 * guiserv.cpp - the services callback of the report writer over what the
 * window system offers it (RwGuiPlatform): resolution, text extent,
 * pictures held as bitmaps, the printer dialog of its printer driver.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "korv/foundation.h"
#include "korv/menus.h"
#include "rwalloc.h"
#include "rwdib.h"
#include "rwdriver.h"
#include "rwgui.h"

namespace {

// Answers the report writer's requests to the window system by passing them to the callbacks held
// in one shared RwGuiPlatform. The dispatcher at the end casts the untyped data to the struct its
// operation expects and calls a helper. The platform's entries are optional and are tested before
// use, so an absent one turns into a quiet no-op or a failure code. For a picture whose kind has
// the BITMAP bit, pixels holds a platform handle rather than pixel memory, and its bits are
// reached through bits_of.
enum { TWIPS = 1440, BITMAP = 1, RELEASED_WITH_PICTURE = 2 };

RwGuiPlatform &platform()
{
    static RwGuiPlatform p;
    return p;
}

// A result with null bytes covers a missing picture, one that is not a bitmap, and a platform that
// cannot give bits; callers test only that.
RW_DIB bits_of(const RW_PICTURE *p)
{
    RwGuiPlatform &g = platform();
    if (!p || !(p->kind & BITMAP) || !p->pixels || !g.pixmap_bits)
        return RW_DIB{nullptr, 0};
    return g.pixmap_bits(p->pixels);
}

// Gives pixels per twip, not per inch: 96 pixels an inch becomes 96 / 1440, about 0.067. Without
// log_pixels the answer is 0, which callers must check before dividing.
int resolution(bool vertical, void *data)
{
    RwGuiPlatform &g = platform();
    int pixels = g.log_pixels ? g.log_pixels(vertical) : 0;
    if (data)
        *static_cast<double *>(data) = pixels / static_cast<double>(TWIPS);
    return 0;
}

// On failure the extent is left as it came, so an estimate the caller put there stands, as in the
// preview's text width. At 96 pixels an inch, 48 pixels become 48 * 1440 / 96 = 720 twips.
int text_extent(int font, RW_TEXT_EXTENT *e)
{
    RwGuiPlatform &g = platform();
    int cx = 0, cy = 0, unsized = 0;
    if (!e || !g.text_extent || !g.log_pixels || g.text_extent(font, e->text, e->length, &cx, &cy, &unsized) != 0)
        return 0;
    int px = g.log_pixels(false), py = g.log_pixels(true);
    if (px <= 0 || py <= 0)
        return 0;
    e->width = cx * TWIPS / px;
    e->height = cy * TWIPS / py;
    /* a font without a size measures a little high */
    if (unsized)
        e->height = e->height * 8 / 10;
    return 0;
}

int picture_load(RW_ITEM_PICTURE *item)
{
    RwGuiPlatform &g = platform();
    if (!item || !item->name || !g.pixmap_load)
        return 0;
    if (!item->picture) {
        item->picture = static_cast<RW_PICTURE *>(sm_rw_alloc(sizeof(RW_PICTURE)));
        if (!item->picture)
            return 0;
        std::memset(item->picture, 0, sizeof(RW_PICTURE));
    }
    void *handle = g.pixmap_load(item->name);
    if (!handle)
        return 0;
    item->picture->pixels = static_cast<unsigned char *>(handle);
    // The handle and kind must be set before bits_of is called, since it refuses a picture without
    // them. The function returns 0 in any case; the outcome shows in item->picture.
    item->picture->kind = BITMAP;
    if (sm_rw_dib_describe(bits_of(item->picture), item->picture) != 0 && g.pixmap_release) {
        g.pixmap_release(handle);
        item->picture->pixels = nullptr;
        item->picture->kind = 0;
    }
    return 0;
}

struct StreamPicture {
    FILE *stream;
    RW_ITEM_PICTURE *item;
};

// The picture must already hold its dimensions, row size and colour count, as they fix how much is
// read: 256 colours and 50 rows of 100 bytes take 1024 bytes, then 5000. A short read returns 1
// with the stream already advanced and the picture unchanged.
int picture_read(StreamPicture *s)
{
    RwGuiPlatform &g = platform();
    if (!s || !s->stream || !s->item || !s->item->picture || !g.pixmap_from_bits)
        return 1;
    RW_PICTURE *p = s->item->picture;
    if (p->width <= 0 || p->height <= 0 || p->row_bytes <= 0 || p->colours < 0)
        return 1;
    size_t colours = static_cast<size_t>(p->colours) * 4;
    size_t rows = static_cast<size_t>(p->row_bytes) * static_cast<size_t>(p->height);
    std::vector<unsigned char> table(colours), pixels(rows);
    if (std::fread(table.data(), 1, colours, s->stream) != colours ||
        std::fread(pixels.data(), 1, rows, s->stream) != rows)
        return 1;
    std::vector<unsigned char> dib = sm_rw_dib_build(*p, table.data(), pixels.data());
    // The built bytes are freed on return while the handle lives on, so pixmap_from_bits must not
    // keep a pointer to them.
    void *handle = g.pixmap_from_bits(dib.data(), dib.size());
    if (!handle)
        return 1;
    p->pixels = static_cast<unsigned char *>(handle);
    p->kind = BITMAP | RELEASED_WITH_PICTURE;
    return 0;
}

// The preview fills its own struct with name, then item, and it is read here through a cast, so
// the member order must match.
struct FilePicture {
    const char *name;
    RW_ITEM_PICTURE *item;
};

// Clearing pixels makes a second release harmless. Pictures without the BITMAP bit are left alone,
// because their pixels are not a platform handle.
void picture_release(RW_PICTURE *p)
{
    RwGuiPlatform &g = platform();
    if (p && (p->kind & BITMAP) && p->pixels && g.pixmap_release)
        g.pixmap_release(p->pixels);
    if (p && (p->kind & BITMAP))
        p->pixels = nullptr;
}

int print_dialog(RW_PRINT_DIALOG *d)
{
    RW_DRIVER_ENTRY *e = sm_rw_driver_find("windows");
    if (!d || !e || !e->function)
        return 0;
    if (d->flags & RW_PD_DEFAULT_PRINTER)
        d->driver = "windows";
    // The driver's function serves both requests, told apart by its second argument: -2 to
    // release, -1 otherwise. Its result is passed back.
    return e->function(0, (d->flags & RW_PD_RELEASE) ? -2 : -1, d);
}

enum { MENU_LOCATION = 1 };

/* The report editor's tool buttons show on its toolbars too, its menu
   items take their places among the editor's, and its two toolbars start
   floating and hidden. */
int editor_menus()
{
    const char *script = "rweditmn", *menu = "sm_rw_create_menu";
    int items = sm_menu_get_int(MENU_LOCATION, script, menu, MN_NUM_ITEMS);
    for (int i = 1; i <= items; ++i) {
        int type = sm_mnitem_get_int(MENU_LOCATION, script, menu, i, MNI_TYPE);
        if (type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN)
            sm_mnitem_change(MENU_LOCATION, script, menu, i, MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr);
    }
    struct Order {
        const char *script, *menu, *item;
        int order;
    } const orders[] = {{"semain", "sm_se_new_menu", "sm_se_new_sep1", 20},
                        {"semain", "sm_se_new_menu", "new_report", 21},
                        {"rwedmenu", "smrwedit", "plink", 22},
                        {"rwedmenu", "smrwedit", "preview_report", 23}};
    for (const Order &o : orders)
        sm_n_mnitem_change(MENU_LOCATION, o.script, o.menu, o.item, MNI_ORDER, o.order, nullptr);
    if (platform().toolbar_float) {
        platform().toolbar_float("Report Layout View Create", 15, 15);
        platform().toolbar_float("Report Structure View Create", 30, 30);
    }
    return 0;
}

} // namespace

RwGuiPlatform &sm_rw_gui_platform() { return platform(); }

int sm_rw_gui_services(int operation, int value, void *data)
{
    switch (operation) {
    case RW_GUI_RES_X: return resolution(false, data);
    case RW_GUI_RES_Y: return resolution(true, data);
    case RW_GUI_TEXT_EXTENT: return text_extent(value, static_cast<RW_TEXT_EXTENT *>(data));
    case RW_GUI_PICTURE_LOAD: return picture_load(static_cast<RW_ITEM_PICTURE *>(data));
    case RW_GUI_PICTURE_WRITE: {
        auto *s = static_cast<StreamPicture *>(data);
        // Non-null bytes also prove that s, its item and the picture exist, so the code below can
        // follow those pointers unchecked.
        RW_DIB d = s && s->item ? bits_of(s->item->picture) : RW_DIB{nullptr, 0};
        if (!d.bytes || !s->stream)
            return 1;
        return sm_rw_dib_write(d, *s->item->picture, s->stream);
    }
    case RW_GUI_PICTURE_READ: return picture_read(static_cast<StreamPicture *>(data));
    case RW_GUI_PICTURE_BMP: {
        auto *f = static_cast<FilePicture *>(data);
        RW_DIB d = f && f->item ? bits_of(f->item->picture) : RW_DIB{nullptr, 0};
        if (!d.bytes)
            return 1;
        return sm_rw_dib_bmp_file(d, *f->item->picture, f->name);
    }
    case RW_GUI_PICTURE_GREY: {
        struct Grey {
            FILE *stream;
            RW_PICTURE *picture;
        } *g = static_cast<Grey *>(data);
        RW_DIB d = g ? bits_of(g->picture) : RW_DIB{nullptr, 0};
        if (d.bytes && g->stream)
            sm_rw_dib_grey(d, *g->picture, g->stream);
        return 1;
    }
    case RW_GUI_PICTURE_RELEASE: picture_release(static_cast<RW_PICTURE *>(data)); return 0;
    case RW_GUI_PRINT_DIALOG: return print_dialog(static_cast<RW_PRINT_DIALOG *>(data));
    case RW_GUI_RESOURCES: sm_slib_load("rwres32.dll"); return 0;
    case RW_GUI_EDITOR_MENUS: return editor_menus();
    case RW_GUI_DRIVERS:
        if (platform().drivers_register)
            platform().drivers_register();
        return 0;
    case RW_GUI_PICTURE_UNPACK: {
        auto *p = static_cast<RW_PICTURE *>(data);
        RW_DIB d = bits_of(p);
        if (!d.bytes)
            return 0;
        // The handle is saved first because unpacking works on p itself and can replace pixels. It
        // is released only after success, as d describes bits that belong to it.
        void *handle = p->pixels;
        if (sm_rw_dib_unpack(d, p) == 0 && platform().pixmap_release)
            platform().pixmap_release(handle);
        return 0;
    }
    // Operations not handled here answer 0. The preview relies on this for RW_GUI_PREVIEW_PICTURE,
    // where 0 makes it size the picture's region itself.
    default: return 0;
    }
}
