/*
 * fontdesc_test.cpp - font descriptors: their exchange with an object's
 * font edits, matching against a device's font list, inheritance from the
 * layout area and the screen, the face name the platform gets, and the
 * application's font rows.
 */
#include <string>
#include <vector>

#include "colmap.h"
#include "fontdesc.h"
#include "korv/foundation/devfonts.h"
#include "korv/foundation/hookcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/fonts.h"
#include "props_fixture.h"

namespace {

// Checks font descriptors through their integer handles: matching against a device's font list,
// the exchange with an object's edits, and inheritance from layout area, screen and application.
// The fixture builds a colour map in memory and loads it before each test, so the expected faces
// and sizes come from that table. Lambdas stand in for the report writer and the platform; they
// capture nothing, so what they share with a test lives in statics that the test resets first.
// Descriptors count sizes in tenths of a point (105 is 10.5), while the map lists whole points.
enum { P_FONT_NAME = 25, P_POINT_SIZE = 26, P_BOLD = 27, P_ITALIC = 28, P_UNDERLINED = 29 };
enum { ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100, ED_ADDIN = 62, ADDIN_FACE = 4 };
using Bytes = std::vector<uint8_t>;

// One entry of the device's list: name is what a setting asks for, face is what a match answers.
// Entries may share a name and differ in restrictions, and empty sizes mean that the font has no
// list of its own.
struct Font {
    std::string name, face;
    Bytes sizes;
    uint16_t restrictions;
};

// A length byte followed by the characters, without a closing zero: "Mono" becomes 4, M, o, n, o
// and an empty string a single 0. One byte limits the text to 255 characters.
Bytes counted(const std::string &s)
{
    Bytes b{static_cast<uint8_t>(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

/* A colour map holding one device section. */
Bytes device_map(const std::string &device, const Bytes &default_sizes, const std::string &default_name,
                 int default_size, const std::vector<Font> &fonts)
{
    Bytes d = counted(device);
    d.insert(d.end(), default_sizes.begin(), default_sizes.end());
    // A zero ends a size list, so an empty list is just this byte and 0 can never be a listed
    // size.
    d.push_back(0);
    for (const Bytes &t : {counted(default_name), counted("")})
        d.insert(d.end(), t.begin(), t.end());
    // The number of fonts takes one byte and must agree with the entries appended by the loop
    // below.
    d.insert(d.end(), {static_cast<uint8_t>(default_size), 0, 0, static_cast<uint8_t>(fonts.size())});
    for (const Font &f : fonts) {
        // The restrictions are two bytes, high byte first.
        d.insert(d.end(), {static_cast<uint8_t>(f.restrictions >> 8), static_cast<uint8_t>(f.restrictions)});
        d.insert(d.end(), f.sizes.begin(), f.sizes.end());
        d.push_back(0);
        for (const Bytes &t : {counted(f.name), counted(f.face)})
            d.insert(d.end(), t.begin(), t.end());
    }
    d.push_back(255);
    Bytes data{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 15, 0, 0, 0};
    // The stored length includes the block's own 6-byte header, so 100 bytes of section data are
    // written as 106. The closing block has no data and therefore carries the length 6.
    size_t len = d.size() + 6;
    data.insert(data.end(), {13, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0, 0});
    data.insert(data.end(), d.begin(), d.end());
    data.insert(data.end(), {0xFF, 0, 0, 6, 0, 0});
    return data;
}

class FontDescTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        // Arial offers 10 and 12 points. Mono has no sizes and two entries, one without bold and
        // one only for bold, so the weight decides between them. The default sizes are out of
        // order on purpose for the sorting check.
        Bytes map = device_map("windows", {12, 8, 10}, "Courier", 10,
                               {{"Arial", "Arial MT", {10, 12}, 0},
                                {"Mono", "Mono Regular", {}, DF_NO_BOLD},
                                {"Mono", "Mono Bold", {}, DF_BOLD_ONLY}});
        ASSERT_EQ(colour_map_load_memory(map.data(), static_cast<long>(map.size())), 0);
    }
    void TearDown() override
    {
        colour_map_free();
        PropsTest::TearDown();
    }
    // Gives a new handle that the caller has to release. With bold left at STYLE_INHERIT the
    // weight plays no part in the match.
    static int desc(const std::string &name, int size, int bold = STYLE_INHERIT)
    {
        int h = font_desc_new();
        EXPECT_NE(h, 0);
        font_desc_set(h, FA_NAME, 0, name.c_str());
        font_desc_set(h, FA_SIZE, size, nullptr);
        font_desc_set(h, FA_BOLD, bold, nullptr);
        return h;
    }
    // A null text becomes "<null>", because building a std::string from a null pointer is
    // undefined.
    static std::string text(int h, int attribute)
    {
        const char *t = nullptr;
        EXPECT_EQ(font_desc_get(h, attribute, nullptr, &t), 0);
        return t ? t : "<null>";
    }
    static int value(int h, int attribute)
    {
        // Starts at -1, so a failed read does not pass for a size or style of 0.
        int v = -1;
        EXPECT_EQ(font_desc_get(h, attribute, &v, nullptr), 0);
        return v;
    }
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    static std::string face_edit(void *object)
    {
        // The tests write this edit as the ADDIN_FACE index, the name and a closing zero; the text
        // found here begins after the index.
        const edit_item *p = edit_find_index(obj_ext_chain(object), ED_ADDIN, ADDIN_FACE, nullptr);
        return p ? reinterpret_cast<const char *>(p) : "<none>";
    }
};

TEST_F(FontDescTest, MatchingPicksTheEntryThatOffersSizeAndStyles)
{
    // The match column tells which criteria took part. Arial has a size list, so its hits carry
    // FM_SIZES; Mono has none, so 10.5 points pass unchecked and FM_BOLD shows that the weight was
    // compared. Without a match the face is simply the requested name.
    struct Case {
        const char *name;
        int size, bold;
        int answer;
        const char *face;
        int size_after;
        int match;
    } cases[] = {
        {"Arial", 120, STYLE_INHERIT, MATCH_FOUND, "Arial MT", 120, FM_NAME | FM_SIZES},
        /* half points are not in a list of whole points */
        {"Arial", 105, STYLE_INHERIT, MATCH_NONE, "Arial", 105, 0},
        /* no size: the device's default size, offered by the list */
        {"Arial", 0, STYLE_INHERIT, MATCH_FOUND, "Arial MT", 100, FM_NAME | FM_SIZES},
        {"Mono", 105, STYLE_ON, MATCH_FOUND, "Mono Bold", 105, FM_NAME | FM_BOLD},
        {"Mono", 105, STYLE_OFF, MATCH_FOUND, "Mono Regular", 105, FM_NAME | FM_BOLD},
        {"Zed", 120, STYLE_INHERIT, MATCH_NONE, "Zed", 120, 0},
    };
    for (const Case &c : cases) {
        int h = desc(c.name, c.size, c.bold);
        // The match writes its findings into the descriptor itself, so face, size and flags are
        // read only after it.
        EXPECT_EQ(font_desc_match(h, FONT_DEVICE_SCREENS), c.answer) << c.name << " " << c.size;
        EXPECT_EQ(text(h, FA_FACE), c.face) << c.name << " " << c.size;
        EXPECT_EQ(value(h, FA_SIZE), c.size_after) << c.name << " " << c.size;
        EXPECT_EQ(value(h, FA_MATCH), c.match) << c.name << " " << c.size;
        font_desc_release(h);
    }
    /* no name: the device's default font, size and plain styles */
    int h = desc("", 0);
    EXPECT_EQ(font_desc_match(h, FONT_DEVICE_SCREENS), MATCH_FOUND);
    EXPECT_EQ(text(h, FA_NAME), "Courier");
    EXPECT_EQ(value(h, FA_SIZE), 100);
    EXPECT_EQ(value(h, FA_BOLD), STYLE_OFF);
    /* a device without a list */
    int other = desc("Arial", 120);
    // The map has no section for device 7. The answer differs from MATCH_NONE, but the face still
    // falls back to the name.
    EXPECT_EQ(font_desc_match(other, 7), MATCH_NO_LIST);
    EXPECT_EQ(text(other, FA_FACE), "Arial");
}

TEST_F(FontDescTest, ListsOfNamesAndSizes)
{
    static std::vector<std::string> names;
    names.clear();
    // The callback has to dispose of the handle it is given. The name is copied into the vector
    // first, as the pointer need not outlive the descriptor.
    EXPECT_EQ(font_list_names(FONT_DEVICE_SCREENS, [](int h, int) {
                  const char *t = nullptr;
                  font_desc_get(h, FA_NAME, nullptr, &t);
                  names.push_back(t);
                  font_desc_free(h);
                  return 0;
              }),
              2);
    // Mono has two entries in the map but is listed and counted once.
    EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Mono"}));
    static std::vector<int> sizes;
    // The comma expression makes the lambda return 0 after storing the size, since the callback
    // must return an int.
    auto collect = [](int size, int) { return sizes.push_back(size), 0; };
    sizes.clear();
    EXPECT_EQ(font_list_sizes(desc("Arial", 0), FONT_DEVICE_SCREENS, collect), 2);
    // Sizes are listed in whole points, not in the tenths that FA_SIZE uses.
    EXPECT_EQ(sizes, (std::vector<int>{10, 12}));
    /* a font without sizes lists the device's default sizes, sorted */
    sizes.clear();
    int mono = desc("Mono", 0);
    EXPECT_EQ(font_list_sizes(mono, FONT_DEVICE_SCREENS, collect), 3);
    EXPECT_EQ(sizes, (std::vector<int>{8, 10, 12}));
    // Only a list of the font's own counts here, so Mono answers 0 although three default sizes
    // were just listed for it.
    EXPECT_EQ(font_has_sizes(mono, FONT_DEVICE_SCREENS), 0);
    EXPECT_EQ(font_has_sizes(desc("Arial", 0), FONT_DEVICE_SCREENS), 1);
}

TEST_F(FontDescTest, DescriptorsTravelThroughTheObjectsEdits)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    builder->edit(w, ED_FONT_NAME, "Mono");
    // The size is two bytes, high byte first: 0, 105 is 10.5 points.
    builder->edit_bytes(w, ED_FONT_SIZE, {0, 105});
    // Byte 3 packs the styles, each shifted to its place, and the last byte is what FA_EXTRA reads
    // back as 1.
    builder->edit_bytes(w, ED_FONT_STYLE, {0, 0, 0, STYLE_ON << STYLE_ITALIC_SHIFT, 0, 1});
    int h = font_desc_from_object(obj_ext_chain(w));
    EXPECT_EQ(text(h, FA_NAME), "Mono");
    EXPECT_EQ(value(h, FA_SIZE), 105);
    EXPECT_EQ(value(h, FA_ITALIC), STYLE_ON);
    EXPECT_EQ(value(h, FA_EXTRA), 1);
    EXPECT_EQ(value(h, FA_DEFAULT), 0);
    WIDGET_REC *copy = builder->widget(3, 1, 8);
    EXPECT_EQ(font_desc_to_object(h, obj_ext_chain(copy)), 0);
    for (int type : {ED_FONT_NAME, ED_FONT_SIZE, ED_FONT_STYLE}) {
        int a = 0, b = 0;
        const edit_item *pa = edit_find_len(obj_ext_chain(w), type, &a);
        const edit_item *pb = edit_find_len(obj_ext_chain(copy), type, &b);
        ASSERT_NE(pb, nullptr) << type;
        // The strings are built with explicit lengths because the edits contain zero bytes, at
        // which a plain C string would stop.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(pa), static_cast<size_t>(a)),
                  std::string(reinterpret_cast<const char *>(pb), static_cast<size_t>(b)))
            << type;
    }
    /* an empty descriptor leaves no edits */
    EXPECT_EQ(font_desc_to_object(font_desc_new(), obj_ext_chain(copy)), 0);
    // The copy carried all three edits from the step before, so writing an empty descriptor has to
    // remove them, not merely add none.
    for (int type : {ED_FONT_NAME, ED_FONT_SIZE, ED_FONT_STYLE})
        EXPECT_EQ(edit_find(obj_ext_chain(copy), type), nullptr) << type;
    // An unknown handle and, in the next line, an unknown attribute are both refused with 1.
    EXPECT_EQ(font_desc_get(9999, FA_NAME, nullptr, nullptr), 1);
    EXPECT_EQ(font_desc_set(h, 10, 0, nullptr), 1);
    /* released descriptors are gone unless owned */
    int owned = font_desc_copy(h);
    // With an owner set, font_desc_release leaves the descriptor in place; it goes when
    // font_desc_free_owned is called with the same key.
    font_desc_find(owned)->owner = 77;
    font_desc_release(owned);
    font_desc_release(h);
    EXPECT_EQ(font_desc_find(h), nullptr);
    ASSERT_NE(font_desc_find(owned), nullptr);
    font_desc_free_owned(77);
    EXPECT_EQ(font_desc_find(owned), nullptr);
}

