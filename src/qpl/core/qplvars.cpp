/*
 * qplvars.cpp - QPL variables in local, module and global scopes: making,
 * declaring with initialisers, finding by name for data references, and
 * the occurrence helpers of the data-reference layer.
 */
#include <charconv>
#include <cstring>
#include <string>

#include "korv/foundation/scan.h"
#include "korv/foundation/textscan.h"
#include "korv/qpl/qplglobals.h"
#include "qplconst.h"
#include "qplrec.h"

namespace {
// Variables live in singly linked lists: one per local or module scope, and a table of lists for
// globals picked by hash. A variable is one block, its header followed by the text of its
// occurrences. Declaring checks the sizes, makes the block, takes out an older variable of the
// same name, links the new one, sets its hash bit and last runs an initialiser found at the
// cursor. Lookups fill a data reference that points straight into that text. Linking and freeing
// both raise the shared generation count.
void scope_bit_set(QPL_SCOPE &scope, uint16_t h)
{
    // The hash picks a byte and, from the high bit down, a bit in it: hash 10 sets 0x20 in byte 1.
    // Hashes can share a bit, so a set bit means "perhaps here". Replacing a variable leaves it
    // set; qpl_scope_free clears the map.
    scope.bitmap[(h >> 3) & (SCOPE_BITMAP - 1)] |= static_cast<uint8_t>(0x80 >> (h & 7));
}

/* The link to the variable of that name in a list (runs of one hash). */
QPL_VAR **list_link(QPL_VAR **head, const char *name, uint16_t h)
{
    // The result is the address of the pointer leading to the variable, so a caller can unlink it
    // by storing its next there.
    QPL_VAR **link = head;
    while (*link && (*link)->hash != h)
        link = &(*link)->next;
    // Stopping at the first other hash is right because qpl_var_link keeps equal hashes side by
    // side.
    for (; *link && (*link)->hash == h; link = &(*link)->next)
        if (qpl_same_name((*link)->name, name))
            return link;
    return nullptr;
}

void ref_fill(DATA_REF *ref, QPL_VAR *v, int occurrence)
{
    /* Whoever holds the reference may read or write the text. */
    qpl_var_text_make(v);
    // Text may change through the reference without the number knowing, so the number no longer
    // counts as matching it.
    v->number.trusted = 0;
    ref->kind = DR_VARIABLE;
    ref->length = static_cast<uint8_t>(v->desc.elem_length);
    ref->occurrence = occurrence;
    // Occurrences count from 1: with length 10, occurrence 3 starts at byte 20. The caller has
    // checked the range.
    ref->text = v->desc.data + static_cast<size_t>(v->desc.elem_length) * (occurrence - 1);
    ref->object = &v->desc;
    ref->screen = nullptr;
}
} // namespace

// Walks the list without asking the bitmap first; null when the name is not there.
QPL_VAR *qpl_scope_find_listed(QPL_SCOPE &scope, const char *name, uint16_t hash)
{
    QPL_VAR **link = list_link(&scope.list, name, hash);
    return link ? *link : nullptr;
}

void qpl_scope_free(QPL_SCOPE &scope)
{
    qpl_scope_changed(scope);
    while (QPL_VAR *v = scope.list) {
        // The head moves on before the block is freed, since the freed block may be handed out
        // again.
        scope.list = v->next;
        qpl_var_free(v);
    }
    // The bits must go with the variables, or the empty scope would still seem to hold their
    // hashes.
    std::memset(scope.bitmap, 0, sizeof scope.bitmap);
}

