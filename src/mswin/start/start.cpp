/*
 * start.cpp - platform operation 0: the settings file found, the window
 * classes registered, the frame and its MDI client made; operation 1 and
 * the clean-up at process exit.
 */
#include "start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <commctrl.h>

#include "chartwin.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "gridctl.h"
#include "mtext.h"
#include "ini.h"
#include "korv/mswin/activex.h"
#include "korv/mswin/agent.h"
#include "korv/mswin/dde.h"
#include "korv/foundation/settings.h"
#include "korv/pi/pi.h"
#include "mwhelp.h"
#include "logo.h"
#include "mwmenus.h"
#include "mwmouse.h"
#include "mwpictures.h"
#include "mwsplit.h"
#include "screens.h"
#include "slider.h"
#include "mwstatusline.h"
#include "output.h"
#include "toolbars.h"
#include "tooltips.h"
#include "subclass.h"
#include "threed.h"
#include "widgettypes.h"

namespace {

// Brings the Windows layer up and down around the one shared MW_STATE. sm_mw_start fills it in a
// fixed order: instance and settings, window classes, frame with MDI client, then status line,
// wallpaper, DDE and agent, since later steps use handles stored by earlier ones. From then on
// sm_mw_frame_wndproc hands the frame's messages to the menu, toolbar, help and status line code,
// and layout_frame shares out the client area. sm_mw_stop saves the placement and releases what
// was made; it is also registered to run at process exit.
enum { MDI_CLIENT_ID = 1, MDI_FIRST_CHILD = 5000, PLATFORM_WINDOWS = 3 };
enum { NOTICE_PROCESS_EXIT = 49157, HOOK_MDI_CLIENT = 1000, HOOK_EXIT = 1001 };
/* Queue words of the frame's close: the key row "Alt F4". */
enum { CLOSE_KEY = 0x05, CLOSE_MODS = 0x05 };

int status_height()
{
    MW_STATE &s = mw_state();
    // A missing or hidden bar takes no height, which leaves the whole area to the others.
    if (!s.status_window || !IsWindowVisible(s.status_window))
        return 0;
    RECT r;
    GetWindowRect(s.status_window, &r);
    return r.bottom - r.top;
}

void layout_frame(HWND frame)
{
    MW_STATE &s = mw_state();
    // A minimised frame has no client area worth dividing; restoring it sends another WM_SIZE.
    if (IsIconic(frame))
        return;
    /* The bar takes its height first; the MDI client fills the rest. */
    sm_mw_statusline_position(nullptr);
    RECT r;
    GetClientRect(frame, &r);
    // With a client area 600 high and a bar of 22, 578 remain for the toolbars and the MDI client.
    r.bottom -= status_height();
    mw_toolbars_place(&r);
    // Sizes arrive while sm_mw_frame_create is still showing the frame, before the MDI client is
    // made.
    if (s.mdi_client)
        sm_mw_statusline_position(&r);
}

bool register_class(UINT style, WNDPROC proc, int extra, HICON icon, HCURSOR cursor, HBRUSH background,
                    const char *name)
{
    WNDCLASSA c{};
    c.style = style;
    c.lpfnWndProc = proc;
    c.cbWndExtra = extra;
    // The instance must be in the state by now; sm_mw_start sets it before any class is
    // registered.
    c.hInstance = mw_state().instance;
    c.hIcon = icon;
    c.hCursor = cursor;
    c.hbrBackground = background;
    c.lpszClassName = name;
    return RegisterClassA(&c) != 0;
}

int show_value(const char *state)
{
    // Only the whole word "Maximized", in any case, maximises. Another value passing the first
    // test, such as "Minimized", starts the frame minimised and not activated.
    if (mw_value_begins(state, "m"))
        return _stricmp(state, "Maximized") == 0 ? SW_SHOWMAXIMIZED : SW_SHOWMINNOACTIVE;
    return SW_SHOWNORMAL;
}

// True only when both numbers are read: "640 480" passes, "640" does not, and the caller then
// keeps the value it had.
bool two_numbers(const char *text, long *a, long *b) { return std::sscanf(text, "%ld %ld", a, b) == 2; }

// The default stands for a missing key, so a key whose value really is "Dummy" counts as missing
// too.
bool key_present(const char *key) { return _stricmp(sm_mw_ini_get(MW_SEC_OPTIONS, key, "Dummy"), "Dummy") != 0; }

void exit_cleanup() { sm_mw_stop(); }

} // namespace

