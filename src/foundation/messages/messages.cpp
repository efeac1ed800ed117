/*
 * messages.cpp - message classes read from message files (kind 5): loaded
 * whole, or kept open and read one text at a time through a small cache;
 * override texts; the derived yes, no, decimal, null-edit and error values.
 *
 * Message file: the file header (kind 5, major version 5-7), then one
 * record per class until the end record; type and subtype are the two
 * letters of the class code (0 and 0 for class 0); the count field is the
 * number of messages n.
 *   offset   size   meaning
 *   0        2 x n  big-endian offsets of the texts in the pool
 *   2n       ...    the pool to the record's end: NUL-terminated texts
 * Checks: the offsets fit the record; every offset lies in the pool and
 * its text ends inside it.
 */
#include "korv/foundation/messages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <new>

#include "korv/foundation/fcells.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/osenv.h"
#include "objsearch.h"
#include "korv/foundation/records.h"
#include "setupint.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"
#include "korv/foundation/vofile.h"
#include "vomem.h"

namespace {
// A class has one of two forms. Loaded, it owns pool and texts and has no stream; kept open, it
// has stream and position, and its texts are read when asked for. Several kept-open classes can
// share one stream, so it may be closed only when stream_in_use finds no other user.
struct MSG_CLASS {
    MSG_CLASS *next;
    char code[2];
    // Class number times 4096, so class 8 starts at 32768. The class covers the numbers from base
    // up to base + count - 1.
    uint16_t base;
    int count;
    int kept_open;
    QFILE *stream;    /* kept open */
    int32_t position; /* kept open: start of the class's record */
    // Start of the whole record payload, offsets included. The pointers in texts lead into this
    // block and are not freed one by one.
    char *pool;       /* loaded */
    char **texts;     /* loaded: one pointer per message */
};

// The slot owns its text; number -1 with a null text marks it empty.
struct CacheSlot {
    int number = -1;
    char *text = nullptr;
};

// State shared by the functions below. Override texts, cached texts and the two derived strings
// are separate allocations owned here.
struct MessageClassState {
    MSG_CLASS *classes = nullptr; /* highest base first */
    std::map<int, char *> overrides;
    CacheSlot cache[MSG_CACHE_SLOTS];
    // Slot to be replaced next; it goes round, regardless of which texts were used last.
    int cache_next = 0;
    char number_text[32] = {};
    int yes = 'y', yes_upper = 'Y', no = 'n', no_upper = 'N';
    // 0 means not worked out yet; msg_decimal_char does it on the first request.
    int decimal = 0;
    char *error_label = nullptr;
    char *null_edit = nullptr;
    /* The map's nodes go at exit: the texts they hold go with them. */
    ~MessageClassState()
    {
        for (auto &[n, text] : overrides)
            sm_ffree(text);
    }
};

MessageClassState &classes_state()
{
    static MessageClassState s;
    return s;
}

int header_size(const REC_HEADER &h) { return h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE; }

// Turns a class code into the two bytes that are compared with a record's type and subtype. A
// null, empty or blank code becomes two zeros, the mark of class 0; "SM" becomes 'S' and 'M'.
bool code_of(const char *text, char out[2])
{
    out[0] = out[1] = '\0';
    if (!text || !*text || *text == ' ')
        return false;
    out[0] = text[0];
    out[1] = text[1];
    return true;
}

// Tells whether a kept-open class other than except still reads from the stream. Pass the class
// about to give up its stream as except, or it would count itself.
bool stream_in_use(QFILE *stream, const MSG_CLASS *except)
{
    for (MSG_CLASS *c = classes_state().classes; c; c = c->next)
        if (c != except && c->kept_open && c->stream == stream)
            return true;
    return false;
}

// Frees the loaded form and leaves the stream to the caller. Pointers that sm_msgfind returned
// into this class are invalid afterwards.
void free_contents(MSG_CLASS *c)
{
    sm_ffree(c->pool);
    sm_ffree(c->texts);
    c->pool = nullptr;
    c->texts = nullptr;
}

// Slots are found by message number alone, so this must follow any replacement or removal of a
// class; otherwise an old text would still be returned for its number. Pointers into the cache
// become invalid.
void cache_forget()
{
    MessageClassState &s = classes_state();
    for (CacheSlot &slot : s.cache) {
        sm_ffree(slot.text);
        slot = CacheSlot{};
    }
}

// Recomputes the value that hangs on one message, using the text sm_msgfind finds now, overrides
// included. Other numbers have no effect.
void derive(int number)
{
    MessageClassState &s = classes_state();
    const char *text = sm_msgfind(number);
    switch (number) {
    case SM_YES_MSG:
        // Just the first byte counts: "ja" gives 'j' and 'J'. The cast keeps bytes above 127
        // positive, as toupper requires.
        s.yes = text && *text ? static_cast<unsigned char>(*text) : 'y';
        s.yes_upper = std::toupper(s.yes);
        break;
    case SM_NO_MSG:
        s.no = text && *text ? static_cast<unsigned char>(*text) : 'n';
        s.no_upper = std::toupper(s.no);
        break;
    case SM_ERROR_MSG: {
        // A copy, because the text found belongs to a class, the cache or an override and can be
        // freed later.
        char *copy = text ? sm_strdup(text) : nullptr;
        sm_ffree(s.error_label);
        s.error_label = copy;
        break;
    }
    case SM_NULLEDIT_MSG:
    case SM_RP_NULL_MSG: {
        // Both messages feed one string, so a change of either rebuilds it from the two: a flag
        // character followed by the edit text. With "***" and "y" the result is "y***"; without
        // either text it is "n".
        const char *edit = sm_msgfind(SM_NULLEDIT_MSG);
        const char *rp = sm_msgfind(SM_RP_NULL_MSG);
        size_t n = edit ? std::strlen(edit) : 0;
        // Two bytes more than the edit text, for the flag in front and the NUL behind.
        auto *copy = static_cast<char *>(sm_fmalloc(n + 2));
        if (copy) {
            copy[0] = rp && *rp == 'y' ? 'y' : 'n';
            if (n)
                std::memcpy(copy + 1, edit, n);
            copy[n + 1] = '\0';
        }
        sm_ffree(s.null_edit);
        s.null_edit = copy;
        break;
    }
    case SM_DECIMAL_MSG:
        if (text && *text) {
            s.decimal = static_cast<unsigned char>(*text);
        } else {
            // Without a message the C library decides: it prints 1.0 as "1.0" or "1,0" according
            // to the locale, and the second character is the decimal sign.
            char one[16];
            std::snprintf(one, sizeof one, "%.1f", 1.0);
            s.decimal = static_cast<unsigned char>(one[1]);
        }
        break;
    default:
        break;
    }
}

/* Reads one text of a kept-open class; null when damaged or empty. */
char *read_on_demand(MSG_CLASS *c, int index)
{
    QFILE *f = c->stream;
    REC_HEADER h{};
    // The stream may have been moved by another class that shares it, so the record header is
    // found and read anew for this text.
    if (vofile_seek(f, c->position, 0) != c->position || record_header_read(f, &h) != 0 || vofile_error(f))
        return nullptr;
    // The record length includes the header; what remains is the offset table followed by the
    // pool.
    int64_t payload = static_cast<int64_t>(h.length) - header_size(h);
    int64_t offsets = 2 * static_cast<int64_t>(c->count);
    if (payload < offsets)
        return nullptr;
    int64_t pool_len = payload - offsets;
    /* the record must lie in the file before any of it is believed */
    int32_t total = vofile_size(f);
    if (total < 0 || h.start + header_size(h) + payload > total)
        return nullptr;
    unsigned char b[4];
    if (vofile_seek(f, h.start + header_size(h) + 2 * index, 0) < 0)
        return nullptr;
    // A text ends where the next one starts, so two neighbouring offsets are read; the last
    // message ends with the pool. With offsets 0, 6, 10 and a pool of 15 bytes, message 1 is bytes
    // 6 to 9 and message 2 is bytes 10 to 14.
    int want = index + 1 < c->count ? 4 : 2;
    if (vofile_read(f, b, want) != want)
        return nullptr;
    int64_t start = be_get16u(b, 0);
    int64_t end = want == 4 ? be_get16u(b, 2) : pool_len;
    if (start > pool_len || end > pool_len || end <= start)
        return nullptr;
    // One byte more than the stored text, so that the copy is terminated whatever its last stored
    // byte is.
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(end - start + 1)));
    if (!text)
        return nullptr;
    int32_t at = static_cast<int32_t>(h.start + header_size(h) + offsets + start);
    int32_t n = static_cast<int32_t>(end - start);
    if (vofile_seek(f, at, 0) != at || vofile_read(f, text, n) != n) {
        sm_ffree(text);
        return nullptr;
    }
    text[n] = '\0';
    return text;
}

