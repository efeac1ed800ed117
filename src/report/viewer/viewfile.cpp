/*
 * viewfile.cpp - the viewed report output saved under a name the user
 * picks, and its current page copied to the clipboard driver.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/display/status.h"
#include "korv/executive/filebox.h"
#include "korv/foundation/osfile.h"
#include "metafile.h"
#include "runtext.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwviewer.h"

namespace {

// Carries out the viewer's save and copy commands on the file held in RW_VIEWER. Saving copies the
// output byte for byte under the chosen name and, if the output was temporary, moves the viewer
// over to the copy. Copying replays the current page alone to a device opened on the clipboard
// driver.
enum { MSG_ATTRIBUTE = 7, PIECE = 4096 };

bool copy_file(const char *from, const char *to)
{
    FILE *in = file_open_path(from, FOPEN_RB);
    if (!in)
        return false;
    FILE *out = file_open_path(to, FOPEN_WB);
    bool ok = out != nullptr;
    char piece[PIECE];
    size_t n;
    // A read of 0 bytes ends the loop at the end of the file and on an error alike, hence the
    // ferror test after it. A file of 10000 bytes goes in pieces of 4096, 4096 and 1808.
    while (ok && (n = std::fread(piece, 1, sizeof piece, in)) > 0)
        ok = std::fwrite(piece, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    file_close(in);
    if (out)
        ok = file_close(out) == 0 && ok;
    return ok;
}

int save()
{
    RW_VIEWER &v = sm_rw_viewer();
    if (!v.file)
        return 0;
    char name[256] = "";
    int chosen = sm_filebox(name, sizeof name, ".", "*.rwm", "Save output as", FB_SAVE);
    if (chosen < 0 || !(chosen & 1) || !*name)
        return 0;
    std::string target = name;
    // Only the part after the last slash is searched: "my.dir/sales" becomes "my.dir/sales.rwm",
    // while "sales.txt" is kept.
    if (target.find('.', target.find_last_of("/\\") + 1) == std::string::npos)
        target += ".rwm";
    if (!sm_rw_output_file_check(target.c_str()))
        return 0;
    if (!copy_file(v.name.c_str(), target.c_str())) {
        sm_d_msg_line("The output could not be saved", MSG_ATTRIBUTE);
        return -1;
    }
    sm_d_msg_line("File saved", MSG_ATTRIBUTE);
    if (!v.temporary.empty()) {
        /* the copy stays when the temporary output goes */
        int current = v.current;
        // Letting the old file go deletes the temporary output and sets the page back to the
        // start, which is why the page was noted before.
        if (sm_rw_view_file(target.c_str(), RW_VIEW_REPLACE) == 0) {
            v.current = current;
            v.shown = -1;
        }
    }
    return 0;
}

int copy_page()
{
    RW_VIEWER &v = sm_rw_viewer();
    /* the clipboard driver comes with the window system */
    if (!v.file || v.current <= 0 || !sm_rw_driver_find("clipboard"))
        return 0;
    RW_RUN_OPTIONS o{};
    o.driver = sm_rw_strdup("clipboard");
    o.geometry.orientation = -1;
    RW_HANDLE device = sm_rw_device_open(0, &o);
    if (device) {
        sm_rw_device_replay(device, v.file, v.current, v.current);
        sm_rw_device_close(device);
    }
    // Runs whether or not the device opened.
    sm_rw_run_options_free(&o);
    return 0;
}

} // namespace

int sm_rw_view_file_command(const char *command)
{
    if (std::strcmp(command, "file_save") == 0)
        return save();
    return copy_page();
}
