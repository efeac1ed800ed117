/*
 * updates.cpp - the field-update queue. Updates of an element are kept in
 * occurrence order; occurrence inserts and deletes shift what follows them,
 * swallow the changes of the occurrences they send whole and cancel each
 * other; edits of word-wrapped text merge into the edits already queued.
 * The flush compares each text with its snapshot and sends only the bytes
 * that differ.
 */
#include "updates.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/pi/access.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldset.h"
#include "korv/model/reftypes.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "korv/report/chart.h"
#include "displaytext.h"
#include "piscreen.h"
#include "pistate.h"
#include "piwidget.h"
#include "visible.h"
#include "workq.h"
#include "xlate.h"

namespace {

// Field changes become PI_UPDATE records, kept per element in PI_UPDATE_NODE lists on the
// PI_SCREEN until sm_pi_updates_flush sends them. A queue function finds the key element, looks
// for an update to widen or reuse, and otherwise queues WK_SYNC and links a new one through
// update_insert. Elements that share one platform object keep their updates on the widget's
// element 0, told apart by occurrence; other elements use occurrence 0. Positions in the queue
// hold for the state after the edits queued so far, so each insert or delete also moves the
// updates behind it.
enum { NO_PLATFORM_RECORD = -17 };

bool is_insert(const PI_UPDATE *u) { return u && u->kind == UK_OCC_SHIFT && u->value > 0; }
bool is_delete(const PI_UPDATE *u) { return u && u->kind == UK_OCC_SHIFT && u->value < 0; }
int32_t count_of(const PI_UPDATE *u) { return static_cast<int32_t>(u->value); }

PI_SCREEN *screen_of(PI_ELEMENT *e) { return e && e->widget ? e->widget->screen : nullptr; }

// Valid for a field that lies in its widget's element array, since it is a pointer difference.
int element_index(const FIELD_REC *field) { return static_cast<int>(field - field->widget->elements); }

int first_shown(WIDGET_REC *w)
{
    // A widget without an array counts as showing occurrence 1 first.
    ARRAY_INFO *a = widget_array(w);
    return a ? a->first_shown : 1;
}

/* What the platform shows of an occurrence of the element's field (0:
   the element's own), hidden text masked. */
std::string occurrence_text(PI_ELEMENT *e, int occurrence)
{
    FIELD_REC *f = e->field;
    if (!f || !f->widget)
        return std::string();
    // Occurrences are read through element 0, whichever element is passed; occurrence 0 reads the
    // element's own field.
    return pi_occ_display_text(occurrence > 0 ? &f->widget->elements[0] : f, occurrence, nullptr);
}

void update_free(PI_UPDATE *u)
{
    // For text, value holds a pointer to the snapshot; for the other kinds it is a plain number
    // and must not be freed.
    if (u->kind == UK_TEXT)
        pi_free(reinterpret_cast<char *>(u->value));
    pi_free(u);
}

PI_UPDATE *update_new(uint32_t kind, int occurrence)
{
    auto *u = static_cast<PI_UPDATE *>(pi_alloc(sizeof(PI_UPDATE)));
    if (u)
        *u = PI_UPDATE{kind, occurrence, 0, 0, 0, 0, nullptr};
    return u;
}

/* Removes `u` from the node, given the update before it. */
void node_remove(PI_UPDATE_NODE *n, PI_UPDATE *before, PI_UPDATE *u)
{
    (before ? before->next : n->first) = u->next;
    // last must follow the removal, because insertion_point trusts it for its shortcut.
    if (n->last == u)
        n->last = before;
    update_free(u);
}

void node_free_if_empty(PI_SCREEN *s, PI_UPDATE_NODE *n)
{
    if (n->first)
        return;
    // The node is searched from the head, since nodes are linked one way and do not know what
    // precedes them.
    for (PI_UPDATE_NODE **p = &s->updates; *p; p = &(*p)->next)
        if (*p == n) {
            *p = n->next;
            pi_free(n);
            return;
        }
}

PI_UPDATE_NODE *node_make(PI_SCREEN *s, PI_ELEMENT *e)
{
    auto *n = static_cast<PI_UPDATE_NODE *>(pi_alloc(sizeof(PI_UPDATE_NODE)));
    if (!n)
        return nullptr;
    *n = PI_UPDATE_NODE{e, nullptr, nullptr, nullptr};
    PI_ELEMENT *first = &e->widget->elements[0];
    PI_UPDATE_NODE *after = nullptr;
    // An element with its own platform object goes right behind the node of the widget's element
    // 0, if that has one, so element 0 is flushed first. Otherwise the new node becomes the head.
    if (e != first && !sm_pi_element_is_shared(e))
        after = pi_update_node(s, first);
    if (after) {
        n->next = after->next;
        after->next = n;
    } else {
        n->next = s->updates;
        s->updates = n;
    }
    return n;
}

/* The last update that precedes `u` in the node's order (null: first). */
PI_UPDATE *insertion_point(PI_UPDATE_NODE *n, const PI_UPDATE *u)
{
    // The common case of updates queued in rising order ends here without a walk.
    if (n->last && n->last->occurrence < u->occurrence)
        return n->last;
    PI_UPDATE *before = nullptr;
    for (PI_UPDATE *x = n->first; x; before = x, x = x->next) {
        if (x->occurrence > u->occurrence)
            break;
        // A shift goes ahead of the other updates at its own occurrence, but behind a delete
        // there, so that merge_delete can add to that delete.
        if (u->kind == UK_OCC_SHIFT && x->occurrence == u->occurrence && !is_delete(x))
            break;
        // Stops at an insert whose range covers or touches the new one, so update_insert finds it
        // as the next update and enlarges it.
        if (is_insert(u) && is_insert(x) && x->occurrence <= u->occurrence &&
            u->occurrence <= x->occurrence + count_of(x))
            break;
        // Word-wrap edits share occurrence 1 and are ordered by position instead.
        if (u->kind == UK_WRAP_EDIT && x->kind == UK_WRAP_EDIT && x->occurrence == u->occurrence &&
            x->first >= u->first)
            break;
    }
    return before;
}

void shift_after(PI_UPDATE *from, int32_t by)
{
    for (PI_UPDATE *x = from; x; x = x->next)
        x->occurrence += by;
}

/* A deletion D..E-1 merged with what is queued after `before`; false when
   nothing of it is left to queue. */
bool merge_delete(PI_UPDATE_NODE *n, PI_UPDATE *before, PI_UPDATE *u)
{
    const int32_t d = u->occurrence;
    // Kept apart from count, which changes during the merge: what lies behind moves by the size of
    // the delete as it arrived.
    const int32_t arrival = -count_of(u);
    const int32_t e = d + arrival;
    int32_t count = count_of(u);
    PI_UPDATE *prev = before;
    PI_UPDATE *x = before ? before->next : n->first;
    while (x && x->occurrence < e) {
        // A queued insert that reaches past the deleted range keeps its tail. With an insert of 5
        // at 5 and a delete of 3 at 4, d is 4 and e is 7: the insert becomes 3 at 4 and the delete
        // shrinks to 1.
        if (is_insert(x) && x->occurrence + count_of(x) > e) {
            int32_t overlap = e - x->occurrence;
            x->value = x->occurrence + count_of(x) - e;
            x->occurrence = d;
            count += overlap;
            prev = x;
            x = x->next;
            continue;
        }
        // A queued insert inside the range cancels that many deletes, as its rows never reached
        // the platform; a queued delete inside adds its rows. Text, check and attribute updates
        // there just go.
        if (x->kind == UK_OCC_SHIFT)
            count += count_of(x);
        PI_UPDATE *next = x->next;
        node_remove(n, prev, x);
        x = next;
    }
    /* What lay past the deleted range moves down. */
    shift_after(x, -arrival);
    bool keep = true;
    // Two deletes at the same occurrence become one: 2 at 5 and then 3 at 5 are sent as 5 at 5.
    if (is_delete(before) && before->occurrence == d) {
        before->value += count;
        keep = false;
    } else if (is_insert(before) && before->occurrence + count_of(before) > d) {
        // The insert before reaches into the range and gives up rows first. An insert of 4 at 5
        // and a delete of 3 at 7 give reach 2: the insert keeps 2 and a delete of 1 at 7 remains.
        int32_t reach = before->occurrence + count_of(before) - d;
        int32_t r = std::min(-count, reach);
        before->value -= r;
        count += r;
    }
    u->value = count;
    return keep && count < 0;
}

/* Links `u` into the element's updates; -1 without memory (nothing changed). */
int update_insert(PI_SCREEN *s, PI_ELEMENT *e, PI_UPDATE *u)
{
    // Takes ownership of u: it is linked, or freed when it is merged away or memory runs out.
    // Callers must not touch u afterwards and look it up again if they need it.
    PI_UPDATE_NODE *n = pi_update_node(s, e);
    if (!n) {
        if (!(n = node_make(s, e))) {
            update_free(u);
            return -1;
        }
        n->first = n->last = u;
        return 0;
    }
    PI_UPDATE *before = insertion_point(n, u);
    bool keep = true;
    if (u->kind == UK_TEXT || u->kind == UK_CHECK || u->kind == UK_ATTR) {
        // An occurrence inside a queued insert is read from the field when the insert is sent, so
        // a separate change of it would be sent twice.
        keep = !(is_insert(before) && u->occurrence < before->occurrence + count_of(before));
    } else if (is_delete(u)) {
        keep = merge_delete(n, before, u);
    } else if (is_insert(u)) {
        PI_UPDATE *next = before ? before->next : n->first;
        PI_UPDATE *into = next ? next : before;
        // An insert within a queued one, or right at its end, enlarges it: 3 at 5 and then 2 at 8
        // become 5 at 5, and later updates move up by 2.
        if (is_insert(into) && into->occurrence <= u->occurrence &&
            u->occurrence <= into->occurrence + count_of(into)) {
            into->value += count_of(u);
            shift_after(into->next, count_of(u));
            keep = false;
        } else {
            // The updates from here on describe rows that the insert pushes up, so their
            // occurrences rise before u is linked ahead of them.
            shift_after(next, count_of(u));
        }
    }
    if (!keep) {
        update_free(u);
        // A delete may have cancelled the last queued update, and an empty node is not kept.
        node_free_if_empty(s, n);
        return 0;
    }
    u->next = before ? before->next : n->first;
    (before ? before->next : n->first) = u;
    if (!u->next)
        n->last = u;
    return 0;
}

/* The element an update is keyed on and its occurrence; false: no update. */
bool key_of(FIELD_REC *field, int occurrence, bool shift_sensitive, PI_ELEMENT **key, int *occ, bool visible_only = false)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    int suspended = pi_state().work.suspended;
    if (sm_pi_element_is_shared(e)) {
        WIDGET_REC *w = field->widget;
        int shown = first_shown(w);
        if (occurrence > 0) {
            // An occurrence on the screen is reported by the element that shows it, with
            // occurrence 0; taking it here as well would queue it twice. While the array scrolls
            // nothing is taken.
            if ((suspended & US_ARRAY_SCROLL) || (occurrence >= shown && occurrence < shown + w->elem_count))
                return false;
            *occ = occurrence;
        } else {
            if (suspended & (shift_sensitive ? (US_ARRAY_SCROLL | US_OCC_SHIFT) : US_ARRAY_SCROLL))
                return false;
            *occ = shown + element_index(field);
        }
        *key = &e->widget->elements[0];
        // The visibility question counts occurrences from zero, hence the minus one.
        return !visible_only || sm_pi_widget_occurrence_visible(e->widget, *occ - 1);
    }
    // An element with its own platform object has no other occurrences to update, and one without
    // a window has nothing to show.
    if (occurrence > 0 || e->kind == PK_NO_WINDOW)
        return false;
    *key = e;
    *occ = 0;
    return true;
}

