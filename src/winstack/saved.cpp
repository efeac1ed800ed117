/*
 * saved.cpp - the saved-screen list, whose screens keep their objects when
 * they close so the next open reuses them, and the form list of screen
 * images the application holds in memory.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "korv/display.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/objlookup.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "korv/model/objects.h"
#include "korv/winstack/stackcells.h"
#include "saved.h"
#include "stackwork.h"

namespace {
enum { MEMORY_IMAGE_SIZE = 65520, SVSCREEN_NOMEM = 1, LOAD_NOT_ADDED = -3 };

// The default extension is added only when the name has none, so a name with and without it finds
// the same node. The caller frees the result.
char *normalised(const char *name)
{
    return file_name_build_alloc(name, "", kind_default_ext(KIND_SCREEN), FNB_ADD_IF_NONE);
}

// Follows the below links from the top, so it sees the window stack and not screens kept off it.
bool on_display_list(const SCREEN_REC *s)
{
    for (SCREEN_REC *t = model().current_screen; t; t = t->below)
        if (t == s)
            return true;
    return false;
}

bool formlist_less(const FORMLIST_ENTRY &a, const FORMLIST_ENTRY &b) { return name_compare(a.name, b.name) < 0; }
} // namespace

SavedState &saved_state()
{
    static SavedState state;
    return state;
}

// The lists are freed before the state is overwritten, since the assignment would lose the
// pointers to them.
void saved_state_reset()
{
    saved_list_free_all();
    saved_data_reset();
    SavedState &s = saved_state();
    delete s.formlist;
    s = SavedState{};
}

// With link the caller gets the address of the pointer to the node, ready for unlinking. With
// normalised_out the caller owns the built name, found or not; otherwise it is freed here.
SAVED_SCREEN *saved_find(const char *name, SAVED_SCREEN ***link, char **normalised_out)
{
    SavedState &st = saved_state();
    char *full = name ? normalised(name) : nullptr;
    if (normalised_out)
        *normalised_out = full;
    if (!full)
        return nullptr;
    SAVED_SCREEN *found = nullptr;
    // The cache holds a node but not what points to it, so a caller wanting the link takes the
    // full walk.
    if (!link && st.cache && name_compare(st.cache->name, full) == 0) {
        found = st.cache;
    } else {
        SAVED_SCREEN **at = &st.list;
        while (*at && name_compare((*at)->name, full) != 0)
            at = &(*at)->next;
        found = *at;
        if (link) {
            *link = at;
            // A caller asking for the link is about to free the node, so the cache must let go of
            // it.
            if (found && found == st.cache)
                st.cache = nullptr;
        } else if (found) {
            st.cache = found;
        }
    }
    if (!normalised_out)
        sm_ffree(full);
    return found;
}

// Returns 1 when the node ends up with no screen and 0 when its screen is still on the window
// stack, in which case nothing changes.
int saved_copy_free(SAVED_SCREEN *node)
{
    if (!node->kept)
        return 1;
    if (on_display_list(node->kept))
        return 0;
    screen_close_core(node->kept);
    sm_ffree(node->kept);
    node->kept = nullptr;
    return 1;
}

void saved_list_free_all()
{
    SavedState &st = saved_state();
    while (SAVED_SCREEN *node = st.list) {
        st.list = node->next;
        // The answer is ignored: a screen still on the stack outlives its node and belongs to the
        // stack.
        saved_copy_free(node);
        sm_ffree(node->name);
        sm_ffree(node);
    }
    st.cache = nullptr;
}

SCREEN_REC *saved_copy_of(const char *name)
{
    SAVED_SCREEN *node = saved_find(name, nullptr, nullptr);
    return node ? node->kept : nullptr;
}

// Goes through the whole list, so no node still points to s afterwards.
void saved_copy_forget(SCREEN_REC *s)
{
    for (SAVED_SCREEN *node = saved_state().list; node; node = node->next)
        if (node->kept == s)
            node->kept = nullptr;
}

// A nonzero answer promises saved_screen_open a kept screen. Only a request with row -1 may take a
// screen that is already open, because opening a form closes the stack first.
int saved_screen_available(const char *name, int row)
{
    if (!saved_state().list)
        return 0;
    SAVED_SCREEN *node = saved_find(name, nullptr, nullptr);
    if (!node)
        return 0;
    if (node->kept)
        return 1;
    if (row != -1)
        return 0;
    for (SCREEN_REC *s = window_state().stack_base; s; s = s->above) {
        char *full = s->name ? normalised(s->name) : nullptr;
        bool same = full && name_compare(full, node->name) == 0;
        sm_ffree(full);
        if (same) {
            // Recording the open screen here makes saved_keep_on_close answer 1 for it, so its
            // objects survive the closing and can be pushed again.
            node->kept = s;
            return 1;
        }
    }
    return 0;
}

// An answer of 1 means the list now holds the screen, and its objects must not be freed.
int saved_keep_on_close()
{
    SCREEN_REC *s = model().current_screen;
    if (!s || !s->name || !saved_state().list)
        return 0;
    SAVED_SCREEN *node = saved_find(s->name, nullptr, nullptr);
    if (!node)
        return 0;
    if (node->kept == s)
        return 1;
    // One name keeps one screen. An older copy is freed to make room, but if that copy is itself
    // open the new one is not kept.
    if (node->kept && !saved_copy_free(node))
        return 0;
    node->kept = s;
    return 1;
}

// Null names and names already listed are passed over without an error. A name that runs out of
// memory does not stop the others; the result then reports it.
extern "C" int sm_svscreen(char **names, int count)
{
    int result = 0;
    for (int i = 0; names && i < count; ++i) {
        char *full = nullptr;
        if (!names[i] || saved_find(names[i], nullptr, &full)) {
            sm_ffree(full);
            continue;
        }
        auto *node = static_cast<SAVED_SCREEN *>(sm_fmalloc(sizeof(SAVED_SCREEN)));
        // saved_find also leaves full null when the name could not be built, which counts as out
        // of memory.
        if (!full || !node) {
            sm_ffree(full);
            sm_ffree(node);
            result = SVSCREEN_NOMEM;
            continue;
        }
        node->name = full;
        node->kept = nullptr;
        node->next = saved_state().list;
        saved_state().list = node;
    }
    return result;
}

extern "C" int sm_unsvscreen(char **names, int count)
{
    for (int i = 0; names && i < count; ++i) {
        SAVED_SCREEN **link = nullptr;
        // Asking for the link also clears the cache when it holds this node, so freeing the node
        // leaves no stale pointer there.
        SAVED_SCREEN *node = names[i] ? saved_find(names[i], &link, nullptr) : nullptr;
        if (!node)
            continue;
        *link = node->next;
        if (!saved_copy_free(node))
            node->kept = nullptr; /* open on the stack: it closes as any screen */
        sm_ffree(node->name);
        sm_ffree(node);
    }
    return 0;
}

