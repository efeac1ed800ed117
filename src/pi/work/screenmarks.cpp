/*
 * screenmarks.cpp - screen settings sent at the sync. A font or grid
 * change makes every object of the window again before the other marks
 * are sent, so that they apply to the new objects.
 */
#include "screenmarks.h"

#include <cstring>

#include "korv/display/winops.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "pigroup.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"
#include "xlate.h"

namespace {

// Changes are gathered as bits in PI_SCREEN::marks and turned into platform calls later, so
// several changes of one setting before a sync cost a single call. The change functions set bits
// and queue WK_SYNC; sm_pi_screen_sync then calls pi_screen_marks_send, which clears the bits as
// it sends them. The title and inquiry functions stand apart: they answer at once and leave the
// marks alone.
enum : uint32_t { SCREEN_DESIGN = 0x8000 };
enum { SC_VOLINE = 16644, SC_VOCOLM = 16645, SC_ELINE = 16659, SC_ECOLM = 16660 };

bool in_design(const PI_SCREEN *ps) { return ps->screen && (ps->screen->flags & SCREEN_DESIGN); }

int mark(SCREEN_REC *screen, int marks)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    if (!ps)
        return PI_NO_RECORD;
    ps->marks |= marks;
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

/* The marks an add-in property of the screen sets. */
int marks_of(const PI_SCREEN *ps, int property)
{
    // With the design flag on, property 3 and the pointer and style properties set no mark;
    // property 66 sets the icon mark either way.
    bool design = in_design(ps);
    switch (property) {
    case 3: return design ? 0 : PSM_ICON;
    case 66: return PSM_ICON;
    case 4: return PSM_FONT | PSM_REPAINT;
    case 13:
    case 14:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
    case 145:
    case 146: return PSM_REPAINT;
    case 7: return design ? 0 : PSM_POINTER;
    case 9:
    case 10: return PSM_GRID | PSM_REPAINT;
    case 59:
    case 156: return PSM_WALLPAPER;
    case 130:
    case 133:
    case 134:
    case 136:
    case 137:
    case 140:
    case 141:
    case 147: return design ? 0 : PSM_STYLE;
    default: return 0;
    }
}

/* Every widget, label and group of the window made again. */
void objects_rebuild(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps->screen;
    ps->marks |= PSM_BUILT;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        // The elements of a widget share one WIDGET_REC, so testing for element 0 asks for one
        // rebuild per widget instead of one per element.
        if (f && f->widget && f == &f->widget->elements[0])
            ws_request(WSR_WIDGET_REBUILD, 1, f->widget);
    }
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (sm_pi_label_of(r))
            ws_request(WSR_LABEL_FREE, 1, r);
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (sm_pi_group_platform_rec(sm_pi_group_of(b)))
            ws_request(WSR_GROUP_FREE, 1, b);
    pi_platform(PO_SCREEN_REBUILT, 0, ps);
    // Must come before the font mark is cleared below: the last argument is 1 for a font change
    // and 0 when the grid alone changed.
    sm_pi_screen_cell_size_compute(ps, -1, (ps->marks & PSM_FONT) ? 1 : 0);
    ps->marks |= PSM_REPAINT | PSM_BUILT;
    ps->marks &= ~(PSM_FONT | PSM_GRID);
    ps->flags &= ~PS_LAID_OUT;
    pi_platform(PO_SCREEN_REDRAW, 0, s);
}

} // namespace

int sm_pi_screen_title_changed(SCREEN_REC *screen) { return mark(screen, PSM_TITLE); }
int sm_pi_screen_style_changed(SCREEN_REC *screen) { return mark(screen, PSM_STYLE); }
int sm_pi_screen_ext91_changed(SCREEN_REC *screen) { return mark(screen, PSM_EXT91); }

int sm_pi_screen_prop_changed(PI_SCREEN *ps, int property)
{
    if (!ps || !ps->screen)
        return PI_NO_RECORD;
    pi_screen_cell_size(ps, property);
    ps->marks |= marks_of(ps, property);
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

void pi_screen_marks_send(PI_SCREEN *ps)
{
    if ((ps->marks & (PSM_FONT | PSM_GRID)) && ps->screen) {
        // The font and grid marks stay set on this path, so the sync queued here returns to the
        // rebuild once no group is waiting.
        if (ps->groups_to_create)
            sm_pi_screen_queue_work(ps, WK_SYNC); /* the groups are made first */
        else
            objects_rebuild(ps);
    }
    if (ps->marks & PSM_COLOURS) {
        ps->marks &= ~PSM_COLOURS;
        pi_platform(PO_SCREEN_COLOURS, 0, ps);
        if (ps->screen)
            pi_platform(PO_SCREEN_REDRAW, 0, ps->screen);
    }
    struct Send {
        int mark, operation;
    } constexpr order[] = {
        {PSM_STYLE, PO_SCREEN_STYLE},   {PSM_WALLPAPER, PO_SCREEN_WALLPAPER}, {PSM_EXT91, PO_SCREEN_EXT91},
        {PSM_POINTER, PO_SCREEN_POINTER}, {PSM_ICON, PO_SCREEN_ICON},         {PSM_TITLE, PO_SCREEN_TITLE},
    };
    for (const Send &s : order)
        if (ps->marks & s.mark) {
            // Cleared before the call, so a mark set again while the platform works is kept for
            // the next sync.
            ps->marks &= ~s.mark;
            pi_platform(s.operation, 0, ps);
        }
}

char *sm_pi_screen_title(PI_SCREEN *ps, char *buffer)
{
    if (!ps || !ps->screen || !buffer)
        return nullptr;
    screen_title_build(ps->screen, buffer);
    const char *shown = sm_pi_xlate_text(1, buffer);
    // The translation may hand back the buffer itself, and strcpy onto the same memory is
    // undefined.
    if (shown != buffer)
        std::strcpy(buffer, shown);
    return buffer;
}

int sm_pi_screen_inquire(SCREEN_REC *screen, int code)
{
    ModelState &m = model();
    SCREEN_REC *was = m.current_screen;
    // sm_inquire takes no screen and is asked about the current one, so the screen is swapped in
    // for the inquiries and put back before the answer is adjusted.
    m.current_screen = screen;
    int answer = sm_inquire(code);
    bool origin = (code == SC_ELINE || code == SC_ECOLM) && (sm_inquire(SC_VOLINE) > 0 || sm_inquire(SC_VOCOLM) > 0);
    m.current_screen = was;
    // An origin of 3 is answered as 2, and 0 stays 0. SC_ELINE and SC_ECOLM drop by one when
    // either origin is above zero: 20 becomes 19 with origins 0 and 3.
    if ((code == SC_VOLINE || code == SC_VOCOLM) && answer > 0)
        return answer - 1;
    return origin ? answer - 1 : answer;
}