namespace {
/* Variables of one occurrence (parameters and most declarations, made and
   freed on every call) reuse freed blocks: each has room for the longest
   length, whatever its own, rounded up to whole zeroing steps. */
bool pooled(int length, int occurrences) { return length <= VAR_LENGTH_MAX && occurrences == 1; }
using ZeroStep = char __attribute__((vector_size(16)));
// Adding a whole step before dividing gives at least one byte beyond the longest text: a sum of
// 300 gives 304, and 304 gives 320. The rounded-up zeroing therefore stays inside the block.
constexpr size_t POOLED_BYTES = (sizeof(QPL_VAR) + VAR_LENGTH_MAX + sizeof(ZeroStep)) / sizeof(ZeroStep) * sizeof(ZeroStep);

/* Zeroes the first n bytes of a pooled block in whole steps, without the
   library call a few steps cost more than. */
[[gnu::always_inline]] inline void pooled_zero(char *block, size_t n)
{
    const ZeroStep zero{};
    // Rounds up, so 33 bytes take 3 steps and write 48. This needs a block of POOLED_BYTES, not
    // one sized to its text.
    size_t steps = (n + sizeof(ZeroStep) - 1) / sizeof(ZeroStep);
    for (size_t k = 0; k < steps; ++k) {
        /* Any alignment the allocator gives. */
        std::memcpy(block + k * sizeof(ZeroStep), &zero, sizeof zero);
        /* Kept a loop of stores: as a memset it would be the library call. */
        asm("" ::: "memory");
    }
}
} // namespace

QPL_VAR *qpl_var_new(const char *name, int length, int occurrences)
{
    // The name is cut before it is hashed, so the hash belongs to the name as stored and a search
    // for that name meets it.
    char cut[QPL_NAME_MAX + 1] = {};
    for (int k = 0; k < QPL_NAME_MAX && name[k]; ++k)
        cut[k] = name[k];
    return qpl_var_new_hashed(cut, qpl_global_hash(cut), length, occurrences);
}

// Returns an unlinked variable that the caller owns, or null when memory runs out. The hash must
// be that of the name, and length and occurrences must already be within their limits.
QPL_VAR *qpl_var_new_hashed(const char *name, uint16_t hash, int length, int occurrences)
{
    size_t bytes = static_cast<size_t>(length) * static_cast<size_t>(occurrences);
    QplPools &pools = qpl_pools();
    char *block = nullptr;
    // qpl_var_free makes the same test from the stored length and count, so these must not change
    // while the variable lives; otherwise a block of the wrong size could enter the pool.
    bool in_pool = pooled(length, occurrences);
    if (!in_pool)
        block = static_cast<char *>(sm_fmalloc(sizeof(QPL_VAR) + bytes));
    else if (pools.var_count)
        block = static_cast<char *>(pools.vars[--pools.var_count]);
    else
        block = static_cast<char *>(sm_fmalloc(POOLED_BYTES));
    if (!block)
        return nullptr;
    auto *v = reinterpret_cast<QPL_VAR *>(block);
    if (in_pool)
        pooled_zero(block, sizeof(QPL_VAR) + bytes);
    else
        std::memset(block, 0, sizeof(QPL_VAR) + bytes);
    v->desc.count = occurrences;
    v->desc.elem_length = length;
    // Header and text share one block, so a single free releases both.
    v->desc.data = block + sizeof(QPL_VAR);
    v->flags = qpl_state().default_var_flags;
    /* The block is zeroed: the name ends with a NUL and the rest stays 0. */
    for (int k = 0; k < QPL_NAME_MAX && name[k]; ++k)
        v->name[k] = name[k];
    v->hash = hash;
    return v;
}

void qpl_var_free(QPL_VAR *var)
{
    ++qpl_state().var_generation;
    QplPools &pools = qpl_pools();
    // A block kept in the pool still holds its old contents; they are zeroed when it is taken out.
    // A full pool sends the block back to the allocator.
    if (var && pooled(var->desc.elem_length, var->desc.count) && pools.var_count < POOL_KEPT)
        pools.vars[pools.var_count++] = var;
    else
        sm_ffree(var);
}

/* In front of the first variable with its hash, or at the head. */
void qpl_var_link(QPL_VAR **head, QPL_VAR *var)
{
    ++qpl_state().var_generation;
    QPL_VAR **link = head;
    while (*link && (*link)->hash != var->hash)
        link = &(*link)->next;
    // No variable with this hash was found and the walk ended at the tail, so the new one goes to
    // the head. In a list of hashes 5, 9, 9 a new 9 goes before the first 9, and a 7 before the 5.
    if (!*link)
        link = head;
    var->next = *link;
    *link = var;
}

