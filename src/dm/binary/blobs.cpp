/*
 * blobs.cpp - binary bindings: named channels of an engine through which a
 * driver streams binary data to or from an installed function, and the
 * services drivers use on the current binding.
 */
#include <cstring>

#include "binary.h"
#include "korv/dm/dmcells.h"
#include "korv/install.h"

namespace {
enum { SM_NONAME = 32878 };
enum { LIST_PROTOTYPED = 20 };
enum { OP_GET = 1, OP_SET = 2 };
// Special indexes for dm_blob_occ_data; real occurrences count from 1.
enum { OCC_BINDING = -1, OCC_CURRENT = -2, OCC_BINDING_TOO = -3 };

DM_BLOB_BINDING *current()
{
    DM_ENGINE *e = dm_current();
    return e ? e->cur_blob_binding : nullptr;
}

void current_set(DM_BLOB_BINDING *b)
{
    if (DM_ENGINE *e = dm_current())
        e->cur_blob_binding = b;
}

// A binding whose function has not been found yet answers -1, so notifications to it are simply
// skipped.
int call(DM_BLOB_BINDING *b, int op) { return b && b->function ? b->function(op) : -1; }

void transfer_clear(DM_BLOB_BINDING *b)
{
    b->cur_data = nullptr;
    b->cur_len = 0;
}

// Occurrence numbers start at 1, so a cur_occ of 0 means none is selected and gives null here.
DM_BLOB_OCCUR *occurrence(DM_BLOB_BINDING *b, int n)
{
    return b && n >= 1 && n <= b->count ? b->occ[n - 1] : nullptr;
}

/* Makes a binding current with one of its occurrences for a notification,
 * and puts both back afterwards. */
class BlobSwitch {
  public:
    // The old binding and occurrence are saved in the initializers, before the body overwrites
    // them. The binding must outlive this object, because the destructor writes to it.
    BlobSwitch(DM_BLOB_BINDING *b, int occ) : binding_(b), saved_(current()), saved_occ_(b->cur_occ)
    {
        current_set(b);
        b->cur_occ = occ;
    }
    ~BlobSwitch()
    {
        binding_->cur_occ = saved_occ_;
        current_set(saved_);
    }
    // A copy would put the saved state back a second time.
    BlobSwitch(const BlobSwitch &) = delete;
    BlobSwitch &operator=(const BlobSwitch &) = delete;

  private:
    DM_BLOB_BINDING *binding_;
    DM_BLOB_BINDING *saved_;
    int saved_occ_;
};
} // namespace

DM_BLOB_BINDING *dm_blob_find(const char *name)
{
    DM_ENGINE *e = dm_current();
    if (!e || !name)
        return nullptr;
    for (DM_BLOB_BINDING *b = e->blob_bindings; b; b = b->next)
        if (std::strcmp(b->name, name) == 0)
            return b;
    return nullptr;
}

// Takes an index from 0, while cur_occ counts from 1: index 2 is occurrence 3.
void dm_blob_occur_free(DM_BLOB_BINDING *b, int index)
{
    if (!b || index < 0 || index >= b->count || !b->occ[index])
        return;
    {
        // The function and the driver are told while the occurrence is still in its slot, so both
        // can still reach it through the current binding.
        BlobSwitch use(b, index + 1);
        call(b, DM_BLOB_OP_OCCUR_FREED);
        dm_driver_request(DM_REQ_BLOB_OCCUR_FREED);
    }
    DM_BLOB_OCCUR *o = b->occ[index];
    b->occ[index] = nullptr;
    sm_ffree(o->buffer);
    sm_ffree(o);
    // The destructor above has restored cur_occ, so it can name the occurrence just freed; its
    // transfer pointer and length must go with it.
    if (b->cur_occ == index + 1) {
        transfer_clear(b);
        b->cur_occ = 0;
    }
}