TEST_F(FontDescTest, WidgetsInheritFromTheirLayoutAreaAndScreen)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    BOX_REC *area = builder->box(5, 0, 8, 79);
    area->box_flags |= BX_LAYOUT;
    // The name is set only on the screen and bold only on the area, so the widget's font has to be
    // put together from both levels.
    builder->edit(builder->screen(), ED_FONT_NAME, "Mono");
    builder->edit_bytes(area, ED_FONT_STYLE, {0, 0, 0, STYLE_ON << STYLE_BOLD_SHIFT});
    int parent_kind = 0;
    EXPECT_EQ(font_parent(OBJ_WIDGET, w, &parent_kind), area);
    EXPECT_EQ(parent_kind, OBJ_BOX);
    EXPECT_EQ(font_parent(OBJ_BOX, area, &parent_kind), builder->screen());
    int h = font_resolve(OBJ_WIDGET, w, 0, FONT_MODE_APP);
    EXPECT_EQ(text(h, FA_NAME), "Mono");
    EXPECT_EQ(value(h, FA_BOLD), STYLE_ON);
    // The face shows that the merged result was matched too: name and weight together select the
    // bold-only entry.
    EXPECT_EQ(text(h, FA_FACE), "Mono Bold");
    /* the widget's own setting wins */
    builder->edit_bytes(w, ED_FONT_STYLE, {0, 0, 0, STYLE_OFF << STYLE_BOLD_SHIFT});
    // STYLE_OFF is a setting and not the same as STYLE_INHERIT, so it hides the area's bold and
    // selects the entry without bold.
    int own = font_resolve(OBJ_WIDGET, w, 0, FONT_MODE_APP);
    EXPECT_EQ(text(own, FA_FACE), "Mono Regular");
    /* below the area the screen is the parent */
    WIDGET_REC *low = builder->widget(9, 1, 8);
    EXPECT_EQ(font_parent(OBJ_WIDGET, low, &parent_kind), builder->screen());
}

