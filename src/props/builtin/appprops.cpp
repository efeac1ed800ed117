/*
 * appprops.cpp - properties of the application object: the object under
 * the mouse, control strings and message texts of the whole application,
 * the environment the engine runs in, the session texts, the provider URL,
 * and the compatibility switches.
 */
#include <cstring>

#include "answers.h"
#include "apppropstate.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/executive.h"
#include "korv/executive/keys.h"
#include "korv/executive/mouse.h"
#include "korv/executive/zoom.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/osenv.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/extobj.h"
#include "korv/model/inquiry.h"
#include "korv/model/nameindex.h"
#include "korv/props/cells.h"
#include "propids.h"

namespace {
/* XA hook request that names the server environment. */
enum { XA_IN_SERVER = 24 };
/* Properties of the middleware layer's own family. */
enum { PR_MIDDLEWARE = 6194, PR_TP_AGENT_TYPE = 6195 };
enum { MIDDLEWARE_TUXEDO = 1, MIDDLEWARE_ZEPNET = 2 };
enum {
    PV_SERVER_NONE = 0,
    PV_SERVER_UNKNOWN = 1,
    PV_SERVER_TUXEDO = 5,
    PV_SERVER_ZEPNET = 6,
    PV_SERVER_OLE_DOCUMENT = 7,
    PV_STANDALONE = 3,
};
/* Application flag of the control-string calls. */
enum { CTRL_APPLICATION = 1 };
constexpr const char *PROVIDER_URL_VARIABLE = "SMPROVIDERURL";

bool in_xform() { return sm_inquire(I_INXFORM) != 0; }

/* A kept text replaced by a copy of a non-empty text, removed by the empty
   one. */
int32_t keep_text(char *&slot, const char *text)
{
    char *copy = nullptr;
    if (text && *text && !(copy = sm_strdup(text)))
        return PR_E_MALLOC;
    sm_ffree(slot);
    slot = copy;
    return 0;
}

// The property's table row supplies the bit to test, so one function serves every switch of a
// word.
int32_t compat_get(PROP_REQUEST *r, int word)
{
    bool on = app_prop_state().compat[word] & static_cast<uint32_t>(prop_row_arg(r));
    return prop_answer(r, on ? 1 : 0, PROP_T_BOOL);
}

int32_t compat_set(PROP_REQUEST *r, int word)
{
    uint32_t &bits = app_prop_state().compat[word];
    auto bit = static_cast<uint32_t>(prop_row_arg(r));
    // Only the row's own bit changes: with the word at 5 and the bit 4, a value of 0 leaves 1, and
    // a non-zero value leaves 5.
    bits = r->int_value ? bits | bit : bits & ~bit;
    return 0;
}
} // namespace

AppPropState &app_prop_state()
{
    // Built on the first call, so the state can be used however early a handler runs.
    static AppPropState state;
    return state;
}

// The texts are freed first because assigning a fresh state merely overwrites the pointers. The
// reset also clears provider_url_read, so the next get consults the environment again.
void app_prop_state_reset()
{
    AppPropState &s = app_prop_state();
    sm_ffree(s.query_end_session);
    sm_ffree(s.end_session);
    sm_ffree(s.provider_url);
    s = AppPropState{};
}

// A negative n only asks. In either case the answer is the mode from before the call, which lets a
// caller put it back later.
int web_mode_set(int n)
{
    AppPropState &s = app_prop_state();
    int old = s.in_web;
    if (n >= 0)
        s.in_web = n;
    return old;
}

// 2 selects the second word, and any other number the first.
uint32_t app_compat_word(int which) { return app_prop_state().compat[which == 2 ? 1 : 0]; }

int32_t prop_mouse_get(PROP_REQUEST *r)
{
    const MOUSE_STATE *m = mouse_state();
    // Without a mouse state or an element under the mouse, the numbers come out as 0 and the names
    // as empty text, not as errors.
    FIELD_REC *e = m ? m->element : nullptr;
    switch (r->prop_id) {
    case PR_MOUSE_FIELD: return prop_answer(r, e ? e->field_no : 0);
    case PR_MOUSE_FIELD_NAME: return prop_answer_text(r, e ? obj_name(e->widget) : nullptr);
    case PR_MOUSE_FIELD_OCC: return prop_answer(r, e ? elem_occurrence(e) : 0);
    case PR_MOUSE_FORM_NAME: return prop_answer_text(r, m && m->screen ? m->screen->name : nullptr);
    default: return PR_E_PROP;
    }
}

// Item 0 is refused here and in the setter; a control string that comes back null is answered as
// empty text.
int32_t prop_app_ctrl_get(PROP_REQUEST *r)
{
    if (r->element == 0)
        return PR_E_PROP_ITEM;
    return prop_answer_text(r, sm_getjctrl(r->element, CTRL_APPLICATION));
}

int32_t prop_app_ctrl_set(PROP_REQUEST *r)
{
    if (r->element == 0)
        return PR_E_PROP_ITEM;
    // Whatever the reason for a failure, it is reported as PR_E_MALLOC.
    return sm_putjctrl(r->element, r->text_value, CTRL_APPLICATION) ? PR_E_MALLOC : 0;
}

