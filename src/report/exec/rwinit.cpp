/*
 * rwinit.cpp - the report writer's start-up and the event hook through
 * which the screen model, QPL and close-down reach it.
 */
#include <cstring>

#include "korv/foundation/installed.h"
#include "korv/foundation/startup.h"
#include "korv/library.h"
#include "korv/model/modelstate.h"
#include "korv/props/fonts.h"
#include "korv/report/report.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "rwkeyed.h"
#include "rwprops.h"
#include "rwscreen.h"
#include "runtext.h"
#include "rundialog.h"
#include "rwprint.h"
#include "rwviewer.h"
#include "rwwizard.h"

namespace {

// Brings the report writer up and then answers numbered events for the rest of the program.
// sm_rw_init settles batch mode, opens the report library, and registers the wizard, properties
// and drivers, adding menus and print settings only outside batch. From then on sm_rw_event_hook
// casts the untyped data pointer to the type its event number implies and hands the work on, so
// number and pointer must agree. The library number stays in one InitState until the close-down
// event closes it.
enum {
    EV_VISIT = 10,
    EV_FREED = 11,
    EV_OPENED = 13,
    EV_COPY = 14,
    EV_DELETE = 15,
    EV_FIND = 18,
    EV_CLOSE_DOWN = 20,
    EV_IS_REPORT = 23,
    EV_COLOUR = 29,
    EV_AREA_FONT = 30,
    EV_WORD_WRAP = 31,
    EV_RESIZED = 40,
    EV_RUN = 42,
};
enum { RUN_STATEMENT = 0, RUN_REPORT = 1 };
enum { NO_LIBRARY = -1, WIDGET_TEXT_TYPE = 3, WIDGET_FIELD_TYPE = 1 };

const char LIBRARY_NAME[] = "korrw4.lib";

struct InitState {
    int library = NO_LIBRARY; /* the report library's number */
};
// The state is built on the first call, so it is ready whenever start-up or an event first asks
// for it.
InitState &init_state()
{
    static InitState s;
    return s;
}

struct COPY_REQ {
    SCREEN_REC *screen;
    RW_NODE *node;
    void *result;
};
struct FIND_REQ {
    SCREEN_REC *screen;
    const char *name;
    // Points at the caller's own pointer, which must be null before the search, because
    // find_visitor takes a non-null value as already found.
    void **result;
};

struct Visit {
    obj_visitor_fn visitor;
    void *user;
};

// Unpacks the Visit record so that a visitor written for the screen model can be driven by
// sm_rw_node_visit, which passes a single data pointer.
int visit_node(int kind, RW_NODE *node, void *data)
{
    Visit *v = static_cast<Visit *>(data);
    return v->visitor(kind, node, v->user);
}

// The first node with exactly this name wins, as later matches see the result already set. Nodes
// without a name are passed over.
int find_visitor(int, RW_NODE *node, void *data)
{
    FIND_REQ *r = static_cast<FIND_REQ *>(data);
    if (!*r->result && node->name && std::strcmp(node->name, r->name) == 0)
        *r->result = node;
    return 0;
}

} // namespace

int sm_rw_library() { return init_state().library; }

