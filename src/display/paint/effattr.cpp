/*
 * effattr.cpp - the effective display attribute of an element: its stored
 * or inherited attribute, then the looks of the current item, the current
 * field, the drag selection and the selected occurrence.
 */
#include "korv/display/paint.h"

#include "dispstate.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/options.h"
#include "korv/model/containers.h"
#include "korv/model/displayattrs.h"
#include "korv/model/objects.h"
#include "winstack.h"

namespace {
enum { FB3_CACHED = 0x20 };
enum { WT_TEXT = 2, WT_MULTILINE = 3, WT_PUSH = 4, WT_TOGGLE = 5, WT_LIST = 9, WT_COMBO_BOX = 12, WT_TABS = 15 };
// The resolved mask has one bit more than the mask cleared from the element's own value: 0x4000.
// That bit is therefore OR-ed in from the resolved attribute without being cleared first.
constexpr uint32_t BACKGROUND_BITS = 0x8700, RESOLVED_BACKGROUND = 0xC700;

uint32_t opt(int n) { return static_cast<uint32_t>(option_value(n)); }
// Clears the mask option's bits, then toggles the attribute option's bits, so bits outside the
// mask are flipped, not set. With a = 0x07, mask 0x07 and att 0x70 the result is 0x70.
uint32_t ga(uint32_t a, int mask, int att) { return (a & ~opt(mask)) ^ opt(att); }
// Reverse is flipped and not set, so an element that is already reversed still changes when it
// becomes current.
uint32_t highlight(uint32_t a) { return (a | A_HILIGHT) ^ A_REVERSE; }

bool blank_text(const FIELD_REC *e)
{
    if (!e->text)
        return true;
    for (const char *p = e->text; *p; ++p)
        if (*p != ' ')
            return false;
    return true;
}

GROUP_REC *group_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    return b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
}

// An empty element always takes the switch on widget type; only a type 0 element with text gets as
// far as the group and menu tests.
uint32_t current_field_look(FIELD_REC *e, uint32_t attr, bool empty, GROUP_REC *group)
{
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    bool current_window = s == stack_top();
    if (empty || w->widget_type != 0) {
        switch (w->widget_type) {
        case 0:
        case WT_TEXT:
        case WT_MULTILINE:
        case WT_COMBO_BOX:
            return opt(HILIGHT_CURRENT_OPT) ? highlight(attr) : attr;
        case WT_PUSH:
            return ga(attr, GA_CURMASK_OPT, GA_CURATT_OPT);
        case WT_TOGGLE:
        case WT_LIST:
            return current_window ? ga(attr, GA_CURMASK_OPT, GA_CURATT_OPT) : attr;
        case WT_TABS:
            return highlight(attr);
        default:
            return attr;
        }
    }
    // A group gives the masked look unless its flags have 0x04 without 0x02; those groups fall
    // through to the highlight rule below.
    if (group && !((group->group_flags & 0x04) && !(group->group_flags & 0x02)))
        return current_window ? ga(attr, GA_CURMASK_OPT, GA_CURATT_OPT) : attr;
    bool marked = (s->flags & SF_MENU_MODE) && (e->flags[1] & FB1_MENU);
    return marked || opt(HILIGHT_CURRENT_OPT) ? highlight(attr) : attr;
}
} // namespace

// Builds the attribute in layers, each working on the result of the one before: stored or resolved
// value, current container, current field, drag selection, selected occurrence. The result is left
// in base_attribute.
uint32_t field_effective_attr(FIELD_REC *e)
{
    // Both flags are needed for the shortcut; an element without FB3_CACHED is worked out again on
    // every call, even when its value is marked valid.
    if ((e->flags[3] & FB3_CACHED) && (e->flags[3] & FB3_ATTR_VALID))
        return e->base_attribute;
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    DisplayCells &c = display_cells();
    uint32_t attr = e->attribute;
    if (attr == 0 || (attr & A_INHERITED)) {
        uint32_t r = field_attr_resolve(e);
        // Tested again because the flag may have been set during the resolve; base_attribute is
        // then already the answer.
        if (e->flags[3] & FB3_ATTR_VALID)
            return e->base_attribute;
        attr = attr == 0 ? r : (attr & ~BACKGROUND_BITS) | (r & RESOLVED_BACKGROUND);
    }
    /* Local-data-block screens (flag 0x2000) keep the computed attribute: the
     * value said to replace it is set by nothing. */
    if (container_is_current(w))
        attr = ga(attr, GA_CURMASK_OPT, GA_CURATT_OPT);
    if (!(s->flags & SF_DESIGN)) {
        bool empty = c.occurrence_empty ? c.occurrence_empty(e) != 0 : blank_text(e);
        GROUP_REC *group = group_of(w);
        if (s->cur_field == e)
            attr = current_field_look(e, attr, empty, group);
        bool sel_kind = w->widget_type == WT_TOGGLE || w->widget_type == WT_LIST ||
                        (w->widget_type == 0 && !(group && (group->group_flags & 0x04)));
        if (!empty && !(attr & A_BLANK) && sel_kind && c.drag_selected && c.drag_selected(e))
            attr = ga(attr, GA_SELMASK_OPT, GA_SELATT_OPT);
    }
    // Applied last, so the set bits win: toggle first, then keep, then set.
    if (e->flags[2] & FB2_SELECTED)
        attr = ((attr ^ opt(FE_SWATTRS_OPT)) & opt(FE_KEEPATTRS_OPT)) | opt(FE_SETATTRS_OPT);
    attr &= 0xFFFF;
    // Only a real difference marks the field changed, so asking again for an unchanged look causes
    // no new marking.
    if (attr != e->base_attribute) {
        e->base_attribute = attr;
        field_mark_changed(e);
    }
    e->flags[3] |= FB3_ATTR_VALID;
    return attr;
}