// Frees the occurrences first, then announces the close, and unlinks and frees the binding last.
// Whatever was stored in b->data is not freed here, so the closing notification is the function's
// last chance to release it.
void dm_blob_close(DM_BLOB_BINDING *b)
{
    DM_ENGINE *e = dm_current();
    if (!b || !e)
        return;
    for (int i = 0; i < b->count; ++i)
        dm_blob_occur_free(b, i);
    {
        // The scope ends before the frees below, since the destructor still writes to b.
        BlobSwitch use(b, b->cur_occ);
        call(b, DM_BLOB_OP_CLOSED);
        dm_driver_request(DM_REQ_BLOB_CLOSED);
    }
    for (DM_BLOB_BINDING **at = &e->blob_bindings; *at; at = &(*at)->next) {
        if (*at == b) {
            *at = b->next;
            break;
        }
    }
    // The switch may have made b current again, so the engine's pointer is cleared before b is
    // freed.
    if (e->cur_blob_binding == b)
        e->cur_blob_binding = nullptr;
    sm_ffree(b->occ);
    sm_ffree(b->name);
    sm_ffree(b->text);
    sm_ffree(b);
}

void dm_blob_close_all()
{
    DM_ENGINE *e = dm_current();
    // Each close unlinks the head, so the loop ends when the list is empty.
    while (e && e->blob_bindings)
        dm_blob_close(e->blob_bindings);
}

// Builds the binding, asks the driver to accept it, and then looks up the function named by text.
// A binding with the same name is closed first. On return no binding is current, so the caller has
// to select the new one with dm_blob_select.
int dm_blob_create(const char *name, int count, int kind, const char *text)
{
    DM_ENGINE *e = dm_current();
    if (!e || !name || !*name || !text)
        return SM_NONAME;
    if (count < 1)
        count = 1;
    if (DM_BLOB_BINDING *old = dm_blob_find(name))
        dm_blob_close(old);
    auto *b = static_cast<DM_BLOB_BINDING *>(sm_fmalloc(sizeof(DM_BLOB_BINDING)));
    if (!b)
        return DM_SM_MALLOC;
    std::memset(b, 0, sizeof *b);
    b->name = sm_strdup(name);
    b->text = sm_strdup(text);
    b->occ = static_cast<DM_BLOB_OCCUR **>(sm_fmalloc(sizeof(DM_BLOB_OCCUR *) * static_cast<size_t>(count)));
    if (!b->name || !b->text || !b->occ) {
        sm_ffree(b->name);
        sm_ffree(b->text);
        sm_ffree(b->occ);
        sm_ffree(b);
        return DM_SM_MALLOC;
    }
    std::memset(b->occ, 0, sizeof(DM_BLOB_OCCUR *) * static_cast<size_t>(count));
    b->kind = kind;
    b->count = count;
    b->next = e->blob_bindings;
    e->blob_bindings = b;
    // Linked and current before the driver request, because the driver services work on the
    // current binding.
    e->cur_blob_binding = b;
    int rc = 0;
    if (!*text)
        rc = DM_BAD_ARGS;
    if (!rc)
        rc = dm_driver_request(DM_REQ_BLOB_CREATED);
    if (!rc) {
        auto lookup = dm_cells().func_lookup;
        const FNC_ENTRY *f = lookup ? lookup(LIST_PROTOTYPED, text) : nullptr;
        if (f && f->func)
            b->function = reinterpret_cast<int (*)(int)>(f->func);
        else
            rc = DM_BAD_ARGS;
    }
    // Closing undoes the linking and also sends the closing request to the driver.
    if (rc)
        dm_blob_close(b);
    else
        rc = call(b, DM_BLOB_OP_CREATED);
    // The function's answer to the creation becomes the result; the binding stays in the list
    // whatever that answer is.
    e->cur_blob_binding = nullptr;
    return rc;
}

extern "C" int dm_blob_call(int op) { return call(current(), op); }

extern "C" int dm_blob_occur_create(int n)
{
    DM_BLOB_BINDING *b = current();
    if (!b || n < 1 || n > b->count)
        return DM_BAD_ARGS;
    // An existing occurrence counts as success and is not announced again.
    if (b->occ[n - 1])
        return 0;
    DM_ENGINE *e = dm_current();
    auto *o = static_cast<DM_BLOB_OCCUR *>(sm_fmalloc(sizeof(DM_BLOB_OCCUR)));
    // Without a positive binary_size the occurrence is made with no buffer of its own.
    size_t size = e->binary_size > 0 ? static_cast<size_t>(e->binary_size) : 0;
    unsigned char *buffer = size ? static_cast<unsigned char *>(sm_fmalloc(size)) : nullptr;
    if (!o || (size && !buffer)) {
        sm_ffree(o);
        sm_ffree(buffer);
        return DM_SM_MALLOC;
    }
    std::memset(o, 0, sizeof *o);
    if (buffer)
        std::memset(buffer, 0, size);
    o->buffer = buffer;
    b->occ[n - 1] = o;
    /* the new occurrence is the one the driver and the function hear of */
    BlobSwitch use(b, n);
    // The driver hears first and the function second, the reverse of dm_blob_occur_free. On return
    // the switch restores the earlier cur_occ, so creating an occurrence does not select it.
    dm_driver_request(DM_REQ_BLOB_OCCUR_CREATED);
    call(b, DM_BLOB_OP_OCCUR_CREATED);
    return 0;
}