int element_check(FIELD_REC *field)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    if (!e)
        return PI_NO_RECORD;
    // Updates are refused while element 0 of the widget has no platform record.
    if (!e->widget->elements[0].platform)
        return NO_PLATFORM_RECORD;
    return 0;
}

PI_UPDATE *find(PI_UPDATE_NODE *n, uint32_t kind, int occurrence)
{
    for (PI_UPDATE *u = n ? n->first : nullptr; u; u = u->next)
        if (u->kind == kind && u->occurrence == occurrence)
            return u;
    return nullptr;
}

/* The kind-1 update at the key of an element's occurrence (0: its own),
   made when none is queued, with the recorded state and forced flag. */
int check_update(PI_ELEMENT *key, int occ, int before, bool forced, PI_UPDATE **out)
{
    *out = nullptr;
    PI_SCREEN *s = screen_of(key);
    if (!s)
        return PI_NO_RECORD;
    // An update already queued keeps the state recorded first, so send_check compares with the
    // state before the whole run of changes.
    if ((*out = find(pi_update_node(s, key), UK_CHECK, occ))) {
        if (forced)
            (*out)->first = 1;
        return 0;
    }
    PI_UPDATE *u = update_new(UK_CHECK, occ);
    if (!u)
        return -1;
    u->value = before;
    // For this kind first is not a position but the forced flag read by send_check.
    u->first = forced ? 1 : 0;
    if (sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        pi_free(u);
        return -1;
    }
    if (int r = update_insert(s, key, u))
        return r;
    /* an insert queued before it may have swallowed it */
    *out = find(pi_update_node(s, key), UK_CHECK, occ);
    return 0;
}

