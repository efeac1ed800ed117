/*
 * celllist.cpp - the fill and the check of every row of cells.def, both
 * expanded from the list itself.
 */
#include "celllist.h"

#include <cstring>

#include "debugjoin.h"
#include "gridjoin.h"
#include "joins.h"
#include "pijoin.h"
#include "rwjoin.h"
#include "korv/bundle.h"
#include "korv/datetime.h"
#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/dispstart.h"
#include "korv/display/paint.h"
#include "korv/dialogs/msgbox.h"
#include "korv/dialogs/msgshow.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/charmenu.h"
#include "korv/pi/pi.h"
#include "korv/executive/containerexit.h"
#include "korv/executive/cursortake.h"
#include "korv/executive/datetext.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/exec.h"
#include "korv/executive/fieldevents.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/scale.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keys.h"
#include "korv/executive/optmenu.h"
#include "korv/executive/menus.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/groupmarks.h"
#include "korv/executive/modelservices.h"
#include "korv/executive/mouse.h"
#include "korv/executive/editmasks.h"
#include "korv/executive/fieldcheck.h"
#include "korv/executive/fieldforms.h"
#include "korv/datetime.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/scanrefs.h"
#include "korv/model/wrap.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/startup.h"
#include "korv/foundation/timer.h"
#ifdef KORV_JAVA
#include "korv/java/events.h"
#endif
#include "korv/ldb.h"
#include "korv/report/rwhook.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/inquiry.h"
#include "korv/model/ldb.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/syncgroups.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/arrays.h"
#include "korv/model/msgwindow.h"
#include "korv/foundation/video.h"
#include "korv/model/arraycells.h"
#include "korv/model/containers.h"
#include "korv/model/cursorcells.h"
#include "korv/model/fieldset.h"
#include "korv/model/screenstack.h"
#include "korv/props/cells.h"
#include "korv/props/chartdesc.h"
#include "korv/props/fonts.h"
#include "korv/props/modelrequests.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/props/grid.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/modelcells.h"
#include "korv/qpl/qplscreen.h"
#include "korv/qdb/qdbcells.h"
#include "korv/report/guicells.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmstart.h"
#include "tmjoin.h"

void cell_list_fill()
{
#define CELL(boundary, slot, provider) slot = provider;
#define ABSENT(boundary, slot, reason)
#include "cells.def"
#undef CELL
#undef ABSENT
}

namespace {
const CELL_ROW k_rows[] = {
#define CELL(boundary, slot, provider)                                                                         \
    {boundary, #slot, #provider, true, [] { return slot == provider; }, [] { slot = provider; }},
#define ABSENT(boundary, slot, reason) {boundary, #slot, reason, false, [] { return slot == nullptr; }, [] {}},
#include "cells.def"
#undef CELL
#undef ABSENT
    {nullptr, nullptr, nullptr, false, nullptr, nullptr},
};
} // namespace

const CELL_ROW *cell_list() { return k_rows; }

void cell_list_fill(const char *record)
{
    size_t n = std::strlen(record);
    for (const CELL_ROW *row = k_rows; row->boundary; ++row)
        if (std::strncmp(row->slot, record, n) == 0)
            row->fill();
}