// Turns the number held in the variable into the text of its first occurrence. The fraction is cut
// off, so 42.9 becomes "42". All digits are copied, so the number must fit the length.
void qpl_var_text_write(QPL_VAR *v)
{
    VAR_NUMBER &number = v->number;
    number.pending = 0;
    long long whole = static_cast<long long>(number.real);
    auto r = std::to_chars(number.text, number.text + sizeof number.text, whole);
    size_t n = static_cast<size_t>(r.ptr - number.text);
    std::memcpy(v->desc.data, number.text, n);
    // A text that fills its length has no ending zero; a shorter one needs it to hide what was
    // there before.
    if (n < static_cast<size_t>(v->desc.elem_length))
        v->desc.data[n] = 0;
}

void qpl_var_put(QPL_VAR *v, int occurrence, const char *text, size_t length)
{
    // A number still waiting to be written is settled first, or it could later overwrite the text
    // put here.
    qpl_var_text_make(v);
    v->number.trusted = 0;
    size_t len = static_cast<size_t>(v->desc.elem_length);
    char *at = v->desc.data + len * static_cast<size_t>(occurrence - 1);
    // Clearing the whole occurrence leaves no tail of a longer old text. A text that is too long
    // is cut: "abcdef" in length 4 becomes "abcd".
    std::memset(at, 0, len);
    std::memcpy(at, text, length < len ? length : len);
}

int qpl_var_clear(VAR_DESC *desc)
{
    if (!desc)
        return -1;
    std::memset(desc->data, 0, static_cast<size_t>(desc->elem_length) * static_cast<size_t>(desc->count));
    return 0;
}

int qpl_var_occurrences_used(const QPL_VAR *var)
{
    qpl_var_text_make(const_cast<QPL_VAR *>(var));
    // Searches from the end for a text whose first byte is set, so gaps below it count as used:
    // "a", "", "c" gives 3.
    for (int k = var->desc.count; k >= 1; --k)
        if (var->desc.data[static_cast<size_t>(var->desc.elem_length) * (k - 1)])
            return k;
    return 0;
}

namespace {
/* End of one initialiser value: a "," (or "}" in a list) outside quotes
   and brackets. */
const char *value_end(const char *p, bool in_list)
{
    return text_scan(p, [in_list](char c, int depth) { return depth == 0 && (c == ',' || (in_list && c == '}')); });
}

/* One initialiser value at *cursor into text. */
int value_read(QPL_EXEC_CTX &ctx, const char **cursor, bool in_list, std::string &text)
{
    // On success the cursor stands just after the value. On failure it stays put and ctx.error_at
    // shows the place.
    const char *p = skip_blanks(*cursor);
    text.clear();
    if (*p == '"' || *p == '\'' || *p == '`') {
        char quote = *p++;
        for (; *p && *p != quote; ++p) {
            // A backslash is dropped only before a character that can be escaped; before others it
            // stays part of the text.
            if (*p == '\\' && p[1] && is_escapable_char(static_cast<unsigned char>(p[1])))
                ++p;
            text.push_back(*p);
        }
        if (*p != quote) {
            ctx.error_at = *cursor;
            return SM_QUOTE;
        }
        *cursor = p + 1;
        return 0;
    }
    const char *end = value_end(p, in_list);
    // The evaluator gets a copy ending where the value ends, so it cannot run on into the next
    // one. Error places in the copy are carried back to the source by their offset from its start.
    std::string expr(p, static_cast<size_t>(end - p));
    while (!expr.empty() && (expr.back() == ' ' || expr.back() == '\t'))
        expr.pop_back();
    if (!expr.empty() && expr[0] == '(' && expr.back() != ')') {
        ctx.error_at = p;
        return SM_MISSPARENS;
    }
    QPL_VALUE v{};
    v.type = QV_STRING;
    const char *c = expr.c_str();
    const char *err = nullptr;
    int fn = ctx.frame ? ctx.frame->field_number : 0, occ = ctx.frame ? ctx.frame->occurrence : 0;
    int rc = calc_expr_eval(&v, fn, occ, &c, 0, &err);
    // Codes up to 1 do not count as failures here.
    if (rc > 1) {
        calc_value_free(&v);
        ctx.error_at = p + (err ? err - expr.c_str() : 0);
        return rc;
    }
    if (*skip_blanks(c)) {
        calc_value_free(&v);
        ctx.error_at = p + (c - expr.c_str());
        return SM_EXCESS;
    }
    // Copied before calc_value_free, which may release the evaluator's text.
    if ((v.type & (QV_STRING | QV_TEXT)) && v.v.text)
        text = v.v.text;
    calc_value_free(&v);
    // Trailing blanks go only from evaluated values; a quoted value has returned above with its
    // blanks kept.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    *cursor = end;
    return 0;
}

void occurrence_put(QPL_VAR *v, int occurrence, const std::string &text)
{
    qpl_var_put(v, occurrence, text.data(), text.size());
}

int initialise(QPL_EXEC_CTX &ctx, QPL_VAR *v)
{
    // The caller has seen "=" as the next non-blank character, so adding 1 steps over it.
    const char *p = skip_blanks(ctx.cursor) + 1;
    p = skip_blanks(p);
    std::string text;
    if (*p == '{') {
        ++p;
        for (int k = 1;; ++k) {
            int rc = value_read(ctx, &p, true, text);
            if (rc)
                return rc;
            // Surplus values are still read and checked but not stored: {1,2,3} for two
            // occurrences keeps 1 and 2. Occurrences without a value stay empty.
            if (k <= v->desc.count)
                occurrence_put(v, k, text);
            p = skip_blanks(p);
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != '}') {
                ctx.error_at = p;
                return SM_FNUM;
            }
            ctx.cursor = p + 1;
            return 0;
        }
    }
    int rc = value_read(ctx, &p, false, text);
    if (rc)
        return rc;
    // A single value goes to the first occurrence; the others stay zeroed.
    occurrence_put(v, 1, text);
    ctx.cursor = p;
    return 0;
}
} // namespace