/* Sending. */

void send_check(PI_ELEMENT *e, PI_UPDATE *u)
{
    int state = sm_pi_occ_is_selected(e, u->occurrence);
    // If the selection was switched and switched back since the update was queued, nothing is
    // sent, unless the update is forced.
    if (!u->first && state == u->value)
        return;
    PI_CHECK_REQ req{e, u->occurrence};
    pi_platform(PO_SET_CHECK, state, &req);
}

void send_text(PI_ELEMENT *e, PI_UPDATE *u)
{
    std::string now = occurrence_text(e, u->occurrence);
    int first = std::max(0, u->first);
    // The text may have become shorter than the range queued, so the end is held to its last
    // character.
    int last = std::min<int>(u->second, static_cast<int>(now.size()) - 1);
    // The range is trimmed from both ends against the snapshot. With "abcdef" queued as 0 to 5 and
    // now "abXYef", i stops at 2 and last at 3, so two characters are sent. If i passes last,
    // nothing differs and the call is left out.
    if (!u->whole) {
        const char *old = reinterpret_cast<const char *>(u->value);
        int i = first;
        while (i <= last && old && old[i] == now[static_cast<size_t>(i)])
            ++i;
        if (i > last)
            return;
        while (last > i && old && old[last] == now[static_cast<size_t>(last)])
            --last;
        first = i;
    }
    PI_TEXT_REQ req{e, now.c_str(), first, last, u->occurrence};
    pi_platform(PO_SET_TEXT, e->kind, &req);
}

