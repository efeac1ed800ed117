/*
 * volib8.cpp - the version-8 driver's open, create and close, and the load
 * of the map and directory into the cache with its checks and repairs.
 * Every count, slot and length read from the file is checked against the
 * unit it lies in; a damaged library is error 4.
 *
 * Version-8 library file (big-endian; units on 16-byte boundaries):
 *   offset   size  meaning
 *   0        12    file header: version 0x074F, kind 6, extra word 0x02xx
 *   12       36    library record: long header (type 100, length 36),
 *                  16 data bytes, 8 zero bytes
 *   48       ...   allocation units back to back up to the trailer
 *   trailer  6     end record FF 00 00 06 00 00; the file ends there
 * Library record data (at its data position):
 *   0   4  serial, raised by every commit        4   4  map unit's offset
 *   8   2  map entry size (4)                    10  2  file-info size (82)
 *   12  4  flags (bit 0: file-info records carry a member serial)
 * Every unit opens with a 12-byte long record header: type, 0, 0, 0,
 * count 0, length (header included), 0 0. Unit types and what follows:
 *   1 map        4 trailer offset; per slot 4: unit start | type (low 4
 *                bits), 0 for an empty slot
 *   2 directory  2 used count; 82-byte file-info records
 *   3 text       the configuration-management text
 *   4 member     2 name length, 1 slack (0-15), the name, the data, slack
 *   5 free       anything
 * File-info record (82 bytes; name length 0 is an empty slot):
 *   0   2   name length           2   32  name, first 32 bytes, 0-padded
 *   34  1   kind (254 plain data, 255 nothing written yet)
 *   35  1   flags (bit 1 update in progress, bits 2-3 reservations)
 *   36  2   map slot of the data  38  4   data size
 *   42  12  created: user 8, time 4       54  12  modified: user, time
 *   66  12  reserved: user, time          78  4   member serial
 * Checks on load: the data area starts on a multiple of 16; the map and
 * the directory are each one unit of their type; units follow each other
 * without gap or overlap up to the trailer; every slot, count, name
 * length and data size lies inside the unit that holds it.
 */
#include <cstring>

#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volib8.h"
#include "volib8int.h"

