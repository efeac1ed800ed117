/*
 * smmem.cpp - the engine's allocator and block helpers.
 */
#include "korv/emsg.h"
#include "korv/foundation/smmem.h"

#include <cstdlib>
#include <cstring>

#include "korv/foundation/fcells.h"
#include "os.h"

// Wraps malloc and free and builds the copying and resizing helpers on them, so their blocks go
// back through sm_ffree or mem_free. A size of 0 yields null without an allocation, so null alone
// doesn't prove a lack of memory; malloc_or_exit and malloc_or_warn therefore test the size as
// well.
extern "C" void *sm_fmalloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return std::malloc(size);
}

extern "C" int sm_ffree(void *block)
{
    std::free(block);
    return 0;
}

extern "C" char *sm_strdup(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(sm_fmalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void mem_free(void *block) { sm_ffree(block); }

void *malloc_or_exit(size_t size)
{
    void *block = sm_fmalloc(size);
    if (block || size == 0)
        return block;
    sm_err_print(msg_text_or(SM_MALLOC, "Insufficient memory"), 1);
    os_exit(2);
}

void *malloc_or_warn(size_t size)
{
    void *block = sm_fmalloc(size);
    if (!block && size != 0) {
        sm_fqui_msg(SM_MALLOC, nullptr);
    }
    return block;
}

void *mem_dup(const void *block, size_t length)
{
    if (!block)
        return nullptr;
    void *copy = sm_fmalloc(length);
    if (copy)
        std::memcpy(copy, block, length);
    return copy;
}

void *mem_realloc(void *block, size_t old_length, size_t new_length)
{
    void *fresh = sm_fmalloc(new_length);
    if (fresh && block)
        std::memcpy(fresh, block, old_length < new_length ? old_length : new_length);
    /* The old block goes in every case, also when the allocation failed. */
    sm_ffree(block);
    return fresh;
}

// Whenever this returns null the old block is untouched and still the caller's, unlike with
// mem_realloc. That includes a new_length of 0, which frees nothing. On success the old block is
// gone and only the returned one may be used.
void *mem_resize(void *block, size_t old_length, size_t new_length)
{
    if (new_length == 0)
        return nullptr;
    void *fresh = sm_fmalloc(new_length);
    if (!fresh)
        return nullptr;
    if (block) {
        std::memcpy(fresh, block, old_length < new_length ? old_length : new_length);
        sm_ffree(block);
    }
    return fresh;
}

void mem_move(void *destination, const void *source, size_t length)
{
    std::memmove(destination, source, length);
}

void int_array_fill(int32_t *array, int32_t value, size_t count)
{
    size_t first = count < 10 ? count : 10;
    for (size_t i = 0; i < first; ++i)
        array[i] = value;
    /* Copy the filled part onto the rest in doubling blocks. */
    size_t filled = first;
    while (filled < count) {
        // chunk never exceeds filled, so source and target don't overlap, as memcpy requires. For
        // a count of 35, filled goes 10, 20, 35.
        size_t chunk = filled < count - filled ? filled : count - filled;
        std::memcpy(array + filled, array, chunk * sizeof(int32_t));
        filled += chunk;
    }
}
