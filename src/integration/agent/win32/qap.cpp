/*
 * qap.cpp - the outside test tool's agent library: its entry points
 * looked up, and the engine functions it calls registered for the
 * windows of fields ("Control") and screens ("ChildWin", "MainWin"):
 * the installation directory and the property system of the object
 * behind the window; for grids ("CustomWin") their cells, rows, cursor
 * and the properties of the grid and its columns. The agent passes a
 * call record; the functions answer through its return entry points.
 */
#include "korv/mswin/win.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics.h"
#include "gridwidget.h"
#include "korv/integration/agent.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/nameindex.h"
#include "korv/model/reftypes.h"
#include "korv/mswin/agent.h"
#include "korv/pi/access.h"
#include "korv/pi/groups.h"
#include "korv/pi/grids.h"
#include "korv/pi/platform.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/grid.h"
#include "korv/props/request.h"
#include "lookup.h"
#include "mwstate.h"
#include "screenwin.h"
#include "setupint.h"
#include "subclass.h"

namespace {

/* Type codes of the registration. */
enum { R_INT = 17, R_REAL = 18, R_TEXT = 19, R_LIST = 147, A_INT = 273, A_REAL = 274, A_TEXT = 275 };
// RETURN_TAG goes first into every return call of the agent library. INIT_VERSION is passed once
// to its start call, and a zero answer there stops the registration.
enum { RETURN_TAG = 16, INIT_VERSION = 2 };
// The kind goes into the object id together with a record pointer and has to fit that record: a
// SCREEN_REC, a WIDGET_REC or a BOX_REC. Nothing checks the pair at compile time.
enum { KIND_SCREEN = 0, KIND_WIDGET = 2, KIND_GRID = 4 };
// Upper limit for the text of one cell, in bytes; longer text is cut without notice, so a value of
// 300 bytes is answered as its first 255.
enum { CELL_TEXT_MAX = 255 };

/* One argument of a call: its value from byte 8 on. */
struct QAP_ARG {
    // These bytes are not read here. They only keep the union at offset 8, where the agent puts
    // the value, so their size must not change.
    unsigned char head[8];
    union {
        int integer;
        const char *text;
        double real;
    } value;
};
/* The call record the agent passes: the window first, the arguments
   fourth. */
struct QAP_CALL {
    // The layout belongs to the agent. The second and third members are not used here, but
    // removing them would move args to the wrong offset.
    HWND window;
    void *second;
    void *third;
    QAP_ARG *args;
};

using engine_fn = int (*)(QAP_CALL *);
using init_fn = int (*)(int);
using void_fn = void (*)();
using register_fn = int (*)(const char *, const char *, engine_fn, int, int, ...);
using route_fn = int (*)(const char *);
using ret_int_fn = int (*)(int, int);
using ret_real_fn = int (*)(int, double);
using ret_text_fn = int (*)(int, const char *);
using ret_list_fn = int (*)(int);

// Everything looked up in the agent library. The pointers are valid only while the library stays
// loaded. Handlers call them without a null check, because no handler is registered until
// sm_mw_qap_init has found them; list_close is the exception and is tested at its use.
struct QapState {
    HMODULE library = nullptr;
    init_fn initialize = nullptr;
    void_fn terminate = nullptr;
    register_fn register_fun = nullptr;
    route_fn route_all = nullptr;
    ret_int_fn ret_int = nullptr;
    ret_real_fn ret_real = nullptr;
    ret_text_fn ret_text = nullptr;
    ret_list_fn list_open = nullptr;
    ret_list_fn list_close = nullptr;
};
QapState g_qap;

// Gives null when the library has no export of that name. The cast to F is unchecked, so F has to
// match the real signature of the export; a wrong type shows up only when the pointer is called.
template <class F> F entry(const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(g_qap.library, name)));
}

