/*
 * edits.cpp - edit lists: item lookup, colon expansion of the expandable
 * types, and the rebuild of a list by splicing and merging.
 */
#include "korv/model/edits.h"

#include <cstring>
#include <new>
#include <vector>

#include "korv/model.h"
#include "korv/model/colon.h"
#include "korv/model/objects.h"
#include "korv/foundation/smmem.h"

namespace {
// Items are length-prefixed byte records: byte 0 holds the item's whole length, byte 1 its type,
// byte 2 either an index or the start of the payload, and a zero length byte ends the list.
// Lookups walk the list in the chain's EXT_EDITS block and pass a hit through edit_text_expand, so
// an answer may point into the list or into the shared scratch buffer. Changes gather the wanted
// bytes, build a new block and install it in place of the old one, so item pointers must not be
// kept across a change. This array is the answer for a chain without a list and must stay zero.
edit_item empty_list[1] = {0};

/* Types that come back colon-expanded, and the payload byte (counted from
   1) where the expandable text starts. */
int expand_from(int type)
{
    switch (type) {
    case 2: case 3: case 18: case 25: case 36: case 88: return 1;
    case 83: case 84: case 85: case 86: return 2;
    case 87: return 3;
    case 14: return 11;
    default: return 0;
    }
}

// A negative index accepts any item of the type; otherwise byte 2 is read as the index. The type
// must already be cut to one byte, or it can never equal the stored one.
bool indexed_match(const edit_item *item, int type, int index)
{
    return item[1] == type && (index < 0 || item[2] == index);
}
} // namespace

// Answers the shared empty list rather than null, so callers can start their loop without a test.
// That array serves every chain without edits and must not be written through.
edit_item *edits_list_find(EXT_BLOCK **chain)
{
    EXT_BLOCK *b = chain ? ext_block_find(*chain, EXT_EDITS) : nullptr;
    return b ? ext_payload(b) : empty_list;
}

// The sum counts the terminator too: items of 4 and 6 bytes give 11, and an empty list gives 1.
size_t edits_list_size(const edit_item *items)
{
    size_t n = 0;
    while (items[n])
        n += items[n];
    return n + 1;
}

// Answers 0 once a zero length byte turns up within the first n bytes, and -1 if an item is
// malformed or the bytes run out first. Bytes after the terminator are not looked at.
int edits_list_validate(const edit_item *items, size_t n)
{
    size_t pos = 0;
    while (pos < n) {
        size_t len = items[pos];
        if (len == 0)
            return 0;
        // An item needs its length and type bytes and must leave room for a terminator behind it.
        // With n = 10 and pos = 4, a length of 5 passes and 6 is refused.
        if (len < 2 || len >= n - pos)
            return -1;
        pos += len;
    }
    return -1;
}

// The stored item stays as it is: a successful expansion goes into a copy in the scratch buffer,
// which lasts only until the next user of that buffer. A type that is not expandable, a payload
// too short or a failed expansion gives back the item itself.
edit_item *edit_text_expand(edit_item *item, int header, int *offset)
{
    int o = expand_from(item[1]);
    if (offset)
        *offset = header;
    if (o == 0)
        return item;
    // The payload byte counts from 1, so type 14 with a header of 2 expands from offset 2 + 11 - 1
    // = 12. The bytes before that are copied unchanged.
    int p = header + o - 1;
    int length = item[0];
    /* the payload stays where the caller reads it: at the header */
    if (p >= length)
        return item;
    // The item's length is one byte, at most 255, and p is at least the header, so the tail and
    // its added zero fit.
    char text[256];
    std::memcpy(text, item + p, static_cast<size_t>(length - p));
    text[length - p] = 0;
    char *expanded = nullptr;
    if (colon_expand(&expanded, text, 0, 0, -1, 0) != 0 || !expanded) {
        sm_ffree(expanded);
        return item;
    }
    auto *copy = reinterpret_cast<edit_item *>(scratch_buffer());
    std::memcpy(copy, item, static_cast<size_t>(p));
    // Keeps the new length within the length byte: with p = 2 the room is 252, the text is cut to
    // 251 bytes, and the item with its closing zero is 254 long.
    size_t room = 254 - static_cast<size_t>(p);
    size_t n = std::strlen(expanded);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(copy + p, expanded, n);
    sm_ffree(expanded);
    copy[p + n] = 0;
    copy[0] = static_cast<edit_item>(p + n + 1);
    return copy;
}

