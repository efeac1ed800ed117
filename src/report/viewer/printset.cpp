/*
 * printset.cpp - the print setup and its settings file "rptvuepr.ini":
 * one "KEY value" a line, read at start-up, written back at close-down
 * when the user asked for it.
 */
#include <cstdio>
#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "korv/model/screenstack.h"
#include "rwalloc.h"
#include "rwgeom.h"
#include "rwgui.h"
#include "rwprint.h"

namespace {

const char SETTINGS_FILE[] = "rptvuepr.ini";
const char GENERIC_PRINTER[] = "Generic Printer";
const char CUSTOM[] = "Custom";
enum { LINE_MAX = 511, PAPER_WIDTH = 12240, PAPER_HEIGHT = 15840, GUI_PLATFORM = 3, GUI_PLATFORM_EDITOR = 5 };

/* Keys in the order they are written. */
const char *const TEXT_KEYS[RW_SET_TEXT_COUNT] = {"DRIVER",     "DEVICEFILE",        "SPOOL_FILE", "SPOOL_COMMAND",
                                                  "PAPER_SIZE", "CUSTOM_PAPER_SIZE", "LEFTMARGIN", "RIGHTMARGIN",
                                                  "TOPMARGIN",  "BOTTOMMARGIN"};
const char KEY_ORIENTATION[] = "ORIENTATION";
const char KEY_PIPE[] = "PIPE_OUTPUT";
const char KEY_SAVE[] = "SAVE_SETTINGS_ON_EXIT";

// Margins and cell sizes start at -1, not given, while the paper has a real size. The remaining
// members are zeroed.
void geometry_default(RW_GEOMETRY *g)
{
    *g = RW_GEOMETRY{};
    g->width = PAPER_WIDTH;
    g->height = PAPER_HEIGHT;
    g->left = g->right = g->top = g->bottom = -1;
    g->cell_width = g->cell_height = -1;
}

// A missing key, an empty value and text that is no number all give 0: "1" gives 1, "yes" gives 0.
int integer_setting(const char *file, const char *key)
{
    std::string value = sm_rw_print_setting(file, key);
    int n = 0;
    if (!value.empty() && std::sscanf(value.c_str(), "%d", &n) != 1)
        n = 0;
    return n;
}

// A key absent from the file clears its setting rather than keeping the old one. That is why
// start-up passes false for paper_too: the paper taken from the GUI would be wiped by a file
// without paper keys.
void text_keys_read(const char *file, bool paper_too)
{
    for (int k = 0; k < RW_SET_TEXT_COUNT; ++k) {
        if (!paper_too && (k == RW_SET_PAPER_SIZE || k == RW_SET_CUSTOM_PAPER_SIZE))
            continue;
        std::string value = sm_rw_print_setting(file, TEXT_KEYS[k]);
        sm_rw_print_text_set(k, value.empty() ? nullptr : value.c_str());
    }
}

/* A paper name chosen in the GUI printer dialog becomes custom paper. */
void gui_paper_take(const RW_PRINT_DIALOG &d)
{
    if (d.paper && *d.paper) {
        sm_rw_print_text_set(RW_SET_PAPER_SIZE, CUSTOM);
        sm_rw_print_text_set(RW_SET_CUSTOM_PAPER_SIZE, d.paper);
        sm_rw_print_geometry_remake();
    }
}

// Runs before the settings file is read, so values in the file can replace the printer's defaults.
// Orientation is stored ahead of gui_paper_take, which remakes the geometry from it.
void gui_defaults()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    RW_PRINT_DIALOG d{};
    d.flags = RW_PD_DEFAULT_PRINTER;
    d.paper = p.text[RW_SET_PAPER_SIZE];
    d.orientation = p.orientation;
    sm_rw_gui_call(RW_GUI_PRINT_DIALOG, 0, &d);
    p.output_driver = "windows";
    p.orientation = d.orientation;
    p.device_data = d.data;
    gui_paper_take(d);
}

} // namespace