namespace {
// Reads a version-8 library into memory, repairs what an interrupted write left behind, and
// creates, opens and closes such libraries. volib8_open reads no further than the file header; the
// first lib8_sync reads the library record and calls load when its serial has moved. load then
// fills the cache in a fixed order, each stage leaning on the one before: units from the map,
// entries from the directory, sorting, member checks, version pairing. Under a write lock the
// entry repairs go to disk as well, otherwise cache_only_repairs is set and the next reading of
// the library record loads everything again.
const char K_UNIT[] = "volib8";

int32_t get32(const unsigned char *b, int at) { return be_get32(b, at); }
// The mask keeps lengths, counts and slots in 0..65535, so a stored 0x8000 or more cannot turn
// into a negative index.
int get16(const unsigned char *b, int at) { return be_get16(b, at) & 0xFFFF; }

// Orders units by file offset. Two units with equal starts compare as 0 and end up side by side,
// where load_map finds a gap of zero and rejects them.
int compare_start(const void *a, const void *b)
{
    const auto *x = static_cast<const ALLOC_UNIT *>(a);
    const auto *y = static_cast<const ALLOC_UNIT *>(b);
    return x->start < y->start ? -1 : x->start > y->start ? 1 : 0;
}

void free_unit_ptr(void *p, void *) { sm_ffree(p); }

// Decodes a 12-byte user and time pair. A user name that fills its whole field has no terminator
// in the file, so one is added here.
void get_block(const unsigned char *b, int at, LIB_USER_BLOCK *block)
{
    std::memset(block, 0, sizeof *block);
    std::memcpy(block->user, b + at, LIB_USER_MAX);
    block->user[LIB_USER_MAX] = '\0';
    block->time = static_cast<uint32_t>(get32(b, at + 8));
}

// Resizes a vector of pointers and clears every slot. The loaders fill only the occupied slots, so
// an empty one has to read as null.
int pointer_slots(SMVECTOR *v, size_t n)
{
    if (smvector_resize(v, n) != 0)
        return -1;
    for (size_t i = 0; i < n; ++i)
        *static_cast<void **>(smvector_at(v, i)) = nullptr;
    return 0;
}

// Reads the library record and tells through changed whether the cache has to be rebuilt. When it
// reports no change, none of the fields in l have been touched.
int read_library_record(LIB8 *l, bool *changed)
{
    unsigned char h[UNIT_HEADER], d[LIBREC_DATA];
    if (lib8_read_at(l, LIBREC_AT, h, UNIT_HEADER) != 0)
        return -1;
    int32_t length = get32(h, 6);
    // The upper limit on length also keeps the sum for data_start below well inside 32 bits.
    if (h[0] != LIBREC_TYPE || h[2] != 0 || h[3] != 0 || length < UNIT_HEADER + LIBREC_DATA || length > 0x10000)
        return L8FAIL(l, LIBE_FORMAT);
    if (lib8_read_at(l, LIBREC_AT + UNIT_HEADER, d, LIBREC_DATA) != 0)
        return -1;
    uint32_t serial = static_cast<uint32_t>(get32(d, 0));
    // The cache is kept only if one is loaded (map->size above 0), the serial is the same, and no
    // repair lives in memory alone. In that last case the load must run again, so that a caller
    // who now holds the write lock gets the repairs onto disk.
    if (l->map->size > 0 && serial == l->serial && !l->cache_only_repairs) {
        *changed = false;
        return 0;
    }
    *changed = true;
    l->serial = serial;
    l->map_position = get32(d, 4);
    l->map_esize = get16(d, 8);
    l->info_esize = get16(d, 10);
    l->lib_flags = static_cast<uint32_t>(get32(d, 12));
    l->data_position = LIBREC_AT + UNIT_HEADER;
    l->data_start = LIBREC_AT + length;
    // The data area must lie on the 16-byte grid because map words keep the unit type in the low
    // four bits of the start. With the usual record length of 36 it starts at 12 + 36 = 48.
    if (l->data_start % 16 != 0 || l->map_esize != MAP_ENTRY_SIZE || l->info_esize != INFO_SIZE)
        return L8FAIL(l, LIBE_FORMAT);
    return 0;
}

// Turns the map's words into ALLOC_UNITs, held in two vectors: l->map by slot number, and
// l->units, which owns them, by file position. Expects an emptied cache, as lib8_drop_cache leaves
// it.
int load_map(LIB8 *l)
{
    unsigned char h[MAP_HEAD];
    int32_t at = l->map_position;
    if (at < l->data_start || at % 16 != 0)
        return L8FAIL(l, LIBE_FORMAT);
    if (lib8_read_at(l, at, h, MAP_HEAD) != 0)
        return -1;
    int32_t length = get32(h, 6);
    l->trailer = get32(h, UNIT_HEADER);
    // The end of the map is added up in 64 bits, since both terms come from the file. The last
    // test leaves room for the end record's offset behind the trailer in 32 bits.
    if (h[0] != UNIT_MAP || h[2] != 0 || h[3] != 0 || length < MAP_HEAD || length % 16 != 0 ||
        (length - MAP_HEAD) / 4 > MAX_SLOTS || l->trailer % 16 != 0 || int64_t{at} + length > l->trailer ||
        l->trailer > INT32_MAX - 16)
        return L8FAIL(l, LIBE_FORMAT);
    // A map unit of 272 bytes has a 16-byte head, which leaves (272 - 16) / 4 = 64 slots.
    int slots = (length - MAP_HEAD) / l->map_esize;
    auto *words = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(slots) * 4 + 1));
    if (!words)
        return L8FAIL(l, LIBE_NOMEM);
    int r = slots > 0 ? lib8_read_at(l, at + MAP_HEAD, words, slots * 4) : 0;
    if (r == 0 && pointer_slots(l->map, static_cast<size_t>(slots)) != 0)
        r = L8FAIL(l, LIBE_NOMEM);
    int maps = 0;
    for (int i = 0; r == 0 && i < slots; ++i) {
        uint32_t w = static_cast<uint32_t>(get32(words, i * 4));
        if (w == 0)
            continue;
        // A word of 2529 splits into type 1 and start 2528. A start of 0x80000000 or more becomes
        // negative in the cast and fails the test against data_start.
        int type = static_cast<int>(w & 15);
        int32_t start = static_cast<int32_t>(w & ~uint32_t{15});
        if (type < UNIT_MAP || type > UNIT_FREE || start < l->data_start || start >= l->trailer) {
            r = L8FAIL(l, LIBE_FORMAT);
            break;
        }
        // Only one map is allowed, and it must be the very unit being read. There may also be no
        // more than one directory and one text unit.
        if ((type == UNIT_MAP && (++maps > 1 || start != at)) || (type == UNIT_DIR && l->dir_slot != LIB_NO_SLOT) ||
            (type == UNIT_TEXT && l->text_slot != LIB_NO_SLOT)) {
            r = L8FAIL(l, LIBE_FORMAT);
            break;
        }
        // The length stays 0 for now: it follows from the next unit's start, which is known only
        // after sorting.
        ALLOC_UNIT *u = lib8_unit_new(l, type, start, 0);
        if (!u || smvector_insert_ptr(l->units, u, l->units->size) != 0) {
            sm_ffree(u);
            r = L8FAIL(l, LIBE_NOMEM);
            break;
        }
        u->slot = i;
        *static_cast<ALLOC_UNIT **>(smvector_at(l->map, static_cast<size_t>(i))) = u;
        if (type == UNIT_MAP)
            l->map_slot = i;
        else if (type == UNIT_DIR)
            l->dir_slot = i;
        else if (type == UNIT_TEXT) {
            l->text_slot = i;
            if ((l->format & 0xFF) != 0 && !(l->base.options & LIBO_VERSION_WARNED))
                l->base.flags |= LIBF_CM_ACTIVE;
        }
    }
    sm_ffree(words);
    if (r != 0)
        return -1;
    // The text unit is optional, the other two are not. This also guarantees that l->units is not
    // empty when its first element is read below.
    if (l->map_slot == LIB_NO_SLOT || l->dir_slot == LIB_NO_SLOT)
        return L8FAIL(l, LIBE_FORMAT);
    // Slot numbers are not disturbed by the sort, since l->map is a separate vector pointing to
    // the same units.
    smvector_sort(l->units, compare_start);
    size_t n = l->units->size;
    if (unit_at(l, 0)->start != l->data_start)
        return L8FAIL(l, LIBE_FORMAT);
    // Each unit reaches to the start of the next, the last one to the trailer, so gaps and
    // overlaps cannot arise. In a new library the starts 48 and 2528 with trailer 2800 give
    // lengths of 2480 and 272.
    for (size_t i = 0; i < n; ++i) {
        ALLOC_UNIT *u = unit_at(l, i);
        int32_t next = i + 1 < n ? unit_at(l, i + 1)->start : l->trailer;
        if (next <= u->start) /* two units at one start */
            return L8FAIL(l, LIBE_FORMAT);
        u->length = next - u->start;
    }
    // The length in the map's own header must agree with the room the neighbouring units leave it.
    if (live_at(l, l->map_slot)->length != length)
        return L8FAIL(l, LIBE_FORMAT);
    return 0;
}

