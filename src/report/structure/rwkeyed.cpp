/*
 * rwkeyed.cpp - keyed report records: blocks the report writer hangs on an
 * object other than a screen (the head of their list in the object's
 * extension 17), each released through its own function when the object
 * goes.
 */
#include "rwkeyed.h"

#include <cstring>

#include "korv/model/objects.h"
#include "rwalloc.h"
#include "rwexttag.h"

namespace {

// Keeps a singly linked list of caller-defined records on an object, with the list head in the
// object's extension 17. Attaching puts a record at the front, so find answers the newest of a key
// and next goes on to older ones. Removing by key and releasing everything share one loop, which
// drops the extension once the list is empty.
struct KeyedHead {
    RW_KEYED *first;
};

// A screen answers null, since its extension 17 holds an RW_REPORT_EXT and not a KeyedHead.
KeyedHead *head_of(void *object)
{
    auto *h = static_cast<OBJ_HEADER *>(object);
    EXT_BLOCK *block = h && h->obj_kind != OBJ_SCREEN ? ext_block_find(h->extensions, RW_EXT_REPORT) : nullptr;
    return block ? ext_data<KeyedHead>(block) : nullptr;
}

RW_KEYED *same_key_from(RW_KEYED *r, int key)
{
    while (r && r->key != key)
        r = r->next;
    return r;
}

void release(RW_KEYED *r)
{
    if (r->release)
        r->release(r);
    sm_rw_free(r);
}

/* Releases the records the test accepts; drops the extension when none is left. */
template <class Test> void release_where(void *object, Test test)
{
    KeyedHead *head = head_of(object);
    if (!head)
        return;
    // The link, not the record, is carried along, so the first record is unhooked the same way as
    // the others. A kept record moves the link on, a released one does not.
    RW_KEYED **link = &head->first;
    while (*link) {
        RW_KEYED *r = *link;
        if (test(r)) {
            *link = r->next;
            release(r);
        } else {
            link = &r->next;
        }
    }
    if (!head->first)
        ext_block_detach(object, RW_EXT_REPORT, 1);
}

} // namespace

RW_KEYED *sm_rw_keyed_attach(void *object, int key, int size, void (*release_fn)(RW_KEYED *))
{
    auto *h = static_cast<OBJ_HEADER *>(object);
    // The upper limit is what the 16-bit size field can hold.
    if (!h || h->obj_kind == OBJ_SCREEN || size < static_cast<int>(sizeof(RW_KEYED)) || size > 0xffff)
        return nullptr;
    EXT_BLOCK *block = ext_block_get_or_add(object, RW_EXT_REPORT, EXT_HEAD + sizeof(KeyedHead));
    if (!block)
        return nullptr;
    auto *r = static_cast<RW_KEYED *>(sm_rw_alloc(static_cast<size_t>(size)));
    if (!r) {
        // Only a head without records goes; older records keep their extension.
        if (!ext_data<KeyedHead>(block)->first)
            ext_block_detach(object, RW_EXT_REPORT, 1);
        return nullptr;
    }
    KeyedHead *head = ext_data<KeyedHead>(block);
    r->key = static_cast<uint16_t>(key);
    r->size = static_cast<uint16_t>(size);
    r->next = head->first;
    r->object = object;
    r->release = release_fn;
    head->first = r;
    return r;
}

RW_KEYED *sm_rw_keyed_find(void *object, int key)
{
    KeyedHead *head = head_of(object);
    return head ? same_key_from(head->first, key) : nullptr;
}

RW_KEYED *sm_rw_keyed_next(RW_KEYED *record) { return record ? same_key_from(record->next, record->key) : nullptr; }

void sm_rw_keyed_remove(void *object, int key)
{
    release_where(object, [key](const RW_KEYED *r) { return r->key == key; });
}

void sm_rw_keyed_release_all(void *object)
{
    release_where(object, [](const RW_KEYED *) { return true; });
}