// The one setup shared by the dialogs, the printing and the settings code. It is built on first
// use with the "text" driver and default geometry, so it is usable before
// sm_rw_print_settings_read has run.
RW_PRINT_SETUP &sm_rw_print_setup()
{
    static RW_PRINT_SETUP s = [] {
        RW_PRINT_SETUP n{};
        n.output_driver = "text";
        geometry_default(&n.geometry);
        return n;
    }();
    return s;
}

// Opens and scans the file anew for each key, and the first matching line wins. An unopened file,
// a missing key and a key without a value all return the empty string, so callers cannot tell them
// apart.
std::string sm_rw_print_setting(const char *file, const char *key)
{
    FILE *in = file && *file ? file_open_path(file, FOPEN_R) : nullptr;
    if (!in)
        return "";
    size_t key_length = std::strlen(key);
    std::string value;
    char line[LINE_MAX + 1];
    while (std::fgets(line, sizeof line, in)) {
        /* CR and LF go wherever they are */
        char *to = line;
        for (char *from = line; *from; ++from)
            if (*from != '\r' && *from != '\n')
                *to++ = *from;
        *to = '\0';
        // Only the start of the line is compared, so no key may begin with the whole of another.
        // PAPER_SIZE does not match a CUSTOM_PAPER_SIZE line, because that line starts
        // differently.
        if (std::strncmp(line, key, key_length) != 0)
            continue;
        const char *v = line + key_length;
        // Blanks between key and value are skipped, so "LEFTMARGIN  1" gives "1"; trailing blanks
        // stay in the value.
        while (*v == ' ' || *v == '\t')
            ++v;
        value = v;
        break;
    }
    file_close(in);
    return value;
}

// The setup owns these strings. Empty text is stored as null, so readers need only test the
// pointer, and the copy is made before the free so that text may be the slot's own string. An
// index out of range is ignored.
void sm_rw_print_text_set(int which, const char *text)
{
    if (which < 0 || which >= RW_SET_TEXT_COUNT)
        return;
    char *&slot = sm_rw_print_setup().text[which];
    char *copy = text && *text ? sm_rw_strdup(text) : nullptr;
    sm_rw_free(slot);
    slot = copy;
}

const char *sm_rw_print_driver_shown()
{
    const char *d = sm_rw_print_setup().text[RW_SET_DRIVER];
    return d ? d : GENERIC_PRINTER;
}

// The GUI overrides the driver name. Elsewhere "Generic Printer" or no name gives "text", and any
// other name gives "postscript". Call it after each change to the driver text.
void sm_rw_print_driver_choose()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    const char *d = p.text[RW_SET_DRIVER];
    if (p.gui)
        p.output_driver = "windows";
    else if (d && std::strcmp(d, GENERIC_PRINTER) != 0)
        p.output_driver = "postscript";
    else
        p.output_driver = "text";
}

// Starts again from the defaults, so a margin since cleared does not linger from the previous
// geometry. Must be called after a change to paper, margins or orientation for it to reach the
// geometry.
void sm_rw_print_geometry_remake()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    geometry_default(&p.geometry);
    const char *paper = p.text[RW_SET_PAPER_SIZE];
    if (paper && std::strcmp(paper, CUSTOM) == 0 && p.text[RW_SET_CUSTOM_PAPER_SIZE])
        paper = p.text[RW_SET_CUSTOM_PAPER_SIZE];
    sm_rw_geometry_parse(&p.geometry, p.orientation, paper, p.text[RW_SET_LEFTMARGIN], p.text[RW_SET_RIGHTMARGIN],
                         p.text[RW_SET_TOPMARGIN], p.text[RW_SET_BOTTOMMARGIN]);
}

// Converts the caller's copy to twips with the default cell size; the setup's own geometry keeps
// its units.
void sm_rw_print_geometry_default(RW_GEOMETRY *g)
{
    if (!g)
        return;
    *g = sm_rw_print_setup().geometry;
    sm_rw_geometry_to_twips(g, RW_CELL_WIDTH_DEFAULT, RW_CELL_HEIGHT_DEFAULT);
}

