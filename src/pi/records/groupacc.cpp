/*
 * groupacc.cpp - group objects as the platform draws them. The kind is
 * taken from the first box flag that names one, in the order that tells
 * a framed grid from a plain box. A group counts as shown while its hidden
 * state is clear: its first flag bit marks a box made at run time, which
 * is shown like any other.
 */
#include "groupacc.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "korv/model/screen.h"
#include "piattrs.h"
#include "korv/pi/pi.h"
#include "xlate.h"

BOX_REC *sm_pi_screen_first_group(SCREEN_REC *screen) { return screen ? screen->boxes : nullptr; }

BOX_REC *sm_pi_group_next(BOX_REC *group) { return group ? group->next : nullptr; }

int sm_pi_screen_group_count(SCREEN_REC *screen)
{
    int n = 0;
    for (BOX_REC *b = sm_pi_screen_first_group(screen); b; b = b->next)
        ++n;
    return n;
}

int sm_pi_group_kind_of(const BOX_REC *group)
{
    struct Row {
        uint32_t flag;
        int kind;
    };
    static constexpr Row order[] = {
        {BX_BOX, GK_BOX},         {BX_CHART, GK_CHART},     {BX_GRID, GK_GRID}, {BX_CONTAINER, GK_TAB_CARD},
        {BX_LAYOUT, GK_FULL_WIDTH}, {BX_VERTICAL, GK_VLINE},
    };
    if (!group)
        return GK_HLINE;
    for (const Row &r : order)
        if (group->box_flags & r.flag)
            return r.kind;
    return GK_HLINE;
}

edit_item *sm_pi_group_edit(BOX_REC *group, int type) { return group ? edit_find(&group->h.extensions, type) : nullptr; }

namespace {

/* The text of an edit item: [length][type][text]. */
std::string edit_text(const edit_item *item)
{
    if (!item || item[0] <= 2)
        return std::string();
    std::string text(reinterpret_cast<const char *>(item + 2), static_cast<size_t>(item[0] - 2));
    return text.substr(0, text.find('\0'));
}

/* Title alignment bits of a box's flags. */
enum : uint32_t { BOX_TITLE_LEFT = 2, BOX_TITLE_RIGHT = 4 };
enum { BORDER_DEFAULT = 11, BORDER_UNKNOWN = 10 };
/* A hidden screen's attribute has the blank bit. */
enum : uint32_t { SCREEN_HIDDEN = 8 };
enum { HIDDEN_STATE_READ = -1 };

} // namespace

int sm_pi_group_cells(const BOX_REC *group, signed char out[4])
{
    if (!group || !out)
        return PI_NO_RECORD;
    out[0] = static_cast<signed char>(group->top);
    out[1] = static_cast<signed char>(group->left);
    out[2] = static_cast<signed char>(group->bottom);
    out[3] = static_cast<signed char>(group->right);
    return 0;
}

int sm_pi_group_border_style(BOX_REC *group)
{
    std::string name = edit_text(sm_pi_group_edit(group, LB_STYLE));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int style = name.empty() ? BORDER_UNKNOWN : pi_border_style(name.c_str());
    return style == BORDER_UNKNOWN ? BORDER_DEFAULT : style;
}

int sm_pi_group_is_shown(const BOX_REC *group) { return group && !(group->box_flags & (uint32_t{HIDDEN} | HIDDEN_SECOND)) ? 1 : 0; }

int sm_pi_box_is_hidden(BOX_REC *box)
{
    if (!box)
        return 0;
    SCREEN_REC *s = box->h.owner;
    if (s && (s->attribute & SCREEN_HIDDEN))
        return 1;
    if (obj_hidden_by_container(box))
        return 1;
    return box_hidden_state_set(box, HIDDEN_STATE_READ) != 0 ? 1 : 0;
}

int sm_pi_object_state(const BOX_REC *box)
{
    if (!box)
        return 0;
    if (box->box_flags & BOX_TITLE_LEFT)
        return 1;
    return (box->box_flags & BOX_TITLE_RIGHT) ? 2 : 0;
}

const char *sm_pi_widget_icon_text(BOX_REC *box)
{
    static std::string title;
    title = edit_text(sm_pi_group_edit(box, BOXLABEL));
    pi_xlate_output(title);
    return title.empty() ? nullptr : title.c_str();
}

int sm_pi_widget_ext56(BOX_REC *box)
{
    const edit_item *item = sm_pi_group_edit(box, ACCEL);
    return item && item[0] > 2 ? static_cast<signed char>(item[2]) : 0;
}
