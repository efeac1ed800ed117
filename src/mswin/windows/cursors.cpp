/*
 * cursors.cpp - operations 3078 and 3098 (busy and help cursors), the
 * cursor shown by precedence (help, busy, arrow), cursors and icons by
 * name, the icon file reader, and a screen's own cursor and icon
 * (operations 789 and 795).
 */
#include "cursors.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "icodecode.h"
#include "korv/pi/access.h"
#include "mwpictures.h"
#include "mwstate.h"
#include "screens.h"
#include "screenwin.h"

namespace {

// Chooses and loads cursors and icons, and attaches them to screens. The shared state holds the
// help, busy and arrow cursors; the busy and help operations change their slot and then call
// sm_mw_cursor_apply, which shows the first one set in that order. Screen attributes are looked up
// as standard system names first, then as resources, and icons finally as .ico files. Window icons
// are set as copies in the system's sizes, and the icon replaced is destroyed under the conditions
// in sm_mw_window_icon_set.
enum { ATTR_ICON = 4, ATTR_POINTER = 5 };
enum : DWORD { ICON_FORMAT = 0x00030000 };
enum { ICON_FILE_MAX = 1 << 20 };

struct Named {
    const char *name;
    int id;
};
const Named STANDARD_CURSORS[] = {
    {"IDC_ARROW", 32512},    {"IDC_IBEAM", 32513},    {"IDC_WAIT", 32514},     {"IDC_CROSS", 32515},
    {"IDC_UPARROW", 32516},  {"IDC_SIZE", 32640},     {"IDC_ICON", 32641},     {"IDC_SIZENWSE", 32642},
    {"IDC_SIZENESW", 32643}, {"IDC_SIZEWE", 32644},   {"IDC_SIZENS", 32645},   {"IDC_SIZEALL", 32646},
    {"IDC_NO", 32648},       {"IDC_HAND", 32649},     {"IDC_APPSTARTING", 32650}, {"IDC_HELP", 32651},
};
// Several names share one picture: IDI_HAND and IDI_ERROR are both 32513.
const Named STANDARD_ICONS[] = {
    {"IDI_APPLICATION", 32512}, {"IDI_ASTERISK", 32516}, {"IDI_ERROR", 32513},
    {"IDI_EXCLAMATION", 32515}, {"IDI_HAND", 32513},     {"IDI_INFORMATION", 32516},
    {"IDI_QUESTION", 32514},    {"IDI_WARNING", 32515},  {"IDI_WINLOGO", 32517},
};

// Compares without regard to letter case. 0 means not found, which works because the tables
// contain no id 0; a null name also gives 0.
int standard_id(const Named *table, size_t count, const char *name)
{
    for (size_t i = 0; name && i < count; ++i)
        if (_stricmp(table[i].name, name) == 0)
            return table[i].id;
    return 0;
}

// Returns a reference, so assigning to it changes the shared slot.
HCURSOR &cursor(int which) { return mw_state().cursors[which]; }

bool read_file(const char *path, std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    bytes.resize(ICON_FILE_MAX);
    size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    // A file that fills the buffer exactly has not yet reported its end, so one more byte is
    // tried: 1048576 bytes pass, one more is refused.
    bool whole = std::feof(f) != 0 || std::fgetc(f) == EOF;
    std::fclose(f);
    bytes.resize(n);
    return whole;
}

} // namespace

HCURSOR mw_system_cursor(const char *name)
{
    int id = standard_id(STANDARD_CURSORS, std::size(STANDARD_CURSORS), name);
    return id ? LoadCursorA(nullptr, MAKEINTRESOURCEA(id)) : nullptr;
}

HICON mw_system_icon(const char *name)
{
    int id = standard_id(STANDARD_ICONS, std::size(STANDARD_ICONS), name);
    return id ? LoadIconA(nullptr, MAKEINTRESOURCEA(id)) : nullptr;
}