// The pointer returned stays good until the round of replacements comes back to its slot or the
// cache is forgotten. It belongs to the cache.
char *cached_text(MSG_CLASS *c, int number)
{
    MessageClassState &s = classes_state();
    for (CacheSlot &slot : s.cache)
        if (slot.number == number && slot.text)
            return slot.text;
    char *text = read_on_demand(c, number - c->base);
    // A failed read takes no slot, so the next request tries the file again.
    if (!text)
        return nullptr;
    CacheSlot &slot = s.cache[s.cache_next];
    s.cache_next = (s.cache_next + 1) % MSG_CACHE_SLOTS;
    sm_ffree(slot.text);
    slot.number = number;
    slot.text = text;
    return text;
}

/* Reads the class's record into a pool and a pointer per message, checking
 * every offset against the record. */
int load_class(QFILE *f, const REC_HEADER &h, int n, char **pool_out, char ***texts_out)
{
    // The stream must stand just behind the record header. The payload is read in one piece: with
    // n = 3 and 20 bytes, the first 6 are offsets and the other 14 the pool.
    int64_t payload = static_cast<int64_t>(h.length) - header_size(h);
    if (payload < 2 * static_cast<int64_t>(n) || payload > INT32_MAX)
        return MSG_DAMAGED;
    /* A damaged length is refused before it can cost memory. */
    int32_t at = vofile_seek(f, 0, 1), total = vofile_size(f);
    if (at < 0 || total < at || payload > total - at)
        return MSG_DAMAGED;
    auto *data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(payload) + 1));
    // Room for at least one pointer, so that a class without messages does not ask for zero bytes,
    // where a null result would pass for lack of memory.
    auto *texts = static_cast<char **>(sm_fmalloc(sizeof(char *) * static_cast<size_t>(n > 0 ? n : 1)));
    if (!data || !texts) {
        sm_ffree(data);
        sm_ffree(texts);
        return MSG_NOMEM;
    }
    if (vofile_read(f, data, static_cast<int32_t>(payload)) != payload) {
        sm_ffree(data);
        sm_ffree(texts);
        return MSG_DAMAGED;
    }
    data[payload] = '\0';
    int64_t pool_len = payload - 2 * n;
    char *pool = data + 2 * n;
    for (int i = 0; i < n; ++i) {
        int64_t off = be_get16u(data, 2 * i);
        /* The text must start, and end with its NUL, inside the pool. */
        if (off >= pool_len || !std::memchr(pool + off, '\0', static_cast<size_t>(pool_len - off))) {
            sm_ffree(data);
            sm_ffree(texts);
            return MSG_DAMAGED;
        }
        // Points into data, so both blocks have to be kept and freed together.
        texts[i] = pool + off;
    }
    *pool_out = data;
    *texts_out = texts;
    return 0;
}

