/*
 * exports.cpp - setting the layer up, the entry point's arguments, and
 * the calls through which application code reaches the native windows.
 */
#include "korv/mswin/win.h"

#include "korv/foundation/settings.h"
#include "korv/model.h"
#include "korv/model/screen.h"
#include "korv/mswin/mswin.h"
#include "korv/pi/pi.h"
#include "ini.h"
#include "mwstate.h"
#include "output.h"
#include "screens.h"

namespace {

// Hands application code the native windows behind screens and fields, connects the layer to the
// core and keeps the entry point's arguments. The calls share the one record from mw_state(). A
// field lookup goes from number to element to MW_WIDGET through widget_of_field, and the calls
// that take a name turn it into a number first.
enum { KIND_LIST_BOX = 3, KIND_MULTI_LINE = 4, KIND_GRID = 15 };

MW_WIDGET *widget_of_field(int number)
{
    // Field numbers start at 1, so number 1 reads fields[0]. The 0 that the attach calls pass for
    // a null name ends as null here.
    SCREEN_REC *screen = sm_pi_current_screen();
    if (!screen || number < 1 || number > screen->field_count || !screen->fields)
        return nullptr;
    PI_ELEMENT *e = sm_pi_element_of_field(screen->fields[number - 1]);
    return e ? static_cast<MW_WIDGET *>(e->platform) : nullptr;
}

bool shows_whole_array(int kind) { return kind == KIND_LIST_BOX || kind == KIND_MULTI_LINE || kind == KIND_GRID; }

} // namespace

extern "C" {

void sm_pi_mw_setup(const char *settings_name)
{
    // Once a platform state is set, a further call returns here and its settings name is ignored.
    if (sm_pi_platform_state())
        return;
    MW_STATE &s = mw_state();
    sm_pi_set_platform_state(&s);
    sm_pi_set_platform_callback(sm_mw_dispatch);
    if (settings_name && *settings_name)
        sm_mw_settings_name_set(settings_name);
}

void sm_mw_output_callback(const char *text, int line_end)
{
    /* Shown at the next input wait: a GUI process has no console. */
    if (text && *text)
        sm_mw_output_collect(text);
    if (line_end)
        sm_mw_output_collect("\n");
}

int sm_mw_save_main_args(HINSTANCE instance, HINSTANCE previous, char *command_line, int show_command)
{
    MW_STATE &s = mw_state();
    s.main_args = MW_MAIN_ARGS{instance, previous, command_line, show_command};
    // The address handed on lies in the static state record, so it outlives this call.
    // command_line is kept as a pointer, not copied.
    main_args_store(&s.main_args);
    s.instance = instance;
    s.previous = previous;
    s.show_command = show_command;
    return show_command;
}

HINSTANCE sm_mw_get_instance(void) { return mw_state().instance; }
HINSTANCE sm_mw_get_prev_instance(void) { return mw_state().previous; }
int sm_mw_get_cmd_show(void) { return mw_state().show_command; }
HWND sm_mw_get_frame_wnd(void) { return mw_state().frame; }
HWND sm_mw_get_client_wnd(void) { return mw_state().mdi_client; }

HWND sm_mw_drawingarea(void)
{
    sm_pi_input_take_internal();
    SCREEN_REC *screen = sm_pi_current_screen();
    MW_SCREEN *ms = screen ? mw_screen_rec(sm_pi_screen_of_screen(screen)) : nullptr;
    return ms ? ms->window : nullptr;
}

HWND sm_mw_widget(int field_number)
{
    sm_pi_input_take_internal();
    MW_WIDGET *mw = widget_of_field(field_number);
    if (!mw) {
        // An array element may have no widget of its own because one control shows the whole
        // array. The base field's widget then answers, but just for the kinds in
        // shows_whole_array; for other kinds the result is null.
        mw = widget_of_field(sm_base_fldno(field_number));
        if (mw && !shows_whole_array(mw->kind))
            mw = nullptr;
    }
    return mw ? mw->window : nullptr;
}

HWND sm_mwn_widget(char *name)
{
    int number = name ? sm_n_fldno(name) : 0;
    return number > 0 ? sm_mw_widget(number) : nullptr;
}

HWND sm_mwe_widget(char *name, int element)
{
    int number = name ? sm_e_fldno(name, element ? element : 1) : 0;
    return number > 0 ? sm_mw_widget(number) : nullptr;
}

int sm_mw_attach_drawing_func(int field_number, mw_drawing_fn function)
{
    MW_WIDGET *mw = widget_of_field(field_number);
    // A field without a widget, or with one of another kind, is refused before anything is
    // changed.
    if (!mw || (mw->kind != 12 && mw->kind != 13))
        return -2;
    mw->drawing = function;
    // An existing window is invalidated so that it repaints with the new function; without one,
    // the pointer is just stored.
    if (mw->window)
        InvalidateRect(mw->window, nullptr, TRUE);
    return 0;
}

int sm_mwn_attach_drawing_func(char *name, mw_drawing_fn function)
{
    return sm_mw_attach_drawing_func(name ? sm_n_fldno(name) : 0, function);
}

int sm_mwe_attach_drawing_func(char *name, int element, mw_drawing_fn function)
{
    return sm_mw_attach_drawing_func(name ? sm_e_fldno(name, element) : 0, function);
}

} // extern "C"
