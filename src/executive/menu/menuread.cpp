/*
 * menuread.cpp - the menu script file and its reader.
 *
 * A script is a binary file (or library member) of object kind 12, all
 * numbers big-endian, 16-bit numbers signed:
 *
 *   file header record   kind 12, version at least 0x0601
 *   records              type 1 menu, type 2 items; other types skipped
 *   record type 255      the end
 *
 * Menu record (type 1) payload:
 *   offset  size  meaning
 *   0       2     menu flags
 *   2       ...   tagged entries, ended by a length byte 0
 *
 * Item record (type 2): the header's element count is the number of items,
 * each in turn:
 *   0       2     item type
 *   2       2     mnemonic index, -1 none
 *   4       2     accelerator key
 *   6       2     item flags
 *   8       ...   tagged entries, ended by a single 0 byte
 * The items belong to the latest menu record before them.
 *
 * Tagged entry:
 *   0       1     length L of the whole entry, 0 ends the list
 *   1       1     tag
 *   2       L-2   a text with its 0 byte; item tag 15: a 16-bit number
 *
 * Menu tags: 1 name, 2 title, 3 help tag, 4 entry function, 5 exit
 * function, 17 extended help tag. Item tags: 1 name, 3 help tag, 6 label,
 * 7 control string, 8 submenu name, 9 status text, 10 memo, 11 transaction
 * class, 12-14 active, inactive and armed pixmaps, 15 toolbar order, 16 tool
 * tip, 17 extended help tag, 18 hot pixmap, 19 button label, 20 toolbar
 * name. Other tags are skipped; a later entry of a tag replaces an earlier.
 *
 * Checked: the header's kind and version; every record's payload lies in
 * the stream; an entry is at least 2 bytes, lies inside its payload, and a
 * text entry holds its 0 byte; tag 15 holds its two bytes; an item has its
 * eight fixed bytes; an item record follows a menu record. Any failure
 * after the header answers MENU_READ_BAD and leaves the script empty.
 */
#include <cstdio>
#include <cstring>

#include "menuread.h"
#include "menustate.h"

#include "korv/foundation/objopen.h"
#include "korv/foundation/records.h"
#include "korv/messages.h"

