/*
 * gridmember.cpp - member columns of a grid: the link on each member widget
 * (extension 263, which also carries the column's place in the grid's list),
 * joining and leaving, the synchronised group the columns share, and the
 * release of both sides when a grid or a member is freed.
 */
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/grid.h"

namespace {

/* Screen flag: any group may be adopted by a grid. */
constexpr uint32_t SCR_ADOPT_GROUPS = 0x400;

/* Payload of a member's tag-263 block: its grid and its column node. */
struct GRID_LINK {
    BOX_REC *grid;
    GRID_COLUMN node;
};

GRID_LINK *link_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GRID_COLUMN);
    return b ? ext_data<GRID_LINK>(b) : nullptr;
}

void tell(WIDGET_REC *w)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_WIDGET_REBUILD, 1, w);
}

bool among_fields(WIDGET_REC *w)
{
    const SCREEN_REC *s = w->h.owner;
    int n = w->elem_count ? widget_fldno(w) : 0;
    return s && n >= 1 && n <= s->field_count && s->fields[n - 1] == &w->elements[0];
}

void unlink_node(GRID_EXT *g, GRID_COLUMN *node)
{
    for (GRID_COLUMN **p = &g->columns; *p; p = &(*p)->next)
        if (*p == node) {
            *p = node->next;
            node->next = nullptr;
            return;
        }
}

int first_data_row(const BOX_REC *b, const GRID_EXT *g)
{
    if (!g->column_titles)
        return b->top + 1;
    return b->top + (g->row_separators ? 3 : 2);
}

/* The widget's first element at the grid's first data row and column. */
void place_column(BOX_REC *grid, const GRID_EXT *g, WIDGET_REC *w)
{
    int row = first_data_row(grid, g), column = grid->left + 1;
    if (w->elements[0].row != row)
        widget_field_modify(w, FD_LINE, row);
    if (w->elements[0].column != column)
        widget_field_modify(w, FD_COLM, column);
}

/* A widget leaving every grid stays on its screen: moved left, or made a
   shifting widget as wide as the screen. */
void keep_on_screen(WIDGET_REC *w)
{
    const SCREEN_REC *s = w->h.owner;
    if (!s)
        return;
    int length = w->elem_length;
    int room = s->columns - length;
    if (room >= w->elements[0].column)
        return;
    if (room >= 0) {
        widget_field_modify(w, FD_COLM, room);
        return;
    }
    if (!ext_block_find(w->h.extensions, EXT_SHIFT)) {
        widget_field_modify(w, FD_SHLENG, length);
        widget_field_modify(w, FD_SHINCR, 1);
    }
    widget_field_modify(w, FD_LENG, s->columns);
    widget_field_modify(w, FD_COLM, 0);
}

SYNC_REC *group_of(WIDGET_REC *w)
{
    return w->array_info ? ext_data<ARRAY_INFO>(w->array_info)->sync_group : nullptr;
}

bool ring_of_one(WIDGET_REC *w)
{
    auto *info = w->array_info ? ext_data<ARRAY_INFO>(w->array_info) : nullptr;
    return info && info->ring_next == info;
}

void give_settings(const GRID_EXT *g, SYNC_REC *group)
{
    group->rows = g->rows;
    group->maximum = g->max_occ;
    group->increment = g->scroll_inc;
    group->flags = g->circular ? group->flags | SYNC_FLAG_CIRCULAR : group->flags & ~SYNC_FLAG_CIRCULAR;
}

/* Joins the widget to the grid's group, adopting the widget's own group
   when the grid has none and may take it. */
int join_group(BOX_REC *grid, GRID_EXT *g, WIDGET_REC *w)
{
    SYNC_REC *shared = grid_sync_group(grid);
    SYNC_REC *own = group_of(w);
    SCREEN_REC *s = w->h.owner;
    if (own && own != shared) {
        if (!shared && (grid_sync_compatible(grid, own) || ring_of_one(w) || (s && (s->flags & SCR_ADOPT_GROUPS)))) {
            shared = own;
            grid_push_sync_settings(g, own);
        } else {
            sync_group_remove_array(w);
        }
    }
    if (!shared) {
        /* named, so the grid's sync_group row and the screen file reach it */
        if (!s || !(shared = sync_group_new_unique(s)))
            return -1;
        give_settings(g, shared);
    }
    if (group_of(w) != shared && sync_group_add_array(shared, w) != 0)
        return -1;
    return 0;
}

