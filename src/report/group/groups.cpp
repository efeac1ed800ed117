/*
 * groups.cpp - group breaks of a Detail run: which group breaks on a row,
 * trailers (innermost first, seeing the values of the group that ended),
 * headers (outermost first), running headers and repeat marks.
 */
#include <cstring>
#include <string>

#include "korv/model.h"
#include "rwalloc.h"
#include "rwcompose.h"
#include "rwexec.h"
#include "rwgroup.h"
#include "rwmsg.h"
#include "rwsource.h"

namespace {

// Decides on each row which groups have ended and runs their trailers and headers around it.
// sm_rw_groups_start resets the groups, sm_rw_group_breaks does the work for a row, and
// sm_rw_groups_finish runs the remaining trailers and releases the state. The state lives in the
// group nodes: the resolved break field, the previous value, the break list, the count at the last
// header, and flags. HEADER_DONE pairs a trailer with its header, BREAKING marks groups being
// worked on, and OPEN tells which running headers a new page may repeat.
constexpr uint32_t BREAK_ON = RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0);
constexpr uint32_t CUSTOM_SPACE = RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 1);
constexpr uint32_t REPEAT = RW_ATTR(RW_NODE_GROUP, RW_ATTR_INT, 0);
constexpr uint32_t ONE_PER_PAGE = RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 0);
constexpr uint32_t KEEP_ON_PAGE = RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 5);
constexpr uint32_t RUNNING_HEADER = RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 6);
constexpr uint32_t LOCAL_HEADER_ONLY = RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 7);
constexpr uint32_t NOT_ONE_DETAIL_FOOTER = RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8);

enum { VALUE_MAX = 4096 };

// Slot 0 of break_values owns the resolved RW_BREAK and slot 1 the previous text. A null slot 0
// means not resolved yet, a null slot 1 that no value has been noted.
RW_BREAK *break_of(RW_NODE *g) { return static_cast<RW_BREAK *>(g->break_values[0]); }
char *previous_of(RW_NODE *g) { return static_cast<char *>(g->break_values[1]); }
void previous_set(RW_NODE *g, const char *text)
{
    // The old text is freed before the new one is copied, so text must not point at the stored
    // value itself.
    sm_rw_free(g->break_values[1]);
    g->break_values[1] = text ? sm_rw_strdup(text) : nullptr;
}

RW_NODE *last_group(RW_NODE *g)
{
    while (g && g->next)
        g = g->next;
    return g;
}

int32_t row_number(RW_INSTANCE *in) { return sm_rw_data_source_count(in->data_source); }

// Resolves the break field once per run. The record is stored before the attempt, so a failure
// leaves it with field 0 and later calls answer false without parsing or reporting again.
bool resolve(RW_NODE *g)
{
    if (break_of(g))
        return break_of(g)->field > 0;
    RW_BREAK *b = static_cast<RW_BREAK *>(sm_rw_alloc(sizeof(RW_BREAK)));
    if (!b)
        return false;
    g->break_values[0] = b;
    return sm_rw_break_field_resolve(sm_rw_attr_str(g, BREAK_ON), b) == 0;
}

/* A copy of the break field's current value, or false when it has none. */
bool current_value(RW_NODE *g, std::string *out)
{
    RW_BREAK *b = break_of(g);
    if (!b || b->field <= 0)
        return false;
    char buffer[VALUE_MAX] = {};
    if (sm_o_getfield(buffer, b->field, b->occurrence) < 0)
        return false;
    *out = buffer;
    return true;
}

// A group without a usable break field takes part only when it is the first, outermost one.
bool can_break(RW_NODE *g, bool first)
{
    if (!resolve(g))
        return first;
    return true;
}

// Tells whether this group's value differs from the one noted at its last break. A group already
// marked as breaking answers false.
bool breaks(RW_NODE *g, bool first)
{
    if (!can_break(g, first) || (g->group_flags & RW_GROUP_BREAKING))
        return false;
    std::string now;
    bool has_now = current_value(g, &now);
    const char *before = previous_of(g);
    // Nothing noted yet means the first row, which always breaks. A group without a value gets ""
    // here, so it breaks once and then stays open to the end; otherwise header_run notes the
    // value.
    if (!before) {
        if (!has_now)
            previous_set(g, "");
        return true;
    }
    if (!has_now)
        return false;
    RW_BREAK *b = break_of(g);
    // The offset counts from 1, with 0 for the whole value. Offset 3 and length 2 compare "12" in
    // both "AB12x" and "AC12y", so there is no break.
    size_t offset = b->offset > 0 ? static_cast<size_t>(b->offset - 1) : 0;
    size_t nb = std::strlen(before), nn = now.size();
    // Texts that end before the compared part are settled here: two short ones are equal, one
    // short one differs. This also keeps substr from throwing on a start beyond the end.
    bool short_before = nb < offset, short_now = nn < offset;
    if (short_before && short_now)
        return false;
    if (short_before != short_now)
        return true;
    size_t length = b->offset > 0 ? static_cast<size_t>(b->compare) : std::string::npos;
    return std::string(before).substr(offset, length) != now.substr(offset, length);
}