void send_occ_shift(PI_ELEMENT *e, PI_UPDATE *u)
{
    int32_t k = count_of(u);
    if (k == 0)
        return;
    // A delete goes out as one call with the negative count; inserted occurrences go one by one,
    // each with its text as it is now.
    if (k < 0) {
        PI_OCC_REQ req{e, u->occurrence, nullptr};
        pi_platform(PO_OCC_INSERT, k, &req);
        return;
    }
    pi_platform(PO_OCC_BATCH, 1, e);
    for (int o = u->occurrence; o < u->occurrence + k; ++o) {
        std::string text = occurrence_text(e, o);
        PI_OCC_REQ req{e, o, text.c_str()};
        pi_platform(PO_OCC_INSERT, 1, &req);
    }
    pi_platform(PO_OCC_BATCH, 0, e);
    /* inserted rows come in unselected */
    if (e->kind == PK_LIST_BOX)
        sm_pi_element_repaint_range(e, u->occurrence, k);
}

/* The characters of word-wrapped text from a position. */
std::string wrapped_text(PI_ELEMENT *e, int position, int count)
{
    /* the read keeps a place for its terminating zero */
    std::string text(static_cast<size_t>(count) + 1, '\0');
    DATA_REF ref;
    dataref_init(&ref);
    int got = 0;
    // The word-wrapped text is read as one run through element 0, starting from occurrence 1.
    if (e->field && dataref_of_element(&ref, &e->field->widget->elements[0], 1, DR_READ))
        got = dataref_scroll_read(&ref, text.data(), count + 1, position);
    dataref_release(&ref, 0);
    // Cut to what was read, which also removes the extra place for the zero; a failed read gives
    // an empty string.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    pi_xlate_output(text);
    return text;
}

void send_wrap_edit(PI_ELEMENT *e, PI_UPDATE *u)
{
    // Joins this edit with the ones that follow directly into one replacement. An insert of 2 at
    // 10 followed by a delete of 3 at 12 gives end 12, so positions 10 to 13 are replaced by two
    // characters.
    int32_t count = count_of(u);
    int32_t inserted = u->second == EDIT_INSERT ? count : 0;
    int32_t deleted = u->second == EDIT_DELETE ? count : 0;
    int32_t end = u->first + inserted;
    for (PI_UPDATE *x = u->next; x && x->kind == UK_WRAP_EDIT && x->occurrence == u->occurrence; x = x->next) {
        // end counts the inserted characters, because later positions already include them;
        // deletes leave it where it is.
        if (x->first != end || count_of(x) == 0)
            break;
        if (x->second == EDIT_INSERT) {
            end += count_of(x);
            inserted += count_of(x);
        } else {
            deleted += count_of(x);
        }
        // Marks the edit as sent. The flush still comes to it, finds nothing inserted or deleted
        // and passes on.
        x->value = 0;
    }
    if (inserted == 0 && deleted == 0)
        return;
    std::string text = wrapped_text(e, u->first, inserted);
    if (static_cast<int32_t>(text.size()) < inserted)
        return;
    // The third and fourth values bound the old text to replace, start included and end not; equal
    // values make it a plain insert.
    PI_WRAP_REQ req{e, text.c_str(), u->first, u->first + deleted, inserted};
    pi_platform(PO_WRAP_REPLACE, 0, &req);
}

/* Merges a new word-wrap edit into the queued ones; true when absorbed.
   The queued edits after the point where the walk ended move by the new
   edit's signed count. */