uint32_t mw_status_flags(const char *words, bool palette)
{
    // This bit starts set and its word clears it, while the other words set theirs. "ETCHEDIN
    // PURECOLORS" without a palette therefore ends with all three bits on.
    uint32_t style = SLS_STATUSBAR_COLOURS;
    char word[64];
    const char *p = words ? words : "";
    int n = 0;
    // The width of 63 leaves room for the terminator. %n is not counted in sscanf's result, so one
    // word read gives 1, and n is how far to move on. Unknown words are passed over.
    while (std::sscanf(p, " %63s%n", word, &n) == 1) {
        p += n;
        if (_stricmp(word, "STATUSBARCOLORS") == 0)
            style &= ~SLS_STATUSBAR_COLOURS;
        else if (_stricmp(word, "PURECOLORS") == 0 && !palette)
            style |= SLS_PURE_COLOURS;
        else if (_stricmp(word, "ETCHEDIN") == 0)
            style |= SLS_ETCHED_IN;
    }
    return style;
}

extern "C" {

LRESULT CALLBACK sm_mw_frame_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_STATE &s = mw_state();
    switch (m) {
    case WM_SIZE:
        layout_frame(w);
        return 0;
    case WM_COMMAND:
        /* Menus and accelerators; the MDI window list is the frame's own. */
        if (lp == 0 && sm_mw_menu_command(LOWORD(wp)))
            return 0;
        // A control's command carries its window in lp, so a toolbar button is known by the
        // control's id and then treated like a menu item.
        if (lp && GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == MW_TOOLBAR_ID && sm_mw_menu_command(LOWORD(wp)))
            return 0;
        if (lp && reinterpret_cast<HWND>(lp) == s.status_window && HIWORD(wp) == MW_SL_CLICKED) {
            sm_mw_msgline_mouse(s.status_window);
            return 0;
        }
        // Commands nobody took go on to DefFrameProcA, which activates MDI children by their ids,
        // counted from MDI_FIRST_CHILD.
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR *>(lp)->code == TTN_GETDISPINFOA)
            return sm_mw_toolbar_notify(reinterpret_cast<NMHDR *>(lp));
        break;
    case MW_HELP_REQUEST:
        /* F1 in a menu: help on the item highlighted there. */
        if (wp == MW_HELP_IN_MENU) {
            MW_MENUS &menus = mw_menus();
            sm_mw_menu_help(menus.selected_item, menus.selected_flags, menus.selected_menu);
            return 0;
        }
        break;
    case WM_DRAWITEM:
        // For this message wp is the id of the control to be drawn.
        if (wp == MW_STATUS_BAR_ID)
            return sm_mw_status_drawitem(reinterpret_cast<const DRAWITEMSTRUCT *>(lp));
        break;
    case WM_ACTIVATEAPP:
        // The lock keys may have changed while another program had the keyboard, so all three are
        // gone through again on activation.
        if (wp)
            for (int vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
                sm_mw_key_state_lights(vk);
        break;
    case WM_MENUSELECT:
        sm_mw_menu_select(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp));
        break;
    case WM_CLOSE:
        /* The application decides whether to leave: the close is its key. */
        sm_pi_queue_push_words(3, 0, CLOSE_KEY, CLOSE_MODS);
        // The default handling would destroy the frame at once, so the message must stop here.
        return 0;
    default: break;
    }
    return DefFrameProcA(w, s.mdi_client, m, wp, lp);
}

