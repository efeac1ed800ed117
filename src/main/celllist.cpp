/*
 * celllist.cpp - the fill and the check of every row of cells.def, both
 * expanded from the list itself.
 */
#include "celllist.h"

#include "joins.h"
#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display_install.h"
#include "korv/executive/cursortake.h"
#include "korv/executive/keys.h"
#include "korv/foundation/timer.h"
#include "korv/model.h"
#include "korv/executive/menus.h"
#include "korv/foundation/startup.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"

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
#define CELL(boundary, slot, provider) {boundary, #slot, #provider, true, [] { return slot == provider; }},
#define ABSENT(boundary, slot, reason) {boundary, #slot, reason, false, [] { return slot == nullptr; }},
#include "cells.def"
#undef CELL
#undef ABSENT
    {nullptr, nullptr, nullptr, false, nullptr},
};
} // namespace

const CELL_ROW *cell_list() { return k_rows; }
