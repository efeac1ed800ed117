/*
 * menuacc.cpp - menu and item properties for the platform. Flag answers
 * are the masked bits themselves, as the platform tests them.
 */
#include "menuacc.h"

#include <cstring>

#include "korv/executive/menus.h"
#include "xlate.h"

// Answers the platform's property requests for menus and items, and works out which items show,
// where they stand and which menu belongs to a scope. Both property functions clear the output
// record first and then fill either its text or its value, returning 0, or -2 for a null argument
// or unknown code. Missing strings come back as empty text. An item's position builds on the same
// shown test that is offered to the platform by itself.
int sm_pi_menu_prop(MENU_NODE *menu, int property, PI_PROP_VALUE *out)
{
    if (!menu || !out)
        return -2;
    *out = PI_PROP_VALUE{};
    switch (property) {
    case MN_TITLE: out->text = menu->title ? menu->title : ""; return 0;
    case MN_TEAR: out->value = static_cast<int>(menu->flags & MNF_TEAR); return 0;
    case MN_ENTRY_FNC: out->text = menu->entry_fnc ? menu->entry_fnc : ""; return 0;
    case MN_EXIT_FNC: out->text = menu->exit_fnc ? menu->exit_fnc : ""; return 0;
    case MNI_RIGHT_2_LEFT: out->value = static_cast<int>(menu->flags & MNF_RIGHT_2_LEFT); return 0;
    default: return -2;
    }
}

namespace {

// Spares the cases below a null check: the platform gets an empty string for text that was not
// set.
const char *text(const char *t) { return t ? t : ""; }

} // namespace

int sm_pi_item_prop(MENU_ITEM *item, int property, PI_PROP_VALUE *out)
{
    if (!item || !out)
        return -2;
    *out = PI_PROP_VALUE{};
    uint32_t f = item->flags;
    switch (property) {
    // Of the item texts, only the label goes through the character table here; the others are
    // handed out as the item's own pointers, or as a constant empty string.
    case MNI_LABEL: out->text = sm_pi_xlate_text(1, text(item->label)); return 0;
    case MNI_CONTROL: out->text = text(item->control); return 0;
    case MNI_ACCEL: out->value = item->accel; return 0;
    case MNI_SHOW_ACCEL: out->value = static_cast<int>(f & MNF_SHOW_ACCEL); return 0;
    case MNI_SEP_STYLE: out->value = static_cast<int>(f & MNF_SEP_STYLE); return 0;
    case MNI_INDICATOR: out->value = static_cast<int>(f & MNF_INDICATOR); return 0;
    case MNI_ACTIVE: out->value = static_cast<int>(f & MNF_ACTIVE); return 0;
    case MNI_STAT_TEXT: out->text = text(item->stat_text); return 0;
    case MNI_HELP_TAG: out->text = text(item->help_tag); return 0;
    case MNI_IS_HELP: out->value = static_cast<int>(f & MNF_HELP); return 0;
    case MNI_MNEMONIC: {
        int length = item->label ? static_cast<int>(std::strlen(item->label)) : 0;
        // The mnemonic is an index into the label, so it must fall inside it: for "File" 0 to 3
        // are passed on and 4 becomes -1. Without a label the length is 0 and the answer is -1.
        out->value = item->mnemonic >= 0 && item->mnemonic < length ? item->mnemonic : -1;
        return 0;
    }
    case MNI_TYPE: out->value = item->type; return 0;
    case MNI_ACCEL_ACTIVE: out->value = static_cast<int>(f & MNF_ACCEL_ACTIVE); return 0;
    case MNI_RIGHT_2_LEFT: out->value = static_cast<int>(f & MNF_RIGHT_2_LEFT); return 0;
    case MNI_DISPLAY_ON: out->value = static_cast<int>(f & MNF_DISPLAY); return 0;
    case MNI_ACT_PIXMAP: out->text = text(item->act_pixmap); return 0;
    case MNI_INACT_PIXMAP: out->text = text(item->inact_pixmap); return 0;
    case MNI_ARM_PIXMAP: out->text = text(item->arm_pixmap); return 0;
    case MNI_HOT_PIXMAP: out->text = text(item->hot_pixmap); return 0;
    case MNI_TOOL_TIP: out->text = text(item->tool_tip); return 0;
    case MNI_EXT_HELP_TAG: out->text = text(item->ext_help_tag); return 0;
    case MNI_BUTTON_LABEL: out->text = text(item->button_label); return 0;
    case MNI_TOOLBAR_NAME: out->text = text(item->toolbar_name); return 0;
    default: return -2;
    }
}

int sm_pi_item_is_shown(const MENU_ITEM *item)
{
    if (!item)
        return 0;
    // These two types are tested before the flag, so they count as shown even with MNF_NOT_IN_MENU
    // set.
    if (item->type == MT_WINDOWS_OPT || item->type == MT_WINDOWS_LIST)
        return 1;
    return (item->flags & MNF_NOT_IN_MENU) ? 0 : 1;
}

int sm_pi_item_position(MENU_NODE *menu, MENU_ITEM *item, int count_all)
{
    if (!menu || !item)
        return -1;
    int shown = 0;
    for (MENU_ITEM *i = menu->items; i; i = i->next) {
        if (i == item)
            return sm_pi_item_is_shown(i) || count_all ? shown : -1;
        if (sm_pi_item_is_shown(i))
            ++shown;
    }
    return -1;
}

MENU_INSTALLED *sm_pi_menu_of_scope(int flag)
{
    if (flag != 1)
        return menu_shown_record();
    // The application's menu comes first. When its bar is unused or that scope has no menu, the
    // system scope's is returned, which may be null as well.
    MENU_INSTALLED *applic = menu_application_bar_unused() ? nullptr : menu_scope_top_get(MNS_APPLIC);
    return applic ? applic : menu_scope_top_get(MNS_SYSTEM);
}