// Keeps just the pointer; the bytes stay the caller's. Without a current occurrence nothing is
// stored and the answer is null.
extern "C" void *dm_blob_data(int op, void *data)
{
    DM_BLOB_BINDING *b = current();
    if (!occurrence(b, b ? b->cur_occ : 0))
        return nullptr;
    if (op == OP_SET)
        b->cur_data = data;
    return b->cur_data;
}

extern "C" int dm_blob_length(int op, int length)
{
    DM_BLOB_BINDING *b = current();
    if (!occurrence(b, b ? b->cur_occ : 0))
        return 0;
    if (op == OP_SET)
        b->cur_len = length;
    return b->cur_len;
}

extern "C" DM_BLOB_BINDING *dm_blob_current(void) { return current(); }

extern "C" DM_BLOB_OCCUR *dm_blob_current_occur(void)
{
    DM_BLOB_BINDING *b = current();
    return occurrence(b, b ? b->cur_occ : 0);
}

// Reading copies the name into the caller's buffer, which must have room for it and its
// terminator; a null buffer just gets the length. Setting with a null or empty name leaves no
// binding current and answers 0, while an unknown name answers -1 and keeps the current one.
extern "C" int dm_blob_select(int op, char *name)
{
    DM_BLOB_BINDING *b = current();
    if (op == OP_GET) {
        if (!b) {
            if (name)
                name[0] = '\0';
            return 0;
        }
        if (name)
            std::strcpy(name, b->name);
        return static_cast<int>(std::strlen(b->name));
    }
    if (op != OP_SET || !dm_current())
        return -1;
    DM_BLOB_BINDING *chosen = nullptr;
    if (name && *name) {
        chosen = dm_blob_find(name);
        if (!chosen)
            return -1;
    }
    // Selecting the binding that is already current keeps its transfer untouched.
    if (chosen != b) {
        current_set(chosen);
        if (chosen) {
            transfer_clear(chosen);
            if (!occurrence(chosen, chosen->cur_occ))
                chosen->cur_occ = 0;
        }
    }
    return chosen ? static_cast<int>(std::strlen(chosen->name)) : 0;
}

extern "C" int dm_blob_occur_index(int op, int n)
{
    DM_BLOB_BINDING *b = current();
    if (!b)
        return 0;
    if (op == OP_GET)
        return b->cur_occ;
    if (op != OP_SET || !occurrence(b, n))
        return 0;
    if (b->cur_occ != n) {
        // The transfer pointer and length belonged to the previous occurrence, so a change of
        // occurrence clears them.
        b->cur_occ = n;
        transfer_clear(b);
    }
    return b->cur_occ;
}

extern "C" int dm_blob_kind(void)
{
    DM_BLOB_BINDING *b = current();
    return b ? b->kind : -1;
}

// Reads or replaces a pointer kept on the binding or on one occurrence. A replaced pointer is
// overwritten, not freed, so its owner must release it first.
extern "C" void *dm_blob_occ_data(int op, int index, void *data)
{
    DM_BLOB_BINDING *b = current();
    if (!b || (op != OP_GET && op != OP_SET))
        return nullptr;
    void **slot = nullptr;
    if (index == OCC_BINDING || index == OCC_BINDING_TOO) {
        slot = &b->data;
    } else {
        DM_BLOB_OCCUR *o = occurrence(b, index == OCC_CURRENT ? b->cur_occ : index);
        if (!o)
            return nullptr;
        slot = &o->data;
    }
    if (op == OP_SET)
        *slot = data;
    return *slot;
}