/* The font a widget prints in: mode -1 stops at the screen, unmatched;
   mode 1 takes the application's font at the top and matches the name. */
TEST_F(FontDescTest, WidgetFontsForThePlatformAndReports)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    BOX_REC *area = builder->box(5, 0, 8, 79);
    area->box_flags |= BX_LAYOUT;
    // Each level gives one part: the screen the name, the area 12 points and the widget bold.
    builder->edit(builder->screen(), ED_FONT_NAME, "Mono");
    builder->edit_bytes(area, ED_FONT_SIZE, {0, 120});
    builder->edit_bytes(w, ED_FONT_STYLE, {0, 0, 0, STYLE_ON << STYLE_BOLD_SHIFT});
    FONT_TEMPLATE t{OBJ_WIDGET, w};
    int h = font_desc_of_widget(-1, &t);
    ASSERT_NE(h, 0);
    EXPECT_EQ(text(h, FA_NAME), "Mono");
    EXPECT_EQ(value(h, FA_SIZE), 120);
    EXPECT_EQ(value(h, FA_BOLD), STYLE_ON);
    // An empty face shows that mode -1 did no matching; even a failed match would have filled in
    // the name.
    EXPECT_EQ(text(h, FA_FACE), "");
    font_desc_release(h);
    int matched = font_desc_of_widget(FONT_MODE_APP, &t);
    EXPECT_EQ(text(matched, FA_FACE), "Mono Bold");
    font_desc_release(matched);
    FONT_TEMPLATE none{OBJ_WIDGET, nullptr};
    // Without an object the answer is 0, so there is no descriptor to release.
    EXPECT_EQ(font_desc_of_widget(-1, &none), 0);
}

