/*
 * fontprops.cpp - the font settings an object keeps in its own edits
 * (logical name, point size, bold, italic, underlined), read and written
 * without inheritance, and the application's font kept in its descriptor.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtin.h"
#include "fontdesc.h"
#include "korv/wsrequests.h"
#include "korv/props/fonts.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"

namespace {
enum { ROW_FONT_NAME = 25, ROW_POINT_SIZE = 26, ROW_BOLD = 27, ROW_ITALIC = 28, ROW_UNDERLINED = 29 };
enum { ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100 };
enum { PV_DEFAULT = 9999 };
constexpr double SIZE_MAX_TENTHS = 32767;
/* Window-system request: a geometry property changed; code 4 the font. */
enum { GEOMETRY_FONT = 4 };

struct GEOMETRY_NOTICE {
    int32_t kind;
    void *object;
};

const char *default_word(const PROP_REQUEST *r) { return (r->flags & PROP_F_INTERACTIVE) ? "Default" : "9999"; }

/* Bits of the style word for a style row: two per style. */
int style_shift(int prop_id) { return 2 * (prop_id - ROW_BOLD); }

/* The style word and the extra word of edit 100 (0 when absent). */
void style_read(EXT_BLOCK **chain, uint32_t *style, uint32_t *extra, bool *has_extra)
{
    int length = 0;
    const edit_item *item = edit_find_len(chain, ED_FONT_STYLE, &length);
    *style = *extra = 0;
    *has_extra = false;
    if (!item || length < 4)
        return;
    const unsigned char *p = item;
    *style = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
    if (length >= 6) {
        *extra = static_cast<uint32_t>(p[4]) << 8 | p[5];
        *has_extra = true;
    }
}

int style_write(EXT_BLOCK **chain, uint32_t style, uint32_t extra, bool has_extra)
{
    if (style == 0 && extra == 0)
        return edit_put(chain, ED_FONT_STYLE, nullptr, 0);
    unsigned char payload[6] = {
        static_cast<unsigned char>(style >> 24), static_cast<unsigned char>(style >> 16),
        static_cast<unsigned char>(style >> 8),  static_cast<unsigned char>(style),
        static_cast<unsigned char>(extra >> 8),  static_cast<unsigned char>(extra),
    };
    return edit_put(chain, ED_FONT_STYLE, payload, has_extra || extra ? 6 : 4);
}

/* Tenths of a point as the property shows them: 120 "12", 105 "10.5". */
void size_text(int tenths, char *out, size_t size)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", tenths);
    size_t n = std::strlen(digits);
    if (digits[n - 1] == '0') {
        digits[n - 1] = '\0';
        std::snprintf(out, size, "%s", digits);
    } else {
        std::snprintf(out, size, "%.*s.%c", static_cast<int>(n - 1), digits, digits[n - 1]);
    }
}

/* The text of the last size answer. */
char g_size_answer[24];

/* The tenths a size text gives (0: the size is cleared); PR_E_PROP_VAL for
 * no number, none or a negative one, or one beyond 16 bits of tenths. */
int32_t size_parse(const PROP_REQUEST *r, int *tenths)
{
    const char *text = r->text_value ? r->text_value : "";
    *tenths = 0;
    if (!*text || std::strcmp(text, default_word(r)) == 0)
        return 0;
    char *end = nullptr;
    double points = std::strtod(text, &end);
    while (end && *end == ' ')
        ++end;
    if (end == text || *end || !(points > 0) || points * 10 + 0.5 > SIZE_MAX_TENTHS)
        return PR_E_PROP_VAL;
    *tenths = static_cast<int>(points * 10 + 0.5);
    return *tenths ? 0 : PR_E_PROP_VAL;
}

/* The style state a value sets; -1 for another value. */
int style_state(int value)
{
    switch (value) {
    case 1: return STYLE_ON;
    case 0: return STYLE_OFF;
    case PV_DEFAULT: return STYLE_INHERIT;
    default: return -1;
    }
}

int32_t answer_style(PROP_REQUEST *r, uint32_t style)
{
    int state = static_cast<int>((style & 0xFF) >> style_shift(r->prop_id) & 3);
    r->type = PROP_T_INT;
    r->int_value = state == STYLE_ON ? 1 : state == STYLE_OFF ? 0 : int{PV_DEFAULT};
    return 0;
}

int32_t answer_size(PROP_REQUEST *r, int tenths)
{
    r->type = PROP_T_TEXT;
    if (!tenths) {
        r->text_value = default_word(r);
        return 0;
    }
    size_text(tenths, g_size_answer, sizeof g_size_answer);
    r->text_value = g_size_answer;
    return 0;
}

