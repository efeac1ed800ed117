/*
 * occprops.cpp - text properties kept per occurrence (extension 25): one
 * store per property key, its 250-character texts in scrolling storage,
 * moved with the occurrences of the widget.
 */
#include <cstring>

#include "arraystate.h"
#include "korv/foundation.h"
#include "korv/model/objects.h"
#include "scrollops.h"

namespace {
constexpr int TEXT = OCC_PROP_TEXT_MAX;

// The data bound starts out equal to the held count; store_insert and store_delete replace it with
// the number of occurrences up to the last text.
void request(SCROLL_REQ *r, OCC_PROP_STORE *store, char *text)
{
    *r = SCROLL_REQ{};
    r->handle = store->method_handle;
    r->held_count = static_cast<uint32_t>(store->held_count);
    r->maximum = static_cast<uint32_t>(store->maximum);
    r->data_bound = r->held_count;
    r->length = TEXT;
    r->text = text;
}

int widget_maximum(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    return info ? info->maximum : w->elem_count;
}

OCC_PROP_STORE *store_of(EXT_BLOCK *b) { return ext_data<OCC_PROP_STORE>(b); }

/* Every tag-25 block of a widget, unlinked and freed when `key` matches
   (any key when `key` is negative). */
void stores_free(WIDGET_REC *w, int key)
{
    EXT_BLOCK **link = &w->h.extensions;
    // link points at the pointer leading to the current block, so the head and later blocks are
    // unlinked alike. After a removal it stays in place, since it already leads to the next block.
    while (*link) {
        EXT_BLOCK *b = *link;
        if (b->tag == EXT_OCC_PROPS && (key < 0 || store_of(b)->key == key)) {
            // The store lives inside the block, so its storage must go before the block is freed.
            occ_prop_storage_release(store_of(b));
            *link = b->next;
            sm_ffree(b);
        } else {
            link = &b->next;
        }
    }
}
} // namespace

// Leaves the store without a method, so a second release makes no call and the other functions
// here refuse the store.
void occ_prop_storage_release(OCC_PROP_STORE *store)
{
    if (store->scroll_method) {
        SCROLL_REQ r;
        request(&r, store, nullptr);
        store->scroll_method(&r, SCROLL_FREE);
    }
    store->scroll_method = nullptr;
    store->method_handle = nullptr;
    store->held_count = 0;
}

OCC_PROP_STORE *ext_block_find_keyed(WIDGET_REC *w, int key)
{
    for (EXT_BLOCK *b = w ? w->h.extensions : nullptr; b; b = b->next)
        if (b->tag == EXT_OCC_PROPS && store_of(b)->key == key)
            return store_of(b);
    return nullptr;
}

// Replaces any store of the same key, texts included. Returns null when the block or its storage
// cannot be set up.
OCC_PROP_STORE *occ_prop_store_new(WIDGET_REC *w, int key)
{
    stores_free(w, key);
    EXT_BLOCK *b = ext_block_new(EXT_OCC_PROPS, EXT_HEAD + sizeof(OCC_PROP_STORE));
    if (!b)
        return nullptr;
    OCC_PROP_STORE *store = store_of(b);
    *store = OCC_PROP_STORE{key, nullptr, nullptr, 0, w, widget_maximum(w)};
    ext_block_attach(w, b);
    ARRAY_INFO *info = widget_array(w);
    // The array's own scroll method is preferred. When the default has to serve and is
    // sm_mbscroll, vector_scroll_method takes its place.
    scroll_method_fn method = info && info->scroll_method ? info->scroll_method : nullptr;
    if (!method) {
        method = default_scroll_method();
        if (method == sm_mbscroll)
            method = vector_scroll_method;
    }
    SCROLL_REQ r;
    request(&r, store, nullptr);
    if (method(&r, SCROLL_INIT) < 0) {
        // The new block is already attached, so it is removed through the list; its scroll_method
        // is still null, so no SCROLL_FREE is sent for a handle that was never made.
        stores_free(w, key);
        return nullptr;
    }
    store->scroll_method = method;
    store->method_handle = r.handle;
    occ_prop_resize(store, 1);
    return store;
}

// The buffer needs 251 bytes. A failed read gives an empty string and the method's negative code,
// but a refused argument leaves the buffer untouched.
int scroll_get_trimmed(OCC_PROP_STORE *store, int occurrence, char *buffer)
{
    if (!store || !buffer || !store->scroll_method || occurrence < 1 || occurrence > store->held_count)
        return -1;
    SCROLL_REQ r;
    request(&r, store, buffer);
    r.occurrence = occurrence;
    int rc = store->scroll_method(&r, SCROLL_GET);
    int n = TEXT;
    if (rc < 0)
        n = 0;
    while (n > 0 && buffer[n - 1] == ' ')
        --n;
    buffer[n] = 0;
    return rc;
}

