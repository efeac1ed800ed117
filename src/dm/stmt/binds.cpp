/*
 * binds.cpp - bind variables: the markers of a declared statement, their
 * rewriting into the engine's marker syntax, the values of EXECUTE USING
 * and their hand-over to the driver.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "binary.h"
#include "stmthandlers.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/model/wrap.h"

namespace {
// Longer marker names are cut to this many characters when they are stored in the bind.
constexpr size_t BIND_NAME_MAX = 31;
/* Before-image items: none, the row's image, the image of a deleted row. */
enum { BI_NONE = 0, BI_ROW = 1, BI_DELETED = 2 };
// Digits stop being added once the index has reached this value, so a long run of digits ends at
// 9999999 at the most and cannot overflow an int.
constexpr int BI_INDEX_MAX = 1000000;
// Result codes of value parsing: a reference that does not resolve, a value held as bytes where
// text is needed, and a quoted literal without its closing quote.
enum { SM_NONAME = 32878, SM_MISMATCH = 32894, SM_QUOTE = 32896 };
/* Flags of a bind that outlive its values: OUT, and the driver's mark of an
 * array parameter. */
constexpr int BIND_KEPT_FLAGS = DM_BIND_OUTPUT | DM_BIND_ARRAY;
enum { DM_TYPE_BLOB = 21 };
/* Field types whose text goes to the driver as it is: character texts,
 * type 19, and the binary and date forms that have their own paths. */
enum { DM_FTYPE_TEXT19 = 19 };
enum { BLOB_OP_SET = 2 };

// For these two kinds value.ref points to a DM_BINARY_VAR or a DM_BLOB_BINDING, not to a name, so
// it must not be cast to a string.
bool holds_bytes(const DM_BIND *b) { return b->value.kind == DM_DEST_BINARY_VAR || b->value.kind == DM_DEST_BLOB; }

// The cast to unsigned char is needed because isalpha and isalnum are undefined for negative
// values. A digit may continue a name but not start one.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }

// Returns a bind that is not yet linked to a cursor, or null with nothing left allocated when one
// of the three allocations fails. Once linked, it is released by dm_bind_list_free.
DM_BIND *dm_bind_create(const std::string &var_name, const std::string &marker_name, int offset)
{
    auto *b = static_cast<DM_BIND *>(sm_fmalloc(sizeof(DM_BIND)));
    if (!b)
        return nullptr;
    std::memset(b, 0, sizeof *b);
    b->type = DM_COL_CHAR;
    b->marker_offset = offset;
    // Kind 0 is used for a variable named by value.ref, so the zeros of memset alone would not say
    // that the bind has no value.
    b->value.kind = DM_DEST_NONE;
    b->var_name = sm_strdup(var_name.c_str());
    b->marker_name = sm_strdup(marker_name.c_str());
    if (!b->var_name || !b->marker_name) {
        sm_ffree(b->var_name);
        sm_ffree(b->marker_name);
        sm_ffree(b);
        return nullptr;
    }
    return b;
}

// Brings the bind back to its state before a value was given. The names, the marker offset and the
// kept type flags stay, so the same declared statement can be given new values.
void bind_value_free(DM_BIND *b)
{
    // Only a buffer the bind allocated itself, as data_set marks it, may be freed here.
    if (b->owns_data)
        sm_ffree(b->data);
    b->data = nullptr;
    b->owns_data = 0;
    b->length = 0;
    sm_ffree(b->literal);
    b->literal = nullptr;
    b->numeric = 0;
    b->value.kind = DM_DEST_NONE;
    // For a variable, value.ref is the same pointer as literal, so it must be cleared together
    // with it or it would dangle.
    b->value.ref = nullptr;
    b->occurrence = 0;
    b->assigned = 0;
    b->array_count = 0;
    b->type = DM_COL_CHAR | (b->type & BIND_KEPT_FLAGS);
}

// The test of c comes first because strchr also finds the terminator, which would make a zero byte
// count as a quote.
bool is_quote(const DM_ENGINE *e, char c) { return c && e->quote_chars && std::strchr(e->quote_chars, c); }

// Tells whether the word behind a marker declares an output parameter. It reads through a copy of
// the pointer and leaves the word in the statement text.
bool dm_bind_out_word(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *q = p;
    const char *word = dm_keyword_read(&q, nullptr);
    return std::strcmp(word, "OUT") == 0 || std::strcmp(word, "OUTPUT") == 0;
}

/* The before-image of a field occurrence kept by the transaction manager;
 * empty when nobody keeps them or there is none. */
std::string dm_before_image_text(const std::string &name, int occurrence, int kind)
{
    // The lookup is an optional hook. Its text is copied into the string at once, so callers keep
    // no pointer into the image store.
    auto lookup = dm_cells().before_image;
    const char *text = lookup ? lookup(name.c_str(), 0, occurrence, kind) : nullptr;
    return text ? text : "";
}