/* The application's font: its descriptor, whose face name is the name. */
int32_t app_font_get(PROP_REQUEST *r)
{
    FONT_DESC *d = font_desc_find(app_font_desc());
    if (!d)
        return PR_E_MALLOC;
    switch (r->prop_id) {
    case ROW_FONT_NAME: {
        char *out = scratch_buffer();
        std::snprintf(out, SCRATCH_SIZE, "%s", d->face.empty() ? default_word(r) : d->face.c_str());
        r->type = PROP_T_TEXT;
        r->text_value = out;
        return 0;
    }
    case ROW_POINT_SIZE: return answer_size(r, d->size);
    default: return answer_style(r, d->style);
    }
}

int32_t app_font_set(PROP_REQUEST *r)
{
    int h = app_font_desc();
    if (!h)
        return PR_E_MALLOC;
    switch (r->prop_id) {
    case ROW_FONT_NAME: {
        const char *text = r->text_value ? r->text_value : "";
        bool clear = !*text || std::strcmp(text, default_word(r)) == 0;
        return font_desc_set(h, FA_FACE, 0, clear ? "" : text) ? PR_E_MALLOC : 0;
    }
    case ROW_POINT_SIZE: {
        int tenths = 0;
        if (int32_t rc = size_parse(r, &tenths))
            return rc;
        return font_desc_set(h, FA_SIZE, tenths, nullptr) ? PR_E_MALLOC : 0;
    }
    default: {
        int state = style_state(r->int_value);
        if (state < 0)
            return PR_E_PROP_VAL;
        return font_desc_set(h, FA_BOLD + (r->prop_id - ROW_BOLD), state, nullptr) ? PR_E_MALLOC : 0;
    }
    }
}
} // namespace

int32_t prop_font_get(PROP_REQUEST *r)
{
    if (r->kind == OBJ_APPLICATION)
        return app_font_get(r);
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    int length = 0;
    switch (r->prop_id) {
    case ROW_FONT_NAME: {
        const edit_item *item = edit_find_len(chain, ED_FONT_NAME, &length);
        r->type = PROP_T_TEXT;
        /* a name must end inside its item */
        bool named = item && length > 0 && item[0] && std::memchr(item, 0, static_cast<size_t>(length));
        r->text_value = named ? reinterpret_cast<const char *>(item) : default_word(r);
        return 0;
    }
    case ROW_POINT_SIZE: {
        const edit_item *item = edit_find_len(chain, ED_FONT_SIZE, &length);
        return answer_size(r, item && length >= 2 ? (item[0] << 8 | item[1]) : 0);
    }
    default: {
        uint32_t style = 0, extra = 0;
        bool has_extra = false;
        style_read(chain, &style, &extra, &has_extra);
        return answer_style(r, style);
    }
    }
}

int32_t prop_font_set(PROP_REQUEST *r)
{
    if (r->kind == OBJ_APPLICATION)
        return app_font_set(r);
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    int failed = 0;
    switch (r->prop_id) {
    case ROW_FONT_NAME: {
        const char *text = r->text_value ? r->text_value : "";
        bool clear = !*text || std::strcmp(text, default_word(r)) == 0;
        failed = edit_put_text(chain, ED_FONT_NAME, clear ? nullptr : text);
        break;
    }
    case ROW_POINT_SIZE: {
        int tenths = 0;
        /* sizes live in 16 bits of tenths; none or a negative size is no size */
        if (int32_t rc = size_parse(r, &tenths))
            return rc;
        unsigned char payload[2] = {static_cast<unsigned char>(tenths >> 8), static_cast<unsigned char>(tenths)};
        failed = edit_put(chain, ED_FONT_SIZE, tenths ? payload : nullptr, tenths ? sizeof payload : 0);
        break;
    }
    default: {
        int state = style_state(r->int_value);
        if (state < 0)
            return PR_E_PROP_VAL;
        uint32_t style = 0, extra = 0;
        bool has_extra = false;
        style_read(chain, &style, &extra, &has_extra);
        int shift = style_shift(r->prop_id);
        style = (style & ~(3u << shift)) | static_cast<uint32_t>(state) << shift;
        failed = style_write(chain, style, extra, has_extra);
    }
    }
    if (failed)
        return PR_E_MALLOC;
    /* fonts kept for reports may inherit from this object */
    ++font_state().generation;
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        /* the platform draws with the face name the object resolves to */
        font_face_apply(static_cast<int>(r->kind), r->object);
        GEOMETRY_NOTICE notice{static_cast<int32_t>(r->kind), r->object};
        hook(WSR_PROPERTY_CHANGED, GEOMETRY_FONT, &notice);
    }
    /* what inherits from a screen, layout area or grid follows it */
    bool area = r->kind == OBJ_BOX && (static_cast<BOX_REC *>(r->object)->box_flags & (BX_LAYOUT | BX_GRID));
    if (r->kind == OBJ_SCREEN || area)
        font_refresh_members(static_cast<int>(r->kind), r->object);
    return 0;
}
