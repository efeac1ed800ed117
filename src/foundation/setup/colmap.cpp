/*
 * colmap.cpp - colour-map reader. Every row length is checked against the
 * record it lies in; a damaged file loads nothing.
 *
 * Colour-map file: the file header (kind 15), then records (big-endian)
 * until the end record; the count field is the number of rows.
 *   type 10 colour names  per row: 1 row length L, 2 attribute, L - 3 bytes:
 *                         the name and its NUL, then maybe an alias and NUL
 *   type 11 colour classes per row: 1 L, 1 class number, 1 kind,
 *                         2 attribute, from L = 7 on L - 5 bytes of name+NUL
 *   type 12 line styles   per row: 2 L, 1 style number, L - 3 bytes name+NUL
 *   type 13 devices       sections until a byte 255: 1 name length, name,
 *                         bytes up to 0 or 255, two texts (1 length each),
 *                         1 default size, 1 second byte, 2 font count, per
 *                         font 2 style bits, sizes up to 0 or 255, font and
 *                         face names (1 length each)
 * Checks: every row length covers its fixed part and ends in the payload;
 * every name holds its NUL inside its row; any other record type, or a
 * device past the last slot, refuses the file.
 */
#include "colmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "korv/foundation/bytecursor.h"
#include "korv/foundation/fname.h"
#include "objsearch.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"
#include "vomem.h"