void field_put(RW_NODE *g, const char *text)
{
    RW_BREAK *b = break_of(g);
    if (b && b->field > 0)
        sm_o_putfield(b->field, b->occurrence, text ? text : "");
}

bool is_call(const RW_NODE *s)
{
    int action = s->ints ? s->ints[0] : 0;
    return action == RW_ACT_QPL_CALL || action == RW_ACT_FUNCTION_CALL;
}

/* Runs a header or trailer list; non-zero when a statement failed. */
int run_statements(RW_HANDLE ih, RW_NODE *g, RW_NODE *list, bool calls_only)
{
    int rc = 0;
    // While this flag is up sm_rw_repeat_marks hides nothing, so a header or trailer can print its
    // own break field.
    g->group_flags |= RW_GROUP_RUNNING;
    // The list stops at the first failing statement and also when a status was raised on the way.
    for (RW_NODE *s = list; s && rc == 0 && sm_rw_status() == 0; s = s->next)
        if (!calls_only || is_call(s))
            rc = sm_rw_statement_execute(ih, s);
    g->group_flags &= ~RW_GROUP_RUNNING;
    // A skip asked for by QPL inside a header or trailer is turned into the end of the detail.
    if (sm_rw_status() == RW_ST_QPL_SKIP)
        sm_rw_status_raise(RW_ST_END_DETAIL);
    return rc != 0 || sm_rw_status() != 0;
}

int header_run(RW_HANDLE ih, RW_INSTANCE *in, RW_NODE *g)
{
    RW_OUTPUT *o = sm_rw_output(in->output);
    // Raised here and lowered in trailer_run, so the group's content stays under the keep level
    // until its trailer is done.
    if (sm_rw_attr_int(g, KEEP_ON_PAGE))
        sm_rw_keep_level(in->output, 1);
    // A local-only header is not printed when the enclosing group breaks too; then just its QPL
    // and function calls run.
    bool local = sm_rw_attr_int(g, LOCAL_HEADER_ONLY) && g->prev_group &&
                 (g->prev_group->group_flags & RW_GROUP_BREAKING);
    int rc;
    if (local) {
        bool running = false;
        // If any enclosing group has a running header, the output is told so while the calls run,
        // and the former setting is put back afterwards.
        for (RW_NODE *p = g->prev_group; p; p = p->prev_group)
            running = running || sm_rw_attr_int(p, RUNNING_HEADER);
        int saved = o ? o->running_header : 0;
        if (running)
            sm_rw_output_running_header(in->output, 1);
        rc = run_statements(ih, g, g->group_header, true);
        sm_rw_output_running_header(in->output, saved);
    } else {
        rc = run_statements(ih, g, g->group_header, false);
    }
    if (sm_rw_output_flag_take(ih, 1))
        g->group_flags |= RW_GROUP_HEADER_PRINTED;
    g->group_flags |= RW_GROUP_HEADER_DONE;
    // Only the first break gets here without a value; on later ones the noted text is already in
    // place.
    if (!previous_of(g)) {
        std::string now;
        previous_set(g, current_value(g, &now) ? now.c_str() : "");
    }
    return rc;
}

int headers(RW_HANDLE ih, RW_INSTANCE *in, RW_NODE *from)
{
    int32_t row = row_number(in);
    bool page = false;
    for (RW_NODE *g = from; g; g = g->next)
        page = page || sm_rw_attr_int(g, ONE_PER_PAGE);
    // One page break serves all the breaking groups, ahead of their headers. The row test avoids
    // an empty page before the first row.
    if (row > 0 && page)
        sm_rw_page_break(in->output, 1);
    for (RW_NODE *g = from; g; g = g->next) {
        if (!can_break(g, g == in->groups) || (g->group_flags & RW_GROUP_HEADER_DONE))
            continue;
        sm_rw_totals(in->definition, g, 1);
        // The count at the header is what trailer_run subtracts to learn how many rows the group
        // had.
        g->group_counter = row;
        if (header_run(ih, in, g))
            return 1;
    }
    return 0;
}

