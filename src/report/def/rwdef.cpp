/*
 * rwdef.cpp - opening and closing report definitions and their screens.
 */
#include "rwdef.h"

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/props.h"
#include "korv/props/fonts.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "rwalloc.h"
#include "rwexec.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwscreen.h"
#include "korv/executive.h"

namespace {

// The low byte of the flags is the kind of opening, the higher bits are switches: 0x0102 is
// RW_OPEN_SELECT with RW_OPEN_VISIBLE.
enum { OPEN_KIND_MASK = 0xFF };

// Frees what the definition holds apart from its screen, which must already be closed or never
// opened. The handle goes last because d is reached through it.
void definition_free(RW_HANDLE h, RW_REPORT_DEF *d)
{
    sm_rw_area_list_free(d->areas);
    sm_rw_area_table_free(d->table);
    sm_rw_free(d->name);
    sm_rw_free(d->qpl_file);
    sm_rw_handle_free(h);
}

/* Drops the nodes that the merge appended from included screens. */
void appended_free(RW_REPORT_DEF *d)
{
    if (!d->append_link)
        return;
    sm_rw_tree_free(d->append_link);
    d->append_link = nullptr;
}

} // namespace

RW_REPORT_DEF *sm_rw_report_def(RW_HANDLE h) { return rw_handle_object<RW_REPORT_DEF>(RW_CLASS_REPORT_DEF, h); }

int sm_rw_screen_open(const char *name, int flags)
{
    if (!name || !*name)
        return 1;
    int rc;
    switch (flags & OPEN_KIND_MASK) {
    case RW_OPEN_WINDOW: rc = sm_r_window(name, 0, 0); break;
    case RW_OPEN_DIALOG: rc = sm_d_window(name, 0, 0); break;
    // Selecting reports failure by a negative number, so any other result counts as success.
    case RW_OPEN_SELECT: rc = sm_n_wselect(name) < 0 ? -1 : 0; break;
    default: return 1;
    }
    if (rc != 0 || !model().current_screen)
        return 1;
    /* a report-format screen serves the run; the user does not see it */
    if (!(flags & RW_OPEN_VISIBLE) && (flags & OPEN_KIND_MASK) != RW_OPEN_SELECT)
        sm_prop_set_int(PR_CURSCREEN, sm_prop_name_to_id("hidden"), 1);
    return 0;
}

int sm_rw_screen_close(int)
{
    // The fonts go while the screen still exists, as their cache key is made from it.
    if (SCREEN_REC *s = model().current_screen; s && (s->flags & SF_FONTS_TAKEN)) {
        font_desc_free_owned(font_cache_key(s));
        s->flags &= ~SF_FONTS_TAKEN;
    }
    return sm_close_screen();
}

RW_HANDLE sm_rw_report_open(const char *name, int flags, RW_HANDLE parent)
{
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_REPORT_DEF, sizeof(RW_REPORT_DEF));
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d)
        return 0;
    d->flags = flags;
    d->name = sm_rw_strdup(name);
    // No screen is open yet at this point, so only the definition is freed; later failures go
    // through sm_rw_report_close, which closes the screen as well.
    if (!d->name || sm_rw_screen_open(name, flags) != 0) {
        definition_free(h, d);
        return 0;
    }
    d->screen = model().current_screen;
    d->layout_mode = sm_rw_layout_gui(d->screen) ? 0 : 1;
    /* the structure is read when the screen opens; a screen opened before
       the report writer started has none yet */
    if (!sm_rw_report_ext(d->screen))
        sm_rw_structure_load(d->screen);
    if (RW_REPORT_EXT *ext = sm_rw_report_ext(d->screen))
        ext->flags = flags;
    // Inclusions are merged before the area table is made, so that the areas cover the included
    // lines too.
    if (sm_rw_inclusions_merge(h, parent) != 0) {
        sm_rw_report_close(h);
        return 0;
    }
    d->table = sm_rw_area_table_new(d->screen);
    if (!d->table || sm_rw_area_list_build(d->table, &d->areas) != 0) {
        sm_rw_report_close(h);
        return 0;
    }
    // The root is set last. A close after an earlier failure finds it null and sends the debugger
    // no RW_DBG_CLOSED without a preceding RW_DBG_OPENED.
    d->root = sm_rw_structure_get(d->screen);
    sm_rw_debugger(RW_DBG_OPENED, d->root, 0);
    return h;
}

void sm_rw_report_close(RW_HANDLE h)
{
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d)
        return;
    if (d->root)
        sm_rw_debugger(RW_DBG_CLOSED, d->root, 0);
    // append_link can point into the screen's own structure, so the appended nodes are freed while
    // the screen is still open.
    appended_free(d);
    if (d->screen) {
        // A selected screen was open before the definition, so it is only deselected, not closed.
        if ((d->flags & OPEN_KIND_MASK) == RW_OPEN_SELECT) {
            sm_wdeselect();
        } else {
            // Closing acts on the current screen. If the selection does not bring up this
            // definition's screen, nothing is closed, rather than some other screen.
            if (model().current_screen != d->screen)
                sm_n_wselect(d->name);
            if (model().current_screen == d->screen)
                sm_rw_screen_close(d->flags);
        }
    }
    definition_free(h, d);
}

int sm_rw_report_relayout(RW_HANDLE h, int mode)
{
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d)
        return 1;
    if (d->layout_mode == mode)
        return 0;
    // The new table and areas are both complete before the old ones are freed, so a failure leaves
    // the definition usable in its former mode.
    RW_AREA_TABLE *table = sm_rw_area_table_new(d->screen, mode);
    RW_AREA *areas = nullptr;
    if (!table || sm_rw_area_list_build(table, &areas) != 0) {
        sm_rw_area_table_free(table);
        return 1;
    }
    sm_rw_area_list_free(d->areas);
    sm_rw_area_table_free(d->table);
    d->table = table;
    d->areas = areas;
    d->layout_mode = mode;
    return 0;
}

const char *sm_rw_report_prop_text(RW_HANDLE h, int property)
{
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d || !d->screen)
        return nullptr;
    // Without a positive object id the property system is not asked, and the result is null.
    int id = sm_prop_objid_of(PROP_SPACE_API, d->screen);
    return id > 0 ? sm_prop_fetch_str(PROP_SPACE_API, id, 0, property, 0) : nullptr;
}
