/*
 * ldbapi.cpp - the blocks as the application sees them: state bits,
 * handles and names, iteration, the lookup switch, field numbers, and
 * reading and writing a block's fields.
 */
#include <cstring>
#include <string>

#include "korv/foundation/smmem.h"
#include "korv/ldb.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/nameindex.h"
#include "korv/model/screenstack.h"
#include "korv/model/ldbint.h"

namespace {
// Serves the public calls on blocks by turning a name or handle into a block and passing it to a
// few shared helpers. State changes go through state_set, which also makes cached twins stale when
// a block's active bit changes. Field access goes through getfield and putfield, which take a
// BlockChoice saying whether to stop at one block or go on to older ones. Blocks are walked from
// the newest down the below links. Among handle answers, -1 means that no block fits and -2 that
// the handle given is unknown.
enum { NO_HANDLE = -1, UNKNOWN_HANDLE = -2 };

// 0 stands for a state that is not known, which state_get and state_set both turn into LDB_FAIL.
uint32_t state_flag(int state)
{
    switch (state) {
    case LDB_ACTIVE: return SF_LDB_ACTIVE;
    case LDB_READ_ONLY: return SF_LDB_RDONLY;
    default: return 0;
    }
}

int state_get(SCREEN_REC *s, int state)
{
    uint32_t flag = state_flag(state);
    if (!s || !flag)
        return LDB_FAIL;
    return (s->flags & flag) ? 1 : 0;
}

// Answers 1 when the bit already has the wanted value and LDB_OK when it was changed, so callers
// can tell the two apart.
int state_set(SCREEN_REC *s, int state, int on)
{
    uint32_t flag = state_flag(state);
    if (!s || !flag)
        return LDB_FAIL;
    uint32_t now = on ? (s->flags | flag) : (s->flags & ~flag);
    if (now == s->flags)
        return 1;
    // Twin lookup skips inactive blocks, so a change here can alter which twin a widget has; the
    // new generation makes each cached twin be looked up again. The read-only bit plays no part in
    // that lookup.
    if (flag == SF_LDB_ACTIVE)
        ++ldb_state().generation;
    s->flags = now;
    return LDB_OK;
}

// Handle 0 starts at the newest block, any other just below its own block. With C active, B
// inactive and A active from newest to oldest, asking for active blocks gives C, then A from C's
// handle, then -1.
int next_with_state(int handle, bool active)
{
    SCREEN_REC *from = handle ? ldb_find_by_handle(handle) : nullptr;
    if (handle && !from)
        return UNKNOWN_HANDLE;
    for (SCREEN_REC *s = from ? from->below : ldb_state().head; s; s = s->below)
        if (ldb_is_active(s) == active)
            return ldb_handle_of(s);
    return NO_HANDLE;
}

/* Blocks of a handle, of a name, or every block from the newest. */
struct BlockChoice {
    SCREEN_REC *first = nullptr; /* block to try first */
    bool all = false;            /* go on to older blocks until one resolves */
};

// Only a null name means every block. An empty name finds nothing, leaves first null and ends in
// LDB_NO_BLOCK.
BlockChoice by_name(const char *name)
{
    BlockChoice c;
    if (name) {
        c.first = ldb_find_by_name(name);
    } else {
        c.first = ldb_state().head;
        c.all = true;
    }
    return c;
}

BlockChoice by_handle(int handle)
{
    BlockChoice c;
    c.first = ldb_find_by_handle(handle);
    return c;
}

/* A field of a block's screen, by number or name, with an occurrence. */
DATA_REF *block_ref(DATA_REF *ref, SCREEN_REC *s, const char *name, int field_number, int occurrence, int mode)
{
    // A name takes precedence over the number passed in, and is looked up afresh in each block
    // tried, since the same field may have another number there.
    if (name) {
        field_number = screen_fldno_by_name(name, s);
        if (field_number < 1)
            return nullptr;
    }
    return dataref_by_number(ref, s, field_number, 0, occurrence, mode);
}

// Answers the length from dataref_copy_text for the first block where the field resolves.
// LDB_NO_BLOCK means there was no block to try, LDB_FAIL that none of those tried has the field or
// occurrence.
int getfield(char *buffer, BlockChoice c, const char *name, int field_number, int occurrence)
{
    if (!c.first)
        return LDB_NO_BLOCK;
    for (SCREEN_REC *s = c.first; s; s = c.all ? s->below : nullptr) {
        DATA_REF ref{};
        if (block_ref(&ref, s, name, field_number, occurrence, DR_READ)) {
            int n = dataref_copy_text(buffer, &ref);
            dataref_release(&ref, 0);
            return n;
        }
        dataref_release(&ref, 0);
    }
    return LDB_FAIL;
}

/* Writes into a read-only block too: that state only guards transfers. */
int putfield(BlockChoice c, const char *name, int field_number, int occurrence, const char *text)
{
    if (!c.first)
        return LDB_NO_BLOCK;
    for (SCREEN_REC *s = c.first; s; s = c.all ? s->below : nullptr) {
        DATA_REF ref{};
        if (block_ref(&ref, s, name, field_number, occurrence, DR_WRITE)) {
            // Holds either the read-only bit or 0, so putting it back with an OR restores the
            // state the block had, also after a failed store.
            uint32_t read_only = s->flags & SF_LDB_RDONLY;
            s->flags &= ~SF_LDB_RDONLY;
            int answer = dataref_store(&ref, text);
            s->flags |= read_only;
            dataref_release(&ref, 0);
            // The search ends at the first block that resolves the field, even if the store into
            // it failed; older blocks are not tried.
            return answer;
        }
        dataref_release(&ref, 0);
    }
    return LDB_FAIL;
}

// A missing block, a null name and an unknown field all give 0, which is no valid field number.
int fldno(const char *field_name, SCREEN_REC *s)
{
    if (!s || !field_name)
        return 0;
    int n = screen_fldno_by_name(field_name, s);
    return n > 0 ? n : 0;
}
} // namespace