// Takes over v, which must not be in the list yet: a variable of the same name found there is
// freed.
void qpl_scope_add(QPL_SCOPE &scope, QPL_VAR *v)
{
    if (QPL_VAR **old = list_link(&scope.list, v->name, v->hash)) {
        QPL_VAR *gone = *old;
        *old = gone->next;
        qpl_var_free(gone);
    }
    qpl_var_link(&scope.list, v);
    scope_bit_set(scope, v->hash);
    qpl_scope_changed(scope);
}

int qpl_var_declare(QPL_EXEC_CTX &ctx, const char *name, int length, int occurrences)
{
    char cut[QPL_NAME_MAX + 1] = {};
    for (int k = 0; k < QPL_NAME_MAX && name[k]; ++k)
        cut[k] = name[k];
    // The -1 says it is not known whether the name is a waiting parameter, so that is looked up
    // there if needed.
    return qpl_var_declare_known(ctx, cut, qpl_global_hash(cut), -1, length, occurrences);
}

int qpl_var_declare_known(QPL_EXEC_CTX &ctx, const char *name, uint16_t hash, int waiting, int length,
                          int occurrences, int slot)
{
    // Lengths run from 0 to VAR_LENGTH_MAX, and 0 stands for the longest.
    if (length >= VAR_LENGTH_MAX + 1 || length < 0)
        return SM_BIGVAR;
    if (length == 0)
        length = VAR_LENGTH_MAX;
    if (occurrences <= 0)
        occurrences = 1;
    if (static_cast<long long>(length) * occurrences > VAR_BYTES_MAX)
        return SM_MALLOC;
    QplState &s = qpl_state();
    // Made before the older variable is taken out, so running out of memory leaves the old one in
    // place.
    QPL_VAR *v = qpl_var_new_hashed(name, hash, length, occurrences);
    if (!v)
        return SM_MALLOC;
    if (ctx.global) {
        if (qpl_symbols_init() != 0) {
            qpl_var_free(v);
            return SM_MALLOC;
        }
        // Eight neighbouring hashes share a list, and the same index picks their byte of bits:
        // hash 10 goes to list 1.
        QPL_VAR **head = &s.global_lists[v->hash >> 3];
        if (QPL_VAR **old = list_link(head, v->name, v->hash)) {
            QPL_VAR *gone = *old;
            *old = gone->next;
            qpl_var_free(gone);
        }
        qpl_var_link(head, v);
        s.global_bits[v->hash >> 3] |= static_cast<uint8_t>(0x80 >> (v->hash & 7));
    } else {
        QPL_FRAME *f = ctx.frame;
        if (!f) {
            qpl_var_free(v);
            return SM_NONAME;
        }
        QPL_SCOPE &scope = (f->call_kind & CK_OWN_SCOPE) && f->module_scope ? *f->module_scope : f->locals;
        /* Waiting parameters stay so beside a local of another name. */
        if (&scope == &f->locals && f->lazy && (waiting < 0 ? qpl_frame_param_named(f, v->name, v->hash) : waiting) &&
            !qpl_frame_params_make(f)) {
            qpl_var_free(v);
            return SM_MALLOC;
        }
        if (QPL_VAR **old = list_link(&scope.list, v->name, v->hash)) {
            QPL_VAR *gone = *old;
            *old = gone->next;
            qpl_var_free(gone);
        }
        qpl_var_link(&scope.list, v);
        scope_bit_set(scope, v->hash);
        qpl_scope_changed(scope);
        if (&scope == &f->locals) {
            // A slot of 0 or more is known beforehand; SLOT_LOOK leaves finding it to the frame.
            // Module variables get none.
            if (slot >= 0)
                f->slot_vars[slot] = v;
            else if (slot == SLOT_LOOK)
                qpl_frame_slot_note(f, v);
        }
    }
    // The variable is linked by now, so a failing initialiser returns its error but leaves the
    // variable declared, with the values stored so far.
    if (ctx.cursor && *ctx.cursor && *skip_blanks(ctx.cursor) == '=')
        return initialise(ctx, v);
    return 0;
}