// Builds an entry from one 82-byte record; the caller owns it. Sets cut when a name is longer than
// the 32 bytes the record holds, and leaves it alone otherwise. Returns null with the error
// recorded on failure.
LIB_ENTRY *decode_entry(LIB8 *l, const unsigned char *b, bool *cut)
{
    auto *e = static_cast<LIB_ENTRY *>(sm_fmalloc(sizeof(LIB_ENTRY)));
    char *name = static_cast<char *>(sm_fmalloc(33));
    if (!e || !name) {
        sm_ffree(e);
        sm_ffree(name);
        L8FAIL(l, LIBE_NOMEM);
        return nullptr;
    }
    std::memset(e, 0, sizeof *e);
    int nl = get16(b, 0);
    // A name of 40 bytes gives stored = 32 while name_length stays 40; the rest of the name has to
    // come from the member unit.
    int stored = nl < 32 ? nl : 32;
    std::memcpy(name, b + 2, static_cast<size_t>(stored));
    name[stored] = '\0';
    e->name = name;
    e->name_length = nl;
    e->kind = b[34];
    // Bit 0 of the stored byte is not taken over. Whether the entry holds its full name is decided
    // further down from the name length.
    e->flags = b[35] & ~1u;
    e->map_slot = get16(b, 36);
    e->size = get32(b, 38);
    get_block(b, 42, &e->created);
    get_block(b, 54, &e->modified);
    get_block(b, 66, &e->reserved);
    e->serial = (l->lib_flags & 1) ? static_cast<uint32_t>(get32(b, 78)) : 0;
    e->pending_slot = LIB_NO_SLOT;
    if (nl <= 32)
        e->flags |= LIBE_F_FULL_NAME;
    else
        *cut = true;
    // A zero byte inside the name makes strlen stop early: a length of 10 with a zero at index 4
    // gives 4, and the record is refused. Names are compared as C strings later, so they must not
    // be cut this way.
    if (static_cast<int>(std::strlen(name)) != stored || e->size < 0) {
        volib_entry_free(e);
        L8FAIL(l, LIBE_FORMAT);
        return nullptr;
    }
    return e;
}