bool merge_edit(PI_UPDATE_NODE *n, PI_UPDATE *nu)
{
    // Taken before the walk, which may shrink the new edit: later edits move by its full size even
    // when part of it cancels.
    const int32_t d = nu->second == EDIT_INSERT ? count_of(nu) : -count_of(nu);
    const bool n_ins = nu->second == EDIT_INSERT;
    // Counts the queued inserted characters that the new delete has taken so far. Later edits
    // still have their old positions, so np + c is the delete's start as they see it.
    int32_t c = 0;
    bool absorbed = false;
    PI_UPDATE *prev = nullptr;
    PI_UPDATE *x = n ? n->first : nullptr;
    PI_UPDATE *shift_from = nullptr;
    auto go_on = [&] {
        prev = x;
        x = x->next;
    };
    // stop leaves x unmerged and moves it with the rest; absorb moves what comes after x, since x
    // now includes the new edit.
    auto stop = [&] { shift_from = x; };
    auto absorb = [&] {
        absorbed = true;
        shift_from = x->next;
    };
    while (x) {
        if (x->kind != UK_WRAP_EDIT) {
            go_on();
            continue;
        }
        const int32_t np = nu->first, nk = count_of(nu), ep = x->first, ek = count_of(x);
        const bool e_ins = x->second == EDIT_INSERT;
        if (n_ins && e_ins) {
            if (np < ep) {
                stop();
            } else if (np > ep + ek) {
                // The new insert begins beyond the end of this one. Exactly at the end it still
                // joins: 3 at 10 and then 2 at 13 become 5 at 10.
                go_on();
                continue;
            } else {
                x->value = ek + nk;
                absorb();
            }
            break;
        }
        if (n_ins) {
            // An insert does not merge with a queued delete; it goes ahead of a delete at the same
            // or a later position, which then moves up.
            if (np > ep) {
                go_on();
                continue;
            }
            stop();
            break;
        }
        if (!e_ins) {
            if (ep < np) {
                go_on();
                continue;
            }
            /* A delete just before the queued one, or one more at its place. */
            if (np + c + nk == ep || np == ep) {
                // Two deletes that meet become one at the new start: 2 queued at 10 and then 3 at
                // 7 give 5 at 7.
                x->first = np;
                x->value = ek + nk;
                absorb();
            } else {
                stop();
            }
            break;
        }
        /* a delete meets a queued insert */
        if (np >= ep + ek) {
            // The delete begins behind this insert and leaves it whole.
            go_on();
            continue;
        }
        const int32_t start = np + c;
        if (start + nk <= ep) {
            stop();
            break;
        }
        // The queued insert lies wholly inside the delete, so neither needs sending for those
        // characters. With 3 inserted at 10 and 10 deleted at 8, the insert goes and a delete of 7
        // at 8 walks on with c = 3.
        if (start <= ep && start + nk >= ep + ek) {
            nu->value = nk - ek;
            c += ek;
            PI_UPDATE *next = x->next;
            node_remove(n, prev, x);
            x = next;
            // Both edits cancelled exactly, so the new one counts as absorbed and the edits after
            // it move.
            if (count_of(nu) == 0) {
                absorbed = true;
                shift_from = x;
                break;
            }
            continue;
        }
        // The delete falls inside the insert, which shrinks: 6 at 10 less 2 at 12 leaves 4 at 10.
        // Some of the insert always remains, as an exact match was taken by the case above.
        if (start >= ep && start + nk <= ep + ek) {
            x->value = ek - nk;
            absorb();
            break;
        }
        if (start < ep) {
            /* What is left of the insert now begins where the delete does. */
            int32_t o = start + nk - ep;
            nu->value = nk - o;
            x->value = ek - o;
            x->first = np;
            c += o;
            shift_from = x->next;
            break;
        }
        // The delete takes the tail of the insert and goes on past it. With 5 inserted at 10 and 6
        // deleted at 13, o is 2: the insert keeps 3 and the delete has 4 left.
        int32_t o = ep + ek - start;
        nu->value = nk - o;
        x->value = ek - o;
        c += o;
        go_on();
    }
    for (PI_UPDATE *y = shift_from; y; y = y->next)
        if (y->kind == UK_WRAP_EDIT)
            y->first += d;
    return absorbed;
}

int queue_wrap_edit(FIELD_REC *field, int position, int count, int op)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    PI_ELEMENT *key = &e->widget->elements[0];
    PI_SCREEN *s = screen_of(key);
    if (!s)
        return PI_NO_RECORD;
    PI_UPDATE *u = update_new(UK_WRAP_EDIT, 1);
    if (!u)
        return -1;
    u->value = count;
    u->first = position;
    u->second = op;
    PI_UPDATE_NODE *n = pi_update_node(s, key);
    // When the edit is absorbed no work is queued here, since the sync was queued with the edit it
    // joined.
    if (merge_edit(n, u)) {
        update_free(u);
        return 0;
    }
    if (sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        update_free(u);
        return -1;
    }
    return update_insert(s, key, u);
}

/* The charts a widget's data feeds are drawn again with the new data: the
   change arrives before the data does, the redraw at the next sync. */
void charts_told(FIELD_REC *field)
{
    if (field && field->widget)
        sm_chart_visit_all(field->widget, 0);
}

} // namespace

PI_UPDATE_NODE *pi_update_node(PI_SCREEN *s, PI_ELEMENT *e)
{
    for (PI_UPDATE_NODE *n = s ? s->updates : nullptr; n; n = n->next)
        if (n->element == e)
            return n;
    return nullptr;
}

void sm_pi_updates_suspend(int bit, int on)
{
    int &s = pi_state().work.suspended;
    // Only the lowest bit of on is looked at: 1 sets the suspend bit and 0 clears it. key_of reads
    // these bits.
    s = on & 1 ? s | bit : s & ~bit;
}

int sm_pi_update_queue_text(FIELD_REC *field, int occurrence, int first, int last)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    // Word-wrapped fields are refused here; their changes come through
    // sm_pi_update_queue_text_edit.
    if (!e || sm_bitop(field->field_no, BIT_TST, N_WRAP) == 1)
        return PI_NO_RECORD;
    // Told before the checks below, so the charts hear of the change even when the field itself
    // has nothing to update on the platform.
    charts_told(field);
    if (int r = element_check(field))
        return r;
    PI_ELEMENT *key = nullptr;
    int occ = 0;
    if (!key_of(field, occurrence, true, &key, &occ, true))
        return 0;
    PI_SCREEN *s = screen_of(key);
    if (!s)
        return PI_NO_RECORD;
    int length = field->widget->elem_length;
    // A queued update is widened and keeps its first snapshot, so the flush compares with the text
    // from before the first change. Ranges 2 to 4 and 7 to 8 become 2 to 8; a negative first means
    // the whole length.
    if (PI_UPDATE *u = find(pi_update_node(s, key), UK_TEXT, occ)) {
        if (first < 0) {
            u->first = 0;
            u->second = length - 1;
        } else {
            u->first = std::min(u->first, first);
            u->second = std::max(u->second, last);
        }
        return 0;
    }
    PI_UPDATE *u = update_new(UK_TEXT, occ);
    if (!u)
        return -1;
    u->first = first < 0 ? 0 : first;
    u->second = first < 0 ? length - 1 : last;
    // The snapshot is the field's text at this moment, so the function must be called before the
    // new data is stored.
    std::string old = occurrence_text(key, occ);
    char *snapshot = pi_strdup(old.c_str());
    if (!snapshot || sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        pi_free(snapshot);
        // Plain pi_free is enough, as the snapshot is not yet attached to u.
        pi_free(u);
        return -1;
    }
    u->value = reinterpret_cast<intptr_t>(snapshot);
    return update_insert(s, key, u);
}

