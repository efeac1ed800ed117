/*
 * runtime.cpp - the run-time start behind sm_jinitcrt and the reset behind
 * sm_jresetcrt. The order of the steps matters: later steps rely on state the
 * earlier ones create, and close-down tells the hooks in a fixed order.
 */
#include <cstring>

#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/termout.h"
#include "korv/scroll.h"
#include "objpath.h"
#include "setupint.h"
#include "slib.h"
#include "startstate.h"
#include "korv/foundation/video.h"

namespace {

// Brings the terminal run time up and takes it down again. sm_jinitcrt runs runtime_start, which
// loads the setup and message files once, opens the device and starts the display; sm_jresetcrt
// runs runtime_reset, which closes the screens, tells the other layers and then shuts the device.
// The layers above are reached through cells and install slots, which are mostly tested for null,
// so an absent layer is passed over. The started flag in the shared start-up state decides whether
// a reset has the full work to do.
enum { SETUP_WORST_TOLERATED = 2 };

// Without a driver this answers 0 and does nothing, so close-down may call it even if none was
// installed.
int device(int operation, int value)
{
    device_driver_fn driver = term_out_state().driver;
    return driver ? driver(operation, value, nullptr) : 0;
}

bool suppressed()
{
    int *flag = startup_cells().display_suppressed;
    return flag && *flag;
}

// The cast is unchecked: Fn must be the exact signature of the function installed in that slot.
// Null means an empty slot.
template <typename Fn> Fn slot_function(int slot)
{
    const FNC_ENTRY *row = install_slot(slot);
    return row && row->func ? reinterpret_cast<Fn>(row->func) : nullptr;
}

void call(void (*fn)())
{
    if (fn)
        fn();
}

/* Every scrolling function hears that the run time ends. */
void scroll_functions_end()
{
    StartupCells &c = startup_cells();
    for (int slot : {SLOT_DEFAULT_SCROLL, SLOT_SECOND_SCROLL})
        if (auto fn = slot_function<scroll_method_t>(slot))
            fn(nullptr, SCROLL_CLOSE_DOWN);
    if (c.memory_scroll)
        c.memory_scroll(nullptr, SCROLL_CLOSE_DOWN);
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_SCROLL, &count);
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].func)
            reinterpret_cast<scroll_method_t>(rows[i].func)(nullptr, SCROLL_CLOSE_DOWN);
}

} // namespace

int runtime_start(const char *path)
{
    StartupState &s = startup_state();
    StartupCells &c = startup_cells();
    // Has to come first, since device() would silently ignore every request below without a
    // driver.
    if (!term_out_state().driver)
        fatal_error(START_ERR_NO_DRIVER, nullptr);
    device(DEV_PREPARE, 0);
    if (object_search_set_app_path(path ? path : "") != 0)
        fatal_error(START_ERR_MEMORY, "SMPATH");
    // runtime_reset leaves setup_done set, so a later start skips this block and keeps the files
    // already loaded.
    if (!s.setup_done) {
        call(c.chart_end_register);
        if (auto start = slot_function<int (*)(char *)>(SLOT_START))
            start(s.term_type);
        s.setup_status = setup_options_apply();
        // Status 3 becomes code -3 for the report. A negative status passes here and stays in
        // setup_status, where the message loading uses it if a file name turns out to be missing.
        if (s.setup_status > SETUP_WORST_TOLERATED)
            fatal_error(-s.setup_status, "SMSETUP");
        startup_messages_load();
        call(c.display_buffers_alloc);
        // Set only after the files are loaded, so a start that breaks off earlier does not count
        // as done.
        s.setup_done = 1;
    }
    if (!suppressed())
        device(DEV_OPEN, 0);
    device(DEV_CONTROL, DISP_INIT);
    call(c.display_start);
    if (!suppressed())
        call(c.display_clear);
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (ws)
        ws(WSR_FLUSH, 0, nullptr);
    s.started = 1;
    call(c.modes_toggle);
    if (ws && c.delay_cursor)
        c.delay_cursor(4);
    if (c.mouse_control)
        c.mouse_control(0, 0);
    /* The QPL builtins, the calculator's table and the property families
       went in with their layers' installs at start-up. */
    slib_load_startup();
    return 0;
}

int runtime_reset()
{
    StartupState &s = startup_state();
    StartupCells &c = startup_cells();
    // Told before the started test, so it hears of the close even when the run time never started.
    if (report_writer_hook_fn rw = hook_cells().report_writer_hook)
        rw(RW_CLOSE_DOWN, 0, nullptr);
    if (!s.started) {
        device(DEV_CLOSE, 0);
        return 0;
    }
    // Cleared before any hook runs, so a reset called from inside one takes the short path above
    // instead of repeating the close-down.
    s.started = 0;
    // Each pass must take a screen away, or the loop would not end; with neither closer installed
    // it breaks off for that reason.
    while (c.current_screen_present && c.current_screen_present()) {
        if (c.appmgr_hook)
            c.appmgr_hook(APPMGR_CLOSE_SCREEN);
        else if (c.window_close)
            c.window_close();
        else
            break;
    }
    if (c.menu_script_unload)
        c.menu_script_unload(1, nullptr);
    if (middleware_hook_fn mw = hook_cells().middleware_hook)
        mw(MW_CLOSE_DOWN, nullptr);
    if (dbi_hook_fn dbi = dbi_hook())
        dbi(DBI_CLOSE_DOWN, 0, nullptr);
    if (c.service_callback)
        c.service_callback(SVC_CLOSE_DOWN);
    if (c.com_end)
        c.com_end();
    slib_unload_all();
    if (c.mouse_control)
        c.mouse_control(1, 0);
    call(c.display_stop);
    // Lifting the suppression here lets the DISP_FINAL request below go out even after a run with
    // the display suppressed.
    if (c.display_suppressed)
        *c.display_suppressed = 0;
    call(c.display_clear);
    if (video_entry_size(VIDEO_CAP_FINAL)) {
        device(DEV_CONTROL, DISP_CAP_ON);
        device(DEV_CONTROL, DISP_CAP_OFF);
    }
    if (auto toggle = slot_function<int (*)(int)>(SLOT_INSERT_TOGGLE))
        toggle(0);
    if (!suppressed())
        device(DEV_CONTROL, DISP_FINAL);
    call(c.output_attribute_reset);
    device(DEV_CONTROL, DISP_RESET);
    device(DEV_DROP_INPUT, 0);
    device(DEV_CLOSE, 0);
    if (auto reset = slot_function<int (*)()>(SLOT_RESET))
        reset();
    device(DEV_OUTPUT_FLUSH, 0);
    if (c.chart_hook)
        c.chart_hook(CHART_CLOSE_DOWN);
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        ws(WSR_CLOSE_DOWN, 0, nullptr);
    scroll_functions_end();
    return 0;
}

extern "C" int sm_jinitcrt(const char *search_path)
{
    StartupState &s = startup_state();
    StartupCells &c = startup_cells();
    s.flags |= START_JINITCRT;
    /* The executive's handler of screen record 32 and its control functions
       in list 20 went in with its install at start-up. */
    runtime_start(search_path);
    call(c.control_strings_load);
    // The setup values are released only if START_JINITCRT is the sole bit set within the mask;
    // with another one set they are kept.
    if ((s.flags & START_JINIT_MASK) == START_JINITCRT)
        setup_values_release();
    return 0;
}

extern "C" int sm_jresetcrt(void) { return runtime_reset(); }