QFILE *open_named(const char *name) { return object_file_open(name, KIND_MESSAGES, 0); }

// The setup variable comes before the environment, and an empty one counts as not set. The result
// can be null.
const char *default_file_name()
{
    const char *var = setup_var(SI_MSGS);
    return var && *var ? var : os_getenv("SMMSGS");
}

/* Reads a class from a stream the caller owns; closes it unless kept. */
int read_and_close(QFILE *f, const char *code, int msg_class, int keep_open)
{
    // With keep_open the stream passes to message_class_read, on failure too, so closing it here
    // would close it twice.
    int r = message_class_read(f, code, msg_class, keep_open);
    if (!keep_open)
        vofile_close(f, 0);
    return r;
}
} // namespace

// Finds the record of a class, loads it or notes its position, and then puts the result into the
// class list. The list changes only after reading has succeeded, so a failure leaves an existing
// class of that number usable. Without keep_open the stream stays the caller's.
int message_class_read(QFILE *stream, const char *code, int msg_class, int keep_open)
{
    MessageClassState &s = classes_state();
    uint16_t base = static_cast<uint16_t>(msg_class * 4096);
    char letters[2];
    code_of(code, letters);
    /* A class kept open from the same file shares that file's stream. */
    QFILE *use = stream;
    if (keep_open)
        for (MSG_CLASS *c = s.classes; c; c = c->next)
            if (c->kept_open && c->stream != stream && vofile_same_file(c->stream, stream)) {
                use = c->stream;
                break;
            }
    /* With keep_open the reader owns the stream handed in. */
    auto close_given = [&](bool failed) {
        // After a failure the given stream is closed unless a class already reads from it; after
        // success, if another stream on the same file was taken instead.
        if (keep_open && (failed ? !stream_in_use(stream, nullptr) : use != stream))
            vofile_close(stream, 0);
    };
    int result = 0;
    REC_HEADER h{};
    FILE_HEADER fh{};
    char *pool = nullptr;
    char **texts = nullptr;
    int n = 0;
    if (vofile_seek(use, 0, 0) != 0 || file_header_read(use, &fh) != 0 || fh.kind != KIND_MESSAGES) {
        result = MSG_NOT_MSGFILE;
    } else if ((fh.version >> 8) < 5 || (fh.version >> 8) > 7) {
        // The major version is the high byte, so 0x0600 is version 6 and is accepted.
        result = MSG_VERSION;
    } else {
        for (;;) {
            if (record_header_read(use, &h) != 0 || vofile_error(use)) {
                result = MSG_DAMAGED;
                break;
            }
            if (h.type == REC_TYPE_END) {
                result = MSG_NOT_IN_FILE;
                break;
            }
            if (h.type == static_cast<unsigned char>(letters[0]) && h.subtype == static_cast<unsigned char>(letters[1]))
                break;
            // A record at 100 with length 60 leads to 160. The sum is taken in 64 bits so that a
            // huge length shows as too large instead of wrapping.
            int64_t next = static_cast<int64_t>(h.start) + h.length;
            if (next > INT32_MAX || vofile_seek(use, static_cast<int32_t>(next), 0) != next) {
                result = MSG_DAMAGED;
                break;
            }
        }
        if (result == 0) {
            // The count is taken as signed, so 32768 and above turn negative and are refused as
            // damaged.
            n = static_cast<int16_t>(h.count);
            int64_t payload = static_cast<int64_t>(h.length) - header_size(h);
            // For a class kept open this is the check of the table's size; its offsets are tested
            // one by one in read_on_demand.
            if (n < 0 || payload < 2 * static_cast<int64_t>(n))
                result = MSG_DAMAGED;
            else if (!keep_open)
                result = load_class(use, h, n, &pool, &texts);
        }
    }
    // Stops at the class itself or at its place in the descending order: with 32768 and 4096 in
    // the list, 8192 goes between them.
    MSG_CLASS **link = &s.classes;
    while (*link && (*link)->base > base)
        link = &(*link)->next;
    MSG_CLASS *node = *link && (*link)->base == base ? *link : nullptr;
    if (result == 0 && !node) {
        node = static_cast<MSG_CLASS *>(sm_fmalloc(sizeof(MSG_CLASS)));
        if (!node) {
            sm_ffree(pool);
            sm_ffree(texts);
            result = MSG_NOMEM;
        } else {
            *node = MSG_CLASS{*link, {0, 0}, base, 0, 0, nullptr, 0, nullptr, nullptr};
            *link = node;
        }
    }
    if (result != 0) {
        close_given(true);
        return result;
    }
    // The node's former stream is closed before the pointer is overwritten, unless it is the one
    // now used or another class still needs it.
    if (node->kept_open && node->stream != use && !stream_in_use(node->stream, node))
        vofile_close(node->stream, 0);
    free_contents(node);
    cache_forget();
    node->code[0] = letters[0];
    node->code[1] = letters[1];
    node->count = n;
    node->kept_open = keep_open ? 1 : 0;
    node->stream = keep_open ? use : nullptr;
    node->position = keep_open ? h.start : 0;
    node->pool = pool;
    node->texts = texts;
    close_given(false);
    // The derived values come from this class, so a new copy of it refreshes them. SM_RP_NULL_MSG
    // is not in the list because deriving SM_NULLEDIT_MSG reads both.
    if (base == 32768 && letters[0] == 'S' && letters[1] == 'M')
        for (int m : {SM_YES_MSG, SM_NO_MSG, SM_ERROR_MSG, SM_NULLEDIT_MSG, SM_DECIMAL_MSG})
            derive(m);
    return 0;
}