int sm_mw_classes_register(void)
{
    MW_STATE &s = mw_state();
    // With previous set, nothing is registered and the call still succeeds.
    if (s.previous)
        return 0;
    s.app_icon = LoadIconA(s.instance, "koricon");
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one as a class brush. The form and dialog classes
    // also reserve one pointer of extra space in each window.
    if (!register_class(0, sm_mw_frame_wndproc, 0, s.app_icon ? s.app_icon : LoadIconA(nullptr, IDI_APPLICATION),
                        arrow, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), "korframe") ||
        !register_class(CS_DBLCLKS, sm_mw_form_wndproc, sizeof(LONG_PTR), nullptr, arrow,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), "korform") ||
        !register_class(CS_DBLCLKS, sm_mw_dialog_wndproc, sizeof(LONG_PTR), nullptr, arrow,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), "kordlg"))
        return -1;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // A class left from an earlier start is accepted here and for the text control below; any
    // other failure ends the start.
    if (!sm_mw_slider_register(MW_SLIDER_CLASS, s.instance) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return -1;
    // Without a hook this step is passed over; a hook that answers 0 stops the start.
    if (const MW_AX_HOOKS *ax = mw_activex_hooks(); ax->register_class && !ax->register_class(s.instance))
        return -1;
    if (!sm_mw_mtext_register(s.instance) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return -1;
    if (!gridctl_register(s.instance))
        return -1;
    if (!sm_mw_chart_register(s.instance))
        return -1;
    // This one reports success as 0, the reverse of the registrations above.
    if (sm_split_classes_register(s.instance) != 0)
        return -1;
    sm_mw_3d_colors_init();
    sm_mw_checkbox_metrics();
    return 0;
}

int sm_mw_placement_read(HWND frame, WINDOWPLACEMENT *p, int show_command)
{
    p->length = sizeof(WINDOWPLACEMENT);
    // Begins with the frame's present placement, so a setting that is missing or malformed leaves
    // that part unchanged.
    if (!GetWindowPlacement(frame, p))
        return 0;
    p->showCmd = static_cast<UINT>(show_command);
    // "StartupState" wins over "StartupSize"; a value found in either replaces the caller's show
    // command.
    const char *state = sm_mw_ini_get(MW_SEC_OPTIONS, "StartupState", "");
    if (!*state)
        state = sm_mw_ini_get(MW_SEC_OPTIONS, "StartupSize", "Normal");
    if (*state)
        p->showCmd = static_cast<UINT>(show_value(state));
    long a, b;
    // The size is applied before the position, which keeps it. From a corner at 100,50 the size
    // "800 600" gives 900,650 as the far corner; the position "10 20" then makes the rectangle
    // 10,20 to 810,620.
    if (two_numbers(sm_mw_ini_get(MW_SEC_OPTIONS, "NormalSize", ""), &a, &b)) {
        p->rcNormalPosition.right = p->rcNormalPosition.left + a;
        p->rcNormalPosition.bottom = p->rcNormalPosition.top + b;
    }
    if (two_numbers(sm_mw_ini_get(MW_SEC_OPTIONS, "NormalPosition", ""), &a, &b)) {
        long width = p->rcNormalPosition.right - p->rcNormalPosition.left;
        long height = p->rcNormalPosition.bottom - p->rcNormalPosition.top;
        p->rcNormalPosition = RECT{a, b, a + width, b + height};
    }
    if (two_numbers(sm_mw_ini_get(MW_SEC_OPTIONS, "IconPosition", ""), &a, &b)) {
        p->ptMinPosition = POINT{a, b};
        // Without this flag Windows ignores ptMinPosition.
        p->flags |= WPF_SETMINPOSITION;
    }
    return 1;
}

void sm_mw_state_save(HWND frame)
{
    if (!mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "SaveStateOnExit", "No"), "y"))
        return;
    WINDOWPLACEMENT p{};
    // GetWindowPlacement needs the length filled in beforehand.
    p.length = sizeof p;
    if (!GetWindowPlacement(frame, &p))
        return;
    char text[64];
    // Only keys already in the settings are written back; this never adds one.
    if (key_present("StartupState"))
        sm_mw_ini_put(MW_SEC_OPTIONS, "StartupState",
                      IsZoomed(frame) ? "Maximized" : IsIconic(frame) ? "Minimized" : "Normal");
    // This is the restored rectangle even while the frame is maximised or minimised, so the normal
    // size survives such an exit. The numbers are written in the order sm_mw_placement_read
    // expects.
    const RECT &r = p.rcNormalPosition;
    if (key_present("NormalSize")) {
        std::snprintf(text, sizeof text, "%ld %ld", r.right - r.left, r.bottom - r.top);
        sm_mw_ini_put(MW_SEC_OPTIONS, "NormalSize", text);
    }
    if (key_present("NormalPosition")) {
        std::snprintf(text, sizeof text, "%ld %ld", r.left, r.top);
        sm_mw_ini_put(MW_SEC_OPTIONS, "NormalPosition", text);
    }
    if (key_present("IconPosition")) {
        std::snprintf(text, sizeof text, "%ld %ld", p.ptMinPosition.x, p.ptMinPosition.y);
        sm_mw_ini_put(MW_SEC_OPTIONS, "IconPosition", text);
    }
}

