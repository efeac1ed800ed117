/*
 * fontlist.cpp - the property system's font questions: the display's font
 * families and the sizes of a face, handed out one font descriptor at a
 * time, and a descriptor's parts filled from its font text.
 */
#include "mwfonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/props/fonts.h"

namespace {

/* Descriptor attributes as the font questions number them. */
enum { FD_FACE = 1, FD_SPEC = 2, FD_SIZE = 3, FD_BOLD = 4, FD_ITALIC = 5, FD_UNDERLINE = 6 };
// The first two are answers of list_sizes that are not counts; a raster face gives a count of at
// least 1.
enum { FACE_MISSING = -1, FACE_SCALABLE = 0, POINTS_PER_INCH = 72 };

int CALLBACK family(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    // Faces flagged DEVICE_FONTTYPE are left out. Returning 1 keeps the enumeration going.
    if (!(type & DEVICE_FONTTYPE))
        reinterpret_cast<std::vector<std::string> *>(data)->push_back(font->lfFaceName);
    return 1;
}

// Carries the resolution into face_size and the findings back out. logpixels must be above 0,
// because face_size divides by it.
struct SizeSearch {
    int logpixels;
    bool found;
    bool scalable;
    std::vector<int> tenths; /* distinct, in enumeration order */
};

int CALLBACK face_size(const LOGFONTA *, const TEXTMETRICA *metric, DWORD type, LPARAM data)
{
    auto *s = reinterpret_cast<SizeSearch *>(data);
    s->found = true;
    if (!(type & RASTER_FONTTYPE)) {
        /* A scalable face comes in any size: nothing to list. */
        s->scalable = true;
        return 0;
    }
    // The height without internal leading becomes whole points, then tenths: at 96 pixels per
    // inch, 16 pixels give 16 * 72 / 96 = 12 points, stored as 120. The division drops fractions,
    // so 12 and 13 pixels both give 90 and are listed once.
    int tenths = (metric->tmHeight - metric->tmInternalLeading) * POINTS_PER_INCH / s->logpixels * 10;
    if (std::find(s->tenths.begin(), s->tenths.end(), tenths) == s->tenths.end())
        s->tenths.push_back(tenths);
    return 1;
}

std::string text_of(int descriptor, int attribute)
{
    const char *text = nullptr;
    font_desc_get(descriptor, attribute, nullptr, &text);
    return text ? text : "";
}

int value_of(int descriptor, int attribute)
{
    int value = 0;
    font_desc_get(descriptor, attribute, &value, nullptr);
    return value;
}

/* Hands a descriptor per entry to the callback until it answers non-zero,
   then releases them all. */
template <typename Fill>
void offer(size_t count, Fill fill, MW_FONT_LIST_FN callback)
{
    std::vector<int> made;
    bool more = true;
    for (size_t i = 0; i < count; ++i) {
        // When no descriptor can be had the loop ends early, and those already made are still
        // released below.
        int d = font_desc_new();
        if (!d)
            break;
        made.push_back(d);
        fill(d, i);
        // After a non-zero answer the remaining descriptors are still made and filled, but the
        // callback is not called again. It must not keep a descriptor, since offer releases them
        // before returning.
        if (more && callback)
            more = callback(d, static_cast<int>(i)) == 0;
    }
    for (int d : made)
        font_desc_release(d);
}

int list_families(MW_FONT_LIST_FN callback)
{
    std::vector<std::string> faces;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, nullptr, family, reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(nullptr, dc);
    offer(faces.size(), [&](int d, size_t i) { font_desc_set(d, FD_FACE, 0, faces[i].c_str()); }, callback);
    // Counts the faces found, even when the callback stopped early.
    return static_cast<int>(faces.size());
}

int list_sizes(int descriptor, MW_FONT_LIST_FN callback)
{
    std::string spec = text_of(descriptor, FD_SPEC);
    if (spec.empty())
        spec = sm_mw_app_font_spec();
    char *face = nullptr;
    if (sm_mw_font_spec_split(spec.c_str(), &face, nullptr, nullptr, nullptr, nullptr) != 0 || !face)
        return FACE_MISSING;
    std::string name = face;
    std::free(face);

    HDC dc = GetDC(nullptr);
    // In MM_TEXT one logical unit is one pixel, which the size sum in face_size relies on. The old
    // mode is put back before the DC is released.
    int mapping = SetMapMode(dc, MM_TEXT);
    SizeSearch search{GetDeviceCaps(dc, LOGPIXELSY), false, false, {}};
    if (search.logpixels > 0 && !name.empty())
        EnumFontsA(dc, name.c_str(), face_size, reinterpret_cast<LPARAM>(&search));
    SetMapMode(dc, mapping);
    ReleaseDC(nullptr, dc);
    if (!search.found)
        return FACE_MISSING;
    if (search.scalable)
        return FACE_SCALABLE;
    offer(search.tenths.size(), [&](int d, size_t i) { font_desc_set(d, FD_SIZE, search.tenths[i], nullptr); },
          callback);
    return static_cast<int>(search.tenths.size());
}

} // namespace

extern "C" {

// Descriptor 0 asks for the families, any other for the sizes of the face in its font text.
int sm_mw_font_list(int descriptor, MW_FONT_LIST_FN callback)
{
    return descriptor ? list_sizes(descriptor, callback) : list_families(callback);
}

// Brings a descriptor's parts and its font text into line. The parts are read from the text only
// when the face is empty; otherwise they stand, and the text is rebuilt from them.
int sm_mw_font_desc_normalise(int descriptor, int translate)
{
    std::string face = text_of(descriptor, FD_FACE);
    std::string in_use = text_of(descriptor, FD_SPEC);
    // An empty text stands for the application font, and from_default remembers that for the last
    // step.
    bool from_default = in_use.empty();
    if (from_default)
        in_use = sm_mw_app_font_spec();
    else if (translate)
        in_use = mw_font_name_translate(in_use.c_str());

    if (face.empty()) {
        char *split_face = nullptr;
        int size = 0, bold = 0, italic = 0, underline = 0;
        if (sm_mw_font_spec_split(in_use.c_str(), &split_face, &size, &bold, &italic, &underline) == 0 && split_face) {
            face = split_face;
            std::free(split_face);
            font_desc_set(descriptor, FD_FACE, 0, face.c_str());
            font_desc_set(descriptor, FD_SIZE, size, nullptr);
            font_desc_set(descriptor, FD_BOLD, bold, nullptr);
            font_desc_set(descriptor, FD_ITALIC, italic, nullptr);
            font_desc_set(descriptor, FD_UNDERLINE, underline, nullptr);
        }
    }
    char *formatted = sm_mw_font_spec_format(face.c_str(), value_of(descriptor, FD_SIZE), value_of(descriptor, FD_BOLD),
                                             value_of(descriptor, FD_ITALIC), value_of(descriptor, FD_UNDERLINE));
    if (!formatted)
        return 0;
    // A rebuilt text equal to the application font's is stored as empty, so the descriptor goes on
    // standing for that font. One that differs, say in size, is written out.
    if (in_use != formatted)
        font_desc_set(descriptor, FD_SPEC, 0, formatted);
    else if (from_default)
        font_desc_set(descriptor, FD_SPEC, 0, "");
    std::free(formatted);
    return 0;
}

} // extern "C"
