/* Text placement for graphic drivers: texts measured in twips placed on
 * a line, right-floating ones held back to the line's end, and the pixel
 * accessor of pictures. Items here have 100-twip columns. */
#include <string>
#include <vector>

#include "rw_fixture.h"
#include "rwplace.h"

namespace {

// Checks where the placement code puts texts on a line and which colour bytes it reads from a
// picture. Tests build items with the fixture, pass them with a measured width to
// sm_rw_text_place, and compare what the record callback collected. One context carries spare
// widths and held-back floats from call to call, so items go in from left to right, and a call
// with a null item ends the line. The pixel test at the end uses plain picture structs and leaves
// that context alone.
struct Drawn {
    int32_t x, y;
    std::string text;
};

int record(void *data, int32_t x, int32_t y, const char *text, const char *, int32_t, int32_t)
{
    static_cast<std::vector<Drawn> *>(data)->push_back({x, y, text});
    return 0;
}

class RwPlacement : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_placement_init(&c);
    }
    void TearDown() override
    {
        // Ends the line without a callback before the texts are deleted, so a float still held
        // back is settled while its payload exists.
        sm_rw_text_place(nullptr, &c, 0, 0, nullptr, nullptr);
        for (RW_ITEM_TEXT *t : texts)
            delete t;
        RwTest::TearDown();
    }
    // Column and width count in 100-twip columns. Placement is 0 fixed, 1 left float, 2 right
    // float, 3 centred, 4 right-justified. The text pointer is stored uncopied, so it must outlive
    // the item; the fixture owns the payload until TearDown, which lets a float wait for the
    // flush.
    RW_ITEM item(int column, int width, const char *text, int placement, int style = 0)
    {
        texts.push_back(new RW_ITEM_TEXT{const_cast<char *>(text), nullptr, style, 200});
        RW_ITEM i{};
        i.flags = RW_ITEM_TEXT_KIND;
        i.placement = placement;
        i.cell_width = 100;
        i.cell_height = 240;
        i.x = column * 100;
        i.w = width * 100;
        i.h = 100;
        i.payload = texts.back();
        return i;
    }
    int place(const RW_ITEM &i, int measured) { return sm_rw_text_place(&i, &c, 480, measured, record, &drawn); }
    int flush() { return sm_rw_text_place(nullptr, &c, 0, 0, record, &drawn); }
    // Gives text@x in drawing order; y is left out, so a test that cares about it reads drawn
    // itself.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const Drawn &d : drawn)
            out.push_back(d.text + "@" + std::to_string(d.x));
        return out;
    }
    RW_PLACEMENT_CTX c{};
    std::vector<Drawn> drawn;
    std::vector<RW_ITEM_TEXT *> texts;
};

using Texts = std::vector<std::string>;

TEST_F(RwPlacement, ALeftFloatTakesUpWhatAFixedTextLeft)
{
    place(item(0, 10, "fixed", 0), 600);
    place(item(20, 5, "left", 1), 300);
    // The fixed text fills 600 of its 1000 twips and leaves 400 spare, so the left float moves
    // from 2000 to 1600.
    EXPECT_EQ(order(), (Texts{"fixed@0", "left@1600"}));
    EXPECT_EQ(drawn[0].y, 480);
    flush();
    EXPECT_EQ(order().size(), 2u) << "drawn texts are not drawn again";
}

TEST_F(RwPlacement, RightFloatsWaitForTheLineAndCloseUp)
{
    struct Case {
        const char *name;
        std::vector<std::pair<RW_ITEM, int>> items;
        Texts at_once, after_flush;
    };
    // Right edge minus measured width: b lands at 2000 - 700 = 1300, and a ends there, at 1300 -
    // 800 = 500. Beside a fixed or right-justified text, a gets just its own slack, 1000 - 800 =
    // 200. Centring halves 399 and rounds down to 199.
    std::vector<Case> cases = {
        /* the second floats 300 to the right of its text: the first closes up to it */
        {"two right floats", {{item(0, 10, "a", 2), 800}, {item(10, 10, "b", 2), 700}}, {},
         {"b@1300", "a@500"}},
        /* a fixed text after it leaves a span of spare 0 */
        {"right float then fixed", {{item(0, 10, "a", 2), 800}, {item(10, 10, "f", 0), 700}}, {"f@1000"},
         {"f@1000", "a@200"}},
        {"right float then right-justified", {{item(0, 10, "a", 2), 800}, {item(10, 10, "r", 4), 700}},
         {"r@1300"}, {"r@1300", "a@200"}},
        {"centred", {{item(0, 10, "c", 3), 601}}, {"c@199"}, {"c@199"}},
    };
    for (Case &k : cases) {
        // The context is shared by the cases; the flush that ends one case gives the next a fresh
        // line.
        drawn.clear();
        for (auto &[i, measured] : k.items)
            ASSERT_EQ(place(i, measured), 0) << k.name;
        EXPECT_EQ(order(), k.at_once) << k.name;
        flush();
        EXPECT_EQ(order(), k.after_flush) << k.name;
    }
}

