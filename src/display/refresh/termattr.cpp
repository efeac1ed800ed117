/*
 * termattr.cpp - the terminal's side of the display: the device driver, the
 * output attribute with its vector, the cursor position, and the
 * line-drawing classes of the video file.
 */
#include "dispstate.h"

#include <cstring>

#include "korv/display/display.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"

namespace {
enum { VC_COLOUR_MAP = 19, VC_LINE_ATTRS = 71, LINE_CLASSES = 7 };

struct SlotOf {
    uint32_t bit;
    int slot;
    int byte; /* of video capability 17 */
};
// The byte of capability 17 does not follow the slot number, so both are listed: A_UNDERLN fills
// slot 1 from byte 4. Slots 9 and 10 are left out because they take a mapped colour number, not a
// fixed byte.
const SlotOf slots[] = {
    {A_STANDOUT, 0, 10}, {A_UNDERLN, 1, 4}, {A_REVERSE, 2, 2},  {A_BLINK, 3, 3},      {A_DIM, 4, 6},
    {A_HILIGHT, 5, 5},   {A_BLANK, 6, 9},   {A_ALTCHAR, 8, 11}, {A_B_HILIGHT, 11, 12},
};
enum { SLOT_FOREGROUND = 9, SLOT_BACKGROUND = 10 };

// A missing entry and an index past its end both read as 0, so callers may index without checking
// lengths.
int cap_byte(int entry, size_t k)
{
    const unsigned char *p = video_entry(entry);
    return p && k < video_entry_size(entry) ? p[k] : 0;
}

bool has_background_colours()
{
    return (dterm().supported_mask & A_BACKGROUND) != 0;
}
} // namespace

int display_device(int operation, int value, void *data)
{
    device_driver_fn d = term_out_state().driver;
    return d ? d(operation, value, data) : 0;
}

// On a terminal with background colours, reverse is turned into a colour pair: the old foreground
// moves to the background field 8 bits up and the old background is lost. Foreground 1 becomes 7
// on 1; foreground 6 becomes 0 on 6 with A_HILIGHT flipped.
uint32_t attr_reverse_to_color(uint32_t attr)
{
    if (!has_background_colours() || !(attr & A_REVERSE))
        return attr;
    uint32_t fg = attr & A_COLOUR;
    attr &= ~(A_REVERSE | A_BACKGROUND | A_COLOUR);
    attr |= fg << 8;
    enum { CYAN = 3, YELLOW = 6, WHITE = 7, BLACK = 0 };
    if (fg == CYAN || fg == YELLOW || fg == WHITE)
        attr = (attr ^ A_HILIGHT) | BLACK;
    else
        attr |= WHITE;
    return attr;
}

/* A highlighted background that the terminal cannot show is shown in
   reverse: the current button and error texts carry it, and must not be
   left to blinking alone. */
uint32_t attr_shown_form(uint32_t attr)
{
    const TermState &t = dterm();
    if ((attr & A_B_HILIGHT) && !(t.supported_mask & A_B_HILIGHT) && (t.supported_mask & A_REVERSE))
        return (attr & ~uint32_t{A_B_HILIGHT}) | A_REVERSE;
    return attr;
}

void sm_cur_attr_set(uint32_t attr)
{
    attr = attr_shown_form(attr);
    TermState &t = dterm();
    // Bits the terminal cannot show are left out of the comparison unless A_ALWAYS_COMPARED holds
    // them, so a change in the others alone sends nothing to the driver.
    uint32_t compared = t.supported_mask | A_ALWAYS_COMPARED;
    if (!((attr ^ t.cur_attr) & compared))
        return;
    uint32_t a = attr_reverse_to_color(attr);
    int32_t vector[ATTR_VECTOR_SLOTS] = {};
    for (const SlotOf &s : slots)
        if ((a & s.bit) && (t.supported_mask & s.bit))
            vector[s.slot] = cap_byte(VC_ATTRS, static_cast<size_t>(s.byte));
    if (t.supported_mask & A_COLOUR)
        vector[SLOT_FOREGROUND] = cap_byte(VC_COLOUR_MAP, a & A_COLOUR);
    if (t.supported_mask & A_BACKGROUND)
        vector[SLOT_BACKGROUND] = cap_byte(VC_COLOUR_MAP, (a & A_BACKGROUND) >> 8);
    // The cache keeps the form from before the colour conversion, since the next call compares its
    // attribute in that form too.
    t.cur_attr = attr & compared;
    display_device(DEV_CONTROL, DC_ATTR, vector);
}

void display_cursor_move(int line, int column)
{
    TermState &t = dterm();
    DC_MOVE_REC m{line, column};
    display_device(DEV_CONTROL, DC_MOVE, &m);
    t.cursor_line = line;
    t.cursor_column = column;
}

void line_draw_init()
{
    TermState &t = dterm();
    std::memset(t.line_draw_class, 0, sizeof t.line_draw_class);
    const unsigned char *table = video_entry(VC_LINEDRAW);
    size_t size = video_entry_size(VC_LINEDRAW);
    // The table holds two bytes per character, and the class is the low four bits of the first. A
    // table shorter than 512 bytes is ignored and the classes stay 0.
    if (table && size >= 2 * 256)
        for (int c = 0; c < 256; ++c)
            t.line_draw_class[c] = table[2 * c] & 0x0F;
    t.line_draw_on = 0;
    for (int k = 0; k < LINE_CLASSES; ++k) {
        // High byte first: bytes 0x12 and 0x34 give 0x1234. One nonzero attribute is enough to set
        // line_draw_on.
        t.line_draw_attrs[k] =
            static_cast<uint32_t>((cap_byte(VC_LINE_ATTRS, 2 * static_cast<size_t>(k)) << 8) |
                                  cap_byte(VC_LINE_ATTRS, 2 * static_cast<size_t>(k) + 1));
        if (t.line_draw_attrs[k])
            t.line_draw_on = 1;
    }
    const VIDEO_GEOMETRY &g = video_geometry();
    t.underline_substitute = ((g.lmask | g.amask) & A_UNDERLN) ? 0u : uint32_t{A_UNDERLN};
}
