/*
 * dmcells.h - cells through which the database manager reaches the layers
 * built above it. The layer that owns a service fills its cell; an empty
 * cell behaves as the engine does without that layer.
 */
#ifndef KORV_DM_DMCELLS_H
#define KORV_DM_DMCELLS_H

/* Notification events of the transaction manager's hook. */
enum { DM_NOTIFY_CONN_DECLARED = 9, DM_NOTIFY_CONN_CLOSED = 10 };

struct DmCells {
    /* Transaction manager's notification hook: event and four arguments.
     * Empty: nobody is told. */
    int (*tm_notify)(int event, int a, int b, int c, int d) = nullptr;
    /* Loads the driver and model libraries named in the settings file and
     * selects the default engine; answers the engine chosen or 0. Empty: no
     * libraries are loaded and no default is chosen. */
    int (*libraries_load)() = nullptr;
    /* The transaction manager's property query behind hook kinds 25 and 26:
     * kind and data. Empty: -1. */
    int (*tm_property_query)(int kind, void *data) = nullptr;
    /* Registers the manager's Java natives. Empty: no Java bridge, -1. */
    int (*jni_register)(void *data) = nullptr;
};

DmCells &dm_cells();

#endif
