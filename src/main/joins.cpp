/*
 * joins.cpp - the adapters of joins.h: each fits one function of a higher
 * layer to the shape of a lower layer's cell.
 */
#include "joins.h"

#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/datetime.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/datetext.h"
#include "korv/executive/exec.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/keys.h"
#include "korv/executive/scale.h"
#include "korv/foundation/options.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/startup.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/qdb.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/fnbridge.h"
#include "korv/scroll.h"
#include "korv/startup.h"

namespace {
/* The application's second compatibility word, and its qor70_scrolling_merge
   and validate_pushbuttons bits. */
enum { BEHAVIOUR_WORD = 2, SCROLLING_MERGE = 0x1, VALIDATE_PUSHBUTTONS = 0x400000 };
/* The first compatibility word, and its menu_close_on_select bit. */
enum { COMPAT_WORD = 1, MENU_CLOSE_ON_SELECT = 0x4000 };
/* qor5_null_fld_colon_exp (first word) and qor70_gofield_scroll (second). */
enum { NULL_FIELD_COLON_EXP = 0x20, GOFIELD_SCROLL = 0x8000 };
constexpr int PR_IN_WEB = 166;
constexpr int PR_COLUMN_ARROW_HIDDEN = 145;

/* The engines built into the engine: only the SQL engine "qdb". */
const ENGINE_LIST_ROW k_engines[] = {
    {"qdb", qdb_driver, 0, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

namespace join {
const char *key_label(const char *name, int *key)
{
    const char *p = name;
    int k = key_name_parse(&p);
    if (k <= 0 || *p)
        return nullptr;
    *key = k;
    const char *label = key_label_lookup(k);
    return label ? label : name;
}

int current_screen_present() { return model().current_screen != nullptr; }

int memory_scroll(void *array, int operation) { return sm_mbscroll(static_cast<SCROLL_REQ *>(array), operation); }

const ENGINE_LIST_ROW *engine_list() { return k_engines; }

int widget_objid(WIDGET_REC *widget) { return widget ? sm_prop_objid_of(0, widget) : 0; }

int app_property_flags() { return static_cast<int>(app_compat_word(1)); }

const char *prop_text(const char *spec, int prop)
{
    int id = sm_prop_id(spec);
    return id > 0 ? sm_prop_get_str(id, prop) : nullptr;
}


void window_close() { sm_close_window(); }

void control_strings_load() { exec_ctrl_reset(setup_value("SMINICTRL")); }

int message_box(const char *text, const char *title, int options)
{
    return sm_message_box(text, title, options, nullptr);
}

void delay_cursor(int how) { sm_delay_cursor(how); }

/* "^name args" of a control string: the bridge finds an installed control
   function or runs the QPL procedure of that name. */
int control_call(const char *text)
{
    FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, text);
    if (!row)
        return -1;
    return static_cast<int>(installed_func_call(CT_CONTROL, row, 0, const_cast<char *>(text)));
}

int screen_control_call(SCREEN_REC *screen, const char *text)
{
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = screen;
    int answer = ctrl_func_call(text);
    /* A function that opened or closed a window leaves its own current screen. */
    if (model().current_screen == screen)
        model().current_screen = saved;
    return answer;
}

int calc_assign(int field, int occurrence, const char *text)
{
    return calc_assign_run(field, occurrence, text, nullptr);
}

/* The database manager's handlers and hooks are installed functions,
   called like control functions: the call text is colon-expanded on the
   way, which is why the manager doubles the statement's own colons. */
const FNC_ENTRY *dm_func_lookup(int list, const char *name) { return installed_func_lookup(list, name); }

int dm_func_call(const FNC_ENTRY *entry, const char *text)
{
    if (!entry || !entry->func || !text)
        return -1;
    FNC_ENTRY row = *entry;
    row.name = const_cast<char *>(text);
    return static_cast<int>(installed_func_call(CT_CONTROL, &row, 0, nullptr));
}


int screen_objid(SCREEN_REC *s) { return sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, s); }
int record_days() { return date_to_days(&date_record()); }
const char *record_format(const char *format) { return sm_udtime(&date_record(), format); }
const char *now_text(const char *format) { return sm_sdtime(format); }
int scrolling_merge() { return (app_compat_word(BEHAVIOUR_WORD) & SCROLLING_MERGE) ? 1 : 0; }
int validate_pushbuttons() { return (app_compat_word(BEHAVIOUR_WORD) & VALIDATE_PUSHBUTTONS) ? 1 : 0; }
int menu_close_on_select() { return (app_compat_word(COMPAT_WORD) & MENU_CLOSE_ON_SELECT) ? 1 : 0; }

FIELD_REC *field_at_position(SCREEN_REC *s, int line, int column)
{
    int at = ::field_at_position(s, line, column);
    return at > 0 && at <= s->field_count ? s->fields[at - 1] : nullptr;
}

int gofield_scroll() { return (app_compat_word(BEHAVIOUR_WORD) & GOFIELD_SCROLL) ? 1 : 0; }
int null_field_colon_exp() { return (app_compat_word(COMPAT_WORD) & NULL_FIELD_COLON_EXP) ? 1 : 0; }
int field_display(FIELD_REC *element) { return static_cast<int>(field_effective_attr(element)); }

void column_arrow_hide(WIDGET_REC *w)
{
    if (int id = widget_objid(w))
        sm_prop_set_int(id, PR_COLUMN_ARROW_HIDDEN, 1);
}

void field_timer_stop(SCREEN_REC *s, int field_number)
{
    /* field 0 would stop every field of the screen */
    if (field_number > 0)
        field_timer_clear(s->screen_id, field_number);
}
void grid_copy_join(WIDGET_REC *copy, WIDGET_REC *source)
{
    if (BOX_REC *grid = grid_of_widget(source))
        grid_member_set(grid, copy, 0);
}
void widget_read_init(WIDGET_REC *w)
{
    scale_value_prop_sync(w);
    SCREEN_REC *s = w->h.owner;
    /* a modal executive and a screen being designed keep no clock */
    if (!s || (s->flags & SF_DESIGN_MODE) || key_modal_state())
        return;
    const edit_item *p = edit_find(&w->h.extensions, CONT_UPDATE);
    int seconds = 0;
    for (int i = 2; p && i < p[0] && p[i] >= '0' && p[i] <= '9' && seconds < 100000000; ++i)
        seconds = seconds * 10 + (p[i] - '0');
    if (seconds <= 0)
        return;
    for (int i = 0; i < w->elem_count; ++i)
        if (w->elements[i].field_no > 0)
            field_timer_set(s->screen_id, w->elements[i].field_no, seconds);
}
void app_name_field() { exec_service(EXEC_SECTION, nullptr); }
void zoom_resume() { ::zoom_resume(); }
} // namespace join
