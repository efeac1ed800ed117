/*
 * Checks how add-in properties set on a widget turn into a PI_ATTRS record, and what geometry the
 * widget gets from them. The Attrs tests write properties by code number, fill a fresh record with
 * sm_pi_attrs_fill and read its fields. The Geometry tests open a screen on the fake platform,
 * flush, and read the widget records that result. Colon references depend on two pieces of global
 * state, the current screen and the ref_parse cell, so the tests that use them set both before the
 * fill and clear them afterwards.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/datacells.h"
#include "korv/model/reftypes.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "length.h"
#include "pi_fixture.h"
#include "piattrs.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

/* Reads a plain field name as the calculator would. */
int read_name(PARSED_REF *out, const char **cursor, int, int, int, const char **)
{
    const char *c = *cursor;
    size_t n = 0;
    // The cast matters: isalnum is undefined for a negative char value.
    while (std::isalnum(static_cast<unsigned char>(c[n])) || c[n] == '_')
        ++n;
    // On an empty or overlong name the output and the cursor stay untouched. A name of exactly
    // PR_NAME_MAX characters is still accepted.
    if (n == 0 || n > PR_NAME_MAX)
        return 1;
    *out = PARSED_REF{};
    out->kind = PR_NAME;
    // No terminator is copied; the bytes after the name are already zero from the value
    // initialisation above.
    std::memcpy(out->name, c, n);
    *cursor = c + n;
    return 0;
}

// ASSERT_EQ returns from this helper only, so after a failed set the test runs on with the failure
// recorded.
void set(WIDGET_REC *w, int code, const char *text)
{
    ASSERT_EQ(addin_prop_set(&w->h.extensions, code, 0, const_cast<char *>(text)), 0);
}

using Attrs = PiTest;

TEST_F(Attrs, DefaultsWithoutEdits)
{
    PI_ATTRS *a = sm_pi_attrs_new();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->vertical_anchor, 0.5f);
    // Both bits are inverted: they are on while flags 17 and 18 are off, so a record without edits
    // starts with both.
    EXPECT_EQ(a->flags, PA_NOT_FLAG17 | PA_NOT_FLAG18);
    // -1 stands for a position that no edit has given; code 41 replaces it in the next test.
    EXPECT_EQ(a->committed_x, -1);
    EXPECT_EQ(a->horizontal_shrinking, 'D');
    EXPECT_EQ(a->region_margin.unit, LU_GRID);
    EXPECT_EQ(a->width.unit, LU_NONE);
    sm_pi_attrs_free(a);
}

TEST_F(Attrs, AddInEditsFillTheRecord)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "w");
    set(w, 14, "12p");
    set(w, 13, "2");
    set(w, 4, "Sans");
    set(w, 18, "0.25");
    set(w, 41, "30");
    set(w, 52, "N");
    set(w, 20, "etched in");
    // A flag is stored under 128 plus its number and carries its value in the third argument, with
    // no text.
    ASSERT_EQ(addin_prop_set(&w->h.extensions, 128 + 19, 1, nullptr), 0);
    ASSERT_EQ(addin_prop_set(&w->h.extensions, 128 + 17, 1, nullptr), 0);
    PI_ATTRS *a = sm_pi_attrs_new();
    sm_pi_attrs_fill(a, &w->h.extensions);
    // The suffix picks the unit: "12p" is 12 pixels, while the bare "2" of the height counts grid
    // units.
    EXPECT_EQ(a->width.unit, LU_PIXELS);
    EXPECT_FLOAT_EQ(a->width.value, 12);
    EXPECT_EQ(a->height.unit, LU_GRID);
    EXPECT_STREQ(a->strings[0], "Sans");
    EXPECT_FLOAT_EQ(a->horizontal_anchor, 0.25f);
    EXPECT_EQ(a->committed_x, 30);
    EXPECT_EQ(a->horizontal_shrinking, 'N');
    EXPECT_EQ(a->border_style, 12);
    // Flag 18 was not set, so its inverted bit remains from the defaults.
    EXPECT_EQ(a->flags, PA_NOT_FLAG18 | PA_FRAME) << "flag 17 set clears bit 0, flag 19 sets the frame";
    sm_pi_attrs_free(a);
}