/* A layout area of a report takes its screen's font with the size the
   report writer's hook gives it (request 30); without the hook its own. */
TEST_F(FontDescTest, ReportAreasAskTheReportWriterForTheirSize)
{
    static std::vector<int> requests;
    static void *asked_for = nullptr;
    requests.clear();
    asked_for = nullptr;
    BOX_REC *area = builder->box(5, 0, 8, 79);
    area->box_flags |= BX_LAYOUT;
    builder->edit(builder->screen(), ED_FONT_NAME, "Mono");
    // The area's own name and size differ from what the hook path should give, so the two results
    // cannot be confused.
    builder->edit(area, ED_FONT_NAME, "Arial");
    builder->edit_bytes(area, ED_FONT_SIZE, {0, 100});
    int own = font_resolve(OBJ_BOX, area, 0, FONT_MODE_APP);
    EXPECT_EQ(text(own, FA_NAME), "Arial");
    EXPECT_EQ(value(own, FA_SIZE), 100);
    font_desc_release(own);
    hook_cells().report_writer_hook = [](int operation, int value, void *data) {
        requests.push_back(operation);
        asked_for = data;
        // For this request value is the handle of the descriptor being built, and the hook changes
        // it in place.
        if (operation == 30)
            font_desc_set(value, FA_SIZE, 120, nullptr);
        return 0;
    };
    int h = font_resolve(OBJ_BOX, area, 0, FONT_MODE_APP);
    EXPECT_EQ(requests, std::vector<int>{30});
    EXPECT_EQ(asked_for, area);
    // With the hook installed the area's own Arial is passed over in favour of the screen's font.
    EXPECT_EQ(text(h, FA_NAME), "Mono");
    EXPECT_EQ(value(h, FA_SIZE), 120);
    font_desc_release(h);
    /* other objects are not the report writer's to size */
    WIDGET_REC *w = builder->widget(2, 1, 8);
    font_desc_release(font_resolve(OBJ_WIDGET, w, 0, FONT_MODE_APP));
    // Still the one request from the area: resolving the widget did not call the hook.
    EXPECT_EQ(requests.size(), 1u);
    // The cell is global, so the hook would otherwise stay installed after this test.
    hook_cells().report_writer_hook = nullptr;
}

