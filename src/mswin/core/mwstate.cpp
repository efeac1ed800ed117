/*
 * mwstate.cpp - the Windows layer's state record.
 */
#include "mwstate.h"

#include <cstdlib>

namespace {

// Builds the starting contents of the single static MW_STATE, zero but for a few defaults;
// start-up and mw_state_reset both use it, so the two cannot drift apart.
MW_STATE make()
{
    MW_STATE s{};
    s.size = sizeof(MW_STATE);
    s.flags = MWF_3D | MWF_3D_CONTROLS;
    s.move_threshold = 10;
    return s;
}

MW_STATE g_state = make();

} // namespace

MW_STATE &mw_state() { return g_state; }

void mw_state_reset()
{
    MW_STATE &s = g_state;
    std::free(s.app_name);
    std::free(s.settings_path);
    std::free(s.frame_title);
    std::free(s.help_file);
    std::free(s.editor_help_path);
    std::free(s.long_value);
    for (HBRUSH b : s.colors3d.brush)
        if (b)
            DeleteObject(b);
    if (s.caret_bitmap)
        DeleteObject(s.caret_bitmap);
    // The texts, brushes and bitmap must be released first, because this assignment overwrites
    // their pointers and handles.
    s = make();
}
