/*
 * replay.cpp - pages of a report output file replayed onto another output
 * device, and the exported sm_rw_play_metafile.
 */
#include <algorithm>
#include <cstring>

#include "devline.h"
#include "korv/report/report.h"
#include "metafile.h"
#include "runtext.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwmsg.h"
#include "rwprint.h"
#include "rwviewer.h"

namespace {

// Replays a range of pages from a report output file onto an open device. sm_rw_device_replay
// walks the pages and passes replay_record as the callback that receives each record, while one
// Replay object carries the state from record to record and page to page. A line record does not
// move the device at once: the advance waits for the next record, whose position tells how far to
// go. sm_rw_play_metafile wraps this with option reading, opening and closing, and turns the run
// status into its result.
struct Replay {
    RW_HANDLE device;
    RW_GEOMETRY geometry; /* of the page being replayed */
    bool cancelled = false;
    bool damaged = false; /* the lines run past what a page holds */
    /* over the whole replay */
    bool advance_pending = false;
    // Set by a page record and cleared by the first drawn item, which gives the page its starting
    // position.
    bool first_item_pending = false;
    // True while the current line holds nothing visible; the next advance may then be shorter than
    // a cell.
    bool blank = true;
};

// replay_record casts the record to RW_META_ITEM on the strength of this test, so a type added
// here must carry that structure.
bool drawing(int type)
{
    return type == RW_META_TEXT || type == RW_META_BOX || type == RW_META_PICTURE || type == RW_META_CHART;
}

// Missing or empty text counts as white. The scan ends at item.length or at a terminating zero,
// whichever comes first.
bool white(const RW_ITEM &item)
{
    const RW_ITEM_TEXT *t = static_cast<const RW_ITEM_TEXT *>(item.payload);
    if (!t || !t->text)
        return true;
    for (int32_t i = 0; i < item.length && t->text[i]; ++i)
        if (t->text[i] != ' ' && t->text[i] != '\t' && t->text[i] != '\n' && t->text[i] != '\r')
            return false;
    return true;
}

int replay_record(int type, void *record, void *data)
{
    Replay *r = static_cast<Replay *>(data);
    RW_DEVICE *d = sm_rw_device(r->device);
    if (!d)
        return 1;
    int rc = 0;
    if (r->advance_pending) {
        int32_t advance = r->geometry.cell_height;
        // With a cell height of 12 and the device at 24, an item at 60 gives an advance of 36. An
        // item at 30 is only 6 away, so the advance stays 12, unless the line was blank, when it
        // is 6.
        if (drawing(type) && record) {
            int32_t distance = static_cast<RW_META_ITEM *>(record)->position - d->position;
            if (r->blank || distance >= advance)
                advance = distance;
        }
        // Summed in 64 bits so that the range check sees the true value before it is narrowed.
        int64_t position = int64_t{d->position} + advance;
        if (!sm_rw_metafile_position_fits(position, &r->geometry)) {
            r->damaged = true;
            return 1;
        }
        d->position = static_cast<int32_t>(position);
        d->line_extent = 0;
        const RW_GEOMETRY &g = r->geometry;
        // Orientation 1 swaps the page sides, and negative margins count as 0. A height of 792
        // with margins of 36 leaves 720; from position 720 on, no line operation is sent.
        int32_t body = (g.orientation == 1 ? g.width : g.height) - std::max(g.top, 0) - std::max(g.bottom, 0);
        if (!(body > 0 && d->position >= body))
            rc = d->driver(r->device, RW_OP_LINE, &r->geometry);
        r->advance_pending = false;
        if (type != RW_META_LINE)
            r->blank = true;
    }
    switch (type) {
    case RW_META_PAGE:
        r->first_item_pending = true;
        d->position = 0;
        r->blank = true;
        r->advance_pending = false;
        break;
    case RW_META_END_PAGE:
        d->position = 0;
        r->blank = true;
        r->advance_pending = false;
        break;
    case RW_META_LINE: r->advance_pending = true; break;
    default:
        // An item is not drawn when the line operation before it failed.
        if (drawing(type) && record && rc == 0) {
            RW_META_ITEM *m = static_cast<RW_META_ITEM *>(record);
            sm_rw_device_font(r->device, &m->item);
            if (!(m->item.flags & RW_ITEM_TEXT_KIND) || !white(m->item))
                r->blank = false;
            if (r->first_item_pending) {
                d->position = m->position;
                r->first_item_pending = false;
            }
            rc = sm_rw_device_item(r->device, &m->item, &r->geometry);
        }
        break;
    }
    if (rc != 0)
        r->cancelled = true;
    return rc;
}

} // namespace

