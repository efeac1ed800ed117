/*
 * bundlestmt.cpp - the send and receive statements: send packs values of
 * fields, arrays, variables and expressions into a bundle, receive unpacks
 * a bundle's items into targets.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bundleint.h"
#include "korv/bundle.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/wrap.h"
#include "korv/qpl/calc.h"
#include "calcref.h"
#include "qplrec.h"

namespace {
// Parses the texts of send and receive statements and moves data between target references and
// bundles. Both read option keywords up to DATA, then a comma-separated list: send turns each
// entry into one item with its occurrences, while receive pairs entries with items in order. A
// receive stores at once, or binds targets to the items so that later calls can fill them batch by
// batch from the saved read positions. Results are message numbers, which the entry points record
// in the shared bundle state and, for some callers, reduce to 0, -1 or -2.
constexpr size_t KEYWORD_MAX = 9;
constexpr int TEXT_MAX = 256;

/* Where references and expressions are read: the running procedure's
   field and occurrence, or none. */
struct Place {
    int field_number = 0;
    int occurrence = 0;
};

// Without a running frame both numbers stay 0, the same place the exported calls pass explicitly.
Place place()
{
    Place p;
    if (QPL_FRAME *f = qpl_state().frame) {
        p.field_number = f->field_number;
        p.occurrence = f->occurrence;
    }
    return p;
}

// The cast matters: isspace is undefined for negative char values other than EOF.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

/* The next keyword: up to 9 characters up to white space, upper case. */
std::string keyword(const char **cursor, const char **start)
{
    const char *p = skip_blanks(*cursor);
    *start = p;
    std::string word;
    // A longer word is cut at 9 characters, which still matches none of the keywords, so the
    // callers report it at its start.
    while (*p && !is_space(*p) && word.size() < KEYWORD_MAX)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    *cursor = p;
    return word;
}

/* An expression as a text (or an integer when want is QV_INT); a blank
   ends a keyword's expression, a comma an item's. */
int evaluate(const Place &at, const char **cursor, uint32_t want, std::string *text, int *number,
             const char **error_at, int flags = CE_BLANK_ENDS)
{
    QPL_VALUE v{};
    v.type = want;
    const char *start = skip_blanks(*cursor);
    const char *p = start;
    const char *err = nullptr;
    int rc = calc_expr_eval(&v, at.field_number, at.occurrence, &p, flags, &err);
    // Results up to 1 count as success. On failure the caller's cursor stays where it was, and the
    // error falls back to the start of the expression if no position was given.
    if (rc > 1) {
        calc_value_free(&v);
        *error_at = err ? err : start;
        return rc;
    }
    char buffer[64];
    if (v.type & (QV_STRING | QV_TEXT)) {
        if (text)
            *text = v.v.text ? v.v.text : "";
        // The value may come back in another type than the one asked for, so each branch converts
        // it: text "12abc" gives the number 12, and a real 2.9 gives 2.
        if (number)
            *number = v.v.text ? std::atoi(v.v.text) : 0;
    } else if (v.type & (QV_INT | QV_BOOL)) {
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v.v.integer));
        if (text)
            *text = buffer;
        if (number)
            *number = v.v.integer;
    } else if (v.type & QV_REAL) {
        std::snprintf(buffer, sizeof buffer, "%g", v.v.real);
        if (text)
            *text = buffer;
        if (number)
            *number = static_cast<int>(v.v.real);
    } else if (text) {
        text->clear();
    }
    // The text has been copied by now; freeing the value earlier would leave v.v.text unusable.
    calc_value_free(&v);
    *cursor = p;
    return 0;
}

