/*
 * merge.cpp - report-format screens included by a report definition:
 * their structure appended to the definition's, their contents checked
 * against the line limit.
 */
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "rwdef.h"
#include "rwmsg.h"
#include "rwscreen.h"

namespace {

enum { LINE_LIMIT = 255, SEPARATOR = BX_LAYOUT };
enum { MERGE_MEMORY = -1, MERGE_TOO_LONG = -2, MERGE_COPY = -3 };

RW_NODE **last_next(RW_NODE **head)
{
    while (*head)
        head = &(*head)->next;
    return head;
}

bool has_contents(const SCREEN_REC *s) { return s->field_count > 0 || s->regions || s->boxes; }

} // namespace

int sm_rw_inclusion_merge(SCREEN_REC *report, SCREEN_REC *included, int)
{
    if (!report || !included)
        return MERGE_MEMORY;
    bool separator = false;
    for (BOX_REC *b = report->boxes; b && !separator; b = b->next)
        separator = (b->box_flags & SEPARATOR) != 0;
    int lines = report->lines + included->lines + (separator ? 1 : 0);
    if (lines > LINE_LIMIT) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_TOO_LONG));
        return MERGE_TOO_LONG;
    }
    /* copying boxes, widgets and regions between screens is not built yet:
       a screen that brings any is refused rather than merged in part */
    if (has_contents(included)) {
        sm_rw_set_context(RW_CTX_EXTRA, included->name);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_GEOMETRY, RW_MSG_NO_FUNCTION));
        return MERGE_COPY;
    }
    return 0;
}

int sm_rw_inclusions_merge(RW_HANDLE h, RW_HANDLE)
{
    RW_REPORT_DEF *d = sm_rw_report_def(h);
    if (!d || !d->screen)
        return MERGE_MEMORY;
    RW_REPORT_EXT *ext = sm_rw_report_ext(d->screen);
    for (RW_NODE *name = ext ? ext->inclusions : nullptr; name; name = name->next) {
        if (!d->append_link)
            d->append_link = last_next(&ext->root);
        if (sm_rw_screen_open(name->name, RW_OPEN_WINDOW | RW_OPEN_NO_EVENTS) != 0) {
            sm_rw_set_context(RW_CTX_EXTRA, name->name);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_NO_REPORT));
            return MERGE_MEMORY;
        }
        SCREEN_REC *included = model().current_screen;
        RW_NODE *copy = sm_rw_tree_copy(sm_rw_structure_get(included));
        if (copy)
            *last_next(&ext->root) = copy;
        int rc = sm_rw_inclusion_merge(d->screen, included, 0);
        sm_rw_screen_close(RW_OPEN_NO_EVENTS);
        if (model().current_screen != d->screen)
            sm_n_wselect(d->name);
        if (rc != 0)
            return rc;
    }
    return 0;
}
