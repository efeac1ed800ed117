/*
 * splitprops.cpp - properties of splitters (kind 17), panes (kind 18) and
 * the splitter properties of screens; changing a splitter's rows or
 * columns rebuilds its pane grid.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/model/watchers.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "splitint.h"

namespace {

// The same number can lead to different objects depending on the kind asked. P_SPLITTER gives a
// pane the splitter it lies in, a nested splitter the one around it, and a screen the one whose
// pane shows it.
enum {
    P_NAME = 47,
    P_MEMBER = 128,
    P_ID = 330,
    P_WIDGET_TYPE = 357,
    P_ROWS = 450,
    P_COLS = 451,
    P_ROW_HEIGHT = 452,
    P_COL_WIDTH = 453,
    P_PANE_FORM = 454,
    P_FRAMESET = 455,
    P_SPLITTER = 456,
    P_PANE = 457,
    P_PANE_ROW = 458,
    P_PANE_COL = 459,
    P_PANE_INDEX = 460,
};
enum { PV_SPLITTER = 110, PV_PANE = 111 };

int32_t answer_int(PROP_REQUEST *r, int value)
{
    r->type = PROP_T_INT;
    r->int_value = value;
    return 0;
}

// The text is often a temporary string, so it is copied into the scratch buffer before the request
// points at it. Text longer than SCRATCH_SIZE - 1 bytes is cut.
int32_t answer_text(PROP_REQUEST *r, const std::string &text)
{
    char *out = scratch_buffer();
    size_t n = std::min(text.size(), static_cast<size_t>(SCRATCH_SIZE - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    r->type = PROP_T_TEXT;
    r->text_value = out;
    return 0;
}

// A missing object is an error here, so asking a top-level splitter for its parent pane answers
// PR_E_PROP.
int32_t answer_object(PROP_REQUEST *r, int kind, void *object)
{
    return object ? sm_prop_return_objid(r, kind, object) : PR_E_PROP;
}

// The kind is taken from the content itself, since a pane may hold either a screen or a nested
// splitter.
int32_t answer_content(PROP_REQUEST *r, void *content)
{
    if (!content) {
        /* an empty pane holds nothing: object id 0 */
        r->type = PROP_T_OBJID;
        r->int_value = 0;
        return 0;
    }
    return answer_object(r, obj_kind(content), content);
}

/* Where a pane lies in its splitter's grid; false without splitter or grid. */
bool pane_place(PANE_REC *pane, int *row, int *column)
{
    SPLITTER_REC *s = pane->splitter;
    if (!s || !s->grid)
        return false;
    // The distance from the first pane gives the place. With 3 columns, distance 4 is row 1,
    // column 1, both counted from 0.
    ptrdiff_t index = pane - s->grid[0];
    if (index < 0 || index >= static_cast<ptrdiff_t>(s->rows) * s->columns)
        return false;
    *row = static_cast<int>(index / s->columns);
    *column = static_cast<int>(index % s->columns);
    return true;
}

/* Name and id, kept as every object's are. */
int32_t common_get(PROP_REQUEST *r)
{
    if (r->prop_id == P_NAME) {
        const char *name = obj_name(r->object);
        return answer_text(r, name ? name : "");
    }
    // The element flag of the request is carried into the new id. A negative id means none could
    // be made.
    int id = sm_prop_objid_make(PROP_SPACE_API | static_cast<int>(r->flags & PROP_F_ELEMENT), obj_kind(r->object),
                                r->object);
    return id < 0 ? PR_E_OBJECT : answer_int(r, id);
}

int32_t splitter_get(PROP_REQUEST *r, SPLITTER_REC *s)
{
    switch (r->prop_id) {
    case P_NAME:
    case P_ID: return common_get(r);
    case P_MEMBER: {
        // Members count from 1, row by row. In a grid of 2 rows and 3 columns, item 5 is
        // grid[0][4], the middle pane of the second row.
        int item = r->element;
        if (item < 1 || item > s->rows * s->columns)
            return PR_E_PROP_ITEM;
        return answer_object(r, OBJ_SPLITTER_PANE, &s->grid[0][item - 1]);
    }
    case P_WIDGET_TYPE: return answer_int(r, PV_SPLITTER);
    case P_ROWS: return answer_int(r, s->rows);
    case P_COLS: return answer_int(r, s->columns);
    case P_ROW_HEIGHT:
    case P_COL_WIDTH: {
        int limit = r->prop_id == P_ROW_HEIGHT ? s->rows : s->columns;
        if (r->element < 1 || r->element > limit)
            return PR_E_PROP_ITEM;
        // Sent before the edits are read, so a handler that tracks the windows can store their
        // present sizes first.
        split_hook_send(SPLIT_CODE_SIZES_READ, s);
        int type = r->prop_id == P_ROW_HEIGHT ? SPLIT_ED_ROW_HEIGHT : SPLIT_ED_COL_WIDTH;
        return answer_text(r, split_edit_text(&s->h.extensions, type, r->element - 1));
    }
    case P_FRAMESET: return answer_object(r, OBJ_SCREEN, s->h.owner);
    case P_SPLITTER: return answer_object(r, OBJ_SPLITTER, s->parent ? s->parent->splitter : nullptr);
    case P_PANE: return answer_object(r, OBJ_SPLITTER_PANE, s->parent);
    default: return PR_E_PROP;
    }
}