std::string occurrence_text(const DATA_REF *ref)
{
    char buffer[TEXT_MAX];
    // A zero or negative length gives an empty text.
    int n = dataref_copy_text(buffer, ref);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

/* The occurrences a reference names: from first to last; a range stops
   at the last holding data; last is -1 without a subscript. */
struct Span {
    int first = 1;
    int last = -1;
    bool range = false;
};

Span subscript_span(const PARSED_REF &parsed)
{
    Span s;
    if (parsed.sub_kind & PS_INDEX) {
        s.first = parsed.index;
        // An end that is not above the index is no range: index 2 with end 5 gives 2 to 5, while
        // index 2 with end 0 gives occurrence 2 alone.
        s.range = parsed.range_end > parsed.index;
        s.last = s.range ? parsed.range_end : parsed.index;
    }
    return s;
}

/* One send item at *cursor appended to the bundle. */
int send_item(const Place &at, DATA_BUNDLE *b, const char **cursor, const char **error_at)
{
    const char *start = skip_blanks(*cursor);
    const char *p = start;
    PARSED_REF parsed{};
    DATA_REF ref{};
    // An entry counts as a plain reference only if it parses, consumes something, is followed by a
    // comma or the end, and resolves for reading. In "a + 1" the reference stops at the blank and
    // a plus sign follows, so the whole entry is evaluated as an expression instead.
    bool reference = calc_reference_eval(&parsed, &p, at.field_number, at.occurrence, REF_BLANK_ENDS, nullptr) == 0 &&
                     p != start && (*skip_blanks(p) == ',' || !*skip_blanks(p)) &&
                     dataref_from_parsed(&parsed, &ref, at.occurrence, DR_READ);
    // The item is appended before its value is known, so a reference without occurrences still
    // takes its place in the numbering. On failure send_run removes the item.
    BUNDLE_ITEM *item = bundle_item_append(b);
    if (!item) {
        if (reference)
            dataref_release(&ref, 0);
        *error_at = nullptr;
        // No position in the text is to blame for a lack of memory, so the error position is
        // cleared.
        return SM_MALLOC;
    }
    if (!reference) {
        std::string text;
        // Starts over from the beginning of the entry, as the attempt at a reference may have
        // moved p.
        p = start;
        int rc = evaluate(at, &p, QV_STRING, &text, nullptr, error_at, 0);
        if (rc)
            return rc;
        *cursor = p;
        return bundle_item_add(item, text.c_str());
    }
    *cursor = p;
    Span span = subscript_span(parsed);
    int held = dataref_num_occurs(&ref);
    int wrapped = dataref_scroll_length(&ref);
    int rc = 0;
    if (wrapped >= 0) {
        /* a word-wrapped text travels whole, as one occurrence */
        std::string text(static_cast<size_t>(wrapped) + 1, '\0');
        // The extra byte leaves room for a terminator; the string is then cut to the count the
        // read returned.
        text.resize(static_cast<size_t>(dataref_scroll_read(&ref, text.data(), wrapped + 1, 0)));
        rc = bundle_item_add(item, text.c_str());
    } else if (held < 0) {
        /* no occurrences of its own: its one text */
        rc = bundle_item_add(item, occurrence_text(&ref).c_str());
    } else {
        // With 3 occurrences held, no subscript sends 1 to 3, a range 2 to 5 sends 2 and 3, and
        // the single subscript 5 sends occurrence 5 itself.
        int last = span.last == -1 ? held : span.range ? std::min(span.last, held) : span.last;
        for (int occ = span.first; occ <= last && !rc; ++occ) {
            // An occurrence that cannot be selected ends the item without an error, and the texts
            // added so far stay.
            if (!dataref_set_occurrence(&ref, occ, DR_READ))
                break;
            rc = bundle_item_add(item, occurrence_text(&ref).c_str());
        }
    }
    dataref_release(&ref, 0);
    if (rc)
        *error_at = nullptr;
    return rc;
}

/* A failed send leaves an appended-to bundle as it found it: the items
   after `last` (count items before them) are freed. */
void items_drop_after(DATA_BUNDLE *b, BUNDLE_ITEM *last, int count)
{
    // A null last means the bundle was empty before the send, so its whole chain goes.
    BUNDLE_ITEM *extra = last ? last->next : b->first;
    if (last)
        last->next = nullptr;
    else
        b->first = nullptr;
    b->last = last;
    b->item_count = count;
    while (extra) {
        BUNDLE_ITEM *next = extra->next;
        bundle_item_free(extra);
        extra = next;
    }
}

int send_run(const char *text, const Place &at, const char **error_at)
{
    *error_at = nullptr;
    const char *p = text ? text : "";
    bool append = false, named = false, data = false;
    std::string name;
    const char *name_at = p;
    // Options may come in either order but once each: a repeated APPEND or BUNDLE falls through to
    // the syntax error. DATA ends the loop.
    while (!data) {
        const char *word_at = nullptr;
        const char *after = p;
        std::string word = keyword(&after, &word_at);
        // The text may end before DATA, which creates an empty bundle, or with APPEND leaves the
        // existing one as it is.
        if (word.empty())
            break;
        if (word == "DATA") {
            data = true;
        } else if (word == "APPEND" && !append) {
            append = true;
        } else if (word == "BUNDLE" && !named) {
            named = true;
            name_at = skip_blanks(after);
            if (int rc = evaluate(at, &after, QV_STRING, &name, nullptr, error_at))
                return rc;
        } else {
            *error_at = word_at;
            return SM_SEND_SYNTAX;
        }
        p = after;
    }
    DATA_BUNDLE *b = nullptr;
    BUNDLE_ITEM *kept_last = nullptr; /* the appended-to bundle's last item before the send */
    int kept_count = 0;
    if (append) {
        // Without a BUNDLE option the null name stands for the unnamed bundle.
        b = bundle_find(named ? name.c_str() : nullptr);
        if (!b) {
            *error_at = name_at;
            return SM_SEND_INVALID_BUNDLE;
        }
        kept_last = b->last;
        kept_count = b->item_count;
    } else {
        // The bundle being replaced is freed before any entry is read, so a send that fails later
        // leaves no bundle of this name.
        if (DATA_BUNDLE *old = bundle_find(named ? name.c_str() : nullptr)) {
            bundle_unlink(old);
            bundle_free(old);
        }
        b = bundle_new(named ? name.c_str() : nullptr);
        if (!b)
            return SM_MALLOC;
    }
    int rc = 0;
    if (data && *skip_blanks(p)) {
        for (;;) {
            rc = send_item(at, b, &p, error_at);
            if (rc)
                break;
            p = skip_blanks(p);
            if (!*p)
                break;
            if (*p != ',') {
                *error_at = p;
                rc = SM_SEND_SYNTAX;
                break;
            }
            ++p;
        }
    }
    if (rc) {
        if (append)
            items_drop_after(b, kept_last, kept_count);
        else
            bundle_free(b);
        return rc;
    }
    // A new bundle is linked only once it is complete, so a failure above can free it without
    // unlinking. An appended-to bundle is in the list already.
    if (!append)
        bundle_insert(b);
    return 0;
}

/* The scrolling array a reference stores into, unless it lives on a
   local-data-block screen. */
ARRAY_INFO *target_array(DATA_REF *ref)
{
    // Null also when the reference has no element, and the callers then skip the shrinking.
    if ((ref->kind & DR_LDB) || dataref_base_kind(ref) > DR_OFFSCREEN)
        return nullptr;
    FIELD_REC *e = dataref_element(ref);
    return e ? elem_array_info(e) : nullptr;
}

/* An array whose count of occurrences with data changed gives up the
   occurrences past what it and its synchronised ring hold. */
void array_shrink(DATA_REF *ref, ARRAY_INFO *info, int filled, int data_before)
{
    if (array_data_count(ref) == data_before)
        return;
    int held = static_cast<int>(info->held_count);
    // With 8 held, 3 filled and 5 in use across the ring, from is 6 and 8 - 6 + 1 = 3 occurrences
    // are removed. Taking the larger of the two counts protects the data of the synchronised
    // arrays.
    int from = std::max(filled + 1, sync_arrays_num_occurs(info) + 1);
    if (from > held || !dataref_set_occurrence(ref, from, DR_POSITION))
        return;
    dataref_insert_occurrences(ref, -(held - from + 1));
}

/* A word-wrapped target is emptied and takes the texts joined by line
   feeds, each written where the one before ended. */
int move_item_wrapped(BUNDLE_ITEM *item, DATA_REF *ref, int limit)
{
    // The target is emptied on each call, so a batch replaces the text of the batch before it.
    dataref_clear(ref, 1);
    int at = 0;
    const char *p = item->data + item->read_pos;
    // The limit and the target's last occurrence both bound the number of texts, just as they do
    // for an array.
    for (int k = 0; item->moved < item->count && (limit < 0 || k < limit); ++k) {
        bool first = k == 0;
        int occ = item->first_occ + k;
        if (item->last_occ != -1 && occ > item->last_occ)
            break;
        if (!first)
            at += dataref_ww_write(ref, "\n", 1, at);
        int length = static_cast<int>(std::strlen(p));
        at += dataref_ww_write(ref, p, length, at);
        p += length + 1;
        // Kept in step with p, so the next batch goes on at the first text not yet moved.
        item->read_pos += length + 1;
        ++item->moved;
    }
    return 0;
}

/* Moves the occurrences of the item not moved yet, at most limit of them
   (-1: all), into the target from its first occurrence on. */
int move_item(BUNDLE_ITEM *item, DATA_REF *ref, int limit = -1)
{
    if (dataref_scroll_length(ref) >= 0)
        return move_item_wrapped(item, ref, limit);
    // Taken before anything is stored, because the clearing below must reach the occurrences that
    // held data beforehand.
    int held = dataref_num_occurs(ref);
    ARRAY_INFO *array = target_array(ref);
    int data_before = array ? array_data_count(ref) : 0;
    int m = item->count - item->moved;
    if (limit >= 0)
        m = std::min(m, limit);
    // Starts one before the first occurrence, so an item with nothing to move still clears the
    // target from its first occurrence on.
    int filled = item->first_occ - 1;
    const char *p = item->data + item->read_pos;
    for (int k = 0; k < m; ++k) {
        int occ = item->first_occ + k;
        if (item->last_occ != -1 && occ > item->last_occ)
            break;
        // Texts stored before the failing occurrence stay in the target.
        if (!dataref_set_occurrence(ref, occ, DR_WRITE))
            return SM_FNUM;
        dataref_store(ref, p);
        size_t length = std::strlen(p) + 1;
        p += length;
        item->read_pos += static_cast<int32_t>(length);
        ++item->moved;
        filled = occ;
    }
    // Empties what the new data did not reach. With 5 held and 3 texts stored from occurrence 1,
    // occurrences 5 and 4 are blanked; with a last target occurrence of 4, only 4 is.
    if (held > 1) {
        int top = item->last_occ == -1 ? held : std::min(held, item->last_occ);
        for (int occ = top; occ > filled; --occ)
            if (dataref_set_occurrence(ref, occ, DR_WRITE))
                dataref_store(ref, "");
    }
    // Has to follow the blanking, since it compares the count of occurrences with data before and
    // after the move.
    if (array)
        array_shrink(ref, array, filled, data_before);
    return 0;
}

/* Removes and frees the first item of a bundle. */
void drop_first(DATA_BUNDLE *b)
{
    BUNDLE_ITEM *item = b->first;
    if (!item)
        return;
    b->first = item->next;
    // Without this, a later append would link its item to freed memory.
    if (b->last == item)
        b->last = nullptr;
    --b->item_count;
    bundle_item_free(item);
}

// Pairs targets with items from the given item on. Unless keep is set, item must be the bundle's
// first, because each finished item is removed through drop_first.
int receive_targets(const Place &at, DATA_BUNDLE *b, BUNDLE_ITEM *item, bool keep, bool bind,
                    const char **cursor, const char **error_at)
{
    const char *p = *cursor;
    // Ends when either side runs out. Items left over are no error here; targets left over stay at
    // the cursor, where receive_run finds them.
    while (item && *skip_blanks(p)) {
        const char *start = skip_blanks(p);
        const char *c = start;
        PARSED_REF parsed{};
        const char *err = nullptr;
        int rc = calc_reference_eval(&parsed, &c, at.field_number, at.occurrence, REF_BLANK_ENDS, &err);
        // Consuming nothing counts as a failure too, even when the parser reports success.
        if (rc || c == start) {
            *error_at = err ? err : start;
            return rc ? rc : SM_FNUM;
        }
        DATA_REF ref{};
        if (!dataref_from_parsed(&parsed, &ref, at.occurrence, DR_WRITE)) {
            *error_at = start;
            return SM_FNUM;
        }
        Span span = subscript_span(parsed);
        item->first_occ = span.first;
        item->last_occ = span.last;
        item->read_pos = 0;
        item->moved = 0;
        // Binding hands the reference over to a heap copy owned by the item, so the local ref is
        // not released on that path. A target from an earlier bind is released first.
        if (bind) {
            /* the target stays with the item; batches fill it later */
            auto *kept = static_cast<DATA_REF *>(sm_fmalloc(sizeof(DATA_REF)));
            if (!kept) {
                dataref_release(&ref, 0);
                return SM_MALLOC;
            }
            *kept = ref;
            if (item->target)
                dataref_release(item->target, 1);
            item->target = kept;
            // The batch becomes the smallest capacity among the targets: arrays of 10 and 4
            // occurrences give batches of 4. Targets reporting no positive maximum do not count.
            int most = dataref_max_occurs(kept);
            if (most > 0 && (b->batch < 0 || most < b->batch))
                b->batch = most;
        } else {
            rc = move_item(item, &ref);
            dataref_release(&ref, 0);
        }
        if (rc) {
            *error_at = start;
            return rc;
        }
        // Must be read before drop_first frees the item.
        BUNDLE_ITEM *next = item->next;
        if (!keep)
            drop_first(b);
        item = next;
        p = skip_blanks(c);
        if (*p == ',') {
            ++p;
        } else if (*p) {
            *error_at = p;
            return SM_RECEIVE_SYNTAX;
        }
    }
    *cursor = p;
    return 0;
}

/* Bound receiving of a missing bundle fails. */
enum { NO_BUNDLE_TO_BIND = -1 };

int receive_run(const char *text, const Place &at, const char **error_at, bool bind = false)
{
    *error_at = nullptr;
    const char *p = text ? text : "";
    bool keep = false, named = false, numbered = false, data = false;
    std::string name;
    int number = 1;
    const char *item_at = p;
    while (!data) {
        const char *word_at = nullptr;
        const char *after = p;
        std::string word = keyword(&after, &word_at);
        if (word.empty())
            break;
        if (word == "DATA") {
            data = true;
        } else if (word == "KEEP" && !keep) {
            keep = true;
        } else if (word == "BUNDLE" && !named) {
            named = true;
            if (int rc = evaluate(at, &after, QV_STRING, &name, nullptr, error_at))
                return rc;
        } else if (word == "ITEM" && !numbered) {
            numbered = true;
            item_at = word_at;
            if (int rc = evaluate(at, &after, QV_INT, nullptr, &number, error_at))
                return rc;
            // Only zero is refused; a negative number is treated as item 1 further down.
            if (number == 0) {
                *error_at = word_at;
                return SM_RECEIVE_ITEM_NUMBER;
            }
        } else {
            *error_at = word_at;
            return SM_RECEIVE_SYNTAX;
        }
        p = after;
    }
    DATA_BUNDLE *b = bundle_find(named ? name.c_str() : nullptr);
    // A plain receive from a missing bundle succeeds and leaves its targets alone.
    if (!b)
        return bind ? NO_BUNDLE_TO_BIND : 0;
    // Records the option as written, before binding forces keep on; bundle_receive_next uses it to
    // decide whether a failure frees the bundle.
    b->keep = keep;
    keep = keep || bind;
    int start = number < 2 ? 1 : number;
    int rc = 0;
    if (b->item_count < start) {
        *error_at = item_at;
        rc = SM_RECEIVE_ITEM_NUMBER;
    } else {
        // Dropping the skipped items makes the starting item the first one, as receive_targets
        // requires without keep.
        if (!keep)
            for (int i = 1; i < start; ++i)
                drop_first(b);
        BUNDLE_ITEM *item = keep ? bundle_item(b, start) : b->first;
        b->total = item->count;
        // Forgets the batch size of an earlier bind, so that only the targets bound now can lower
        // it.
        b->batch = -1;
        if (data)
            rc = receive_targets(at, b, item, keep, bind, &p, error_at);
    }
    // Without KEEP the bundle is used up even if the receive failed, including by a bad item
    // number.
    if (!keep) {
        bundle_unlink(b);
        bundle_free(b);
    }
    // More targets than items is an error, but the values already stored remain. The cursor points
    // into the statement text, so it is still valid after the bundle is freed.
    if (!rc && data && *skip_blanks(p)) {
        *error_at = skip_blanks(p);
        rc = SM_RECEIVE_OVERFLOW;
    }
    return rc;
}

int outcome(int rc)
{
    // Success is recorded too, which clears the message of an earlier failure.
    bundle_state().last_error = rc;
    return rc;
}

// Callers of the exported functions can tell only a lack of memory (-2) from other failures (-1);
// the exact number stays in last_error.
int exported(int rc) { return rc == SM_MALLOC ? -2 : rc ? -1 : 0; }
} // namespace

