/*
 * piframe.cpp - widget frames. The colour is the attribute text of code
 * 21, the one attribute text the widget itself does not keep.
 */
#include "piframe.h"

#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "length.h"
#include "piattrs.h"
#include "pistate.h"
#include "piwidget.h"

namespace {

// Manages the optional frame record of a widget through its life. Attributes are taken over first,
// which makes or drops the record; measuring then fills in its pixel sizes, and creation hands it
// to the platform. Release undoes the platform's part and, unless told to keep it, the record too.
// The platform member tells whether the platform still holds something for the frame.
enum { FRAME_COLOUR_TEXT = 6 };

void frame_free(PI_FRAME *frame)
{
    if (!frame)
        return;
    pi_free(frame->colour);
    pi_free(frame);
}

// A length that cannot be converted counts as 0. The cast loses nothing, as the pixels are clamped
// to 16 bits.
int16_t pixels(PI_WIDGET *pw, PI_LENGTH length, int axis)
{
    int px = 0;
    return static_cast<int16_t>(sm_pi_length_to_pixels(pw->screen, pw, nullptr, length, axis, &px) == 0 ? px : 0);
}

} // namespace

int pi_frame_take_over(PI_WIDGET *pw, const PI_ATTRS *a)
{
    if (!(a->flags & PA_FRAME)) {
        // A frame the platform still holds stays, because only sm_pi_frame_release gives that part
        // back.
        if (pw->frame && !pw->frame->platform) {
            frame_free(pw->frame);
            pw->frame = nullptr;
        }
        return 0;
    }
    if (!pw->frame) {
        pw->frame = static_cast<PI_FRAME *>(pi_alloc(sizeof(PI_FRAME)));
        if (!pw->frame)
            return PI_NOMEM;
        *pw->frame = PI_FRAME{};
        pw->frame->widget = pw;
    }
    const char *colour = a->strings[FRAME_COLOUR_TEXT];
    // Copied first, so a failure leaves the old colour in place; a record just made stays attached
    // without one.
    char *copy = colour ? pi_strdup(colour) : nullptr;
    if (colour && !copy)
        return PI_NOMEM;
    pi_free(pw->frame->colour);
    pw->frame->colour = copy;
    // The styles pi_border_style returns, 10 to 26, fit the byte.
    pw->frame->style = static_cast<uint8_t>(a->border_style);
    return 0;
}

void pi_frame_measure(PI_WIDGET *pw, const PI_ATTRS *a)
{
    if (PI_FRAME *f = pw->frame) {
        // Each length is measured on both axes, since a cell may not be square: 1 grid unit in an
        // 8 by 16 cell gives 8 and 16.
        f->first_horizontal = pixels(pw, a->length22, AXIS_HORIZONTAL);
        f->first_vertical = pixels(pw, a->length22, AXIS_VERTICAL);
        f->second_horizontal = pixels(pw, a->length23, AXIS_HORIZONTAL);
        f->second_vertical = pixels(pw, a->length23, AXIS_VERTICAL);
    }
}

int sm_pi_frame_create(PI_WIDGET *pw)
{
    if (!pw || !pw->frame)
        return PI_NO_RECORD;
    int answer = pi_platform(PO_WIDGET_FRAME, 0, pw->frame);
    if (answer != 0) {
        // A refused frame is dropped altogether, so later calls see a widget without one.
        frame_free(pw->frame);
        pw->frame = nullptr;
    }
    return answer;
}

void sm_pi_frame_release(PI_WIDGET *pw, int keep)
{
    PI_FRAME *f = pw ? pw->frame : nullptr;
    if (!f)
        return;
    if (f->platform) {
        pi_platform(PO_WIDGET_FRAME_FREE, 0, f);
        // Cleared so that a kept record is not released twice.
        f->platform = nullptr;
    }
    if (!keep) {
        frame_free(f);
        pw->frame = nullptr;
    }
}

void *sm_pi_frame_platform_rec(const PI_FRAME *frame) { return frame ? frame->platform : nullptr; }

void sm_pi_frame_set_platform_rec(PI_FRAME *frame, void *record)
{
    if (frame)
        frame->platform = record;
}

int sm_pi_frame_style(const PI_FRAME *frame) { return frame ? frame->style : 0; }

PI_WIDGET *sm_pi_frame_widget(const PI_FRAME *frame) { return frame ? frame->widget : nullptr; }

int sm_pi_frame_colors(const PI_FRAME *frame, const char **foreground, const char **background)
{
    // A frame has no foreground; its one colour is given as the background.
    if (foreground)
        *foreground = nullptr;
    if (background)
        *background = frame ? frame->colour : nullptr;
    return frame ? 0 : PI_NO_RECORD;
}