int sm_rw_event_hook(int event, int value, void *data)
{
    switch (event) {
    case EV_VISIT: {
        VISIT_REQ *r = static_cast<VISIT_REQ *>(data);
        Visit v{r->visitor, r->user};
        int answer = sm_rw_node_visit(r->screen, visit_node, &v);
        // The request's result is written only for a non-zero answer, so the value the caller put
        // there stands otherwise.
        if (answer)
            r->result = answer;
        return 0;
    }
    case EV_FREED: {
        OBJ_HEADER *h = static_cast<OBJ_HEADER *>(data);
        // A freed screen takes its whole report structure with it; other objects only give up what
        // was keyed to them.
        if (h && h->obj_kind == OBJ_SCREEN)
            sm_rw_structure_free(reinterpret_cast<SCREEN_REC *>(h));
        else if (h)
            sm_rw_keyed_release_all(h);
        return 0;
    }
    case EV_OPENED:
        sm_rw_structure_load(static_cast<SCREEN_REC *>(data));
        return 0;
    case EV_COPY: {
        COPY_REQ *r = static_cast<COPY_REQ *>(data);
        r->result = sm_rw_node_copy_to_screen(r->screen, r->node);
        return 0;
    }
    case EV_DELETE: return sm_rw_node_remove(static_cast<RW_NODE *>(data));
    case EV_FIND: {
        FIND_REQ *r = static_cast<FIND_REQ *>(data);
        if (r && r->screen && r->name)
            sm_rw_node_visit(r->screen, find_visitor, r);
        return 0;
    }
    case EV_CLOSE_DOWN:
        // Mirrors the test in sm_rw_init: batch runs installed no menus and read no print
        // settings, so there is nothing to unload or save.
        if (!sm_rw_batch()) {
            sm_rw_report_close_down();
            sm_rw_viewer_menus_unload();
            sm_rw_print_settings_save();
        }
        if (init_state().library >= 0)
            sm_l_close(init_state().library);
        // Forgetting the number keeps a second close-down event from closing the library again.
        init_state().library = NO_LIBRARY;
        return 0;
    case EV_IS_REPORT: return sm_rw_structure_get(static_cast<SCREEN_REC *>(data)) ? 1 : 0;
    case EV_COLOUR: return value;
    case EV_AREA_FONT: {
        /* a layout area's text is as tall as the report's character cell */
        auto *box = static_cast<BOX_REC *>(data);
        int32_t height = 0;
        // The font is left alone unless the owner's cell size is known. A cell height of 240 sets
        // a size of 120.
        if (box && sm_rw_cell_size_get(box->h.owner, nullptr, nullptr, &height) == 0)
            font_desc_set(value, FA_SIZE, height / 2, nullptr);
        return 0;
    }
    case EV_RESIZED: {
        auto *screen = static_cast<SCREEN_REC *>(data);
        sm_rw_cell_size_compute(screen, sm_rw_report_ext(screen));
        return 0;
    }
    case EV_WORD_WRAP: {
        WIDGET_REC *w = static_cast<WIDGET_REC *>(data);
        if (!w)
            return 0;
        int type = w->widget_type;
        SCREEN_REC *s = static_cast<SCREEN_REC *>(w->h.owner);
        // The whole condition comes before the ?: choice. Text widgets wrap on every screen,
        // fields only on a screen that has a report structure.
        return type == WIDGET_TEXT_TYPE || (type == WIDGET_FIELD_TYPE && sm_rw_structure_get(s)) ? 1 : 0;
    }
    case EV_RUN: {
        const char *text = static_cast<const char *>(data);
        return value == RUN_STATEMENT ? sm_rw_run_text_mode5(text) : sm_rw_runreport(text);
    }
    default: return 0;
    }
}

extern "C" int sm_rw_init(void)
{
    int *suppressed = startup_cells().display_suppressed;
    // Batch mode must be set first, since the steps below ask sm_rw_batch(). A missing cell counts
    // as not suppressed.
    sm_rw_batch_set(suppressed && *suppressed ? 1 : 0);
    int library = sm_l_open_syslib(LIBRARY_NAME);
    if (library < 0) {
        // Without the library an interactive start reports the error and gives up with 2, while a
        // batch run carries on and leaves the number at NO_LIBRARY.
        if (!sm_rw_batch()) {
            syslib_error_report(LIBRARY_NAME, library);
            return 2;
        }
    } else {
        init_state().library = library;
    }
    sm_rw_wizard_install();
    sm_rw_props_register();
    sm_rw_drivers_register();
    if (!sm_rw_batch()) {
        sm_rw_editor_menus_install();
        sm_rw_viewer_menus_install();
        sm_rw_print_settings_read();
        sm_rw_print_functions_install();
    }
    return 0;
}