int message_class_read_stream(const char *code, int msg_class, int skip, QFILE *stream)
{
    // With skip, a class already present is reported as 1 and the stream is not touched.
    if (skip && sm_msg_hastype(msg_class))
        return 1;
    return message_class_read(stream, code, msg_class, 0);
}

// Looks for a text among the overrides, then through the hook, then in the classes. The caller
// must not free the result, and it lasts no longer than the override, class or cache slot behind
// it.
extern "C" char *sm_msgfind(int number)
{
    MessageClassState &s = classes_state();
    auto ov = s.overrides.find(number);
    // A removed override stays in the map with a null text, so the search has to go on past it.
    if (ov != s.overrides.end() && ov->second)
        return ov->second;
    if (xa_hook_fn xa = hook_cells().xa_hook) {
        XA_MSG_REQ req{number, nullptr};
        // The hook's answer counts when it returns 1 with a text that is not empty; otherwise the
        // classes are searched.
        if (xa(XA_MESSAGE_TEXT, &req) == 1 && req.text && *req.text)
            return const_cast<char *>(req.text);
    }
    MSG_CLASS *c = s.classes;
    // Bases descend, so the first one not above the number is the sole candidate. With 32768 and
    // 4096 loaded, number 5000 is message 904 of the class at 4096.
    while (c && c->base > number)
        c = c->next;
    if (!c || number - c->base >= c->count || number < c->base)
        return nullptr;
    if (!c->kept_open)
        return c->texts[number - c->base];
    return cached_text(c, number);
}