void sm_mw_statusline_settings(void)
{
    MW_STATE &s = mw_state();
    MW_STATUS &st = s.status;
    const char *height = sm_mw_ini_get(MW_SEC_STATUSLINE, "Height", "DEFAULT");
    // -1 stands for the default height; text that is not a number becomes 0.
    st.height = _stricmp(height, "DEFAULT") == 0 ? -1 : std::atoi(height);
    int shadow = std::atoi(sm_mw_ini_get(MW_SEC_STATUSLINE, "ShadowWidth", "2"));
    // The sign is dropped, so -3 gives a shadow of 3.
    st.shadow_width = shadow < 0 ? -shadow : shadow;
    st.style = mw_status_flags(sm_mw_ini_get(MW_SEC_STATUSLINE, "Flags", ""), s.palette != nullptr);
    std::snprintf(st.font, sizeof st.font, "%s", sm_mw_ini_get(MW_SEC_STATUSLINE, "Font", "SYSTEM_FIXED_FONT"));
    // Before there is a frame the values are only stored, and no bar is made.
    if (!s.frame)
        return;
    s.status_window = sm_mw_statusline_create(s.frame, nullptr, st.height, st.shadow_width,
                                              static_cast<int>(st.style), st.font);
    sm_mw_status_layout(1);
    // The bar now has a height, so the MDI client has to be resized around it.
    layout_frame(s.frame);
}

int sm_mw_frame_create(void)
{
    MW_STATE &s = mw_state();
    s.menu_bar = CreateMenu();
    s.frame = CreateWindowExA(0, "korframe", s.frame_title ? s.frame_title : "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              s.instance, nullptr);
    if (!s.frame)
        return -1;
    // A show command of 0 leaves the frame hidden and its placement unread.
    if (s.show_command) {
        WINDOWPLACEMENT p{};
        if (sm_mw_placement_read(s.frame, &p, s.show_command))
            SetWindowPlacement(s.frame, &p);
        else
            ShowWindow(s.frame, s.show_command);
    }
    RECT r;
    GetClientRect(s.frame, &r);
    // No menu is given for the window list; child windows are numbered from 5000.
    CLIENTCREATESTRUCT ccs{nullptr, MDI_FIRST_CHILD};
    // Covers the whole client area for now; layout_frame shrinks it when the status line is made.
    s.mdi_client = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | MDIS_ALLCHILDSTYLES,
                                   0, 0, r.right, r.bottom, s.frame,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(MDI_CLIENT_ID)), s.instance, &ccs);
    if (!s.mdi_client)
        return -1;
    mdi_client_store(&s.mdi_client);
    // The class's own procedure is kept, because mw_mdi_client_proc passes on to it whatever it
    // does not finish itself.
    s.mdi_client_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(s.mdi_client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_mdi_client_proc)));
    if (s.widget_hook)
        s.widget_hook(HOOK_MDI_CLIENT, static_cast<int>(reinterpret_cast<intptr_t>(s.mdi_client)), nullptr);
    sm_mw_frame_menu_init();
    sm_mw_tooltip_create();
    sm_mw_msgfilter_install(1);
    return 0;
}