// Codes 28 and 3 share the slot strings[3]. They are set in descending order on purpose: a fill
// that went by ascending code would end with active.bmp and fail here.
TEST_F(Attrs, TheLaterOfIconAndActivePixmapWins)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "w");
    set(w, 28, "active.bmp");
    set(w, 3, "icon.ico");
    PI_ATTRS *a = sm_pi_attrs_new();
    sm_pi_attrs_fill(a, &w->h.extensions);
    EXPECT_STREQ(a->strings[3], "icon.ico") << "code 3 was written last";
    sm_pi_attrs_free(a);
}

TEST_F(Attrs, ColonReferencesTakeTheirFieldsValues)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "w");
    WIDGET_REC *size = b.widget(2, 0, 6, "size");
    WIDGET_REC *empty = b.widget(3, 0, 6, "empty");
    // The text fills the six-character field without a terminator; the padding blanks must not
    // disturb the parse of "12p".
    std::memcpy(size->elements[0].text, "12p   ", 6);
    // A field of nothing but blanks counts as an empty expansion.
    std::memcpy(empty->elements[0].text, "      ", 6);
    model().current_screen = b.screen();
    // The name after the colon is parsed through this cell, then looked up among the fields of the
    // current screen.
    data_cells().ref_parse = read_name;
    set(w, 14, ":size");
    set(w, 4, ":empty");
    set(w, 12, ":nosuch");
    PI_ATTRS *a = sm_pi_attrs_new();
    sm_pi_attrs_fill(a, &w->h.extensions);
    // The record is filled by now, so the global state is reset before the checks and cannot reach
    // a later test.
    model().current_screen = nullptr;
    data_cells().ref_parse = nullptr;
    EXPECT_EQ(a->width.unit, LU_PIXELS);
    EXPECT_FLOAT_EQ(a->width.value, 12);
    EXPECT_STREQ(a->strings[0], ":empty") << "an empty expansion keeps the raw text";
    EXPECT_STREQ(a->strings[1], ":nosuch") << "a failed expansion keeps the raw text";
    sm_pi_attrs_free(a);
}

// Both screens have a field called "size", one holding 30p and the other 12p, so the resulting
// width tells which screen was read.
TEST_F(Attrs, ColonReferencesOfAnotherScreenReadThatScreensFields)
{
    ScreenBuilder current, other;
    WIDGET_REC *size_here = current.widget(2, 0, 6, "size");
    std::memcpy(size_here->elements[0].text, "30p   ", 6);
    WIDGET_REC *w = other.widget(1, 0, 5, "w");
    WIDGET_REC *size = other.widget(2, 0, 6, "size");
    std::memcpy(size->elements[0].text, "12p   ", 6);
    model().current_screen = current.screen();
    data_cells().ref_parse = read_name;
    set(w, 14, ":size");
    PI_ATTRS *a = sm_pi_attrs_new();
    // The third argument names the screen whose fields the references read, whatever screen is
    // current. The call without it, in the test above, resolves against the current screen.
    sm_pi_attrs_fill(a, &w->h.extensions, other.screen());
    EXPECT_EQ(model().current_screen, current.screen()) << "the current screen comes back";
    model().current_screen = nullptr;
    data_cells().ref_parse = nullptr;
    EXPECT_EQ(a->width.unit, LU_PIXELS);
    EXPECT_FLOAT_EQ(a->width.value, 12) << "the widget's own screen";
    sm_pi_attrs_free(a);
}

// Matching is case-sensitive and an unknown name is no error: "sunken" gives 26, but "Sunken"
// falls back to 10.
TEST(BorderStyle, NamesMapToStyles)
{
    EXPECT_EQ(pi_border_style("default"), 11);
    EXPECT_EQ(pi_border_style("double dash"), 22);
    EXPECT_EQ(pi_border_style("sunken"), 26);
    EXPECT_EQ(pi_border_style("Sunken"), 10);
    EXPECT_EQ(pi_border_style(""), 10);
}