extern "C" char *sm_msg_get(int number)
{
    char *text = sm_msgfind(number);
    if (text && *text)
        return text;
    char *out = classes_state().number_text;
    std::snprintf(out, sizeof classes_state().number_text, "<%d-%d>", number / 4096, number % 4096);
    return out;
}

extern "C" int sm_msg_hastype(int msg_class)
{
    for (MSG_CLASS *c = classes_state().classes; c; c = c->next)
        if (c->base == static_cast<uint16_t>(msg_class * 4096))
            return 1;
    return 0;
}

// Returns 1 when skipped, -1 when the file cannot be opened, otherwise the result of
// message_class_read.
extern "C" int sm_n_msg_read(const char *code, int msg_class, int skip, const char *file_name)
{
    if (skip && sm_msg_hastype(msg_class))
        return 1;
    QFILE *f = open_named(file_name);
    if (!f)
        return -1;
    return read_and_close(f, code, msg_class, 0);
}

extern "C" int sm_d_msg_read(const char *code, int msg_class, int skip)
{
    const char *name = default_file_name();
    if (!name || !*name)
        return -1;
    return sm_n_msg_read(code, msg_class, skip, name);
}

extern "C" int sm_msg_read(const char *code, int msg_class, int skip, const char *data)
{
    if (skip && sm_msg_hastype(msg_class))
        return 1;
    QFILE *f = cfile_memory_open(data, MSG_MEMORY_SIZE);
    if (!f)
        return MSG_NOMEM;
    return read_and_close(f, code, msg_class, 0);
}