DATA_REF *qpl_var_resolve(QPL_FRAME *frame, DATA_REF *ref, const char *name, int occurrence, int choice,
                          bool first_only)
{
    if (occurrence == 0)
        occurrence = 1;
    QPL_VAR *hit = nullptr;
    // Choice 2 looks among the globals and then the constants; other choices look in the frame's
    // locals and then its module.
    if (choice == 2) {
        hit = qpl_global_find_front(name);
        if (!hit) {
            const char *value = occurrence <= 1 ? qpl_constant_find(name) : nullptr;
            if (!value)
                return nullptr;
            ref->kind = DR_CONSTANT;
            ref->length = static_cast<uint8_t>(std::strlen(value));
            ref->occurrence = 1;
            // The cast only suits the field's type: this text belongs to the constant table. The
            // kind and the null object tell it from a variable's.
            ref->text = const_cast<char *>(value);
            ref->object = nullptr;
            ref->screen = nullptr;
            return ref;
        }
    } else {
        if (!frame || (frame->call_kind & CK_OUTSIDE))
            return nullptr;
        uint16_t h = qpl_global_hash(name);
        hit = qpl_local_find(frame, name, h);
        // Reached only when no local has the name, so a local hides a module variable.
        if (!hit && !first_only && frame->module_scope)
            hit = qpl_scope_find(*frame->module_scope, name, h);
        if (!hit)
            return nullptr;
    }
    // An occurrence out of range fails here; the search does not go on to an outer scope.
    if (occurrence > hit->desc.count || occurrence < 1)
        return nullptr;
    ref_fill(ref, hit, occurrence);
    return ref;
}

DATA_REF *qpl_var_find(DATA_REF *ref, const char *name, int occurrence, int choice)
{
    return qpl_var_resolve(qpl_state().frame, ref, name, occurrence, choice, false);
}

/* Names of 100 characters or more are never constants. */
const char *qpl_constant_find(const char *name)
{
    constexpr size_t NAME_LIMIT = 100;
    if (!name || strnlen(name, NAME_LIMIT) >= NAME_LIMIT)
        return nullptr;
    // Halving works only while the table is sorted in strcmp order by name.
    int low = 0, high = qpl_constant_count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = std::strcmp(qpl_constants[mid].name, name);
        if (c == 0)
            return qpl_constants[mid].value;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}