/* The whole text of a word-wrapped field; false for any other. */
bool wrapped_text(const std::string &name, std::string *out)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, 1, DR_READ))
        return false;
    bool wrapped = dm_ref_wrapped(&ref);
    if (wrapped) {
        int length = dataref_scroll_length(&ref);
        // The buffer is one byte larger than the scroll length, so even an empty text gives a
        // valid one-byte buffer to read into.
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        int n = dataref_scroll_read(&ref, text.data(), static_cast<int>(text.size()), 0);
        out->assign(text.data(), static_cast<size_t>(n > 0 ? n : 0));
    }
    dataref_release(&ref, 0);
    return wrapped;
}

/* The text of one value: a literal, a before-image (bi_kind 1 or 2), or a
 * variable's occurrences joined (a word-wrapped field's whole text). */
int value_text(const DM_BIND *b, std::string *out, int bi_kind = BI_NONE)
{
    if (b->value.kind == DM_DEST_NONE) {
        *out = b->literal ? b->literal : "";
        return 0;
    }
    if (holds_bytes(b))
        return SM_MISMATCH;
    std::string name = static_cast<const char *>(b->value.ref);
    if (bi_kind != BI_NONE) {
        int occurrence = b->occurrence;
        // For an image, occurrence 0 is passed on as 0 only for a word-wrapped field. A plain
        // field with one occurrence uses 1, and a plain array of, say, 3 occurrences is refused
        // with DM_NOTSUPPORTED.
        if (occurrence == 0) {
            /* index 0 asks for every occurrence: only a word-wrapped
             * array keeps its image as one text */
            DATA_REF ref{};
            if (!dm_var_resolve(&ref, name, 1, DR_READ))
                return SM_NONAME;
            bool wrapped = dm_ref_wrapped(&ref);
            int count = dataref_max_occurs(&ref);
            dataref_release(&ref, 0);
            if (!wrapped && count > 1)
                return DM_NOTSUPPORTED;
            if (!wrapped)
                occurrence = 1;
        }
        *out = dm_before_image_text(name, occurrence, bi_kind);
        return 0;
    }
    // Occurrence 0 stands for the whole field, so the loop runs from 1 to the occurrence count; an
    // explicit occurrence 3 gives first = last = 3.
    int first = b->occurrence ? b->occurrence : 1;
    int last = b->occurrence ? b->occurrence : dm_var_occurrences(name);
    out->clear();
    if (!b->occurrence && wrapped_text(name, out))
        return 0;
    for (int occ = first; occ <= last; ++occ) {
        DATA_REF ref{};
        if (!dm_var_resolve(&ref, name, occ, DR_READ))
            return SM_NONAME;
        char buffer[256];
        int n = dataref_copy_text(buffer, &ref);
        dataref_release(&ref, 0);
        std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        // Trailing blanks go and empty occurrences are skipped, so no double separators arise: the
        // occurrences "ab  ", "" and "c" give "ab c".
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.empty())
            continue;
        if (!out->empty())
            *out += ' ';
        *out += text;
    }
    return 0;
}
} // namespace

// Returns how many characters the quoted string at text takes, including both quotes, or the
// length up to the terminator when it is not closed. With a backslash as escape, 'a\'b' gives 6;
// with escape 0 the scan stops at the second quote and gives 4.
size_t dm_quoted_skip(const char *text, char escape)
{
    char quote = text[0];
    size_t i = 1;
    while (text[i] && text[i] != quote) {
        // An escape equal to the quote is not handled here: a doubled quote ends one string and
        // the caller meets the next one directly behind it, which skips the same text.
        if (escape && text[i] == escape && escape != quote && text[i + 1])
            ++i;
        ++i;
    }
    return text[i] ? i + 1 : i;
}

// Each bind is unlinked before it is freed, so the cursor's list never points to released memory.
void dm_bind_list_free(DM_CURSOR *cursor)
{
    while (DM_BIND *b = cursor->binds) {
        cursor->binds = b->next;
        bind_value_free(b);
        sm_ffree(b->var_name);
        sm_ffree(b->marker_name);
        sm_ffree(b);
    }
    cursor->bind_count = 0;
}

// Keeps the list of markers and drops only their values. assign refuses a bind that still has its
// assigned mark, so this has to run before the same cursor can take values through EXECUTE USING
// again.
void dm_bind_values_reset(DM_CURSOR *cursor)
{
    for (DM_BIND *b = cursor->binds; b; b = b->next)
        bind_value_free(b);
}

