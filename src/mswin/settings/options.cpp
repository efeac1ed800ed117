/*
 * options.cpp - the options of "Korvimund Options" and "Korvimund Help",
 * the start-up settings handed to the run time, the palette colours and
 * the iteration over the table sections.
 */
#include "mwoptions.h"

#include "korv/mswin/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ini.h"
#include "korv/emsg.h"
#include "korv/foundation/settings.h"
#include "mwstate.h"

namespace {

// The key list buffer grows by 128 bytes a try; a table value longer than 63 characters is cut.
enum { KEYS_FIRST = 128, KEYS_STEP = 128, TABLE_VALUE_MAX = 63 };

// Indexed by MW_TABLE_COLOURS, MW_TABLE_FONTS and MW_TABLE_DDE, so the order here and in the
// defaults below must follow those numbers.
const char *const TABLE_SECTIONS[] = {"Korvimund ColorTable", "Korvimund FontTable", "Korvimund DDE"};
const char *const TABLE_DEFAULTS[] = {"255/255/255", "", ""};

// The name is also the key looked up in the settings file; the two colours are the defaults with
// and without a palette.
struct PaletteRow {
    const char *name, *with_palette, *without;
};
// A row's place is the index of its colour in the caller's array, and the reader below counts on
// 16 rows.
const PaletteRow PALETTE[] = {
    {"black", "128/128/128", "128/128/128"}, {"blue", "0/0/191", "0/0/128"},
    {"green", "0/191/0", "0/128/0"},         {"cyan", "0/191/191", "0/128/128"},
    {"red", "191/0/0", "128/0/0"},           {"magenta", "191/0/191", "128/0/128"},
    {"yellow", "191/191/0", "128/128/0"},    {"white", "191/191/191", "192/192/192"},
    {"hi_black", "0/0/0", "0/0/0"},          {"hi_blue", "0/0/255", "0/0/255"},
    {"hi_green", "0/255/0", "0/255/0"},      {"hi_cyan", "000/255/255", "000/255/255"},
    {"hi_red", "255/0/0", "255/0/0"},        {"hi_magenta", "255/0/255", "255/0/255"},
    {"hi_yellow", "255/255/0", "255/255/0"}, {"hi_white", "255/255/255", "255/255/255"},
};

/* The table iterator: the section's key names and the place in them. */
struct KeyIterator {
    // Owns the block of names; next merely points into it and is not freed.
    char *names;
    char *next;
};

char *copy(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *c = static_cast<char *>(std::malloc(n));
    if (c)
        std::memcpy(c, text, n);
    return c;
}

const char *settings_path()
{
    const char *p = mw_state().settings_path;
    return p ? p : "korv4w32.ini";
}

/* The key names of a section, NUL-separated; null when out of memory. */
char *section_keys(const char *section)
{
    for (DWORD size = KEYS_FIRST;; size += KEYS_STEP) {
        auto *buffer = static_cast<char *>(std::malloc(size));
        if (!buffer)
            return nullptr;
        DWORD got = GetPrivateProfileStringA(section, nullptr, "", buffer, size, settings_path());
        // Asked for key names, the call returns its size less two when the list was cut: 126 of
        // 128 means another try with 256 bytes.
        if (got < size - 2)
            return buffer;
        std::free(buffer);
    }
}

} // namespace

extern "C" {

void sm_mw_options_env(void)
{
    MW_STATE &s = mw_state();
    settings_startup_read();
    const char *title = sm_mw_ini_get(MW_SEC_OPTIONS, "FrameTitle", "");
    // An empty title leaves the one already recorded in place. The text is copied because the
    // reader's buffer is used again below.
    if (*title) {
        std::free(s.frame_title);
        s.frame_title = copy(title);
    }
    // The default stands unless the value says otherwise: 3D goes off on an n, while KeepInMDI
    // below goes on with a y or t.
    if (mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "3D", "Yes"), "n"))
        s.flags &= ~(MWF_3D | MWF_3D_CONTROLS);
    else
        s.flags |= MWF_3D | MWF_3D_CONTROLS;
    if (mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "KeepInMDI", "No"), "yt"))
        s.flags |= MWF_KEEP_IN_MDI;
    else
        s.flags &= ~MWF_KEEP_IN_MDI;
}

