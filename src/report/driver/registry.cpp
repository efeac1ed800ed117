/*
 * registry.cpp - output drivers by name. Names compare on their first 32
 * characters, case-sensitively; "default" is plain text until a GUI layer
 * registers its printer under that name.
 */
#include <cstring>

#include "rwalloc.h"
#include "metafile.h"
#include "rwdriver.h"
#include "rwgui.h"

namespace {

// Keeps output drivers in a linked list and turns a name into the driver function to call.
// sm_rw_drivers_register empties the list and fills it again; sm_rw_driver_get falls back to the
// plain-text driver, so its callers can call the result at once. The options functions find the
// driver the same way and pass it an operation with device 0, as options belong to no open device.
struct RwDrivers {
    RW_DRIVER_ENTRY *first = nullptr; /* in order of registration */
};

RwDrivers &drivers()
{
    static RwDrivers d;
    return d;
}

} // namespace

void sm_rw_drivers_clear()
{
    // The link is read before the entry is freed.
    for (RW_DRIVER_ENTRY *e = drivers().first; e;) {
        RW_DRIVER_ENTRY *next = e->next;
        sm_rw_free(e);
        e = next;
    }
    drivers().first = nullptr;
}

RW_DRIVER_ENTRY *sm_rw_driver_find(const char *name)
{
    for (RW_DRIVER_ENTRY *e = drivers().first; e; e = e->next)
        if (name && std::strncmp(e->name, name, RW_DRIVER_NAME_MAX) == 0)
            return e;
    return nullptr;
}

RW_DRIVER_FN sm_rw_driver_add(const char *name, RW_DRIVER_FN function)
{
    // A known name keeps its place in the list and the replaced function is returned; a new name
    // returns the function just added, and a failed allocation null.
    if (RW_DRIVER_ENTRY *e = sm_rw_driver_find(name)) {
        RW_DRIVER_FN previous = e->function;
        e->function = function;
        return previous;
    }
    RW_DRIVER_ENTRY *e = rw_new<RW_DRIVER_ENTRY>();
    if (!e)
        return nullptr;
    std::strncpy(e->name, name ? name : "", RW_DRIVER_NAME_MAX);
    e->function = function;
    RW_DRIVER_ENTRY **tail = &drivers().first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = e;
    return function;
}

RW_DRIVER_FN sm_rw_driver_get(const char *name)
{
    RW_DRIVER_ENTRY *e = sm_rw_driver_find(name && *name ? name : "default");
    return e && e->function ? e->function : sm_rw_text_driver;
}

RW_DRIVER_ENTRY *sm_rw_drivers_first() { return drivers().first; }

void sm_rw_drivers_register()
{
    sm_rw_drivers_clear();
    sm_rw_driver_add("text", sm_rw_text_driver);
    sm_rw_driver_add("rwmetafile", sm_rw_metafile_driver);
    sm_rw_driver_add("postscript", sm_rw_ps_driver);
    sm_rw_driver_add("html", sm_rw_html_driver);
    /* A window system adds its printer as "default"; without one "default"
       is plain text. */
    if (sm_rw_gui_installed())
        sm_rw_gui_call(RW_GUI_DRIVERS, 0, nullptr);
    else
        sm_rw_driver_add("default", sm_rw_text_driver);
}

RW_DRIVER_OPTIONS *sm_rw_driver_options_new(const char *driver)
{
    RW_DRIVER_FN fn = sm_rw_driver_get(driver);
    // Stays null if the driver does not fill it, so the caller gets null.
    void *slot = nullptr;
    fn(0, RW_OP_OPTIONS_NEW, &slot);
    return static_cast<RW_DRIVER_OPTIONS *>(slot);
}

void sm_rw_driver_options_set(RW_DRIVER_OPTIONS *options, int key, int value)
{
    if (!options)
        return;
    RW_OPTION_SET set{options, key, value};
    sm_rw_driver_get(options->driver)(0, RW_OP_OPTIONS_SET, &set);
}

void sm_rw_driver_options_free(RW_DRIVER_OPTIONS *options)
{
    if (!options)
        return;
    // The driver is called first, while the record and its name are still whole; both are then
    // freed here, so a driver must not free them.
    sm_rw_driver_get(options->driver)(0, RW_OP_OPTIONS_FREE, options);
    sm_rw_free(options->driver);
    sm_rw_free(options);
}
