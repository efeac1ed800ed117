/*
 * volib8unit.cpp - allocation units of the version-8 driver: positioned
 * transfers, the unit and file-info codecs, first-fit allocation, freeing,
 * and the commit that switches the library record to a new map.
 *
 * The commit never touches what the previous map describes before the
 * switch: freed units stay reserved (dirty) and keep the file's tail until
 * the library record points at the new map; only then is the tail dropped,
 * the end record rewritten and the file cut. The disk is flushed before and
 * after the 8-byte switch so that the order holds after a power loss too.
 */
#include <cstring>

#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volib8.h"
#include "volib8int.h"

// Its address marks a map slot given up since the last switch. empty_slot hands out null slots
// only, so a marked slot cannot go to another unit until commit_once clears it after the switch.
ALLOC_UNIT lib8_released{};

int lib8_fail(LIB8 *l, int code, int line, int32_t value)
{
    volib_error_record(&l->base.error, code, "volib8", line, value);
    return -1;
}

int lib8_stream_fail(LIB8 *l, int line)
{
    // VOE_IO stands in when the stream holds no error of its own, so a LIBE_SYSTEM record from
    // here does not carry the value 0.
    int e = vofile_error(l->base.stream);
    return lib8_fail(l, LIBE_SYSTEM, line, e ? e : VOE_IO);
}

int lib8_read_at(LIB8 *l, int32_t at, void *buffer, int32_t n)
{
    QFILE *f = l->base.stream;
    if (at < 0 || vofile_seek(f, at, 0) != at)
        return L8SFAIL(l);
    int32_t got = vofile_read(f, buffer, n);
    if (got == n)
        return 0;
    // A short read with no stream error means the file ends inside a structure, which is recorded
    // as LIBE_FORMAT; a real stream error is LIBE_SYSTEM.
    if (got < 0 || vofile_error(f))
        return L8SFAIL(l);
    return L8FAIL(l, LIBE_FORMAT);
}

int lib8_write_at(LIB8 *l, int32_t at, const void *buffer, int32_t n)
{
    QFILE *f = l->base.stream;
    if (vofile_seek(f, at, 0) != at || vofile_write(f, buffer, n) != n)
        return L8SFAIL(l);
    return 0;
}

int lib8_zero_at(LIB8 *l, int32_t at, int32_t n)
{
    static const unsigned char zeros[256] = {};
    // Works in pieces of the zero block: n = 600 writes 256, 256 and 88 bytes. With n at 0 or
    // below nothing is written and the result is 0.
    while (n > 0) {
        int32_t piece = n < 256 ? n : 256;
        if (lib8_write_at(l, at, zeros, piece) != 0)
            return -1;
        at += piece;
        n -= piece;
    }
    return 0;
}

int lib8_flush(LIB8 *l) { return vofile_flush(l->base.stream) == 0 ? 0 : L8SFAIL(l); }

void lib8_step(int step)
{
    if (auto fn = volib_state().commit_step)
        fn(step);
}

void lib8_unit_header(unsigned char *b, int type, int32_t length)
{
    std::memset(b, 0, UNIT_HEADER);
    b[0] = static_cast<unsigned char>(type);
    be_put32(b, 6, length);
}

int lib8_write_unit_header(LIB8 *l, ALLOC_UNIT *u)
{
    unsigned char b[UNIT_HEADER];
    lib8_unit_header(b, u->type, u->length);
    if (lib8_write_at(l, u->start, b, UNIT_HEADER) != 0)
        return -1;
    // Cleared only after the write succeeded, so a unit whose header write failed is still picked
    // up by write_headers.
    u->dirty = false;
    return 0;
}

namespace {
// Fills 12 bytes: the user name in the first 8, the time in the last 4. The name goes in without a
// terminator or padding, so the caller must have zeroed the buffer.
void put_block(unsigned char *b, int at, const LIB_USER_BLOCK &block)
{
    std::memcpy(b + at, block.user, std::strlen(block.user));
    be_put32(b, at + 8, static_cast<int32_t>(block.time));
}
} // namespace

