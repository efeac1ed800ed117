/*
 * dispatch.cpp - the platform callback of the Windows layer: every
 * platform operation by its code to the routine that carries it out.
 * Codes nobody answers, and codes whose routines belong to parts of the
 * layer not built yet, do nothing and answer 0.
 */
#include "korv/mswin/win.h"

#include <cstring>

#include "chartwin.h"
#include "korv/install.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "caret.h"
#include "ini.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "barstate.h"
#include "toolbars.h"
#include "tooltips.h"
#include "cursors.h"
#include "filedialog.h"
#include "graphics.h"
#include "gridwidget.h"
#include "keymaps.h"
#include "mwmenus.h"
#include "mwmsgbox.h"
#include "mwstate.h"
#include "mwoptions.h"
#include "mwsplit.h"
#include "pump.h"
#include "screens.h"
#include "screenshow.h"
#include "start.h"
#include "mwstatusline.h"
#include "statustext.h"
#include "tabctl.h"
#include "textsel.h"
#include "launch.h"
#include "naturalsize.h"
#include "widgets.h"
#include "widgettypes.h"
#include "wrapops.h"

namespace {

// Routes each platform operation, given as a code with a number and an untyped pointer, to the
// routine that performs it. sm_mw_dispatch first tries the codes it names one by one, then four
// ranges for screens, elements, labels and groups, whose handlers receive the code again and tell
// the operations apart themselves. What value and data mean depends on the code alone. Routines
// without a result answer 0, the same as a code nobody handles, so 0 does not prove that something
// was done.
enum { PLATFORM_KIND_MULTILINE = 4, NOT_SUPPORTED = -14, HELP_VIEWER_DESCRIBED = 1 };
int help_viewer(void *data)
{
    /* No help-book viewer is built: the record says none, and the core
       keeps the help hook it has. */
    if (auto *row = static_cast<FNC_ENTRY *>(data))
        std::memset(row, 0, sizeof *row);
    return HELP_VIEWER_DESCRIBED;
}

// Writes two 16-bit numbers, width and then height, so data must have room for both. With null
// data the cell is still asked for but nothing is stored.
int app_font_cell(void *data)
{
    int width = 0, height = 0;
    mw_app_cell(&width, &height);
    if (auto *p = static_cast<int16_t *>(data)) {
        p[0] = static_cast<int16_t>(width);
        p[1] = static_cast<int16_t>(height);
    }
    return 0;
}

int screen_window(PI_SCREEN *screen)
{
    int answer = sm_mw_screen_record_new(screen);
    // The record must exist before the window is opened. If making it fails, its non-zero answer
    // goes back unchanged and no window is attempted.
    return answer == 0 ? sm_mw_screen_open(screen) : answer;
}

int screen_close(int keep, PI_SCREEN *screen)
{
    (void)keep;
    // The window is closed through the record, so the record can be freed only afterwards.
    sm_mw_screen_close(mw_screen_rec(screen));
    sm_mw_screen_record_free(screen);
    return 0;
}

// The test relies on the numeric order of the codes: a code added between the two ends is sent to
// the screen handler without any change here. The same holds for the ranges below.
bool is_screen_operation(int code) { return code >= PO_SCREEN_ACTIVATE && code <= PO_SCREEN_DETACH; }

bool is_element_operation(int code)
{
    // The two state codes are tested singly, in addition to the range.
    return (code >= PO_OCC_INSERT && code <= PO_VISIBLE_RANGE) || code == PO_DEFAULT_STATE || code == PO_ENABLED_STATE;
}

bool is_label_operation(int code) { return code >= PO_LABEL_WINDOW && code <= PO_LABEL_UPDATE; }

bool is_group_operation(int code)
{
    // The widget frame codes and PO_FRAME_RECT_SET are handled with the groups, although they are
    // named apart from the group range.
    return (code >= PO_GROUP_RECORD && code <= PO_GROUP_RECT) || code == PO_WIDGET_FRAME ||
           code == PO_WIDGET_FRAME_FREE || code == PO_FRAME_RECT_SET;
}

} // namespace

