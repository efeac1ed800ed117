/*
 * cmimage.cpp - menu items laid out into a screen image.
 *
 * The image is a screen file in memory; every record after the file
 * header has the short header (type, 0, total length and count, both
 * big-endian 16-bit):
 *   header  "VO", length 10, version 0x0707, kind 0 (screen), subkind 0
 *   1       lines, columns, attribute (2), border style | 0x80 (0 without
 *           border), border attribute (2), lines, columns, 1
 *   10      count 5: 0 (2), fields (2), 0 (2), fields with edits (2),
 *           size of their edit lists (2)
 *   11      per field: entry length (2, 15 + its edit list, which is a
 *           single 0 for a separator), 1, 0, 0, row,
 *           column, attribute (2), width, 0, 1 (0: a separator, not
 *           enterable), 7, field number (2), the edit list
 *   22      per field: length (2, width + 7), field number (2), 0, 1, the
 *           text, 0
 *   26      per active item with a control string: length (2), field
 *           number (2), 0, 1, the control string, 0
 *   30      the menu's screen edits and a 0, only when it has any
 *   255     the end record and one 0 byte
 * An edit is: length (text length + 3), type, text, 0; the mnemonic
 * edit (56) and the submenu reference (35) hold fixed bytes instead.
 */
#include "cmimage.h"

#include <algorithm>

#include "korv/executive/menus.h"

namespace {

enum {
    EDIT_STATUS = 6,
    EDIT_HELP = 9,
    EDIT_ENTRY_FUNC = 19,
    EDIT_EXIT_FUNC = 22,
    EDIT_SUBMENU_REF = 35,
    EDIT_TITLE = 36,
    EDIT_SUBMENU = 41,
    EDIT_MNEMONIC = 56,
    EDIT_EXT_HELP = 71,
};
// ENTRY_FIXED counts the bytes of a field entry before its edit list, including the two of the
// length itself.
enum { FILE_VERSION = 0x0707, ENTRY_FIXED = 15, MNEMONIC_NONE = 0xFE, MNEMONIC_INACTIVE = 255 };

using Bytes = std::vector<unsigned char>;

void put8(Bytes &b, int v) { b.push_back(static_cast<unsigned char>(v)); }
// High byte first, and bits above the sixteenth are dropped: 0x1234 gives 0x12, 0x34.
void put16(Bytes &b, int v)
{
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    b.push_back(static_cast<unsigned char>(v & 0xFF));
}

void put_edit(Bytes &b, int type, const std::string &text)
{
    /* A text the length byte cannot hold is cut. */
    std::string t = text.substr(0, 250);
    // The 3 counts the length byte, the type and the closing 0, so "ab" gets length 5 and the
    // longest text, 250, gets 253.
    put8(b, static_cast<int>(t.size()) + 3);
    put8(b, type);
    b.insert(b.end(), t.begin(), t.end());
    put8(b, 0);
}

// The length covers the six header bytes too: the ten-byte payload of the counts record gives 16.
void record(Bytes &out, int type, int count, const Bytes &payload)
{
    put8(out, type);
    put8(out, 0);
    put16(out, static_cast<int>(payload.size()) + 6);
    put16(out, count);
    out.insert(out.end(), payload.begin(), payload.end());
}

bool is_separator(const CmItem &i) { return i.type == MI_SEPARATOR; }
bool active(const CmItem &i) { return (i.flags & MNF_ACTIVE) != 0; }

// Builds the edits of one field, ended by a 0 where the next edit's length would stand. Every item
// but a separator gets a mnemonic edit, so a list longer than one byte means a field with edits,
// which is how cm_image_build counts them.
Bytes edit_list(const CmItem &i, bool toggle_column)
{
    Bytes e;
    if (is_separator(i))
        return Bytes{0};
    int mnemonic = MNEMONIC_NONE;
    if (!active(i))
        mnemonic = MNEMONIC_INACTIVE;
    else if (i.mnemonic >= 0)
        mnemonic = i.mnemonic + (toggle_column ? 2 : 0);
    put8(e, 3);
    put8(e, EDIT_MNEMONIC);
    put8(e, mnemonic);
    if (active(i) && i.type == MI_SUBMENU) {
        put_edit(e, EDIT_SUBMENU, i.submenu_name.empty() ? "_null_menu" : i.submenu_name);
        // Six bytes in all: the length, the type and the four bytes of the reference, high byte
        // first.
        put8(e, 6);
        put8(e, EDIT_SUBMENU_REF);
        uint32_t ref = static_cast<uint32_t>(i.submenu_ref);
        for (int shift = 24; shift >= 0; shift -= 8)
            put8(e, static_cast<int>((ref >> shift) & 0xFF));
    }
    if (!i.stat_text.empty())
        put_edit(e, EDIT_STATUS, i.stat_text);
    if (!i.help_tag.empty())
        put_edit(e, EDIT_HELP, i.help_tag);
    if (!i.ext_help_tag.empty())
        put_edit(e, EDIT_EXT_HELP, i.ext_help_tag);
    put8(e, 0);
    return e;
}

} // namespace