void lib8_info_encode(const LIB_ENTRY *e, unsigned char *b)
{
    std::memset(b, 0, INFO_SIZE);
    be_put16(b, 0, e->name_length);
    size_t cut = std::strlen(e->name);
    // The name field is bytes 2 to 33. A longer name is cut to 32 bytes here, while name_length is
    // stored whatever the cut.
    std::memcpy(b + 2, e->name, cut < 32 ? cut : 32);
    b[34] = static_cast<unsigned char>(e->kind);
    // The mask keeps the other entry flags, such as LIBE_F_OPEN, out of the file; they matter only
    // to the running process.
    b[35] = static_cast<unsigned char>(e->flags & (LIBE_F_UPDATING | LIBE_F_SHARED | LIBE_F_PRIVATE));
    be_put16(b, 36, e->map_slot);
    be_put32(b, 38, e->size);
    put_block(b, 42, e->created);
    put_block(b, 54, e->modified);
    put_block(b, 66, e->reserved);
    be_put32(b, 78, static_cast<int32_t>(e->serial));
}

ALLOC_UNIT *lib8_dir_unit(LIB8 *l) { return live_at(l, l->dir_slot); }

// The division drops a remainder too small for a whole info record. Without a directory unit the
// capacity is 0.
int lib8_dir_capacity(LIB8 *l)
{
    ALLOC_UNIT *d = lib8_dir_unit(l);
    return d ? (d->length - DIR_HEAD) / INFO_SIZE : 0;
}

// The record's place follows from dir_slot alone, so the directory unit must exist and the slot
// must lie below lib8_dir_capacity.
int lib8_write_info(LIB8 *l, LIB_ENTRY *e)
{
    unsigned char b[INFO_SIZE];
    lib8_info_encode(e, b);
    ALLOC_UNIT *d = lib8_dir_unit(l);
    return lib8_write_at(l, d->start + DIR_HEAD + e->dir_slot * INFO_SIZE, b, INFO_SIZE);
}

int lib8_write_empty_info(LIB8 *l, int slot)
{
    ALLOC_UNIT *d = lib8_dir_unit(l);
    return lib8_zero_at(l, d->start + DIR_HEAD + slot * INFO_SIZE, INFO_SIZE);
}

// Stores the highest filled slot plus one, not a count: with only slots 0 and 3 filled it writes
// 4, and with none filled 0. Gaps below that number are therefore part of the used range.
int lib8_write_used(LIB8 *l)
{
    int used = 0;
    for (size_t i = 0; i < l->dir->size; ++i)
        if (dir_at(l, i))
            used = static_cast<int>(i) + 1;
    unsigned char b[2];
    be_put16(b, 0, used);
    return lib8_write_at(l, lib8_dir_unit(l)->start + UNIT_HEADER, b, 2);
}

/* ---- units ---- */

ALLOC_UNIT *lib8_unit_new(LIB8 *l, int type, int32_t start, int32_t length)
{
    // The new unit belongs to no list yet: slot is -1 and dirty is false. The caller has to give
    // it a slot, insert it in l->units and see to its header.
    auto *u = static_cast<ALLOC_UNIT *>(sm_fmalloc(sizeof(ALLOC_UNIT)));
    if (!u) {
        L8FAIL(l, LIBE_NOMEM);
        return nullptr;
    }
    *u = ALLOC_UNIT{type, -1, false, 0, nullptr, start, length};
    return u;
}

