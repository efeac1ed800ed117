/*
 * rwdevice.cpp - opening, querying and closing output devices, output-file
 * checks, spooling and the font service of the drivers.
 */
#include "rwdevice.h"

#include <cstring>
#include <string>
#include <vector>

#include "korv/dialogs/msgbox.h"
#include "korv/foundation/objopen.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "korv/foundation/osprogram.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/props/fonts.h"
#include "rwalloc.h"
#include "rwdef.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "rwgeom.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwprops.h"
#include "runtext.h"
#include "korv/executive/winselect.h"

namespace {

enum { BUFFER_MIN = 256, SPOOL_PIECE = 256 };
/* Keys typed at the status window are served until none came for this
   long, in tenths of a second. */
enum { STATUS_KEY_WAIT = 1 };
const char STATUS_SCREEN[] = "rptvuest";
enum { MB_YESNO_WARNING = 52, ID_YES = 6 };

bool empty(const char *s) { return !s || !*s; }

bool status_screen_exists()
{
    QFILE *f = object_file_open(STATUS_SCREEN, KIND_SCREEN, 0);
    if (f)
        vofile_close(f, 0);
    return f != nullptr;
}

/* Box strings default to "|", horizontal lines to "-". */
void box_defaults(RW_DEVICE *d)
{
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < RW_BOX_STRINGS; ++i) {
            d->box[set][i] = sm_rw_strdup(i == RW_BOX_STRINGS - 1 ? "-" : "|");
            d->box_length[set][i] = 1;
        }
}

void device_defaults(RW_DEVICE *d)
{
    // These defaults come first, so that run options, a description file or the parent device can
    // replace them afterwards. Strings are heap copies because sm_rw_device_free releases them.
    d->buffer_size = BUFFER_MIN;
    d->font_name = sm_rw_strdup(RW_DEFAULT_FONT_NAME);
    d->font_size = RW_DEFAULT_FONT_POINTS;
    sm_rw_geometry_unset(&d->geometry);
    d->fonts = sm_rw_font_table_new();
    d->driver = sm_rw_driver_get("default");
    d->cap11 = -1;
    box_defaults(d);
}

void take_options(RW_DEVICE *d, RW_RUN_OPTIONS *o)
{
    // The driver options change owner here: the device frees them with its geometry, and the run
    // options are left with null so that the same block is not released twice.
    d->geometry = o->geometry;
    d->geometry.options = o->driver_options;
    o->driver_options = nullptr;
}

RW_HANDLE device_new(RW_DEVICE **out)
{
    // The handle is returned even when its object cannot be had, so callers test *out and not the
    // handle.
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_DEVICE, sizeof(RW_DEVICE));
    *out = rw_handle_object<RW_DEVICE>(RW_CLASS_DEVICE, h);
    if (*out)
        device_defaults(*out);
    return h;
}

void device_destroy(RW_HANDLE h)
{
    // What the device owns goes first, while the handle still leads to it. The driver is not told,
    // so an open driver must have had RW_OP_CLOSE before.
    if (RW_DEVICE *d = sm_rw_device(h))
        sm_rw_device_free(d);
    sm_rw_handle_free(h);
}

void copy_page_state(const RW_DEVICE *from, RW_DEVICE *to)
{
    // Used in both directions: a sub-report's device without a destination of its own starts from
    // its parent's place on the page, and gives the new place back when it closes. The status
    // window travels along, so one window serves both devices.
    to->line_extent = from->line_extent;
    to->position = from->position;
    to->end_pending = from->end_pending;
    to->pages = from->pages;
    to->page_started = from->page_started;
    to->status_screen = from->status_screen;
    to->status_page = from->status_page;
    to->status_tried = from->status_tried;
}

} // namespace

RW_DEVICE *sm_rw_device(RW_HANDLE device) { return rw_handle_object<RW_DEVICE>(RW_CLASS_DEVICE, device); }