// A vertical menu takes its character from pull, a horizontal bar from bar. For single and double
// lines a nonzero character in look comes first, and a zero there falls back to the table.
char cm_separator_char(int sep_type, bool vertical, const CmLook &look)
{
    static const char bar[] = {'|', '|', ' ', '|', '|', '|', '|', '|', '|'};
    static const char pull[] = {'-', '=', ' ', '-', '=', '.', '_', '-', '='};
    int t = sep_type & SEP_TYPE_MASK;
    if (t == SEP_SINGLE && (vertical ? look.line_single_h : look.line_single_v))
        return vertical ? look.line_single_h : look.line_single_v;
    if (t == SEP_DOUBLE && (vertical ? look.line_double_h : look.line_double_v))
        return vertical ? look.line_double_h : look.line_double_v;
    // Both tables have nine entries, so a larger type must not reach the index below.
    if (t > 8)
        return vertical ? ' ' : '|';
    return vertical ? pull[t] : bar[t];
}

// The natural width of one item. A label of 4, a gap of 2, an accelerator of 2 and the toggle
// column make 4 + 2 + 2 + 2 = 10.
int cm_item_width(const CmItem &item, bool vertical, bool toggle_column, const CmLook &look)
{
    int width = static_cast<int>(item.label.size());
    // An accelerator label takes the place of the submenu arrow; cm_item_text makes the same
    // choice, and the two must agree for the text to fit.
    std::string right = item.accel_label;
    if (right.empty() && vertical && item.type == MI_SUBMENU)
        right = look.arrow;
    if (!right.empty())
        width += (item.label.empty() ? 0 : look.gap) + static_cast<int>(right.size());
    if (toggle_column && !is_separator(item))
        width += 2;
    width = std::min(width, look.display_width - 4);
    // The minimum is applied last, so it wins over the display limit on a very narrow display.
    return std::max(width, vertical ? 2 * look.gap + 1 : 1);
}

// Returns exactly width characters, or an empty text for a width of 0 or less, since the text
// record's length is computed from the width alone.
std::string cm_item_text(const CmItem &item, int width, bool vertical, bool toggle_column, const CmLook &look)
{
    if (width <= 0)
        return {};
    if (is_separator(item))
        return std::string(static_cast<size_t>(width), cm_separator_char(static_cast<int>(item.flags), vertical, look));
    std::string text;
    if (toggle_column) {
        text += (item.flags & MNF_INDICATOR) && !look.toggle_mark.empty() ? look.toggle_mark[0] : ' ';
        text += ' ';
    }
    text += item.label;
    std::string right = item.accel_label;
    if (right.empty() && vertical && item.type == MI_SUBMENU)
        right = look.arrow;
    size_t w = static_cast<size_t>(width);
    if (text.size() > w)
        text.resize(w);
    // The right part is set flush right, or left out whole when it doesn't fit: in width 10,
    // "Open" and "F3" get four blanks between them.
    if (!right.empty() && text.size() + right.size() <= w)
        text += std::string(w - text.size() - right.size(), ' ') + right;
    text.resize(w, ' ');
    return text;
}

// Drops separators at the start and end and keeps the first of a run: with S for a separator, S A
// S S B S becomes A S B.
void cm_separators_trim(std::vector<CmItem> &items)
{
    std::vector<CmItem> kept;
    for (CmItem &i : items) {
        if (is_separator(i) && (kept.empty() || is_separator(kept.back())))
            continue;
        kept.push_back(std::move(i));
    }
    // The loop above never keeps two separators in a row, so this removes at most one.
    while (!kept.empty() && is_separator(kept.back()))
        kept.pop_back();
    items = std::move(kept);
}