extern "C" {

void sm_mw_cursor_apply(void)
{
    HCURSOR c = cursor(MW_CURSOR_HELP) ? cursor(MW_CURSOR_HELP)
                : cursor(MW_CURSOR_BUSY) ? cursor(MW_CURSOR_BUSY)
                                         : cursor(MW_CURSOR_ARROW);
    SetCursor(c);
}

// Returns 0 when neither help nor busy is set, leaving the cursor as it was for the caller to
// choose.
int sm_mw_cursor_override(void)
{
    HCURSOR c = cursor(MW_CURSOR_HELP) ? cursor(MW_CURSOR_HELP) : cursor(MW_CURSOR_BUSY);
    if (!c)
        return 0;
    SetCursor(c);
    return 1;
}

// Returns the earlier state, so a caller can put it back later. Values other than 0 and 1 only ask
// for the state. Calls are not counted: one 0 ends the busy state however many times 1 was given.
int sm_mw_busy_cursor(int state)
{
    MW_STATE &s = mw_state();
    int current = (s.flags & MWF_BUSY) ? 1 : 0;
    if ((state != 0 && state != 1) || state == current)
        return current;
    cursor(MW_CURSOR_BUSY) = state ? LoadCursorA(nullptr, IDC_WAIT) : nullptr;
    sm_mw_cursor_apply();
    s.flags = state ? (s.flags | MWF_BUSY) : (s.flags & ~MWF_BUSY);
    return current;
}

void sm_mw_help_cursor(int on)
{
    // If the help cursor cannot be loaded the slot is null, and the busy cursor or the arrow shows
    // instead.
    cursor(MW_CURSOR_HELP) = on ? sm_mw_cursor_load("korhelp") : nullptr;
    sm_mw_cursor_apply();
}

HCURSOR sm_mw_cursor_load(const char *name)
{
    if (!name || !*name)
        return nullptr;
    MW_STATE &s = mw_state();
    // The program's own resources come before those of a module that sm_mw_resource_find names.
    if (HCURSOR c = LoadCursorA(s.instance, name))
        return c;
    HMODULE module = nullptr;
    if (sm_mw_resource_find(name, RT_GROUP_CURSOR, &module) && module)
        return LoadCursorA(module, name);
    return nullptr;
}

HICON sm_mw_icon_load(const char *name)
{
    if (!name || !*name)
        return nullptr;
    MW_STATE &s = mw_state();
    if (HICON i = LoadIconA(s.instance, name))
        return i;
    HMODULE module = nullptr;
    if (sm_mw_resource_find(name, RT_GROUP_ICON, &module) && module)
        if (HICON i = LoadIconA(module, name))
            return i;
    // The file is the last resort, after both resource lookups have failed.
    return sm_mw_icon_file_load(name);
}

HICON sm_mw_icon_file_load(const char *name)
{
    const char *path = sm_mw_image_file_find(name, ".ico");
    std::vector<uint8_t> bytes;
    ICO_IMAGE image{};
    if (!path || !read_file(path, bytes) || !ico_first_image(bytes.data(), bytes.size(), &image))
        return nullptr;
    return CreateIconFromResourceEx(const_cast<PBYTE>(image.data), static_cast<DWORD>(image.size), TRUE, ICON_FORMAT,
                                    image.width, image.height, 0);
}

void sm_mw_window_icon_set(HWND window, HICON icon, int which)
{
    if (!window || !icon)
        return;
    bool big = which == ICON_BIG;
    int w = GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON), h = GetSystemMetrics(big ? SM_CYICON : SM_CYSMICON);
    // The copy is scaled to the size Windows uses for this kind of icon; if copying fails, the
    // icon itself is set.
    auto copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, w, h, 0));
    auto old = reinterpret_cast<HICON>(
        SendMessageA(window, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(copy ? copy : icon)));
    /* The copies are ours; the window's icon before was one too. */
    if (old && old != icon && old != copy && old != mw_state().app_icon)
        DestroyIcon(old);
}

int sm_mw_screen_cursor_set(PI_SCREEN *screen)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return -2;
    const char *name = sm_pi_screen_attr(screen, ATTR_POINTER);
    if (!name || !*name) {
        ms->cursor = cursor(MW_CURSOR_ARROW);
        return 0;
    }
    HCURSOR c = mw_system_cursor(name);
    if (!c)
        c = sm_mw_cursor_load(name);
    // A name that cannot be loaded leaves the screen's previous cursor in place, while an empty
    // name above restores the arrow.
    if (c)
        ms->cursor = c;
    return 0;
}

int sm_mw_screen_icon_set(PI_SCREEN *screen)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return -2;
    const char *name = sm_pi_screen_attr(screen, ATTR_ICON);
    HICON icon = nullptr;
    if (name && *name) {
        icon = mw_system_icon(name);
        if (!icon)
            icon = sm_mw_icon_load(name);
    }
    // Unlike the cursor, an icon that is not found is stored as null, and so replaces the earlier
    // one.
    ms->icon = icon;
    if (ms->window) {
        HICON shown = sm_mw_screen_icon(ms->window);
        sm_mw_window_icon_set(ms->window, shown, ICON_SMALL);
        sm_mw_window_icon_set(ms->window, shown, ICON_BIG);
    }
    return 0;
}

} // extern "C"
