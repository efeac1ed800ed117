/*
 * picload.cpp - pictures of report items: the readers tried in order on a
 * library member or a file, and the per-report picture cache, so that a
 * picture printed on every page is read once per report.
 *
 * Each item gets its own small payload (a copy of the name and a pointer
 * to the cached picture): items are freed one by one, the picture only
 * with the cache.
 */
#include <cstring>
#include <string>

#include "korv/foundation/libmembers.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/smmem.h"
#include "korv/model/screenstack.h"
#include "korv/report/rwtypes.h"
#include "rwalloc.h"
#include "rwpicture.h"
#include "rwscreen.h"

namespace {

struct RW_PICTURE_CACHE {
    RW_PICTURE_CACHE *next;
    char *name;     /* picture name */
    char *output;   /* output picture file (the HTML driver's), or null */
    RW_PICTURE *picture;
    int32_t loaded; /* the file was read; an entry that was not is tried again */
};

RW_PICTURE_READER_ROW *readers()
{
    static RW_PICTURE_READER_ROW table[RW_PICTURE_READERS] = {{sm_rw_bmp_read, "bmp"}, {sm_rw_gif_read, "gif"}};
    return table;
}

/* The cache's list in the screen's report extension; null without one. */
RW_PICTURE_CACHE **cache_of(SCREEN_REC *screen)
{
    RW_REPORT_EXT *ext = screen ? sm_rw_report_ext(screen) : nullptr;
    return ext ? reinterpret_cast<RW_PICTURE_CACHE **>(&ext->pictures) : nullptr;
}

RW_PICTURE_CACHE *entry_of(const RW_ITEM_PICTURE *payload)
{
    RW_PICTURE_CACHE **cache = payload ? cache_of(static_cast<SCREEN_REC *>(payload->screen)) : nullptr;
    for (RW_PICTURE_CACHE *e = cache ? *cache : nullptr; e; e = e->next)
        if (e->picture == payload->picture)
            return e;
    return nullptr;
}

/* The name with the reader's extension in place of its own; empty when
   that is the name itself. */
std::string with_extension(const char *name, const char *extension)
{
    char *built = sm_rw_add_extension(name, extension);
    std::string out = built && std::strcmp(built, name) != 0 ? built : "";
    sm_rw_free(built);
    return out;
}

char **read_member(const char *member, RW_PICTURE_READER reader)
{
    char *temp = library_member_to_temp(member);
    if (!temp)
        return nullptr;
    char **lines = reader(temp);
    file_remove(temp);
    sm_ffree(temp);
    return lines;
}

char **read_file_or_path(const std::string &name, RW_PICTURE_READER reader)
{
    if (name.empty())
        return nullptr;
    if (char **lines = reader(name.c_str()))
        return lines;
    const char *path = sm_fi_path(name.c_str());
    return path && name != path ? reader(std::string(path).c_str()) : nullptr;
}

void picture_clear(RW_PICTURE *p)
{
    sm_rw_free(p->pixels);
    sm_rw_free(p->palette);
    *p = RW_PICTURE{};
}

} // namespace

RW_PICTURE_READER_ROW *sm_rw_picture_readers() { return readers(); }

int sm_rw_picture_reader_add(RW_PICTURE_READER reader, const char *extension)
{
    for (int i = 0; i < RW_PICTURE_READERS; ++i)
        if (!readers()[i].reader) {
            readers()[i] = {reader, extension};
            return 0;
        }
    return -1;
}

char **sm_rw_picture_file_read(const char *name)
{
    if (!name || !*name)
        return nullptr;
    char *member = library_member_to_temp(name);
    char **lines = nullptr;
    for (int i = 0; !lines && i < RW_PICTURE_READERS && readers()[i].reader; ++i) {
        const RW_PICTURE_READER_ROW &r = readers()[i];
        if (member)
            lines = r.reader(member);
        std::string other = with_extension(name, r.extension);
        if (!lines && !other.empty())
            lines = read_member(other.c_str(), r.reader);
    }
    if (member) {
        file_remove(member);
        sm_ffree(member);
    }
    for (int i = 0; !lines && i < RW_PICTURE_READERS && readers()[i].reader; ++i) {
        const RW_PICTURE_READER_ROW &r = readers()[i];
        lines = read_file_or_path(name, r.reader);
        if (!lines)
            lines = read_file_or_path(with_extension(name, r.extension), r.reader);
    }
    return lines;
}

RW_ITEM_PICTURE *sm_rw_picture_load(const char *name, SCREEN_REC *report_screen)
{
    if (!name || !*name)
        return nullptr;
    RW_PICTURE_CACHE **cache = cache_of(report_screen);
    RW_PICTURE_CACHE *entry = nullptr;
    for (RW_PICTURE_CACHE *e = cache ? *cache : nullptr; e && !entry; e = e->next)
        if (std::strcmp(e->name, name) == 0)
            entry = e;
    RW_PICTURE *own = nullptr;
    if (!entry || !entry->loaded) {
        /* an entry that did not load is read again in place: items made
           from it earlier still point at its picture */
        RW_PICTURE *picture = entry ? entry->picture : (own = rw_new<RW_PICTURE>());
        if (!picture)
            return nullptr;
        char **lines = sm_rw_picture_file_read(name);
        int32_t loaded = lines && sm_rw_xpm_decode(lines, picture) == 0;
        if (!loaded)
            picture_clear(picture);
        sm_rw_xpm_free(lines);
        if (entry) {
            entry->loaded = loaded;
        } else if (cache) {
            entry = rw_new<RW_PICTURE_CACHE>();
            char *copy = sm_rw_strdup(name);
            if (!entry || !copy) {
                sm_rw_free(entry);
                sm_rw_free(copy);
                picture_clear(own);
                sm_rw_free(own);
                return nullptr;
            }
            *entry = RW_PICTURE_CACHE{*cache, copy, nullptr, own, loaded};
            *cache = entry;
            own = nullptr;
        }
    }
    RW_ITEM_PICTURE *payload = rw_new<RW_ITEM_PICTURE>();
    char *copy = sm_rw_strdup(name);
    if (!payload || !copy) {
        sm_rw_free(payload);
        sm_rw_free(copy);
        if (own) {
            picture_clear(own);
            sm_rw_free(own);
        }
        return nullptr;
    }
    /* without a report screen the picture is the item's own */
    *payload = RW_ITEM_PICTURE{copy, entry ? entry->picture : own, entry ? report_screen : nullptr};
    return payload;
}

int sm_rw_picture_cached(const RW_ITEM_PICTURE *payload) { return entry_of(payload) != nullptr; }

const char *sm_rw_picture_file_of(const RW_ITEM_PICTURE *payload)
{
    RW_PICTURE_CACHE *e = entry_of(payload);
    return e ? e->output : nullptr;
}

void sm_rw_picture_file_set(const RW_ITEM_PICTURE *payload, const char *name)
{
    if (RW_PICTURE_CACHE *e = entry_of(payload)) {
        char *copy = sm_rw_strdup(name);
        if (copy || !name) {
            sm_rw_free(e->output);
            e->output = copy;
        }
    }
}

void sm_rw_picture_cache_free(SCREEN_REC *report_screen)
{
    RW_PICTURE_CACHE **cache = cache_of(report_screen);
    while (RW_PICTURE_CACHE *e = cache ? *cache : nullptr) {
        *cache = e->next;
        picture_clear(e->picture);
        sm_rw_free(e->picture);
        sm_rw_free(e->name);
        sm_rw_free(e->output);
        sm_rw_free(e);
    }
}