// Builds the cursor's bind list anew and rewrites text in place, in one pass from left to right.
// Quoted strings are stepped over, so a marker character inside them stays as it is. The binds are
// appended in the order of their markers, which positional values and the driver's argument
// numbers rely on.
int dm_bind_markers_scan(std::string &text)
{
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e->cur_cursor;
    dm_bind_list_free(cursor);
    DM_CONNECTION *c = cursor->conn;
    // A limit set on the connection goes before the engine's, and 0 in both means that names are
    // not shortened.
    int name_max = c && c->bind_name_max ? c->bind_name_max : e->bind_name_max;
    // When the engine's quote_char is itself a quote, quotes are escaped by doubling and no
    // separate escape character applies.
    char escape = is_quote(e, e->quote_char) ? 0 : e->quote_char;
    // tail points to the link to be filled next, so appending needs no special case for the first
    // bind.
    DM_BIND **tail = &cursor->binds;
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        char ch = text[i];
        if (is_quote(e, ch)) {
            i += dm_quoted_skip(text.c_str() + i, escape);
            continue;
        }
        bool colon = ch == ':';
        bool own = ch == e->bind_marker && !colon;
        if (colon) {
            char before = i ? text[i - 1] : ' ';
            char after = i + 1 < text.size() ? text[i + 1] : '\0';
            // A colon is ordinary text when it follows a letter, digit, underscore or quote, or
            // when no name character comes next, as in "a:b" or ":=". A colon at the very end of
            // the text is let through and then fails below for want of a name.
            if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '"' || before == '\'' ||
                !(name_char(after) || after == '\0')) {
                ++i;
                continue;
            }
        }
        if (!colon && !own) {
            ++i;
            continue;
        }
        size_t start = i + 1, end = start;
        while (end < text.size() && name_char(text[end]))
            ++end;
        std::string name = text.substr(start, end - start);
        // A colon marker needs a name on every engine; the engine's own marker may stand alone
        // when the engine binds by position.
        bool needs_name = colon || e->named_binds;
        if (needs_name && (name.empty() || !name_start(name[0])))
            return DM_BAD_ARGS;
        if (name.size() > BIND_NAME_MAX)
            name.resize(BIND_NAME_MAX);
        std::string marker = name;
        text[i] = e->bind_marker;
        if (!e->named_binds) {
            // The name is blanked out rather than removed, so the length of the text stays the
            // same: with '?' as the marker, ":id" becomes "?  ".
            text.replace(start, end - start, end - start, ' ');
            marker.clear();
        } else if (name_max > 0 && static_cast<int>(end - start) > name_max) {
            /* The new name goes into the text as a whole, padded with
             * blanks to the old name's length when it is shorter. */
            char zz[16];
            // The number counts the markers before this one, so each replacement name is distinct.
            // With a limit of 18, a name of 20 characters at the third marker becomes "zz_2" and
            // 16 blanks.
            std::snprintf(zz, sizeof zz, "zz_%d", count);
            marker = zz;
            std::string put = marker;
            if (put.size() < end - start)
                put.append(end - start - put.size(), ' ');
            text.replace(start, end - start, put);
            end = start + put.size();
        }
        DM_BIND *b = dm_bind_create(name, marker, static_cast<int>(i));
        if (!b) {
            // The binds made so far are dropped as well, so the cursor is not left with part of
            // its markers.
            dm_bind_list_free(cursor);
            return DM_SM_MALLOC;
        }
        // Must look behind end, which has been moved if the replacement name was longer than the
        // old one.
        if (dm_bind_out_word(text.c_str() + end))
            b->type |= DM_BIND_OUTPUT;
        *tail = b;
        tail = &b->next;
        ++count;
        i = end;
    }
    cursor->bind_count = count;
    return 0;
}

namespace {
/* dm_using_name: "name =" at the cursor. */
bool dm_using_name(const char **cursor, std::string *name)
{
    // The caller's cursor moves only when the whole "name =" is found. On false the same text is
    // still there to be parsed as a positional value.
    const char *p = *cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *start = p;
    if (!name_start(*p))
        return false;
    while (name_char(*p))
        ++p;
    std::string n(start, static_cast<size_t>(p - start));
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '=')
        return false;
    *name = n;
    *cursor = p + 1;
    return true;
}

/* "@bi(reference)[n]" or "[-n]" after its "@bi(": the reference, the index
 * and the kind, or DM_BAD_ARGS for any other form. */
int before_image_parse(const char **cursor, std::string *ref, int *index, int *kind)
{
    const char *p = *cursor;
    const char *start = p;
    while (*p && *p != ')')
        ++p;
    // Both a missing closing parenthesis and an empty reference are refused.
    if (*p != ')' || p == start)
        return DM_BAD_ARGS;
    ref->assign(start, static_cast<size_t>(p - start));
    if (*++p != '[')
        return DM_BAD_ARGS;
    ++p;
    bool deleted = *p == '-';
    if (deleted)
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return DM_BAD_ARGS;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits beyond the limit are still consumed, so the check for the closing bracket sees
        // the right character.
        if (n < BI_INDEX_MAX)
            n = n * 10 + (*p - '0');
        ++p;
    }
    if (*p != ']')
        return DM_BAD_ARGS;
    *index = n;
    *kind = deleted ? BI_DELETED : BI_ROW;
    *cursor = p + 1;
    return 0;
}