void sm_rw_print_settings_read()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    geometry_default(&p.geometry);
    int platform = sm_rw_platform_type();
    // Both an installed GUI and one of the two platforms are needed; otherwise the library's
    // screens and the spool path are used.
    p.gui = sm_rw_gui_installed() && (platform == GUI_PLATFORM || platform == GUI_PLATFORM_EDITOR);
    if (p.gui)
        gui_defaults();
    const char *found = sm_fi_path(SETTINGS_FILE);
    if (found) {
        // The path is remembered so that sm_rw_print_settings_save writes back to the file that
        // was read.
        p.file = found;
        const char *f = p.file.c_str();
        text_keys_read(f, false);
        p.orientation = integer_setting(f, KEY_ORIENTATION);
        p.pipe = integer_setting(f, KEY_PIPE);
        p.save_on_exit = integer_setting(f, KEY_SAVE);
        // A paper name in the file beats the one from the GUI, but only if it is present and not
        // empty.
        std::string paper = sm_rw_print_setting(f, TEXT_KEYS[RW_SET_PAPER_SIZE]);
        if (!paper.empty())
            sm_rw_print_text_set(RW_SET_PAPER_SIZE, paper.c_str());
        std::string custom = sm_rw_print_setting(f, TEXT_KEYS[RW_SET_CUSTOM_PAPER_SIZE]);
        // The custom size works the other way round: the file's value fills an empty slot and
        // never replaces one taken from the GUI printer.
        if (!custom.empty() && !p.text[RW_SET_CUSTOM_PAPER_SIZE])
            sm_rw_print_text_set(RW_SET_CUSTOM_PAPER_SIZE, custom.c_str());
    }
    if (!p.gui)
        sm_rw_print_driver_choose();
    // Last, because it needs the final paper, margins and orientation from both sources.
    sm_rw_print_geometry_remake();
}

// Unset texts are left out, and reading the file back finds them unset again. Returns 0, or -1 if
// opening, writing or closing fails.
int sm_rw_print_settings_write(const char *file)
{
    FILE *out = file_open_path(file, FOPEN_W);
    if (!out)
        return -1;
    const RW_PRINT_SETUP &p = sm_rw_print_setup();
    for (int k = 0; k < RW_SET_TEXT_COUNT; ++k)
        if (p.text[k])
            std::fprintf(out, "%s %s\n", TEXT_KEYS[k], p.text[k]);
    std::fprintf(out, "%s %d\n", KEY_ORIENTATION, p.orientation);
    std::fprintf(out, "%s %d\n", KEY_PIPE, p.pipe);
    std::fprintf(out, "%s %d\n", KEY_SAVE, p.save_on_exit);
    // The error flag is read while the stream is still open. Closing can fail too, when buffered
    // text is flushed, so both results count.
    bool failed = std::ferror(out) != 0;
    return file_close(out) != 0 || failed ? -1 : 0;
}

// Close-down step: the file is settled first, then the GUI's device data released, and the setup
// reset last because the earlier steps still read it.
void sm_rw_print_settings_save()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    const char *name = p.file.empty() ? SETTINGS_FILE : p.file.c_str();
    if (p.save_on_exit) {
        sm_rw_print_settings_write(name);
    } else if (!p.file.empty() && sm_file_exists(name) && integer_setting(name, KEY_SAVE) != 0) {
        /* the stored settings stay, the file's own flag goes off */
        text_keys_read(name, true);
        p.orientation = integer_setting(name, KEY_ORIENTATION);
        p.pipe = integer_setting(name, KEY_PIPE);
        sm_rw_print_settings_write(name);
    }
    if (p.gui) {
        RW_PRINT_DIALOG d{};
        d.flags = RW_PD_RELEASE;
        d.data = p.device_data;
        sm_rw_gui_call(RW_GUI_PRINT_DIALOG, 0, &d);
        p.device_data = nullptr;
    }
    sm_rw_print_reset();
}

// Pointers are nulled after being freed, so a second call does no harm. device_data is only
// dropped here, so a GUI release has to come first.
void sm_rw_print_reset()
{
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    for (char *&t : p.text) {
        sm_rw_free(t);
        t = nullptr;
    }
    sm_rw_free(p.output);
    p.output = nullptr;
    p.file.clear();
    p.orientation = p.pipe = p.save_on_exit = p.range = p.first = p.last = p.to_file = p.gui = 0;
    p.device_data = nullptr;
    p.output_driver = "text";
    geometry_default(&p.geometry);
}
