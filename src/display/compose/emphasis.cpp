/*
 * emphasis.cpp - how active and inactive windows look: the attribute maps of
 * the video file, and the repaints a change of the active window needs.
 */
#include "dispstate.h"

#include <algorithm>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "winstack.h"

namespace {
// Joins the first two bytes of a video-file entry, high byte first: 0x12, 0x34 gives 0x1234. A
// missing or shorter entry gives 0, and used as a mask that 0 clears every attribute bit.
uint32_t be16(int entry)
{
    const unsigned char *p = video_entry(entry);
    if (!p || video_entry_size(entry) < 2)
        return 0;
    return static_cast<uint32_t>((p[0] << 8) | p[1]);
}

bool menu_active()
{
    auto f = display_cells().char_menu_active;
    return f && f();
}

// Covers the area window_shadow_paint shades: two columns right of the window, starting one row
// below its top, and the row beneath it unless that would reach the status line.
void shadow_inval(SCREEN_REC *s)
{
    ViewRect r = screen_display_rect(s);
    sm_inval_rect(r.top + 1, r.right + 1, r.bottom, r.right + 2);
    if (r.bottom + 1 < dgeo().status_line)
        sm_inval_span(r.bottom + 1, r.left + 1, r.right - r.left + 3);
}

void emphasis_apply(SCREEN_REC *s)
{
    if (menu_active())
        return;
    field_mark_changed(s->cur_field);
    int emphasis = option_value(EMPHASIS_OPT);
    if (emphasis & HIBORDER)
        s->flags |= SF_FULL_REFRESH;
    int rest = emphasis & ~HIBORDER;
    if (rest == 0)
        return;
    // With GRAYBKGD as the sole remaining bit, the look of the windows underneath depends on the
    // change, so each gets a full refresh; otherwise only the shadow is marked.
    if (rest == GRAYBKGD) {
        for (SCREEN_REC *w = s->below; w; w = w->below)
            w->flags |= SF_FULL_REFRESH;
        return;
    }
    shadow_inval(s);
}
} // namespace

// kind is a set of bits tested against the emphasis option; without a common bit attr comes back
// unchanged. HIBORDER acts on active windows, the other bits on inactive ones.
uint32_t attr_active_map(uint32_t attr, int active, int kind)
{
    int emphasis = option_value(EMPHASIS_OPT);
    if (!(kind & emphasis) || menu_active())
        return attr;
    if (!active && (kind & emphasis & ~HIBORDER))
        attr = (attr & be16(VC_INACTIVE_MASK)) | be16(VC_INACTIVE_SET);
    else if (active && (kind & emphasis & HIBORDER))
        attr = (attr & be16(VC_BORDER_HI_MASK)) | be16(VC_BORDER_HI_SET);
    return attr & 0xFFFF;
}

int window_is_active(SCREEN_REC *s)
{
    if (!s || !option_value(EMPHASIS_OPT) || menu_active())
        return 0;
    if (s->flags & SF_SHOWN_ACTIVE)
        return 1;
    SCREEN_REC *top = stack_top();
    // An active submenu on top lends its state to the window directly below it, but to none
    // further down.
    return top && top != s && top->below == s && (top->flags & SF_SUBMENU) && (top->flags & SF_SHOWN_ACTIVE);
}

void window_set_active(SCREEN_REC *s)
{
    if (!s)
        return;
    s->flags |= SF_SHOWN_ACTIVE;
    emphasis_apply(s);
}

void window_set_inactive(SCREEN_REC *s)
{
    if (!s)
        return;
    s->flags &= ~SF_SHOWN_ACTIVE;
    emphasis_apply(s);
}

void window_activate_colors(SCREEN_REC *shown, SCREEN_REC *other)
{
    window_set_active(shown);
    // Opening a submenu leaves other marked active; a null shown leaves it alone too.
    if (shown && !(shown->flags & SF_SUBMENU))
        window_set_inactive(other);
}