/* The report writer keeps the fonts of a report-format screen's objects:
   a release leaves them, a font written makes them stale, and they go
   with the screen's key. */
TEST_F(FontDescTest, ReportScreensKeepTheirObjectsFonts)
{
    // Static so that the hook can read it without a capture; the cases at the end switch it to
    // make the screen an ordinary one.
    static bool report_screen;
    report_screen = true;
    hook_cells().report_writer_hook = [](int operation, int, void *) {
        return operation == RW_OP_KIND && report_screen ? 1 : 0;
    };
    builder->edit(builder->screen(), ED_FONT_NAME, "Mono");
    WIDGET_REC *w = builder->widget(2, 1, 8);
    FONT_TEMPLATE t{OBJ_WIDGET, w};
    int h = font_desc_of_widget(-1, &t);
    ASSERT_NE(h, 0);
    EXPECT_EQ(text(h, FA_NAME), "Mono");
    font_desc_release(h);
    // The same handle after a release shows that the descriptor was kept and handed out again.
    EXPECT_EQ(font_desc_of_widget(-1, &t), h);
    /* the screen's font changed: the widget inherits the new one */
    EXPECT_EQ(sm_prop_set_str(id_of(builder->screen()), P_FONT_NAME, "Arial"), 0);
    int after = font_desc_of_widget(-1, &t);
    EXPECT_NE(after, h);
    // The stale descriptor is freed, not updated in place, so a handle held across a font change
    // is no longer valid.
    EXPECT_EQ(font_desc_find(h), nullptr);
    EXPECT_EQ(text(after, FA_NAME), "Arial");
    font_desc_free_owned(font_cache_key(builder->screen()));
    EXPECT_EQ(font_desc_find(after), nullptr);
    int fresh = font_desc_of_widget(-1, &t);
    EXPECT_NE(fresh, after);
    EXPECT_EQ(text(fresh, FA_NAME), "Arial");
    // Empties the store, so the cases below cannot be answered from a font kept earlier.
    font_desc_free_owned(font_cache_key(builder->screen()));

    /* not a report screen, the switch on, or while a screen opens: a
       descriptor of the caller's own, gone with its release */
    struct Case {
        bool report;
        int switch_off;
        // Fonts are kept with {true, 0, 0}, as above; each case changes exactly one of the three
        // values.
        int inxform;
    } cases[] = {{false, 0, 0}, {true, 1, 0}, {true, 0, 1}};
    int switch_id = sm_prop_name_to_id("qor70_disable_rw_font_cache");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.report << c.switch_off << c.inxform);
        report_screen = c.report;
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, switch_id, c.switch_off), 0);
        sm_iset(I_INXFORM, c.inxform);
        int own = font_desc_of_widget(-1, &t);
        ASSERT_NE(own, 0);
        font_desc_release(own);
        // Gone after a single release, so the descriptor had no owner.
        EXPECT_EQ(font_desc_find(own), nullptr);
    }
    // Both settings outlive the loop and are put back by hand.
    sm_iset(I_INXFORM, 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, switch_id, 0), 0);
    hook_cells().report_writer_hook = nullptr;
}