int32_t pane_get(PROP_REQUEST *r, PANE_REC *p)
{
    int row = 0, column = 0;
    switch (r->prop_id) {
    case P_NAME:
    case P_ID: return common_get(r);
    case P_MEMBER: return answer_content(r, p->content);
    case P_WIDGET_TYPE: return answer_int(r, PV_PANE);
    case P_PANE_FORM: return answer_text(r, split_edit_text(&p->h.extensions, SPLIT_ED_FORM, 0));
    case P_FRAMESET: return answer_object(r, OBJ_SCREEN, p->h.owner);
    case P_SPLITTER: return answer_object(r, OBJ_SPLITTER, p->splitter);
    case P_PANE_ROW:
    case P_PANE_COL:
    case P_PANE_INDEX:
        if (!pane_place(p, &row, &column))
            return PR_E_OBJECT;
        // Places are answered from 1. Row 1, column 1 of a 3-column grid, counted from 0, has
        // index 1 * 3 + 1 + 1 = 5, the same number P_MEMBER takes for that pane.
        return answer_int(r, r->prop_id == P_PANE_ROW   ? row + 1
                             : r->prop_id == P_PANE_COL ? column + 1
                                                        : row * p->splitter->columns + column + 1);
    default: return PR_E_PROP;
    }
}

// A screen shown in no pane has no membership, so both properties answer PR_E_PROP for it.
int32_t screen_get(PROP_REQUEST *r, SCREEN_REC *screen)
{
    PANE_REC *pane = split_pane_of_screen(screen);
    switch (r->prop_id) {
    case P_SPLITTER: return answer_object(r, OBJ_SPLITTER, pane ? pane->splitter : nullptr);
    case P_PANE: return answer_object(r, OBJ_SPLITTER_PANE, pane);
    default: return PR_E_PROP;
    }
}

/* A new grid of the splitter's new size: panes inside both keep their
   edits and contents; panes that go close their screens; new panes are
   named "pane" and the first free number. */
int32_t grid_change(PROP_REQUEST *r, SPLITTER_REC *s)
{
    // Only the dimension named by the property changes; the other keeps its size.
    int rows = r->prop_id == P_ROWS ? r->int_value : s->rows;
    int columns = r->prop_id == P_COLS ? r->int_value : s->columns;
    int other = r->prop_id == P_ROWS ? s->columns : s->rows;
    // When the other dimension is 1, this one must be at least 2, or the splitter would shrink to
    // a single pane. The check and the allocation come before any change, so their failure leaves
    // the splitter as it was.
    if (int rc = sm_prop_range_check(r, other == 1 ? 2 : 1, SPLIT_MAX))
        return rc;
    PANE_REC **grid = split_grid_new(s, rows, columns);
    if (!grid)
        return PR_E_MALLOC;
    // The window layer is told while the old grid is still whole, before panes are emptied or
    // moved.
    split_hook_send(SPLIT_CODE_WINDOWS_GO, s);
    for (int row = 0; row < s->rows; ++row)
        for (int c = 0; c < s->columns; ++c) {
            PANE_REC *old = split_pane(s, row, c);
            obj_release_links(old);
            if (row < rows && c < columns) {
                PANE_REC *now = &grid[row][c];
                // The edits must leave the old pane before its chain is freed on the next line, or
                // they would be freed with it.
                split_edits_move(old, now);
                ext_chain_free(old, &old->h.extensions);
                // Whatever the pane holds points back to it, a nested splitter through parent and
                // a screen through its membership. Both are turned to the new pane because the old
                // one is freed below.
                now->content = old->content;
                if (split_holds_splitter(now))
                    static_cast<SPLITTER_REC *>(now->content)->parent = now;
                else if (SCREEN_REC *shown = split_pane_screen(now))
                    split_membership_set(shown, now);
                continue;
            }
            if (split_holds_splitter(old)) {
                // A nested splitter in a pane that goes is freed with all its panes, and the
                // screens shown in them are closed.
                split_nested_free(static_cast<SPLITTER_REC *>(old->content), true);
                old->content = nullptr;
            } else {
                split_pane_close(old);
            }
            ext_chain_free(old, &old->h.extensions);
        }
    PANE_REC **old_grid = s->grid;
    int old_rows = s->rows, old_columns = s->columns;
    // The new grid is in place before names are chosen, so a search through the screen's splitters
    // also meets the panes named in earlier rounds.
    s->grid = grid;
    s->rows = rows;
    s->columns = columns;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c) {
            // Panes inside both sizes brought their names along with their edits. Going from 2 by
            // 2 to 2 by 3, only the third pane of each row is named here.
            if (row < old_rows && c < old_columns)
                continue;
            const char *name = unique_object_name(s->h.owner, "pane");
            if (!name || edit_put_text(&grid[row][c].h.extensions, NAMED, name) != 0)
                return PR_E_MALLOC;
        }
    split_grid_free(old_grid);
    // Sent last, when the splitter already has its new size, its named panes and no trace of the
    // old grid.
    split_hook_send(SPLIT_CODE_GRID_NEW, s);
    return 0;
}