// The index is not checked against the number of arguments passed. A handler may only read indexes
// below the count it is registered with: get_x_int reads 0 and 1 and is registered with 2.
int arg_int(QAP_CALL *c, int i) { return c && c->args ? c->args[i].value.integer : 0; }
// A null text becomes an empty string, so the setters and dataref_store get a valid pointer in
// every case.
const char *arg_text(QAP_CALL *c, int i) { return c && c->args && c->args[i].value.text ? c->args[i].value.text : ""; }
// Reads the same eight bytes as the other accessors, only as a double, so the argument must be
// registered as A_REAL; an integer there would be misread.
double arg_real(QAP_CALL *c, int i) { return c && c->args ? c->args[i].value.real : 0.0; }

// The three overloads pick the return entry point by the C++ type of the engine's result. That
// type has to agree with the R_ code in the registration: an int answer belongs to R_INT, a double
// to R_REAL, a text to R_TEXT.
int give(int value) { return g_qap.ret_int(RETURN_TAG, value); }
int give(double value) { return g_qap.ret_real(RETURN_TAG, value); }
int give(const char *value) { return g_qap.ret_text(RETURN_TAG, value ? value : ""); }

/* The widget of the field a window shows. */
WIDGET_REC *control_widget(HWND w)
{
    // GetDlgCtrlID answers 0 when it fails, so this test drops windows without a control id as
    // well as those with a negative one.
    if (!w || GetDlgCtrlID(w) <= 0)
        return nullptr;
    // GetPropA gives null for a window that does not carry the property. The checks that follow
    // take a missing record, element or field the same way, and the caller sees null.
    auto *mw = static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD));
    FIELD_REC *f = mw && mw->element ? mw->element->field : nullptr;
    return f ? sm_pi_field_widget(f) : nullptr;
}

/* The property object behind the call's window, by class. */
enum Target { CONTROL, SCREEN };
// The id is made anew on every call from the window, so nothing is kept between calls. When no
// object is found, PR_E_OBJID takes the place of the id and goes on into the property function,
// whose answer is then returned as usual.
template <Target T> int object_id(QAP_CALL *c)
{
    HWND w = c ? c->window : nullptr;
    if (T == CONTROL) {
        WIDGET_REC *widget = control_widget(w);
        return widget ? sm_prop_objid_make(0, KIND_WIDGET, widget) : PR_E_OBJID;
    }
    PI_SCREEN *ps = sm_mw_screen_of(MW_OF_WINDOW, w);
    SCREEN_REC *s = ps ? sm_pi_screen_object(ps) : nullptr;
    return s ? sm_prop_objid_make(0, KIND_SCREEN, s) : PR_E_OBJID;
}