void sm_mw_app_font_init(void)
{
    MW_STATE &s = mw_state();
    // "ApplicationFont" is tried first, then "SystemFont".
    const char *name = sm_mw_ini_get(MW_SEC_FONTS, "ApplicationFont", "");
    if (!*name)
        name = sm_mw_ini_get(MW_SEC_FONTS, "SystemFont", "DEFAULT_GUI_FONT");
    struct Stock {
        const char *name;
        int id;
    } const stock[] = {{"ANSI_FIXED_FONT", ANSI_FIXED_FONT}, {"ANSI_VAR_FONT", ANSI_VAR_FONT},
                       {"DEVICE_DEFAULT_FONT", DEVICE_DEFAULT_FONT}, {"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT},
                       {"OEM_FIXED_FONT", OEM_FIXED_FONT}, {"SYSTEM_FONT", SYSTEM_FONT},
                       {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT}};
    // Stays in force when the name matches no entry in the table, so a typeface name gives the
    // default font.
    int id = DEFAULT_GUI_FONT;
    for (const Stock &f : stock)
        if (_stricmp(f.name, name) == 0)
            id = f.id;
    // Stock objects belong to the system and need no deletion.
    s.app_font = static_cast<HFONT>(GetStockObject(id));
}

int sm_mw_platform_number(void) { return PLATFORM_WINDOWS; }

int sm_mw_start(MW_START_ARGS *arguments)
{
    MW_STATE &s = mw_state();
    // Registered once, however often the layer is started, so the clean-up runs once at process
    // exit.
    if (!s.stop_registered) {
        std::atexit(exit_cleanup);
        s.stop_registered = 1;
    }
    // An instance set beforehand is kept; otherwise the program's own module is used.
    if (!s.instance)
        s.instance = GetModuleHandleA(nullptr);
    // A settings path set beforehand skips the search.
    if (!s.settings_path)
        sm_mw_ini_setup(arguments ? arguments->argc : nullptr, arguments ? arguments->argv : nullptr);
    // An information context serves for measuring and queries, not for drawing; sm_mw_stop deletes
    // it.
    s.display_dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    s.resources = s.instance;
    s.cursors[0] = LoadCursorA(nullptr, IDC_ARROW);
    s.cursors[1] = s.cursors[2] = nullptr;
    sm_mw_options_env();
    if (sm_mw_classes_register() != 0)
        return -1;
    s.accelerators = LoadAcceleratorsA(s.instance, "koraccel");
    sm_mw_help_setup();
    if (sm_mw_frame_create() != 0)
        return -1;
    // No logo when the frame itself was not to be shown.
    if (s.show_command)
        sm_mw_logo_show();
    sm_mw_subclass_install();
    // Must follow sm_mw_frame_create, since the bar is only made when the frame exists.
    sm_mw_statusline_settings();
    sm_mw_prop_atoms_add();
    sm_mw_palette_create();
    sm_mw_jpeg_lib_load();
    // The MDI client exists by now, so loading the picture also repaints it.
    sm_mw_wallpaper_init();
    // A missing start hook answers 0, so running without DDE is no failure.
    if (mw_dde_start() != 0)
        return -1;
    // sm_mw_stop calls the agent's term hook only if this has been set by then.
    s.qap_started = 0;
    if (const MW_AGENT_HOOKS *agent = mw_agent_hooks(); agent->init && sm_mw_qap_wanted())
        agent->init();
    return 0;
}

void sm_mw_exit_request(void) { mw_state().flags |= MWF_EXIT; }

// Can run again at process exit after an earlier call, so the handles freed here are tested first
// and cleared afterwards.
void sm_mw_stop(void)
{
    MW_STATE &s = mw_state();
    sm_mw_output_flush();
    sm_mw_outwin_destroy();
    sm_mw_tooltip_destroy();
    if (s.display_dc) {
        DeleteDC(s.display_dc);
        s.display_dc = nullptr;
    }
    // Cleared before the frame goes, so an erase during its destruction cannot draw a deleted
    // bitmap.
    if (s.wallpaper) {
        DeleteObject(s.wallpaper);
        s.wallpaper = nullptr;
    }
    // The placement can only be read from a live window, so it is saved before the frame is
    // destroyed.
    if (s.frame && IsWindow(s.frame)) {
        sm_mw_state_save(s.frame);
        DestroyWindow(s.frame);
    }
    // Destroying the frame destroyed its child windows with it, so their handles are simply
    // dropped.
    s.frame = s.mdi_client = s.status_window = nullptr;
    sm_mw_menus_free();
    s.flags &= ~MWF_EXIT;
    MSG m;
    // Messages still queued are delivered before the filter and the hooks are taken down; a quit
    // message is removed here as well.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    if (s.msg_filter) {
        UnhookWindowsHookEx(s.msg_filter);
        s.msg_filter = nullptr;
    }
    if (s.app_icon) {
        DestroyIcon(s.app_icon);
        s.app_icon = nullptr;
    }
    sm_mw_3d_colors_free();
    if (const MW_AGENT_HOOKS *agent = mw_agent_hooks(); agent->term && s.qap_started)
        agent->term();
    if (const MW_DDE_HOOKS *dde = mw_dde_hooks(); dde->stop)
        dde->stop();
    // The application is told only after the windows are gone and the agent and DDE have stopped.
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_PROCESS_EXIT, 0, nullptr);
    if (s.widget_hook)
        s.widget_hook(HOOK_EXIT, 0, nullptr);
    sm_mw_prop_atoms_delete();
    sm_mw_jpeg_lib_free();
    sm_mw_gdi_cache_free();
    sm_mw_palette_free();
}

} // extern "C"