// Creates the entries and ties each to its data unit in both directions, through u->entry and
// e->map_slot. Data sizes are not compared with the units here; check_members does that.
int load_directory(LIB8 *l, bool write_locked, bool *cut, bool *wrote)
{
    ALLOC_UNIT *d = lib8_dir_unit(l);
    unsigned char h[DIR_HEAD];
    if (lib8_read_at(l, d->start, h, DIR_HEAD) != 0)
        return -1;
    // The length in the directory's header must equal the one load_map worked out from the starts
    // of the units.
    if (h[0] != UNIT_DIR || get32(h, 6) != d->length || d->length < DIR_HEAD)
        return L8FAIL(l, LIBE_FORMAT);
    // A directory unit of 2480 bytes gives (2480 - 14) / 82 = 30 records. l->dir gets a slot for
    // each of them, also for those beyond the used count.
    int capacity = (d->length - DIR_HEAD) / l->info_esize;
    int used = get16(h, UNIT_HEADER);
    if (used > capacity)
        return L8FAIL(l, LIBE_FORMAT);
    if (pointer_slots(l->dir, static_cast<size_t>(capacity)) != 0)
        return L8FAIL(l, LIBE_NOMEM);
    size_t bytes = static_cast<size_t>(used) * INFO_SIZE;
    auto *records = static_cast<unsigned char *>(sm_fmalloc(bytes + 1));
    if (!records)
        return L8FAIL(l, LIBE_NOMEM);
    int r = used > 0 ? lib8_read_at(l, d->start + DIR_HEAD, records, static_cast<int32_t>(bytes)) : 0;
    for (int i = 0; r == 0 && i < used; ++i) {
        const unsigned char *b = records + static_cast<size_t>(i) * INFO_SIZE;
        // An empty record leaves a null in l->dir, so the slot numbers of the others still match
        // their positions on disk.
        if (get16(b, 0) == 0)
            continue;
        LIB_ENTRY *e = decode_entry(l, b, cut);
        if (!e) {
            r = -1;
            break;
        }
        if (e->map_slot >= static_cast<int>(l->map->size)) {
            volib_entry_free(e);
            r = L8FAIL(l, LIBE_FORMAT);
            break;
        }
        ALLOC_UNIT *u = live_at(l, e->map_slot);
        if (!u || u->type == UNIT_FREE) {
            /* Its data unit is gone: the member never finished. */
            volib_entry_free(e);
            // Zeroing the record sets its name length to 0, which marks the slot as empty. It is
            // done only under the write lock; a reader just leaves the entry out of its cache.
            if (write_locked) {
                r = lib8_zero_at(l, d->start + DIR_HEAD + i * INFO_SIZE, INFO_SIZE);
                *wrote = true;
            } else {
                l->cache_only_repairs = true;
            }
            continue;
        }
        // A unit that already has an entry is claimed by two records, which is damage and not an
        // unfinished write.
        if (u->type != UNIT_MEMBER || u->entry) {
            volib_entry_free(e);
            r = L8FAIL(l, LIBE_FORMAT);
            break;
        }
        u->entry = e;
        e->dir_slot = i;
        *static_cast<LIB_ENTRY **>(smvector_at(l->dir, static_cast<size_t>(i))) = e;
        if (smvector_insert_ptr(l->base.directory, e, l->base.directory->size) != 0)
            r = L8FAIL(l, LIBE_NOMEM);
    }
    sm_ffree(records);
    return r;
}

/* Entries sharing their first 32 bytes sort by their full names. */
int sort_directory(LIB8 *l, bool cut)
{
    // Names with the same first 32 bytes become neighbours here, so the loop below has to compare
    // adjacent entries only.
    smvector_sort(l->base.directory, volib_entry_compare);
    if (!cut)
        return 0;
    bool loaded = false;
    SMVECTOR *v = l->base.directory;
    for (size_t i = 0; i + 1 < v->size; ++i) {
        auto *a = static_cast<LIB_ENTRY *>(smvector_ptr_at(v, i));
        auto *b = static_cast<LIB_ENTRY *>(smvector_ptr_at(v, i + 1));
        // Both names must be longer than 32 bytes. A name of exactly 32 is held whole and needs no
        // reading from the member unit.
        if (a->name_length > 32 && b->name_length > 32 && std::strncmp(a->name, b->name, 32) == 0) {
            if (lib8_entry_name(&l->base, a) != 0 || lib8_entry_name(&l->base, b) != 0)
                return -1;
            loaded = true;
        }
    }
    // Once full names have replaced shortened ones the order within such a group may be wrong, so
    // the whole directory is sorted again.
    if (loaded)
        smvector_sort(v, volib_entry_compare);
    return 0;
}

/* Removes an entry at load: its unit freed, its slot emptied (on disk only
 * under a write lock). */