bool before_image_start(const char *p) { return std::strncmp(p, "@bi(", 4) == 0 || std::strncmp(p, "@BI(", 4) == 0; }

/* One item: a quoted literal, a number, a before-image or a variable
 * reference; *bi_kind tells a before-image item. */
int dm_using_item_parse(const char **cursor, DM_BIND *b, int *bi_kind)
{
    // The caller's cursor is moved only on success. A text stored in b->literal belongs to the
    // bind from then on, or to the caller's temporary item in value_parse.
    const char *p = *cursor;
    *bi_kind = BI_NONE;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (before_image_start(p)) {
        p += 4;
        std::string ref;
        int index = 0;
        int rc = before_image_parse(&p, &ref, &index, bi_kind);
        if (rc)
            return rc;
        /* the index names an image, not an occurrence the field has now */
        DATA_REF probe{};
        // Occurrence 1 is resolved only to prove that the field exists; the index itself is kept
        // in b->occurrence for the image lookup.
        if (!dm_var_resolve(&probe, ref, 1, DR_READ))
            return SM_NONAME;
        dataref_release(&probe, 0);
        b->literal = sm_strdup(ref.c_str());
        if (!b->literal)
            return DM_SM_MALLOC;
        b->value.kind = 0;
        // The literal holds the variable's name here, not its value, and value.ref shares that
        // memory. value_text reads the value later through this name.
        b->value.ref = b->literal;
        b->occurrence = index;
        *cursor = p;
        return 0;
    }
    if (*p == '\'' || *p == '"' || *p == '`') {
        char quote = *p++;
        std::string text;
        while (*p && *p != quote) {
            // A backslash takes the next character as it is, so 'it\'s' yields it's. This holds
            // whatever quoting the engine uses.
            if (*p == '\\' && p[1])
                ++p;
            text += *p++;
        }
        if (!*p)
            return SM_QUOTE;
        b->literal = sm_strdup(text.c_str());
        b->numeric = 0;
        *cursor = p + 1;
        return b->literal ? 0 : DM_SM_MALLOC;
    }
    // A number ends at a blank, a comma, a tab or ##. Another character outside digits, signs and
    // the point fails with DM_BIND_VAR, so "1e5" is refused. numeric becomes 2 with a decimal
    // point and 1 without, which later selects the literal type.
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-') {
        std::string text;
        bool point = false;
        while (*p && *p != ' ' && *p != ',' && *p != '\t') {
            if (*p == '#' && p[1] == '#')
                break;
            if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.'))
                return DM_BIND_VAR;
            point = point || *p == '.';
            text += *p++;
        }
        b->literal = sm_strdup(text.c_str());
        b->numeric = point ? 2 : 1;
        *cursor = p;
        return b->literal ? 0 : DM_SM_MALLOC;
    }
    const char *start = p;
    while (*p && *p != ',' && *p != ' ' && *p != '\t' && !(*p == '#' && p[1] == '#'))
        ++p;
    std::string ref(start, static_cast<size_t>(p - start));
    int occurrence = 0;
    size_t open = ref.find('[');
    // "items[3]" is split into the name "items" and occurrence 3. Without an index the occurrence
    // stays 0, which value_text takes as all occurrences joined.
    if (open != std::string::npos && ref.back() == ']') {
        occurrence = std::atoi(ref.c_str() + open + 1);
        ref.resize(open);
    }
    // Binary variables are looked up first, then blob bindings, then fields, so a binary variable
    // hides a field of the same name.
    if (DM_BINARY_VAR *var = dm_bin_find(ref.c_str())) {
        b->value.kind = DM_DEST_BINARY_VAR;
        b->value.ref = var;
        b->occurrence = occurrence;
        *cursor = p;
        return 0;
    }
    if (DM_BLOB_BINDING *blob = dm_blob_find(ref.c_str())) {
        b->value.kind = DM_DEST_BLOB;
        b->value.ref = blob;
        b->occurrence = occurrence;
        *cursor = p;
        return 0;
    }
    DATA_REF probe{};
    if (ref.empty() || !dm_var_resolve(&probe, ref, occurrence ? occurrence : 1, DR_READ))
        return SM_NONAME;
    dataref_release(&probe, 0);
    b->literal = sm_strdup(ref.c_str());
    if (!b->literal)
        return DM_SM_MALLOC;
    b->value.kind = 0;
    b->value.ref = b->literal;
    b->occurrence = occurrence;
    *cursor = p;
    return 0;
}