int trailer_run(RW_HANDLE ih, RW_INSTANCE *in, RW_NODE *g, bool *printed)
{
    int32_t row = row_number(in);
    bool one_detail_footer = !sm_rw_attr_int(g, NOT_ONE_DETAIL_FOOTER);
    int rc = 0;
    // With single-detail suppression on, a group whose header printed nothing still needs the row
    // count to have reached the header's.
    if ((g->group_flags & RW_GROUP_HEADER_PRINTED) || !one_detail_footer || row >= g->group_counter) {
        // Brings back the texts of the group that ended; the matching swap after the statements
        // returns the live ones.
        sm_rw_break_list_swap(g->break_list);
        std::string now;
        bool has_now = current_value(g, &now);
        field_put(g, previous_of(g));
        int32_t rows = row - g->group_counter;
        // A group with a single row needs no footer, so just the calls run and some space replaces
        // it. A header at count 4 and a trailer at 5 give rows = 1, and the space is one cell
        // unless the group sets its own. No rows means no space either.
        if (one_detail_footer && rows <= 1) {
            if (rows == 1) {
                const char *space = sm_rw_attr_str(g, CUSTOM_SPACE);
                sm_rw_output_space(in->output, sm_rw_output_length(in->output, space && *space ? space : "1c", 1),
                                   1);
            }
            rc = run_statements(ih, g, g->group_trailer, true);
        } else {
            rc = run_statements(ih, g, g->group_trailer, false);
        }
        sm_rw_break_list_swap(g->break_list);
        if (has_now) {
            field_put(g, now.c_str());
            previous_set(g, now.c_str());
        }
    }
    // Clearing these lets headers() run the header again and keeps the same trailer from running
    // twice.
    g->group_flags &= ~(RW_GROUP_HEADER_DONE | RW_GROUP_HEADER_PRINTED);
    if (sm_rw_attr_int(g, KEEP_ON_PAGE))
        sm_rw_keep_level(in->output, 0);
    bool wrote = sm_rw_output_flag_take(ih, 1);
    *printed = *printed || wrote;
    // Output without a counted row raises the count, so that later row tests do not take the
    // report for empty.
    if (g->group_counter >= row && wrote)
        sm_rw_data_source_count_up(in->data_source);
    if (rc == 0) {
        sm_rw_totals(in->definition, g, 0);
        if (g->prev_group) {
            // The enclosing group's list is remade after this trailer and its totals, because the
            // next trailer outward is to swap in texts taken from that point.
            sm_rw_break_list_free(g->prev_group->break_list);
            g->prev_group->break_list = sm_rw_break_list_new(ih, g->prev_group);
        }
    }
    return rc;
}

/* Trailers from the last group back to g; whether anything printed. */
int trailers(RW_HANDLE ih, RW_INSTANCE *in, RW_NODE *from, bool *printed)
{
    // Walks from the innermost group outwards and stops after from. A group whose header never ran
    // gets no trailer, and a failure leaves the outer ones unrun.
    for (RW_NODE *g = last_group(in->groups); g; g = g == from ? nullptr : g->prev_group) {
        if ((g->group_flags & RW_GROUP_HEADER_DONE) && can_break(g, g == in->groups))
            if (trailer_run(ih, in, g, printed))
                return 1;
    }
    return 0;
}

} // namespace

int sm_rw_groups_start(RW_HANDLE ih)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in)
        return 1;
    int rc = 0;
    for (RW_NODE *g = in->groups; g; g = g->next) {
        g->group_flags = 0;
        g->group_counter = -1;
        sm_rw_free(g->break_values[0]);
        g->break_values[0] = nullptr;
        previous_set(g, nullptr);
        // The first group may lack a break field, since it then spans the whole report. For others
        // the result is 1, though the loop still prepares the remaining groups.
        if (!resolve(g) && g != in->groups)
            rc = 1;
        sm_rw_break_list_free(g->break_list);
        g->break_list = sm_rw_break_list_new(ih, g);
    }
    sm_rw_keep_bits(ih, RW_KEEP_HEADER | RW_KEEP_ROW, 0);
    return rc;
}