// The window plays no part here or in the two error functions. They are templates only so that
// register_class can treat them like the rest of the set.
template <Target T> int get_sm_base(QAP_CALL *) { return give(smbase_get()); }
template <Target T> int prop_error(QAP_CALL *) { return give(sm_prop_error()); }
template <Target T> int pr_err_msg(QAP_CALL *c) { return give(sm_prop_error_msgno(arg_int(c, 0))); }
// The pattern for all property wrappers below: the object id comes from the window, the remaining
// parameters come from the agent's arguments in unchanged order, and the result type selects the
// return call.
template <Target T> int get_int(QAP_CALL *c) { return give(sm_prop_get_int(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_str(QAP_CALL *c) { return give(sm_prop_get_str(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_dbl(QAP_CALL *c) { return give(sm_prop_get_dbl(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_x_int(QAP_CALL *c) { return give(sm_prop_get_x_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_x_str(QAP_CALL *c) { return give(sm_prop_get_x_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_x_dbl(QAP_CALL *c) { return give(sm_prop_get_x_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_int(QAP_CALL *c) { return give(sm_prop_get_m_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_str(QAP_CALL *c) { return give(sm_prop_get_m_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_dbl(QAP_CALL *c) { return give(sm_prop_get_m_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
// The setters answer with the engine's integer result whatever the type of the stored value, which
// is why the text and real setters are registered as R_INT too.
template <Target T> int set_int(QAP_CALL *c) { return give(sm_prop_set_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int set_str(QAP_CALL *c) { return give(sm_prop_set_str(object_id<T>(c), arg_int(c, 0), arg_text(c, 1))); }
template <Target T> int set_dbl(QAP_CALL *c) { return give(sm_prop_set_dbl(object_id<T>(c), arg_int(c, 0), arg_real(c, 1))); }
template <Target T> int set_x_int(QAP_CALL *c) { return give(sm_prop_set_x_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_int(c, 2))); }
template <Target T> int set_x_str(QAP_CALL *c) { return give(sm_prop_set_x_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_text(c, 2))); }
template <Target T> int set_x_dbl(QAP_CALL *c) { return give(sm_prop_set_x_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_real(c, 2))); }
template <Target T> int set_m_int(QAP_CALL *c) { return give(sm_prop_set_m_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_int(c, 2))); }
template <Target T> int set_m_str(QAP_CALL *c) { return give(sm_prop_set_m_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_text(c, 2))); }
template <Target T> int set_m_dbl(QAP_CALL *c) { return give(sm_prop_set_m_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1), arg_real(c, 2))); }
/* The property core: flags and id space, then the object, then the
   agent's four integers as item, property and element. */
template <Target T> int core_get_int(QAP_CALL *c)
{
    return give(sm_prop_fetch_int(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3)));
}
template <Target T> int core_get_str(QAP_CALL *c)
{
    return give(sm_prop_fetch_str(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3)));
}
template <Target T> int core_get_dbl(QAP_CALL *c)
{
    return give(sm_prop_fetch_dbl(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3)));
}
template <Target T> int core_set_int(QAP_CALL *c)
{
    // The new value is the fifth argument, index 4, after the four integers. The text and real
    // forms read the same slot through their own accessor.
    return give(sm_prop_store_int(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3), arg_int(c, 4)));
}
template <Target T> int core_set_str(QAP_CALL *c)
{
    return give(sm_prop_store_str(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3), arg_text(c, 4)));
}
template <Target T> int core_set_dbl(QAP_CALL *c)
{
    return give(sm_prop_store_dbl(arg_int(c, 0), object_id<T>(c), arg_int(c, 1), arg_int(c, 2), arg_int(c, 3), arg_real(c, 4)));
}

/* Registers the shared function set for one class. */
template <Target T> void register_class(const char *cls)
{
    // In each call the number after the return code must equal the number of argument codes that
    // follow, because a variadic function cannot count them itself. The codes must also match the
    // accessors in the handler: set_x_str reads two integers and a text, hence 3, A_INT, A_INT,
    // A_TEXT.
    register_fn r = g_qap.register_fun;
    r(cls, "get_sm_base", get_sm_base<T>, R_TEXT, 0);
    r(cls, "prop_error", prop_error<T>, R_INT, 0);
    r(cls, "pr_err_msg", pr_err_msg<T>, R_INT, 1, A_INT);
    r(cls, "prop_get_int", get_int<T>, R_INT, 1, A_INT);
    r(cls, "prop_get_str", get_str<T>, R_TEXT, 1, A_INT);
    r(cls, "prop_get_dbl", get_dbl<T>, R_REAL, 1, A_INT);
    r(cls, "prop_get_x_int", get_x_int<T>, R_INT, 2, A_INT, A_INT);
    r(cls, "prop_get_x_str", get_x_str<T>, R_TEXT, 2, A_INT, A_INT);
    r(cls, "prop_get_x_dbl", get_x_dbl<T>, R_REAL, 2, A_INT, A_INT);
    r(cls, "prop_get_m_int", get_m_int<T>, R_INT, 2, A_INT, A_INT);
    r(cls, "prop_get_m_str", get_m_str<T>, R_TEXT, 2, A_INT, A_INT);
    r(cls, "prop_get_m_dbl", get_m_dbl<T>, R_REAL, 2, A_INT, A_INT);
    r(cls, "prop_set_int", set_int<T>, R_INT, 2, A_INT, A_INT);
    r(cls, "prop_set_str", set_str<T>, R_INT, 2, A_INT, A_TEXT);
    r(cls, "prop_set_dbl", set_dbl<T>, R_INT, 2, A_INT, A_REAL);
    r(cls, "prop_set_x_int", set_x_int<T>, R_INT, 3, A_INT, A_INT, A_INT);
    r(cls, "prop_set_x_str", set_x_str<T>, R_INT, 3, A_INT, A_INT, A_TEXT);
    r(cls, "prop_set_x_dbl", set_x_dbl<T>, R_INT, 3, A_INT, A_INT, A_REAL);
    r(cls, "prop_set_m_int", set_m_int<T>, R_INT, 3, A_INT, A_INT, A_INT);
    r(cls, "prop_set_m_str", set_m_str<T>, R_INT, 3, A_INT, A_INT, A_TEXT);
    r(cls, "prop_set_m_dbl", set_m_dbl<T>, R_INT, 3, A_INT, A_INT, A_REAL);
    r(cls, "pr_get_x_m_int", core_get_int<T>, R_INT, 4, A_INT, A_INT, A_INT, A_INT);
    r(cls, "pr_get_x_m_str", core_get_str<T>, R_TEXT, 4, A_INT, A_INT, A_INT, A_INT);
    r(cls, "pr_get_x_m_dbl", core_get_dbl<T>, R_REAL, 4, A_INT, A_INT, A_INT, A_INT);
    r(cls, "pr_set_x_m_int", core_set_int<T>, R_INT, 5, A_INT, A_INT, A_INT, A_INT, A_INT);
    r(cls, "pr_set_x_m_str", core_set_str<T>, R_INT, 5, A_INT, A_INT, A_INT, A_INT, A_TEXT);
    r(cls, "pr_set_x_m_dbl", core_set_dbl<T>, R_INT, 5, A_INT, A_INT, A_INT, A_INT, A_REAL);
    // Called once per class, after its last function has been registered.
    g_qap.route_all(cls);
}

/* The grid whose control the window is. */
BOX_REC *window_grid(QAP_CALL *c)
{
    // Frame records are refused before the cast, so only the object of a non-frame record is taken
    // as a PI_GROUP. A group that is not a grid ends as null as well.
    MW_GRAPHIC *g = c ? mw_grid_record(c->window) : nullptr;
    BOX_REC *box = g && g->object && !g->is_frame ? sm_pi_group_object(static_cast<PI_GROUP *>(g->object)) : nullptr;
    return sm_pi_is_grid(box) ? box : nullptr;
}
int grid_id(QAP_CALL *c)
{
    // Counterpart of object_id for grids, with the same convention: PR_E_OBJID stands in when the
    // window has no grid.
    BOX_REC *grid = window_grid(c);
    return grid ? sm_prop_objid_make(0, KIND_GRID, grid) : PR_E_OBJID;
}
/* A column's widget; the agent counts columns from 0. */
int column_id(QAP_CALL *c)
{
    // Here 0 is a real column, and a negative number is refused before the lookup. In cell_text
    // the number 0 means the row title instead, so column numbers cannot be passed between the two
    // unchanged.
    int n = arg_int(c, 0);
    WIDGET_REC *w = n >= 0 ? sm_pi_grid_column(window_grid(c), n) : nullptr;
    return w ? sm_prop_objid_make(0, KIND_WIDGET, w) : PR_E_OBJID;
}

/* A cell's text, a heading's (row 0) or a row title's (column 0); empty
   when the grid has no such cell. */
std::string cell_text(BOX_REC *grid, int row, int column)
{
    // The reference is initialised before the lookup, which may fill it.
    DATA_REF ref;
    dataref_init(&ref);
    // This one lookup serves headings, row titles and data cells. On null the function leaves at
    // once with an empty text and releases nothing.
    DATA_REF *r = grid ? grid_heading_value(&ref, grid, row, column) : nullptr;
    if (!r)
        return std::string();
    int length = std::min(sm_pi_ref_length(r), static_cast<int>(CELL_TEXT_MAX));
    std::string text;
    // Data cells are answered as displayed, not as stored. The copy takes the smaller of the
    // capped length and the displayed length: with a stored length of 300 and 10 bytes shown,
    // min(255, 10) gives 10. A negative length counts as 0, and a missing display text leaves the
    // result empty.
    if (row >= 1 && column >= 1) {
        int shown = 0;
        const char *display = sm_pi_occ_display_text(nullptr, &shown, PIT_FIELD_OCC, sm_pi_ref_field(r), r->occurrence);
        if (display)
            text.assign(display, static_cast<size_t>(std::max(0, std::min(length, shown))));
    } else if (r->text) {
        // Headings and titles may hold a zero byte before their full length. The text is copied by
        // length and then cut at the first zero, so "Name" in a 10-byte buffer padded with zeros
        // comes out as 4 characters.
        text.assign(r->text, static_cast<size_t>(std::max(0, length)));
        text.resize(std::strlen(text.c_str()));
    }
    // The text has been copied into the string by now, so the result does not depend on the
    // reference any more.
    dataref_release(r, 0);
    return text;
}

// The temporary string lives until the whole expression ends, so its pointer stays valid during
// the return call.
int get_cell_text(QAP_CALL *c) { return give(cell_text(window_grid(c), arg_int(c, 0), arg_int(c, 1)).c_str()); }
int get_row_text(QAP_CALL *c)
{
    BOX_REC *grid = window_grid(c);
    int row = arg_int(c, 0);
    // The list is opened before the grid is looked at, so a window without a grid answers with an
    // empty list instead of no list.
    g_qap.list_open(RETURN_TAG);
    int count = grid ? sm_pi_grid_visible_columns(grid) : 0;
    // Starts at 1 and so leaves out the row title in column 0. With three visible columns the list
    // gets three texts, a missing cell contributing an empty one, so positions keep matching
    // columns.
    for (int column = 1; column <= count; ++column)
        give(cell_text(grid, row, column).c_str());
    // The closing entry point is not among those sm_mw_qap_init insists on, so it can be null
    // here.
    return g_qap.list_close ? g_qap.list_close(RETURN_TAG) : 0;
}
int set_cell_text(QAP_CALL *c)
{
    BOX_REC *grid = window_grid(c);
    int row = arg_int(c, 0), column = arg_int(c, 1);
    DATA_REF ref;
    dataref_init(&ref);
    /* headings and row titles are no data to store into */
    DATA_REF *r = grid && row >= 1 && column >= 1 ? grid_heading_value(&ref, grid, row, column) : nullptr;
    // The answer is 1 when there is no such data cell and 0 once the text has been handed to
    // dataref_store.
    if (!r)
        return give(1);
    dataref_store(r, arg_text(c, 2));
    dataref_release(r, 0);
    return give(0);
}
int get_column_count(QAP_CALL *c) { return give(sm_pi_grid_visible_columns(window_grid(c))); }
int get_column_name(QAP_CALL *c)
{
    BOX_REC *grid = window_grid(c);
    // A grid without column titles answers an empty name. Otherwise the argument is used as
    // cell_text counts columns, with row 0 selecting the heading.
    if (!grid || !sm_pi_grid_column_titles(grid))
        return give("");
    return give(cell_text(grid, 0, arg_int(c, 0)).c_str());
}
int get_current_column(QAP_CALL *c)
{
    // The current field belongs to the application, not to this window, so its grid is compared
    // with the window's grid. Outside this grid, or with no current widget, the answer is 0; a
    // negative index is raised to 0 too.
    BOX_REC *grid = window_grid(c);
    WIDGET_REC *w = sm_pi_field_widget(sm_pi_current_field());
    if (!grid || !w || sm_pi_grid_of(w) != grid)
        return give(0);
    return give(std::max(0, sm_pi_grid_column_index(w)));
}
int get_current_row(QAP_CALL *)
{
    FIELD_REC *f = sm_pi_current_field();
    return give(f ? elem_occurrence(f) : 0);
}
int get_onscreen_row_count(QAP_CALL *c) { return give(sm_pi_grid_onscreen_rows(window_grid(c))); }
int get_total_row_count(QAP_CALL *c) { return give(sm_pi_grid_occurrences(window_grid(c))); }
int is_cell_empty(QAP_CALL *) { return give(0); }
/* The row as the other cell functions count it: the occurrence. */
int set_current_cell(QAP_CALL *c)
{
    WIDGET_REC *w = sm_pi_grid_column(window_grid(c), arg_int(c, 1));
    FIELD_REC *f = arg_int(c, 1) >= 0 ? sm_pi_widget_element(w, 1) : nullptr;
    // The field is later addressed by its number alone, so the screen that owns it has to be
    // selected first; swapping the two calls would apply the number to whichever screen was
    // selected before. The answer is 0 whether or not the cursor was moved.
    if (f && w->h.owner) {
        sm_pi_screen_select(w->h.owner);
        sm_o_gofield(sm_pi_field_number(f), arg_int(c, 0));
    }
    return give(0);
}
int set_current_row(QAP_CALL *) { return give(0); }
int grid_get_int(QAP_CALL *c) { return give(sm_prop_get_int(grid_id(c), arg_int(c, 0))); }
int grid_get_str(QAP_CALL *c) { return give(sm_prop_get_str(grid_id(c), arg_int(c, 0))); }
int grid_get_dbl(QAP_CALL *c) { return give(sm_prop_get_dbl(grid_id(c), arg_int(c, 0))); }
int grid_set_int(QAP_CALL *c) { return give(sm_prop_set_int(grid_id(c), arg_int(c, 0), arg_int(c, 1))); }
int grid_set_str(QAP_CALL *c) { return give(sm_prop_set_str(grid_id(c), arg_int(c, 0), arg_text(c, 1))); }
int grid_set_dbl(QAP_CALL *c) { return give(sm_prop_set_dbl(grid_id(c), arg_int(c, 0), arg_real(c, 1))); }
// For the column functions argument 0 is the column and is consumed by column_id, so the property
// moves to index 1 and a new value to index 2.
int col_get_int(QAP_CALL *c) { return give(sm_prop_get_int(column_id(c), arg_int(c, 1))); }
int col_get_str(QAP_CALL *c) { return give(sm_prop_get_str(column_id(c), arg_int(c, 1))); }
int col_get_dbl(QAP_CALL *c) { return give(sm_prop_get_dbl(column_id(c), arg_int(c, 1))); }
int col_set_int(QAP_CALL *c) { return give(sm_prop_set_int(column_id(c), arg_int(c, 1), arg_int(c, 2))); }
int col_set_str(QAP_CALL *c) { return give(sm_prop_set_str(column_id(c), arg_int(c, 1), arg_text(c, 2))); }
int col_set_dbl(QAP_CALL *c) { return give(sm_prop_set_dbl(column_id(c), arg_int(c, 1), arg_real(c, 2))); }

/* The grid functions; the agent routes this class itself. */
void register_grid(const char *cls)
{
    register_fn r = g_qap.register_fun;
    r(cls, "get_cell_text", get_cell_text, R_TEXT, 2, A_INT, A_INT);
    // The only function answering with a list; R_LIST goes with the open and close calls in
    // get_row_text.
    r(cls, "get_row_text", get_row_text, R_LIST, 1, A_INT);
    r(cls, "set_cell_text", set_cell_text, R_INT, 3, A_INT, A_INT, A_TEXT);
    r(cls, "get_column_count", get_column_count, R_INT, 0);
    r(cls, "get_column_name", get_column_name, R_TEXT, 1, A_INT);
    r(cls, "get_current_column", get_current_column, R_INT, 0);
    r(cls, "get_current_row", get_current_row, R_INT, 0);
    r(cls, "get_onscreen_row_count", get_onscreen_row_count, R_INT, 0);
    r(cls, "get_total_row_count", get_total_row_count, R_INT, 0);
    r(cls, "is_cell_empty", is_cell_empty, R_INT, 2, A_INT, A_INT);
    r(cls, "set_current_cell", set_current_cell, R_INT, 2, A_INT, A_INT);
    r(cls, "set_current_row", set_current_row, R_INT, 1, A_INT);
    r(cls, "prop_get_int", grid_get_int, R_INT, 1, A_INT);
    r(cls, "prop_get_str", grid_get_str, R_TEXT, 1, A_INT);
    r(cls, "prop_get_dbl", grid_get_dbl, R_REAL, 1, A_INT);
    r(cls, "prop_set_int", grid_set_int, R_INT, 2, A_INT, A_INT);
    r(cls, "prop_set_str", grid_set_str, R_INT, 2, A_INT, A_TEXT);
    r(cls, "prop_set_dbl", grid_set_dbl, R_INT, 2, A_INT, A_REAL);
    // Each column function is registered with one argument more than its grid counterpart, the
    // leading column number.
    r(cls, "prop_col_get_int", col_get_int, R_INT, 2, A_INT, A_INT);
    r(cls, "prop_col_get_str", col_get_str, R_TEXT, 2, A_INT, A_INT);
    r(cls, "prop_col_get_dbl", col_get_dbl, R_REAL, 2, A_INT, A_INT);
    r(cls, "prop_col_set_int", col_set_int, R_INT, 3, A_INT, A_INT, A_INT);
    r(cls, "prop_col_set_str", col_set_str, R_INT, 3, A_INT, A_INT, A_TEXT);
    r(cls, "prop_col_set_dbl", col_set_dbl, R_INT, 3, A_INT, A_INT, A_REAL);
}

void init_hook() { sm_mw_qap_init(); }
void term_hook() { sm_mw_qap_term(); }
// Handed out by address through sm_qap_hooks; being static, it stays valid for the whole run. The
// order of the members is start, then end.
const MW_AGENT_HOOKS hooks = {init_hook, term_hook};

} // namespace

extern "C" {

void sm_mw_qap_init(void)
{
    // A repeated call keeps the module already loaded, so the load count stays at one and the
    // single FreeLibrary in qap_reset balances it.
    if (!g_qap.library)
        g_qap.library = LoadLibraryA("assist.dll");
    // Without the agent library nothing is registered and qap_started is left as it was, so the
    // program runs on without the agent.
    if (!g_qap.library)
        return;
    g_qap.initialize = entry<init_fn>("QAP_InitializeV");
    g_qap.terminate = entry<void_fn>("QAP_Terminate");
    g_qap.register_fun = entry<register_fn>("QAP_RegisterClassFun");
    g_qap.route_all = entry<route_fn>("QAP_RouteAllClassFun");
    g_qap.ret_int = entry<ret_int_fn>("QAP_ReturnInteger");
    g_qap.ret_real = entry<ret_real_fn>("QAP_ReturnReal");
    g_qap.ret_text = entry<ret_text_fn>("QAP_ReturnString");
    g_qap.list_open = entry<ret_list_fn>("QAP_ReturnListOpen");
    g_qap.list_close = entry<ret_list_fn>("QAP_ReturnListClose");
    // All these must exist before anything is registered. The null and boolean returns are tested
    // for presence only and not kept. list_close is left out of the test.
    bool complete = g_qap.initialize && g_qap.terminate && g_qap.register_fun && g_qap.route_all && g_qap.ret_int &&
                    g_qap.ret_real && g_qap.ret_text && g_qap.list_open && GetProcAddress(g_qap.library, "QAP_ReturnNull") &&
                    GetProcAddress(g_qap.library, "QAP_ReturnBoolean");
    // The order matters: initialize is called only when the set is complete, and then its pointer
    // is known not to be null.
    if (!complete || g_qap.initialize(INIT_VERSION) == 0)
        return;
    register_class<CONTROL>("Control");
    // Both window classes show screens, so they share the same SCREEN handlers under two class
    // names.
    register_class<SCREEN>("ChildWin");
    register_class<SCREEN>("MainWin");
    register_grid("CustomWin");
    // Set last, so the flag means that all four classes have been registered.
    mw_state().qap_started = 1;
}

void sm_mw_qap_term(void)
{
    // Can be called when no library was found. The library stays loaded and the pointers stay in
    // place; only qap_reset gives them up.
    if (g_qap.library && g_qap.terminate)
        g_qap.terminate();
}

} // extern "C"

const MW_AGENT_HOOKS *sm_qap_hooks(void) { return &hooks; }

void qap_reset()
{
    // The module is freed before the state is cleared, since clearing first would lose the handle.
    // The agent is not ended here: sm_mw_qap_term does that and needs the library still loaded, so
    // it has to come before.
    if (g_qap.library)
        FreeLibrary(g_qap.library);
    g_qap = QapState{};
    mw_state().qap_started = 0;
}