TEST_F(FontDescTest, AFontSetGivesThePlatformTheFaceName)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    int id = id_of(w);
    EXPECT_EQ(sm_prop_set_str(id, P_FONT_NAME, "Arial"), 0);
    /* character mode keeps no face name */
    EXPECT_EQ(face_edit(w), "<none>");
    static std::vector<int> requests;
    requests.clear();
    // Installing this hook is what ends character mode here: the next font setting writes the face
    // name.
    foundation_cells().ws_hook = [](int request, int, void *) { return requests.push_back(request), 0; };
    EXPECT_EQ(sm_prop_set_str(id, P_POINT_SIZE, "12"), 0);
    EXPECT_EQ(face_edit(w), "Arial MT");
    EXPECT_EQ(requests, (std::vector<int>{4609, 3081}));
    EXPECT_EQ(sm_prop_set_str(id, P_POINT_SIZE, "10.5"), 0);
    // 10.5 is not among Arial's 10 and 12 points, so the match fails and the face falls back from
    // "Arial MT" to the plain name.
    EXPECT_EQ(face_edit(w), "Arial");
}

TEST_F(FontDescTest, ApplicationFontRows)
{
    // An application font name that was never set reads as "9999"; the interactive form of the
    // same read shows "Default".
    EXPECT_EQ(text_of(sm_prop_get_str(PR_APPLICATION, P_FONT_NAME)), "9999");
    EXPECT_EQ(text_of(sm_prop_fetch_str(PROP_SPACE_API | PROP_F_INTERACTIVE, PR_APPLICATION, 0, P_FONT_NAME, 0)), "Default");
    /* the application's font starts as the device's default */
    EXPECT_EQ(text_of(sm_prop_get_str(PR_APPLICATION, P_POINT_SIZE)), "10");
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_BOLD), 0);
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, P_FONT_NAME, "Mono"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(PR_APPLICATION, P_FONT_NAME)), "Mono");
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, P_POINT_SIZE, "12.25"), 0);
    // Sizes are kept in tenths: 12.25 points are 122.5 tenths, rounded up to 123, which reads back
    // as "12.3".
    EXPECT_EQ(text_of(sm_prop_get_str(PR_APPLICATION, P_POINT_SIZE)), "12.3");
    // Zero is refused as a setting, although in a descriptor it stands for no size.
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, P_POINT_SIZE, "0"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_ITALIC, 1), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_ITALIC), 1);
    // A style takes 0, 1 or 9999 for inherit; 2 is rejected.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_UNDERLINED, 2), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_UNDERLINED, 9999), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_UNDERLINED), 9999);
    /* a widget without settings of its own inherits the application's */
    WIDGET_REC *w = builder->widget(2, 1, 8);
    int h = font_resolve(OBJ_WIDGET, w, 0, FONT_MODE_APP);
    EXPECT_EQ(text(h, FA_NAME), "Courier");
    // The 12.25 points set above, after rounding to tenths.
    EXPECT_EQ(value(h, FA_SIZE), 123);
    EXPECT_EQ(value(h, FA_ITALIC), STYLE_ON);
}

