/*
 * installers.h - the installers of every layer, in start-up order.
 */
#ifndef KORV_MAIN_INSTALLERS_H
#define KORV_MAIN_INSTALLERS_H

struct LAYER_INSTALLER {
    const char *layer;  /* what it installs, for reports */
    void (*install)();  /* fills the layer's cells */
};

/* The table, ended by a row with a null layer. */
const LAYER_INSTALLER *layer_installers();
/* Runs every installer in order. */
void installers_run();

#endif
