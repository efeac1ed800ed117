/*
 * Checks how a colour reference is derived for an element, a label, a screen or a bare attribute.
 * Foreground and background are worked out separately: a colour edit, code 83 or 84, wins over the
 * colour number held in the attribute. A transparent background is taken from the enclosing box or
 * else from the screen, and inherit then points to that record. The tests place objects with
 * ScreenBuilder, set edits and attributes on them, and read the COLOR_REF that the call fills.
 */
#include <string>
#include <vector>

#include "colorref.h"
#include "pi_fixture.h"
#include "screen_builder.h"

namespace {

std::vector<unsigned char> named(const std::string &name)
{
    std::vector<unsigned char> payload{1};
    payload.insert(payload.end(), name.begin(), name.end());
    payload.push_back(0);
    return payload;
}

// The first byte tells the kinds of edit apart: 1 is followed by a name, while 2 gives a side of
// kind CR_NUMBER.
const std::vector<unsigned char> k_scheme{2};

/* A screen with a widget inside a box and a label outside it. */
class ColorRef : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *inside = nullptr;
    REGION_REC *label = nullptr;
    BOX_REC *box = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        // The box starts at row 2, column 2 and covers the widget at row 4, column 5, but not the
        // label on row 15.
        box = b.box(2, 2, 10, 30);
        box->box_flags |= BX_BOX;
        inside = b.widget(4, 5, 8, "inside");
        label = b.region(15, 3, "Total");
    }
};

TEST_F(ColorRef, EachSideComesFromItsEditOrTheAttribute)
{
    // Each byte of the attribute holds one side, and its 0x80 bit adds 8 to the colour: in 0x8183
    // the foreground is 3 + 8 = 11 and the background 1 + 8 = 9.
    struct Case {
        const char *what;
        std::vector<unsigned char> fg_edit, bg_edit; /* empty: no edit */
        uint32_t attribute;
        int fg_kind, fg_index, bg_kind, bg_index;
        const char *fg_name;
    } const cases[] = {
        {"basic", {}, {}, 0x0402, CR_BASIC, 2, CR_BASIC, 4, nullptr},
        {"bright", {}, {}, 0x8183, CR_BASIC, 11, CR_BASIC, 9, nullptr},
        {"named foreground", named("Orange"), {}, 0x0402, CR_NAMED, 0, CR_BASIC, 4, "Orange"},
        {"empty name", named(""), {}, 0x0402, CR_BASIC, 2, CR_BASIC, 4, nullptr},
        {"class colour", {}, k_scheme, 0x0402, CR_BASIC, 2, CR_NUMBER, 0, nullptr},
    };
    for (const Case &c : cases) {
        WIDGET_REC *w = b.widget(20, 1, 4);
        if (!c.fg_edit.empty())
            b.edit_bytes(w, 83, c.fg_edit);
        if (!c.bg_edit.empty())
            b.edit_bytes(w, 84, c.bg_edit);
        w->elements[0].attribute = c.attribute;
        COLOR_REF r{};
        ASSERT_EQ(sm_pi_color_ref_element(&w->elements[0], 1, &r), 0) << c.what;
        EXPECT_EQ(r.attribute, static_cast<int32_t>(c.attribute)) << c.what;
        EXPECT_EQ(r.fg_kind, c.fg_kind) << c.what;
        EXPECT_EQ(r.bg_kind, c.bg_kind) << c.what;
        // The index is checked for basic colours only; the zeros in the other rows are fillers.
        if (c.fg_kind == CR_BASIC) {
            EXPECT_EQ(r.fg_index, c.fg_index) << c.what;
        }
        if (c.bg_kind == CR_BASIC) {
            EXPECT_EQ(r.bg_index, c.bg_index) << c.what;
        }
        EXPECT_EQ(std::string(r.fg_name ? r.fg_name : ""), std::string(c.fg_name ? c.fg_name : "")) << c.what;
    }
}

TEST_F(ColorRef, ATransparentBackgroundInheritsFromTheGroupOrTheScreen)
{
    SCREEN_REC *s = b.screen();
    // Bit 0x4000 marks the background transparent, leaving 7 as the foreground.
    inside->elements[0].attribute = 0x4007;
    label->attribute = 0x4007;
    COLOR_REF r{};
    ASSERT_EQ(sm_pi_color_ref_element(&inside->elements[0], 1, &r), 0);
    EXPECT_EQ(r.bg_kind, CR_GROUP);
    EXPECT_EQ(r.inherit, box);
    ASSERT_EQ(sm_pi_color_ref_label(label, &r), 0);
    EXPECT_EQ(r.bg_kind, CR_SCREEN);
    EXPECT_EQ(r.inherit, s);
    ASSERT_EQ(sm_pi_color_ref_attr(0x4007, &r), 0);
    EXPECT_EQ(r.bg_kind, CR_TRANSPARENT) << "a bare attribute inherits from nothing";
    // The attribute keeps its transparent bit, which shows that the edit is looked at first.
    b.edit_bytes(label, 84, named("Sand"));
    ASSERT_EQ(sm_pi_color_ref_label(label, &r), 0);
    EXPECT_EQ(r.bg_kind, CR_NAMED) << "a named background is not transparent";
    EXPECT_STREQ(r.bg_name, "Sand");
}

TEST_F(ColorRef, AScreenHasOnlyABackgroundAndAnOccurrenceItsOwnAttribute)
{
    SCREEN_REC *s = b.screen();
    s->attribute = 0x0601;
    // A foreground edit on a screen has no effect: the foreground kind stays 0.
    b.edit_bytes(s, 83, named("Ignored"));
    COLOR_REF r{};
    ASSERT_EQ(sm_pi_color_ref_screen(s, &r), 0);
    EXPECT_EQ(r.fg_kind, 0);
    EXPECT_EQ(r.bg_kind, CR_BASIC);
    EXPECT_EQ(r.bg_index, 6);
    FIELD_REC *e = &inside->elements[0];
    // The two attributes differ in the foreground, 2 against 5, so the index tells which was used.
    // A second argument of 0 takes attr_override, 1 takes the element's own attribute.
    e->attribute = 0x0102;
    e->attr_override = 0x0305;
    ASSERT_EQ(sm_pi_color_ref_element(e, 0, &r), 0);
    EXPECT_EQ(r.fg_index, 5) << "the occurrence's attribute";
    ASSERT_EQ(sm_pi_color_ref_element(e, 1, &r), 0);
    EXPECT_EQ(r.fg_index, 2) << "the element's own";
    // A null object is answered with PI_NO_RECORD instead of being read.
    EXPECT_EQ(sm_pi_color_ref_element(nullptr, 1, &r), PI_NO_RECORD);
    EXPECT_EQ(sm_pi_color_ref_group(nullptr, &r), PI_NO_RECORD);
}

} // namespace