PI_UPDATE *pi_update_get(PI_ELEMENT *e, int kind, bool *created)
{
    *created = false;
    PI_SCREEN *s = screen_of(e);
    if (!s)
        return nullptr;
    if (PI_UPDATE *u = find(pi_update_node(s, e), static_cast<uint32_t>(kind), 0))
        return u;
    PI_UPDATE *u = update_new(static_cast<uint32_t>(kind), 0);
    if (!u)
        return nullptr;
    if (sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        pi_free(u);
        return nullptr;
    }
    if (update_insert(s, e, u) != 0)
        return nullptr;
    *created = true;
    // Searched for again because update_insert owns the update and does not say whether it was
    // kept.
    return find(pi_update_node(s, e), static_cast<uint32_t>(kind), 0);
}

PI_UPDATE *sm_pi_update_get(PI_ELEMENT *e, int kind)
{
    bool created = false;
    return pi_update_get(e, kind, &created);
}

int sm_pi_field_update_request(int attribute, FIELD_REC *field, int occurrence, int before)
{
    // Protection changes go to the state update, with no regard to the occurrence; of the other
    // attributes N_SELECTED alone makes an update here.
    if ((attribute == N_TPROTECT || attribute == N_ALLPROTECT) && field)
        return sm_pi_update_queue_state(field);
    if (attribute != N_SELECTED || !field || !field->widget)
        return 0;
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    if (!e)
        return PI_NO_RECORD;
    if (int r = element_check(field))
        return r;
    /* the element's own occurrence is its change, not an offscreen one */
    if (occurrence == first_shown(field->widget) + element_index(field))
        occurrence = 0;
    PI_ELEMENT *key = nullptr;
    int occ = 0;
    if (!key_of(field, occurrence, true, &key, &occ, e->kind != PK_GRID_COLUMN))
        return 0;
    PI_UPDATE *u = nullptr;
    return check_update(key, occ, before ? 1 : 0, false, &u);
}

/* The element whose updates stand for this one, and the occurrence they
 * are kept under: a shared element's updates live on the widget's first
 * element by occurrence (0 meaning the one this element shows). */
static PI_ELEMENT *update_key(PI_ELEMENT *element, int occurrence, int *occ)
{
    *occ = 0;
    if (!sm_pi_element_is_shared(element))
        return element;
    *occ = occurrence > 0 ? occurrence : first_shown(element->field->widget) + element_index(element->field);
    return &element->widget->elements[0];
}

PI_UPDATE *sm_pi_update_force_check(PI_ELEMENT *element, int occurrence)
{
    if (!element || !element->field || !element->widget)
        return nullptr;
    int occ = 0;
    PI_ELEMENT *key = update_key(element, occurrence, &occ);
    PI_UPDATE *u = nullptr;
    // The recorded state is the opposite of the present one and the update is forced, so
    // send_check sends it either way.
    check_update(key, occ, sm_pi_occ_is_selected(key, occ) ? 0 : 1, true, &u);
    return u;
}

PI_UPDATE *sm_pi_update_find(PI_SCREEN *screen, PI_ELEMENT *element, int occurrence, int kind)
{
    PI_UPDATE_NODE *n = screen && element ? pi_update_node(screen, element) : nullptr;
    /* the element's updates are kept in occurrence order */
    if (!n || !n->last || n->last->occurrence < occurrence)
        return nullptr;
    return find(n, static_cast<uint32_t>(kind), occurrence);
}

PI_UPDATE *sm_pi_element_queue_refresh(PI_ELEMENT *element, int occurrence)
{
    if (!element || !element->field || !element->widget)
        return nullptr;
    int occ = 0;
    PI_ELEMENT *key = update_key(element, occurrence, &occ);
    if (sm_pi_update_queue_text(element->field, occ, -1, 0) != 0)
        return nullptr;
    PI_UPDATE *u = sm_pi_update_find(screen_of(key), key, occ, UK_TEXT);
    // With whole set, send_text skips the comparison with the snapshot, so the range goes out even
    // if the text is unchanged.
    if (u)
        u->whole = 1;
    return u;
}

void sm_pi_element_repaint_range(PI_ELEMENT *element, int first, int count)
{
    if (!element || !element->field)
        return;
    // A count of 0 means the occurrences in use, from 1 up.
    int from = count == 0 ? 1 : first;
    int to = count == 0 ? sm_pi_field_occurrences_in_use(element->field) : first + count - 1;
    std::vector<int> marked;
    for (int o = from; o <= to; ++o)
        if (sm_pi_occ_is_selected(element, o))
            marked.push_back(o);
    // The marked occurrences are collected first so that no batch is opened when there are none.
    if (marked.empty())
        return;
    pi_platform(PO_TEXT_BATCH, 1, element);
    for (int o : marked) {
        PI_CHECK_REQ req{element, o};
        pi_platform(PO_SET_CHECK, 1, &req);
    }
    pi_platform(PO_TEXT_BATCH, 0, element);
}