int bundle_send_parse(const char *text, const char **error_at)
{
    return outcome(send_run(text, place(), error_at));
}

int bundle_receive_parse(const char *text, const char **error_at)
{
    return outcome(receive_run(text, place(), error_at));
}

int bundle_receive_bind(const char *text, int flag)
{
    if (!flag) {
        outcome(SM_MALLOC);
        return -1;
    }
    const char *at = nullptr;
    int rc = receive_run(text, Place{}, &at, true);
    // This internal code is no message number, so it returns before outcome and last_error keeps
    // its value.
    if (rc == NO_BUNDLE_TO_BIND)
        return -1;
    return exported(outcome(rc));
}

// Fills the bound targets with the next batch and returns the largest number of occurrences moved
// for one item. Ten texts bound to an array of 4 give 4, 4, 2 and then 0. A failure returns its
// message number instead.
int bundle_receive_next(const char *name)
{
    DATA_BUNDLE *b = bundle_find(name);
    if (!b)
        return outcome(SM_SEND_INVALID_BUNDLE);
    // The starting item's count decides when receiving is over, so the first item's progress is
    // compared with it.
    if (!b->first || b->first->moved >= b->total)
        return 0;
    int most = 0;
    for (BUNDLE_ITEM *item = b->first; item; item = item->next) {
        if (!item->target)
            continue;
        int before = item->moved;
        // A batch of -1 passes through as "no limit" and moves all that remains.
        if (int rc = move_item(item, item->target, b->batch)) {
            if (!b->keep) {
                bundle_unlink(b);
                bundle_free(b);
            }
            return outcome(rc);
        }
        most = std::max(most, item->moved - before);
    }
    outcome(0);
    return most;
}

// References are read without a field or occurrence, even while a procedure is running.
extern "C" int sm_send(const char *text)
{
    const char *at = nullptr;
    return exported(outcome(send_run(text, Place{}, &at)));
}

extern "C" int sm_receive(const char *text)
{
    const char *at = nullptr;
    return exported(outcome(receive_run(text, Place{}, &at)));
}