void sm_rw_device_free(RW_DEVICE *d)
{
    // Pointers are set to null as they are freed, so a second call finds nothing left to free. The
    // output name is absent because it is borrowed from the caller, and the driver's state because
    // the driver releases it at RW_OP_CLOSE.
    for (char **s : {&d->doc_start, &d->doc_end, &d->spool, &d->font_name, &d->buffer, &d->title, &d->printer,
                     &d->procedure, &d->landscape_start, &d->portrait_start}) {
        sm_rw_free(*s);
        *s = nullptr;
    }
    for (auto &set : d->box)
        for (char *&s : set) {
            sm_rw_free(s);
            s = nullptr;
        }
    sm_rw_driver_options_free(static_cast<RW_DRIVER_OPTIONS *>(d->geometry.options));
    d->geometry.options = nullptr;
    sm_rw_font_table_free(d->fonts);
    d->fonts = 0;
}

RW_HANDLE sm_rw_device_open(RW_HANDLE parent, RW_RUN_OPTIONS *o)
{
    RW_DEVICE *up = sm_rw_device(parent);
    // Without a device file or output of its own, a sub-report shares the parent's device. Only
    // the use count grows, and the matching sm_rw_device_close takes it down again. The driver
    // options stay with the caller on this path.
    if (up && empty(o->device) && empty(o->output)) {
        up->uses++;
        return parent;
    }
    RW_DEVICE *d = nullptr;
    RW_HANDLE h = device_new(&d);
    if (!d)
        return 0;
    take_options(d, o);
    if (!empty(o->driver))
        d->driver = sm_rw_driver_get(o->driver);
    d->printer = sm_rw_strdup(o->printer);
    // Only the pointer is kept, so the caller's name must stay valid until the device is closed.
    d->output = o->output;
    d->parent = up ? parent : 0;
    d->new_output = o->append == 1 ? 0 : 1;
    d->spool = sm_rw_strdup(o->spool);
    d->no_cancel = o->no_cancel;
    d->uses = 1;
    // A failure is remembered, not returned at once, so that one place below destroys the
    // half-built device.
    bool failed = !empty(o->device) && !sm_rw_device_file_read(o->device, d);
    // This waits until the description file has been read, because that step works on the same
    // device and may change the buffer or its size.
    if (!d->buffer)
        d->buffer = static_cast<char *>(sm_rw_alloc(static_cast<size_t>(d->buffer_size)));
    // With neither output nor spool after the description file was read, the device writes where
    // its parent does. It must then use the parent's driver, whatever driver the options named,
    // since that driver goes on with the parent's state.
    if (up && empty(d->output) && empty(d->spool)) {
        d->driver = up->driver;
        copy_page_state(up, d);
        d->no_cancel = up->no_cancel;
    }
    RW_OUTPUT_FLAGS flags{o->overwrite, o->append, o->close_page};
    if (!failed && !empty(d->output) && !sm_rw_output_file_ready(d->output, &flags))
        failed = true;
    // A user's consent to overwrite is handed back in the options, so that a later open with them
    // does not ask again.
    o->overwrite = flags.overwrite;
    /* appending goes on where the last run into the file stopped */
    RW_APPEND_KEPT *kept = o->append == 1 && !up ? sm_rw_append_kept(d->output) : nullptr;
    if (kept)
        d->position = kept->position;
    // The driver opens last because it queries this device for output, geometry and parent state.
    // When it refuses, the device is destroyed without RW_OP_CLOSE, so a driver must clean up
    // after its own failed open.
    if (!failed && d->driver(h, RW_OP_OPEN, &d->slot) != 0)
        failed = true;
    if (failed) {
        device_destroy(h);
        return 0;
    }
    // A page left open at 1440 twips is taken as started and continued there. If that page was
    // ended, end_pending is set as well, and the position query answers 0.
    if (kept && (kept->page_ended || kept->position > 0)) {
        d->page_started = 1;
        d->end_pending = kept->page_ended;
    }
    return h;
}