int sm_pi_occ_is_selected(PI_ELEMENT *element, int occurrence)
{
    FIELD_REC *f = element ? element->field : nullptr;
    if (!f)
        return 0;
    int on = occurrence > 0 ? sm_o_bitop(f->field_no, occurrence, BIT_TST, N_SELECTED)
                            : sm_bitop(f->field_no, BIT_TST, N_SELECTED);
    if (on == 1)
        return 1;
    // A list box also shows an occurrence as selected when its display attribute has the reverse
    // bit; for other kinds N_SELECTED alone decides.
    if (element->kind != PK_LIST_BOX)
        return 0;
    enum { REVERSE = 16 };
    int attribute = occurrence > 0 ? sm_o_finquire(f->field_no, occurrence, FD_SCATTR) : sm_finquire(f->field_no, FD_SCATTR);
    // An answer of -1 leaves the occurrence without an attribute of its own here, so the field's
    // attribute is used instead.
    if (attribute == -1)
        attribute = sm_finquire(f->field_no, FD_ATTR);
    return attribute > 0 && (attribute & REVERSE) ? 1 : 0;
}

int sm_pi_update_queue_occ_insert(FIELD_REC *field, int occurrence, int count)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    if (!e)
        return PI_NO_RECORD;
    if (int r = element_check(field))
        return r;
    // Occurrences shift only where one platform object holds them all. The count is signed: above
    // zero inserts, below zero deletes.
    if (!sm_pi_element_is_shared(e) || count == 0)
        return 0;
    PI_ELEMENT *key = &e->widget->elements[0];
    PI_SCREEN *s = screen_of(key);
    if (!s)
        return PI_NO_RECORD;
    PI_UPDATE *u = update_new(UK_OCC_SHIFT, occurrence);
    if (!u)
        return -1;
    u->value = count;
    if (sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        pi_free(u);
        return -1;
    }
    return update_insert(s, key, u);
}

namespace {

/* The shared, not word-wrapped element whose occurrences shift; null
   (with the answer) otherwise. */
PI_ELEMENT *shifting_element(FIELD_REC *field, int *answer)
{
    *answer = 0;
    PI_ELEMENT *e = field ? sm_pi_element_of_field(field) : nullptr;
    if (!e) {
        *answer = PI_NO_RECORD;
        return nullptr;
    }
    if ((*answer = element_check(field)))
        return nullptr;
    // answer is still 0 at this point, so callers return success and queue nothing.
    if (!sm_pi_element_is_shared(e) || widget_ww_state(field->widget))
        return nullptr;
    return e;
}

int in_use(FIELD_REC *field)
{
    ARRAY_INFO *a = elem_array_info(field);
    return a ? array_count(a) : 0;
}

} // namespace

int sm_pi_update_queue_attr(FIELD_REC *field, int occurrence, int attribute, int per_occurrence)
{
    PI_ELEMENT *e = field && field->widget ? sm_pi_element_of_field(field) : nullptr;
    if (!e)
        return PI_NO_RECORD;
    if (int r = element_check(field))
        return r;
    bool all = false;
    if (sm_pi_element_is_shared(e)) {
        // Without per_occurrence, element 0 speaks for the whole field and the calls for the
        // others are dropped, except in a grid, where each element queues its own.
        bool first = element_index(field) == 0;
        if (!per_occurrence) {
            /* a change of the whole field comes from its first element */
            if (first)
                all = true;
            else if (!(e->widget->flags & PW_GRID))
                return 0;
        }
        if (occurrence > 0 && occurrence == first_shown(field->widget) + element_index(field))
            occurrence = 0;
    } else if (occurrence > 0) {
        // Elements that are not shared accept a numbered occurrence if it is the one they show,
        // and queue it as their own.
        if (occurrence != first_shown(field->widget) + element_index(field))
            return 0;
        occurrence = 0;
    }
    PI_ELEMENT *key = nullptr;
    int occ = 0;
    if (!key_of(field, occurrence, true, &key, &occ, e->kind != PK_GRID_COLUMN))
        return 0;
    PI_SCREEN *s = screen_of(key);
    if (!s)
        return PI_NO_RECORD;
    for (PI_UPDATE_NODE *n = pi_update_node(s, key); n; n = nullptr)
        for (PI_UPDATE *u = n->first; u; u = u->next)
            if (u->kind == UK_ATTR && u->occurrence == occ && (u->first != 0) == all)
                return 0;
    PI_UPDATE *u = update_new(UK_ATTR, occ);
    if (!u)
        return -1;
    u->value = attribute;
    u->first = all ? 1 : 0;
    if (sm_pi_screen_queue_work(s, WK_SYNC) != 0) {
        pi_free(u);
        return -1;
    }
    return update_insert(s, key, u);
}