// Answers the whole item, header included, with the payload taken to start at byte 2. Only the
// first item of the type is seen.
edit_item *edit_items_find(edit_item *items, int type)
{
    type &= 0xFF;
    for (edit_item *it = items; *it; it += *it)
        if (it[1] == type)
            return edit_text_expand(it, 2, nullptr);
    return nullptr;
}

edit_item *edit_find(EXT_BLOCK **chain, int type)
{
    return edit_items_find(edits_list_find(chain), type);
}

// Unlike edit_find, the answer points at the payload, past the header. An n below 1 means the
// first match, and out_length is left untouched when nothing matches.
edit_item *edit_find_nth_index(EXT_BLOCK **chain, int type, int index, int n, int *out_length)
{
    type &= 0xFF;
    // A given index means that byte 2 is the index, which pushes the payload to byte 3.
    int header = index >= 0 ? 3 : 2;
    int seen = 0;
    for (edit_item *it = edits_list_find(chain); *it; it += *it) {
        // The short circuit makes seen count matching items only.
        if (!indexed_match(it, type, index) || ++seen < (n < 1 ? 1 : n))
            continue;
        if (out_length)
            *out_length = it[0] - header;
        int offset = header;
        edit_item *found = edit_text_expand(it, header, &offset);
        return found + offset;
    }
    return nullptr;
}

// With no index given, the payload is taken from byte 2, so an item's index byte would count as
// its first payload byte.
edit_item *edit_find_len(EXT_BLOCK **chain, int type, int *out_length)
{
    return edit_find_nth_index(chain, type, -1, 0, out_length);
}

edit_item *edit_find_index(EXT_BLOCK **chain, int type, int index, int *out_length)
{
    return edit_find_nth_index(chain, type, index, 0, out_length);
}

edit_item *edit_find_nth(EXT_BLOCK **chain, int type, int n, int *out_length)
{
    return edit_find_nth_index(chain, type, -1, n, out_length);
}

int edit_count(EXT_BLOCK **chain, int type, int index)
{
    type &= 0xFF;
    int count = 0;
    for (edit_item *it = edits_list_find(chain); *it; it += *it)
        if (indexed_match(it, type, index))
            ++count;
    return count;
}

// The answer is a position among the matching items, counted from 1 and usable as n in
// edit_find_nth, or 0 if all are blank. Payloads "A", "" and " " give 1.
int edit_last_nonblank(EXT_BLOCK **chain, int type, int index)
{
    type &= 0xFF;
    int header = index >= 0 ? 3 : 2;
    std::vector<edit_item *> items;
    for (edit_item *it = edits_list_find(chain); *it; it += *it)
        if (indexed_match(it, type, index))
            items.push_back(it);
    for (size_t n = items.size(); n > 0; --n) {
        edit_item *it = items[n - 1];
        // Zero bytes and spaces both count as blank, and the header is left out of the test.
        for (int i = it[0] - 1; i >= header; --i)
            if (it[i] != 0 && it[i] != ' ')
                return static_cast<int>(n);
    }
    return 0;
}

// The name is read as a C string from the payload, so the item has to carry its own closing zero.
const char *obj_name(void *object)
{
    if (!object)
        return nullptr;
    edit_item *it = edit_find(obj_ext_chain(object), NAMED);
    return it ? reinterpret_cast<const char *>(it + 2) : nullptr;
}

void edit_block_install(EXT_BLOCK **chain, EXT_BLOCK *block)
{
    // Loops so that a chain holding several edit blocks ends with the new one alone, or with none
    // when block is null.
    while (ext_block_find(*chain, EXT_EDITS))
        ext_block_unlink(chain, EXT_EDITS, 1);
    if (block)
        ext_block_push(chain, block);
}

/* Makes a block of the given items (terminator added), or answers -1.
   An empty sequence removes the list. */
static int install_items(EXT_BLOCK **chain, const std::vector<edit_item> &items, bool warn)
{
    if (items.empty()) {
        edit_block_install(chain, nullptr);
        return 0;
    }
    size_t size = EXT_HEAD + items.size() + 1;
    EXT_BLOCK *b = static_cast<EXT_BLOCK *>(warn ? malloc_or_warn(size) : sm_fmalloc(size));
    // Failure is answered before the chain is touched, so the old list stays in force.
    if (!b)
        return -1;
    std::memset(static_cast<void *>(b), 0, EXT_HEAD);
    b->tag = EXT_EDITS;
    std::memcpy(ext_payload(b), items.data(), items.size());
    ext_payload(b)[items.size()] = 0;
    edit_block_install(chain, b);
    return 0;
}

