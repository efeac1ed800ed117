/*
 * fontdesc.cpp - font descriptors by handle, and their exchange with an
 * object's font edits (98 name, 99 size, 100 style and extra word) and the
 * face name kept as add-in code 4.
 */
#include <iterator>
#include <new>

#include "fontdesc.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
// Keeps the font descriptors in one shared list and carries their values to and from an object's
// edits. A caller gets a handle from font_desc_new, font_desc_copy or font_desc_from_object, works
// on it by attribute, may write it back with font_desc_to_object, and then releases it. Handle 0
// stands for failure throughout, as the counter starts at 1 and returns to 1 after its last value.
enum { ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100, ED_ADDIN = 62, ADDIN_FACE = 4 };
constexpr int32_t HANDLE_LAST = 0x7FFFFFFF;

std::list<FONT_DESC>::iterator find_it(int handle)
{
    // This search leaves the order alone; font_desc_find is the one that moves its find to the
    // front.
    auto &list = font_state().descs;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->handle == handle)
            return it;
    return list.end();
}

/* The edit's bytes (data only); empty when absent. */
std::string edit_bytes(EXT_BLOCK **chain, int type, int index = -1)
{
    int length = 0;
    const edit_item *p = index < 0 ? edit_find_len(chain, type, &length) : edit_find_index(chain, type, index, &length);
    return p && length > 0 ? std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(length)) : std::string();
}

/* A text edit up to its NUL or the item's end. */
std::string edit_text(EXT_BLOCK **chain, int type, int index = -1)
{
    std::string b = edit_bytes(chain, type, index);
    // Without a NUL, find answers npos and substr takes the whole text.
    return b.substr(0, b.find('\0'));
}

uint32_t be(const std::string &b, size_t at, size_t n)
{
    // Most significant byte first: 0x01 0x2C read with n 2 gives 300. The caller must have checked
    // that at + n bytes are there.
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}
} // namespace

FontState &font_state()
{
    static FontState s;
    return s;
}

void font_state_reset() { font_state() = FontState{}; }

FONT_DESC *font_desc_find(int handle)
{
    auto &list = font_state().descs;
    auto it = find_it(handle);
    if (it == list.end())
        return nullptr;
    // splice relinks the node without copying it, so pointers to descriptors stay valid until the
    // descriptor is erased.
    list.splice(list.begin(), list, it);
    return &list.front();
}

int font_desc_new()
{
    FontState &s = font_state();
    try {
        FONT_DESC d;
        d.handle = s.next_handle;
        s.descs.push_front(std::move(d));
    } catch (const std::bad_alloc &) {
        // The counter has not moved yet, so a failed allocation uses up no handle.
        return 0;
    }
    /* handles stay positive; a wrap starts again at 1 */
    s.next_handle = s.next_handle == HANDLE_LAST ? 1 : s.next_handle + 1;
    return s.descs.front().handle;
}

int font_desc_copy(int handle)
{
    FONT_DESC *from = font_desc_find(handle);
    if (!from)
        return 0;
    FONT_DESC copy = *from;
    int h = font_desc_new();
    // When font_desc_new failed, h is 0, which finds nothing, and 0 is answered.
    if (FONT_DESC *d = font_desc_find(h)) {
        copy.handle = h;
        // The copy starts unowned, so it can be released even when its source is kept under a
        // cache key.
        copy.owner = 0;
        *d = std::move(copy);
    }
    return h;
}

int font_desc_from_object(EXT_BLOCK **chain)
{
    int h = font_desc_new();
    FONT_DESC *d = font_desc_find(h);
    if (!d)
        return 0;
    d->name = edit_text(chain, ED_FONT_NAME);
    std::string size = edit_bytes(chain, ED_FONT_SIZE);
    // An edit shorter than two bytes counts as no size.
    d->size = size.size() >= 2 ? static_cast<int32_t>(be(size, 0, 2)) : 0;
    std::string style = edit_bytes(chain, ED_FONT_STYLE);
    d->style = style.size() >= 4 ? be(style, 0, 4) : 0;
    // The extra word follows the four style bytes; an edit of only four or five bytes still gives
    // its style, with extra 0.
    d->extra = style.size() >= 6 ? be(style, 4, 2) : 0;
    d->face = edit_text(chain, ED_ADDIN, ADDIN_FACE);
    d->is_default = d->name.empty();
    return h;
}