namespace {
size_t unit_index(LIB8 *l, ALLOC_UNIT *u)
{
    long i = smvector_find_ptr(l->units, u);
    return static_cast<size_t>(i);
}

int empty_slot(LIB8 *l)
{
    for (size_t i = 0; i < l->map->size; ++i)
        if (!smvector_ptr_at(l->map, i))
            return static_cast<int>(i);
    return -1;
}

void set_slot(LIB8 *l, int slot, ALLOC_UNIT *u)
{
    *static_cast<ALLOC_UNIT **>(smvector_at(l->map, static_cast<size_t>(slot))) = u;
}

// The map only grows. The added slots are set to null because that is what empty_slot looks for.
int grow_map(LIB8 *l, size_t slots)
{
    size_t old = l->map->size;
    if (slots <= old)
        return 0;
    if (smvector_resize(l->map, slots) != 0)
        return L8FAIL(l, LIBE_NOMEM);
    for (size_t i = old; i < slots; ++i)
        *static_cast<ALLOC_UNIT **>(smvector_at(l->map, i)) = nullptr;
    return 0;
}

/* Gives u a map slot; commits first to enlarge the map when none is free. */
int give_slot(LIB8 *l, ALLOC_UNIT *u, bool may_commit)
{
    int slot = empty_slot(l);
    if (slot < 0 && may_commit) {
        l->dirty |= D_MAP;
        if (lib8_commit(l) != 0)
            return -1;
        slot = empty_slot(l);
    }
    if (slot < 0)
        return L8FAIL(l, LIBE_FORMAT);
    u->slot = slot;
    set_slot(l, slot, u);
    return 0;
}

int insert_unit(LIB8 *l, ALLOC_UNIT *u, size_t index)
{
    if (smvector_insert_ptr(l->units, u, index) != 0)
        return L8FAIL(l, LIBE_NOMEM);
    return 0;
}

void remove_unit(LIB8 *l, ALLOC_UNIT *u)
{
    // The slot becomes lib8_released instead of null, so its number rests until the switch. The
    // unit itself is freed at once, and no pointer to it may be used afterwards.
    lib8_slot_release(l, u->slot);
    smvector_remove_ptr(l->units, u);
    sm_ffree(u);
}

// First fit over l->units, else new space at the trailer. The result still has type UNIT_FREE but
// is marked dirty, which keeps a second call from choosing it before the caller sets its real
// type.
ALLOC_UNIT *allocate(LIB8 *l, int32_t n, bool may_commit)
{
    n = round16(n);
    // A split or an extension needs a slot. The commit that enlarges the map comes before the
    // search because it can merge and remove units, which would upset an index into l->units.
    if (empty_slot(l) < 0 && may_commit) {
        l->dirty |= D_MAP;
        if (lib8_commit(l) != 0)
            return nullptr;
    }
    for (size_t i = 0; i < l->units->size; ++i) {
        ALLOC_UNIT *u = unit_at(l, i);
        // A dirty free unit was released since the last switch or has just been handed out, so it
        // is passed over even when it is large enough.
        if (u->type != UNIT_FREE || u->dirty || u->length < n)
            continue;
        if (u->length > n) {
            // The remainder becomes a unit of its own: a free unit at 4096 of length 160, asked
            // for 48, keeps 48 and leaves 112 at 4144. Inserting it at i + 1 keeps l->units in
            // file order, which the merging in lib8_free_unit depends on.
            ALLOC_UNIT *rest = lib8_unit_new(l, UNIT_FREE, u->start + n, u->length - n);
            if (!rest || give_slot(l, rest, false) != 0 || insert_unit(l, rest, i + 1) != 0) {
                if (rest && rest->slot >= 0)
                    set_slot(l, rest->slot, nullptr);
                sm_ffree(rest);
                return nullptr;
            }
            u->length = n;
            l->dirty |= D_MAP;
            // The remainder is created clean, so write_headers would pass it over; its header has
            // to be written here.
            if (lib8_write_unit_header(l, rest) != 0)
                return nullptr;
        }
        u->dirty = true;
        return u;
    }
    // The sum is taken in 64 bits so that it cannot overflow before the test. The margin of 16
    // leaves room for the 6-byte end record behind the new trailer.
    if (int64_t{l->trailer} + n > INT32_MAX - 16) {
        L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
        return nullptr;
    }
    ALLOC_UNIT *u = lib8_unit_new(l, UNIT_FREE, l->trailer, n);
    if (!u)
        return nullptr;
    if (give_slot(l, u, false) != 0 || insert_unit(l, u, l->units->size) != 0) {
        if (u->slot >= 0)
            set_slot(l, u->slot, nullptr);
        sm_ffree(u);
        return nullptr;
    }
    l->trailer += n;
    // The trailer has moved, so besides the map the end record must be written at its new place.
    l->dirty |= D_MAP | D_END;
    if (lib8_write_unit_header(l, u) != 0)
        return nullptr;
    u->dirty = true;
    return u;
}

int32_t map_length(LIB8 *l, size_t *slots)
{
    size_t used = 0;
    // Released slots are not null and so count as used, since they cannot be given out before the
    // switch.
    for (size_t i = 0; i < l->map->size; ++i)
        used += smvector_ptr_at(l->map, i) != nullptr;
    /* Room for the new map unit and a split remainder beside the units. */
    size_t units = used + 2;
    size_t s = l->map->size;
    // With 30 slots used, units is 32. A map of 48 slots stays as it is, since 42 is below 48; one
    // of 40 is replaced by room for 32 * 4 / 3 + 10 = 52. The slot count is then taken back from
    // the rounded length, so the padding serves as slots too.
    if (units + 10 >= s) {
        int32_t length = round16(static_cast<int64_t>(units * 4 / 3 + 10) * 4 + MAP_HEAD);
        s = static_cast<size_t>((length - MAP_HEAD) / 4);
    }
    if (s > MAX_SLOTS)
        s = MAX_SLOTS;
    *slots = s;
    return round16(static_cast<int64_t>(s) * 4 + MAP_HEAD);
}

int write_map(LIB8 *l, ALLOC_UNIT *m)
{
    auto *b = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(m->length)));
    if (!b)
        return L8FAIL(l, LIBE_NOMEM);
    std::memset(b, 0, static_cast<size_t>(m->length));
    lib8_unit_header(b, UNIT_MAP, m->length);
    be_put32(b, UNIT_HEADER, l->trailer);
    for (size_t i = 0; i < l->map->size; ++i) {
        // Start and type share one word, which works only while the low bits of start that hold
        // the type are zero. A slot with no live unit keeps the 0 from the memset.
        ALLOC_UNIT *u = live_at(l, static_cast<int>(i));
        if (u)
            be_put32(b, static_cast<int>(MAP_HEAD + i * 4), u->start | u->type);
    }
    int r = lib8_write_at(l, m->start, b, m->length);
    sm_ffree(b);
    if (r == 0)
        m->dirty = false;
    return r;
}

