/*
 * qplglobal.cpp - the name hash, and the global variables: one table of
 * 512 lists with a presence bitmap, find, create, walk, flags and purge.
 */
#include <cstring>

#include "korv/qpl/qplglobals.h"
#include "qplrec.h"

// Each step is the byte plus 8 times the sum so far plus its high bits. "AB" gives 65, then 66 +
// 520 = 586 before the mask. The high bits of the hash choose the list and the low three a bit:
// 586 is list 73, bit 0x20 of byte 73.
uint16_t qpl_global_hash(const char *name)
{
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        h = *p + (h >> 13) + 8u * h;
    return static_cast<uint16_t>(h & HASH_MASK);
}

// Both tables are stored together or not at all, so the other functions need to test only
// global_lists. A second call keeps the table that is there.
int qpl_symbols_init()
{
    QplState &s = qpl_state();
    if (s.global_lists)
        return 0;
    auto *lists = static_cast<QPL_VAR **>(sm_fmalloc(sizeof(QPL_VAR *) * GLOBAL_LISTS));
    auto *bits = static_cast<uint8_t *>(sm_fmalloc(GLOBAL_LISTS));
    if (!lists || !bits) {
        sm_ffree(lists);
        sm_ffree(bits);
        return SM_MALLOC;
    }
    std::memset(lists, 0, sizeof(QPL_VAR *) * GLOBAL_LISTS);
    std::memset(bits, 0, GLOBAL_LISTS);
    s.global_lists = lists;
    s.global_bits = bits;
    return 0;
}

namespace {
bool global_bit(uint16_t h)
{
    // A clear bit settles that no global has this hash and saves the walk. A set bit proves
    // nothing about the name, which still has to be compared.
    return qpl_state().global_bits[h >> 3] & (0x80 >> (h & 7));
}

/* The link that points at the global of that name, or null. */
QPL_VAR **global_link(const char *name)
{
    QplState &s = qpl_state();
    if (!s.global_lists || !name)
        return nullptr;
    uint16_t h = qpl_global_hash(name);
    if (!global_bit(h))
        return nullptr;
    // Variables of equal hash stand next to each other as one run. The first loop finds the run
    // and the second gives up at its end, so code that adds or moves variables must not split a
    // run.
    QPL_VAR **link = &s.global_lists[h >> 3];
    while (*link && (*link)->hash != h)
        link = &(*link)->next;
    for (; *link && (*link)->hash == h; link = &(*link)->next)
        if (std::strncmp((*link)->name, name, QPL_NAME_MAX) == 0)
            return link;
    return nullptr;
}
} // namespace

QPL_VAR *qpl_global_find(const char *name)
{
    QPL_VAR **link = global_link(name);
    return link ? *link : nullptr;
}

// Goes through the ordinary declaration with an empty cursor, so there is no statement text left
// to parse. An error is reported here, and the caller just gets -1.
int qpl_global_create(const char *name, int length, int occurrences, int flags)
{
    QPL_EXEC_CTX ctx{};
    ctx.frame = qpl_state().frame;
    ctx.global = true;
    ctx.cursor = "";
    int rc = qpl_var_declare(ctx, name, length, occurrences);
    if (rc) {
        qpl_error_report(rc, name);
        return -1;
    }
    // Added to the flags the declaration gave, not put in their place.
    if (flags)
        if (QPL_VAR *v = qpl_global_find(name))
            v->flags |= flags;
    return 0;
}

int qpl_global_walk(int (*fn)(QPL_VAR *var, void *data), void *data)
{
    QplState &s = qpl_state();
    if (!s.global_lists)
        return -1;
    for (int i = 0; i < GLOBAL_LISTS; ++i)
        for (QPL_VAR *v = s.global_lists[i]; v;) {
            // Read before the call, so fn may free the variable it is given, though not the one
            // after it. A non-zero answer from fn ends the walk and is returned.
            QPL_VAR *next = v->next;
            if (int rc = fn(v, data))
                return rc;
            v = next;
        }
    return 0;
}

int qpl_global_flags_get(const char *name)
{
    QPL_VAR *v = qpl_global_find(name);
    return v ? v->flags : -1;
}

int qpl_global_flags_set(const char *name, int bits, int on)
{
    QPL_VAR *v = qpl_global_find(name);
    if (!v)
        return -1;
    // With flags 5 and bits 4, turning off gives 1 and turning on leaves 5.
    v->flags = on ? (v->flags | bits) : (v->flags & ~bits);
    return 0;
}

void qpl_globals_flags_set(int bits, int on)
{
    QplState &s = qpl_state();
    if (!s.global_lists)
        return;
    for (int i = 0; i < GLOBAL_LISTS; ++i)
        for (QPL_VAR *v = s.global_lists[i]; v; v = v->next)
            v->flags = on ? (v->flags | bits) : (v->flags & ~bits);
}

// Frees the globals without VF_KEEP. Walking by links lets a variable be taken out without
// tracking the one before it, and it is unlinked before it is freed.
void qpl_globals_purge()
{
    QplState &s = qpl_state();
    if (!s.global_lists)
        return;
    for (int i = 0; i < GLOBAL_LISTS; ++i)
        for (QPL_VAR **link = &s.global_lists[i]; *link;) {
            QPL_VAR *v = *link;
            if (v->flags & VF_KEEP) {
                link = &v->next;
                continue;
            }
            *link = v->next;
            qpl_var_free(v);
        }
}

// Changes only the default; variables that exist keep their own flag.
void qpl_var_default_flags_clear() { qpl_state().default_var_flags &= ~VF_KEEP; }

/* Global lookups move the run of the name's hash to the front of its list,
   so names used often are found first. */
QPL_VAR *qpl_global_find_front(const char *name)
{
    QplState &s = qpl_state();
    QPL_VAR **link = global_link(name);
    if (!link)
        return nullptr;
    QPL_VAR *hit = *link;
    uint16_t h = hit->hash;
    QPL_VAR **head = &s.global_lists[h >> 3];
    if ((*head)->hash == h)
        return hit;
    // The whole run moves, as global_link stops at the first other hash and would miss a part left
    // behind. Hashes 8, 9, 9, 10 share list 1; a lookup of a 9 makes it 9, 9, 8, 10. The variables
    // themselves stay where they are in memory.
    QPL_VAR **run = head;
    while ((*run)->hash != h)
        run = &(*run)->next;
    QPL_VAR *first = *run;
    QPL_VAR *last = first;
    while (last->next && last->next->hash == h)
        last = last->next;
    *run = last->next;
    last->next = *head;
    *head = first;
    return hit;
}

// Unlike the purge this takes variables with VF_KEEP too. With the pointers null, lookups find
// nothing and qpl_symbols_init can build a new table.
void qpl_globals_free()
{
    QplState &s = qpl_state();
    if (!s.global_lists)
        return;
    for (int i = 0; i < GLOBAL_LISTS; ++i)
        while (QPL_VAR *v = s.global_lists[i]) {
            s.global_lists[i] = v->next;
            qpl_var_free(v);
        }
    sm_ffree(s.global_lists);
    sm_ffree(s.global_bits);
    s.global_lists = nullptr;
    s.global_bits = nullptr;
}