TEST_F(RwPlacement, ABlankTextTakesPartButIsNeverDrawn)
{
    place(item(0, 10, "blank", 0, RW_STYLE_BLANK), 600);
    place(item(20, 5, "left", 1), 300);
    place(item(30, 10, "hidden float", 2, RW_STYLE_BLANK), 100);
    flush();
    // The blank text still leaves its 400 spare, hence 1600 and not 2000.
    EXPECT_EQ(order(), (Texts{"left@1600"}));
}

TEST_F(RwPlacement, NoSlackTextsLeaveNoSpare)
{
    place(item(0, 10, "tight", 0, RW_STYLE_NO_SLACK), 600);
    place(item(20, 5, "left", 1), 300);
    // With the no-slack style the unused 400 twips are not offered, so the float keeps its column
    // at 2000.
    EXPECT_EQ(order(), (Texts{"tight@0", "left@2000"}));
}

TEST_F(RwPlacement, SpansOfOtherHeightsAndTheNextLine)
{
    RW_RECT upper{0, 0, 100, 100}, lower{0, 200, 100, 40};
    ASSERT_EQ(sm_rw_span_add(&c, &upper, 50), 0);
    ASSERT_EQ(sm_rw_span_add(&c, &lower, 30), 0);
    EXPECT_EQ(sm_rw_span_min(&c, &upper), 50);
    EXPECT_EQ(sm_rw_span_min(&c, &lower), 30);
    // A null rectangle asks for the minimum over the spans whatever their height.
    EXPECT_EQ(sm_rw_span_min(&c, nullptr), 30);
    RW_RECT between{0, 120, 100, 20};
    // Heights 120 to 140 touch neither span, and no span means no spare.
    EXPECT_EQ(sm_rw_span_min(&c, &between), 0);
    /* a span covering both replaces them */
    RW_RECT all{0, 0, 100, 240};
    ASSERT_EQ(sm_rw_span_add(&c, &all, 70), 0);
    EXPECT_EQ(sm_rw_span_min(&c, nullptr), 70);
    /* the line's end drops them, and those its floating texts made: a
       left float on the next line stays put */
    place(item(0, 10, "float", 2), 700);
    flush();
    // The flush drew the float, so it is cleared to leave the next line's text alone.
    drawn.clear();
    place(item(20, 5, "next line", 1), 300);
    EXPECT_EQ(order(), (Texts{"next line@2000"}));
}

TEST_F(RwPlacement, PixelsDirectOrThroughTheColourTable)
{
    unsigned char rgb[3];
    unsigned char direct[2 * 2 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    RW_PICTURE p{0, 6, 2, 2, 0, 24, nullptr, direct};
    // Rows are 6 bytes and pixels 3, so (1, 1) starts at byte 6 + 3 = 9.
    ASSERT_EQ(sm_rw_picture_pixel(&p, 1, 1, rgb), 0);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{10, 11, 12}));
    /* 1 bit: x = 9 is the second most significant bit of byte 1 */
    unsigned char palette[2 * 4] = {0, 0, 0, 0, 255, 128, 64, 0};
    unsigned char bits[2 * 2] = {0x00, 0x40, 0xff, 0xff};
    RW_PICTURE one{0, 2, 16, 2, 2, 1, palette, bits};
    ASSERT_EQ(sm_rw_picture_pixel(&one, 9, 0, rgb), 0);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{255, 128, 64}));
    // Bit 7 of 0x40 is clear, giving palette entry 0; entries are 4 bytes apart.
    ASSERT_EQ(sm_rw_picture_pixel(&one, 8, 0, rgb), 0);
    EXPECT_EQ(rgb[0], 0);
    /* 4 bits: the low half of the byte for odd x */
    unsigned char nibbles[1] = {0x10};
    RW_PICTURE four{0, 1, 2, 1, 2, 4, palette, nibbles};
    ASSERT_EQ(sm_rw_picture_pixel(&four, 0, 0, rgb), 0);
    EXPECT_EQ(rgb[0], 255);
    ASSERT_EQ(sm_rw_picture_pixel(&four, 1, 0, rgb), 0);
    EXPECT_EQ(rgb[0], 0);
    // Column 16 is one past the last of 16; a coordinate outside the picture returns -1.
    EXPECT_EQ(sm_rw_picture_pixel(&one, 16, 0, rgb), -1);
    EXPECT_EQ(sm_rw_picture_pixel(&one, 0, -1, rgb), -1);
}

} // namespace