namespace {

enum { REC_MENU = 1, REC_ITEMS = 2 };
enum { MENU_FIXED = 2, ITEM_FIXED = 8, ENTRY_HEAD = 2 };
enum { TAG_ORDER = 15 };
enum { MENU_MIN_VERSION = 0x0601 };
enum { SM_FILVER = 32843, SM_MALLOC = 32769, SM_KSDATA = 32811, SM_KSERR = 32812, SM_KSNONE = 32813 };

char **menu_tag_field(MENU_NODE *m, int tag)
{
    switch (tag) {
    case 1: return &m->name;
    case 2: return &m->title;
    case 3: return &m->help_tag;
    case 4: return &m->entry_fnc;
    case 5: return &m->exit_fnc;
    case 17: return &m->ext_help_tag;
    default: return nullptr;
    }
}

char **item_tag_field(MENU_ITEM *i, int tag)
{
    switch (tag) {
    case 1: return &i->name;
    case 3: return &i->help_tag;
    case 6: return &i->label;
    case 7: return &i->control;
    case 8: return &i->submenu_name;
    case 9: return &i->stat_text;
    case 10: return &i->memo;
    case 11: return &i->tm_class;
    case 12: return &i->act_pixmap;
    case 13: return &i->inact_pixmap;
    case 14: return &i->arm_pixmap;
    case 16: return &i->tool_tip;
    case 17: return &i->ext_help_tag;
    case 18: return &i->hot_pixmap;
    case 19: return &i->button_label;
    case 20: return &i->toolbar_name;
    default: return nullptr;
    }
}

int16_t be16(const unsigned char *p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

/* One walk over an entry list from offset at; fields names the text field of
   a tag, order (items only) takes tag 15. Answers the offset of the ending
   0 byte, or -1 for a damaged list. */
template <class Rec>
long entries_walk(const unsigned char *p, long size, long at, Rec *rec, char **(*fields)(Rec *, int),
                  int32_t *order, bool *no_memory)
{
    for (;;) {
        if (at >= size)
            return -1;
        long length = p[at];
        if (length == 0)
            return at;
        if (length < ENTRY_HEAD || at + length > size)
            return -1;
        int tag = p[at + 1];
        const unsigned char *value = p + at + ENTRY_HEAD;
        long value_size = length - ENTRY_HEAD;
        if (order && tag == TAG_ORDER) {
            if (value_size < 2)
                return -1;
            *order = be16(value);
        } else if (char **field = fields(rec, tag)) {
            const void *end = std::memchr(value, 0, static_cast<size_t>(value_size));
            if (!end)
                return -1;
            size_t text = static_cast<size_t>(static_cast<const unsigned char *>(end) - value);
            if (!menu_text_copy(field, reinterpret_cast<const char *>(value), text)) {
                *no_memory = true;
                return -1;
            }
        }
        at += length;
    }
}

void script_menus_free(MENU_SCRIPT *script)
{
    for (MENU_NODE *m = script->menus; m;) {
        MENU_NODE *next = m->next;
        menu_node_free(m);
        m = next;
    }
    script->menus = nullptr;
    script->menu_count = 0;
}

int menu_record_read(MENU_SCRIPT *script, MENU_NODE **last, const unsigned char *p, long size)
{
    if (size < MENU_FIXED)
        return MENU_READ_BAD;
    MENU_NODE *menu = menu_node_new(static_cast<uint16_t>(be16(p)));
    if (!menu)
        return MENU_READ_BAD;
    if (*last)
        (*last)->next = menu;
    else
        script->menus = menu;
    *last = menu;
    script->menu_count++;
    bool no_memory = false;
    return entries_walk<MENU_NODE>(p, size, MENU_FIXED, menu, menu_tag_field, nullptr, &no_memory) < 0
               ? MENU_READ_BAD
               : 0;
}

int item_record_read(MENU_NODE *menu, int count, const unsigned char *p, long size)
{
    if (!menu)
        return MENU_READ_BAD;
    MENU_ITEM **tail = &menu->items;
    while (*tail)
        tail = &(*tail)->next;
    long at = 0;
    for (int n = 0; n < count; ++n) {
        if (size - at < ITEM_FIXED)
            return MENU_READ_BAD;
        MENU_ITEM *item = menu_item_new();
        if (!item)
            return MENU_READ_BAD;
        *tail = item;
        tail = &item->next;
        menu->item_count++;
        const unsigned char *fixed = p + at;
        item->type = be16(fixed);
        item->mnemonic = be16(fixed + 2);
        item->accel = be16(fixed + 4);
        item->flags = static_cast<uint16_t>(be16(fixed + 6));
        bool no_memory = false;
        long end = entries_walk<MENU_ITEM>(p, size, at + ITEM_FIXED, item, item_tag_field, &item->order, &no_memory);
        if (end < 0)
            return MENU_READ_BAD;
        at = end + 1;
    }
    return 0;
}

} // namespace

int menu_script_read(QFILE *stream, MENU_SCRIPT *script)
{
    script_menus_free(script);
    FILE_HEADER fh{};
    if (file_header_read(stream, &fh) != 0 || fh.kind != KIND_MENU)
        return MENU_READ_HEADER;
    if (fh.version < MENU_MIN_VERSION)
        return SM_FILVER;
    int32_t stream_size = vofile_size(stream);
    MENU_NODE *last = nullptr;
    unsigned char *payload = nullptr;
    int result = 0;
    for (;;) {
        REC_HEADER h{};
        if (record_header_read(stream, &h) != 0)
            break;
        if (vofile_error(stream)) {
            result = MENU_READ_BAD;
            break;
        }
        if (h.type == REC_TYPE_END)
            break;
        long header = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        long end = static_cast<long>(h.start) + static_cast<long>(h.length);
        if (stream_size >= 0 && end > stream_size) {
            result = MENU_READ_BAD;
            break;
        }
        long size = static_cast<long>(h.length) - header;
        menu_free(payload);
        payload = nullptr;
        if (h.type == REC_MENU || h.type == REC_ITEMS) {
            payload = static_cast<unsigned char *>(menu_alloc(static_cast<size_t>(size) + 1));
            if (!payload || vofile_read(stream, payload, static_cast<int32_t>(size)) != size) {
                result = MENU_READ_BAD;
                break;
            }
            result = h.type == REC_MENU ? menu_record_read(script, &last, payload, size)
                                        : item_record_read(last, h.count, payload, size);
            if (result != 0)
                break;
        }
        if (vofile_seek(stream, static_cast<int32_t>(end), 0) != end) {
            result = MENU_READ_BAD;
            break;
        }
    }
    menu_free(payload);
    if (result != 0) {
        script_menus_free(script);
        return result;
    }
    menu_submenus_resolve(script);
    return 0;
}

int menu_script_load_file(MENU_SCRIPT *script)
{
    QFILE *stream = object_file_open(script->name, KIND_MENU, 0);
    if (!stream)
        return MNERR_SCRIPT;
    int result = menu_script_read(stream, script);
    vofile_close(stream, 0);
    return result == 0 ? 0 : MNERR_DATA;
}

int menu_script_error_text(char *buffer, size_t size, int result, const char *name)
{
    if (result == 0 || size == 0)
        return 0;
    int message = SM_KSERR, answer = -4;
    if (result == -6) {
        message = SM_MALLOC;
        answer = -5;
    } else if (result == -5) {
        message = SM_KSDATA;
        answer = -1;
    } else if (result == -3) {
        message = SM_KSNONE;
        answer = -2;
    }
    const char *text = sm_msg_get(message);
    if (!text)
        text = "";
    if (name)
        std::snprintf(buffer, size, "%s (%s)", text, name);
    else
        std::snprintf(buffer, size, "%s", text);
    return answer;
}