TEST_F(FontDescTest, AScreenFontChangeReachesItsMembersBeforeInput)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    REGION_REC *label = builder->region(4, 1, "text");
    WIDGET_REC *own = builder->widget(6, 1, 8);
    builder->edit(own, ED_FONT_NAME, "Arial");
    // This widget already has the face that its own font name leads to, so the screen's change
    // must not cause a notice for it.
    builder->edit_bytes(own, ED_ADDIN, {ADDIN_FACE, 'A', 'r', 'i', 'a', 'l', ' ', 'M', 'T', 0});
    /* character mode: no marks */
    EXPECT_EQ(sm_prop_set_str(screen_id(), P_FONT_NAME, "Zed"), 0);
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_FONT_STYLE), nullptr);
    // Describes only the start of the data sent with request 3081: a kind, then the object
    // concerned.
    struct Notice {
        int32_t kind;
        void *object;
    };
    static std::vector<std::pair<int, void *>> told;
    told.clear();
    foundation_cells().ws_hook = [](int request, int code, void *data) {
        // Other requests are ignored, so the list holds just these notices, in order.
        if (request == 3081)
            told.emplace_back(code, static_cast<Notice *>(data)->object);
        return 0;
    };
    EXPECT_EQ(sm_prop_set_str(screen_id(), P_FONT_NAME, "Mono"), 0);
    auto marked = [](void *object) {
        int length = 0;
        const edit_item *p = edit_find_len(obj_ext_chain(object), ED_FONT_STYLE, &length);
        // The mark is the lowest bit of byte 5. The length is tested first, because a style edit
        // may be only 4 bytes long.
        return p && length >= 6 && (p[5] & 1);
    };
    EXPECT_TRUE(marked(w));
    EXPECT_TRUE(marked(label));
    EXPECT_TRUE(marked(builder->screen()));
    /* the screen's own notice, then the pending refresh */
    EXPECT_EQ(told, (std::vector<std::pair<int, void *>>{{4, builder->screen()}, {140, builder->screen()}}));
    told.clear();
    // The setting only left marks; the refresh writes the new face names, clears the marks and
    // sends a notice for each changed object.
    font_refresh_screen(builder->screen());
    EXPECT_EQ(face_edit(w), "Mono Regular");
    EXPECT_EQ(face_edit(label), "Mono Regular");
    EXPECT_FALSE(marked(w));
    EXPECT_FALSE(marked(builder->screen()));
    /* only the objects whose face name changed are told */
    EXPECT_EQ(told, (std::vector<std::pair<int, void *>>{{4, w}, {4, label}}));
    told.clear();
    // With no marks left a second refresh has nothing to do and sends no notices.
    font_refresh_screen(builder->screen());
    EXPECT_TRUE(told.empty());
}

TEST_F(FontDescTest, OldScreensKeepTheirFacesAsFontSettings)
{
    WIDGET_REC *w = builder->widget(2, 1, 8);
    REGION_REC *plain = builder->region(4, 1, "text");
    REGION_REC *underlined = builder->region(5, 1, "note");
    // Only a face name is stored here, with no font name edit; the conversion has to turn it into
    // one.
    builder->edit_bytes(w, ED_ADDIN, {ADDIN_FACE, 'O', 'l', 'd', 0});
    // This property, set to 1, is what the conversion carries over into P_UNDERLINED below.
    ASSERT_EQ(sm_prop_set_int(id_of(underlined), 16, 1), 0);
    font_convert_old(builder->screen(), 1536);
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(w), P_FONT_NAME)), "Old");
    EXPECT_EQ(sm_prop_get_int(id_of(w), P_UNDERLINED), 9999);
    EXPECT_EQ(sm_prop_get_int(id_of(underlined), P_UNDERLINED), 1);
    // The conversion adds only what the object had: the underlined text gets a style, while its
    // name still reads as inherited.
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(underlined), P_FONT_NAME)), "9999");
    // An object with neither a face nor an underline comes out without any font edits, so it goes
    // on inheriting everything.
    for (int type : {ED_FONT_NAME, ED_FONT_SIZE, ED_FONT_STYLE})
        EXPECT_EQ(edit_find(obj_ext_chain(plain), type), nullptr) << type;
    /* reading the underline in the program's id space left no id behind */
    OBJID_NODE t{};
    t.kind = OBJ_WIDGET;
    t.object = w;
    // A negative answer means that no id is registered for this widget in that space.
    EXPECT_LT(sm_prop_objid_find(PROP_SPACE_QPL, &t), 0);
}

} // namespace
