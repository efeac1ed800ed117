/*
 * volib8ops.cpp - the version-8 driver's changes and inquiries: new and
 * deleted members, member data, the configuration-management text,
 * reservations, full names, statistics, compaction and serials.
 *
 * A member write replaces its data unit at commit; its file-info record
 * keeps the old kind under the update-in-progress mark until the commit is
 * through, so that a crash leaves the old or the new member, never a mix.
 */
#include <cstring>

#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vomem.h"
#include "volib8.h"
#include "volib8int.h"

namespace {
// Fills a user block for creation, modification or reservation. A failure here never fails the
// caller's operation.
void set_block(LIB_USER_BLOCK *block, const char *user, uint32_t time)
{
    // When the user or time is refused, the block is set again with no user and time 0. The result
    // of that second call is ignored.
    if (volib_user_block(block, user, time) != 0)
        volib_user_block(block, nullptr, 0);
}

// Counts the occupied slots; the directory can have holes where members were deleted, so this can
// be less than its size.
int count_entries(LIB8 *l)
{
    int n = 0;
    for (size_t i = 0; i < l->dir->size; ++i)
        n += dir_at(l, i) != nullptr;
    return n;
}

// Answers the lowest empty slot, so holes are filled before the directory has to grow; -1 means
// that no slot is empty.
int free_dir_slot(LIB8 *l)
{
    for (size_t i = 0; i < l->dir->size; ++i)
        if (!dir_at(l, i))
            return static_cast<int>(i);
    return -1;
}

/* The directory moves to a larger unit holding every record. */
int move_directory(LIB8 *l)
{
    int entries = count_entries(l);
    int capacity = lib8_dir_capacity(l);
    // Only a full directory grows: to 64 records when it holds fewer than 64, otherwise by a
    // quarter. With 64 entries in 64 places the new capacity is 80, and the unit takes 80 * 82 +
    // 14 = 6574 bytes, rounded up to 6576.
    if (entries >= capacity)
        capacity = entries < 64 ? 64 : entries * 5 / 4;
    // The used count in the unit is a 16-bit field, which bounds the capacity.
    if (capacity > 0xFFFF)
        return L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
    int32_t length = round16(int64_t{capacity} * INFO_SIZE + DIR_HEAD);
    ALLOC_UNIT *d = lib8_alloc(l, length);
    if (!d)
        return -1;
    d->type = UNIT_DIR;
    size_t old_size = l->dir->size;
    if (smvector_resize(l->dir, static_cast<size_t>(capacity)) != 0)
        return L8FAIL(l, LIBE_NOMEM);
    // The added slots must read as empty, because the searches and counts over the directory test
    // for null.
    for (size_t i = old_size; i < l->dir->size; ++i)
        *static_cast<LIB_ENTRY **>(smvector_at(l->dir, i)) = nullptr;
    auto *b = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(d->length)));
    if (!b)
        return L8FAIL(l, LIBE_NOMEM);
    std::memset(b, 0, static_cast<size_t>(d->length));
    lib8_unit_header(b, UNIT_DIR, d->length);
    int used = 0;
    // Each record keeps its index, so the slot numbers stored in the entries stay valid after the
    // move. The used value is one past the highest occupied slot, not a count: with slots 0 and 2
    // taken it is 3, and slot 1 stays zeroed.
    for (size_t i = 0; i < l->dir->size; ++i) {
        if (LIB_ENTRY *e = dir_at(l, i)) {
            lib8_info_encode(e, b + DIR_HEAD + i * INFO_SIZE);
            used = static_cast<int>(i) + 1;
        }
    }
    be_put16(b, UNIT_HEADER, used);
    int r = lib8_write_at(l, d->start, b, d->length);
    sm_ffree(b);
    if (r != 0)
        return -1;
    // The header went out with the rest of the buffer, so it need not be written again.
    d->dirty = false;
    // The old unit is looked up before dir_slot changes and is freed only once the new directory
    // has been written in full.
    ALLOC_UNIT *old = lib8_dir_unit(l);
    l->dir_slot = d->slot;
    if (old)
        lib8_free_unit(l, old);
    return 0;
}

