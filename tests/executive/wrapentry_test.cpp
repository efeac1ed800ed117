/* Data entry in a word-wrapped field: typed characters and editing keys
   reach the model's word-wrap engine through the data-entry loop. */
#include <initializer_list>
#include <string>
#include <vector>

#include "entrycells.h"
#include "keys_fixture.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "screen_builder.h"
#include "entry_cells.h"

namespace {

// Fixture that drives the word-wrap engine from the keyboard side: memo() builds the field,
// input() plays keys into it, and text() and shown() read the result as one joined text and as
// single lines.
class WrapEntry : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        model_wrap_install();
        data_entry_install();
        model_entry_cells_fill();
    }
    void TearDown() override
    {
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    /* A 10-column word-wrapped text of three lines, the cursor in it. */
    WIDGET_REC *memo(ScreenBuilder &b)
    {
        // The last argument gives three elements, one per line. Each gets its flag bit before
        // ww_fields_attach() runs over the screen, and sm_gofield(1) then puts the cursor on the
        // first of them.
        WIDGET_REC *w = b.widget(2, 0, 10, "memo", 3);
        for (int k = 0; k < 3; ++k)
            w->elements[k].flags[1] |= 0x40;
        model().current_screen = b.screen();
        ww_fields_attach(b.screen());
        sm_gofield(1);
        return w;
    }
    static void input(std::initializer_list<int> keys)
    {
        std::vector<int> k(keys);
        // Keys pushed back are read last in, first out, so KEY_QUIT goes in first and the rest in
        // reverse. The quit key then arrives last and ends the loop below, which has no other way
        // out.
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
    }
    static std::string text()
    {
        char buffer[100];
        int n = sm_gwrap(buffer, 1, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n));
    }
    // Takes the full element length, so expected strings are padded with blanks to 10 characters.
    static std::string shown(WIDGET_REC *w, int k) { return std::string(w->elements[k].text, w->elem_length); }
};

TEST_F(WrapEntry, TypedTextFlowsOntoTheNextLine)
{
    ScreenBuilder b;
    WIDGET_REC *w = memo(b);
    // Twelve characters do not fit in 10 columns, so "world!" moves down whole, leaving the cursor
    // at offset 6 behind it.
    input({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    EXPECT_EQ(text(), "hello world!");
    EXPECT_EQ(shown(w, 0), "hello     ");
    EXPECT_EQ(shown(w, 1), "world!    ");
    EXPECT_EQ(model().current_screen->cur_field, &w->elements[1]);
    EXPECT_EQ(w->cursor_offset, 6);
    input({BKSP, BKSP});
    EXPECT_EQ(text(), "hello worl");
    EXPECT_EQ(shown(w, 0), "hello     ") << "worl still does not fit after the blank";
}

TEST_F(WrapEntry, TheNewLineKeyBreaksTheLine)
{
    ScreenBuilder b;
    WIDGET_REC *w = memo(b);
    input({'a', WNL});
    /* the cursor stands on the empty line after the break */
    EXPECT_EQ(model().current_screen->cur_field, &w->elements[1]);
    input({'b'});
    EXPECT_EQ(text(), "a\nb");
    EXPECT_EQ(shown(w, 1), "b         ");
    EXPECT_EQ(sm_num_occurs(1), 2);
}

} // namespace
