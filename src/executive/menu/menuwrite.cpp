/*
 * menuwrite.cpp - writes a script's menus in the menu script format (see
 * menuread.cpp): one menu record per menu followed by one item record per
 * item, in short records. A text longer than an entry can hold (252
 * characters) is refused rather than cut.
 */
#include <cstring>
#include <string>

#include "menustate.h"

#include "korv/foundation/records.h"

namespace {

// Turns a script into a file header, one record for each menu followed by the records of its
// items, and an end record. Each payload is put together in a string first, with texts as tagged
// entries and null texts left out, and record_write then sets the record header in front of it.
// The first text or record that does not fit, or that fails to write, ends the work with -1, and
// what was written before it stays in the stream.
enum { REC_MENU = 1, REC_ITEMS = 2, MENU_VERSION = 0x0601, ENTRY_MAX = 255, TAG_ORDER = 15 };

// High byte first and cut to 16 bits: 0x0601 gives 06 01, and -1 gives FF FF.
void put16(std::string &out, int32_t value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

bool put_text(std::string &out, int tag, const char *text)
{
    if (!text)
        return true;
    // The length byte counts itself, the tag and the closing zero. "File" gives 7, the tag, four
    // letters and 0; 252 characters give 255, the most one byte can hold.
    size_t length = std::strlen(text) + 3;
    if (length > ENTRY_MAX)
        return false;
    out += static_cast<char>(length);
    out += static_cast<char>(tag);
    out.append(text);
    out += '\0';
    return true;
}

bool record_write(QFILE *stream, int type, int count, const std::string &payload)
{
    // The stored length covers the record header as well as the payload.
    size_t length = payload.size() + REC_SHORT_SIZE;
    if (length > REC_SHORT_MAX)
        return false;
    std::string record;
    record += static_cast<char>(type);
    record += '\0';
    put16(record, static_cast<int32_t>(length));
    put16(record, count);
    record += payload;
    return vofile_write(stream, record.data(), static_cast<int32_t>(record.size())) ==
           static_cast<int32_t>(record.size());
}

bool menu_write(QFILE *stream, const MENU_NODE *m)
{
    std::string p;
    put16(p, static_cast<int32_t>(m->flags & 0xFFFF));
    bool fits = put_text(p, 1, m->name) && put_text(p, 2, m->title) && put_text(p, 3, m->help_tag) &&
                put_text(p, 4, m->entry_fnc) && put_text(p, 5, m->exit_fnc) && put_text(p, 17, m->ext_help_tag);
    // A zero where the next entry's length would stand ends the list; no real entry is that short.
    p += '\0';
    return fits && record_write(stream, REC_MENU, 0, p);
}

bool item_write(QFILE *stream, const MENU_ITEM *i)
{
    std::string p;
    put16(p, i->type);
    put16(p, i->mnemonic);
    put16(p, i->accel);
    put16(p, static_cast<int32_t>(i->flags & 0xFFFF));
    const std::pair<int, const char *> texts[] = {
        {1, i->name},         {3, i->help_tag},      {6, i->label},       {7, i->control},
        {8, i->submenu_name}, {9, i->stat_text},     {10, i->memo},       {11, i->tm_class},
        {12, i->act_pixmap},  {13, i->inact_pixmap}, {14, i->arm_pixmap}, {16, i->tool_tip},
        {17, i->ext_help_tag}, {18, i->hot_pixmap},  {19, i->button_label}, {20, i->toolbar_name},
    };
    for (const auto &[tag, text] : texts)
        if (!put_text(p, tag, text))
            return false;
    // The default order from menu_item_new is left out. Order 5 is written as 4, 15, 0, 5: the
    // entry's length, its tag and two value bytes.
    if (i->order != 100) {
        p += '\4';
        p += static_cast<char>(TAG_ORDER);
        put16(p, i->order);
    }
    p += '\0';
    return record_write(stream, REC_ITEMS, 1, p);
}

} // namespace

int menu_script_write(QFILE *stream, const MENU_SCRIPT *script)
{
    FILE_HEADER fh{};
    fh.version = MENU_VERSION;
    fh.kind = KIND_MENU;
    if (file_header_write(stream, &fh) != 0)
        return -1;
    for (const MENU_NODE *m = script->menus; m; m = m->next) {
        if (!menu_write(stream, m))
            return -1;
        for (const MENU_ITEM *i = m->items; i; i = i->next)
            if (!item_write(stream, i))
                return -1;
    }
    return record_write_end(stream, -1);
}
