/* Effective display attributes and the attribute families. */
#include <string>
#include <vector>

#include "attrs.h"
#include "colmap.h"
#include "data_fixture.h"
#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "screen_builder.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Builds one name row: a length byte that counts itself, the attribute with its high byte first,
// then the name and an optional alias, each closed by a zero. name_row(0x84, "hot") has 4 bytes of
// name and 3 in front, so it starts with 7, 0, 0x84.
Bytes name_row(uint16_t attr, const std::string &name, const std::string &alias = "")
{
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    if (!alias.empty()) {
        body.insert(body.end(), alias.begin(), alias.end());
        body.push_back(0);
    }
    Bytes row{static_cast<uint8_t>(body.size() + 3), static_cast<uint8_t>(attr >> 8), static_cast<uint8_t>(attr)};
    row.insert(row.end(), body.begin(), body.end());
    return row;
}

/* A colour map of name rows (sorted by the caller) and class rows. */
void load_map(const std::vector<Bytes> &names, const Bytes &classes = {}, int class_count = 0)
{
    Bytes data{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 15, 0, 0, 0};
    // Appends one record. Its length covers the 6-byte head as well as the payload, and length and
    // count are both stored high byte first.
    auto record = [&](int type, int count, const Bytes &payload) {
        size_t len = payload.size() + 6;
        data.insert(data.end(), {static_cast<uint8_t>(type), 0, static_cast<uint8_t>(len >> 8),
                                 static_cast<uint8_t>(len), static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count)});
        data.insert(data.end(), payload.begin(), payload.end());
    };
    Bytes all;
    for (const Bytes &n : names)
        all.insert(all.end(), n.begin(), n.end());
    record(10, static_cast<int>(names.size()), all);
    // The record with class rows is left out when there are none.
    if (class_count)
        record(11, class_count, classes);
    // The closing record is a bare head, so its length is 6.
    data.insert(data.end(), {0xFF, 0, 0, 6, 0, 0});
    ASSERT_EQ(colour_map_load_memory(data.data(), static_cast<long>(data.size())), 0);
}

// Fixture for the attribute tests. The colour map is shared by the whole process, so TearDown
// frees it; otherwise the tests that expect no map would depend on which test ran before them.
class Attrs : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    void TearDown() override
    {
        colour_map_free();
        DataTest::TearDown();
    }
    // Attaches a colour edit to a widget or a screen. The data is the kind byte, and only kind 1
    // is followed by a name with its closing zero; for other kinds `name` is ignored.
    static void colour_edit(ScreenBuilder &sb, void *object, int type, int kind, const std::string &name = "")
    {
        Bytes p{static_cast<uint8_t>(kind)};
        if (kind == 1) {
            p.insert(p.end(), name.begin(), name.end());
            p.push_back(0);
        }
        sb.edit_bytes(object, type, p);
    }
};

// The low byte of the named attribute, 0x84, becomes the background in the high byte of the
// result, and the element keeps its own foreground 0x07.
TEST_F(Attrs, BackgroundNamesBecomeBackgroundColours)
{
    load_map({name_row(0x84, "hot")});
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 1);
    w->elements[0].attribute = 0x0007;
    colour_edit(sb, w, NB_BACKGROUND, 1, "hot");
    EXPECT_EQ(field_attr_resolve(&w->elements[0]), 0x8407u);
}

TEST_F(Attrs, AliasChainsResolveUpToTenNames)
{
    std::vector<Bytes> rows;
    /* a0 -> a1 -> ... -> a9 (ten names); b0 -> ... -> b10 (ten aliases) */
    for (int i = 0; i < 10; ++i)
        rows.push_back(name_row(4, "a" + std::to_string(i), i < 9 ? "a" + std::to_string(i + 1) : ""));
    for (int i = 0; i <= 10; ++i)
        rows.push_back(name_row(4, "b" + std::to_string(i), i < 10 ? "b" + std::to_string(i + 1) : ""));
    // load_map leaves sorting to the caller. Byte 3 is where the name starts, after the length and
    // the attribute, and its closing zero ends the comparison before the alias. By text, b10 comes
    // between b1 and b2.
    std::sort(rows.begin(), rows.end(), [](const Bytes &x, const Bytes &y) {
        return std::string(reinterpret_cast<const char *>(&x[3])) < std::string(reinterpret_cast<const char *>(&y[3]));
    });
    load_map(rows);
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 1);
    WIDGET_REC *b = sb.widget(2, 0, 4, "b", 1);
    colour_edit(sb, a, NB_FOREGROUND, 1, "a0");
    colour_edit(sb, b, NB_FOREGROUND, 1, "b0");
    // Chain a ends at its tenth name, a9, which has no alias, and gives its colour 4. Chain b
    // would need an eleventh name, so the foreground falls back to 0x87.
    EXPECT_EQ(field_attr_resolve(&a->elements[0]) & 0xFF, 0x04u);
    EXPECT_EQ(field_attr_resolve(&b->elements[0]) & 0xFF, 0x87u);
}