extern "C" int sm_msgread(const char *code, int msg_class, int flags, const char *text)
{
    if ((flags & MSG_SKIP_LOADED) && sm_msg_hastype(msg_class))
        return 1;
    int keep = flags & MSG_KEEP_OPEN ? 1 : 0;
    const char *name = nullptr;
    // The low three bits choose the source. Modes that yield a file name leave the switch and
    // share the open at the end; the others return from inside it.
    switch (flags & 7) {
    case MSG_MODE_DELETE:
        return sm_msg_del(msg_class);
    case MSG_MODE_DEFAULT:
        name = default_file_name();
        if (!name || !*name)
            return -1;
        break;
    case MSG_MODE_ENVIRON:
        // Here text is the name of an environment variable whose value is the file name.
        name = os_getenv(text);
        if (!name)
            return -1;
        break;
    case MSG_MODE_FILENAME:
        name = text;
        break;
    case MSG_MODE_MEMORY: {
        // A kept-open class goes on reading after this call has returned, so it is not offered for
        // a caller's memory.
        if (keep)
            return MSG_BAD_MODE;
        QFILE *f = text ? cfile_memory_open(text, MSG_MEMORY_SIZE) : nullptr;
        if (!f)
            return -2;
        return read_and_close(f, code, msg_class, 0);
    }
    case MSG_MODE_STDIO: {
        /* The text designates the caller's open file; we read through a
         * stream of our own on it, so our close leaves theirs open. */
        FILE *copy = file_reopen_shared(reinterpret_cast<FILE *>(const_cast<char *>(text)));
        QFILE *f = copy ? vodisk_wrap(copy, 0) : nullptr;
        if (!f)
            return -2;
        if (vofile_seek(f, 0, 0) != 0) {
            vofile_close(f, 0);
            return -2;
        }
        return read_and_close(f, code, msg_class, keep);
    }
    default:
        return MSG_BAD_MODE;
    }
    QFILE *f = name ? vodisk_open(name, 0) : nullptr;
    if (!f)
        return -2;
    return read_and_close(f, code, msg_class, keep);
}

// Unlinks and frees one class, or returns -1 when it is not there. The derived characters and
// strings keep their last values.
extern "C" int sm_msg_del(int msg_class)
{
    MessageClassState &s = classes_state();
    uint16_t base = static_cast<uint16_t>(msg_class * 4096);
    for (MSG_CLASS **link = &s.classes; *link; link = &(*link)->next) {
        MSG_CLASS *c = *link;
        if (c->base != base)
            continue;
        // A shared stream stays open for the classes still reading from it; the last one to go
        // closes it.
        if (c->kept_open && !stream_in_use(c->stream, c))
            vofile_close(c->stream, 0);
        free_contents(c);
        *link = c->next;
        sm_ffree(c);
        cache_forget();
        return 0;
    }
    return -1;
}

extern "C" int sm_msg_set(int number, const char *text)
{
    MessageClassState &s = classes_state();
    char *copy = nullptr;
    if (text) {
        // Copied before the map is touched, so that running out of memory leaves the earlier
        // override in force. A null text removes the override.
        copy = sm_strdup(text);
        if (!copy)
            return -2;
    }
    try {
        // Making a new map entry can throw. The copy is not yet stored then, so the handler frees
        // it, and the exception stays inside this C function.
        char *&slot = s.overrides[number];
        sm_ffree(slot);
        slot = copy;
    } catch (const std::bad_alloc &) {
        sm_ffree(copy);
        return -2;
    }
    // Comes after the change, so that the derived values follow a new override as well as a
    // removed one.
    derive(number);
    return 0;
}

int msg_yes_char() { return classes_state().yes; }
int msg_yes_upper() { return classes_state().yes_upper; }
int msg_no_char() { return classes_state().no; }
int msg_no_upper() { return classes_state().no_upper; }
int msg_decimal_char()
{
    if (!classes_state().decimal)
        derive(SM_DECIMAL_MSG);
    return classes_state().decimal;
}
const char *msg_error_label() { return classes_state().error_label; }
const char *msg_null_edit() { return classes_state().null_edit; }

void messages_reset()
{
    MessageClassState &s = classes_state();
    // Bases are multiples of 4096, so the division gives a class number that leads back to the
    // same base. Each turn removes the head, and the loop ends.
    while (s.classes)
        sm_msg_del(s.classes->base / 4096);
    // The map holds bare pointers, so the texts must be freed before clear drops them.
    for (auto &[n, text] : s.overrides)
        sm_ffree(text);
    s.overrides.clear();
    cache_forget();
    sm_ffree(s.error_label);
    sm_ffree(s.null_edit);
    s.error_label = s.null_edit = nullptr;
    s.yes = 'y';
    s.yes_upper = 'Y';
    s.no = 'n';
    s.no_upper = 'N';
    // Back to not worked out, so the next request derives the decimal sign again.
    s.decimal = 0;
    s.cache_next = 0;
}