// Properties that can be read but not changed answer PR_E_NO_SET, which keeps them apart from
// unknown ones, answered with PR_E_PROP.
int32_t splitter_set(PROP_REQUEST *r, SPLITTER_REC *s)
{
    switch (r->prop_id) {
    case P_NAME: return prop_name_set(r);
    case P_ID: return PR_E_NO_SET;
    case P_ROWS:
    case P_COLS: return grid_change(r, s);
    case P_ROW_HEIGHT:
    case P_COL_WIDTH: {
        int limit = r->prop_id == P_ROW_HEIGHT ? s->rows : s->columns;
        if (r->element < 1 || r->element > limit)
            return PR_E_PROP_ITEM;
        int type = r->prop_id == P_ROW_HEIGHT ? SPLIT_ED_ROW_HEIGHT : SPLIT_ED_COL_WIDTH;
        const char *text = r->text_value ? r->text_value : "";
        // Elements count from 1 and the stored edits from 0, so the height of row 1 is edit 0. The
        // edit is stored before the hook is told, so a handler finds the new size there.
        if (edit_put_indexed(&s->h.extensions, type, r->element - 1, text, 0) != 0)
            return PR_E_MALLOC;
        split_hook_send(SPLIT_CODE_SIZE_SET, s);
        return 0;
    }
    case P_MEMBER:
    case P_WIDGET_TYPE:
    case P_FRAMESET:
    case P_SPLITTER:
    case P_PANE: return PR_E_NO_SET;
    default: return PR_E_PROP;
    }
}

int32_t pane_set(PROP_REQUEST *r, PANE_REC *p)
{
    switch (r->prop_id) {
    case P_NAME: return prop_name_set(r);
    case P_ID: return PR_E_NO_SET;
    case P_PANE_FORM: {
        // The content of such a pane is the nested splitter, so it cannot take a form as well.
        if (split_holds_splitter(p))
            return PR_E_NO_SET;
        const char *text = r->text_value ? r->text_value : "";
        // Empty text takes another path than a name: it passes no data and length 0 instead of
        // storing an empty string.
        int rc = *text ? edit_put_indexed(&p->h.extensions, SPLIT_ED_FORM, 0, text, 0)
                       : edit_put_item(&p->h.extensions, SPLIT_ED_FORM, 0, 0, nullptr, 0);
        if (rc != 0)
            return PR_E_MALLOC;
        // The form name is stored in either case. While the inquiry is nonzero, the shown screen
        // is left alone; otherwise the hook closes it and opens the new form. A nonzero answer
        // from the hook gives -1, with the new name still stored.
        if (sm_inquire(I_INXFORM) == 0 && split_hook_send(SPLIT_CODE_FORM, p) != 0)
            return -1;
        return 0;
    }
    case P_MEMBER:
    case P_WIDGET_TYPE:
    case P_FRAMESET:
    case P_SPLITTER:
    case P_PANE_ROW:
    case P_PANE_COL:
    case P_PANE_INDEX: return PR_E_NO_SET;
    default: return PR_E_PROP;
    }
}

} // namespace

// The record's own kind picks the handler and makes the casts valid, so the object must be a live
// record with its kind set.
int32_t split_prop_get(PROP_REQUEST *r)
{
    if (!r || !r->object)
        return PR_E_PROP;
    switch (obj_kind(r->object)) {
    case OBJ_SPLITTER: return splitter_get(r, static_cast<SPLITTER_REC *>(r->object));
    case OBJ_SPLITTER_PANE: return pane_get(r, static_cast<PANE_REC *>(r->object));
    case OBJ_SCREEN: return screen_get(r, static_cast<SCREEN_REC *>(r->object));
    default: return PR_E_PROP;
    }
}

int32_t split_prop_set(PROP_REQUEST *r)
{
    if (!r || !r->object)
        return PR_E_PROP;
    switch (obj_kind(r->object)) {
    case OBJ_SPLITTER: return splitter_set(r, static_cast<SPLITTER_REC *>(r->object));
    case OBJ_SPLITTER_PANE: return pane_set(r, static_cast<PANE_REC *>(r->object));
    // A screen's place in a pane follows from linking and pane forms, so both properties can only
    // be read.
    case OBJ_SCREEN: return r->prop_id == P_SPLITTER || r->prop_id == P_PANE ? PR_E_NO_SET : PR_E_PROP;
    default: return PR_E_PROP;
    }
}