// With kind 2 and no map, neither half of 0x0112 survives: the background becomes 0x07 and the
// foreground 0x87, the same value a broken alias chain gives.
TEST_F(Attrs, WithoutAColourMapDefaultClassesFallBack)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 1);
    w->elements[0].attribute = 0x0112;
    colour_edit(sb, w, NB_FOREGROUND, 2);
    colour_edit(sb, w, NB_BACKGROUND, 2);
    EXPECT_EQ(field_attr_resolve(&w->elements[0]), 0x0787u);
}

TEST_F(Attrs, ScreenBackgroundPicksAReadableForeground)
{
    load_map({name_row(1, "blue"), name_row(6, "yellow")});
    struct Case {
        const char *name;
        // Background in the high byte, chosen foreground in the low one: yellow is 6 and gets
        // 0x80, blue is 1 and gets 0x07.
        uint32_t attribute;
    } cases[] = {{"yellow", 0x0680}, {"blue", 0x0107}};
    for (const Case &c : cases) {
        ScreenBuilder sb;
        colour_edit(sb, sb.screen(), NB_BACKGROUND, 1, c.name);
        // Makes the screen work out its attribute again after the edit was added; the test then
        // reads the stored value.
        screen_attrs_invalidate(sb.screen());
        EXPECT_EQ(sb.screen()->attribute, c.attribute) << c.name;
    }
}

// The elements hold 0x4002 and the screen background is 3, which gives 0x4302. Only the second
// element is resolved, but the result is stored in the others as well.
TEST_F(Attrs, InheritingElementsTakeTheScreenBackgroundTogether)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 3);
    sb.screen()->attribute = 0x0300;
    for (int k = 0; k < 3; ++k)
        w->elements[k].attribute = 0x4002;
    EXPECT_EQ(field_attr_resolve(&w->elements[1]), 0x4302u);
    EXPECT_EQ(w->elements[2].attribute, 0x4302u);
    EXPECT_TRUE(w->elements[0].flags[3] & 0x20);
}

TEST_F(Attrs, AttributeChangesKeepWhatTheyShould)
{
    record_hooks();
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 2);
    model().current_screen = sb.screen();
    w->elements[0].attribute = 0x12340017;
    // Replaces the low 16 bits only; the upper half, 0x1234, has to stay.
    EXPECT_EQ(sm_chg_attr(1, 4), 0);
    EXPECT_EQ(w->elements[0].attribute, 0x12340004u);
    // Sets just the bits in the mask, so 0x04 becomes 0x14 and the foreground stays.
    EXPECT_EQ(sm_mod_attr(1, 0x10, 0x10), 0);
    EXPECT_EQ(w->elements[0].attribute, 0x12340014u);
    notices().clear();
    // Repeating the change alters nothing and must not send a notice.
    EXPECT_EQ(sm_mod_attr(1, 0x10, 0x10), 0);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(sm_o_chg_attr(1, 2, 2), 0);
    EXPECT_EQ(w->elements[1].attribute & 0xFFFF, 2u);
    EXPECT_EQ(sm_chg_attr(9, 2), -1);
}

TEST_F(Attrs, OccurrenceAttributesTravelWithTheOccurrence)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 2);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = array_info_attach(w, 20, 0, 1);
    ASSERT_EQ(array_scroll_init(info), 0);
    for (int k = 1; k <= 10; ++k)
        sm_o_putfield(1, k, "v");
    // Occurrence 7 has no attribute of its own at this point, and the call answers -1.
    EXPECT_EQ(sm_i_mod_attr("a", 7, 4, 0xFFFF), -1);
    // Occurrence 7 is outside the window of 2 elements, so this attribute has to wait in storage.
    // The next call names a shown occurrence and can be checked in the element at once.
    EXPECT_EQ(sm_o_achg(1, 7, 0x0104), 0);
    EXPECT_EQ(sm_o_achg(1, 1, 0x0102), 0);
    EXPECT_EQ(w->elements[0].attr_override & 0xFFFF, 0x0102u);
    ASSERT_EQ(fldno_scroll_position(1, 6, -1), 0);
    /* occurrence 7 now stands in the second element, with its attribute */
    EXPECT_EQ(w->elements[1].attr_override & 0xFFFF, 0x0104u);
    // Scrolling back must bring the attribute of occurrence 1 into the first element again, in
    // place of the one that came with occurrence 6.
    ASSERT_EQ(fldno_scroll_position(1, 1, -1), 0);
    EXPECT_EQ(w->elements[0].attr_override & 0xFFFF, 0x0102u);
}
} // namespace