int write_end(LIB8 *l)
{
    static const unsigned char end[6] = {0xFF, 0, 0, 6, 0, 0};
    return lib8_write_at(l, l->trailer, end, 6);
}

// Called with false before the switch, for units newly put to use, and with true after it. A free
// header written earlier would overwrite a unit that the map in force still describes.
int write_headers(LIB8 *l, bool free_units)
{
    for (size_t i = 0; i < l->units->size; ++i) {
        ALLOC_UNIT *u = unit_at(l, i);
        if (u->dirty && (u->type == UNIT_FREE) == free_units && lib8_write_unit_header(l, u) != 0)
            return -1;
    }
    return 0;
}

/* A new map written into new space, the old one freed; the free tail leaves
 * the new map but stays on disk. */
int new_map(LIB8 *l)
{
    size_t slots;
    int32_t length = map_length(l, &slots);
    // Growing comes first because allocate runs without leave to commit here, being inside a
    // commit already. It needs a slot for the map and perhaps one for a split remainder.
    if (grow_map(l, slots) != 0)
        return -1;
    ALLOC_UNIT *old = live_at(l, l->map_slot);
    ALLOC_UNIT *m = allocate(l, length, false);
    if (!m)
        return -1;
    // Set before the old map is freed: while m still counted as free, lib8_free_unit could merge
    // it with a neighbour and the loop below could drop it.
    m->type = UNIT_MAP;
    l->map_slot = m->slot;
    if (old)
        lib8_free_unit(l, old);
    // The trailer moves down in memory only. D_TRUNCATE makes commit_once hold back the end
    // record, which would otherwise land on space the old map may still describe.
    while (l->units->size > 0) {
        ALLOC_UNIT *last = unit_at(l, l->units->size - 1);
        if (last->type != UNIT_FREE)
            break;
        l->trailer = last->start;
        remove_unit(l, last);
        l->dirty |= D_END | D_TRUNCATE;
    }
    // Written last, so that the image holds the final trailer and leaves out the units just
    // dropped.
    if (write_map(l, m) != 0)
        return -1;
    l->dirty &= ~D_MAP;
    return 0;
}

/* After a switch: the map is last behind a free unit that is clean now;
 * moving the map into clean room before it lets the tail go. */
bool worth_moving_map(LIB8 *l)
{
    size_t n = l->units->size;
    if (n < 2 || unit_at(l, n - 1)->slot != l->map_slot || unit_at(l, n - 2)->type != UNIT_FREE)
        return false;
    size_t slots;
    int32_t length = map_length(l, &slots);
    // The bound leaves out the last unit, the map itself. For data, a clean free unit large
    // enough, then the map, the answer is true: the next commit puts the map in the free unit and
    // cuts off what follows.
    for (size_t i = 0; i + 1 < n; ++i) {
        ALLOC_UNIT *u = unit_at(l, i);
        if (u->type == UNIT_FREE && !u->dirty && u->length >= length)
            return true;
    }
    return false;
}

