/*
 * qdbmem.cpp - guarded blocks, allocation contexts and the context stack.
 */
#include "qdbmem.h"

#include <cstring>

#include "qdberror.h"
#include "qdbstate.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation.h"

// The state is built on the first call, so static initializers elsewhere can use it in whatever
// order they run.
QdbMemState &qdb_mem_state()
{
    static QdbMemState state;
    return state;
}

void qdb_mem_reset()
{
    QdbMemState &st = qdb_mem_state();
    st.fail_allocation_after = 0;
    // Must come before the assignment below, which clears the list head and would leave the blocks
    // unreachable.
    qdb_context_free(&st.default_context);
    st = QdbMemState{};
    st.stack[0] = &st.default_context;
}

static const bool mem_reset_registered = qdb_reset_register(QDB_RESET_MEMORY, qdb_mem_reset);

// With fail_allocation_after at 3, two calls succeed, the third answers null, and later calls
// succeed again because the counter rests at 0.
void *qdb_alloc(size_t size)
{
    QdbMemState &st = qdb_mem_state();
    if (st.fail_allocation_after > 0 && --st.fail_allocation_after == 0)
        return nullptr;
    return sm_fmalloc(size);
}

void qdb_free(void *block) { sm_ffree(block); }

// Keeps only the pointer, so the context must outlive its time on the stack. The first push lands
// in slot 1, leaving slot 0 to the default context.
void qdb_context_push(QDB_CONTEXT *context)
{
    QdbMemState &st = qdb_mem_state();
    if (st.depth < QDB_CONTEXT_DEPTH - 1)
        ++st.depth;
    st.stack[st.depth] = context;
}

// Frees no blocks; that takes a separate qdb_context_free.
void qdb_context_pop()
{
    QdbMemState &st = qdb_mem_state();
    if (st.depth > 0)
        --st.depth;
    st.stack[0] = &st.default_context;
}

QDB_CONTEXT *qdb_context_current()
{
    QdbMemState &st = qdb_mem_state();
    if (!st.stack[0])
        st.stack[0] = &st.default_context;
    return st.stack[st.depth];
}

void *qdb_mem_alloc(size_t size)
{
    QDB_CONTEXT *context = qdb_context_current();
    // Without this test the sum with the header could wrap to a small number and the block would
    // be too short.
    if (size > SIZE_MAX - sizeof(QDB_GUARD)) {
        qdb_set_error(QDB_ERR_MEMORY);
        return nullptr;
    }
    auto *guard = static_cast<QDB_GUARD *>(qdb_alloc(sizeof(QDB_GUARD) + size));
    if (!guard) {
        qdb_set_error(QDB_ERR_MEMORY);
        return nullptr;
    }
    std::memset(guard, 0, sizeof(QDB_GUARD) + size);
    guard->magic = QDB_GUARD_MAGIC;
    guard->next = context->next;
    // The context itself is the predecessor of its newest block, so unlinking needs no special
    // case for the head.
    guard->prev = context;
    if (context->next)
        context->next->prev = guard;
    context->next = guard;
    return guard + 1;
}

// Unlinks through the block's own neighbours, so its context need not be the current one. Answers
// 0 when freed or null, 1 when the guard does not match.
int qdb_mem_free(void *block)
{
    if (!block)
        return 0;
    QDB_GUARD *guard = static_cast<QDB_GUARD *>(block) - 1;
    if (guard->magic != QDB_GUARD_MAGIC) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_BAD_GUARD);
        return 1;
    }
    if (guard->prev)
        guard->prev->next = guard->next;
    if (guard->next)
        guard->next->prev = guard->prev;
    guard->magic = 0;
    qdb_free(guard);
    return 0;
}

void qdb_context_free(QDB_CONTEXT *context)
{
    if (!context)
        return;
    while (QDB_GUARD *guard = context->next) {
        // The link is read before the block that holds it is freed. The context record itself
        // stays and ends up empty, ready for reuse.
        context->next = guard->next;
        if (guard->next)
            guard->next->prev = context;
        guard->magic = 0;
        qdb_free(guard);
    }
}

void qdb_context_free_current() { qdb_context_free(qdb_context_current()); }

// The copy belongs to the current context and goes when that is freed; null text gives an empty
// string.
char *qdb_strdup(const char *text)
{
    if (!text)
        text = "";
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(qdb_mem_alloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Cuts the text to fit and answers the position of the terminator, so a caller can append there:
// "abcde" with size 4 stores "abc" and answers buffer + 3.
char *qdb_strcopy(char *buffer, const char *text, size_t size)
{
    if (!buffer || size == 0)
        return nullptr;
    if (!text)
        text = "";
    size_t n = 0;
    while (n + 1 < size && text[n]) {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = '\0';
    return buffer + n;
}

void qdb_memcopy(void *buffer, const void *source, size_t count)
{
    if (!buffer || count == 0 || buffer == source)
        return;
    if (!source)
        std::memset(buffer, 0, count);
    else
        std::memmove(buffer, source, count);
}

static int sign_of(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int qdb_strcmp_null(const char *a, const char *b)
{
    return sign_of(std::strcmp(a ? a : "", b ? b : ""));
}

// Changes ASCII capitals only; the 0 and -1 of the scanner's look-ahead pass through unchanged.
int qdb_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int qdb_name_compare_nocase(const char *a, const char *b)
{
    // Unsigned bytes put values from 128 up after ASCII, whether or not char is signed.
    auto *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    auto *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++p, ++q) {
        int x = qdb_lower(*p), y = qdb_lower(*q);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

char *qdb_strlower(char *text)
{
    if (text)
        for (char *p = text; *p; ++p)
            *p = static_cast<char>(qdb_lower(static_cast<unsigned char>(*p)));
    return text;
}

void qdb_diagnostic(const char *) {}
