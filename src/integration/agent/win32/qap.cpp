/*
 * qap.cpp - the outside test tool's agent library: its entry points
 * looked up, and the engine functions it calls registered for the
 * windows of fields ("Control") and screens ("ChildWin", "MainWin"):
 * the installation directory and the property system of the object
 * behind the window. The agent passes a call record; the functions
 * answer through its return entry points.
 */
#include "korv/mswin/win.h"

#include <string>

#include "korv/integration/agent.h"
#include "korv/mswin/agent.h"
#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "mwstate.h"
#include "screenwin.h"
#include "setupint.h"
#include "subclass.h"

namespace {

/* Type codes of the registration. */
enum { R_INT = 17, R_REAL = 18, R_TEXT = 19, A_INT = 273, A_REAL = 274, A_TEXT = 275 };
enum { RETURN_TAG = 16, INIT_VERSION = 2 };
enum { KIND_SCREEN = 0, KIND_WIDGET = 2 };

/* One argument of a call: its value from byte 8 on. */
struct QAP_ARG {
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

template <class F> F entry(const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(g_qap.library, name)));
}

int arg_int(QAP_CALL *c, int i) { return c && c->args ? c->args[i].value.integer : 0; }
const char *arg_text(QAP_CALL *c, int i) { return c && c->args && c->args[i].value.text ? c->args[i].value.text : ""; }
double arg_real(QAP_CALL *c, int i) { return c && c->args ? c->args[i].value.real : 0.0; }

int give(int value) { return g_qap.ret_int(RETURN_TAG, value); }
int give(double value) { return g_qap.ret_real(RETURN_TAG, value); }
int give(const char *value) { return g_qap.ret_text(RETURN_TAG, value ? value : ""); }

/* The widget of the field a window shows. */
WIDGET_REC *control_widget(HWND w)
{
    if (!w || GetDlgCtrlID(w) <= 0)
        return nullptr;
    auto *mw = static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD));
    FIELD_REC *f = mw && mw->element ? mw->element->field : nullptr;
    return f ? sm_pi_field_widget(f) : nullptr;
}

/* The property object behind the call's window, by class. */
enum Target { CONTROL, SCREEN };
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

template <Target T> int get_sm_base(QAP_CALL *) { return give(smbase_get()); }
template <Target T> int prop_error(QAP_CALL *) { return give(sm_prop_error()); }
template <Target T> int pr_err_msg(QAP_CALL *c) { return give(sm_prop_error_msgno(arg_int(c, 0))); }
template <Target T> int get_int(QAP_CALL *c) { return give(sm_prop_get_int(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_str(QAP_CALL *c) { return give(sm_prop_get_str(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_dbl(QAP_CALL *c) { return give(sm_prop_get_dbl(object_id<T>(c), arg_int(c, 0))); }
template <Target T> int get_x_int(QAP_CALL *c) { return give(sm_prop_get_x_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_x_str(QAP_CALL *c) { return give(sm_prop_get_x_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_x_dbl(QAP_CALL *c) { return give(sm_prop_get_x_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_int(QAP_CALL *c) { return give(sm_prop_get_m_int(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_str(QAP_CALL *c) { return give(sm_prop_get_m_str(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
template <Target T> int get_m_dbl(QAP_CALL *c) { return give(sm_prop_get_m_dbl(object_id<T>(c), arg_int(c, 0), arg_int(c, 1))); }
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
    g_qap.route_all(cls);
}

void init_hook() { sm_mw_qap_init(); }
void term_hook() { sm_mw_qap_term(); }
const MW_AGENT_HOOKS hooks = {init_hook, term_hook};

} // namespace

extern "C" {

void sm_mw_qap_init(void)
{
    if (!g_qap.library)
        g_qap.library = LoadLibraryA("assist.dll");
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
    bool complete = g_qap.initialize && g_qap.terminate && g_qap.register_fun && g_qap.route_all && g_qap.ret_int &&
                    g_qap.ret_real && g_qap.ret_text && g_qap.list_open && GetProcAddress(g_qap.library, "QAP_ReturnNull") &&
                    GetProcAddress(g_qap.library, "QAP_ReturnBoolean");
    if (!complete || g_qap.initialize(INIT_VERSION) == 0)
        return;
    register_class<CONTROL>("Control");
    register_class<SCREEN>("ChildWin");
    register_class<SCREEN>("MainWin");
    mw_state().qap_started = 1;
}

void sm_mw_qap_term(void)
{
    if (g_qap.library && g_qap.terminate)
        g_qap.terminate();
}

} // extern "C"

const MW_AGENT_HOOKS *sm_qap_hooks(void) { return &hooks; }

void qap_reset()
{
    if (g_qap.library)
        FreeLibrary(g_qap.library);
    g_qap = QapState{};
    mw_state().qap_started = 0;
}
