/*
 * modelinstall.h - the model's installers that start-up calls: each fills the
 * cells through which the model offers a service to the layers beside it.
 */
#ifndef KORV_MODEL_INSTALL_H
#define KORV_MODEL_INSTALL_H

/* The reference scanner's services for the text scanners. */
void scan_refs_install();

#endif
