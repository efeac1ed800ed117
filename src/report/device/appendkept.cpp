/*
 * appendkept.cpp - where the last run into a file stopped: a run that
 * appends to the same file goes on from there, on the page that run left
 * open, or on a new page after the one it ended. The output context keeps
 * it from its device when it closes; a new device reads it.
 */
#include <cstring>

#include "rwalloc.h"
#include "rwcompose.h"
#include "rwdevice.h"
#include "rwnode.h"

namespace {

RW_APPEND_KEPT &kept()
{
    static RW_APPEND_KEPT k{};
    return k;
}

/* A copy of one Format without the Formats that follow it. */
RW_NODE *format_copy(RW_NODE *format)
{
    if (!format)
        return nullptr;
    RW_NODE *next = format->next;
    format->next = nullptr;
    RW_NODE *copy = sm_rw_tree_copy(format);
    format->next = next;
    return copy;
}

} // namespace

void sm_rw_append_kept_reset()
{
    RW_APPEND_KEPT &k = kept();
    sm_rw_free(k.output);
    sm_rw_tree_free(&k.format);
    k = RW_APPEND_KEPT{};
}

void sm_rw_output_keep_position(RW_HANDLE h)
{
    RW_OUTPUT *o = sm_rw_output(h);
    RW_DEVICE *d = o ? sm_rw_device(o->device) : nullptr;
    if (!d || d->uses > 1 || !d->output || !*d->output)
        return;
    /* a continuous device never leaves a page to end */
    const RW_GEOMETRY &g = o->geometry;
    bool paged = (g.orientation == 1 ? g.width : g.height) - g.top - g.bottom > 0;
    /* copied before the old copy goes: the open page may be the kept one */
    bool open = paged && !d->end_pending && d->page_started && d->position > 0;
    RW_NODE *format = open && o->page_begun ? format_copy(o->page_format) : nullptr;
    char *output = sm_rw_strdup(d->output);
    sm_rw_append_kept_reset();
    if (!output) {
        sm_rw_tree_free(&format);
        return;
    }
    RW_APPEND_KEPT &k = kept();
    k.output = output;
    k.page_ended = paged && d->end_pending ? 1 : 0;
    k.position = open || k.page_ended ? d->position : 0;
    k.format = format;
}

RW_APPEND_KEPT *sm_rw_append_kept(const char *output)
{
    RW_APPEND_KEPT &k = kept();
    if (!k.output || !output || std::strcmp(k.output, output) != 0)
        return nullptr;
    return &k;
}