/* Sorted place for e; names sharing their first 32 bytes are loaded whole. */
int insert_sorted(LIB8 *l, LIB_ENTRY *e)
{
    SMVECTOR *v = l->base.directory;
    if (smvector_insert_ptr(v, e, v->size) != 0)
        return L8FAIL(l, LIBE_NOMEM);
    // An entry not yet loaded whole holds just the first 32 bytes of a longer name, so two such
    // names could not be put in order. The missing parts must therefore be read before the sort.
    // Shorter names are already complete.
    if (e->name_length > 32) {
        for (size_t i = 0; i < v->size; ++i) {
            auto *o = static_cast<LIB_ENTRY *>(smvector_ptr_at(v, i));
            if (o != e && o->name_length > 32 && std::strncmp(o->name, e->name, 32) == 0 &&
                lib8_entry_name(&l->base, o) != 0)
                return -1;
        }
    }
    smvector_sort(v, volib_entry_compare);
    return 0;
}

// Writes what follows the 12-byte unit header: the name length in two bytes, the slack in one,
// then the name without a terminator. With a 5-byte name the data begins at 12 + 3 + 5 = 20 bytes
// into the unit. The name must be loaded whole, as name_length bytes are taken from it.
int write_content_header(LIB8 *l, ALLOC_UNIT *u, LIB_ENTRY *e)
{
    unsigned char h[3];
    be_put16(h, 0, e->name_length);
    h[2] = static_cast<unsigned char>(u->slack);
    if (lib8_write_at(l, u->start + UNIT_HEADER, h, 3) != 0 ||
        lib8_write_at(l, u->start + MEMBER_HEAD, e->name, e->name_length) != 0)
        return -1;
    return 0;
}

// Counts afresh from the directory instead of adjusting the old number, so reserving a member
// twice does not count it twice. It has to run after the reservation block changes or the entry is
// removed; setting the configuration-management text depends on the count.
void recount_reserved(LIB8 *l)
{
    int n = 0;
    for (size_t i = 0; i < l->dir->size; ++i)
        if (LIB_ENTRY *e = dir_at(l, i))
            n += e->reserved.user[0] != '\0';
    l->base.reserved_count = n;
}

// Data bytes a member unit holds. Units are longer than what was asked for, so the slack has to
// come off: a 48-byte unit with a 5-byte name and slack 8 holds 48 - 15 - 5 - 8 = 20.
int data_room(ALLOC_UNIT *u, LIB_ENTRY *e) { return u->length - MEMBER_HEAD - e->name_length - u->slack; }
} // namespace

// Looks at the first FILE_HEADER_MAX bytes at most. Data that is too short or has no readable file
// header is not an error and counts as KIND_FILE_MEMBER; -1 is left for a failed read or lack of
// memory.
int lib8_member_kind(LIB8 *l, int32_t data_at, int32_t length)
{
    if (length < 10)
        return KIND_FILE_MEMBER;
    unsigned char b[FILE_HEADER_MAX];
    int32_t n = length < FILE_HEADER_MAX ? length : FILE_HEADER_MAX;
    if (lib8_read_at(l, data_at, b, n) != 0)
        return -1;
    QFILE *f = cfile_memory_open(b, n);
    if (!f)
        return L8FAIL(l, LIBE_NOMEM);
    FILE_HEADER fh;
    int kind = file_header_read(f, &fh) == 0 ? static_cast<int>(fh.kind) : static_cast<int>(KIND_FILE_MEMBER);
    vofile_close(f, 0);
    return kind;
}