RW_HANDLE sm_rw_device_open_setup(const char *driver, const char *output, const char *spool, int use_spool,
                                  const RW_GEOMETRY *geometry, void *device_data, const char *device_file)
{
    RW_DEVICE *d = nullptr;
    RW_HANDLE h = device_new(&d);
    if (!d)
        return 0;
    if (geometry) {
        d->geometry = *geometry;
        // The caller keeps its driver options. A shared pointer would be freed with this device.
        d->geometry.options = nullptr;
    }
    bool failed = !empty(device_file) && !sm_rw_device_file_read(device_file, d);
    // The caller's choice overrides a spool from the description file: either its own spool
    // replaces that one, or the spool is dropped and the output file is used.
    if (use_spool) {
        sm_rw_free(d->spool);
        d->spool = sm_rw_strdup(spool);
    } else {
        sm_rw_free(d->spool);
        d->spool = nullptr;
        d->output = output;
    }
    d->new_output = 1;
    d->uses = 1;
    d->slot.device_data = device_data;
    // Set after the description file is read, so the driver named by the caller wins.
    d->driver = sm_rw_driver_get(driver);
    if (!d->buffer)
        d->buffer = static_cast<char *>(sm_rw_alloc(static_cast<size_t>(d->buffer_size)));
    if (failed || d->driver(h, RW_OP_OPEN, &d->slot) != 0) {
        device_destroy(h);
        return 0;
    }
    return h;
}

// Ends one use of the device. The result is the device to go on with: the same handle while uses
// remain, otherwise the parent, or 0 for a top-level device.
RW_HANDLE sm_rw_device_close(RW_HANDLE h)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return 0;
    if (--d->uses > 0)
        return h;
    RW_HANDLE parent = d->parent;
    RW_DEVICE *up = sm_rw_device(parent);
    // A device that wrote into its parent's output hands back the page state, status window
    // included. One with its own destination closes its own window.
    if (up && empty(d->output) && empty(d->spool))
        copy_page_state(d, up);
    else
        sm_rw_status_close(d);
    // The driver closes before the device is destroyed, since it may still query it; the HTML
    // driver hands its page count and line back to the parent's state at this point.
    d->driver(h, RW_OP_CLOSE, &d->slot);
    device_destroy(h);
    return parent;
}