extern "C" int sm_issv(const char *name) { return saved_find(name, nullptr, nullptr) ? 1 : 0; }

// Returns 0 when the name is already listed. Otherwise it is listed first, so that the open and
// close further down leave the screen in its node.
extern "C" int sm_load_screen(const char *name)
{
    if (sm_issv(name))
        return 0;
    char *names[] = {const_cast<char *>(name)};
    if (!name || sm_svscreen(names, 1) != 0)
        return LOAD_NOT_ADDED;
    SCREEN_REC *cur = model().current_screen;
    // The name was just added, so the second lookup finds a node and two nulls cannot pass as
    // equal. The current screen already bears this name and needs no loading.
    if (cur && cur->name && saved_find(cur->name, nullptr, nullptr) == saved_find(name, nullptr, nullptr))
        return 0;
    // Without the hook the name is only listed.
    if (!foundation_cells().ws_hook)
        return 0;
    int rc = sm_r_at_cur(name);
    if (rc)
        return rc;
    SCREEN_REC *s = model().current_screen;
    // The request is switched on before the close and off after it, whatever the answer was.
    int answer = ws_send(WSR_KEEP_HIDDEN, 1, s);
    if (answer == 0)
        sm_flush();
    sm_close_screen();
    ws_send(WSR_KEEP_HIDDEN, 0, s);
    return answer;
}

extern "C" int sm_unload_screen(const char *name)
{
    char *names[] = {const_cast<char *>(name)};
    sm_unsvscreen(names, 1);
    return 0;
}

// Stores the pointers, not copies, so name and image must outlive the row. The stable sort keeps
// equal names in the order they were added, and formlist_find returns the earliest.
int formlist_add(const char *name, const char *image, long size)
{
    SavedState &st = saved_state();
    try {
        if (!st.formlist)
            st.formlist = new std::vector<FORMLIST_ENTRY>;
        st.formlist->push_back({name, image, size});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    std::stable_sort(st.formlist->begin(), st.formlist->end(), formlist_less);
    return 0;
}

extern "C" int sm_formlist(struct FORMLIST_ITEM *items)
{
    SavedState &st = saved_state();
    if (!items)
        return 0;
    size_t n = 0;
    // An entry with a null image ends the array.
    while (items[n].image)
        ++n;
    if (n == 0)
        return 0;
    try {
        if (!st.formlist)
            st.formlist = new std::vector<FORMLIST_ENTRY>;
        // Reserving first means the additions below need no new memory: either every item is added
        // or none.
        st.formlist->reserve(st.formlist->size() + n);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    for (size_t i = 0; i < n; ++i)
        st.formlist->push_back({items[i].name, items[i].image, 0});
    std::stable_sort(st.formlist->begin(), st.formlist->end(), formlist_less);
    return 0;
}

extern "C" int sm_rmformlist(void)
{
    if (saved_state().formlist)
        saved_state().formlist->clear();
    return 0;
}

// The returned pointer holds only until the list is next changed, since the rows live in a vector.
const FORMLIST_ENTRY *formlist_find(const char *name)
{
    auto *list = saved_state().formlist;
    if (!name || !list || list->empty())
        return nullptr;
    FORMLIST_ENTRY key{name, nullptr, 0};
    auto it = std::lower_bound(list->begin(), list->end(), key, formlist_less);
    // lower_bound stops at the first row not below the name, which may be a different name, so
    // equality is tested.
    return it != list->end() && name_compare(it->name, name) == 0 ? &*it : nullptr;
}

// Returns the position where the visitor stopped, or the row count if it never did: with three
// rows, stopping at the second gives 1 and a full walk gives 3.
int formlist_visit(int (*visitor)(const char *name, void *user), void *user)
{
    auto *list = saved_state().formlist;
    int position = 0;
    for (size_t i = 0; list && i < list->size(); ++i, ++position)
        if (visitor((*list)[i].name, user))
            return position;
    return position;
}

// In menu mode the form list is not consulted. When no row matches, size is left unchanged.
const char *formlist_image(const char *name, long *size)
{
    if (menu_mode_active()) {
        auto image = stack_cells().menu_image;
        *size = MEMORY_IMAGE_SIZE;
        return image ? image(name) : nullptr;
    }
    const FORMLIST_ENTRY *row = formlist_find(name);
    if (!row)
        return nullptr;
    *size = row->size ? row->size : long{MEMORY_IMAGE_SIZE};
    return row->image;
}

QFILE *formlist_open(const char *name)
{
    long size = 0;
    const char *image = formlist_image(name, &size);
    return image ? cfile_memory_open(image, size) : nullptr;
}