int sm_pi_update_queue_occ_shift(int count, FIELD_REC *first)
{
    int answer = 0;
    if (!shifting_element(first, &answer))
        return answer;
    int old = in_use(first);
    int change = count - old;
    if (change == 0)
        return 0;
    // From 5 occurrences to 8, 3 are inserted at 6; from 5 to 2, 3 are deleted at 3.
    return sm_pi_update_queue_occ_insert(first, change > 0 ? old + 1 : count + 1, change);
}

int sm_pi_update_queue_array_shift(int n, DATA_REF *ref)
{
    int answer = 0;
    FIELD_REC *field = ref ? dataref_element(ref) : nullptr;
    if (!shifting_element(field, &answer) || n == 0)
        return answer;
    int a = ref->occurrence;
    int b = in_use(field);
    int first = n;
    // A delete is held to the occurrences in use: 5 deleted from 4 with 6 in use becomes 3, and 3
    // blank rows are then inserted at 4. Inserting 3 at 2 with 6 in use is followed by a delete of
    // 3 at 7.
    if (n < 0 && a - 1 - n > b)
        first = a - 1 - b;
    if (first != 0)
        if (int r = sm_pi_update_queue_occ_insert(field, a, first))
            return r;
    /* the window keeps its rows: what an insert pushes past the end goes,
       as many blank rows come in at the end as a delete took */
    return sm_pi_update_queue_occ_insert(field, n > 0 ? b + 1 : b + 1 + first, -first);
}

int sm_pi_update_queue_text_edit(FIELD_REC *field, int start, int end, int inserted)
{
    PI_ELEMENT *e = sm_pi_element_of_field(field);
    if (!e)
        return PI_NO_RECORD;
    if (int r = element_check(field))
        return r;
    if (!sm_pi_element_is_shared(e) || (start == end && inserted == 0))
        return 0;
    // A replacement is queued as a delete followed by an insert at the same place. The insert goes
    // ahead and pushes the delete up, and send_wrap_edit joins the two into one request.
    if (start != end) {
        if (int r = queue_wrap_edit(field, start, end - start, EDIT_DELETE))
            return r;
        charts_told(field);
    }
    if (inserted != 0) {
        int r = queue_wrap_edit(field, start, inserted, EDIT_INSERT);
        charts_told(field);
        return r;
    }
    return 0;
}

void sm_pi_updates_drop(PI_ELEMENT *element, int kind)
{
    PI_SCREEN *s = screen_of(element);
    PI_UPDATE_NODE *n = pi_update_node(s, element);
    if (!n)
        return;
    PI_UPDATE *before = nullptr;
    for (PI_UPDATE *u = n->first; u;) {
        PI_UPDATE *next = u->next;
        // A negative kind drops the updates of each kind. before moves on past kept updates alone,
        // as node_remove needs the last one still linked.
        if (kind < 0 || u->kind == static_cast<uint32_t>(kind))
            node_remove(n, before, u);
        else
            before = u;
        u = next;
    }
    node_free_if_empty(s, n);
}

void sm_pi_updates_flush(PI_SCREEN *s)
{
    while (PI_UPDATE_NODE *n = s->updates) {
        // The node leaves the list before its updates are sent, so one queued for the same element
        // meanwhile gets a new node, which this loop also reaches.
        s->updates = n->next;
        PI_ELEMENT *e = n->element;
        bool batch = false;
        PI_UPDATE *first_shown = nullptr; /* sent after all the others */
        for (PI_UPDATE *u = n->first; u;) {
            // Text, check and attribute updates of a shared element go out inside one batch,
            // opened at the first of them.
            if ((u->kind == UK_TEXT || u->kind == UK_CHECK || u->kind == UK_ATTR) && sm_pi_element_is_shared(e) &&
                !batch) {
                pi_platform(PO_TEXT_BATCH, 1, e);
                batch = true;
            }
            switch (u->kind) {
            case UK_TEXT: send_text(e, u); break;
            case UK_CHECK: send_check(e, u); break;
            case UK_WRAP_EDIT: send_wrap_edit(e, u); break;
            case UK_OCC_SHIFT: send_occ_shift(e, u); break;
            case UK_FIRST_SHOWN: break;
            default: pi_update_send_state(e, u); break;
            }
            // Read before u is freed. The batch ends with the last update or ahead of one whose
            // kind has UK_SHIFT_BIT, so shifts are sent outside it.
            PI_UPDATE *next = u->next;
            if (batch && (!next || (next->kind & UK_SHIFT_BIT))) {
                pi_platform(PO_TEXT_BATCH, 0, e);
                batch = false;
            }
            // Held back and not freed yet: it is sent once the other updates of the element have
            // gone out, occurrence shifts among them.
            if (u->kind == UK_FIRST_SHOWN)
                first_shown = u;
            else
                update_free(u);
            u = next;
        }
        if (first_shown) {
            pi_update_send_state(e, first_shown);
            update_free(first_shown);
        }
        pi_free(n);
    }
}

void sm_pi_updates_free(PI_SCREEN *s)
{
    while (PI_UPDATE_NODE *n = s->updates) {
        // Nothing is sent here; text snapshots go with their updates through update_free.
        s->updates = n->next;
        while (PI_UPDATE *u = n->first) {
            n->first = u->next;
            update_free(u);
        }
        pi_free(n);
    }
}