int commit_once(LIB8 *l)
{
    lib8_step(LIB8_STEP_BEGIN);
    if ((l->dirty & D_MAP) && new_map(l) != 0)
        return -1;
    lib8_step(LIB8_STEP_MAP);
    // A file that only grew gets its end record before the switch, since it lies past the old
    // contents. When the tail is to be cut, this waits until the new map is in force.
    if ((l->dirty & D_END) && !(l->dirty & D_TRUNCATE)) {
        if (write_end(l) != 0)
            return -1;
        l->dirty &= ~D_END;
    }
    if (write_headers(l, false) != 0 || lib8_flush(l) != 0)
        return -1;
    lib8_step(LIB8_STEP_HEADERS);

    // The serial runs from 1 and goes back to 1 at SERIAL_WRAP, so 0 is not produced here.
    uint32_t serial = l->serial >= SERIAL_WRAP ? 1 : l->serial + 1;
    int32_t map_position = live_at(l, l->map_slot)->start;
    unsigned char b[8];
    be_put32(b, 0, static_cast<int32_t>(serial));
    be_put32(b, 4, map_position);
    if (lib8_write_at(l, l->data_position, b, 8) != 0 || lib8_flush(l) != 0)
        return -1;
    // Memory follows the file: a failed write or flush leaves the old serial and map position in
    // the handle.
    l->serial = serial;
    l->map_position = map_position;
    lib8_step(LIB8_STEP_SWITCHED);

    // The map now in force no longer names the released slots, so they can be given out again.
    for (size_t i = 0; i < l->map->size; ++i)
        if (map_at(l, static_cast<int>(i)) == &lib8_released)
            set_slot(l, static_cast<int>(i), nullptr);
    if (l->dirty & D_END) {
        if (write_end(l) != 0)
            return -1;
        // The 6 bytes kept beyond the trailer are the end record just written.
        if ((l->dirty & D_TRUNCATE) && vofile_truncate(l->base.stream, l->trailer + 6) != 0)
            return L8SFAIL(l);
        l->dirty &= ~(D_END | D_TRUNCATE);
    }
    lib8_step(LIB8_STEP_END);
    if (write_headers(l, true) != 0 || lib8_flush(l) != 0)
        return -1;
    lib8_step(LIB8_STEP_DONE);
    return 0;
}
} // namespace

int lib8_slot_take(LIB8 *l) { return empty_slot(l); }

void lib8_slot_release(LIB8 *l, int slot)
{
    // A unit that never got a slot has -1 here and is passed over.
    if (slot >= 0 && static_cast<size_t>(slot) < l->map->size)
        set_slot(l, slot, &lib8_released);
}

// The caller must set the unit's type before the next commit; left at UNIT_FREE, the unit would go
// into the new map as free or be dropped with the tail.
ALLOC_UNIT *lib8_alloc(LIB8 *l, int32_t n) { return allocate(l, n, true); }

// Merges the unit with free neighbours, so lengths 64, 32 and 16 become one free unit of 112. The
// result is dirty even if a neighbour was clean, and none of it is allocated before the switch.
// The caller's pointer may be dead afterwards.
void lib8_free_unit(LIB8 *l, ALLOC_UNIT *u)
{
    l->dirty |= D_MAP;
    u->type = UNIT_FREE;
    u->dirty = true;
    u->entry = nullptr;
    u->slack = 0;
    size_t i = unit_index(l, u);
    if (i > 0) {
        ALLOC_UNIT *before = unit_at(l, i - 1);
        if (before->type == UNIT_FREE) {
            before->length += u->length;
            before->dirty = true;
            remove_unit(l, u);
            u = before;
            // Keeps i on the merged unit, so that i + 1 below is the unit that follows it.
            --i;
        }
    }
    if (i + 1 < l->units->size) {
        ALLOC_UNIT *after = unit_at(l, i + 1);
        if (after->type == UNIT_FREE) {
            u->length += after->length;
            remove_unit(l, after);
        }
    }
}

int lib8_commit(LIB8 *l)
{
    if (commit_once(l) != 0)
        return -1;
    // The first commit has cleaned the free units' headers, so allocate may now use their room for
    // the map. This is done once at most, not until nothing more can be gained.
    if (worth_moving_map(l)) {
        l->dirty |= D_MAP;
        return commit_once(l);
    }
    return 0;
}
