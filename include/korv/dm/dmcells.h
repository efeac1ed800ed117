/*
 * dmcells.h - cells through which the database manager reaches the layers
 * built above it. The layer that owns a service fills its cell; an empty
 * cell behaves as the engine does without that layer.
 */
#ifndef KORV_DM_DMCELLS_H
#define KORV_DM_DMCELLS_H

struct FNC_ENTRY;

/* Notification events of the transaction manager's hook. */
enum { DM_NOTIFY_CONN_DECLARED = 9, DM_NOTIFY_CONN_CLOSED = 10 };

struct DmCells {
    /* Transaction manager's notification hook: event and four arguments.
     * Empty: nobody is told. */
    int (*tm_notify)(int event, int a, int b, int c, int d) = nullptr;
    /* The transaction manager's property query behind hook kinds 25 and 26:
     * kind and data. Empty: -1. */
    int (*tm_property_query)(int kind, void *data) = nullptr;
    /* Registers the manager's Java natives. Empty: no Java bridge, -1. */
    int (*jni_register)(void *data) = nullptr;

    /* The debugger hook: event class, sub-event, text. Empty: no debugger. */
    void (*debugger)(int event_class, int sub_event, const char *text) = nullptr;
    /* A modal message box: text, title, options; the button chosen. Empty:
     * no box can be shown, the answer is OK (1). */
    int (*message_box)(const char *text, const char *title, int options) = nullptr;
    /* Runs a QPL call text ("name args"); its integer result. Empty: no QPL,
     * the call fails with -1. */
    int (*qpl_call)(const char *text) = nullptr;
    /* The installed function of a name in a function list; null when none.
     * Empty: no function is found. */
    const FNC_ENTRY *(*func_lookup)(int list, const char *name) = nullptr;
    /* Calls a prototyped installed function with a call text; its result.
     * Empty: -1. */
    int (*func_call)(const FNC_ENTRY *entry, const char *text) = nullptr;
    /* The before-image text of a field occurrence kept by the transaction
     * manager: field name (or number when nonzero), occurrence, kind 1 the
     * row's image, 2 a deleted row's. Empty: no before-images, the text is
     * empty. */
    const char *(*before_image)(const char *name, int field, int occurrence, int kind) = nullptr;
};

DmCells &dm_cells();

#endif
