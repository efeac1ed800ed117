/*
 * drawnrecs.cpp - finding the platform records of boxes and text regions.
 */
#include "drawnrecs.h"

#include "chain.h"

// The record is not held in a field of the region: each call searches the region's extension chain
// for the EXT_PLATFORM block.
PI_LABEL *sm_pi_label_of(REGION_REC *region)
{
    return region ? reinterpret_cast<PI_LABEL *>(pi_chain_find(region->h.extensions, EXT_PLATFORM)) : nullptr;
}

REGION_REC *sm_pi_label_object(PI_LABEL *label) { return label ? label->region : nullptr; }

void *sm_pi_label_platform_rec(PI_LABEL *label) { return label ? label->platform : nullptr; }

void sm_pi_label_set_platform_rec(PI_LABEL *label, void *record)
{
    if (label)
        label->platform = record;
}

// The cast holds because PI_GROUP begins with its EXT_BLOCK head; that member has to stay first.
PI_GROUP *sm_pi_group_of(BOX_REC *box)
{
    return box ? reinterpret_cast<PI_GROUP *>(pi_chain_find(box->h.extensions, EXT_PLATFORM)) : nullptr;
}

BOX_REC *sm_pi_group_object(PI_GROUP *group) { return group ? group->box : nullptr; }

void *sm_pi_group_platform_rec(PI_GROUP *group) { return group ? group->platform : nullptr; }

void sm_pi_group_set_platform_rec(PI_GROUP *group, void *record)
{
    if (group)
        group->platform = record;
}

// The stored kind is an unsigned byte, so -1 cannot be mistaken for one.
int sm_pi_group_kind(PI_GROUP *group) { return group ? group->kind : -1; }
