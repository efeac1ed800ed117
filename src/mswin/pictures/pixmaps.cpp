/*
 * pixmaps.cpp - named pictures: a bitmap resource of the executable,
 * else an image file found in the open libraries or along the search
 * path by the readers in table order; shared through a cache keyed by
 * name and mapped flag.
 */
#include "mwpictures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/foundation/libmembers.h"
#include "korv/model/screenstack.h"
#include "mwstate.h"
#include "picdecode.h"

namespace {

// Turns a picture name into a counted MW_PIXMAP and frees it when its last user lets go. A load
// looks in the cache first, then among the bitmap resources, then runs the reader table over
// library members and files; whatever is found gets a cache entry with count 1. The cache, the
// readers and the last found path share one global record, which has no locking here. Each load
// needs one release, and a pixmap's bits are reached between lock and unlock.
enum { NAME_MAX_TRY = 252, EXTENSION_MAX = 4 };

// BMP and GIF take slots 0 and 1, so readers added later are tried after them. The remaining slots
// stay null, and the first null slot ends a scan of the table.
MW_PICTURES initial()
{
    MW_PICTURES p{};
    p.readers[0].reader = mw_bmp_read;
    std::strcpy(p.readers[0].extension, "bmp");
    p.readers[1].reader = mw_gif_read;
    std::strcpy(p.readers[1].extension, "gif");
    return p;
}

MW_PICTURES g_pictures = initial();

struct SystemMapping {
    COLORREF from;
    int to;
};
const SystemMapping MAPPING[] = {
    {RGB(0, 0, 0), COLOR_BTNTEXT},
    {RGB(128, 128, 128), COLOR_BTNSHADOW},
    {RGB(192, 192, 192), COLOR_BTNFACE},
    {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT},
};

// Rewrites the colour table in place, so the block must be writable. Only exact matches change: an
// entry of 192,192,192 becomes the button face colour, while 191,191,191 stays. A 24-bit bitmap
// with colour count 0 has no entries and is left as it is.
void map_colours(BITMAPINFOHEADER *h)
{
    auto *table = reinterpret_cast<RGBQUAD *>(reinterpret_cast<BYTE *>(h) + h->biSize);
    const int n = sm_mw_dib_colors(h);
    for (int i = 0; i < n; ++i) {
        // The old colour is taken once, before any change, so a system colour just written is not
        // mapped a second time.
        COLORREF c = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        for (const SystemMapping &m : MAPPING)
            if (c == m.from) {
                COLORREF s = GetSysColor(m.to);
                table[i].rgbRed = GetRValue(s);
                table[i].rgbGreen = GetGValue(s);
                table[i].rgbBlue = GetBValue(s);
                break;
            }
    }
}

bool exists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The extension is appended, not exchanged: "logo.x" with "bmp" gives "logo.x.bmp".
std::string with_extension(const char *name, const char *extension)
{
    return std::string(name) + "." + extension;
}

// Lets one reader try a library member by way of a temporary file. Both the file and the malloc'd
// path belong to this function, and both go whether or not the reader succeeds.
HGLOBAL offer_member(mw_reader_fn reader, const char *member)
{
    char *temp = library_member_to_temp(member);
    if (!temp)
        return nullptr;
    HGLOBAL got = reader(temp);
    DeleteFileA(temp);
    std::free(temp);
    return got;
}

HGLOBAL load_resource(const char *name, int mapped, int *resource)
{
    HMODULE module = nullptr;
    HRSRC found = sm_mw_resource_find(name, MAKEINTRESOURCEA(2), &module);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return nullptr;
    *resource = 1;
    if (!mapped)
        return loaded;
    /* The colour mapping works on a copy: resources are read-only. */
    *resource = 0;
    // With resource back at 0 the copy is later freed as global memory. If the copy fails, the
    // null handle with resource 0 sends the caller on to the image files.
    return mw_global_copy(LockResource(loaded), SizeofResource(module, found));
}

// The resource flag picks the matching call, so it must tell truly where the handle came from.
void free_pixmap(MW_PIXMAP *p)
{
    if (!p)
        return;
    if (p->resource)
        FreeResource(p->handle);
    else
        GlobalFree(p->handle);
    std::free(p);
}

} // namespace