int drop_entry(LIB8 *l, LIB_ENTRY *e, bool write_locked, bool *wrote)
{
    ALLOC_UNIT *u = live_at(l, e->map_slot);
    // The unit is freed only if it still belongs to this entry.
    if (u && u->entry == e)
        lib8_free_unit(l, u);
    int r = 0;
    if (write_locked) {
        // The slot on disk is emptied before lib8_remove_entry frees e, because dir_slot is read
        // from it. The entry leaves the cache even if that write fails; the failure is returned.
        r = lib8_write_empty_info(l, e->dir_slot);
        *wrote = true;
    } else {
        l->cache_only_repairs = true;
    }
    lib8_remove_entry(l, e);
    return r;
}

// Brings every member unit and its entry into agreement: units without an entry become free,
// unwritten members are dropped, cut updates are completed, and all others must have matching
// sizes. The loop advances by hand because dropping an entry can change l->units.
int check_members(LIB8 *l, bool write_locked, bool *wrote)
{
    for (size_t i = 0; i < l->units->size;) {
        ALLOC_UNIT *u = unit_at(l, i);
        if (u->type != UNIT_MEMBER) {
            ++i;
            continue;
        }
        LIB_ENTRY *e = u->entry;
        if (!e) {
            /* No record names it: its room becomes free space. */
            u->type = UNIT_FREE;
            // Only the dirty mark is set, wrote is not. This change alone does not make load
            // flush; it waits for a later one.
            u->dirty = true;
            if (write_locked)
                l->dirty |= D_MAP;
            else
                l->cache_only_repairs = true;
            ++i;
            continue;
        }
        if (e->kind == KIND_UNWRITTEN) {
            if (drop_entry(l, e, write_locked, wrote) != 0)
                return -1;
            i = 0; /* freeing may have merged units */
            continue;
        }
        // What the unit has left for data and slack after its 15-byte head and the name.
        int64_t room = int64_t{u->length} - MEMBER_HEAD - e->name_length;
        if (room < 0)
            return L8FAIL(l, LIBE_FORMAT);
        // For an update that was cut off, the size is taken from the unit and not from the record.
        // With a unit of 48 bytes, a name of 5 and a slack of 4, room is 28 and the data size 24.
        if (e->flags & LIBE_F_UPDATING) {
            unsigned char h[MEMBER_HEAD + 32];
            int stored = e->name_length < 32 ? e->name_length : 32;
            if (lib8_read_at(l, u->start, h, MEMBER_HEAD + stored) != 0)
                return -1;
            int slack = h[14];
            // The unit's header has to carry this entry's name length and first name bytes before
            // a size is derived from it, or the entry could take over another member's data.
            if (h[0] != UNIT_MEMBER || get16(h, 12) != e->name_length || slack > 15 || room - slack < 0 ||
                std::memcmp(h + MEMBER_HEAD, e->name, static_cast<size_t>(stored)) != 0)
                return L8FAIL(l, LIBE_FORMAT);
            e->size = static_cast<int32_t>(room - slack);
            // Cleared before lib8_write_info is called, so the record is written in its finished
            // state.
            e->flags &= ~LIBE_F_UPDATING;
            u->slack = slack;
            /* The record may name the kind of the data that lost the race. */
            int kind = lib8_member_kind(l, u->start + MEMBER_HEAD + e->name_length, e->size);
            if (kind < 0)
                return -1;
            e->kind = kind;
            if (write_locked) {
                if (lib8_write_info(l, e) != 0)
                    return -1;
                *wrote = true;
            } else {
                l->cache_only_repairs = true;
            }
        } else {
            // A settled member must fill its unit up to rounding: head 15, name 5 and data 20 make
            // 40, rounded to 48, with a slack of 8. The equality keeps the slack within 0 to 15.
            int64_t need = round16(int64_t{MEMBER_HEAD} + e->name_length + e->size);
            if (need != u->length)
                return L8FAIL(l, LIBE_FORMAT);
            u->slack = static_cast<int>(room - e->size);
        }
        ++i;
    }
    return 0;
}

// Returns null past the end, so it serves as a loop condition while entries are being removed, and
// as the lookup of a neighbour that may not exist.
LIB_ENTRY *entry_in(LIB8 *l, size_t i)
{
    return i < l->base.directory->size ? static_cast<LIB_ENTRY *>(smvector_ptr_at(l->base.directory, i)) : nullptr;
}

