/*
 * keyfile.cpp - key-file reader. Counts, lengths and label offsets are
 * checked against the record they are in; a damaged record stops the read
 * and leaves the lists read before it in the chain.
 *
 * Key file: the file header (kind 7), then records (big-endian) in groups
 * of one key list each, until the end record.
 *   type 13 list name     the whole payload; starts a new list
 *   type 11 translations  count n, n x {2 logical key, 6 key sequence}
 *   type 12 labels        count n, n x {2 logical key, 2 offset}, then a
 *                         text pool to the record's end
 */
#include "korv/foundation/keyfile.h"

#include <cstring>

#include "objsearch.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vomem.h"

namespace {
// Builds a chain of key lists from a key file or from an image in memory and keeps the chain's
// head in one static state. Either source is opened as a stream; key_file_reader then empties the
// chain and read_lists walks the records, passing each payload to the function for its type. New
// lists are pushed at the front, so the chain runs in reverse file order. A list keeps its name,
// translations and label texts in separate blocks, and each translation's label points into the
// label block.
enum { REC_TRANS = 11, REC_LABELS = 12, REC_NAME = 13 };

struct KeyState {
    KEY_LIST *head = nullptr;
};

KeyState &state()
{
    static KeyState s;
    return s;
}

// Without KL_OWNS only the node itself is freed, not the three blocks it points to. The chain is
// not touched, so the caller must have unlinked the list.
void list_free(KEY_LIST *l)
{
    if (l->flags & KL_OWNS) {
        sm_ffree(l->name);
        sm_ffree(l->labels);
        sm_ffree(l->trans);
    }
    sm_ffree(l);
}

bool has_records(const KEY_LIST *l) { return l->name || l->count || l->labels; }

bool add_translations(KEY_LIST *l, const unsigned char *p, size_t size, int n)
{
    if (size < 8u * static_cast<size_t>(n))
        return false;
    if (n == 0)
        return true;
    size_t total = static_cast<size_t>(l->count) + static_cast<size_t>(n);
    // Records add up: old rows and new ones go into a larger array, which replaces the old one
    // only once it is filled, so a failed allocation leaves the list unchanged. Copied label
    // pointers stay valid because the label block does not move.
    auto *grown = static_cast<KEY_TRANS *>(sm_fmalloc(total * sizeof(KEY_TRANS)));
    if (!grown)
        return false;
    if (l->count)
        std::memcpy(grown, l->trans, static_cast<size_t>(l->count) * sizeof(KEY_TRANS));
    for (int i = 0; i < n; ++i) {
        KEY_TRANS &t = grown[l->count + i];
        const unsigned char *e = p + 8 * i;
        t.key = be_get16(e, 0);
        std::memcpy(t.sequence, e + 2, KEY_SEQ_MAX);
        t.label = nullptr;
    }
    sm_ffree(l->trans);
    l->trans = grown;
    l->count = static_cast<int>(total);
    return true;
}

bool add_labels(KEY_LIST *l, const unsigned char *p, size_t size, int n)
{
    size_t pairs = 4u * static_cast<size_t>(n);
    if (size < pairs)
        return false;
    // With n = 2 and size = 20 the pairs take 8 bytes and the pool 12, so offsets 0 to 11 pass.
    // All are checked before the list is changed.
    size_t pool = size - pairs;
    for (int i = 0; i < n; ++i)
        if (static_cast<size_t>(be_get16(p, 4 * i + 2)) >= pool)
            return false;
    /* Earlier label texts move into the new block with the new pool. */
    size_t old = 0;
    if (l->labels)
        for (int i = 0; i < l->count; ++i)
            if (l->trans[i].label) {
                // Finds how much of the old block is still in use. Labels "Up" at 0 and "Down" at
                // 5 end at 3 and 10, so 10 bytes are kept.
                size_t end = static_cast<size_t>(l->trans[i].label - l->labels) + std::strlen(l->trans[i].label) + 1;
                old = end > old ? end : old;
            }
    auto *block = static_cast<char *>(sm_fmalloc(old + pool + 1));
    if (!block)
        return false;
    if (old)
        std::memcpy(block, l->labels, old);
    std::memcpy(block + old, p + pairs, pool);
    // Ends a last text that has no NUL of its own in the record.
    block[old + pool] = '\0';
    // Must come before the old block is freed, since each new address is worked out from the
    // label's distance to l->labels.
    for (int i = 0; i < l->count; ++i)
        if (l->trans[i].label)
            l->trans[i].label = block + (l->trans[i].label - l->labels);
    sm_ffree(l->labels);
    l->labels = block;
    for (int i = 0; i < n; ++i) {
        int key = be_get16(p, 4 * i);
        char *text = block + old + be_get16(p, 4 * i + 2);
        // Only the first unlabelled translation of the key takes the text, so repeated keys are
        // labelled in order. A key without a match is passed over, which means translations have
        // to precede their labels.
        for (int k = 0; k < l->count; ++k)
            if (l->trans[k].key == key && !l->trans[k].label) {
                l->trans[k].label = text;
                break;
            }
    }
    return true;
}

bool set_name(KEY_LIST *l, const unsigned char *p, size_t size)
{
    auto *name = static_cast<char *>(sm_fmalloc(size + 1));
    if (!name)
        return false;
    std::memcpy(name, p, size);
    name[size] = '\0';
    l->name = name;
    return true;
}

bool read_lists(QFILE *f)
{
    FILE_HEADER fh;
    if (file_header_read(f, &fh) != 0 || fh.kind != KIND_KEYS)
        return false;
    KEY_LIST *current = nullptr;
    unsigned char *payload = nullptr;
    bool ok = false;
    for (;;) {
        REC_HEADER h;
        if (record_header_read(f, &h) != 0 || vofile_error(f))
            break;
        if (h.type == REC_TYPE_END) {
            ok = true;
            break;
        }
        uint32_t head = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        // The upper limit keeps size + 1, used for the allocation, within int32_t.
        if (h.length < head || h.length - head > INT32_MAX - 1)
            break;
        size_t size = h.length - head;
        if (h.type != REC_TRANS && h.type != REC_LABELS && h.type != REC_NAME) {
            // Records of other types are skipped; the sum is made in 64 bits so that a huge length
            // cannot wrap.
            int64_t end = static_cast<int64_t>(h.start) + h.length;
            if (end > INT32_MAX || vofile_seek(f, static_cast<int32_t>(end), 0) != end)
                break;
            continue;
        }
        // Compares the length with what is left in the stream before any memory is taken for it.
        int32_t at = vofile_seek(f, 0, 1), total = vofile_size(f);
        if (at < 0 || total < at || size > static_cast<size_t>(total - at))
            break;
        sm_ffree(payload);
        payload = static_cast<unsigned char *>(sm_fmalloc(size + 1));
        if (!payload || vofile_read(f, payload, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
            break;
        // Translations or labels ahead of any name open an unnamed list. A name fills the current
        // list only while that is still empty, so set_name never overwrites an earlier name.
        if (!current || (h.type == REC_NAME && has_records(current)))
            if (!(current = key_list_new()))
                break;
        bool done = h.type == REC_NAME     ? set_name(current, payload, size)
                    : h.type == REC_TRANS ? add_translations(current, payload, size, h.count)
                                          : add_labels(current, payload, size, h.count);
        if (!done)
            break;
    }
    sm_ffree(payload);
    return ok && !vofile_error(f);
}
} // namespace

KEY_LIST *key_lists() { return state().head; }

KEY_LIST *key_list_new()
{
    auto *l = static_cast<KEY_LIST *>(sm_fmalloc(sizeof(KEY_LIST)));
    if (!l)
        return nullptr;
    std::memset(l, 0, sizeof *l);
    l->flags = KL_ENABLED | KL_OWNS;
    l->next = state().head;
    state().head = l;
    return l;
}

void key_lists_free()
{
    KEY_LIST *l = state().head;
    state().head = nullptr;
    while (l) {
        KEY_LIST *next = l->next;
        list_free(l);
        l = next;
    }
}

int key_file_reader(QFILE *f)
{
    // The old lists go even if the new file proves bad, so pointers from key_lists must not be
    // kept across a read.
    key_lists_free();
    return read_lists(f) ? 0 : -1;
}

int key_file_read_memory(const char *key_data)
{
    if (!key_data)
        return -1;
    /* The image carries no size: its own records bound it. */
    QFILE *f = cfile_memory_open(key_data, KEY_IMAGE_MAX);
    if (!f)
        return -1;
    int r = key_file_reader(f);
    vofile_close(f, 0);
    return r;
}

int key_list_enable(const char *name, int on)
{
    // The newest list of that name is the one changed. Returns its old KL_ENABLED bit, or -1 when
    // there is no match.
    for (KEY_LIST *l = state().head; l; l = l->next)
        if (l->name && name && std::strcmp(l->name, name) == 0) {
            int old = l->flags & KL_ENABLED;
            l->flags = on ? l->flags | KL_ENABLED : l->flags & ~KL_ENABLED;
            return old;
        }
    return -1;
}

extern "C" int sm_n_keyinit(const char *file_name)
{
    QFILE *f = object_file_open(file_name, KIND_KEYS, 0);
    if (!f)
        return -1;
    int r = key_file_reader(f);
    vofile_close(f, 0);
    return r;
}