// Creates a member without data: a directory record plus a unit that holds just the name,
// committed before returning. Answers null on failure.
LIB_ENTRY *lib8_op_entry_new(QLIB *lib, const char *name)
{
    LIB8 *l = lib8(lib);
    size_t nl = std::strlen(name);
    // The name length is stored in two bytes, both in the member unit and within this limit.
    if (nl == 0 || nl > 0xFFFF) {
        L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
        return nullptr;
    }
    if (free_dir_slot(l) < 0 && move_directory(l) != 0)
        return nullptr;
    // Searched again because a move of the directory adds empty slots at its end.
    int slot = free_dir_slot(l);
    auto *e = static_cast<LIB_ENTRY *>(sm_fmalloc(sizeof(LIB_ENTRY)));
    char *copy = sm_strdup(name);
    if (!e || !copy || slot < 0) {
        sm_ffree(e);
        sm_ffree(copy);
        L8FAIL(l, LIBE_NOMEM);
        return nullptr;
    }
    std::memset(e, 0, sizeof *e);
    e->kind = KIND_UNWRITTEN;
    e->name = copy;
    set_block(&e->created, lib->user, volib_now());
    e->modified = e->created;
    // The name was copied from the caller in full, so lib8_entry_name has nothing to read for this
    // entry.
    e->flags = LIBE_F_NO_CM | LIBE_F_FULL_NAME;
    e->dir_slot = slot;
    e->name_length = static_cast<int>(nl);
    e->pending_slot = LIB_NO_SLOT;
    ALLOC_UNIT *u = lib8_alloc(l, static_cast<int32_t>(nl) + MEMBER_HEAD);
    if (!u) {
        volib_entry_free(e);
        return nullptr;
    }
    u->type = UNIT_MEMBER;
    u->entry = e;
    // Whatever the unit has beyond head and name is slack, so its data room comes to 0 and matches
    // the entry's size of 0, which lib8_op_data_seek insists on.
    u->slack = u->length - (static_cast<int>(nl) + MEMBER_HEAD);
    e->map_slot = u->slot;
    *static_cast<LIB_ENTRY **>(smvector_at(l->dir, static_cast<size_t>(slot))) = e;
    // The entry is already in the directory slot, so a failure from here on does not free it. The
    // unit's contents are written before the record that points to it, and the commit comes last.
    if (insert_sorted(l, e) != 0 || write_content_header(l, u, e) != 0 ||
        lib8_zero_at(l, u->start + MEMBER_HEAD + e->name_length, u->slack) != 0 || lib8_write_info(l, e) != 0 ||
        lib8_write_used(l) != 0 || lib8_commit(l) != 0)
        return nullptr;
    return e;
}

int lib8_op_entry_delete(QLIB *lib, LIB_ENTRY *e)
{
    LIB8 *l = lib8(lib);
    // The slot and both units are fetched first, since e is not to be used once lib8_remove_entry
    // has taken it.
    int slot = e->dir_slot;
    ALLOC_UNIT *u = live_at(l, e->map_slot);
    ALLOC_UNIT *pending = e->pending_slot != LIB_NO_SLOT ? live_at(l, e->pending_slot) : nullptr;
    lib8_remove_entry(l, e);
    recount_reserved(l);
    if (lib8_write_empty_info(l, slot) != 0 || lib8_write_used(l) != 0)
        return -1;
    // The units go after the record has been emptied. The type test keeps a slot that leads to
    // some other kind of unit from being freed.
    if (u && u->type == UNIT_MEMBER)
        lib8_free_unit(l, u);
    if (pending && pending->type == UNIT_MEMBER)
        lib8_free_unit(l, pending);
    return lib8_commit(l);
}