/* Checked-out shared versions must be followed by their private version. */
int pair_versions(LIB8 *l, bool write_locked, bool *wrote)
{
    bool any = false;
    // Without a shared or private entry there is nothing to pair, which spares reading the full
    // name of each entry.
    for (size_t i = 0; LIB_ENTRY *e = entry_in(l, i); ++i)
        any = any || (e->flags & (LIBE_F_SHARED | LIBE_F_PRIVATE));
    if (!any)
        return 0;
    for (size_t i = 0; LIB_ENTRY *e = entry_in(l, i);) {
        if (lib8_entry_name(&l->base, e) != 0) {
            /* An entry whose name cannot be read is dropped, not fatal. */
            l->base.error = LIB_ERROR{};
            vofile_clear_error(l->base.stream);
            // After a drop the following entry has moved to index i, so i is not advanced. The
            // loop below does the same.
            if (drop_entry(l, e, write_locked, wrote) != 0)
                return -1;
        } else {
            ++i;
        }
    }
    for (size_t i = 0; LIB_ENTRY *e = entry_in(l, i);) {
        LIB_ENTRY *next = entry_in(l, i + 1);
        // Looking at the next entry alone is enough, since sorting has put equal names side by
        // side.
        bool same = next && std::strcmp(next->name, e->name) == 0;
        if (e->flags & LIBE_F_SHARED) {
            // A complete pair is stepped over as a whole. With A shared, A private, B shared, i
            // goes from 0 to 2, and B, having no partner, becomes an ordinary entry without a
            // reservation.
            if (same && (next->flags & LIBE_F_PRIVATE)) {
                i += 2;
            } else if (!same) {
                e->flags &= ~LIBE_F_SHARED;
                volib_user_block(&e->reserved, nullptr, 0);
                if (write_locked) {
                    l->dirty |= D_MAP;
                    if (lib8_write_info(l, e) != 0)
                        return -1;
                    *wrote = true;
                } else {
                    l->cache_only_repairs = true;
                }
                // A shared entry followed by one of the same name that is not private is dropped,
                // and the follower is looked at next.
                ++i;
            } else if (drop_entry(l, e, write_locked, wrote) != 0) {
                return -1;
            }
        } else if (e->flags & LIBE_F_PRIVATE) {
            if (!next)
                break;
            // A private entry reached here was not stepped over with a shared one. It gives way to
            // a following entry of the same name and is kept if there is none.
            if (same) {
                if (drop_entry(l, e, write_locked, wrote) != 0)
                    return -1;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return 0;
}

// Rebuilds the whole cache from the file. The lock is queried once, so all stages repair in the
// same way. On failure the cache is left half built, and lib8_sync has to drop it.
int load(LIB8 *l)
{
    bool write_locked = lib8_write_locked(l);
    lib8_drop_cache(l);
    bool cut = false, wrote = false;
    if (load_map(l) != 0 || load_directory(l, write_locked, &cut, &wrote) != 0 || sort_directory(l, cut) != 0 ||
        check_members(l, write_locked, &wrote) != 0 || pair_versions(l, write_locked, &wrote) != 0)
        return -1;
    // Counted last, because the stages above may remove entries or clear their reservations.
    int reserved = 0;
    for (size_t i = 0; LIB_ENTRY *e = entry_in(l, i); ++i)
        reserved += e->reserved.user[0] != '\0';
    l->base.reserved_count = reserved;
    /* A commit cut after it wrote an end record further on leaves bytes
     * past the trailer; the next commit cuts the file back to it. */
    if (write_locked && vofile_size(l->base.stream) > l->trailer + 6)
        l->dirty |= D_END | D_TRUNCATE;
    // Flushes only if a repair has already written records. Dirty marks alone stay pending until a
    // later flush.
    if (wrote && lib8_flush(l) != 0)
        return -1;
    return 0;
}

int op_caps(QLIB *lib)
{
    int bits = DRV_CAP_CHANGES;
    if (lib->stream && (vofile_mode(lib->stream) & VOM_WRITE))
        bits |= DRV_CAP_WRITABLE;
    // The text slot is known only after a load; until then, or after the cache was dropped, this
    // bit is missing.
    if (lib8(lib)->text_slot != LIB_NO_SLOT)
        bits |= DRV_CAP_CM_TEXT;
    return bits;
}

// Frees the library without calling lib8_flush, so changes still pending in the cache are lost.
// The cache goes first, since its entries and units are reached through the vectors freed next.
void op_close(QLIB *lib)
{
    LIB8 *l = lib8(lib);
    volib_unregister(lib);
    lib8_drop_cache(l);
    smvector_free(l->map);
    smvector_free(l->units);
    smvector_free(l->dir);
    smvector_free(lib->directory);
    lib->magic = 0;
    sm_ffree(l);
}
} // namespace

bool lib8_write_locked(LIB8 *l)
{
    QFILE *f = l->base.stream;
    int mode = vofile_mode(f);
    if (!(mode & VOM_WRITE))
        return false;
    // A stream opened for writing without locking has no lock to ask for, so write mode alone
    // counts as holding it.
    if (!(mode & VOM_LOCK))
        return true;
    return vofile_lock(f, LOCK_QUERY) == LOCK_WRITE;
}

// Takes an entry out of the slot table, the sorted directory and any unit pointing to it, then
// frees it. Callers must not use e afterwards.
void lib8_remove_entry(LIB8 *l, LIB_ENTRY *e)
{
    if (e->dir_slot >= 0 && static_cast<size_t>(e->dir_slot) < l->dir->size &&
        dir_at(l, static_cast<size_t>(e->dir_slot)) == e)
        *static_cast<LIB_ENTRY **>(smvector_at(l->dir, static_cast<size_t>(e->dir_slot))) = nullptr;
    smvector_remove_ptr(l->base.directory, e);
    for (size_t i = 0; i < l->units->size; ++i)
        if (unit_at(l, i)->entry == e)
            unit_at(l, i)->entry = nullptr;
    volib_entry_free(e);
}

// Frees all entries and units and returns to the state before the first load. Entries are owned by
// base.directory and units by l->units; l->dir and l->map only point to them. The map size of 0
// makes the next read_library_record report a change.
void lib8_drop_cache(LIB8 *l)
{
    SMVECTOR *d = l->base.directory;
    for (size_t i = 0; d && i < d->size; ++i)
        volib_entry_free(static_cast<LIB_ENTRY *>(smvector_ptr_at(d, i)));
    if (d)
        d->size = 0;
    smvector_each(l->units, free_unit_ptr, nullptr);
    l->units->size = 0;
    l->map->size = 0;
    l->dir->size = 0;
    l->dirty = 0;
    l->cache_only_repairs = false;
    l->map_slot = l->dir_slot = l->text_slot = LIB_NO_SLOT;
    l->base.reserved_count = 0;
    l->base.flags &= ~(LIBF_DIR_CURRENT | LIBF_CM_ACTIVE);
}

// Makes the cache match the file; cheap when it already does. A recorded error blocks it until
// cleared, and while LIBF_DIR_CURRENT is set the file is not read at all.
int lib8_sync(QLIB *lib)
{
    LIB8 *l = lib8(lib);
    if (lib->error.code)
        return -1;
    if (lib->flags & LIBF_DIR_CURRENT)
        return 0;
    bool changed = true;
    if (read_library_record(l, &changed) != 0)
        return -1;
    if (changed && load(l) != 0) {
        // A partly loaded cache must not stay: with a filled map and an unchanged serial, the next
        // call would take it for complete.
        lib8_drop_cache(l);
        return -1;
    }
    lib->flags |= LIBF_DIR_CURRENT;
    return 0;
}

// Writes an empty library: directory at 48 with 2480 bytes, map at 2528 with 272, end record at
// 2800, which makes 2806 bytes in all. Fields not set below are zero, among them the directory's
// used count.
int volib8_create(QFILE *f, int external_locks)
{
    unsigned char b[LIB8_NEW_SIZE] = {};
    FILE_HEADER fh{LIB8_VERSION, LIB8_FORMAT, KIND_LIBRARY, static_cast<uint8_t>(external_locks ? 4 : 0)};
    if (vofile_seek(f, 0, 0) != 0 || file_header_write(f, &fh) != 0)
        return -1;
    /* Library record. */
    unsigned char *r = b + LIBREC_AT;
    r[0] = LIBREC_TYPE;
    be_put32(r, 6, LIBREC_LENGTH);
    be_put32(r, 12, 1);
    be_put32(r, 16, 2528);
    be_put16(r, 20, MAP_ENTRY_SIZE);
    be_put16(r, 22, INFO_SIZE);
    be_put32(r, 24, 1);
    /* Directory: room for 30 records. */
    lib8_unit_header(b + 48, UNIT_DIR, 2480);
    /* Map: 64 slots. */
    unsigned char *m = b + 2528;
    lib8_unit_header(m, UNIT_MAP, 272);
    be_put32(m, 12, 2800);
    // Slot 0 names the directory and slot 1 the map itself; the other 62 slots stay empty.
    be_put32(m, 16, 48 + UNIT_DIR);
    be_put32(m, 20, 2528 + UNIT_MAP);
    unsigned char *e = b + 2800;
    e[0] = 0xFF;
    e[3] = 6;
    int32_t rest = int32_t{LIB8_NEW_SIZE} - int32_t{LIBREC_AT};
    // The file header is already written, so only the 2794 bytes from offset 12 on follow. This
    // relies on the stream standing right behind that header.
    if (vofile_write(f, b + LIBREC_AT, rest) != rest || vofile_flush(f) != 0)
        return -1;
    return 0;
}

// Creates the library if the stream is empty and open for creation, otherwise checks its header,
// and returns a registered handle with an empty cache. On failure it returns null with the cause
// in error.
QLIB *volib8_open(QFILE *stream, LIB_ERROR *error)
{
    *error = LIB_ERROR{};
    int mode = vofile_mode(stream);
    int format = LIB8_FORMAT;
    bool marked_ro = false;
    if ((mode & VOM_CREATE) && vofile_size(stream) == 0) {
        if (volib8_create(stream, mode & VOM_LOCKFILES) != 0) {
            volib_error_record(error, LIBE_SYSTEM, K_UNIT, __LINE__, vofile_error(stream) ? vofile_error(stream) : VOE_IO);
            return nullptr;
        }
    } else {
        FILE_HEADER fh;
        vofile_seek(stream, 0, 0);
        if (file_header_read(stream, &fh) != 0) {
            volib_error_record(error, LIBE_SYSTEM, K_UNIT, __LINE__, vofile_error(stream) ? vofile_error(stream) : VOE_IO);
            return nullptr;
        }
        format = fh.extra;
        // Only the high byte of the format has to match: 0x0201 and 0x0200 both pass. load_map
        // looks at the low byte.
        if ((format >> 8) != 2) {
            volib_error_record(error, LIBE_VERSION, K_UNIT, __LINE__, format);
            return nullptr;
        }
        int want = mode;
        // Subkind 3 marks a read-only library, so writing and locking are taken out of the mode.
        // Subkind 4, set by volib8_create for external locks, turns lock files on if the caller
        // locks at all.
        if (fh.subkind == 3) {
            marked_ro = true;
            want &= ~(VOM_LOCK | VOM_LOCKFILES | VOM_WRITE | VOM_CREATE);
        } else if (fh.subkind == 4 && (mode & VOM_LOCK)) {
            want |= VOM_LOCKFILES;
        }
        if (want != mode && vofile_reopen(stream, want) != 0) {
            volib_error_record(error, LIBE_SYSTEM, K_UNIT, __LINE__, vofile_error(stream) ? vofile_error(stream) : VOE_IO);
            return nullptr;
        }
    }
    auto *l = static_cast<LIB8 *>(sm_fmalloc(sizeof(LIB8)));
    if (l)
        std::memset(l, 0, sizeof *l);
    SMVECTOR *dir_sorted = smvector_new(sizeof(void *));
    if (l) {
        l->map = smvector_new(sizeof(void *));
        l->units = smvector_new(sizeof(void *));
        l->dir = smvector_new(sizeof(void *));
    }
    // Registration comes last in the condition, so it is tried only when all allocations
    // succeeded, and the failure branch has nothing to unregister.
    if (!l || !dir_sorted || !l->map || !l->units || !l->dir ||
        volib_register(&l->base, &lib8_driver, VOLIB_DRIVER8, stream) != 0) {
        if (l) {
            smvector_free(l->map);
            smvector_free(l->units);
            smvector_free(l->dir);
        }
        smvector_free(dir_sorted);
        sm_ffree(l);
        volib_error_record(error, LIBE_NOMEM, K_UNIT, __LINE__, 0);
        return nullptr;
    }
    l->base.directory = dir_sorted;
    l->format = format;
    // The zeroed memory would otherwise name slot 0, which is a real slot.
    l->map_slot = l->dir_slot = l->text_slot = LIB_NO_SLOT;
    if (marked_ro) {
        l->base.options |= LIBO_MARKED_RO;
        // A caller who wanted to write still gets the handle, with the refusal recorded on the
        // library and not in error.
        if (mode & VOM_WRITE)
            volib_error_at(&l->base, LIBE_READONLY, K_UNIT, __LINE__, 0);
    }
    return &l->base;
}


// The entries are matched by position, so their order must follow the members of LIB_DRIVER.
const LIB_DRIVER lib8_driver = {
    op_caps,           op_close,           lib8_sync,          lib8_op_entry_new,      lib8_op_entry_delete,
    lib8_op_data_begin, lib8_op_data_end,  lib8_op_data_seek,  lib8_op_cm_text,        lib8_op_entry_reserve,
    lib8_entry_name,   lib8_op_stats,      lib8_op_compact,    lib8_op_serial,         lib8_op_entry_update,
};