/* The grid's release: every member loses its link. */
void grid_release(GRID_EXT *g)
{
    while (GRID_COLUMN *c = g->columns) {
        g->columns = c->next;
        ext_block_detach(c->widget, EXT_GRID_COLUMN, 1);
    }
}

} // namespace

void grid_blocks_release(void *, EXT_BLOCK *block)
{
    if (block->tag == EXT_GRID) {
        grid_release(ext_data<GRID_EXT>(block));
    } else if (block->tag == EXT_GRID_COLUMN) {
        GRID_LINK *link = ext_data<GRID_LINK>(block);
        if (GRID_EXT *g = grid_ext_of(link->grid))
            unlink_node(g, &link->node);
    }
}

BOX_REC *grid_of_widget(WIDGET_REC *widget)
{
    GRID_LINK *link = link_of(widget);
    return link ? link->grid : nullptr;
}

int grid_column_index(WIDGET_REC *widget)
{
    GRID_LINK *link = link_of(widget);
    GRID_EXT *g = link ? grid_ext_of(link->grid) : nullptr;
    int n = 1;
    for (GRID_COLUMN *c = g ? g->columns : nullptr; c; c = c->next, ++n)
        if (c == &link->node)
            return n;
    return 0;
}

int grid_sync_compatible(BOX_REC *grid, SYNC_REC *group)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || !group->first_array)
        return 1;
    const ARRAY_INFO *a = group->first_array;
    bool circular = (a->flags & AF_CIRCULAR) != 0;
    if (a->widget->elem_count != g->rows || a->maximum != g->max_occ || a->scroll_increment != g->scroll_inc ||
        circular != (g->circular != 0))
        return 0;
    SYNC_REC *own = grid_sync_group(grid);
    return !own || own == group ? 1 : 0;
}

void grid_push_sync_settings(GRID_EXT *g, SYNC_REC *group)
{
    if (group->rows != g->rows)
        sync_group_set(group, SYNC_SET_ROWS, g->rows);
    if (group->maximum != g->max_occ)
        sync_group_set(group, SYNC_SET_MAXIMUM, g->max_occ);
    if (group->increment != g->scroll_inc)
        sync_group_set(group, SYNC_SET_INCREMENT, g->scroll_inc);
    if (((group->flags & SYNC_FLAG_CIRCULAR) != 0) != (g->circular != 0))
        sync_group_set(group, SYNC_SET_CIRCULAR, g->circular);
}

int grid_member_set(BOX_REC *grid, WIDGET_REC *widget, int position)
{
    GRID_EXT *target = grid ? grid_ext_of(grid) : nullptr;
    if (grid && !target)
        return -1;
    tell(widget);
    EXT_BLOCK *kept = nullptr;
    if (GRID_LINK *link = link_of(widget)) {
        BOX_REC *old = link->grid;
        if (GRID_EXT *g = grid_ext_of(old))
            unlink_node(g, &link->node);
        sync_group_remove_array(widget);
        if (among_fields(widget))
            tell(widget);
        grid_layout_columns(old);
        kept = ext_block_detach(widget, EXT_GRID_COLUMN, 0);
    }
    if (!grid) {
        sm_ffree(kept);
        keep_on_screen(widget);
        return 0;
    }
    EXT_BLOCK *block = kept ? kept : ext_block_new(EXT_GRID_COLUMN, EXT_HEAD + sizeof(GRID_LINK));
    if (!block)
        return -1;
    GRID_LINK *link = ext_data<GRID_LINK>(block);
    link->grid = grid;
    link->node = GRID_COLUMN{nullptr, widget, 0, 0};
    place_column(grid, target, widget);
    if (join_group(grid, target, widget) != 0) {
        sm_ffree(block);
        return -1;
    }
    ext_block_attach(widget, block);
    GRID_COLUMN **at = &target->columns;
    for (int steps = position - 1; *at && (position < 1 || steps > 0); --steps)
        at = &(*at)->next;
    link->node.next = *at;
    *at = &link->node;
    if (widget->array_info) {
        ARRAY_INFO *info = ext_data<ARRAY_INFO>(widget->array_info);
        info->flags &= static_cast<uint8_t>(~(AF_VSCROLL_BAR | AF_CIRCULAR));
        if (target->circular)
            info->flags |= AF_CIRCULAR;
    }
    target->thumb = 0;
    grid_layout_columns(grid);
    return 0;
}

int widget_is_grid_column(WIDGET_REC *w) { return grid_of_widget(w) ? 1 : 0; }

void grid_column_relayout(WIDGET_REC *w)
{
    if (BOX_REC *grid = grid_of_widget(w))
        grid_layout_columns(grid);
}
