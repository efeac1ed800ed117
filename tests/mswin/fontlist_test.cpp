/*
 * fontlist_test.cpp - the font families and sizes handed to the property
 * system one descriptor at a time, and descriptors filled from their
 * font texts.
 */
#include <set>
#include <string>
#include <vector>

#include "korv/platformops.h"
#include "korv/props/fonts.h"
#include "mwfonts.h"
#include "mswin_fixture.h"

// Checks font listing and descriptor normalisation against the fonts of the machine it runs on, so
// expected faces come from GDI itself or from settings text. A test builds a descriptor and passes
// it to the lister, which calls record() once per family or size; record() copies what it sees
// into the Seen that g_seen points at. Descriptor fields go by number: 1 is the face, 2 the font
// text, 3 the size in tenths of a point, 4 to 6 bold, italic and underline. A test releases the
// descriptors it made, while those given to the callback must already be released when the listing
// returns.
extern "C" int sm_mw_dispatch(int code, int value, void *data);

namespace {

using FontListTest = MswinTest;

/* What the callback saw: faces, sizes, indexes; it stops at stop_at. */
struct Seen {
    std::vector<std::string> faces;
    std::vector<int> sizes, indexes, handles;
    // No index equals -1, so by default the listing runs to its end.
    int stop_at = -1;
};
// The callback receives no context argument, so its target is passed here. It must be set for the
// whole of a listing, since record() uses it unchecked.
Seen *g_seen = nullptr;

int record(int descriptor, int index)
{
    const char *face = nullptr;
    int size = 0;
    font_desc_get(descriptor, 1, nullptr, &face);
    font_desc_get(descriptor, 3, &size, nullptr);
    // The texts are copied because the descriptor does not outlive the listing; a null face
    // becomes "" since a std::string cannot be built from null.
    g_seen->faces.push_back(face ? face : "");
    g_seen->sizes.push_back(size);
    g_seen->indexes.push_back(index);
    g_seen->handles.push_back(descriptor);
    // A non-zero answer asks the lister to stop calling.
    return index == g_seen->stop_at ? 1 : 0;
}

int list(int descriptor, Seen &seen)
{
    g_seen = &seen;
    int n = sm_mw_font_list(descriptor, record);
    g_seen = nullptr;
    return n;
}

/* The display's faces of one kind (TrueType or raster), from the system. */
int CALLBACK collect(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    // The one LPARAM has to carry both the wanted type mask and the result, hence the pair.
    auto *out = reinterpret_cast<std::pair<DWORD, std::vector<std::string>> *>(data);
    // Names beginning with '@' are the vertical-writing variants of a face, not families of their
    // own.
    if ((type & out->first) && font->lfFaceName[0] != '@')
        out->second.push_back(font->lfFaceName);
    return 1;
}

std::vector<std::string> faces_of(DWORD type)
{
    std::pair<DWORD, std::vector<std::string>> out{type, {}};
    HDC dc = GetDC(nullptr);
    // A null family name makes GDI report one font for each family. The call returns only after
    // the last callback, so passing the address of a local is fine.
    EnumFontFamiliesA(dc, nullptr, collect, reinterpret_cast<LPARAM>(&out));
    ReleaseDC(nullptr, dc);
    return out.second;
}

// The face is set on top of the font text only when given. The caller releases the descriptor.
int descriptor(const char *spec, const char *face = nullptr)
{
    int d = font_desc_new();
    font_desc_set(d, 2, 0, spec);
    if (face)
        font_desc_set(d, 1, 0, face);
    return d;
}

// Reading a field of a descriptor that is gone fails with a non-zero answer, which serves here as
// the test for release.
bool released(int d) { return font_desc_get(d, 1, nullptr, nullptr) != 0; }

TEST_F(FontListTest, FamiliesAreListedOneDescriptorEachThenReleased)
{
    Seen seen;
    int n = list(0, seen);
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<int>(seen.faces.size()), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(seen.indexes[static_cast<size_t>(i)], i);
    std::set<std::string> listed(seen.faces.begin(), seen.faces.end());
    // Checked in one direction only: the mask leaves out fonts that are neither TrueType nor
    // raster, so the listing may hold more than this.
    for (const std::string &f : faces_of(TRUETYPE_FONTTYPE | RASTER_FONTTYPE))
        EXPECT_TRUE(listed.count(f)) << f;
    for (int h : seen.handles)
        EXPECT_TRUE(released(h)) << "descriptor " << h;

    Seen stopped;
    // Indexes 0 and 1 are reported and the second answer stops it, so two calls are expected; the
    // display needs at least two families.
    stopped.stop_at = 1;
    EXPECT_EQ(list(0, stopped), n) << "the answer counts every family";
    EXPECT_EQ(stopped.faces.size(), 2u) << "no call after a non-zero answer";
    for (int h : stopped.handles)
        EXPECT_TRUE(released(h));
}

TEST_F(FontListTest, ARasterFaceListsItsDistinctSizes)
{
    std::vector<std::string> raster = faces_of(RASTER_FONTTYPE);
    ASSERT_FALSE(raster.empty()) << "the display has no raster face";
    for (const std::string &face : raster) {
        // The text carries a size and a style as well, so the lister has to pick the face out of
        // it.
        int d = descriptor((face + "-10-bold").c_str());
        Seen seen;
        int n = list(d, seen);
        ASSERT_GT(n, 0) << face;
        EXPECT_EQ(static_cast<int>(seen.sizes.size()), n) << face;
        std::set<int> distinct(seen.sizes.begin(), seen.sizes.end());
        // A set drops repeats, so equal counts mean that no size came twice.
        EXPECT_EQ(distinct.size(), seen.sizes.size()) << face;
        for (int tenths : seen.sizes) {
            EXPECT_GT(tenths, 0) << face;
            // Sizes are in tenths, so 8 points arrives as 80 and a whole size leaves no remainder.
            EXPECT_EQ(tenths % 10, 0) << face << ": whole points";
        }
        for (int h : seen.handles)
            EXPECT_TRUE(released(h));
        font_desc_release(d);
    }
}

TEST_F(FontListTest, AScalableOrMissingFaceListsNoSizes)
{
    std::vector<std::string> truetype = faces_of(TRUETYPE_FONTTYPE);
    ASSERT_FALSE(truetype.empty());
    // The answer tells the two empty cases apart: 0 for a face that exists but scales freely, -1
    // for a face the display lacks.
    struct {
        std::string spec;
        int want;
    } const rows[] = {
        {truetype.front() + "-12", 0},
        {truetype.front(), 0},
        {"No Such Face-10", -1},
    };
    for (const auto &r : rows) {
        int d = descriptor(r.spec.c_str());
        Seen seen;
        EXPECT_EQ(list(d, seen), r.want) << r.spec;
        EXPECT_TRUE(seen.sizes.empty()) << r.spec;
        font_desc_release(d);
    }
}

TEST_F(FontListTest, ADescriptorWithoutFontTextListsTheApplicationFace)
{
    std::vector<std::string> raster = faces_of(RASTER_FONTTYPE);
    ASSERT_FALSE(raster.empty());
    settings(("[Korvimund Fonts]\nApplicationFont=" + raster.front() + "-8\n").c_str());
    int plain = descriptor(raster.front().c_str()), empty = descriptor("");
    Seen named, fallback;
    int n = list(plain, named);
    EXPECT_GT(n, 0);
    // With an empty text the face must come from ApplicationFont, so both descriptors have to give
    // the same sizes.
    EXPECT_EQ(list(empty, fallback), n);
    EXPECT_EQ(fallback.sizes, named.sizes);
    font_desc_release(plain);
    font_desc_release(empty);
}

struct Parts {
    std::string face, spec;
    int size, bold, italic, underline;
};

Parts parts(int d)
{
    Parts p{"", "", 0, 0, 0, 0};
    const char *text = nullptr;
    font_desc_get(d, 1, nullptr, &text);
    p.face = text ? text : "";
    font_desc_get(d, 2, nullptr, &text);
    p.spec = text ? text : "";
    font_desc_get(d, 3, &p.size, nullptr);
    font_desc_get(d, 4, &p.bold, nullptr);
    font_desc_get(d, 5, &p.italic, nullptr);
    font_desc_get(d, 6, &p.underline, nullptr);
    return p;
}

TEST_F(FontListTest, NormalisingFillsThePartsAndRewritesTheFontText)
{
    settings("[Korvimund Fonts]\nApplicationFont=Courier New-10-italic\n[Korvimund FontTable]\nbody=Tahoma-9-bold\n");
    // A face or size set on the descriptor beats the text, which is rewritten to match: "Arial-10"
    // with Tahoma and 120 becomes "Tahoma-12". An empty text takes its parts from ApplicationFont
    // but stays empty. With translate on, "body" gets the parts of Tahoma-9-bold and keeps its
    // name as text; the table is searched for the whole text, so "body-8" finds no entry and is
    // split as a plain face and size.
    struct {
        const char *spec, *face;
        int size, translate;
        Parts want;
    } const rows[] = {
        {"Arial-10.5-bold", nullptr, 0, 0, {"Arial", "Arial-10.5-bold", 105, 1, 0, 0}},
        {"Arial-bold-10", nullptr, 0, 0, {"Arial", "Arial-10-bold", 100, 1, 0, 0}},
        {"Arial-underline", nullptr, 0, 0, {"Arial", "Arial-underline", 0, 0, 0, 1}},
        {"Arial-10", "Tahoma", 120, 0, {"Tahoma", "Tahoma-12", 120, 0, 0, 0}},
        {"", nullptr, 0, 0, {"Courier New", "", 100, 0, 1, 0}},
        {"", nullptr, 0, 1, {"Courier New", "", 100, 0, 1, 0}},
        {"body", nullptr, 0, 1, {"Tahoma", "body", 90, 1, 0, 0}},
        {"body", nullptr, 0, 0, {"body", "body", 0, 0, 0, 0}},
        {"body-8", nullptr, 0, 1, {"body", "body-8", 80, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        int d = descriptor(r.spec, r.face);
        // A zero in the row means the size is left unset, so that the text can supply it.
        if (r.size)
            font_desc_set(d, 3, r.size, nullptr);
        EXPECT_EQ(sm_mw_font_desc_normalise(d, r.translate), 0);
        Parts got = parts(d);
        std::string at = std::string(r.spec) + " translate " + std::to_string(r.translate);
        EXPECT_EQ(got.face, r.want.face) << at;
        EXPECT_EQ(got.spec, r.want.spec) << at;
        EXPECT_EQ(got.size, r.want.size) << at;
        EXPECT_EQ(got.bold, r.want.bold) << at;
        EXPECT_EQ(got.italic, r.want.italic) << at;
        EXPECT_EQ(got.underline, r.want.underline) << at;
        font_desc_release(d);
    }
}

TEST_F(FontListTest, ThePlatformOperationsReachTheFontQuestions)
{
    settings("[Korvimund FontTable]\nbody=Tahoma-9\n");
    int d = descriptor("body");
    EXPECT_EQ(sm_mw_dispatch(PO_FONT_PARTS, d, nullptr), 0);
    EXPECT_EQ(parts(d).face, "body") << "no data: no translation";
    font_desc_release(d);
    // A fresh descriptor is needed: the first call has already filled in the face "body", and a
    // face that is set wins over the text.
    d = descriptor("body");
    int any = 1;
    EXPECT_EQ(sm_mw_dispatch(PO_FONT_PARTS, d, &any), 0);
    EXPECT_EQ(parts(d).face, "Tahoma");
    EXPECT_EQ(parts(d).size, 90);
    font_desc_release(d);

    Seen seen;
    // list() would call the lister directly, so the dispatch route has to set and clear the
    // callback's target itself.
    g_seen = &seen;
    int n = sm_mw_dispatch(PO_FONT_ENUM, 0, reinterpret_cast<void *>(&record));
    g_seen = nullptr;
    EXPECT_GT(n, 0);
    EXPECT_EQ(static_cast<int>(seen.faces.size()), n);
}

} // namespace