int font_desc_to_object(int handle, EXT_BLOCK **chain)
{
    FONT_DESC *d = font_desc_find(handle);
    if (!d)
        return 1;
    /* fonts kept for reports may inherit from this object */
    ++font_state().generation;
    // The edits are written in turn and the first failure ends the call with the earlier ones in
    // place. The generation has moved by then, so kept fonts turn stale even after a partial
    // write.
    if (edit_put_text(chain, ED_FONT_NAME, d->name.empty() ? nullptr : d->name.c_str()))
        return 1;
    // High byte first, the reverse of be: 120 becomes 0x00 0x78. Only 16 bits are stored, so a
    // size reads back unchanged only within 0 to 65535.
    unsigned char size[2] = {static_cast<unsigned char>(d->size >> 8), static_cast<unsigned char>(d->size)};
    if (edit_put(chain, ED_FONT_SIZE, d->size ? size : nullptr, d->size ? sizeof size : 0))
        return 1;
    unsigned char style[6] = {
        static_cast<unsigned char>(d->style >> 24), static_cast<unsigned char>(d->style >> 16),
        static_cast<unsigned char>(d->style >> 8),  static_cast<unsigned char>(d->style),
        static_cast<unsigned char>(d->extra >> 8),  static_cast<unsigned char>(d->extra),
    };
    bool none = d->style == 0 && d->extra == 0;
    return edit_put(chain, ED_FONT_STYLE, none ? nullptr : style, none ? 0 : sizeof style) ? 1 : 0;
}

int font_desc_get(int handle, int attribute, int *value, const char **text)
{
    FONT_DESC *d = font_desc_find(handle);
    if (!d)
        return 1;
    int v = 0;
    const char *t = nullptr;
    switch (attribute) {
    // The text stays the descriptor's own: the pointer lasts until the name is set again or the
    // descriptor goes.
    case FA_NAME: t = d->name.c_str(); break;
    case FA_FACE: t = d->face.c_str(); break;
    case FA_SIZE: v = d->size; break;
    case FA_BOLD: v = static_cast<int>(d->style >> STYLE_BOLD_SHIFT & 3); break;
    case FA_ITALIC: v = static_cast<int>(d->style >> STYLE_ITALIC_SHIFT & 3); break;
    case FA_UNDERLINE: v = static_cast<int>(d->style >> STYLE_UNDERLINE_SHIFT & 3); break;
    case FA_DEFAULT: v = d->is_default; break;
    case FA_MATCH: v = static_cast<int>(d->match); break;
    case FA_EXTRA: v = static_cast<int>(d->extra); break;
    default: return 1;
    }
    // Both outputs are filled whatever the attribute: a text one gives value 0, a number gives a
    // null text.
    if (value)
        *value = v;
    if (text)
        *text = t;
    return 0;
}

int font_desc_set(int handle, int attribute, int value, const char *text)
{
    FONT_DESC *d = font_desc_find(handle);
    if (!d)
        return 1;
    // Replaces the two bits at shift by the low two of value: style 0x01 with shift 2 and value 2
    // becomes 0x09.
    auto style = [d, value](int shift) {
        d->style = (d->style & ~(3u << shift)) | (static_cast<uint32_t>(value) & 3) << shift;
    };
    try {
        // Setting a name, size or style leaves is_default and match as they were; here those
        // change only through their own attributes.
        switch (attribute) {
        case FA_NAME: d->name = text ? text : ""; break;
        case FA_FACE: d->face = text ? text : ""; break;
        case FA_SIZE: d->size = value; break;
        case FA_BOLD: style(STYLE_BOLD_SHIFT); break;
        case FA_ITALIC: style(STYLE_ITALIC_SHIFT); break;
        case FA_UNDERLINE: style(STYLE_UNDERLINE_SHIFT); break;
        case FA_DEFAULT: d->is_default = value; break;
        case FA_MATCH: d->match = static_cast<uint32_t>(value); break;
        case FA_EXTRA: d->extra = static_cast<uint32_t>(value); break;
        default: return 1;
        }
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 0;
}

void font_desc_release(int handle)
{
    auto it = find_it(handle);
    // Owned descriptors and the application's stay, so callers may release any handle they were
    // given, even one already gone.
    if (it != font_state().descs.end() && it->owner == 0 && it->handle != font_state().app_handle)
        font_state().descs.erase(it);
}

void font_desc_free(int handle)
{
    auto it = find_it(handle);
    if (it == font_state().descs.end())
        return;
    // Forgotten together with the descriptor, because after the counter wraps the old number could
    // belong to another one.
    if (it->handle == font_state().app_handle)
        font_state().app_handle = 0;
    font_state().descs.erase(it);
}

void font_desc_free_owned(int key)
{
    // Owner 0 marks descriptors without an owner, so a key of 0 would free all of those.
    if (key)
        font_state().descs.remove_if([key](const FONT_DESC &d) { return d.owner == key; });
}

int app_font_desc()
{
    FontState &s = font_state();
    if (s.app_handle && font_desc_find(s.app_handle))
        return s.app_handle;
    s.app_handle = font_desc_new();
    // Matched once, when it is made; if making it failed, app_handle stays 0 and the next call
    // tries again.
    if (s.app_handle)
        font_desc_match(s.app_handle, FONT_DEVICE_SCREENS);
    return s.app_handle;
}

std::string font_face_of(void *object)
{
    return edit_text(obj_ext_chain(object), ED_ADDIN, ADDIN_FACE);
}
