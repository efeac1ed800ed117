/*
 * rwfont.cpp - device font tables: the control strings a character device
 * needs to switch bold, italic, underline and named fonts.
 */
#include <cstring>

#include "korv/foundation/bytecursor.h"
#include "rwalloc.h"
#include "rwhandle.h"

namespace {

// Stores a device's control strings from tagged records and answers the text that moves the device
// from its present font to the next. sm_rw_font_table_set takes one record at a time;
// sm_rw_font_switch compares the wanted font with the state kept in the table and returns just the
// difference. That state makes order matter: items must be asked for in the order they print. The
// answer lies in one static buffer shared by all tables.
enum { SWITCH_MAX = 255 };

struct RwFontSwitch {
    char text[SWITCH_MAX + 1]; /* sm_rw_font_switch's answer, valid until the next call */
};

RwFontSwitch &switch_buffer()
{
    static RwFontSwitch s;
    return s;
}

// A null piece, such as a string not set for the device, adds nothing. The text is cut at 255
// bytes: with 250 used, a piece of 10 adds 5.
void append(size_t *used, const char *piece)
{
    if (!piece)
        return;
    char *text = switch_buffer().text;
    size_t n = std::strlen(piece);
    if (n > SWITCH_MAX - *used)
        n = SWITCH_MAX - *used;
    std::memcpy(text + *used, piece, n);
    *used += n;
    text[*used] = '\0';
}

RW_NAMED_FONT *font_find(RW_FONT_TABLE *table, const char *name)
{
    for (RW_NAMED_FONT *f = table->fonts; f; f = f->next)
        if (name && f->name && std::strcmp(f->name, name) == 0)
            return f;
    return nullptr;
}

} // namespace

int sm_rw_record_string(ByteCursor *record, char **out)
{
    *out = nullptr;
    int length = record->u16();
    const unsigned char *bytes = record->take(static_cast<size_t>(length));
    if (record->bad)
        return -1;
    if (length > 0)
        *out = sm_rw_strndup(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    return length;
}

RW_HANDLE sm_rw_font_table_new() { return sm_rw_handle_new(RW_CLASS_FONT_TABLE, sizeof(RW_FONT_TABLE)); }

int sm_rw_font_table_set(RW_HANDLE handle, int tag, ByteCursor *record)
{
    RW_FONT_TABLE *table = rw_handle_object<RW_FONT_TABLE>(RW_CLASS_FONT_TABLE, handle);
    if (!table)
        return 0;
    char *text = nullptr;
    // Tags 100 to 105 index strings directly, in on/off pairs: tag 103 is strings[3], italic off.
    if (tag >= RW_TAG_BOLD_ON && tag <= RW_TAG_UNDERLINE_OFF) {
        int n = sm_rw_record_string(record, &text);
        if (n < 0)
            return -1;
        // Freed only after the new text was read whole, so a record that ends early leaves the old
        // string in place.
        sm_rw_free(table->strings[tag - RW_TAG_BOLD_ON]);
        table->strings[tag - RW_TAG_BOLD_ON] = text;
        return n & 0xFFFF;
    }
    if (tag != RW_TAG_FONT_SELECT && tag != RW_TAG_FONT_LEAVE)
        return 0;
    char *name = nullptr;
    if (sm_rw_record_string(record, &name) < 0)
        return -1;
    int n = sm_rw_record_string(record, &text);
    if (n < 0) {
        sm_rw_free(name);
        return -1;
    }
    RW_NAMED_FONT *font = font_find(table, name);
    if (!font) {
        font = rw_new<RW_NAMED_FONT>();
        if (!font) {
            sm_rw_free(name);
            sm_rw_free(text);
            return 0;
        }
        // The entry takes over name; for a font already listed the copy just read is freed
        // instead.
        font->name = name;
        font->next = table->fonts;
        table->fonts = font;
    } else {
        sm_rw_free(name);
    }
    char **slot = tag == RW_TAG_FONT_SELECT ? &font->select : &font->leave;
    sm_rw_free(*slot);
    *slot = text;
    return n & 0xFFFF;
}

void sm_rw_font_table_free(RW_HANDLE handle)
{
    RW_FONT_TABLE *table = rw_handle_object<RW_FONT_TABLE>(RW_CLASS_FONT_TABLE, handle);
    if (!table)
        return;
    // The strings and font entries go first, as freeing the handle releases only the table's own
    // block.
    for (char *s : table->strings)
        sm_rw_free(s);
    for (RW_NAMED_FONT *f = table->fonts; f;) {
        RW_NAMED_FONT *next = f->next;
        sm_rw_free(f->name);
        sm_rw_free(f->select);
        sm_rw_free(f->leave);
        sm_rw_free(f);
        f = next;
    }
    sm_rw_handle_free(handle);
}

const char *sm_rw_font_switch(RW_HANDLE handle, const RW_ITEM_TEXT *font, int *length)
{
    size_t used = 0;
    switch_buffer().text[0] = '\0';
    RW_FONT_TABLE *table = rw_handle_object<RW_FONT_TABLE>(RW_CLASS_FONT_TABLE, handle);
    if (table) {
        if (table->current_font) {
            append(&used, table->current_font->leave);
            table->current_font = nullptr;
        }
        RW_NAMED_FONT *named = font && font->font ? font_find(table, font->font) : nullptr;
        if (named && named->select) {
            table->current_font = named;
            append(&used, named->select);
        } else {
            int style = font ? font->style : 0;
            // A style is on only when its two-bit field is 1. Style 0x11 gives wanted 5, bold and
            // underline; with current 1, only strings[4], underline on, is added.
            int wanted = ((style & 3) == 1 ? 1 : 0) | (((style >> 2) & 3) == 1 ? 2 : 0) |
                         (((style >> 4) & 3) == 1 ? 4 : 0);
            for (int bit = 0; bit < 3; ++bit) {
                int mask = 1 << bit;
                if ((wanted & mask) != (table->current & mask))
                    append(&used, table->strings[bit * 2 + ((wanted & mask) ? 0 : 1)]);
            }
            table->current = wanted;
        }
    }
    if (length)
        *length = static_cast<int>(used);
    return switch_buffer().text;
}