// Answers come in two ways. Lengths, flags and capabilities are the return value and leave out
// untouched; pointers, positions and the font table go through out, and the return value is then
// -1, the same as for an unknown code or device.
int32_t sm_rw_device_query(RW_HANDLE h, int code, void *out)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return -1;
    // The pointer itself is copied, not what it points to, so out must have room for a pointer.
    // The text or structure still belongs to the device.
    auto put = [out](const void *value) {
        if (out)
            std::memcpy(out, &value, sizeof value);
        return -1;
    };
    auto put_int = [out](int32_t value) {
        if (out)
            std::memcpy(out, &value, sizeof value);
        return -1;
    };
    // Each block of codes covers one set of six strings. Code 116 is 112 + 4 and gives box[0][4];
    // code 118 already starts the second set.
    if (code >= RW_Q_BOX1 && code < RW_Q_BOX1 + RW_BOX_STRINGS)
        return put(d->box[0][code - RW_Q_BOX1]);
    if (code >= RW_Q_BOX2 && code < RW_Q_BOX2 + RW_BOX_STRINGS)
        return put(d->box[1][code - RW_Q_BOX2]);
    if (code >= RW_Q_BOX1_LENGTH && code < RW_Q_BOX1_LENGTH + RW_BOX_STRINGS)
        return d->box_length[0][code - RW_Q_BOX1_LENGTH];
    if (code >= RW_Q_BOX2_LENGTH && code < RW_Q_BOX2_LENGTH + RW_BOX_STRINGS)
        return d->box_length[1][code - RW_Q_BOX2_LENGTH];
    switch (code) {
    // Once a page end is pending, the next output starts a new page, so the old position no longer
    // counts.
    case RW_Q_POSITION: return put_int(d->end_pending ? 0 : d->position);
    case RW_Q_LINE_EXTENT: return put_int(d->line_extent);
    case RW_Q_GEOMETRY: return put(&d->geometry);
    case RW_Q_BUFFER_SIZE: return d->buffer_size;
    case RW_Q_NEW_OUTPUT: return d->new_output;
    case RW_Q_DOC_START_LENGTH: return d->doc_start_length;
    case RW_Q_DOC_END_LENGTH: return d->doc_end_length;
    case RW_Q_ORIENTATION: return d->geometry.orientation;
    case RW_Q_LANDSCAPE_START_LENGTH: return d->landscape_start_length;
    case RW_Q_PORTRAIT_START_LENGTH: return d->portrait_start_length;
    case RW_Q_DEVICE_DATA: return put(d->slot.device_data);
    case RW_Q_TITLE: return put(d->title);
    case RW_Q_DOC_START: return put(d->doc_start);
    case RW_Q_DOC_END: return put(d->doc_end);
    case RW_Q_SPOOL: return put(d->spool);
    case RW_Q_OUTPUT: return put(d->output);
    case RW_Q_BUFFER: return put(d->buffer);
    case RW_Q_PROCEDURE: return put(d->procedure);
    case RW_Q_DRIVER_STATE: return put(d->slot.state);
    case RW_Q_PARENT_STATE: {
        RW_DEVICE *up = sm_rw_device(d->parent);
        return put(up ? up->slot.state : nullptr);
    }
    case RW_Q_FONT_NAME: return put(d->font_name);
    case RW_Q_PRINTER: return put(d->printer);
    case RW_Q_LANDSCAPE_START: return put(d->landscape_start);
    case RW_Q_PORTRAIT_START: return put(d->portrait_start);
    case RW_Q_SOLE_DESTINATION: return d->uses == 1 && (!empty(d->output) || !empty(d->spool)) ? 1 : 0;
    case RW_Q_FONT_TABLE: return put_int(static_cast<int32_t>(d->fonts));
    // A cap11 of 1 switches areas off without asking the driver. Capability calls pass a null
    // record, which drivers must not read.
    case RW_Q_CAP_AREAS: return d->cap11 == 1 || !d->driver ? 0 : d->driver(h, RW_OP_CAP_AREAS, nullptr);
    case RW_Q_CAP_WHOLE_LINES: return d->driver ? d->driver(h, RW_OP_CAP_WHOLE_LINES, nullptr) : 0;
    case RW_Q_CAP_OWN_PICTURES: return d->driver ? d->driver(h, RW_OP_CAP_OWN_PICTURES, nullptr) : 0;
    default: return -1;
    }
}

void sm_rw_device_title_set(RW_HANDLE h, const char *text)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return;
    sm_rw_free(d->title);
    d->title = sm_rw_strdup(text ? text : "");
}

// Returns 1 when the path may be written: it is empty, cannot be opened for reading, or the user
// agreed to lose the file.
int sm_rw_output_file_check(const char *path)
{
    if (empty(path))
        return 1;
    FILE *f = file_open_path(path, FOPEN_R);
    if (!f)
        return 1;
    file_close(f);
    std::string text = std::string("Overwrite existing file '") + path + "' ?";
    return sm_message_box(text.c_str(), "", MB_YESNO_WARNING, nullptr) == ID_YES ? 1 : 0;
}

int sm_rw_output_file_ready(const char *name, RW_OUTPUT_FLAGS *flags)
{
    if (FILE *f = file_open_path(name, FOPEN_R)) {
        file_close(f);
        // An existing file needs no question if the run overwrites, appends or closes a page in
        // it. It is not tried for writing here, so a failure to open it shows up in the driver.
        if (flags->overwrite == 1 || flags->append == 1 || flags->close_page == 1)
            return 1;
        sm_rw_set_context(RW_CTX_FILE, name);
        // A batch run has nobody to ask, so an existing file is an error there.
        if (sm_rw_batch()) {
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_OUTPUT_EXISTS));
            return 0;
        }
        if (sm_rw_output_file_check(name)) {
            flags->overwrite = 1;
            file_remove(name);
            return 1;
        }
        sm_rw_report(RW_CODE(RW_SEV_WARNING, RW_CTX_DETAIL, RW_MSG_CANCELED));
        return 0;
    }
    // Creating the file now reports a bad path before the driver starts. The empty file stays
    // behind for the driver to open.
    FILE *probe = file_open_path(name, FOPEN_W);
    if (!probe) {
        sm_rw_set_context(RW_CTX_FILE, name);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
        return 0;
    }
    file_close(probe);
    return 1;
}