// Removes every match when n is 0 or less, else only the nth, and puts the new item where the
// first removed one stood. A null item of length 0 only deletes. The item is copied before the old
// block is unlinked, so it may point into the current list.
int edit_list_splice(EXT_BLOCK **chain, int type, int index, int n, const edit_item *item,
                     size_t item_length)
{
    type &= 0xFF;
    try {
        std::vector<edit_item> kept;
        long removed_at = -1, point = -1;
        bool met = false, frozen = false, prev_is_type = false, prev_wanted = false;
        int match_no = 0;
        for (edit_item *it = edits_list_find(chain); *it; it += *it) {
            bool is_type = it[1] == type;
            bool wanted = is_type && (index < 0 || it[2] == index);
            long here = static_cast<long>(kept.size());
            if (!frozen) {
                // While no place is settled, point follows the end of each run of this type. Once
                // a wanted item has been met, the end of its run is final. With two 4-byte items
                // of type 5 before one of type 9, putting type 5 with n = 3 removes nothing and
                // inserts at byte 8, before the 9.
                if (prev_is_type && !is_type) {
                    point = here;
                    frozen = met;
                } else if (index >= 0 && met && prev_wanted && is_type && !wanted) {
                    point = here;
                    frozen = true;
                }
            }
            if (wanted)
                met = true;
            prev_is_type = is_type;
            prev_wanted = wanted;
            // The match counter moves only when n is positive, as the left side settles the other
            // case.
            bool matches = wanted && (n <= 0 || ++match_no == n);
            if (matches) {
                if (removed_at < 0)
                    removed_at = here;
                continue;
            }
            kept.insert(kept.end(), it, it + *it);
        }
        // Covers a type with no closed run and a wanted run that lasts to the end of the list;
        // both append.
        if (point < 0 || (met && !frozen))
            point = static_cast<long>(kept.size());
        long at = removed_at >= 0 ? removed_at : point;
        kept.insert(kept.begin() + at, item, item + item_length);
        return install_items(chain, kept, true);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// A null payload deletes the matching items. A length of 0 means a C string, stored with its zero,
// so an empty string still makes an item with a one-byte payload.
int edit_put_item(EXT_BLOCK **chain, int type, int index, int n, const void *payload, size_t length)
{
    if (!payload)
        return edit_list_splice(chain, type, index, n, nullptr, 0);
    if (length == 0)
        length = std::strlen(static_cast<const char *>(payload)) + 1;
    size_t header = index >= 0 ? 3 : 2;
    // The length byte limits the item to 255, which leaves 253 payload bytes without an index and
    // 252 with one.
    if (header + length > 255)
        return -2;
    edit_item item[255];
    item[0] = static_cast<edit_item>(header + length);
    item[1] = static_cast<edit_item>(type & 0xFF);
    if (index >= 0)
        item[2] = static_cast<edit_item>(index);
    std::memcpy(item + header, payload, length);
    return edit_list_splice(chain, type, index, n, item, header + length);
}

// All items of the type give way to this single one, as no index and no n narrow the match.
int edit_put(EXT_BLOCK **chain, int type, const void *payload, size_t length)
{
    return edit_put_item(chain, type, -1, 0, payload, length);
}

int edit_put_indexed(EXT_BLOCK **chain, int type, int index, const void *payload, size_t length)
{
    return edit_put_item(chain, type, index, 0, payload, length);
}

// An n beyond the number of matches removes nothing and adds the item behind the existing run.
int edit_put_nth(EXT_BLOCK **chain, int type, int n, const void *payload, size_t length)
{
    return edit_put_item(chain, type, -1, n, payload, length);
}

int edit_put_text(EXT_BLOCK **chain, int type, const char *text)
{
    return edit_put_item(chain, type, -1, 0, text, 0);
}

// Null items only delete. The new run takes the place of the first removed item, or goes to the
// end if there was none.
int edit_replace_indexed(EXT_BLOCK **chain, int type, int index, const edit_item *items)
{
    type &= 0xFF;
    try {
        std::vector<edit_item> kept;
        long removed_at = -1;
        for (edit_item *it = edits_list_find(chain); *it; it += *it) {
            if (indexed_match(it, type, index)) {
                if (removed_at < 0)
                    removed_at = static_cast<long>(kept.size());
                continue;
            }
            kept.insert(kept.end(), it, it + *it);
        }
        const edit_item *run = items;
        // Only the leading run is taken; a matching item behind a different one is ignored.
        while (items && *run && indexed_match(run, type, index))
            run += *run;
        long at = removed_at >= 0 ? removed_at : static_cast<long>(kept.size());
        if (items)
            kept.insert(kept.begin() + at, items, run);
        return install_items(chain, kept, true);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Drops the old items of all the types involved, then appends the new runs at the end of the list,
// so the merged types lose their former place.
int edit_list_merge(EXT_BLOCK **chain, int type, const edit_item *items, int type2,
                    const edit_item *more_items)
{
    type &= 0xFF;
    type2 &= 0xFF;
    int type3 = type == QPLTEXT ? QPLCMDS : type;
    try {
        std::vector<edit_item> kept;
        for (edit_item *it = edits_list_find(chain); *it; it += *it)
            if (it[1] != type && it[1] != type2 && it[1] != type3)
                kept.insert(kept.end(), it, it + *it);
        if (items) {
            const edit_item *run = items;
            // For QPLTEXT this run takes that type alone; its companion types have to come through
            // more_items.
            while (*run && (run[1] == type || (type != QPLTEXT && run[1] == type2)))
                run += *run;
            kept.insert(kept.end(), items, run);
        }
        if (more_items) {
            const edit_item *run = more_items;
            while (*run && (run[1] == type || run[1] == type2 || run[1] == type3))
                run += *run;
            kept.insert(kept.end(), more_items, run);
        }
        return install_items(chain, kept, true);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Types that are replaced as a pair. A type without a partner answers itself, which makes the
// second type of the merge harmless.
static int pair_partner(int type)
{
    switch (type) {
    case RANGEL: return RANGEH;
    case RANGEH: return RANGEL;
    case HELPSCR: return HARDHLP;
    case HARDHLP: return HELPSCR;
    case ITEMSCR: return HARDITM;
    case HARDITM: return ITEMSCR;
    case SDATETIME: return UDATETIME;
    case UDATETIME: return SDATETIME;
    case QPLTEXT: return 53;
    default: return type;
    }
}

int edit_replace(EXT_BLOCK **chain, int type, const edit_item *items)
{
    type &= 0xFF;
    const edit_item *more = nullptr;
    // The merge takes QPLTEXT from items and its companions from more, so the input is split at
    // the first item of another type. With two QPLTEXT items and one QPLCMDS, more points at the
    // third.
    if (type == QPLTEXT && items) {
        more = items;
        while (*more && more[1] == QPLTEXT)
            more += *more;
    }
    return edit_list_merge(chain, type, items, pair_partner(type), more);
}

// A length of 0 asks for the list to be measured; a given length must include the terminator. One
// byte is a terminator alone and removes the list.
int edit_list_set(EXT_BLOCK **chain, const edit_item *items, size_t length)
{
    if (!items)
        length = 0;
    else if (length == 0)
        length = edits_list_size(items);
    if (length <= 1) {
        edit_block_install(chain, nullptr);
        return 0;
    }
    EXT_BLOCK *b = ext_block_new(EXT_EDITS, EXT_HEAD + length);
    if (!b)
        return -1;
    // The copy comes before the install, so items may be the chain's own current list.
    std::memcpy(ext_payload(b), items, length);
    edit_block_install(chain, b);
    return 0;
}

// Removes the whole list, not just part of it.
void edit_list_trim(EXT_BLOCK **chain) { edit_block_install(chain, nullptr); }

// Answers the offset of the first nonblank at or after the ACCEL position, -1 for missing
// arguments or when only blanks follow, and -2 when the widget has no ACCEL item.
int field_text_start(FIELD_REC *element, const char *text)
{
    if (!element || !text)
        return -1;
    WIDGET_REC *w = element->widget;
    edit_item *accel = edit_find(&w->h.extensions, ACCEL);
    if (!accel)
        return -2;
    int length = widget_data_length(w);
    int start = 0;
    // Widget types 4 and 5 count the position from their first nonblank. For the text "  AB C" and
    // a stored 2, the search starts at 4, skips the blank there and answers 5.
    if (w->widget_type == 4 || w->widget_type == 5)
        while (start < length && text[start] == ' ')
            ++start;
    int i = start + (accel[0] > 2 ? accel[2] : 0);
    for (; i < length; ++i)
        if (text[i] != ' ')
            return i;
    return -1;
}

int field_pad_char(FIELD_REC *element)
{
    edit_item *pwd = element ? edit_find(&element->widget->h.extensions, PWDCHAR) : nullptr;
    // An item with no payload byte counts like a missing one and gives a blank.
    return pwd && pwd[0] > 2 ? pwd[2] : ' ';
}
