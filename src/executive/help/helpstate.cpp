/*
 * helpstate.cpp - the help state saved and restored around every help
 * screen and nested executive.
 */
#include "helpstate.h"

#include "korv/executive/help.h"
#include "korv/executive/menus.h"

namespace {
const char *const OPTIONS_ITEM = "sm_options";
enum { DISABLE = 0, ENABLE = 1 };
} // namespace

HelpRecord &help_record()
{
    static HelpRecord r;
    return r;
}

int help_state_save()
{
    HelpRecord &r = help_record();
    HelpState &now = r.now;
    /* Help screens can change system settings; the options item is off
       while help runs. */
    now.options_enabled = menu_system_item(OPTIONS_ITEM, DISABLE) == ENABLE;
    r.saved.push_back(now);
    now.level = 0;
    return static_cast<int>(r.saved.size());
}

void help_state_restore(int token)
{
    HelpRecord &r = help_record();
    if (token <= 0 || token > static_cast<int>(r.saved.size()))
        return;
    r.now = r.saved[static_cast<size_t>(token - 1)];
    r.saved.resize(static_cast<size_t>(token - 1));
    if (r.now.options_enabled)
        menu_system_item(OPTIONS_ITEM, ENABLE);
}

int help_level() { return help_now().level; }

void help_reset() { help_record() = HelpRecord{}; }