// Fixture whose platform reports a grid cell of 8 by 16 pixels; the expected positions, sizes and
// fit counts below are worked out from these two numbers.
class Geometry : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *req = static_cast<PI_XY_REQ *>(data);
            req->x = 8;
            req->y = 16;
            return 0;
        });
        // Each element serves as its own platform record, which gives it a non-null one without a
        // real window object.
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
    }
    /* Opens and builds the screen. */
    void build(ScreenBuilder &b)
    {
        // Opening only queues work; the widget records can be read once the flush has run it.
        sm_pi_screen_open(b.screen());
        sm_pi_flush();
    }
    void close(ScreenBuilder &b)
    {
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
    }
};

TEST_F(Geometry, PositionsComeFromTheGridUnlessSet)
{
    ScreenBuilder b;
    WIDGET_REC *plain = b.widget(3, 10, 5, "plain");
    plain->widget_type = 2;
    WIDGET_REC *placed = b.widget(4, 0, 5, "placed");
    placed->widget_type = 2;
    set(placed, 15, "100p");
    set(placed, 14, "2.4");
    build(b);
    PI_WIDGET *p = sm_pi_widget_of(plain);
    EXPECT_EQ(p->x, 80) << "cell width times the start column";
    // Row 3 times the cell height of 16.
    EXPECT_EQ(p->y, 48);
    EXPECT_EQ(p->min_width, 8);
    EXPECT_EQ(p->max_width, 32767);
    PI_WIDGET *q = sm_pi_widget_of(placed);
    // The explicit "100p" takes the place of the grid position, which would be 0 for start column
    // 0.
    EXPECT_EQ(q->x, 100);
    // 2.4 x 8 is 19.2, kept as a whole number of pixels.
    EXPECT_EQ(q->width, 19) << "2.4 grid units of 8 pixels";
    EXPECT_EQ(q->committed_width, 19);
    close(b);
}

// A fit count turns a space given in grid cells into pixels and divides it by the size of one
// occurrence. Where that size comes from depends on the widget type.
TEST_F(Geometry, FitCountsFollowTheHeightOfAnOccurrence)
{
    ScreenBuilder b;
    WIDGET_REC *text = b.widget(1, 0, 5, "text", 3);
    text->widget_type = 2;
    WIDGET_REC *list = b.widget(6, 0, 5, "list", 3);
    list->widget_type = 9;
    WIDGET_REC *option = b.widget(12, 0, 5, "option");
    option->widget_type = 8;
    platform->on(PO_LENGTH_TO_PIXELS, [](int, void *data) {
        static_cast<PI_LENGTH_REQ *>(data)->pixels = 0;
        return 0;
    });
    build(b);
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        static_cast<PI_SIZE_REQ *>(data)->height = 20;
        return 0;
    });
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_ROWS, 10, text), 8) << "10 x 16 / 20";
    // 4 x 16 is 64 pixels, and 64 / 20 leaves a part row that is dropped.
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_ROWS, 4, text), 3);
    platform->answer(PO_LINE_HEIGHT, 32);
    // The list ignores the element height of 20, which would give 8, and uses the platform's line
    // height: 160 / 32 is 5.
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_ROWS, 10, list), 5) << "a shared window's line height";
    platform->answer(PO_LINE_HEIGHT, 0);
    // A line height of zero cannot be divided by, so the count asked for comes back unchanged.
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_ROWS, 10, list), 10) << "no line height: all fit";
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_ROWS, 10, option), 0);
    // The handler is replaced after the build so that a column now measures 10 pixels instead of
    // 0.
    platform->on(PO_LENGTH_TO_PIXELS, [](int, void *data) {
        static_cast<PI_LENGTH_REQ *>(data)->pixels = 10;
        return 0;
    });
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIT_COLUMNS, 20, text), 16) << "20 x 8 / 10";
    close(b);
}

} // namespace