/* A value: one item or items joined by ##; *bi_kind tells a single
 * before-image item. */
int value_parse(const char **cursor, DM_BIND *b, int *bi_kind)
{
    int rc = dm_using_item_parse(cursor, b, bi_kind);
    if (rc)
        return rc;
    const char *p = *cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    // A single item is left as it was parsed, so that a variable can still give its field type to
    // the bind. Only joined items are turned into text here.
    if (!(p[0] == '#' && p[1] == '#'))
        return 0;
    std::string joined;
    // The first item's text must be read before its bind is overwritten below, and bi_kind is
    // cleared because the joined result is no longer an image. Binary variables and blobs cannot
    // be joined: value_text returns SM_MISMATCH for them.
    rc = value_text(b, &joined, *bi_kind);
    *bi_kind = BI_NONE;
    if (rc)
        return rc;
    while (p[0] == '#' && p[1] == '#') {
        p += 2;
        DM_BIND item{};
        item.value.kind = DM_DEST_NONE;
        int item_bi = BI_NONE;
        rc = dm_using_item_parse(&p, &item, &item_bi);
        std::string text;
        if (rc == 0)
            rc = value_text(&item, &text, item_bi);
        // The temporary item owns nothing but its literal, which is freed on success and failure
        // alike.
        sm_ffree(item.literal);
        if (rc)
            return rc;
        joined += text;
        while (*p == ' ' || *p == '\t')
            ++p;
    }
    // The bind now holds a plain character literal: 'a' ## 12 becomes "a12" with numeric 0, even
    // though one part was a number. value.ref is cleared because it may have pointed to the
    // literal just freed.
    sm_ffree(b->literal);
    b->literal = sm_strdup(joined.c_str());
    b->value.kind = DM_DEST_NONE;
    b->value.ref = nullptr;
    b->numeric = 0;
    b->occurrence = 0;
    *cursor = p;
    return b->literal ? 0 : DM_SM_MALLOC;
}

/* The bind's own copy of the bytes, length bytes handed on (a terminator
 * is kept behind them). */
int data_set(DM_BIND *b, const std::string &bytes, size_t length)
{
    // An earlier b->data is not freed here, so the bind must come in without one, as after
    // bind_value_free. One byte more than bytes.size() is allocated, and callers count it when
    // they give value_request the allocated size.
    b->data = sm_fmalloc(bytes.size() + 1);
    if (!b->data)
        return DM_SM_MALLOC;
    std::memcpy(b->data, bytes.data(), bytes.size());
    static_cast<char *>(b->data)[bytes.size()] = '\0';
    b->owns_data = 1;
    b->length = static_cast<int>(length);
    return 0;
}

/* Request 43: the driver may raise the length; the buffer (allocated
 * bytes) grows with it. */
int value_request(DM_BIND *b, size_t allocated)
{
    int rc = dm_driver_request_arg(DM_REQ_BIND_VALUE, b);
    if (rc)
        return rc;
    // The old buffer is replaced by a zero-filled one with the old bytes in front. With 5 bytes
    // allocated and a length raised to 12, the last 7 bytes are zero. A length within the
    // allocation leaves the buffer alone.
    if (b->length > static_cast<int>(allocated)) {
        void *bigger = sm_fmalloc(static_cast<size_t>(b->length));
        if (!bigger)
            return DM_SM_MALLOC;
        std::memset(bigger, 0, static_cast<size_t>(b->length));
        std::memcpy(bigger, b->data, allocated);
        sm_ffree(b->data);
        b->data = bigger;
    }
    return 0;
}

/* Bytes placed behind the engine's binary header, then converted by the
 * driver (request 53) unless the value is null. */
int binary_value(DM_BIND *b, const unsigned char *bytes, size_t n, bool null)
{
    DM_ENGINE *e = dm_current();
    // The header is zero bytes in front of the value: with len_adjust 2 and 3 bytes of data, the
    // length handed on is 5. A len_adjust of 0 or less adds none.
    std::string data(e->len_adjust > 0 ? static_cast<size_t>(e->len_adjust) : 0, '\0');
    if (n)
        data.append(reinterpret_cast<const char *>(bytes), n);
    b->type = (b->type & BIND_KEPT_FLAGS) | DM_TYPE_BINARY | (null ? DM_BIND_NULL : 0);
    int rc = data_set(b, data, data.size());
    if (!rc)
        rc = value_request(b, data.size() + 1);
    if (rc || null)
        return rc;
    int length = b->length;
    rc = dm_driver_convert(b->data, &length, DM_REQ_BINARY_BIND);
    if (!rc)
        b->length = length;
    return rc;
}

