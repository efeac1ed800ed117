/*
 * scanrefs.h - fills the text scanners' field-reference cells with the
 * screen model's data references.
 */
#ifndef KORV_SCANREFS_H
#define KORV_SCANREFS_H

void scan_refs_install();

#endif