// Opens a member's data. For writing, m->size must already hold the final length, because the unit
// is allocated for exactly that many bytes. The old unit stays in the entry's map slot until
// lib8_op_data_end.
int lib8_op_data_begin(MEMBER_STREAM *m)
{
    LIB8 *l = lib8(m->lib);
    LIB_ENTRY *e = m->entry;
    if (!(m->mode & VOM_WRITE)) {
        m->size = e->size;
        return 0;
    }
    // The name is copied into the new unit, so a long one has to be loaded whole before that.
    if (m->size < 0 || lib8_entry_name(m->lib, e) != 0)
        return m->size < 0 ? L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL) : -1;
    // A unit left from an earlier write that was not ended is given back; an entry has at most one
    // pending unit.
    if (e->pending_slot != LIB_NO_SLOT) {
        if (ALLOC_UNIT *old = live_at(l, e->pending_slot))
            lib8_free_unit(l, old);
        e->pending_slot = LIB_NO_SLOT;
    }
    // Summed in 64 bits so that a large size cannot overflow; the margin of 32 leaves room for
    // rounding the unit up.
    int64_t need = int64_t{e->name_length} + m->size + MEMBER_HEAD;
    if (need > INT32_MAX - 32)
        return L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
    ALLOC_UNIT *u = lib8_alloc(l, static_cast<int32_t>(need));
    if (!u)
        return -1;
    u->type = UNIT_MEMBER;
    u->entry = e;
    u->slack = static_cast<int>(u->length - need);
    e->pending_slot = u->slot;
    return write_content_header(l, u, e);
}

// Positions the stream inside a member's data and cuts *length to what is left there. While a
// write is pending this is the new unit, otherwise the committed one.
int lib8_op_data_seek(QLIB *lib, LIB_ENTRY *e, int32_t offset, int32_t *length)
{
    LIB8 *l = lib8(lib);
    bool pending = e->pending_slot != LIB_NO_SLOT;
    ALLOC_UNIT *u = live_at(l, pending ? e->pending_slot : e->map_slot);
    if (!u || u->type != UNIT_MEMBER)
        return L8FAIL(l, LIBE_FORMAT);
    int32_t room = data_room(u, e);
    // During a write e->size still describes the old data, so only a committed unit can be
    // compared with it.
    if (!pending && room != e->size)
        return L8FAIL(l, LIBE_FORMAT);
    if (offset < 0 || *length < 0)
        return L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
    // With 20 bytes of data, offset 15 and length 10 give length 5; offset 30 gives length 0 and a
    // position at the end of the data.
    int32_t left = offset < room ? room - offset : 0;
    if (*length > left)
        *length = left;
    int32_t at = u->start + MEMBER_HEAD + e->name_length + (offset < room ? offset : room);
    if (vofile_seek(lib->stream, at, 0) != at)
        return L8SFAIL(l);
    return 0;
}

// Ends a write by swapping the pending unit into the entry's place, or drops it when m->size is
// negative.
int lib8_op_data_end(MEMBER_STREAM *m)
{
    LIB8 *l = lib8(m->lib);
    LIB_ENTRY *e = m->entry;
    ALLOC_UNIT *u = e->pending_slot != LIB_NO_SLOT ? live_at(l, e->pending_slot) : nullptr;
    if (m->size < 0) {
        /* The write was discarded: its unit goes, the old data stays. */
        e->pending_slot = LIB_NO_SLOT;
        if (!u)
            return 0;
        lib8_free_unit(l, u);
        return lib8_commit(l);
    }
    if (!u)
        return L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
    int32_t length = m->size;
    int32_t data_at = u->start + MEMBER_HEAD + e->name_length;
    // The slack is zeroed here, since the data written before it covers just the announced length.
    if (lib8_zero_at(l, data_at + length, u->slack) != 0)
        return -1;
    // The kind is read back from the new unit before the map changes, so a failed read leaves the
    // old unit mapped.
    int kind = lib8_member_kind(l, data_at, length);
    if (kind < 0)
        return -1;
    /* The new unit takes the entry's map slot; the old one is freed. */
    ALLOC_UNIT *old = live_at(l, e->map_slot);
    // The two units trade slots. With the entry on map slot 5 and the write on slot 9, slot 5 gets
    // the new unit and slot 9 the old one, which is then freed. The map slot in the directory
    // record therefore stays the same.
    int pending = e->pending_slot;
    *static_cast<ALLOC_UNIT **>(smvector_at(l->map, static_cast<size_t>(e->map_slot))) = u;
    u->slot = e->map_slot;
    *static_cast<ALLOC_UNIT **>(smvector_at(l->map, static_cast<size_t>(pending))) = old;
    e->pending_slot = LIB_NO_SLOT;
    if (old) {
        old->slot = pending;
        old->entry = nullptr;
        lib8_free_unit(l, old);
    } else {
        lib8_slot_release(l, pending);
    }
    l->dirty |= D_MAP;
    e->size = length;
    set_block(&e->modified, m->lib->user, volib_now());
    e->flags |= LIBE_F_UPDATING;
    e->serial = 0;
    if (lib8_write_info(l, e) != 0 || lib8_commit(l) != 0)
        return -1;
    lib8_step(LIB8_STEP_DATA_PENDING);
    e->kind = kind;
    e->flags &= ~LIBE_F_UPDATING;
    // Taken after the commit, so the member carries the serial the library has then. This second
    // write touches just the record and needs a flush, not another commit.
    e->serial = l->serial;
    if (lib8_write_info(l, e) != 0 || lib8_flush(l) != 0)
        return -1;
    return 0;
}