int binary_var_value(DM_BIND *b)
{
    auto *var = static_cast<DM_BINARY_VAR *>(b->value.ref);
    void *block = dm_bin_occur(var, b->occurrence ? b->occurrence : 1, 0);
    // An occurrence that has no block is bound as null. Unlike text values, a missing index means
    // occurrence 1 here, not all occurrences.
    if (!block)
        return binary_value(b, nullptr, 0, true);
    // The stored length is held between 0 and the variable's declared length before it is used as
    // a byte count.
    int n = std::clamp(dm_bin_block_length(block), 0, var->length);
    return binary_value(b, dm_bin_block_data(block), static_cast<size_t>(n), false);
}

/* A blob binding is selected with its occurrence for the driver, which
 * then takes the value over with request 75. */
int blob_value(DM_BIND *b)
{
    auto *blob = static_cast<DM_BLOB_BINDING *>(b->value.ref);
    int occ = b->occurrence ? b->occurrence : 1;
    b->type = (b->type & BIND_KEPT_FLAGS) | DM_TYPE_BLOB;
    // The order matters: the blob is selected first, then its occurrence is created, then made
    // current. The last call must give back the occurrence asked for, or the value is refused.
    if (dm_blob_select(BLOB_OP_SET, blob->name) < 0 || dm_blob_occur_create(occ) != 0 ||
        dm_blob_occur_index(BLOB_OP_SET, occ) != occ)
        return DM_BIND_VAR;
    return dm_driver_request_arg(DM_REQ_BINARY_BIND_VALUE, b);
}

// Two hex digits make one byte, so "0AFF" is sent as 2 bytes through binary_value. A null value is
// bound without looking at its text.
int hex_value(DM_BIND *b, const std::string &text, bool null)
{
    if (null)
        return binary_value(b, nullptr, 0, true);
    if (!dm_hex_valid(text.c_str()))
        return DM_BIND_VAR;
    std::string bytes(text.size() / 2, '\0');
    size_t n = dm_hex_to_bytes(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size(), text.c_str());
    return binary_value(b, reinterpret_cast<const unsigned char *>(bytes.data()), n, false);
}

/* An output parameter of a procedure-binding cursor: a buffer the driver
 * can fill, one field length (plus a terminator) per occurrence sent; all
 * occurrences, each in its own slot, when the driver made the bind an
 * array parameter. */
int output_value(DM_BIND *b, const std::string &text, int field_length, int wrapped_occurrences)
{
    std::string name = static_cast<const char *>(b->value.ref);
    // A field of length 10 gets 11 bytes, so a full value still has a terminator behind it.
    size_t unit = static_cast<size_t>(field_length > 0 ? field_length : 0) + 1;
    std::string data;
    if (wrapped_occurrences > 0) {
        /* room for the whole text of every line */
        unit = static_cast<size_t>(field_length > 0 ? field_length : 0) * static_cast<size_t>(wrapped_occurrences) + 1;
        data.assign(unit, '\0');
        data.replace(0, std::min(text.size(), unit - 1), text, 0, std::min(text.size(), unit - 1));
    } else if (b->type & DM_BIND_ARRAY) {
        int first = b->occurrence ? b->occurrence : 1;
        int last = b->occurrence ? b->occurrence : dm_var_occurrences(name);
        // Each slot has the same size whatever the length of its text, so occurrence n of a whole
        // array starts at (n - 1) * unit. Three occurrences of length 10 give 33 bytes and an
        // array_count of 3. An occurrence that does not resolve keeps its slot, filled with zeros.
        for (int occ = first; occ <= last; ++occ) {
            std::string slot(unit, '\0');
            DATA_REF ref{};
            if (dm_var_resolve(&ref, name, occ, DR_READ)) {
                char buffer[256];
                int n = dataref_copy_text(buffer, &ref);
                dataref_release(&ref, 0);
                while (n > 0 && buffer[n - 1] == ' ')
                    --n;
                slot.replace(0, std::min(static_cast<size_t>(n > 0 ? n : 0), unit - 1), buffer,
                             std::min(static_cast<size_t>(n > 0 ? n : 0), unit - 1));
            }
            data += slot;
        }
        b->array_count = last - first + 1;
    } else {
        data.assign(unit, '\0');
        data.replace(0, std::min(text.size(), unit - 1), text, 0, std::min(text.size(), unit - 1));
    }
    // The length covers the whole buffer and not just the current text, since it tells how much
    // room there is for the returned value.
    int rc = data_set(b, data, data.size());
    return rc ? rc : value_request(b, data.size() + 1);
}

