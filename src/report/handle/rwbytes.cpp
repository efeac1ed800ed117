/*
 * rwbytes.cpp - little-endian numbers of report output files, the readers
 * of a record held in memory, and web texts.
 *
 * Web-texts record body, all numbers little-endian, entries to the end:
 *   offset  size  meaning
 *   0       2     property id (9236: a script)
 *   2       2     text length n
 *   4       n     text bytes, no terminator
 */
#include <cstring>

#include "rwalloc.h"
#include "rwhandle.h"

namespace {

// Writes numbers to a stream low byte first, reads them back from a record in memory, and keeps a
// store of web texts on top of both. The readers share the buffer's position, which a number read
// advances only when enough bytes remain, so calls must follow the order of the record. The store
// holds scripts in one list and other properties in a second. sm_rw_web_texts_read fills it
// through sm_rw_web_text_add, and sm_rw_web_texts_write sends it out in the same entry format.
int put_bytes(FILE *stream, const unsigned char *bytes, size_t n)
{
    return stream && std::fwrite(bytes, 1, n, stream) == n ? 0 : 1;
}

int32_t left(const RW_READ_BUFFER *b) { return b->size - b->position; }

// Walks to the end so that a list keeps the order of adding. The node's next must already be null,
// as it is not set here.
template <class T> void append_node(T **head, T *node)
{
    while (*head)
        head = &(*head)->next;
    *head = node;
}

} // namespace

// Only the low 16 bits are written: 9236 is 0x2414 and goes out as 14 24.
int sm_rw_put_u16(FILE *stream, uint32_t value)
{
    unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    return put_bytes(stream, b, 2);
}

int sm_rw_put_u16b(FILE *stream, uint32_t value) { return sm_rw_put_u16(stream, value); }

int sm_rw_put_u32(FILE *stream, uint32_t value)
{
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return put_bytes(stream, b, 4);
}