extern "C" {

int sm_ldb_state_get(const char *name, int state) { return state_get(ldb_find_by_name(name), state); }
int sm_ldb_h_state_get(int handle, int state) { return state_get(ldb_find_by_handle(handle), state); }
int sm_ldb_state_set(const char *name, int state, int on) { return state_set(ldb_find_by_name(name), state, on); }
int sm_ldb_h_state_set(int handle, int state, int on)
{
    return state_set(ldb_find_by_handle(handle), state, on);
}

int sm_ldb_is_loaded(const char *name) { return ldb_find_by_name(name) ? 1 : 0; }

int sm_ldb_handle(const char *name)
{
    SCREEN_REC *s = ldb_find_by_name(name);
    return s ? ldb_handle_of(s) : NO_HANDLE;
}

// Finds the next older block loaded under the same name, as a file may be loaded more than once. A
// block also fits if its name equals the path sm_fi_path gives for that name. Blocks without a
// name are passed over.
int sm_ldb_next_handle(int handle)
{
    SCREEN_REC *from = ldb_find_by_handle(handle);
    if (!from)
        return UNKNOWN_HANDLE;
    if (!from->name || !*from->name)
        return NO_HANDLE;
    std::string name = from->name;
    const char *path = sm_fi_path(name.c_str());
    std::string resolved = path ? path : "";
    for (SCREEN_REC *s = from->below; s; s = s->below) {
        if (!s->name || !*s->name)
            continue;
        if (name_compare(s->name, name.c_str()) == 0 ||
            (!resolved.empty() && name_compare(s->name, resolved.c_str()) == 0))
            return ldb_handle_of(s);
    }
    return NO_HANDLE;
}

char *sm_ldb_name(int handle)
{
    SCREEN_REC *s = ldb_find_by_handle(handle);
    // This is the block's own string, not a copy, so it must not be freed or kept beyond the
    // block's life.
    return s ? s->name : nullptr;
}

int sm_ldb_get_active(void) { return next_with_state(0, true); }
// 0 is refused here because next_with_state would take it as a request to start from the newest
// block.
int sm_ldb_get_next_active(int handle) { return handle ? next_with_state(handle, true) : UNKNOWN_HANDLE; }
int sm_ldb_get_inactive(void) { return next_with_state(0, false); }
int sm_ldb_get_next_inactive(int handle) { return handle ? next_with_state(handle, false) : UNKNOWN_HANDLE; }

// Switches the search for twins and names across blocks. The old setting comes back as 1 or 0, so
// a caller can turn lookup off and later restore it. Access to a block by its name or handle does
// not depend on the switch.
int sm_dd_able(int on)
{
    LdbState &st = ldb_state();
    int before = st.lookup_on ? 1 : 0;
    st.lookup_on = on != 0;
    return before;
}

int sm_n_ldb_fldno(const char *field_name, const char *block_name)
{
    // A null block name gives 0 here; unlike the getfield calls, it does not search all blocks.
    return fldno(field_name, ldb_find_by_name(block_name));
}
int sm_n_ldb_h_fldno(const char *field_name, int handle) { return fldno(field_name, ldb_find_by_handle(handle)); }

// The eight read calls differ only in how they name the field and the block. A null name makes the
// number count, and the forms without an occurrence pass 0.
int sm_ldb_getfield(char *b, int f, const char *block) { return getfield(b, by_name(block), nullptr, f, 0); }
int sm_n_ldb_getfield(char *b, const char *n, const char *block) { return getfield(b, by_name(block), n, 0, 0); }
int sm_o_ldb_getfield(char *b, int f, int o, const char *block) { return getfield(b, by_name(block), nullptr, f, o); }
int sm_i_ldb_getfield(char *b, const char *n, int o, const char *block) { return getfield(b, by_name(block), n, 0, o); }
int sm_ldb_h_getfield(char *b, int f, int h) { return getfield(b, by_handle(h), nullptr, f, 0); }
int sm_n_ldb_h_getfield(char *b, const char *n, int h) { return getfield(b, by_handle(h), n, 0, 0); }
int sm_o_ldb_h_getfield(char *b, int f, int o, int h) { return getfield(b, by_handle(h), nullptr, f, o); }
int sm_i_ldb_h_getfield(char *b, const char *n, int o, int h) { return getfield(b, by_handle(h), n, 0, o); }

// The write calls mirror the read calls, with the same null block name rule: the text goes to the
// newest block that resolves the field.
int sm_ldb_putfield(int f, const char *block, const char *t) { return putfield(by_name(block), nullptr, f, 0, t); }
int sm_n_ldb_putfield(const char *n, const char *block, const char *t) { return putfield(by_name(block), n, 0, 0, t); }
int sm_o_ldb_putfield(int f, int o, const char *block, const char *t)
{
    return putfield(by_name(block), nullptr, f, o, t);
}
int sm_i_ldb_putfield(const char *n, int o, const char *block, const char *t)
{
    return putfield(by_name(block), n, 0, o, t);
}
int sm_ldb_h_putfield(int f, int h, const char *t) { return putfield(by_handle(h), nullptr, f, 0, t); }
int sm_n_ldb_h_putfield(const char *n, int h, const char *t) { return putfield(by_handle(h), n, 0, 0, t); }
int sm_o_ldb_h_putfield(int f, int o, int h, const char *t) { return putfield(by_handle(h), nullptr, f, o, t); }
int sm_i_ldb_h_putfield(const char *n, int o, int h, const char *t) { return putfield(by_handle(h), n, 0, o, t); }

} // extern "C"