// Reads or replaces the text. Reading answers 1 with a text, 0 when there is none and -1 on
// failure; setting a null text removes the present one.
int lib8_op_cm_text(QLIB *lib, int set, char *text, int size)
{
    LIB8 *l = lib8(lib);
    if (!set) {
        if (l->text_slot == LIB_NO_SLOT)
            return 0;
        ALLOC_UNIT *u = live_at(l, l->text_slot);
        if (!u || size <= 0)
            return u ? L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL) : L8FAIL(l, LIBE_FORMAT);
        int32_t payload = u->length - UNIT_HEADER;
        int32_t want = payload < size ? payload : size;
        if (want > 0 && lib8_read_at(l, u->start + UNIT_HEADER, text, want) != 0)
            return -1;
        // The text has no stored length and ends at the zero padding or at the end of the unit. A
        // 4-byte text fills a 16-byte unit with no padding at all: a buffer of 5 takes it, a
        // buffer of 4 is refused.
        int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(want)));
        if (n >= size) /* no room for the terminator */
            return L8FAIL(l, LIBE_FORMAT);
        text[n] = '\0';
        return 1;
    }
    // Neither replacing nor removing the text is allowed while a member is reserved.
    if (lib->reserved_count != 0)
        return L8FAIL(l, LIBE_RESERVED);
    ALLOC_UNIT *old = l->text_slot != LIB_NO_SLOT ? live_at(l, l->text_slot) : nullptr;
    lib->flags &= ~LIBF_CM_ACTIVE;
    l->text_slot = LIB_NO_SLOT;
    if (text) {
        size_t n = std::strlen(text);
        if (n > 0x7FFF0000u)
            return L8FAIL_V(l, LIBE_SYSTEM, VOE_INVAL);
        ALLOC_UNIT *u = lib8_alloc(l, round16(static_cast<int64_t>(n) + UNIT_HEADER));
        if (!u)
            return -1;
        u->type = UNIT_TEXT;
        unsigned char h[UNIT_HEADER];
        lib8_unit_header(h, UNIT_TEXT, u->length);
        int32_t tn = static_cast<int32_t>(n);
        if (lib8_write_at(l, u->start, h, UNIT_HEADER) != 0 || lib8_write_at(l, u->start + UNIT_HEADER, text, tn) != 0 ||
            lib8_zero_at(l, u->start + UNIT_HEADER + tn, u->length - UNIT_HEADER - tn) != 0)
            return -1;
        u->dirty = false;
        l->text_slot = u->slot;
        if ((l->format & 0xFF) != 0 && !(lib->options & LIBO_VERSION_WARNED))
            lib->flags |= LIBF_CM_ACTIVE;
    }
    // The old text is freed only after the new one is written and text_slot points to it.
    if (old)
        lib8_free_unit(l, old);
    l->dirty |= D_MAP;
    return lib8_commit(l);
}

