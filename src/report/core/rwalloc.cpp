/*
 * Hands out zero-filled blocks from the engine's allocator and reports a failure where it happens.
 * The text copies are built on sm_rw_alloc, so callers need not report again.
 */
#include "rwalloc.h"

#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/fname.h"
#include "rwmsg.h"

void *sm_rw_alloc(size_t size)
{
    // Size 0 still asks for one byte, so null means failure.
    void *block = sm_fmalloc(size ? size : 1);
    if (!block) {
        sm_rw_report(RW_CODE(1, 1, RW_MSG_NO_MEMORY));
        return nullptr;
    }
    std::memset(block, 0, size ? size : 1);
    return block;
}

char *sm_rw_strndup(const char *text, size_t length)
{
    if (!text)
        return nullptr;
    // The extra byte is already zero and ends the copy.
    char *copy = static_cast<char *>(sm_rw_alloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

char *sm_rw_strdup(const char *text) { return text ? sm_rw_strndup(text, std::strlen(text)) : nullptr; }

void sm_rw_free(void *block)
{
    if (block)
        sm_ffree(block);
}

char *sm_rw_add_extension(const char *name, const char *extension)
{
    if (!name)
        return nullptr;
    char *built = file_name_build_alloc(name, nullptr, extension, FNB_REMOVE_EXT | FNB_ADD_EXT);
    if (!built)
        sm_rw_report(RW_CODE(1, 1, RW_MSG_NO_MEMORY));
    return built;
}
