/*
 * slib.cpp - shared-library loading.
 */
#include "slib.h"

#include "os.h"
#include "korv/foundation/smmem.h"

namespace {
// Loads shared libraries by name and keeps them in a singly linked list whose front is searched
// first. sm_slib_load opens a new library or moves a known one to the front, sm_slib_proc asks the
// handles in list order for a function, and slib_unload_all empties the list. A node owns its
// copied name and its open handle.
struct SlibNode {
    SlibNode *next;
    char *file_name;
    void *handle;
};

struct SlibState {
    SlibNode *head = nullptr;
    int last_error = 0;
};

SlibState &state()
{
    static SlibState s;
    return s;
}

/* Libraries the run time loads at start. On Linux the process's own system
 * libraries are already mapped; the list keeps its place for the Windows
 * build. */
const char *const startup_list[] = {
#ifdef _WIN32
    "KERNEL32",
    "USER32",
#endif
    nullptr,
};
} // namespace

extern "C" int sm_slib_load(const char *file_name)
{
    SlibState &s = state();
    if (!file_name) {
        s.last_error = -1;
        return -1;
    }
    // Walking the links instead of the nodes lets a match be cut out without a special case for
    // the head.
    for (SlibNode **link = &s.head; *link; link = &(*link)->next) {
        SlibNode *node = *link;
        if (name_compare(node->file_name, file_name) == 0) {
            *link = node->next;
            node->next = s.head;
            s.head = node;
            return s.last_error != 0 ? -1 : 0;
        }
    }
    s.last_error = 0;
    int error = 0;
    void *handle = os_dl_open(file_name, &error);
    if (!handle) {
        s.last_error = error;
        return -1;
    }
    auto *node = static_cast<SlibNode *>(malloc_or_warn(sizeof(SlibNode)));
    // A null name covers both failures, of the node and of the copy. The handle is then closed,
    // because no node will own it.
    char *name = node ? sm_strdup(file_name) : nullptr;
    if (!name) {
        sm_ffree(node);
        os_dl_close(handle);
        s.last_error = -1;
        return -1;
    }
    *node = SlibNode{s.head, name, handle};
    s.head = node;
    return 0;
}

extern "C" int sm_slib_error(void) { return state().last_error; }

extern "C" void *sm_slib_proc(const char *function_name)
{
    if (!function_name)
        return nullptr;
    for (SlibNode *node = state().head; node; node = node->next)
        if (void *fn = os_dl_symbol(node->handle, function_name))
            return fn;
    return nullptr;
}

void *slib_each(slib_each_fn fn, void *user)
{
    // next is read after fn returns, so fn must not load or unload libraries, which could relink
    // or free the node.
    for (SlibNode *node = state().head; node; node = node->next)
        if (void *result = fn(node->file_name, node->handle, 0, user))
            return result;
    return nullptr;
}

void slib_load_startup()
{
    for (const char *const *name = startup_list; *name; ++name)
        sm_slib_load(*name);
}

void slib_unload_all()
{
    SlibState &s = state();
    while (SlibNode *node = s.head) {
        s.head = node->next;
        os_dl_close(node->handle);
        sm_ffree(node->file_name);
        sm_ffree(node);
    }
}