int occ_prop_resize(OCC_PROP_STORE *store, int count)
{
    if (!store || !store->scroll_method)
        return -1;
    // A count over the maximum is lowered, not refused. The method may still reach less; that
    // count is recorded and -1 returned.
    if (count > store->maximum)
        count = store->maximum;
    char blank[TEXT + 1];
    std::memset(blank, ' ', TEXT);
    blank[TEXT] = 0;
    SCROLL_REQ r;
    request(&r, store, blank);
    r.count = count;
    int got = store->scroll_method(&r, SCROLL_SET_COUNT);
    if (got >= 0)
        store->held_count = got;
    return got == count ? 0 : -1;
}

int occ_prop_put(OCC_PROP_STORE *store, int occurrence, const char *text)
{
    if (!store || !text || !store->scroll_method || occurrence < 1 || occurrence > store->maximum)
        return -1;
    // Writing past the end grows the store, and the occurrences in between become blank.
    if (occurrence > store->held_count && (occ_prop_resize(store, occurrence) < 0 || occurrence > store->held_count))
        return -1;
    char padded[TEXT + 1];
    // Longer texts are cut at 250 characters, shorter ones padded with blanks.
    size_t n = strnlen(text, TEXT);
    std::memcpy(padded, text, n);
    std::memset(padded + n, ' ', TEXT - n);
    padded[TEXT] = 0;
    SCROLL_REQ r;
    request(&r, store, padded);
    r.occurrence = occurrence;
    return store->scroll_method(&r, SCROLL_PUT);
}

// Finds the last occurrence with text by searching down from the end, so trailing blank
// occurrences do not count, while blank ones in between do.
int occ_prop_count(OCC_PROP_STORE *store)
{
    char text[TEXT + 1];
    for (int n = store ? store->held_count : 0; n >= 1; --n)
        if (scroll_get_trimmed(store, n, text) >= 0 && text[0])
            return n;
    return 0;
}

static int store_insert(OCC_PROP_STORE *store, int a, int c)
{
    int n = occ_prop_count(store);
    int64_t target = n;
    // Inserting after the last text moves nothing. Otherwise c is lowered to fit: 8 occurrences, c
    // = 5 and a maximum of 10 give a target of 13, so c becomes 2 and the target 10.
    if (n < a) {
        c = 0;
    } else {
        target = static_cast<int64_t>(n) + c;
        if (target > store->maximum) {
            c -= static_cast<int>(target - store->maximum);
            target = store->maximum;
        }
    }
    // Makes exactly the room the insert needs and also drops trailing blank occurrences.
    if (target != store->held_count)
        occ_prop_resize(store, static_cast<int>(target));
    if (c <= 0)
        return 0;
    char blank[256];
    std::memset(blank, ' ', sizeof blank);
    SCROLL_REQ r;
    request(&r, store, blank);
    r.occurrence = a;
    r.count = c;
    r.data_bound = static_cast<uint32_t>(n);
    int rc = store->scroll_method(&r, SCROLL_INSERT);
    return rc < 0 ? -1 : rc;
}

static int store_delete(OCC_PROP_STORE *store, int a, int c)
{
    int n = occ_prop_count(store);
    // When the deletion reaches the last text, cutting is enough: with n = 8, a = 6 and c = 3 the
    // store shrinks to 5. With n = 9 occurrence 9 must first move to 6, and the store is then cut
    // to 6.
    if (static_cast<int64_t>(n) - c < a) {
        int target = n >= a ? a - 1 : n;
        if (target != store->held_count)
            occ_prop_resize(store, target);
        return 0;
    }
    char blank[256];
    std::memset(blank, ' ', sizeof blank);
    SCROLL_REQ r;
    request(&r, store, blank);
    r.occurrence = a;
    r.count = c;
    r.data_bound = static_cast<uint32_t>(n);
    if (store->scroll_method(&r, SCROLL_DELETE) < 0)
        return -1;
    occ_prop_resize(store, n - c);
    return 0;
}

// A failing store does not stop the others; the result is -1 if any of them failed.
int occ_props_insert(WIDGET_REC *w, int a, int c)
{
    int rc = 0;
    for (EXT_BLOCK *b = w->h.extensions; b; b = b->next)
        if (b->tag == EXT_OCC_PROPS && store_of(b)->scroll_method && store_insert(store_of(b), a, c) < 0)
            rc = -1;
    return rc;
}

int occ_props_delete(WIDGET_REC *w, int a, int c)
{
    int rc = 0;
    for (EXT_BLOCK *b = w->h.extensions; b; b = b->next)
        if (b->tag == EXT_OCC_PROPS && store_of(b)->scroll_method && store_delete(store_of(b), a, c) < 0)
            rc = -1;
    return rc;
}

// Changes only the limit; texts already stored above it are not cut here.
void occ_props_set_max(WIDGET_REC *w, int maximum)
{
    for (EXT_BLOCK *b = w->h.extensions; b; b = b->next)
        if (b->tag == EXT_OCC_PROPS)
            store_of(b)->maximum = maximum;
}

void occ_props_free(WIDGET_REC *w) { stores_free(w, -1); }

void screen_occ_props_free(SCREEN_REC *s)
{
    for (int f = 0; s && f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        // A widget's elements can each have an entry in fields, so its stores are freed only at
        // the first element.
        if (e && e == &e->widget->elements[0])
            occ_props_free(e->widget);
    }
}