// Opens the stream a spooled report is written to. The caller closes a temporary file's stream
// before sm_rw_spool_close, which reads the file again by name.
FILE *sm_rw_spool_open(const char *spool, char **temp_name)
{
    *temp_name = nullptr;
    if (empty(spool)) {
        // Standard output leaves temp_name null, which tells sm_rw_spool_close that there is
        // nothing to deliver or remove.
        if (sm_rw_batch())
            return stdout;
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_NO_OUTPUT));
        return nullptr;
    }
    const char *name = sm_tmpnam();
    FILE *f = name ? file_open_path(name, FOPEN_W) : nullptr;
    if (!f) {
        sm_rw_set_context(RW_CTX_FILE, spool);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
        return nullptr;
    }
    *temp_name = sm_rw_strdup(name);
    return f;
}

void sm_rw_spool_close(const char *spool, char **temp_name)
{
    if (!*temp_name)
        return;
    if (!empty(spool))
        sm_rw_spool_deliver(spool, *temp_name, 0);
    // The temporary file goes even when delivery failed; sm_rw_spool_deliver has reported that
    // itself.
    file_remove(*temp_name);
    sm_rw_free(*temp_name);
    *temp_name = nullptr;
}

// With copy set, target is a path that receives the bytes; otherwise it is a command that gets the
// file name as its last argument. Returns 0 on success and 1 after reporting a failure.
int sm_rw_spool_deliver(const char *target, const char *file, int copy)
{
    bool ok = false;
    FILE *in = file_open_path(file, FOPEN_RB);
    if (!in) {
        /* nothing to hand on is a failure, not a delivery */
    } else if (copy) {
        if (FILE *out = file_open_path(target, FOPEN_WB)) {
            char piece[SPOOL_PIECE];
            size_t n;
            ok = true;
            while ((n = std::fread(piece, 1, sizeof piece, in)) > 0)
                ok = ok && std::fwrite(piece, 1, n, out) == n;
            // The close stands first in the condition so that it runs even after a short write.
            // Buffered data may fail to reach the disk only here.
            ok = file_close(out) == 0 && ok;
        }
    } else {
        /* the spool command runs without a shell: its words, then the file */
        std::vector<std::string> words;
        std::string word;
        for (const char *p = target;; ++p) {
            // The end of the text counts as a separator, so the last word is stored too. Runs of
            // blanks give no empty words, and quotes have no meaning: "lp  -d q1" becomes lp, -d
            // and q1.
            if (!*p || *p == ' ' || *p == '\t') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                if (!*p)
                    break;
            } else {
                word += *p;
            }
        }
        words.push_back(file);
        // The pointers are taken only when the word list is complete, because growing the list
        // could move the strings.
        std::vector<const char *> argv;
        for (const std::string &w : words)
            argv.push_back(w.c_str());
        argv.push_back(nullptr);
        ok = os_run_wait(argv.data()) == 0;
    }
    if (in)
        file_close(in);
    if (!ok) {
        sm_rw_set_context(RW_CTX_FILE, target);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_SPOOL));
        return 1;
    }
    return 0;
}

