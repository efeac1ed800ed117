/*
 * linesnap.cpp - the objects of a GUI report-format screen moved down onto
 * whole lines, so that a device that prints in lines keeps them in their
 * order: no two different positions end up on one line.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "korv/model/addin.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "rwdef.h"

namespace {

enum { PR_GUI_START_ROW = 3088, PR_GUI_END_ROW = 3109, PR_GUI_HEIGHT = 3085 };
enum { ADDIN_X = 41, ADDIN_Y = 42, ADDIN_GAP = 43, ADDIN_Y2 = 46, ADDIN_CELL_HEIGHT = 45 };
constexpr int KEPT_PLACEMENT[] = {ADDIN_X, ADDIN_GAP};
constexpr uint32_t END_ROW_BOXES = BX_VERTICAL | BX_BOX | BX_CHART;

/* One position of one object: the property and the add-in pixel code
   that follows it. */
struct Position {
    void *object;
    int property;
    int pixels;
    double row;
};

bool row_of(void *object, int property, double *row)
{
    int id = sm_prop_objid_of(PROP_SPACE_API, object);
    if (id <= 0)
        return false;
    const char *text = sm_prop_fetch_str(PROP_SPACE_API, id, 0, property, 0);
    if (!text || !*text)
        return false;
    *row = sm_prop_fetch_dbl(PROP_SPACE_API, id, 0, property, 0);
    return true;
}

int collect(int kind, void *object, void *user)
{
    auto *positions = static_cast<std::vector<Position> *>(user);
    if (kind != OBJ_WIDGET && kind != OBJ_REGION && kind != OBJ_BOX)
        return 0;
    double row = 0;
    if (row_of(object, PR_GUI_START_ROW, &row))
        positions->push_back({object, PR_GUI_START_ROW, ADDIN_Y, row});
    if (kind == OBJ_BOX && (static_cast<BOX_REC *>(object)->box_flags & END_ROW_BOXES) &&
        row_of(object, PR_GUI_END_ROW, &row))
        positions->push_back({object, PR_GUI_END_ROW, ADDIN_Y2, row});
    return 0;
}

double cell_height(SCREEN_REC *screen)
{
    const char *text = addin_prop_get(&screen->h.extensions, ADDIN_CELL_HEIGHT, nullptr);
    double h = text && *text ? std::strtod(text, nullptr) : 0;
    return h > 0 ? h : 1;
}

} // namespace

void sm_rw_line_snap(SCREEN_REC *screen)
{
    if (!screen)
        return;
    std::vector<Position> positions;
    screen_visit_objects(screen, collect, &positions);
    std::map<double, double> shifts; /* distinct rows, ascending, to their shift */
    for (const Position &p : positions)
        shifts[p.row] = 0;
    double shift = 0, previous = -2;
    for (auto &[row, row_shift] : shifts) {
        double moved = row + shift;
        double line = std::floor(moved);
        /* a row that would share the line of the one before goes below it */
        if (row - (moved - line) <= previous)
            line += 1;
        shift = line - row;
        row_shift = shift;
        previous = row;
    }
    double h = cell_height(screen);
    for (const Position &p : positions) {
        double row = p.row + shifts[p.row];
        int id = sm_prop_objid_of(PROP_SPACE_API, p.object);
        /* a new row drops the placed pixels; the column and gap stay */
        std::string kept[std::size(KEPT_PLACEMENT)];
        for (size_t i = 0; i < std::size(KEPT_PLACEMENT); ++i)
            if (const char *t = addin_prop_get(obj_ext_chain(p.object), KEPT_PLACEMENT[i], nullptr))
                kept[i] = t;
        sm_prop_store_dbl(PROP_SPACE_API, id, 0, p.property, 0, row);
        for (size_t i = 0; i < std::size(KEPT_PLACEMENT); ++i)
            if (!kept[i].empty())
                addin_prop_set(obj_ext_chain(p.object), KEPT_PLACEMENT[i], 0, kept[i].data());
        char pixels[32];
        std::snprintf(pixels, sizeof pixels, "%d", static_cast<int>(std::lround(h * row)));
        addin_prop_set(obj_ext_chain(p.object), p.pixels, 0, pixels);
    }
    if (shift > 0) {
        int id = sm_prop_objid_of(PROP_SPACE_API, screen);
        double height = sm_prop_fetch_dbl(PROP_SPACE_API, id, 0, PR_GUI_HEIGHT, 0);
        sm_prop_store_dbl(PROP_SPACE_API, id, 0, PR_GUI_HEIGHT, 0, height + shift);
    }
}
