/*
 * pisetup.cpp - starting the core once the platform layer has installed
 * its dispatcher: the platform starts, the core's hook and device driver
 * go into their cells, and what the platform provides (key tables,
 * colours, options) is read; the menu layer's record pools are made. Also
 * the key lists of the platform (request 518) and its help viewer (3085).
 */
#include <algorithm>
#include <cstring>

#include "korv/display/status.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/keyfile.h"
#include "korv/install.h"
#include "korv/platformops.h"
#include "pimouse.h"
#include "pistate.h"
#include "area.h"
#include "lists.h"
#include "pool.h"

namespace {

enum { DELAY_BUSY_NOW = 2, DELAY_ASK = 4, OPTION_TOOLBAR_DISPLAY = 84, OPTION_READ = 0xffff };
enum { SLOT_HELP = 105 };
constexpr const char *HELP_QUIT_TAG = "SM_RESERVED_QUIT_TAG";

/* Platform operation 0's record: the platform may point either word at its
   own argument count or vector. */
struct START_ARGS {
    int *argc;
    char ***argv;
};

/* What platforms 13-15 fill: the first word receives the rows. */
struct KEY_TABLE_REQ {
    KEY_TRANS *rows;
    void *spare;
};

using help_hook_fn = int (*)(char *text);

void help_hook_call(const FNC_ENTRY &row)
{
    // The tag is a string literal, cast only to fit the hook's type, so a hook must not write into
    // it.
    if (row.func)
        reinterpret_cast<help_hook_fn>(row.func)(const_cast<char *>(HELP_QUIT_TAG));
}

bool pools_make(PI_MENU_STATE &m)
{
    m.menus = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
    m.items = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
    m.submenus = sm_pi_pool_new(MENU_POOL_RECORDS, MENU_POOL_RECORD_SIZE);
    return m.menus && m.items && m.submenus;
}

} // namespace

extern "C" {

int sm_pi_keymap_add(int count, void *rows, const char *name)
{
    if (count <= 0 || !rows)
        return -1;
    auto *trans = static_cast<KEY_TRANS *>(rows);
    // Sorted in place, over all KEY_SEQ_MAX bytes and as signed values whatever the compiler's
    // char is: byte 0xff counts as -1 and comes before 0x01.
    std::sort(trans, trans + count, [](const KEY_TRANS &a, const KEY_TRANS &b) {
        for (int i = 0; i < KEY_SEQ_MAX; ++i) {
            auto x = static_cast<signed char>(a.sequence[i]);
            auto y = static_cast<signed char>(b.sequence[i]);
            if (x != y)
                return x < y;
        }
        return false;
    });
    KEY_LIST *list = key_list_new();
    if (!list)
        return -1;
    list->name = const_cast<char *>(name);
    list->flags = KL_ENABLED;
    list->count = count;
    // The list points at the caller's rows and name without copying them, so both must live as
    // long as the list does.
    list->trans = trans;
    return 0;
}

void sm_pi_keymaps_load(void)
{
    struct {
        int operation;
        const char *name;
    } const tables[] = {
        {PO_KEYMAP_DEFAULT, nullptr},
        {PO_KEYMAP_WORDWRAP, "wordwrap"},
        {PO_KEYMAP_OPTIONMENU, "optionmenu"},
    };
    for (const auto &t : tables) {
        KEY_TABLE_REQ req{};
        int count = pi_platform(t.operation, 0, &req);
        // A platform without such a table leaves the request zeroed and the table is passed over;
        // one that cannot be added does not stop the others.
        if (count > 0 && req.rows)
            sm_pi_keymap_add(count, req.rows, t.name);
    }
}

void sm_pi_help_setup(int start)
{
    PI_HELP &h = pi_state().help;
    if (start) {
        // The cursor state is kept here and given back by the call with start 0, so the two calls
        // belong in pairs.
        h.busy = sm_delay_cursor(DELAY_ASK);
        FNC_ENTRY row{};
        pi_platform(PO_HELP_VIEWER, 0, &row);
        int count = row.func ? 1 : 0;
        FNC_ENTRY *kept = sm_install(SLOT_HELP, row.func ? &row : nullptr, &count);
        h.kept_present = kept != nullptr;
        // The row that was in the slot is kept by value, to be installed again at the end;
        // kept_present tells an absent row from an empty one.
        h.kept = kept ? *kept : FNC_ENTRY{};
        h.installed = row.func != nullptr;
        if (h.installed)
            help_hook_call(row);
        pi_platform(PO_HELP_NOTICE, 1, nullptr);
        return;
    }
    pi_platform(PO_HELP_NOTICE, 0, nullptr);
    // The viewer hears the quit tag while its row is still in the slot, before the former row goes
    // back. This happens only if the platform supplied a viewer at the start.
    if (h.installed)
        if (const FNC_ENTRY *row = install_slot(SLOT_HELP))
            help_hook_call(*row);
    int count = h.kept_present ? 1 : 0;
    sm_install(SLOT_HELP, h.kept_present ? &h.kept : nullptr, &count);
    // With both flags down, a second stop does not call a hook again.
    h.installed = h.kept_present = false;
    sm_delay_cursor(h.busy);
}

int sm_pi_setup(int *argc, char ***argv)
{
    PI_STATE &s = pi_state();
    if (!s.callback)
        return -1;
    START_ARGS args{argc, argv};
    int started = pi_platform(PO_START, 0, &args);
    // The platform's own error goes back unchanged, before any hook or driver is set.
    if (started != 0)
        return started;
    // If the platform pointed the record at its own count, that value is copied into the caller's
    // variable; an unchanged pointer needs no copy. The vector below is treated alike.
    if (argc && args.argc && args.argc != argc)
        *argc = *args.argc;
    if (argv && args.argv && args.argv != argv)
        *argv = *args.argv;
    sm_pi_mouse_hook_install();
    sm_pi_set_window_system_hook(sm_pi_window_system_hook);
    sm_pi_set_device_driver(sm_pi_device_driver);
    sm_delay_cursor(DELAY_BUSY_NOW);
    sm_pi_keymaps_load();
    pi_platform(PO_BASIC_COLOURS, PI_BASIC_COLOURS, s.colour_names);
    pi_platform(PO_APP_FONT, 0, nullptr);
    pi_platform(PO_OPTIONS, 0, &s.options);
    if (!pools_make(s.menu))
        return -1;
    s.menu.current = -1;
    if (sm_option(OPTION_TOOLBAR_DISPLAY, OPTION_READ) & 1)
        s.menu.flags |= MENU_TOOLBARS_WANTED;
    // Tests the flag and not the option, so toolbars already wanted before this call are shown
    // too.
    if (s.menu.flags & MENU_TOOLBARS_WANTED)
        s.menu.flags |= MENU_TOOLBARS_SHOWN;
    pi_lists_builtins_install();
    pi_area_builtins_install();
    return 0;
}

} // extern "C"