int sm_mw_options_read(PI_OPTIONS *options)
{
    MW_STATE &s = mw_state();
    char probe[4];
    // Four bytes are enough, as the count alone matters: zero means that no key of the section
    // could be read. The message does not stop the run, and the defaults apply.
    if (GetPrivateProfileStringA(MW_SEC_OPTIONS, nullptr, "", probe, sizeof probe, settings_path()) == 0) {
        std::string text = std::string("Problem opening or reading initialization file \"") + settings_path() + "\"";
        sm_err_print(text.c_str(), 1);
    }
    if (!options)
        return 0;
    if (mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "StackedWindowType", "Dialog"), "m"))
        options->flags &= ~PIO_STACKED_DIALOGS;
    else
        options->flags |= PIO_STACKED_DIALOGS;
    if (mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "HideHiddenWindows", "Yes"), "yt"))
        options->flags |= PIO_HIDE_HIDDEN;
    else
        options->flags &= ~PIO_HIDE_HIDDEN;
    const char *threshold = sm_mw_ini_get(MW_SEC_OPTIONS, "MoveThreshold", "10");
    int value = 0;
    // Digits are taken up to the first other character, so "12px" gives 12 and "abc" gives 0. The
    // bound stops the loop at six digits, well before an int could overflow.
    for (const char *c = threshold; *c >= '0' && *c <= '9' && value < 100000; ++c)
        value = value * 10 + (*c - '0');
    options->move_threshold = value;
    s.move_threshold = value;
    std::string help = sm_mw_ini_get(MW_SEC_HELP, "EditorHelpPath", "");
    for (char &c : help)
        if (c == '\\')
            c = '/';
    // The caller's field may cut a long path; the copy in the state below keeps it whole.
    std::snprintf(options->help_path, sizeof options->help_path, "%s", help.c_str());
    std::free(s.editor_help_path);
    s.editor_help_path = copy(help.c_str());
    return 0;
}

int sm_mw_palette_colors(int count, const char **names)
{
    const bool palette = mw_state().palette != nullptr;
    const char *section = palette ? "Korvimund PaletteColors" : "Korvimund NoPaletteColors";
    int n = count < 16 ? count : 16;
    for (int i = 0; i < n && names; ++i) {
        const PaletteRow &row = PALETTE[i];
        // The copy is needed because the reader may reuse its buffer on the next turn. The caller
        // owns the strings; one is null if memory ran out.
        names[i] = copy(sm_mw_ini_get(section, row.name, palette ? row.with_palette : row.without));
    }
    return 0;
}

int sm_mw_ini_section_keys(int table, PI_KEY_LIST_REQ *request)
{
    if (table < MW_TABLE_COLOURS || table > MW_TABLE_DDE || !request)
        return -1;
    auto *it = static_cast<KeyIterator *>(std::malloc(sizeof(KeyIterator)));
    char *names = it ? section_keys(TABLE_SECTIONS[table]) : nullptr;
    // Covers both failures: the iterator is null or was made without its names, and free accepts
    // null.
    if (!names) {
        std::free(it);
        return -1;
    }
    *it = KeyIterator{names, names};
    // A list already in the request is overwritten, so release it with sm_mw_ini_iter_free first.
    request->list = it;
    return 0;
}

int sm_mw_ini_section_get(int table, PI_KEY_LIST_REQ *request)
{
    if (table < MW_TABLE_COLOURS || table > MW_TABLE_DDE || !request || !request->list)
        return -1;
    auto *it = static_cast<KeyIterator *>(request->list);
    if (!*it->next)
        return -1;
    char value[TABLE_VALUE_MAX + 1];
    GetPrivateProfileStringA(TABLE_SECTIONS[table], it->next, TABLE_DEFAULTS[table], value, sizeof value,
                             settings_path());
    if (!*value)
        return -1;
    char *kept = copy(value);
    if (!kept)
        return -1;
    // The name points into the iterator's block and lives as long as it; the value is a copy that
    // sm_mw_ini_entry_free releases.
    request->row.name = it->next;
    request->row.value = reinterpret_cast<intptr_t>(kept);
    // Steps over the name and its NUL; the list ends where an empty name stands.
    it->next += std::strlen(it->next) + 1;
    return 0;
}

void sm_mw_ini_entry_free(PI_NAME_ROW *row)
{
    if (!row)
        return;
    std::free(reinterpret_cast<char *>(row->value));
    // Zeroed so that a second call frees nothing.
    row->value = 0;
}

// Names handed out in rows become invalid here, so the rows must be done with first.
void sm_mw_ini_iter_free(int, PI_KEY_LIST_REQ *request)
{
    if (!request || !request->list)
        return;
    auto *it = static_cast<KeyIterator *>(request->list);
    std::free(it->names);
    std::free(it);
    request->list = nullptr;
}

} // extern "C"