int sm_rw_device_replay(RW_HANDLE device, RW_METAFILE *file, int32_t first, int32_t last)
{
    if (!sm_rw_device(device) || !file)
        return 0;
    // With 5 pages, a range of -1 to -1 becomes 1 to 5.
    if (first < 1)
        first = 1;
    if (last <= 0 || last > file->count)
        last = file->count;
    sm_rw_device_title_set(device, file->title);
    Replay r;
    r.device = device;
    for (int32_t page = first; page <= last && !r.cancelled && !r.damaged; ++page) {
        sm_rw_metafile_seek_page(file, RW_SEEK_ABSOLUTE, page);
        if (file->current != page)
            break;
        r.geometry = file->pages[page - 1].geometry;
        // The page keeps its recorded geometry, but the options come from the target device.
        r.geometry.web = nullptr;
        r.geometry.options = sm_rw_device(device)->geometry.options;
        if (sm_rw_metafile_play_page(file, replay_record, &r) == RW_PLAY_DAMAGED)
            r.damaged = true;
        sm_rw_device_page_end(device);
    }
    // A cancelled replay is not an error, so the status it left is dropped.
    if (r.cancelled && !r.damaged)
        sm_rw_status_clear();
    /* nothing after the damage is played: the file is corrupt */
    if (r.damaged || (file->damaged && last == file->count)) {
        // Must be set before the report, which prints this name for a code with the report file
        // context.
        sm_rw_set_context(RW_CTX_FILE, file->name);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CORRUPT));
        return 1;
    }
    return 0;
}

extern "C" int sm_rw_play_metafile(const char *text)
{
    sm_rw_messages_reset();
    RW_RUN_OPTIONS o{};
    bool unopened = false; /* the device could not be opened: nothing went out */
    if (sm_rw_run_text_read(text, 0, &o, 0) != 0) {
        sm_rw_run_options_free(&o);
        return -1;
    }
    if (o.view) {
        sm_rw_view_run_output(&o, RW_VIEW_OPEN);
    } else if (RW_METAFILE *file = sm_rw_metafile_open(o.file)) {
        int32_t first = o.first_page, last = o.last_page;
        // Taken out of the options before the device is opened, so the range is applied by the
        // replay alone.
        o.first_page = o.last_page = -1;
        RW_HANDLE device = o.print || o.print_to_file ? sm_rw_print_open(o.print_to_file ? 2 : 1, &o)
                                                      : sm_rw_device_open(0, &o);
        if (device) {
            // The result is not needed here: damage reaches the return value through the run
            // status.
            sm_rw_device_replay(device, file, first, last);
            sm_rw_device_close(device);
            if (o.print && !o.print_to_file)
                sm_rw_print_deliver();
        } else {
            unopened = true;
        }
        sm_rw_metafile_close(file);
    } else {
        sm_rw_set_context(RW_CTX_FILE, o.file);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_OPEN_INPUT));
    }
    sm_rw_run_options_free(&o);
    int status = sm_rw_status();
    if (status == 0)
        sm_rw_set_last_message(nullptr);
    return status != 0 || unopened ? -1 : 0;
}
