/*
 * colon.cpp - colon expansion. The text is scanned from right to left so
 * that an expansion never moves the part still to be scanned; each ":ref"
 * is read by the calculator's reference reader, resolved, and replaced by
 * its value (all occurrences with data joined by blanks unless an index is
 * given). "::" and "\:" stand for a colon; a colon before a blank, a quote
 * or "{" is left alone; ":*" rescans the inserted value.
 */
#include "korv/model/colon.h"

#include <cstring>
#include <new>
#include <string>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/foundation/fcells.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "refinternal.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"

namespace {
// VALUE_CAP bounds a single expansion: reference_value uses it to limit both the buffer for a
// wrapped field and the number of occurrences it joins.
enum {
    SM_FNUM = 32776,
    SM_MISSPARENS = 32890,
    VALUE_CAP = 8388607,
    /* Expansions of rescanned values before a self-feeding reference is cut off. */
    RESCAN_LIMIT = 65536,
};

// One ColonState serves a whole colon_expand_text pass. colon_ref_parse resets rescan, form and
// value on entry, while error_offset is reset by the caller before each reference.
struct ColonState {
    int field_number;
    int occurrence;
    // Characters to replace, counted from the colon itself and including modifiers and
    // parentheses: ":(cust)" gives 7.
    size_t consumed;
    std::string value;
    bool rescan;
    // Relative to the colon; colon_expand_text adds the colon's index to report a position in the
    // text.
    int error_offset;
    int form; /* COLON_FORM_PLAIN, _PLUS or _EQUAL */
};

/* The value of a resolved reference without an explicit index: every
   occurrence with data, trimmed, cut to the substring, joined by blanks. */
void append_occurrence(std::string &value, const DATA_REF *ref, const PARSED_REF &p)
{
    char text[256];
    int n = dataref_copy_text(text, ref);
    if (n < 0)
        return;
    // sub_start counts from 1, and 0 means no substring. With start 3 and length 2 on "ABCDE",
    // from is 2, keep is first 3 and then cut to 2, so "CD" is appended.
    int from = p.sub_start > 1 ? p.sub_start - 1 : 0;
    if (from >= n)
        return;
    int keep = n - from;
    int limit = p.sub_length > 0 ? p.sub_length : 255;
    if (p.sub_start > 0 && keep > limit)
        keep = limit;
    if (keep <= 0)
        return;
    // Empty occurrences have already returned above, so gaps in an array do not leave doubled
    // blanks.
    if (!value.empty())
        value += ' ';
    value.append(text + from, static_cast<size_t>(keep));
}

int reference_value(ColonState &st, PARSED_REF &p, DATA_REF *ref)
{
    // An index can come from the reference itself or from a property's item index. In both cases
    // ref already stands on that occurrence, so it is appended without a loop.
    bool explicit_index = (p.sub_kind & PS_INDEX) || (p.prop_id && p.prop_index);
    if (explicit_index) {
        append_occurrence(st.value, ref, p);
        return 0;
    }
    FIELD_REC *e = dataref_element(ref);
    // A wrapped array is read as one running text, because joining its occurrences with blanks
    // would lose the way words continue from line to line.
    if (e && element_wrap(e) && e->widget->array_info) {
        // The product is formed in 64 bits so that it cannot overflow before the cap is applied;
        // the extra 1 leaves room for a terminator. Length 80 with 10 occurrences asks for 801
        // bytes.
        int64_t wanted = int64_t{ref->length} * widget_max_occurrences(e->widget) + 1;
        int size = wanted > VALUE_CAP ? VALUE_CAP : static_cast<int>(wanted);
        std::string whole(static_cast<size_t>(size), '\0');
        int n = dataref_scroll_read(ref, whole.data(), size, 0);
        if (n > 0)
            st.value.assign(whole.data(), static_cast<size_t>(n < size ? n : size));
        return 0;
    }
    auto null_colon = data_cells().null_field_colon_exp;
    // With the null_field_colon_exp setting on, the loop runs to the last possible occurrence
    // instead of the last one holding data.
    int count = null_colon && null_colon() ? dataref_max_occurs(ref) : dataref_num_occurs(ref);
    // A negative count means the reference kind cannot count its occurrences; the text already
    // held by ref is used then, bounded by its length because it may lack a terminator.
    if (count < 0) {
        if (ref->text)
            st.value.assign(ref->text, strnlen(ref->text, ref->length));
        return 0;
    }
    // An occurrence adds at most its length plus one blank, so this keeps the joined value within
    // VALUE_CAP. For length 255 the limit is 8388607 / 256 = 32767 occurrences.
    int cap = VALUE_CAP / (ref->length + 1);
    if (count > cap)
        count = cap;
    for (int k = 1; k <= count; ++k) {
        if (!dataref_set_occurrence(ref, k, DR_READ))
            break;
        append_occurrence(st.value, ref, p);
    }
    return 0;
}

/* One reference at a colon; 0 with st.consumed and st.value set, or an
   error with st.error_offset. */
int colon_ref_parse(PARSED_REF &p, const char *at, ColonState &st)
{
    const char *c = at + 1;
    int form = -1;
    bool parens = false;
    st.rescan = false;
    st.form = COLON_FORM_PLAIN;
    st.value.clear();
    // Modifiers may come in any order before the reference, but only one of "+" and "=" is
    // accepted: ":+=x" fails with offset 2. An opening parenthesis ends the modifiers.
    for (;;) {
        if (*c == '*') {
            st.rescan = true;
        } else if (*c == '+' || *c == '=') {
            if (form >= 0) {
                st.error_offset = static_cast<int>(c - at);
                return SM_FNUM;
            }
            form = *c == '+' ? 0 : 1;
        } else if (*c == '(') {
            parens = true;
            ++c;
            break;
        } else {
            break;
        }
        ++c;
    }
    // The text ended after the colon or its modifiers, so the error points at the colon.
    if (!*c) {
        st.error_offset = 0;
        return SM_FNUM;
    }
    auto parse = data_cells().ref_parse;
    if (!parse) {
        st.error_offset = 0;
        return SM_FNUM;
    }
    const char *cursor = c;
    const char *error_at = nullptr;
    // The last mode argument tells the reader how the reference ends. On success cursor stands on
    // the first character that does not belong to it.
    int rc = parse(&p, &cursor, st.field_number, st.occurrence, parens ? REF_PARENS : REF_BLANK_ENDS, &error_at);
    if (rc) {
        // An error position is used only when the reader set one at or after the colon; otherwise
        // the colon itself is reported.
        st.error_offset = error_at && error_at >= at ? static_cast<int>(error_at - at) : 0;
        return rc;
    }
    if (parens) {
        if (*cursor != ')') {
            st.error_offset = static_cast<int>(cursor - at);
            return SM_MISSPARENS;
        }
        ++cursor;
    }
    st.consumed = static_cast<size_t>(cursor - at);
    // The local form (-1, 0 or 1) is mapped to the COLON_FORM constants for the taker, while the
    // format hook below receives the raw 0 or 1.
    st.form = form < 0 ? COLON_FORM_PLAIN : form == 0 ? COLON_FORM_PLUS : COLON_FORM_EQUAL;
    // consumed is already set here, so the caller still removes the reference and puts an empty
    // value in its place.
    if (p.sub_start > 255) {
        /* A substring that starts past any field's end: nothing to insert. */
        return 0;
    }
    DATA_REF *ref = dataref_new();
    if (!ref)
        return SM_MALLOC;
    int answer = 0;
    if (!dataref_from_parsed(&p, ref, st.occurrence, DR_READ)) {
        st.error_offset = 0;
        answer = SM_FNUM;
    } else {
        try {
            answer = reference_value(st, p, ref);
        } catch (const std::bad_alloc &) {
            // Caught here rather than left to the caller, so that ref is still released below.
            answer = SM_MALLOC;
        }
    }
    dataref_release(ref, 1);
    if (answer || form < 0)
        return answer;
    dbi_hook_fn hook = dbi_hook();
    if (!hook)
        return 0;
    // The request starts out borrowing st.value. Keeping the original pointer and length beside it
    // lets the code see whether the hook supplied another value.
    COLON_FORMAT_REQ req{};
    req.value = st.value.c_str();
    req.value_length = static_cast<int>(st.value.size());
    req.original = req.value;
    req.original_length = req.value_length;
    req.parsed = &p;
    req.form = form;
    int rc2 = hook(DBI_COLON_FORMAT, 0, &req);
    if (rc2)
        return rc2;
    if (req.value != req.original || req.value_length != req.original_length) {
        // The hook's text is copied before it is freed and before st.value changes, since it may
        // point into either. A null pointer or a length of zero or less gives an empty value.
        std::string formatted(req.value ? req.value : "",
                              req.value && req.value_length > 0 ? static_cast<size_t>(req.value_length) : 0);
        if (req.must_free)
            sm_ffree(const_cast<char *>(req.value));
        st.value = std::move(formatted);
    }
    return 0;
}

// The terminator is not in this list, so a colon at the very end of the text is treated as a
// reference and fails with SM_FNUM.
bool exempt_after(char c) { return c == ' ' || c == '"' || c == '\'' || c == '`' || c == '{'; }

/* Set while colon_expand_each runs. */
const COLON_TAKE *value_take = nullptr;

/* colon_expand_quoted's taker: every value quoted, none rescanned. */
bool quote_taken(void *data, const char *, size_t, int, bool, std::string &value)
{
    (*static_cast<void (**)(std::string &)>(data))(value);
    return true;
}
} // namespace