// Each case casts data to the type its code implies. Nothing checks the match, so a caller pairing
// a code with the wrong record would have its memory misread. When a case is added, its cast must
// agree with what the callers of that code pass.
extern "C" int sm_mw_dispatch(int code, int value, void *data)
{
    switch (code) {
    case PO_START: return sm_mw_start(static_cast<MW_START_ARGS *>(data));
    case PO_END: sm_mw_exit_request(); return 0;
    case PO_NAME_TABLE_OPEN: return sm_mw_ini_section_keys(value, static_cast<PI_KEY_LIST_REQ *>(data));
    case PO_NAME_TABLE_NEXT: return sm_mw_ini_section_get(value, static_cast<PI_KEY_LIST_REQ *>(data));
    case PO_NAME_ROW_FREE: sm_mw_ini_entry_free(static_cast<PI_NAME_ROW *>(data)); return 0;
    case PO_NAME_TABLE_CLOSE: sm_mw_ini_iter_free(value, static_cast<PI_KEY_LIST_REQ *>(data)); return 0;
    // Uses the same routine that sm_mw_basic_colors calls with 16 and its own array, so value is
    // the number of texts and data an array with room for that many pointers.
    case PO_BASIC_COLOURS: sm_mw_palette_colors(value, static_cast<const char **>(data)); return 0;
    case PO_APP_FONT: sm_mw_app_font_init(); return 0;
    case PO_OPTIONS: sm_mw_options_read(static_cast<PI_OPTIONS *>(data)); return 0;
    case PO_APP_FONT_CELL: app_font_cell(data); return 0;
    case PO_KEYMAP_DEFAULT: return sm_mw_keymap_default(static_cast<KEY_TRANS **>(data));
    case PO_KEYMAP_WORDWRAP: return sm_mw_keymap_default2(static_cast<KEY_TRANS **>(data));
    case PN_INTRO_PIXMAP: return sm_mw_intro_pixmap(static_cast<char **>(data));

    case PO_PUMP: return sm_mw_input_wait(value);
    case PO_TIMER: return sm_mw_wakeup_timer(value);
    case PO_TIMER_RUNNING: return sm_mw_timer_running();

    case PO_TOOLTIP_STYLE_GET: return sm_mw_tooltip_style_get(static_cast<int32_t *>(data));
    case PO_TOOLTIP_STYLE_SET: sm_mw_tooltip_style_set(value); return 0;
    case PO_CURSOR_SHAPE: return sm_mw_busy_cursor(value);
    case PO_HELP_CURSOR: sm_mw_help_cursor(value); return 0;
    case PO_SCREEN_POINTER: return sm_mw_screen_cursor_set(static_cast<PI_SCREEN *>(data));
    case PO_SCREEN_ICON: return sm_mw_screen_icon_set(static_cast<PI_SCREEN *>(data));

    case PO_SCREEN_WINDOW: return screen_window(static_cast<PI_SCREEN *>(data));
    // value arrives as the keep argument, which screen_close ignores: window and record go in
    // either case.
    case PO_SCREEN_CLOSE: return screen_close(value, static_cast<PI_SCREEN *>(data));
    // These two answers are fixed and do not look at the screen passed in.
    case PO_SCREEN_MAY_CLOSE: return 0;
    case PO_SCREEN_MAY_SCROLL: return 1;

    case PO_ELEMENT_WINDOW: return sm_mw_field_widget_create(static_cast<PI_ELEMENT *>(data));
    case PO_ELEMENT_WINDOW_DESTROY: sm_mw_element_window_destroy(value, static_cast<PI_ELEMENT *>(data)); return 0;
    case PO_ELEMENT_RECORD: return sm_mw_widget_record_new(static_cast<PI_ELEMENT *>(data));
    case PO_ELEMENT_RECORD_FREE: sm_mw_widget_record_free(static_cast<PI_ELEMENT *>(data)); return 0;
    case PO_WIDGET_RECORD: return sm_mw_widget_font_new(static_cast<PI_WIDGET *>(data));
    case PO_WIDGET_RECORD_FREE: sm_mw_widget_font_free(static_cast<PI_WIDGET *>(data)); return 0;
    case PO_VSCROLL:
    // Answers -14 and not 0, so the caller can tell a refusal from an operation that had nothing
    // to do.
    case PO_HSCROLL: return NOT_SUPPORTED;
    case PO_IN_PLACE: return 0;
    // Only kind 4 answers 1; other kinds answer 0.
    case PO_KIND_IS_MULTILINE: return value == PLATFORM_KIND_MULTILINE ? 1 : 0;
    case PO_NATURAL_SIZE:
        // value selects who measures: 2 goes to the element handler, 8 to the label handler, and
        // anything else answers 0 without touching data.
        return value == 2 ? mw_element_operation(code, value, data) : value == 8 ? mw_label_operation(code, value, data) : 0;

    case PO_MENU_POPUP: return sm_mw_popup_menu(value, static_cast<PI_MENU_DEF *>(data));
    case PO_MENU_REMOVE: return sm_mw_menu_item_delete(static_cast<PI_MENU_OP *>(data));
    // data is the menu handle itself here, not a pointer to a record holding one.
    case PO_MENU_DESTROY: return sm_mw_menu_destroy(value, static_cast<HMENU>(data));
    case PO_MENU_ADD: return sm_mw_menu_item_build(static_cast<PI_MENU_OP *>(data));
    case PO_MENUBAR_INSTALL: return sm_mw_menubar_install(static_cast<PI_MENU_SHOW *>(data));
    case PO_MENU_ITEM_UPDATE: return sm_mw_menu_item_update(static_cast<PI_MENU_OP *>(data));

    case PO_TOOLBAR_BUILD: return sm_mw_toolbar_build(static_cast<PI_MENU_OP *>(data));
    case PO_TOOLBAR_DESTROY: sm_mw_toolbar_list_destroy(static_cast<MW_TOOLBAR *>(data)); return 0;
    case PO_TOOLBAR_SHOW: return sm_mw_toolbar_show(static_cast<PI_MENU_SHOW *>(data));
    case PO_TOOLBAR_ADD: return sm_mw_toolbar_add(static_cast<PI_MENU_OP *>(data));
    case PO_TOOLBAR_REMOVE: return sm_mw_toolbar_remove_item(static_cast<PI_MENU_OP *>(data));
    case PO_TOOLBAR_UPDATE: return sm_mw_toolbar_update_item(static_cast<PI_MENU_OP *>(data));
    case PO_TOOLBARS_REFRESH: return sm_mw_toolbars_update();
    case PO_TOOLBAR_MODE: sm_mw_toolbar_tips_set(value); return 0;
    /* The properties' requests name no toolbar: the application's. */
    case PO_TOOLBAR_PROP_GET: return sm_mw_toolbar_prop_get("", value, static_cast<int32_t *>(data));
    case PO_TOOLBAR_PROP_SET: return sm_mw_toolbar_prop_set("", value, static_cast<const int32_t *>(data));

    case PO_STATUS_LINE: return sm_mw_status_text(static_cast<PI_STATUS_REQ *>(data));
    case PO_STATUS_LINE_SHOW:
        // Paints what is pending in the status bar immediately, without waiting for the message
        // loop, so a text shows even while the program is busy. Without a status bar nothing
        // happens.
        if (HWND bar = mw_state().status_window)
            UpdateWindow(bar);
        return 0;
    case PO_STATUS_PANES: sm_mw_status_layout(1); return 0;
    case PO_MESSAGE_SHOW: return sm_mw_message_box(value, static_cast<PI_MESSAGE *>(data));
    case PO_DIALOG_KEEPS_SIZE:
    case PO_MESSAGE_OTHER: return 0;
    case PO_FOCUS: return sm_mw_focus_change(value, static_cast<PI_FOCUS_REQ *>(data));
    case PO_CARET_RECT: return mw_caret_rect(static_cast<MW_CARET_REQ *>(data));
    case PO_CARET_VISIBLE: return mw_caret_destroy(value);
    case PO_CARET_MODE: return 0;
    case PO_CLIPBOARD_GET:
    case PO_CLIPBOARD_FREE:
    case PO_CLIPBOARD_COPY:
    case PO_SELECTION_READ:
    case PO_SELECTION_SET:
    case PO_SELECTION_CLEAR:
    case PO_SELECT_ALL:
    case PO_DROP_GET:
    // Nine codes for clipboard, selection and drop share one routine, which gets the code to tell
    // them apart. They all pass the same record type.
    case PO_DROP_FREE: return mw_selection_operation(code, static_cast<TEXT_SELECTION *>(data));
    case PO_WRAP_REPLACE: return sm_mw_wrap_replace(static_cast<PI_WRAP_REQ *>(data));
    case PO_WRAP_LINE_BOUNDS: return sm_mw_wrap_line_bounds(value, static_cast<WRAP_BOUNDS_REQ *>(data));
    case PO_WRAP_LINE_MOVE: return sm_mw_wrap_line_move(value, static_cast<WRAP_MOVE_REQ *>(data));
    // -1 asks Windows for the simple beep and not for one of the configured event sounds.
    case PO_BELL: MessageBeep(static_cast<UINT>(-1)); return 0;
    case PO_LENGTH_TO_PIXELS: return sm_mw_length_to_pixels(value, static_cast<PI_LENGTH_REQ *>(data));
    // Named here, so its route does not depend on where the code lies relative to the element
    // range.
    case PO_FIT_COUNT: return mw_element_operation(code, value, data);
    case PO_RUN_PROGRAM: return sm_mw_program_launch(value, static_cast<const char *>(data));
    case PO_FRAME_CLIENT_ORIGIN: return mw_screen_operation(code, value, data);
    case PO_HELP_VIEWER: return help_viewer(data);
    case PO_PLATFORM_NUMBER: return sm_mw_platform_number();
    case PO_FILE_DIALOG: return sm_mw_file_dialog(value, static_cast<FILEBOX_REQUEST *>(data));
    case PO_FOLDER_DIALOG: return sm_mw_folder_browse(static_cast<FILEBOX_REQUEST *>(data));
    // A pure check that claims no palette entry; a null text answers 0.
    case PO_COLOUR_KNOWN: return sm_mw_color_spec_valid(static_cast<const char *>(data));
    // data is an array of 16 rows of three 16-bit channels. Null is allowed and only makes sure
    // the basic colour texts are loaded.
    case PO_COLOUR_ENTRIES: return sm_mw_basic_colors(static_cast<uint16_t (*)[3]>(data));
    // data carries a function pointer, which takes a reinterpret_cast because static_cast cannot
    // turn an object pointer into one.
    case PO_FONT_ENUM: return sm_mw_font_list(value, reinterpret_cast<MW_FONT_LIST_FN>(data));
    // data serves as a yes or no here: only whether it is null matters, and it is never read
    // through.
    case PO_FONT_PARTS: return sm_mw_font_desc_normalise(value, data ? 1 : 0);
    case PO_GRID_GROUP: return sm_mw_box_colors(data);
    case PO_SCREEN_COLOURS: {
        auto *ps = static_cast<PI_SCREEN *>(data);
        // A null screen is passed on as null, without asking for its object.
        return sm_mw_grid_screen_colors(ps ? sm_pi_screen_object(ps) : nullptr);
    }
    case PO_GRID_ROWS: return sm_mw_grid_rows_changed(value, data);
    case PO_GRID_TOP_ROW: return sm_mw_grid_scroll_to(value, static_cast<PI_GROUP *>(data));
    case PO_GRID_CELL_RECT: return sm_mw_grid_cell_rect(data);
    case PO_FOCUS_SYNCED: return sm_mw_grid_edit_on_focus(static_cast<SCREEN_REC *>(data));
    case PO_HEADING: return sm_mw_grid_heading_refresh(static_cast<PI_ELEMENT *>(data));
    case PO_CONTAINER: return mw_container_operation(value, data);
    case PO_CHART_REFRESH:
    case PO_CHART_PASS_END:
    case PO_CHART_EXPORT:
    // The four chart codes go on unchanged, with value and data left for the chart routine to
    // interpret.
    case PO_CHARTS_REDRAW: return mw_chart_operation(code, value, data);
    case PO_SPLITTER_REALIZE:
    case PO_SPLITTER_UNREALIZE:
    case PO_SPLITTER_NEW:
    case PO_SPLITTER_DELETE:
    case PO_SPLITTER_GEOMETRY:
    case PO_SPLITTER_REFRESH:
    case PO_SPLITTER_SIZES_BACK:
    case PO_SPLITTER_SIZES_APPLY: return mw_split_operation(code, value, data);
    // data is the core's screen here, not the PI_SCREEN most screen codes carry, so it is
    // converted first and the window record is looked up from that.
    case PO_TAB_ORDER: return mw_tab_order(mw_screen_rec(sm_pi_screen_of_screen(static_cast<SCREEN_REC *>(data))));
    default: break;
    }
    // The ranges are reached only by codes without a case above, so a case always takes
    // precedence. The first range that fits wins, which makes the order of these tests matter if
    // two should ever overlap.
    if (is_screen_operation(code))
        return code == PO_BATCH || code == PO_GEOMETRY_BRACKET ? 0 : mw_screen_operation(code, value, data);
    if (is_element_operation(code))
        return mw_element_operation(code, value, data);
    if (is_label_operation(code))
        return mw_label_operation(code, value, data);
    if (is_group_operation(code))
        return mw_group_operation(code, value, data);
    return 0;
}