int32_t prop_app_env_get(PROP_REQUEST *r)
{
    const PropCells &c = prop_cells();
    const HookCells &hooks = hook_cells();
    switch (r->prop_id) {
    case PR_IN_ZOOM: return prop_answer(r, zoom_levels() > 0 ? 1 : 0, PROP_T_BOOL);
    // An installed window-system hook is what counts as running in a GUI.
    case PR_IN_GUI: return prop_answer(r, foundation_cells().ws_hook ? 1 : 0, PROP_T_BOOL);
    case PR_IN_WEB: return prop_answer(r, app_prop_state().in_web, PROP_T_BOOL);
    case PR_HAS_RW: return prop_answer(r, hooks.report_writer_hook ? 1 : 0, PROP_T_BOOL);
    // The order decides when several hooks are installed: the XA hook answers for itself, then the
    // middleware kind is translated, and the frame event hook is asked only when both are absent.
    case PR_IN_SERVER:
        if (hooks.xa_hook)
            return prop_answer(r, hooks.xa_hook(XA_IN_SERVER, r));
        if (hooks.middleware_hook) {
            // The kind comes from another property of the application object; a kind that is
            // neither of the two known ones is answered as PV_SERVER_UNKNOWN.
            int kind = sm_prop_get_int(PR_APPLICATION, PR_MIDDLEWARE);
            return prop_answer(r, kind == MIDDLEWARE_TUXEDO   ? PV_SERVER_TUXEDO
                                 : kind == MIDDLEWARE_ZEPNET ? PV_SERVER_ZEPNET
                                                             : PV_SERVER_UNKNOWN);
        }
        return prop_answer(r, c.frame_event_hook && c.frame_event_hook() ? PV_SERVER_OLE_DOCUMENT : PV_SERVER_NONE);
    case PR_AGENT_TYPE:
        // The agent type is asked for only when a middleware hook is installed.
        return prop_answer(r, hooks.middleware_hook ? sm_prop_get_int(PR_APPLICATION, PR_TP_AGENT_TYPE)
                                                   : PV_STANDALONE);
    default: return PR_E_PROP;
    }
}

int32_t prop_session_get(PROP_REQUEST *r)
{
    AppPropState &s = app_prop_state();
    // Any property other than PR_QUERYENDSESSION is taken as the end-session text, here and in the
    // setter.
    return prop_answer_text(r, r->prop_id == PR_QUERYENDSESSION ? s.query_end_session : s.end_session);
}

int32_t prop_session_set(PROP_REQUEST *r)
{
    // The texts can be read but not changed while the inquiry reports I_INXFORM.
    if (in_xform())
        return PR_E_NO_SET;
    AppPropState &s = app_prop_state();
    return keep_text(r->prop_id == PR_QUERYENDSESSION ? s.query_end_session : s.end_session, r->text_value);
}

int32_t prop_idle_timeout_get(PROP_REQUEST *r) { return prop_answer(r, app_prop_state().menu_idle_timeout); }

int32_t prop_idle_timeout_set(PROP_REQUEST *r)
{
    app_prop_state().menu_idle_timeout = r->int_value;
    return 0;
}

int32_t prop_provider_url_get(PROP_REQUEST *r)
{
    AppPropState &s = app_prop_state();
    // The environment is consulted once. A missing variable is kept as empty text, so later calls
    // do not look again; if the copy fails the flag stays false and the next get retries.
    if (!s.provider_url_read) {
        const char *env = os_getenv(PROVIDER_URL_VARIABLE);
        char *copy = sm_strdup(env ? env : "");
        if (!copy)
            return PR_E_MALLOC;
        s.provider_url = copy;
        s.provider_url_read = true;
    }
    return prop_answer_text(r, s.provider_url);
}

int32_t prop_provider_url_set(PROP_REQUEST *r)
{
    AppPropState &s = app_prop_state();
    // An empty or null text is kept as "", not removed as keep_text would do. Together with the
    // flag set below, it stops a later get from falling back to the environment. The copy comes
    // before the free, since the text may be the pointer an earlier get handed out.
    char *copy = sm_strdup(r->text_value ? r->text_value : "");
    if (!copy)
        return PR_E_MALLOC;
    sm_ffree(s.provider_url);
    s.provider_url = copy;
    s.provider_url_read = true;
    return 0;
}

int32_t prop_tooltip_style_get(PROP_REQUEST *r)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    int32_t style = 0;
    // The hook writes the style through the pointer; without a hook, or when it answers 0, the
    // property counts as not existing.
    if (!hook || hook(WSR_TOOLTIP_STYLE, 0, &style) == 0)
        return PR_E_PROP;
    return prop_answer(r, style);
}

int32_t prop_tooltip_style_set(PROP_REQUEST *r)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    if (!hook || hook(WSR_TOOLTIPS, r->int_value, nullptr) == 0)
        return PR_E_PROP;
    return 0;
}

int32_t prop_message_get(PROP_REQUEST *r) { return prop_answer_text(r, sm_msg_get(r->element)); }

int32_t prop_message_set(PROP_REQUEST *r)
{
    // Every refusal of the new text is answered as PR_E_MALLOC.
    return sm_msg_set(r->element, r->text_value) == 0 ? 0 : PR_E_MALLOC;
}

int32_t prop_component_system_get(PROP_REQUEST *r) { return prop_answer(r, component_system_current()); }

int32_t prop_component_system_set(PROP_REQUEST *r)
{
    // A system that cannot be chosen is reported as a value out of range.
    return component_system_choose(r->int_value) == 0 ? 0 : PR_E_RANGE;
}

// Index 0 is the first compatibility word and index 1 the second, in line with app_compat_word.
int32_t prop_compat1_get(PROP_REQUEST *r) { return compat_get(r, 0); }
int32_t prop_compat1_set(PROP_REQUEST *r) { return compat_set(r, 0); }
int32_t prop_compat2_get(PROP_REQUEST *r) { return compat_get(r, 1); }
int32_t prop_compat2_set(PROP_REQUEST *r) { return compat_set(r, 1); }