void *fmalloc_zeroed(size_t size)
{
    // A failed allocation is passed on as null; the block is otherwise released with sm_ffree.
    void *block = sm_fmalloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

// size counts the terminator: size 4 copies "abcdef" as "abc". Size 0 must be refused first,
// because size - 1 would wrap around. The caller owns the copy.
char *string_dup_max(const char *text, size_t size)
{
    if (!text || size == 0)
        return nullptr;
    size_t n = strnlen(text, size - 1);
    auto *copy = static_cast<char *>(sm_fmalloc(n + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

// A return of 0 with *out null means that nothing changed and the caller should go on using text.
// When *out is set, it is a new sm_fmalloc block the caller must free. On errors *out stays null.
int colon_expand_text(char **out, const char *text, int field_number, int occurrence, int count, int start,
                      int *error_position)
{
    *out = nullptr;
    if (!text || !*text)
        return 0;
    if (count == -1 && !std::strchr(text, ':'))
        return 0;
    try {
        std::string s(text);
        bool changed = false;
        bool unlimited = count < 0;
        long remaining = count;
        long rescans = 0;
        // A signed index lets the scan step below 0 and end the loop.
        long i = static_cast<long>(s.size()) - 1;
        // start takes effect only together with a limited count, and only when it lies before the
        // last character.
        if (!unlimited && start >= 0 && start < i)
            i = start;
        ColonState st{field_number, occurrence, 0, {}, false, 0, COLON_FORM_PLAIN};
        while (i >= 0) {
            if (s[static_cast<size_t>(i)] != ':') {
                --i;
                continue;
            }
            // Escaped and exempt colons use up the count too; a "::" pair costs one.
            if (!unlimited) {
                if (remaining <= 0)
                    break;
                --remaining;
            }
            size_t at = static_cast<size_t>(i);
            // In "a::b" the scan meets index 2, removes index 1 and goes on at index 0, so the
            // colon that remains is not examined again.
            if (at > 0 && (s[at - 1] == ':' || s[at - 1] == '\\')) {
                s.erase(at - 1, 1);
                changed = true;
                i -= 2;
                continue;
            }
            if (exempt_after(s.c_str()[at + 1])) {
                --i;
                continue;
            }
            PARSED_REF p{};
            st.error_offset = 0;
            int rc = colon_ref_parse(p, s.c_str() + at, st);
            // The limit applies to the whole call, not to one reference, so that a value which
            // refers to itself through ":*" ends in an error instead of looping forever.
            if (rc == 0 && st.rescan && ++rescans > RESCAN_LIMIT)
                rc = SM_FNUM;
            if (rc) {
                // Text left of the scan is still unedited, so outside a rescanned value the
                // colon's index is the same as in the caller's text.
                if (error_position)
                    *error_position = static_cast<int>(at) + st.error_offset;
                return rc;
            }
            // The taker may change the value in place before it is inserted. Returning true
            // cancels the rescan.
            if (value_take && value_take->take(value_take->data, s.c_str(), at, st.form, st.rescan, st.value))
                st.rescan = false;
            s.replace(at, st.consumed, st.value);
            changed = true;
            // The scan restarts at the last character of the inserted value: 3 characters put in
            // at index 4 continue from index 6. From here on count no longer limits the pass.
            if (st.rescan) {
                unlimited = true;
                i = static_cast<long>(at + st.value.size()) - 1;
            } else {
                i = static_cast<long>(at) - 1;
            }
        }
        if (!changed)
            return 0;
        auto *result = static_cast<char *>(sm_fmalloc(s.size() + 1));
        if (!result)
            return SM_MALLOC;
        std::memcpy(result, s.c_str(), s.size() + 1);
        *out = result;
        return 0;
    } catch (const std::bad_alloc &) {
        return SM_MALLOC;
    }
}

int colon_expand(char **out, const char *text, int field_number, int occurrence, int count, int start)
{
    return colon_expand_text(out, text, field_number, occurrence, count, start, nullptr);
}

int colon_expand_each(char **out, const char *text, int field_number, int occurrence, int count, int start,
                      int *error_position, const COLON_TAKE *take)
{
    // The previous taker is restored rather than cleared, so an outer colon_expand_each gets its
    // own back when calls nest.
    auto previous = value_take;
    value_take = take;
    int rc = colon_expand_text(out, text, field_number, occurrence, count, start, error_position);
    value_take = previous;
    return rc;
}

int colon_expand_quoted(char **out, const char *text, int field_number, int occurrence,
                        void (*quote)(std::string &value))
{
    // The address of the function pointer is passed, because a function pointer itself does not
    // portably convert to void *. Both locals live until the call returns.
    COLON_TAKE take{quote_taken, &quote};
    return colon_expand_each(out, text, field_number, occurrence, -1, 0, nullptr, &take);
}
