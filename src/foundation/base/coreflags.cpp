/*
 * coreflags.cpp - the option and display words, one record for the run.
 */
#include "korv/foundation/coreflags.h"

CoreFlags &core_flags()
{
    static CoreFlags flags;
    return flags;
}

void core_flags_reset() { core_flags() = CoreFlags{}; }
