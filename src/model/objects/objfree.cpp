/*
 * objfree.cpp - freeing screen objects by their owner: extension chains
 * (with the storage an array or occurrence block holds), destroy watchers,
 * the name index, then the record itself.
 */
#include "korv/model/objects.h"

#include "korv/foundation/hookcells.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/syncgroups.h"
#include "korv/model/watchers.h"
#include "korv/foundation/smmem.h"

// The chain is emptied before its blocks are released, so code called on the way finds no block
// that is about to be freed. The object may be null, but then storage behind array and occurrence
// blocks is not released.
void ext_chain_free(void *object, EXT_BLOCK **chain)
{
    const ModelCells &cells = model().cells;
    EXT_BLOCK *b = *chain;
    *chain = nullptr;
    while (b) {
        EXT_BLOCK *next = b->next;
        /* storage behind a widget's array and occurrence texts goes first */
        if (object && obj_kind(object) == OBJ_WIDGET) {
            if (b->tag == EXT_ARRAY && static_cast<WIDGET_REC *>(object)->array_info == b)
                array_storage_release(ext_data<ARRAY_INFO>(b));
            else if (b->tag == EXT_OCC_PROPS)
                occ_prop_storage_release(ext_data<OCC_PROP_STORE>(b));
        }
        if ((b->tag == EXT_GRID || b->tag == EXT_GRID_COLUMN) && cells.grid_release)
            cells.grid_release(object, b);
        // A container data block goes through this release and then through ext_release as well;
        // both need it intact, so sm_ffree comes last.
        if (b->tag == EXT_MEMBER_LIST || b->tag == EXT_CONTAINER_DATA || b->tag == EXT_CONTAINER_LINK)
            container_block_release(b);
        if (cells.ext_release && (b->tag == EXT_MENU || b->tag == EXT_MENU_REQUEST ||
                                  b->tag == EXT_CONTAINER_DATA))
            cells.ext_release(object, b);
        if (b->tag == EXT_CHART && cells.chart_release)
            cells.chart_release(b);
        sm_ffree(b);
        b = next;
    }
}

static void notify_destroy(int kind, void *object)
{
    (void)kind; /* the header carries it */
    obj_release_links(object);
}

// Links are released first, while the record and its chain are still whole. The entries in the
// screen's field table are not cleared, so the caller must do that.
void widget_free_core(WIDGET_REC *w)
{
    if (!w)
        return;
    notify_destroy(OBJ_WIDGET, w);
    SCREEN_REC *s = w->h.owner;
    // The screen must not keep a pointer to the freed widget.
    if (s && s->remembered_widget == w)
        s->remembered_widget = nullptr;
    ext_chain_free(w, &w->h.extensions);
    if (w->elements) {
        for (int i = 0; i < w->elem_count; ++i)
            sm_ffree(w->elements[i].text);
        sm_ffree(w->elements);
    }
    sm_ffree(w);
}

void region_free_core(REGION_REC *r)
{
    if (!r)
        return;
    notify_destroy(OBJ_REGION, r);
    ext_chain_free(r, &r->h.extensions);
    sm_ffree(r->text);
    sm_ffree(r);
}

void box_free_core(BOX_REC *b)
{
    if (!b)
        return;
    notify_destroy(OBJ_BOX, b);
    ext_chain_free(b, &b->h.extensions);
    sm_ffree(b);
}

// Drops the screen's references to the group as current group and as entry record, but leaves its
// slot in the group table; group_delete closes the gap.
void group_free_core(GROUP_REC *g)
{
    if (!g)
        return;
    notify_destroy(OBJ_GROUP, g);
    SCREEN_REC *s = g->h.owner;
    if (s && s->cur_group == g)
        s->cur_group = nullptr;
    if (s && s->entry_record[0] == g->group_no)
        s->entry_record[0] = 0;
    ext_chain_free(g, &g->h.extensions);
    sm_ffree(g);
}

// Neither unlinks the view nor releases its members, so it suits views not yet linked or screens
// being freed whole; otherwise use tview_free.
void tview_free_core(TVIEW_REC *t)
{
    if (!t)
        return;
    notify_destroy(OBJ_TVIEW, t);
    ext_chain_free(t, &t->h.extensions);
    sm_ffree(t);
}

// Frees what the screen holds but not its record, which is left with empty lists and zero counts.
// The extension chain goes last because the lists of table views and sync groups hang on it, and
// freeing the chain would free those list blocks but not the records they lead to.
void screen_content_free(SCREEN_REC *s)
{
    if (!s)
        return;
    /* splitters and pane memberships are the splitter layer's to free */
    if (splitter_hook_fn split = hook_cells().splitter_hook)
        if (ext_block_find(s->h.extensions, EXT_SPLITTER) || ext_block_find(s->h.extensions, EXT_SPLITTER_PANE))
            split(SPLIT_OP_FREED, s);
    for (TVIEW_REC *t = screen_tviews(s); t;) {
        TVIEW_REC *next = t->next;
        tview_free_core(t);
        t = next;
    }
    for (BOX_REC *b = s->boxes; b;) {
        BOX_REC *next = b->next;
        b->box_flags &= ~BX_LAYOUT;
        box_free_core(b);
        b = next;
    }
    s->boxes = nullptr;
    /* a group lets go of its members before it goes */
    while (SYNC_REC *g = screen_sync_groups(s))
        sync_group_free(g);
    /* From the last entry, each widget freed at its first element. */
    for (int f = s->fields ? s->field_count - 1 : -1; f >= 0; --f) {
        FIELD_REC *e = s->fields[f];
        if (!e)
            continue;
        WIDGET_REC *w = e->widget;
        // Clears the table entries of all the widget's elements before it is freed, so the loop
        // does not reach it again through an earlier occurrence. A widget in fields 4 to 6 is met
        // at index 5; indexes 3 to 5 become null and the next two passes skip. Comparing addresses
        // leaves entries of other widgets alone.
        for (int i = 0; i < w->elem_count; ++i) {
            int n = w->elements[i].field_no;
            if (n >= 1 && n <= s->field_count && s->fields[n - 1] == &w->elements[i])
                s->fields[n - 1] = nullptr;
        }
        widget_free_core(w);
    }
    sm_ffree(s->fields);
    s->fields = nullptr;
    s->field_count = 0;
    s->cur_field = nullptr;
    if (s->groups) {
        // Groups go after the widgets, whose member blocks point to them.
        for (int i = 1; i < s->group_count; ++i)
            group_free_core(s->groups[i]);
        sm_ffree(s->groups);
    }
    s->groups = nullptr;
    s->group_count = 0;
    s->cur_group = nullptr;
    name_index_free(s);
    sm_ffree(s->name);
    s->name = nullptr;
    for (REGION_REC *r = s->regions; r;) {
        REGION_REC *next = r->next;
        region_free_core(r);
        r = next;
    }
    s->regions = nullptr;
    notify_destroy(OBJ_SCREEN, s);
    ext_chain_free(s, &s->h.extensions);
}

void screen_free(SCREEN_REC *s)
{
    if (!s)
        return;
    // Cleared before the content goes, so code called during the freeing does not find a
    // half-freed screen as the current one.
    if (model().current_screen == s)
        model().current_screen = nullptr;
    screen_content_free(s);
    sm_ffree(s);
}