// Called repeatedly during output; returns 1 when the user has closed the status window to cancel
// the run, otherwise 0. Between calls the screen is kept off the screen stack.
int sm_rw_status_poll(RW_HANDLE h, const char *driver_label)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d || sm_rw_batch() || d->no_cancel)
        return 0;
    if (!d->status_screen && !d->status_tried) {
        d->status_tried = 1;
        /* a library without the screen costs the run its status window,
           not its output, and no message */
        if (!status_screen_exists() || sm_rw_screen_open(STATUS_SCREEN, RW_OPEN_WINDOW | RW_OPEN_VISIBLE) != 0)
            return 0;
        if (driver_label)
            sm_n_putfield("driver", driver_label);
        sm_n_putfield("output", !empty(d->output) ? d->output : d->spool ? d->spool : "");
        d->status_screen = sm_rw_screen_pop();
    }
    SCREEN_REC *screen = static_cast<SCREEN_REC *>(d->status_screen);
    // Most calls end here to keep polling cheap. With a frequency of 3, the next three calls are
    // skipped and the fourth is served.
    if (!screen || d->status_countdown-- > 0)
        return 0;
    d->status_countdown = sm_rw_prop_poll_frequency();
    sm_rw_screen_push(screen);
    int windows = sm_wcount();
    // The window shows the page being made, one more than the pages ended: with 0 ended it shows
    // 1, and the field changes only once that page has ended.
    if (d->pages >= d->status_page) {
        d->status_page = d->pages + 1;
        sm_n_itofield("page", d->status_page);
    }
    if (!empty(d->title))
        sm_prop_set_str(PR_CURSCREEN, sm_prop_name_to_id("title"), d->title);
    sm_rw_check_cancel(STATUS_KEY_WAIT);
    // Fewer windows than before the keys were served means the status window is gone. Its pointer
    // is dropped without a pop, so that sm_rw_status_close does not touch a closed screen.
    if (sm_wcount() < windows) {
        d->status_screen = nullptr;
        sm_rw_report(RW_CODE(RW_ST_END_REPORT, RW_CTX_DETAIL, 0));
        return 1;
    }
    // Serving keys may have made another screen current. The status screen is selected again so
    // that the pop takes the right one aside.
    if (model().current_screen != screen)
        wselect_screen(screen);
    sm_rw_screen_pop();
    return 0;
}

void sm_rw_status_close(RW_DEVICE *d)
{
    if (!d->status_screen)
        return;
    sm_rw_screen_push(static_cast<SCREEN_REC *>(d->status_screen));
    d->status_screen = nullptr;
    sm_rw_screen_close(RW_OPEN_NO_EVENTS);
}

// Replaces the wished font in place by the one matched for the device kind, and returns the match
// value. The name must come from the sm_rw allocator, since it is freed here.
int sm_rw_font_resolve(RW_HANDLE h, RW_ITEM_TEXT *font, int device_kind)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d || !font)
        return 0;
    int desc = font_desc_new();
    if (!desc)
        return 0;
    font_desc_match(desc, device_kind);
    if (font->font && *font->font) {
        font_desc_set(desc, FA_NAME, 0, font->font);
        font_desc_set(desc, FA_FACE, 0, font->font);
    }
    // Item sizes are in twips and the descriptor's in tenths of a point: 12 points are 240 twips
    // or 120 tenths. Hence the halving here, the doubling below and the factor 20 for the default
    // in points.
    if (font->size > 0)
        font_desc_set(desc, FA_SIZE, font->size / 2, nullptr);
    const int styles[3] = {FA_BOLD, FA_ITALIC, FA_UNDERLINE};
    // Each style takes two bits: bold 0-1, italic 2-3, underline 4-5. A style of 0x11 asks for
    // bold and underline; a state of 0 is no wish and is not set.
    for (int i = 0; i < 3; ++i)
        if (int state = font->style >> (2 * i) & 3)
            font_desc_set(desc, styles[i], state, nullptr);
    font_desc_match(desc, device_kind);
    int tenths = 0, match = 0;
    const char *face = nullptr;
    font_desc_get(desc, FA_SIZE, &tenths, nullptr);
    font->size = tenths > 0 ? tenths * 2 : d->font_size * 20;
    // Only the six bits of the three styles are rebuilt from the match; higher bits pass through
    // unchanged.
    int32_t style = font->style & ~0x3f;
    for (int i = 0; i < 3; ++i) {
        int state = 0;
        font_desc_get(desc, styles[i], &state, nullptr);
        style |= (state & 3) << (2 * i);
    }
    font->style = style;
    font_desc_get(desc, FA_FACE, nullptr, &face);
    if (!face || !*face)
        face = d->font_name;
    // The copy is made before the old name is freed and the descriptor released, so it does not
    // matter whether face points into either of them.
    char *copy = face ? sm_rw_strdup(face) : nullptr;
    sm_rw_free(font->font);
    font->font = copy;
    font_desc_get(desc, FA_MATCH, &match, nullptr);
    font_desc_release(desc);
    return match;
}