// Stores the reservation in the entry, brings the library's count in line, then writes the record
// and commits.
int lib8_op_entry_reserve(QLIB *lib, LIB_ENTRY *e, const char *user, uint32_t time)
{
    LIB8 *l = lib8(lib);
    set_block(&e->reserved, user, time);
    recount_reserved(l);
    if (lib8_write_info(l, e) != 0)
        return -1;
    return lib8_commit(l);
}

// Loads a name longer than 32 bytes from its member unit, once; the flag makes later calls return
// at once.
int lib8_entry_name(QLIB *lib, LIB_ENTRY *e)
{
    LIB8 *l = lib8(lib);
    if (e->name_length <= 32 || (e->flags & LIBE_F_FULL_NAME))
        return 0;
    ALLOC_UNIT *u = live_at(l, e->map_slot);
    if (!u || u->type != UNIT_MEMBER || int64_t{e->name_length} + MEMBER_HEAD > u->length)
        return L8FAIL(l, LIBE_FORMAT);
    auto *name = static_cast<char *>(sm_fmalloc(static_cast<size_t>(e->name_length) + 1));
    if (!name)
        return L8FAIL(l, LIBE_NOMEM);
    if (lib8_read_at(l, u->start + MEMBER_HEAD, name, e->name_length) != 0) {
        sm_ffree(name);
        return -1;
    }
    name[e->name_length] = '\0';
    // A zero byte inside the name, or a start that differs from the 32 bytes already held, means
    // that the record and the unit do not belong together.
    if (static_cast<int>(std::strlen(name)) != e->name_length || std::strncmp(name, e->name, 32) != 0) {
        sm_ffree(name);
        return L8FAIL(l, LIBE_FORMAT);
    }
    // The old string is freed here, so a pointer to e->name taken before this call is no longer
    // valid.
    sm_ffree(e->name);
    e->name = name;
    e->flags |= LIBE_F_FULL_NAME;
    return 0;
}

// Sorts the bytes of the file into overhead, tables, payload and free space by walking the map
// slots, then corrects the tables for empty directory slots.
void lib8_op_stats(QLIB *lib, LIB_STATS *out)
{
    LIB8 *l = lib8(lib);
    *out = LIB_STATS{};
    // The part ahead of the first unit, plus the 6-byte end record.
    out->overhead = static_cast<uint32_t>(l->data_start + 6);
    for (size_t i = 0; i < l->map->size; ++i) {
        ALLOC_UNIT *u = live_at(l, static_cast<int>(i));
        if (!u) {
            /* the map unit counted the empty slot as in use; it moves */
            out->table_used -= MAP_ENTRY_SIZE;
            out->table_unused += MAP_ENTRY_SIZE;
            continue;
        }
        uint32_t len = static_cast<uint32_t>(u->length);
        switch (u->type) {
        case UNIT_MAP:
            out->overhead += MAP_HEAD;
            out->table_used += len - MAP_HEAD;
            break;
        case UNIT_DIR:
            out->overhead += DIR_HEAD;
            out->table_used += len - DIR_HEAD;
            break;
        case UNIT_TEXT: {
            /* The zero padding lies in the last 16 bytes. */
            unsigned char tail[16] = {};
            // A 17-byte text makes 29 bytes with its header and sits in a 32-byte unit: three
            // zeros are counted as padding and 17 bytes as payload. A failed read leaves the
            // padding at 0, as there is no way to report an error here.
            uint32_t pad = 0;
            if (len >= UNIT_HEADER + 16 && lib8_read_at(l, u->start + u->length - 16, tail, 16) == 0)
                for (int k = 15; k >= 0 && tail[k] == 0; --k)
                    ++pad;
            else if (len < UNIT_HEADER + 16)
                pad = len - UNIT_HEADER;
            out->overhead += UNIT_HEADER + pad;
            out->payload += len - UNIT_HEADER - pad;
            break;
        }
        case UNIT_MEMBER: {
            uint32_t head = MEMBER_HEAD + static_cast<uint32_t>(u->entry ? u->entry->name_length : 0) +
                            static_cast<uint32_t>(u->slack);
            out->overhead += head;
            out->payload += len - head;
            break;
        }
        case UNIT_FREE: out->free_bytes += len; break;
        default: out->overhead += len; break;
        }
    }
    // The directory unit was counted as wholly used above, so each empty slot moves 82 bytes to
    // the unused side.
    for (size_t i = 0; i < l->dir->size; ++i) {
        if (!dir_at(l, i)) {
            out->table_used -= INFO_SIZE;
            out->table_unused += INFO_SIZE;
        }
    }
}