// Turns the parsed value into what the driver gets: sets the type, the data buffer and the length.
// Binary variables and blobs take their own paths, variables take their type from the field, and
// literals from their numeric mark.
int dm_bind_value_prepare(DM_BIND *b, int bi_kind)
{
    if (b->value.kind == DM_DEST_BINARY_VAR)
        return binary_var_value(b);
    if (b->value.kind == DM_DEST_BLOB)
        return blob_value(b);
    DM_ENGINE *e = dm_current();
    std::string text;
    int rc = value_text(b, &text, bi_kind);
    if (rc)
        return rc;
    std::string date_format;
    if (b->value.kind != DM_DEST_NONE) {
        DATA_REF ref{};
        // The index of a before-image does not name a present occurrence, so the field's type,
        // length and format are read from occurrence 1. The same goes for a value that joins all
        // occurrences.
        int occurrence = bi_kind == BI_NONE && b->occurrence ? b->occurrence : 1;
        int field_type = 0, field_length = 0, wrapped_occurrences = 0;
        bool null = false;
        AMOUNT amount{};
        bool amounted = false;
        if (dm_var_resolve(&ref, static_cast<const char *>(b->value.ref), occurrence, DR_READ)) {
            field_type = dataref_ftype(&ref, nullptr, nullptr) & DM_COL_TYPE_MASK;
            field_length = ref.length;
            if (dm_ref_wrapped(&ref))
                wrapped_occurrences = dataref_max_occurs(&ref);
            // Null is judged only for an explicit occurrence; without one the value is the joined
            // text of the field.
            null = b->occurrence && dataref_is_null(&ref);
            if (bi_kind != BI_NONE) {
                /* a before-image is null when it reads as the field's null text */
                const char *null_text = dataref_null_text(&ref);
                null = null_text && text == null_text;
            }
            date_format = dm_field_date_format(&ref);
            amounted = dataref_amount(&ref, &amount);
            dataref_release(&ref, 0);
            // The type is rebuilt from the field while the OUT and array flags stay. A field type
            // of 0 becomes DM_COL_CHAR.
            b->type = (b->type & BIND_KEPT_FLAGS) | (field_type ? field_type : int{DM_COL_CHAR});
            if (null)
                b->type |= DM_BIND_NULL;
        }
        DM_CURSOR *cursor = e->cur_cursor;
        // Output parameters leave here before any hex, number or date conversion, so their buffer
        // holds the field's text as it reads.
        if ((b->type & DM_BIND_OUTPUT) && cursor && (cursor->flags & DM_CUR_PROC_BINDING))
            return output_value(b, text, field_length, wrapped_occurrences);
        if (field_type == DM_FTYPE_HEX)
            return hex_value(b, text, null);
        int type = b->type & DM_COL_TYPE_MASK;
        bool plain = type == DM_COL_CHAR || type == DM_FTYPE_TEXT19 || type == DM_COL_BINARY ||
                     type == DM_COL_DATE || type == DM_TYPE_BLOB;
        if (!plain && !(b->type & DM_BIND_NULL)) {
            /* the engine wants the number, not the field's currency form */
            std::string digits = text;
            // The conversion works in place on a C string, so the terminator must be part of the
            // buffer. c_str() then cuts the text at the new end, which may be shorter.
            digits.push_back('\0');
            amount_text_to_number(digits.data(), amounted ? &amount : nullptr, static_cast<int>(digits.size()));
            text = digits.c_str();
        }
        bool numeric = type >= 3 && type <= 12;
        // With the convert_empty setting on, an empty text for a numeric type is sent as "0".
        if (numeric && text.empty() && dm_core().convert_empty)
            text = "0";
        if ((b->type & DM_COL_TYPE_MASK) == DM_COL_DATE && !(b->type & DM_BIND_NULL)) {
            /* the engine's bind form of the date, its length as the driver
             * gave it */
            std::string form;
            rc = dm_value_date_literal(date_format.c_str(), text, DM_REQ_DATE_BIND, &form);
            if (rc)
                return rc;
            // A date is finished here without request 43, and its length leaves the terminator
            // out, unlike the text path at the end. A null date does not come this way.
            return data_set(b, form, form.size());
        }
    } else {
        // The braces turn the constants into plain ints, so that the arms of the conditional share
        // one type.
        int kind = b->numeric == 2 ? int{DM_TYPE_DEC_LITERAL} : b->numeric == 1 ? int{DM_TYPE_INT_LITERAL} : int{DM_COL_CHAR};
        b->type = (b->type & BIND_KEPT_FLAGS) | kind;
    }
    // Text is handed on with its terminator counted: "abc" has length 4.
    size_t size = text.size() + 1;
    rc = data_set(b, text, size);
    return rc ? rc : value_request(b, size);
}

// Hands the prepared binds to the driver in marker order, with arg_index counting from 1. It runs
// as a pass of its own after all values are prepared, so an error in a later value stops the
// statement before any bind is sent.
int binds_send(DM_CURSOR *cursor)
{
    DM_ENGINE *e = dm_current();
    int n = 0;
    for (DM_BIND *b = cursor->binds; b; b = b->next) {
        ++n;
        if (!b->assigned)
            return DM_BIND_VAR;
        e->arg_index = n;
        int rc = dm_driver_request_arg(DM_REQ_BIND, b);
        if (rc)
            return rc;
    }
    return 0;
}

