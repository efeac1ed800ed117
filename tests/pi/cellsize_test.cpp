/* A screen's cell: the font's, or its own grid kept; in the screen editor
   a new font may re-scale the grid. */
#include <string>

#include "korv/foundation/libcells.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

// Screen flag that makes the cell computation treat the screen as being edited, the only case in
// which the question may be asked.
enum : uint32_t { SCREEN_DESIGN = 0x8000 };

// The message box cell takes a plain function, which can capture nothing, so the call count and
// the answer to give live in globals.
int g_asked = 0;
int g_answer = 0;
int fake_box(const char *text, const char *, int)
{
    ++g_asked;
    EXPECT_STREQ(text, "Re-scale grid to match new font?");
    return g_answer;
}

class CellSize : public PiTest {
  protected:
    ScreenBuilder b;
    SCREEN_REC *s = nullptr;
    PI_SCREEN *ps = nullptr;
    int font_width = 8, font_height = 16;
    void SetUp() override
    {
        PiTest::SetUp();
        s = b.screen();
        ps = sm_pi_screen_new(s);
        ASSERT_NE(ps, nullptr);
        // The handler reads the font size through the fixture at each call, so a test may change
        // it after set-up.
        platform->on(PO_SCREEN_CELL, [this](int, void *data) {
            auto *cell = static_cast<PI_XY_REQ *>(data);
            cell->x = static_cast<int16_t>(font_width);
            cell->y = static_cast<int16_t>(font_height);
            return 0;
        });
        g_asked = 0;
        library_cells().message_box = fake_box;
    }
    void TearDown() override
    {
        // The cell outlives the fixture, so the fake is taken out of it here.
        library_cells().message_box = nullptr;
        sm_pi_screen_free(ps);
        PiTest::TearDown();
    }
    void grid(const char *width, const char *height)
    {
        ASSERT_EQ(addin_prop_set(&s->h.extensions, 9, 0, const_cast<char *>(width)), 0);
        ASSERT_EQ(addin_prop_set(&s->h.extensions, 10, 0, const_cast<char *>(height)), 0);
    }
    std::string addin(int code)
    {
        // A missing property comes back as null, which a std::string cannot be built from.
        const char *t = addin_prop_get(&s->h.extensions, code, nullptr);
        return t ? t : "";
    }
};

TEST_F(CellSize, AtRunTimeTheGridIsKeptWhereSetElseTheFontsCell)
{
    // No grid is set yet, so the font's 8 by 16 is taken and the flag stays off.
    sm_pi_screen_cell_size_compute(ps, -1, 1);
    EXPECT_EQ(ps->cell_width, 8);
    EXPECT_EQ(ps->cell_height, 16);
    EXPECT_FALSE(ps->flags & PS_CELL_NOT_FONT);
    grid("10p", "20p");
    sm_pi_screen_cell_size_compute(ps, -1, 1);
    EXPECT_EQ(ps->cell_width, 10);
    EXPECT_EQ(ps->cell_height, 20);
    EXPECT_TRUE(ps->flags & PS_CELL_NOT_FONT);
    // The cell in use is also written back as codes 44 and 45, as bare pixel numbers without the
    // "p" of the grid properties.
    EXPECT_EQ(addin(44), "10");
    EXPECT_EQ(addin(45), "20");
    EXPECT_EQ(g_asked, 0) << "nothing is asked outside the screen editor";
}

TEST_F(CellSize, InTheEditorANewFontAsksOnceTheGridDiffers)
{
    s->flags |= SCREEN_DESIGN;
    grid("10p", "20p");
    // A grid not yet marked as different gives way to the font without a question. Once it is
    // marked, answer 0 keeps 10 by 20 and answer 6 takes the font's 8 by 16.
    struct Case {
        bool differed;   /* the grid already differed from the font */
        int answer;
        int asked, width, height;
        bool not_font;
    } const cases[] = {
        {false, 0, 0, 8, 16, false},
        {true, 0, 1, 10, 20, true},
        {true, 6, 1, 8, 16, false},
    };
    for (const Case &c : cases) {
        // The computation rewrites codes 9 and 10, so without this reset the case after the first
        // would start from a grid of 8 by 16.
        grid("10p", "20p");
        // The flag is also an output of the previous case and has to be set to the wanted start
        // state each time.
        if (c.differed)
            ps->flags |= PS_CELL_NOT_FONT;
        else
            ps->flags &= ~PS_CELL_NOT_FONT;
        g_asked = 0;
        g_answer = c.answer;
        sm_pi_screen_cell_size_compute(ps, -1, 1);
        EXPECT_EQ(g_asked, c.asked) << c.differed << c.answer;
        EXPECT_EQ(ps->cell_width, c.width) << c.differed << c.answer;
        EXPECT_EQ(ps->cell_height, c.height) << c.differed << c.answer;
        EXPECT_EQ((ps->flags & PS_CELL_NOT_FONT) != 0, c.not_font) << c.differed << c.answer;
        EXPECT_EQ(addin(9), std::to_string(c.width) + "p") << "the editor's grid follows the cell";
    }
    s->flags &= ~SCREEN_DESIGN;
}

} // namespace