// Writes a packed copy of the library into target: directory, map, members, then the text, with no
// free units between them. The tables are built anew in memory, while member and text units are
// copied byte for byte, headers included.
int lib8_op_compact(QLIB *lib, QLIB *target)
{
    LIB8 *s = lib8(lib);
    LIB8 *t = lib8(target);
    // The target's data_start, data_position and serial are used below, so it has to be loaded
    // first.
    if (lib8_sync(target) != 0)
        return -1;
    /* Members in file order, then the text. */
    SMVECTOR *order = smvector_new(sizeof(void *));
    if (!order)
        return L8FAIL(s, LIBE_NOMEM);
    for (size_t i = 0; i < s->units->size; ++i) {
        ALLOC_UNIT *u = unit_at(s, i);
        if (u->type == UNIT_MEMBER && u->entry && smvector_insert_ptr(order, u, order->size) != 0) {
            smvector_free(order);
            return L8FAIL(s, LIBE_NOMEM);
        }
    }
    size_t members = order->size;
    ALLOC_UNIT *text = s->text_slot != LIB_NO_SLOT ? live_at(s, s->text_slot) : nullptr;
    size_t units = members + 2 + (text ? 1 : 0);
    // An empty library still gets room for one record. With three members and no text the
    // directory takes 260 bytes rounded to 272, and the map 5 * 4 + 16 = 36 rounded to 48, so the
    // first member lies 320 bytes after data_start.
    int32_t dir_len = round16(static_cast<int64_t>(members ? members : 1) * INFO_SIZE + DIR_HEAD);
    int32_t map_len = round16(static_cast<int64_t>(units) * 4 + MAP_HEAD);
    int32_t dir_at_pos = t->data_start, map_at_pos = dir_at_pos + dir_len;
    // Kept in 64 bits so that the sum can be checked against the 32-bit limit before it is
    // narrowed.
    int64_t trailer = int64_t{map_at_pos} + map_len;
    for (size_t i = 0; i < members; ++i)
        trailer += static_cast<ALLOC_UNIT *>(smvector_ptr_at(order, i))->length;
    if (text)
        trailer += text->length;
    size_t table = static_cast<size_t>(dir_len) + static_cast<size_t>(map_len);
    auto *b = static_cast<unsigned char *>(sm_fmalloc(table));
    if (!b || trailer > INT32_MAX - 16 || units > MAX_SLOTS) {
        sm_ffree(b);
        smvector_free(order);
        return L8FAIL(s, b ? LIBE_FORMAT : LIBE_NOMEM);
    }
    std::memset(b, 0, table);
    lib8_unit_header(b, UNIT_DIR, dir_len);
    be_put16(b, UNIT_HEADER, static_cast<int32_t>(members));
    unsigned char *m = b + dir_len;
    lib8_unit_header(m, UNIT_MAP, map_len);
    be_put32(m, UNIT_HEADER, static_cast<int32_t>(trailer));
    // A map entry is the unit's position with its type in the low bits, which relies on those bits
    // of the position being clear. Slot 0 is the directory, slot 1 the map, the members start at 2
    // and the text comes after them.
    be_put32(m, MAP_HEAD, dir_at_pos | UNIT_DIR);
    be_put32(m, MAP_HEAD + 4, map_at_pos | UNIT_MAP);
    int32_t at = map_at_pos + map_len;
    int r = 0;
    for (size_t i = 0; i < members && r == 0; ++i) {
        auto *u = static_cast<ALLOC_UNIT *>(smvector_ptr_at(order, i));
        LIB_ENTRY copy = *u->entry;
        if (lib8_entry_name(lib, u->entry) != 0) {
            r = -1;
            break;
        }
        // The copy was made before the name was loaded, and loading frees the old string, so the
        // pointer has to be taken again. Working on a copy leaves the source entry's own map slot
        // alone.
        copy.name = u->entry->name;
        copy.map_slot = static_cast<int>(i) + 2;
        lib8_info_encode(&copy, b + DIR_HEAD + i * INFO_SIZE);
        be_put32(m, static_cast<int>(MAP_HEAD + (i + 2) * 4), at | UNIT_MEMBER);
        at += u->length;
    }
    if (text)
        be_put32(m, static_cast<int>(MAP_HEAD + (members + 2) * 4), at | UNIT_TEXT);
    unsigned char rec[8];
    // The serial starts over at 1 on reaching SERIAL_WRAP, so it stays positive as a signed 32-bit
    // number.
    uint32_t serial = t->serial >= SERIAL_WRAP ? 1 : t->serial + 1;
    be_put32(rec, 0, static_cast<int32_t>(serial));
    be_put32(rec, 4, map_at_pos);
    // The tables must be the second of these writes: it leaves the target stream right after the
    // map, where the first copied unit belongs.
    if (r == 0)
        r = lib8_write_at(t, t->data_position, rec, 8) == 0 && lib8_write_at(t, dir_at_pos, b, static_cast<int32_t>(table)) == 0
                ? 0
                : -1;
    // The last turn, at i == members, is for the text. Only the source is positioned; the target
    // is filled front to back in the same order in which the map positions were given out.
    for (size_t i = 0; i <= members && r == 0; ++i) {
        ALLOC_UNIT *u = i < members ? static_cast<ALLOC_UNIT *>(smvector_ptr_at(order, i)) : text;
        if (!u)
            break;
        if (vofile_seek(lib->stream, u->start, 0) != u->start)
            r = L8SFAIL(s);
        else if (vofile_copy(lib->stream, target->stream, u->length) != u->length)
            r = vofile_error(lib->stream) ? L8SFAIL(s) : lib8_stream_fail(t, __LINE__);
    }
    sm_ffree(b);
    smvector_free(order);
    static const unsigned char end[6] = {0xFF, 0, 0, 6, 0, 0};
    int32_t tail = static_cast<int32_t>(trailer);
    // The end record goes right after the last unit, and the truncation removes whatever the
    // target held beyond it.
    if (r == 0 && (lib8_write_at(t, tail, end, 6) != 0 || vofile_truncate(target->stream, tail + 6) != 0 ||
                   lib8_flush(t) != 0))
        r = vofile_error(target->stream) ? lib8_stream_fail(t, __LINE__) : -1;
    /* The target reads its new contents on its next sync. */
    lib8_drop_cache(t);
    return r;
}

// Without an entry this answers the library's own serial.
uint32_t lib8_op_serial(QLIB *lib, LIB_ENTRY *e) { return e ? e->serial : lib8(lib)->serial; }

// Saves changes the caller has already made in the entry; the recount is there because the
// reservation may be among them.
int lib8_op_entry_update(QLIB *lib, LIB_ENTRY *e)
{
    LIB8 *l = lib8(lib);
    recount_reserved(l);
    if (lib8_write_info(l, e) != 0)
        return -1;
    return lib8_commit(l);
}