// Measures all items first, because a vertical menu's columns depend on the widest, then writes
// the records in order. A field is numbered by its item's index plus one, and the field, text and
// control records share that number.
std::vector<unsigned char> cm_image_build(const std::vector<CmItem> &items, bool vertical, const CmLook &look,
                                          const CmMenuEdits &edits)
{
    bool bordered = vertical && look.border_style != CM_NO_BORDER;
    // One toggle item reserves the toggle column for all items, so their labels stay aligned.
    bool toggles = std::any_of(items.begin(), items.end(), [](const CmItem &i) { return i.type == MI_TOGGLE_BTTN; });
    int n = static_cast<int>(items.size());
    std::vector<int> widths;
    int widest = 0;
    for (const CmItem &i : items) {
        widths.push_back(cm_item_width(i, vertical, toggles, look));
        widest = std::max(widest, widths.back());
    }
    // Half the gap rounded up: a gap of 3 gives 2.
    int half_gap = (look.gap + 1) / 2;
    int lines = 1, columns = look.display_width;
    if (vertical) {
        lines = n + (bordered ? 2 : 0);
        // Padding on both sides, plus the border: a widest item of 10 with a gap of 2 gives 14
        // columns bordered and 12 without; three items take 5 or 3 lines.
        columns = widest + (bordered ? 2 * (1 + half_gap) : 2 * half_gap);
    }
    lines = std::clamp(lines, 1, 254);
    columns = std::clamp(columns, 1, 254);

    Bytes out = {'V', 'O', 0, 10, 0, 0, FILE_VERSION >> 8, FILE_VERSION & 0xFF, 0, 0};

    Bytes screen;
    put8(screen, lines);
    put8(screen, columns);
    put16(screen, look.menu_attr);
    put8(screen, bordered ? (look.border_style | 0x80) : 0);
    put16(screen, look.border_attr);
    put8(screen, lines);
    put8(screen, columns);
    put8(screen, 1);
    record(out, 1, 0, screen);

    // The edit lists are built ahead of the fields, because the counts record that precedes them
    // needs their number and total size.
    std::vector<Bytes> lists;
    int with_edits = 0, edit_bytes = 0;
    for (const CmItem &i : items) {
        lists.push_back(edit_list(i, toggles));
        if (lists.back().size() > 1) {
            ++with_edits;
            edit_bytes += static_cast<int>(lists.back().size());
        }
    }
    Bytes counts;
    put16(counts, 0);
    put16(counts, n);
    put16(counts, 0);
    put16(counts, with_edits);
    put16(counts, edit_bytes);
    record(out, 10, 5, counts);

    Bytes fields;
    int running = 0;
    std::vector<int> field_widths;
    for (int k = 0; k < n; ++k) {
        const CmItem &i = items[static_cast<size_t>(k)];
        int width = vertical ? widest : widths[static_cast<size_t>(k)];
        int row = vertical ? k + (bordered ? 1 : 0) : 0;
        int column;
        if (vertical) {
            column = half_gap + (bordered ? 1 : 0);
        } else if (i.help_right) {
            // A right-hand help item ends at the display edge, at column 74 for width 6 on 80
            // columns, but never starts before the items already placed. It does not advance
            // running.
            column = std::max(look.display_width - width, running);
        } else {
            column = running;
            running += width + look.gap;
        }
        width = std::clamp(width, 1, 255);
        // The clamped width is kept so that the text record is laid out to the same width as its
        // field.
        field_widths.push_back(width);
        // Inactive items show the item attribute with bit 0x80 flipped; separators keep it as it
        // is, whatever their flags.
        int attr = active(i) || is_separator(i) ? look.item_attr : ((look.item_attr ^ 0x80) & 0xFFFF);
        const Bytes &list = lists[static_cast<size_t>(k)];
        put16(fields, ENTRY_FIXED + static_cast<int>(list.size()));
        put8(fields, 1);
        put8(fields, 0);
        put8(fields, 0);
        put8(fields, std::clamp(row, 0, 255));
        put8(fields, std::clamp(column, 0, 255));
        put16(fields, attr);
        put8(fields, width);
        put8(fields, 0);
        put8(fields, is_separator(i) ? 0 : 1);
        put8(fields, 7);
        put16(fields, k + 1);
        fields.insert(fields.end(), list.begin(), list.end());
    }
    record(out, 11, n, fields);

    Bytes texts;
    for (int k = 0; k < n; ++k) {
        int width = field_widths[static_cast<size_t>(k)];
        std::string text = cm_item_text(items[static_cast<size_t>(k)], width, vertical, toggles, look);
        // The 7 is the length, the field number, the 0 and 1 bytes and the closing 0, so width 10
        // gives 17.
        put16(texts, width + 7);
        put16(texts, k + 1);
        put8(texts, 0);
        put8(texts, 1);
        texts.insert(texts.end(), text.begin(), text.end());
        put8(texts, 0);
    }
    record(out, 22, n, texts);

    Bytes controls;
    int control_count = 0;
    for (int k = 0; k < n; ++k) {
        const CmItem &i = items[static_cast<size_t>(k)];
        // Inactive items and separators get no control string even if one is set. The record
        // carries the count of those written, which can be less than n.
        if (!active(i) || i.control.empty() || is_separator(i))
            continue;
        put16(controls, static_cast<int>(i.control.size()) + 7);
        put16(controls, k + 1);
        put8(controls, 0);
        put8(controls, 1);
        controls.insert(controls.end(), i.control.begin(), i.control.end());
        put8(controls, 0);
        ++control_count;
    }
    if (control_count)
        record(out, 26, control_count, controls);

    Bytes screen_edits;
    int edit_count = 0;
    // Only pointers to the caller's strings are held. The order here is the order in the record,
    // and empty texts are left out of both the record and its count.
    const std::pair<int, const std::string *> menu_edits[] = {{EDIT_TITLE, &edits.title},
                                                              {EDIT_HELP, &edits.help},
                                                              {EDIT_EXT_HELP, &edits.ext_help},
                                                              {EDIT_ENTRY_FUNC, &edits.entry_fnc},
                                                              {EDIT_EXIT_FUNC, &edits.exit_fnc}};
    for (const auto &[type, text] : menu_edits)
        if (!text->empty()) {
            put_edit(screen_edits, type, *text);
            ++edit_count;
        }
    if (edit_count) {
        // This 0 closes the edit list and is not counted in edit_count.
        put8(screen_edits, 0);
        record(out, 30, edit_count, screen_edits);
    }
    // With no payload the end record's length is just its header, 6.
    record(out, 255, 0, {});
    put8(out, 0);
    return out;
}