uint32_t sm_rw_buf_get_u16(RW_READ_BUFFER *b)
{
    // A short buffer gives 0 and leaves the position alone, so a caller that must tell this from a
    // stored 0 has to check the remaining bytes first.
    if (left(b) < 2)
        return 0;
    const unsigned char *p = b->bytes + b->position;
    b->position += 2;
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t sm_rw_buf_get_u32(RW_READ_BUFFER *b)
{
    if (left(b) < 4)
        return 0;
    const unsigned char *p = b->bytes + b->position;
    b->position += 4;
    // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more does not
    // reach an int's sign bit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Copies up to the first zero byte and returns how many bytes remain. The destination needs length
// + 1 bytes for the terminator.
int32_t sm_rw_buf_get_text(RW_READ_BUFFER *b, char *destination, int32_t length)
{
    destination[0] = '\0';
    if (length <= 0 || left(b) <= 0)
        return left(b) < 0 ? 0 : left(b);
    int32_t n = length < left(b) ? length : left(b);
    const unsigned char *p = b->bytes + b->position;
    int32_t k = 0;
    while (k < n && p[k]) {
        destination[k] = static_cast<char>(p[k]);
        ++k;
    }
    destination[k] = '\0';
    // Moves past the whole field even when the text ended early: a length of 10 with a zero at
    // byte 3 copies 3 bytes but skips 10.
    b->position += n;
    return left(b);
}

// With duplicate ids the first one added is found. Scripts are not searched here, since
// sm_rw_web_text_add puts them in the other list.
const char *sm_rw_web_text(const RW_WEB_TEXTS *web, int id)
{
    for (const RW_WEB_PAIR *p = web ? web->texts : nullptr; p; p = p->next)
        if (p->id == id)
            return p->text;
    return nullptr;
}

RW_TEXT_LIST *sm_rw_web_scripts(const RW_WEB_TEXTS *web) { return web ? web->scripts : nullptr; }

int sm_rw_web_text_add(RW_WEB_TEXTS *web, int id, const char *text)
{
    // The store keeps its own copy, so the caller still owns the text passed in; null is stored as
    // an empty text.
    char *copy = sm_rw_strdup(text ? text : "");
    if (!copy)
        return -1;
    if (id == RW_PR_JAVASCRIPT) {
        RW_TEXT_LIST *s = rw_new<RW_TEXT_LIST>();
        if (!s)
            return sm_rw_free(copy), -1;
        s->text = copy;
        append_node(&web->scripts, s);
    } else {
        RW_WEB_PAIR *p = rw_new<RW_WEB_PAIR>();
        if (!p)
            return sm_rw_free(copy), -1;
        p->id = id;
        p->text = copy;
        append_node(&web->texts, p);
    }
    return 0;
}

void sm_rw_web_texts_free(RW_WEB_TEXTS *web)
{
    if (!web)
        return;
    for (RW_TEXT_LIST *s = web->scripts; s;) {
        // The next pointer has to be read before its node is freed.
        RW_TEXT_LIST *next = s->next;
        sm_rw_free(s->text);
        sm_rw_free(s);
        s = next;
    }
    for (RW_WEB_PAIR *p = web->texts; p;) {
        RW_WEB_PAIR *next = p->next;
        sm_rw_free(p->text);
        sm_rw_free(p);
        p = next;
    }
    sm_rw_free(web);
}

// Returns the size of the entries, each its text length plus 4, so a single text "abc" gives 7.
int32_t sm_rw_web_texts_write(FILE *stream, const RW_WEB_TEXTS *web)
{
    if (!web)
        return 0;
    int32_t total = 0;
    auto entry = [&](int id, const char *text) {
        size_t n = text ? std::strlen(text) : 0;
        // The length field has 16 bits, so longer texts are cut to 65535 bytes to keep length and
        // data in step.
        if (n > 0xFFFF)
            n = 0xFFFF;
        sm_rw_put_u16(stream, static_cast<uint32_t>(id));
        sm_rw_put_u16(stream, static_cast<uint32_t>(n));
        if (n)
            put_bytes(stream, reinterpret_cast<const unsigned char *>(text), n);
        total += static_cast<int32_t>(n) + 4;
    };
    for (const RW_WEB_PAIR *p = web->texts; p; p = p->next)
        entry(p->id, p->text);
    // Scripts follow all other texts, so reading back keeps the order within each list but not how
    // the two were mixed.
    for (const RW_TEXT_LIST *s = web->scripts; s; s = s->next)
        entry(RW_PR_JAVASCRIPT, s->text);
    return total;
}

// The result belongs to the caller, who releases it with sm_rw_web_texts_free. Null means that no
// entry was found or that memory ran out.
RW_WEB_TEXTS *sm_rw_web_texts_read(RW_READ_BUFFER *b)
{
    RW_WEB_TEXTS *web = nullptr;
    while (left(b) >= 4) {
        int id = static_cast<int>(sm_rw_buf_get_u16(b));
        int32_t n = static_cast<int32_t>(sm_rw_buf_get_u16(b));
        // An entry that claims more than the record holds is cut to what remains.
        if (n > left(b))
            n = left(b);
        char *text = static_cast<char *>(sm_rw_alloc(static_cast<size_t>(n) + 1));
        if (!web)
            web = rw_new<RW_WEB_TEXTS>();
        if (!text || !web) {
            sm_rw_free(text);
            sm_rw_web_texts_free(web);
            return nullptr;
        }
        if (n > 0)
            sm_rw_buf_get_text(b, text, n);
        int rc = sm_rw_web_text_add(web, id, text);
        // The add made its own copy, so this buffer is released whether or not it succeeded.
        sm_rw_free(text);
        if (rc != 0) {
            sm_rw_web_texts_free(web);
            return nullptr;
        }
    }
    // One to three stray bytes cannot form an entry header; they are skipped so that the record
    // counts as fully read.
    b->position = b->size;
    return web;
}