namespace {
struct ColourMapState {
    std::vector<COLOUR_NAME> names;
    std::vector<COLOUR_CLASS> classes;
    std::vector<LINE_STYLE> styles;
    std::array<DEVICE_SLOT, DEVICE_SLOTS> devices;
};

ColourMapState &state()
{
    static ColourMapState s;
    return s;
}

const char *const fixed_devices[] = {"display", "windows", "postscript", "text"};

using Cursor = ByteCursor;

/* A length byte followed by that many bytes. */
std::string counted(Cursor &c)
{
    size_t n = static_cast<size_t>(c.u8());
    const uint8_t *at = c.take(n);
    return at ? std::string(reinterpret_cast<const char *>(at), n) : std::string();
}

/* Bytes up to a terminating 0 or 255. */
std::vector<uint8_t> byte_list(Cursor &c)
{
    std::vector<uint8_t> out;
    for (int b; !c.bad && (b = c.u8()) != 0 && b != 255;)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

/* A NUL-terminated text inside [at, at + n); false when it has no NUL. */
bool text_in(const uint8_t *at, size_t n, std::string &out, size_t &used)
{
    const void *nul = std::memchr(at, 0, n);
    if (!nul)
        return false;
    used = static_cast<size_t>(static_cast<const uint8_t *>(nul) - at) + 1;
    out.assign(reinterpret_cast<const char *>(at), used - 1);
    return true;
}

/* Takes n bytes that must hold a NUL-terminated text; used is its size. */
bool take_text(Cursor &c, size_t n, std::string &out, size_t &used)
{
    const uint8_t *body = c.take(n);
    return body && text_in(body, n, out, used);
}

bool read_names(Cursor c, int rows, ColourMapState &s)
{
    for (int i = 0; i < rows; ++i) {
        size_t len = static_cast<size_t>(c.u8());
        if (len < 4)
            return false;
        COLOUR_NAME row;
        row.attr = static_cast<uint16_t>(c.u16());
        const uint8_t *body = c.here();
        size_t used = 0;
        if (!take_text(c, len - 3, row.name, used))
            return false;
        if (used < len - 3) {
            size_t alias_used = 0;
            if (!text_in(body + used, len - 3 - used, row.alias, alias_used))
                return false;
        }
        s.names.push_back(std::move(row));
    }
    return !c.bad;
}

bool read_classes(Cursor c, int rows, ColourMapState &s)
{
    for (int i = 0; i < rows; ++i) {
        size_t len = static_cast<size_t>(c.u8());
        if (len < 5)
            return false;
        COLOUR_CLASS row;
        row.number = static_cast<uint8_t>(c.u8());
        row.kind = static_cast<uint8_t>(c.u8());
        row.attr = static_cast<uint16_t>(c.u16());
        size_t used = 0;
        if (len >= 7) {
            if (!take_text(c, len - 5, row.name, used))
                return false;
        } else if (!c.take(len - 5)) {
            return false; /* a nameless row still occupies L bytes */
        }
        if (c.bad)
            return false;
        s.classes.push_back(std::move(row));
    }
    return !c.bad;
}

bool read_styles(Cursor c, int rows, ColourMapState &s)
{
    for (int i = 0; i < rows; ++i) {
        size_t len = static_cast<size_t>(c.u16());
        if (len < 4)
            return false;
        LINE_STYLE row;
        row.number = static_cast<uint8_t>(c.u8());
        size_t used = 0;
        if (!take_text(c, len - 3, row.name, used))
            return false;
        s.styles.push_back(std::move(row));
    }
    return !c.bad;
}

int slot_for(const ColourMapState &s, const std::string &name)
{
    for (int i = 0; i < 4; ++i)
        if (nocase_compare(name.c_str(), fixed_devices[i], -1) == 0)
            return i;
    int highest = 3;
    for (int i = 4; i < DEVICE_SLOTS; ++i)
        if (s.devices[static_cast<size_t>(i)].in_use)
            highest = i;
    /* Devices past the last slot are refused with the file. */
    return highest + 1 < DEVICE_SLOTS ? highest + 1 : -1;
}

bool read_devices(Cursor c, ColourMapState &s)
{
    for (;;) {
        int name_len = c.u8();
        if (c.bad)
            return false;
        if (name_len == 255)
            return true;
        const uint8_t *at = c.take(static_cast<size_t>(name_len));
        if (!at)
            return false;
        DEVICE_SLOT d;
        d.in_use = true;
        d.name.assign(reinterpret_cast<const char *>(at), static_cast<size_t>(name_len));
        d.bytes = byte_list(c);
        d.first_text = counted(c);
        d.second_text = counted(c);
        d.default_size = static_cast<uint8_t>(c.u8());
        d.second_byte = static_cast<uint8_t>(c.u8());
        int fonts = c.u16();
        for (int i = 0; !c.bad && i < fonts; ++i) {
            FONT_ITEM f;
            f.style = static_cast<uint16_t>(c.u16());
            f.sizes = byte_list(c);
            f.font = counted(c);
            f.face = counted(c);
            auto after = std::upper_bound(d.fonts.begin(), d.fonts.end(), f.font,
                                          [](const std::string &n, const FONT_ITEM &item) { return n < item.font; });
            d.fonts.insert(after, std::move(f));
        }
        if (c.bad)
            return false;
        int slot = slot_for(s, d.name);
        if (slot < 0)
            return false;
        s.devices[static_cast<size_t>(slot)] = std::move(d);
    }
}

bool read_records(QFILE *f, ColourMapState &s)
{
    FILE_HEADER fh;
    if (file_header_read(f, &fh) != 0 || fh.kind != KIND_COLMAP)
        return false;
    std::vector<uint8_t> payload;
    for (;;) {
        REC_HEADER h;
        if (record_header_read(f, &h) != 0 || vofile_error(f))
            return false;
        if (h.type == REC_TYPE_END)
            return true;
        uint32_t head = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        if (h.length < head)
            return false;
        /* A damaged length is refused before it can cost memory. */
        int32_t at = vofile_seek(f, 0, 1), total = vofile_size(f);
        if (at < 0 || total < at || h.length - head > static_cast<uint32_t>(total - at))
            return false;
        payload.resize(h.length - head);
        int32_t n = static_cast<int32_t>(payload.size());
        if (n < 0 || vofile_read(f, payload.data(), n) != n)
            return false;
        Cursor c{payload.data(), payload.size()};
        bool ok;
        switch (h.type) {
        case 10: ok = read_names(c, h.count, s); break;
        case 11: ok = read_classes(c, h.count, s); break;
        case 12: ok = read_styles(c, h.count, s); break;
        case 13: ok = read_devices(c, s); break;
        default: ok = false; break;
        }
        if (!ok)
            return false;
    }
}
} // namespace

void colour_map_free() { state() = ColourMapState{}; }

int colour_map_reader(QFILE *f)
{
    colour_map_free();
    bool ok = false;
    try {
        ok = read_records(f, state());
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok)
        colour_map_free();
    return ok ? 0 : -1;
}

int colour_map_load(const char *file_name)
{
    if (!file_name || !*file_name)
        return -1;
    QFILE *f = object_file_open(file_name, KIND_COLMAP, 0);
    if (!f) {
        colour_map_free();
        return -1;
    }
    int r = colour_map_reader(f);
    vofile_close(f, 0);
    return r;
}

int colour_map_load_memory(const void *data, long size)
{
    QFILE *f = cfile_memory_open(data, size);
    if (!f) {
        colour_map_free();
        return -1;
    }
    int r = colour_map_reader(f);
    vofile_close(f, 0);
    return r;
}

const std::vector<COLOUR_NAME> &colour_names() { return state().names; }

const COLOUR_NAME *colour_name_find(const char *name)
{
    const auto &names = state().names;
    auto it = std::lower_bound(names.begin(), names.end(), name,
                               [](const COLOUR_NAME &row, const char *n) { return std::strcmp(row.name.c_str(), n) < 0; });
    return it != names.end() && it->name == name ? &*it : nullptr;
}

const std::vector<COLOUR_CLASS> &colour_classes() { return state().classes; }

const COLOUR_CLASS *colour_class_find(int number)
{
    const auto &classes = state().classes;
    auto it = std::lower_bound(classes.begin(), classes.end(), number,
                               [](const COLOUR_CLASS &row, int n) { return row.number < n; });
    return it != classes.end() && it->number == number ? &*it : nullptr;
}

const std::vector<LINE_STYLE> &line_styles() { return state().styles; }

const DEVICE_SLOT *device_slot(int index)
{
    if (index < 0 || index >= DEVICE_SLOTS || !state().devices[static_cast<size_t>(index)].in_use)
        return nullptr;
    return &state().devices[static_cast<size_t>(index)];
}

int device_slot_find(const char *name)
{
    for (int i = 0; i < DEVICE_SLOTS; ++i) {
        const DEVICE_SLOT &d = state().devices[static_cast<size_t>(i)];
        if (d.in_use && nocase_compare(d.name.c_str(), name, -1) == 0)
            return i;
    }
    return -1;
}