// Parses the USING list, prepares each value as it is read and sends the binds once the count
// fits. Values already prepared are left in place on an error; dm_execute_using clears them.
int assign(const char *text)
{
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e->cur_cursor;
    const char *p = text;
    int form = 0; /* 1 named, 2 positional */
    int given = 0;
    DM_BIND *next_positional = cursor->binds;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string name;
        bool named = dm_using_name(&p, &name);
        // The first value fixes the form for the whole list; mixing named and positional values
        // fails with DM_BIND_VAR.
        if (form && form != (named ? 1 : 2))
            return DM_BIND_VAR;
        form = named ? 1 : 2;
        DM_BIND *b = nullptr;
        int number = 0;
        if (named) {
            int i = 0;
            for (DM_BIND *k = cursor->binds; k; k = k->next) {
                ++i;
                // The first marker of that name is taken, so giving the same name twice meets a
                // bind already assigned and is refused. Markers of an engine without named binds
                // have an empty name and match no "name =" at all.
                if (k->marker_name && name == k->marker_name) {
                    b = k;
                    number = i;
                    break;
                }
            }
        } else {
            b = next_positional;
            number = given + 1;
            if (b)
                next_positional = b->next;
        }
        // In the positional form, a null b means that more values were given than there are
        // markers.
        if (!b || b->assigned)
            return DM_BIND_VAR;
        // Set before the value is prepared, because preparing already makes driver requests for
        // this bind.
        e->arg_index = number;
        int bi_kind = BI_NONE;
        int rc = value_parse(&p, b, &bi_kind);
        if (rc == 0)
            rc = dm_bind_value_prepare(b, bi_kind);
        if (rc)
            return rc;
        b->assigned = 1;
        ++given;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == ',')
            ++p;
        else if (*p)
            return DM_BIND_VAR;
    }
    // Too few values end up here: two values for three markers give DM_BIND_COUNT, and nothing has
    // been sent with DM_REQ_BIND.
    if (given != cursor->bind_count)
        return DM_BIND_COUNT;
    return binds_send(cursor);
}
} // namespace

// The length travels both ways in arg_int: the current length goes in, and the driver's new one
// comes back. A negative result is taken as 0, and on failure *length is left unchanged.
int dm_driver_convert(void *data, int *length, int request)
{
    DM_ENGINE *e = dm_current();
    e->arg_int = *length;
    int rc = dm_driver_request_arg(request, data);
    if (rc == 0)
        *length = e->arg_int > 0 ? e->arg_int : 0;
    return rc;
}

int dm_execute_using(const char *text)
{
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e->cur_cursor;
    // Without a USING text a statement that has markers is refused, unless the cursor is flagged
    // as having more results to deliver.
    if (!text || !*text) {
        if (cursor->binds && !(cursor->flags & DM_CUR_MORE_RESULTS))
            return DM_BIND_COUNT;
        return 0;
    }
    int rc = assign(text);
    // On failure all values are dropped, also those already prepared, so that the next attempt
    // starts with unassigned binds.
    if (rc)
        dm_bind_values_reset(cursor);
    return rc;
}

// Gives values by position from an array instead of a USING text. Only literal and numeric of each
// entry are used, and the literal is copied, so the array stays the caller's. A null literal is
// sent as an empty text.
int dm_execute_values(const DM_BIND *values, int count)
{
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e->cur_cursor;
    // Checked before any bind is touched, so a wrong count leaves the cursor's values as they
    // were.
    if (count != cursor->bind_count)
        return DM_BIND_COUNT;
    if (count == 0)
        return 0;
    int i = 0;
    for (DM_BIND *b = cursor->binds; b && i < count; b = b->next, ++i) {
        e->arg_index = i + 1;
        b->value.kind = DM_DEST_NONE;
        b->value.ref = nullptr;
        b->occurrence = 0;
        b->numeric = values[i].numeric;
        b->literal = sm_strdup(values[i].literal ? values[i].literal : "");
        int rc = b->literal ? dm_bind_value_prepare(b, BI_NONE) : int{DM_SM_MALLOC};
        if (rc) {
            dm_bind_values_reset(cursor);
            return rc;
        }
        b->assigned = 1;
    }
    int rc = binds_send(cursor);
    if (rc)
        dm_bind_values_reset(cursor);
    return rc;
}

// Sets whether empty texts of numeric fields are bound as "0" and returns the former setting, so
// that a caller can restore it. It takes effect for values prepared afterwards.
extern "C" int dm_convert_empty(int on)
{
    int previous = dm_core().convert_empty;
    dm_core().convert_empty = on;
    return previous;
}