MW_PICTURES &mw_pictures() { return g_pictures; }

void mw_pictures_reset()
{
    // Entries go whatever their counts, so pixmap pointers still held by callers are dead after
    // this.
    while (MW_PIXMAP_ENTRY *e = g_pictures.cache) {
        g_pictures.cache = e->next;
        free_pixmap(e->pixmap);
        std::free(e->name);
        std::free(e);
    }
    // Must come before the record is overwritten, which would lose the library handle.
    sm_mw_jpeg_lib_free();
    g_pictures = initial();
}

int mw_pixmap_count(MW_PIXMAP *pixmap)
{
    for (MW_PIXMAP_ENTRY *e = g_pictures.cache; e; e = e->next)
        if (e->pixmap == pixmap)
            return e->count;
    return -1;
}

HGLOBAL mw_global_copy(const void *bytes, size_t size)
{
    if (!bytes || !size)
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    void *p = h ? GlobalLock(h) : nullptr;
    if (!p) {
        if (h)
            GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(h);
    return h;
}

extern "C" {

int sm_mw_dib_colors(const BITMAPINFOHEADER *header)
{
    return header ? static_cast<int>(pic_dib_colors(reinterpret_cast<const uint8_t *>(header))) : 0;
}

// Takes the first free slot, which keeps the table without gaps. An extension is cut to 7
// characters, a null one becomes empty, and a full table ignores the reader.
void sm_mw_reader_add(mw_reader_fn reader, const char *extension)
{
    for (auto &slot : g_pictures.readers)
        if (!slot.reader) {
            slot.reader = reader;
            std::snprintf(slot.extension, sizeof slot.extension, "%s", extension ? extension : "");
            return;
        }
}

// The executable comes before the resource module, so its resource wins when both have the name.
// The module is written only on success.
HRSRC sm_mw_resource_find(const char *name, const char *type, HMODULE *module)
{
    if (!name || !*name)
        return nullptr;
    HMODULE places[] = {GetModuleHandleA(nullptr), mw_state().resources};
    for (HMODULE m : places) {
        if (!m)
            continue;
        if (HRSRC r = FindResourceA(m, name, type)) {
            if (module)
                *module = m;
            return r;
        }
    }
    return nullptr;
}

HICON sm_mw_library_icon(const char *name)
{
    HMODULE module = mw_state().resources;
    return module && name ? LoadIconA(module, name) : nullptr;
}

// The answer lies in a shared buffer that the next successful call overwrites. Both spellings,
// bare and with extension, are tried on the search path before either is tried as a library
// member.
const char *sm_mw_image_file_find(const char *name, const char *extension)
{
    if (!name || !*name || std::strlen(name) > NAME_MAX_TRY)
        return nullptr;
    std::string tries[2] = {name, ""};
    if (extension && *extension && std::strlen(extension) <= EXTENSION_MAX)
        tries[1] = with_extension(name, extension);
    for (const std::string &t : tries) {
        if (t.empty())
            continue;
        const char *full = sm_fi_path(t.c_str());
        std::string path = full ? full : t;
        if (exists(path.c_str()) && path.size() < sizeof g_pictures.found) {
            std::snprintf(g_pictures.found, sizeof g_pictures.found, "%s", path.c_str());
            return g_pictures.found;
        }
    }
    for (const std::string &t : tries) {
        if (t.empty())
            continue;
        if (char *temp = library_member_to_temp(t.c_str())) {
            bool fits = std::strlen(temp) < sizeof g_pictures.found;
            // Here the temporary file stays on disk, because its path is the answer.
            if (fits)
                std::snprintf(g_pictures.found, sizeof g_pictures.found, "%s", temp);
            else
                DeleteFileA(temp);
            std::free(temp);
            if (fits)
                return g_pictures.found;
        }
    }
    return nullptr;
}

HGLOBAL sm_mw_pixmap_file_read(const char *name)
{
    if (!name || !*name)
        return nullptr;
    HGLOBAL got = nullptr;
    // The member with the bare name is extracted once and offered to each reader in turn, then
    // deleted after the loop.
    char *plain = library_member_to_temp(name);
    for (auto &slot : g_pictures.readers) {
        if (!slot.reader || got)
            break;
        if (plain)
            got = slot.reader(plain);
        // Each reader tries its own extension before the next reader gets a turn: for "logo", the
        // BMP reader sees "logo" and "logo.bmp" before the GIF reader sees "logo".
        if (!got && slot.extension[0])
            got = offer_member(slot.reader, with_extension(name, slot.extension).c_str());
    }
    if (plain) {
        DeleteFileA(plain);
        std::free(plain);
    }
    // Plain files come only after every reader has failed on the library members. Each name is
    // tried as given, then as the search path resolves it.
    for (auto &slot : g_pictures.readers) {
        if (!slot.reader || got)
            break;
        std::string names[2] = {name, slot.extension[0] ? with_extension(name, slot.extension) : std::string()};
        for (const std::string &n : names) {
            if (n.empty() || got)
                continue;
            got = slot.reader(n.c_str());
            if (!got)
                if (const char *full = sm_fi_path(n.c_str()))
                    got = slot.reader(std::string(full).c_str());
        }
    }
    return got;
}

MW_PIXMAP *sm_mw_pixmap_load(const char *name, int mapped)
{
    if (!name || !*name)
        return nullptr;
    // Any nonzero flag becomes 1, so that it compares equal to the flag stored in the cache.
    mapped = mapped ? 1 : 0;
    for (MW_PIXMAP_ENTRY *e = g_pictures.cache; e; e = e->next)
        if (e->mapped == mapped && std::strcmp(e->name, name) == 0) {
            ++e->count;
            return e->pixmap;
        }
    int resource = 0;
    HGLOBAL handle = load_resource(name, mapped, &resource);
    if (!handle && !resource)
        handle = sm_mw_pixmap_file_read(name);
    if (!handle)
        return nullptr;
    auto *p = static_cast<MW_PIXMAP *>(std::calloc(1, sizeof(MW_PIXMAP)));
    if (!p) {
        if (resource)
            FreeResource(handle);
        else
            GlobalFree(handle);
        return nullptr;
    }
    p->resource = resource;
    p->handle = handle;
    // A mapped pixmap is never a loaded resource at this point: it is a copy or a reader's block,
    // so its table can be written.
    if (mapped) {
        auto *h = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(p));
        if (!h) {
            free_pixmap(p);
            return nullptr;
        }
        map_colours(h);
        sm_mw_pixmap_unlock(p);
    }
    auto *e = static_cast<MW_PIXMAP_ENTRY *>(std::calloc(1, sizeof(MW_PIXMAP_ENTRY)));
    // Without an entry the pixmap still works; it is just not shared, and its release frees it
    // directly.
    if (!e)
        return p;
    e->name = _strdup(name);
    // An empty name never matches a load, since empty names are refused, but the entry still
    // carries the count.
    if (!e->name)
        e->name = static_cast<char *>(std::calloc(1, 1));
    if (!e->name) {
        std::free(e);
        return p;
    }
    e->pixmap = p;
    e->count = 1;
    e->mapped = mapped;
    e->next = g_pictures.cache;
    g_pictures.cache = e;
    return p;
}

void *sm_mw_pixmap_lock(MW_PIXMAP *pixmap)
{
    if (!pixmap || !pixmap->handle)
        return nullptr;
    return pixmap->resource ? LockResource(pixmap->handle) : GlobalLock(pixmap->handle);
}

void sm_mw_pixmap_unlock(MW_PIXMAP *pixmap)
{
    // Only global memory has a lock to undo; a locked resource needs no unlock.
    if (pixmap && !pixmap->resource && pixmap->handle)
        GlobalUnlock(pixmap->handle);
}

void sm_mw_pixmap_release(MW_PIXMAP *pixmap)
{
    if (!pixmap)
        return;
    // Walking by the address of each link lets the first entry be unlinked like the others.
    for (MW_PIXMAP_ENTRY **at = &g_pictures.cache; *at; at = &(*at)->next) {
        MW_PIXMAP_ENTRY *e = *at;
        if (e->pixmap != pixmap)
            continue;
        if (--e->count > 0)
            return;
        *at = e->next;
        std::free(e->name);
        std::free(e);
        break;
    }
    // Reached when the count has run out, or when no entry holds the pixmap.
    free_pixmap(pixmap);
}

} // extern "C"
