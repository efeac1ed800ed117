/*
 * video.cpp - video-file reader and the values derived from the capability
 * table. Every offset is checked against the data record; a damaged file is
 * refused and the video data in use stays as it was.
 *
 * Video file: the file header (kind 8), then
 *   type 1  the video data block: the whole payload
 *   type 2  count n (at most 82 used), n x 2 offsets into the data block;
 *           0 leaves an entry empty
 * Checks: records 1 and 2 come first and in that order; every offset and
 * the text or record it points at lies inside the data block.
 */
#include "korv/foundation/video.h"

#include <cstring>
#include <new>

#include "objsearch.h"
#include "korv/foundation/options.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vomem.h"

namespace {
struct VideoState {
    unsigned char *block = nullptr; /* data block, one NUL beyond its end */
    size_t block_size = 0;
    const unsigned char *entry[VIDEO_ENTRIES] = {};
    size_t size[VIDEO_ENTRIES] = {};
    VIDEO_GEOMETRY geometry = {};
    unsigned char size_bytes[4] = {}; /* entries 2 and 3 after a resize, each with its NUL */
};

VideoState &state()
{
    static VideoState s;
    return s;
}

const unsigned char empty_text[1] = {0};
/* Defaults, as byte pairs or texts; each ends with a NUL. */
const unsigned char inactive_mask[] = {0x20, 0x68, 0};
const unsigned char inactive_set[] = {0x10, 0x80, 0};
const unsigned char border_hi_mask[] = {0xEF, 0xEE, 0};
const unsigned char border_hi_set[] = {0x00, 0x84, 0};
const unsigned char platform_size[] = {254, 0};
const unsigned char platform_colours[] = {2, 0};
const unsigned char platform_status_mask[] = {0x87, 0x0F, 0};

const unsigned char *text(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

bool is_empty(const VideoState &s, int i) { return !s.entry[i] || s.entry[i][0] == 0; }

void set(VideoState &s, int i, const unsigned char *bytes, size_t n)
{
    s.entry[i] = bytes;
    s.size[i] = n;
}

int byte_at(const VideoState &s, int i, size_t k) { return s.entry[i] && k < s.size[i] ? s.entry[i][k] : 0; }
int be16_at(const VideoState &s, int i, size_t k) { return (byte_at(s, i, k) << 8) | byte_at(s, i, k + 1); }

void fill_defaults(VideoState &s)
{
    if (is_empty(s, VC_INACTIVE_MASK) && is_empty(s, VC_INACTIVE_SET)) {
        set(s, VC_INACTIVE_MASK, inactive_mask, 2);
        set(s, VC_INACTIVE_SET, inactive_set, 2);
    }
    if (is_empty(s, VC_BORDER_HI_MASK) && is_empty(s, VC_BORDER_HI_SET)) {
        set(s, VC_BORDER_HI_MASK, border_hi_mask, 2);
        set(s, VC_BORDER_HI_SET, border_hi_set, 2);
    }
    if (is_empty(s, VC_DROPDOWN))
        set(s, VC_DROPDOWN, text("v"), 1);
    if (is_empty(s, VC_BARS))
        set(s, VC_BARS, text("<>-#^v|#"), 8);
    if (is_empty(s, VC_GROUP_MARK))
        set(s, VC_GROUP_MARK, text("X"), 1);
    if (is_empty(s, VC_GROUP_UNMARK))
        set(s, VC_GROUP_UNMARK, text(" "), 1);
    const char *over = reinterpret_cast<const char *>(s.entry[VC_OVERSTRIKE]);
    const char *off = reinterpret_cast<const char *>(s.entry[VC_CURSOR_OFF]);
    if (over && off && std::strcmp(over, off) == 0)
        set(s, VC_OVERSTRIKE, empty_text, 0);
}

void derive(VideoState &s)
{
    VIDEO_GEOMETRY &g = s.geometry;
    g = VIDEO_GEOMETRY{};
    g.lines = byte_at(s, VC_LINES, 0);
    g.columns = byte_at(s, VC_COLUMNS, 0);
    g.usable_lines = g.lines;
    if (byte_at(s, VC_RESERVED, 0) && (byte_at(s, VC_RESERVED, 2) & 0x02))
        g.usable_lines -= (byte_at(s, VC_RESERVED, 2) & 0x01) ? 1 : 2;
    bool separate_status = !is_empty(s, VC_STATUS_LINE);
    if (!separate_status)
        g.usable_lines -= 1;
    if (option_value(SMSGPOS_OPTION) == 0 || separate_status)
        sm_option(SMSGPOS_OPTION, g.usable_lines + 1);
    g.lmask = be16_at(s, VC_ATTRS, 0);
    g.lflags = byte_at(s, VC_ATTRS, 8);
    g.amask = be16_at(s, VC_AREA_ATTRS, 0);
    g.aflags = byte_at(s, VC_AREA_ATTRS, 8);
    int colours = byte_at(s, VC_COLOUR_FLAGS, 0);
    int &mask = (colours & 0x04) ? g.amask : g.lmask;
    if (colours & 0x01)
        mask |= 0x0007;
    if (colours & 0x02)
        mask |= 0x0700;
    g.fixed_mask = VIDEO_FIXED_MASK;
    for (int i = 0; i < 16; ++i)
        g.colour_attr[i] = static_cast<uint16_t>(be16_at(s, VC_BORDERS, 80 + 2 * static_cast<size_t>(i)));
    g.border_mask = static_cast<uint16_t>(be16_at(s, VC_BORDER_MASK, 0));
}

/* The payload of the next record, which must be of the given type. */
bool read_payload(QFILE *f, int type, REC_HEADER &h, unsigned char *&data, size_t &size, bool or_exit)
{
    if (record_header_read(f, &h) != 0 || vofile_error(f) || h.type != type)
        return false;
    uint32_t head = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (h.length < head || h.length - head > INT32_MAX - 1)
        return false;
    size = h.length - head;
    /* A damaged length is refused before it can cost memory. */
    int32_t at = vofile_seek(f, 0, 1), total = vofile_size(f);
    if (at < 0 || total < at || size > static_cast<size_t>(total - at))
        return false;
    data = static_cast<unsigned char *>(or_exit ? malloc_or_exit(size + 1) : sm_fmalloc(size + 1));
    if (!data)
        return false;
    data[size] = 0;
    int32_t n = static_cast<int32_t>(size);
    return vofile_read(f, data, n) == n;
}

bool read_file(QFILE *f, VideoState &s)
{
    FILE_HEADER fh;
    if (file_header_read(f, &fh) != 0 || fh.kind != KIND_VIDEO)
        return false;
    REC_HEADER h;
    if (!read_payload(f, 1, h, s.block, s.block_size, true))
        return false;
    unsigned char *offsets = nullptr;
    size_t offsets_size = 0;
    bool ok = read_payload(f, 2, h, offsets, offsets_size, false);
    if (ok && offsets_size < 2u * h.count)
        ok = false;
    for (int i = 0; ok && i < VIDEO_ENTRIES; ++i) {
        size_t at = i < h.count ? static_cast<size_t>(be_get16(offsets, 2 * i)) : 0;
        if (at == 0) {
            set(s, i, empty_text, 0);
        } else if (at >= s.block_size) {
            ok = false;
        } else {
            set(s, i, s.block + at, s.block_size - at);
        }
    }
    sm_ffree(offsets);
    return ok;
}

int after_load()
{
    VideoCells &c = video_cells();
    if (c.key_options_init && c.key_options_init() != 0)
        return VIDEO_KEYOPTS;
    if (c.display_setup)
        c.display_setup();
    return 0;
}
} // namespace

VideoCells &video_cells()
{
    static VideoCells c;
    return c;
}

int video_present()
{
    for (const unsigned char *e : state().entry)
        if (e)
            return 1;
    return 0;
}

void video_reset()
{
    sm_ffree(state().block);
    state() = VideoState{};
}

int video_file_reader(QFILE *f)
{
    VideoState fresh;
    bool ok = false;
    try {
        ok = read_file(f, fresh);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        sm_ffree(fresh.block);
        return VIDEO_BAD;
    }
    fill_defaults(fresh);
    derive(fresh);
    video_reset();
    state() = fresh;
    return after_load();
}

int video_platform_defaults()
{
    video_reset();
    VideoState &s = state();
    for (int i = 0; i < VIDEO_ENTRIES; ++i)
        set(s, i, empty_text, 0);
    set(s, VC_LINES, platform_size, 1);
    set(s, VC_COLUMNS, platform_size, 1);
    set(s, VC_LINEDRAW, nullptr, 0);
    set(s, VC_COLOUR_FLAGS, platform_colours, 1);
    set(s, VC_STATUS_MASK, platform_status_mask, 2);
    set(s, VC_BELL, text("7"), 1);
    set(s, VC_PLATFORM, text("PI"), 2);
    VIDEO_GEOMETRY &g = s.geometry;
    g = VIDEO_GEOMETRY{};
    g.lines = g.usable_lines = g.columns = 254;
    g.lmask = 0x8787;
    VideoCells &c = video_cells();
    return c.key_options_init ? c.key_options_init() : 0;
}

int video_attr_map(int colour_index, int attribute)
{
    const VIDEO_GEOMETRY &g = state().geometry;
    return (attribute | g.colour_attr[colour_index & 0x0F]) & (g.border_mask | g.fixed_mask);
}

const unsigned char *video_entry(int i)
{
    if (i < 0 || i >= VIDEO_ENTRIES)
        return nullptr;
    return state().entry[i];
}

size_t video_entry_size(int i) { return i < 0 || i >= VIDEO_ENTRIES ? 0 : state().size[i]; }

const VIDEO_GEOMETRY &video_geometry() { return state().geometry; }

void video_set_size(int lines, int columns, int usable_lines)
{
    VideoState &s = state();
    s.size_bytes[0] = static_cast<unsigned char>(lines);
    s.size_bytes[2] = static_cast<unsigned char>(columns);
    set(s, VC_LINES, s.size_bytes, 1);
    set(s, VC_COLUMNS, s.size_bytes + 2, 1);
    s.geometry.lines = lines;
    s.geometry.columns = columns;
    s.geometry.usable_lines = usable_lines;
}

extern "C" int sm_n_vinit(const char *file_name)
{
    QFILE *f = object_file_open(file_name, KIND_VIDEO, 0);
    if (!f)
        return -1;
    int r = video_file_reader(f);
    vofile_close(f, 0);
    return r;
}

extern "C" int sm_vinit(const char *video_data)
{
    if (!video_data)
        return -1;
    /* The image carries no size: its records bound it, and no valid image
     * is larger than a full data block with 65535 offsets. */
    QFILE *f = cfile_memory_open(video_data, VIDEO_IMAGE_MAX);
    if (!f)
        return -1;
    int r = video_file_reader(f);
    vofile_close(f, 0);
    return r;
}