int sm_rw_group_breaks(RW_HANDLE ih)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in)
        return 0;
    RW_NODE *first = nullptr;
    // The search runs from the outside in and stops at the first change, because every group
    // inside that one ends with it. With region, city and shop, a new city ends shop and city,
    // then starts city and shop.
    for (RW_NODE *g = in->groups; g && !first; g = g->next)
        if (breaks(g, g == in->groups))
            first = g;
    sm_rw_keep_bits(ih, RW_KEEP_HEADER, 0);
    bool printed = false;
    int failed = 0;
    if (first) {
        bool after = false;
        for (RW_NODE *g = in->groups; g; g = g->next) {
            after = after || g == first;
            if (after)
                g->group_flags |= RW_GROUP_BREAKING;
            // With no group open, a new page during the trailers repeats no running headers.
            g->group_flags &= ~RW_GROUP_OPEN;
        }
        sm_rw_output_flag_take(ih, 0);
        failed = trailers(ih, in, first, &printed);
        for (RW_NODE *g = in->groups; g; g = g->next)
            g->group_flags |= RW_GROUP_OPEN;
        sm_rw_keep_bits(ih, RW_KEEP_ROW, 0);
        // While the new headers print, just the groups outside the break count as open, so a page
        // change does not repeat a header that is still to come.
        for (RW_NODE *g = first; g; g = g->next)
            g->group_flags &= ~RW_GROUP_OPEN;
        if (!failed) {
            sm_rw_keep_bits(ih, RW_KEEP_HEADER, 1);
            failed = headers(ih, in, first);
        }
        // Done after a failure as well, so no group is left marked as breaking, which would stop
        // it from ever breaking again.
        for (RW_NODE *g = first; g; g = g->next)
            g->group_flags = (g->group_flags | RW_GROUP_OPEN) & ~RW_GROUP_BREAKING;
    } else {
        sm_rw_keep_bits(ih, RW_KEEP_ROW, 0);
    }
    sm_rw_output_marker(in->output);
    if (!failed)
        sm_rw_keep_bits(ih, RW_KEEP_ROW, 1);
    return printed ? 1 : 0;
}

// Takes new snapshots for all groups. It must run while the fields still hold the values that the
// next trailers are to show.
int sm_rw_groups_refresh(RW_HANDLE ih)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    for (RW_NODE *g = in ? in->groups : nullptr; g; g = g->next) {
        sm_rw_break_list_free(g->break_list);
        g->break_list = sm_rw_break_list_new(ih, g);
    }
    return 0;
}

int sm_rw_groups_finish(RW_HANDLE ih)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in)
        return 1;
    sm_rw_keep_bits(ih, RW_KEEP_HEADER, 0);
    // Every group ends here, and none may repeat its running header on a page begun by a trailer.
    for (RW_NODE *g = in->groups; g; g = g->next)
        g->group_flags = (g->group_flags | RW_GROUP_BREAKING) & ~RW_GROUP_OPEN;
    bool printed = false;
    int failed = 0;
    for (RW_NODE *g = last_group(in->groups); g; g = g->prev_group) {
        // After a failure the remaining trailers are skipped, but the loop below still releases
        // every group's state.
        if (!failed && (g->group_flags & RW_GROUP_HEADER_DONE) && can_break(g, g == in->groups))
            failed = trailer_run(ih, in, g, &printed);
    }
    for (RW_NODE *g = in->groups; g; g = g->next) {
        previous_set(g, nullptr);
        sm_rw_free(g->break_values[0]);
        g->break_values[0] = nullptr;
        sm_rw_break_list_free(g->break_list);
        g->break_list = 0;
        g->group_flags = 0;
    }
    sm_rw_keep_bits(ih, RW_KEEP_ROW, 0);
    return failed;
}

int sm_rw_running_headers(RW_HANDLE ih)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in)
        return 0;
    int rc = 0;
    // Marked as breaking for the duration, so that breaks() answers false for these groups while
    // their headers are repeated.
    for (RW_NODE *g = in->groups; g; g = g->next)
        g->group_flags |= RW_GROUP_BREAKING;
    for (RW_NODE *g = in->groups; g && rc == 0; g = g->next)
        if ((g->group_flags & RW_GROUP_OPEN) && sm_rw_attr_int(g, RUNNING_HEADER))
            rc = run_statements(ih, g, g->group_header, sm_rw_attr_int(g, LOCAL_HEADER_ONLY) != 0);
    for (RW_NODE *g = in->groups; g; g = g->next)
        g->group_flags &= ~RW_GROUP_BREAKING;
    return rc;
}

// Chooses how a repeated break value is shown. The outermost group that breaks on the field
// decides; a field no group breaks on gets 0.
int sm_rw_repeat_marks(RW_HANDLE ih, int field)
{
    RW_INSTANCE *in = sm_rw_instance(ih);
    if (!in || field <= 0)
        return 0;
    int32_t row = row_number(in);
    for (RW_NODE *g = in->groups; g; g = g->next) {
        RW_BREAK *b = break_of(g);
        if (!b || b->field != field)
            continue;
        int repeat = sm_rw_attr_int(g, REPEAT);
        // The value is shown in full on the group's first row: with the header at count 4 the
        // counter is 4, so row 4 gives 0 and row 5 gets the mark.
        if (repeat == 0 || (g->group_flags & RW_GROUP_RUNNING) || g->group_counter >= row)
            return 0;
        return repeat == 1 ? RW_ITEM_HIDDEN : RW_ITEM_TOP_ONLY;
    }
    return 0;
}
