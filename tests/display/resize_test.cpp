/*
 * Checks how a new size works its way through display, viewport, screen and widget. The tests
 * build screens in memory, push them, call a sizing function and read the resulting geometry back
 * from the records. Where the code calls out, to a resize function, the application manager or the
 * executive service, a small hook takes the call and notes it in a list or counter at file level.
 * Those notes outlive a test, so a test that uses them empties them first and sets its hook before
 * the call that should reach it.
 */
#include "display_fixture.h"

#include <string>
#include <vector>

#include "korv/display/rect.h"
#include "korv/display/window.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "memory_forms.h"
#include "korv/winstack/wopen.h"

namespace {
class Resize : public DisplayTest {
  protected:
    void TearDown() override
    {
        model().current_screen = nullptr;
        // A hook left in place would take over the window opens of later tests.
        model().exec_service_hook = nullptr;
        DisplayTest::TearDown();
    }
};

struct Call {
    int lines, columns;
    std::string text;
};
std::vector<Call> calls;

TEST_F(Resize, ContentExtentCountsElementsRegionsAndBoxesButNotFullWidthBoxes)
{
    ScreenBuilder b(20, 60);
    b.widget(5, 3, 10);
    b.region(7, 30, "abcde");
    b.box(1, 2, 8, 20);
    BOX_REC *wide = b.box(11, 0, 12, 59);
    // With this bit the box follows the screen's width, so its right edge at 59 does not count
    // towards the columns. Its bottom line still counts.
    wide->box_flags |= 0x20;
    SCREEN_REC *s = b.screen();
    ContentExtent x = screen_content_extent(s);
    // The lines come from the wide box, whose bottom is 12, and the columns from the text at 30
    // with 5 characters. The widget ends at column 12 and the other box at 20, so neither decides.
    EXPECT_EQ(x.lines, 13);
    EXPECT_EQ(x.columns, 35);
    s->border_style = BORDER_ON; /* the border takes one more each way */
    x = screen_content_extent(s);
    EXPECT_EQ(x.lines, 14);
    EXPECT_EQ(x.columns, 36);
    s->border_style = 0;
    /* Too small: raised to the contents; the full-width box follows. */
    EXPECT_EQ(screen_size_set(s, 4, 70), RESIZE_LINES_RAISED);
    EXPECT_EQ(s->lines, 13);
    EXPECT_EQ(s->columns, 70);
    EXPECT_EQ(wide->right, 69);
    // Exactly the size of the contents is accepted as it is; one less would be raised.
    EXPECT_EQ(screen_size_set(s, 13, 70), 0);
    EXPECT_EQ(screen_size_set(s, 13, 10), RESIZE_COLUMNS_RAISED);
    EXPECT_EQ(s->columns, 35);
}

/* A terminal made smaller and then larger again shows the whole form once
   more; a viewport the application chose smaller keeps its size. */
TEST_F(Resize, ViewportCutByASmallerDisplayGrowsBackWithIt)
{
    ScreenBuilder b(20, 72);
    b.widget(18, 60, 10, "last");
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s);
    // Zero for both sizes sets no limit of its own, so this viewport may grow back to 20 by 72.
    // The 5 by 20 given to the second screen is a choice and has to survive both resizes.
    sm_viewport(0, 0, 0, 0, 0, 0);
    ScreenBuilder small(10, 30);
    SCREEN_REC *w = small.screen();
    w->cursor_line = 255;
    push(w, 2, 2);
    sm_viewport(2, 2, 5, 20, 0, 0);
    auto rows = [](SCREEN_REC *x) { return x->vp_bottom - x->vp_top + 1; };
    auto columns = [](SCREEN_REC *x) { return x->vp_right - x->vp_left + 1; };
    ASSERT_EQ(sm_resize(15, 60), 0);
    // The status line takes one of the 15 lines, which leaves 14 for the form.
    EXPECT_EQ(rows(s), 14);
    EXPECT_EQ(columns(s), 60);
    ASSERT_EQ(sm_resize(24, 80), 0);
    EXPECT_EQ(rows(s), 20);
    EXPECT_EQ(columns(s), 72);
    EXPECT_EQ(rows(w), 5);
    EXPECT_EQ(columns(w), 20);
}

TEST_F(Resize, ResizeFunctionSeesTheLargerSizeAndTheViewportFollows)
{
    ScreenBuilder b(10, 40);
    b.widget(1, 1, 5);
    SCREEN_REC *s = b.screen();
    b.edit(s, 8, "onresize");
    s->cursor_line = 255;
    push(s);
    sm_viewport(2, 3, 0, 0, 0, 0);
    calls.clear();
    // Notes the size at the moment of the call, because the screen has its final size only after
    // the function returns.
    display_cells().control_call = [](SCREEN_REC *screen, const char *text) {
        calls.push_back({screen->lines, screen->columns, text});
        return 0;
    };
    // Both sizes are refused before the resize function is called, as the single recorded call
    // further down confirms.
    EXPECT_EQ(sm_window_resize(s, 0, 10), -1);
    EXPECT_EQ(sm_window_resize(s, 5, 255), -1);
    EXPECT_EQ(sm_window_resize(s, 6, 50), 0);
    ASSERT_EQ(calls.size(), 1u);
    // The text carries the old lines and columns, then the new ones. During the call the screen is
    // max(10, 6) by max(40, 50), so neither the old nor the new layout is cut off.
    EXPECT_EQ(calls[0].text, "onresize 10 40 6 50");
    EXPECT_EQ(calls[0].lines, 10); /* the larger of old and new each way */
    EXPECT_EQ(calls[0].columns, 50);
    EXPECT_EQ(s->lines, 6);
    EXPECT_EQ(s->columns, 50);
    EXPECT_EQ(s->vp_bottom - s->vp_top + 1, 6);
    EXPECT_EQ(s->vp_right - s->vp_left + 1, 50);
    // Origin and viewport offset may each change; their sum is the place on the display and has to
    // stay.
    EXPECT_EQ(s->origin_line + s->vp_top, 2); /* same display place */
    EXPECT_EQ(s->origin_column + s->vp_left, 3);
    /* Unchanged in character mode: nothing happens. */
    EXPECT_EQ(sm_window_resize(s, 6, 50), 0);
    EXPECT_EQ(calls.size(), 1u);
}

int asked = 0, told = 0;

TEST_F(Resize, CurrentWindowNeedsTheApplicationManager)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s);
    asked = told = 0;
    // The hook is called in two phases. A nonzero answer to the asking phase stops the resize, and
    // the second phase follows only a resize that was made. Here 3 lines are asked and refused and
    // 12 lines are asked and then told, hence two and one.
    display_cells().appmgr_resize = [](int phase, SCREEN_REC *, int lines, int) {
        (phase == APPMGR_RESIZE_ASK ? asked : told)++;
        return lines == 3 ? 1 : 0; /* refuses 3 lines */
    };
    EXPECT_EQ(sm_window_resize_current(10, 40), 0);
    EXPECT_EQ(asked, 0); /* same size: not asked */
    EXPECT_EQ(sm_window_resize_current(3, 40), RESIZE_REFUSED);
    EXPECT_EQ(s->lines, 10);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(sm_window_resize_current(12, 40), 0);
    EXPECT_EQ(s->lines, 12);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(told, 1);
}

TEST_F(Resize, GrowingAShiftableWidgetMovesWhatLiesRightOfIt)
{
    ScreenBuilder b(10, 60);
    WIDGET_REC *grown = b.widget(2, 5, 10, "grown");
    WIDGET_REC *right = b.widget(2, 20, 4, "right");
    WIDGET_REC *left = b.widget(2, 0, 3, "left");
    WIDGET_REC *below = b.widget(5, 30, 4, "below");
    REGION_REC *label = b.region(2, 16, "ab");
    EXT_BLOCK *blk = ext_block_attach(grown, ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO)));
    // This is the upper limit for the onscreen length: the 15 asked for below is cut to 12.
    ext_data<SHIFT_INFO>(blk)->full_length = 12;
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    s->default_button = widget_fldno(right);
    push(s);
    EXPECT_EQ(widget_grow(99, 1, 10, 1, 15), -1);
    // Growing the widget must leave this option as it was, whatever it does with it on the way.
    int option_before = option_value(IND_OPTIONS_OPT);
    EXPECT_EQ(widget_grow_by_name("grown", 1, 10, 1, 15), 0);
    EXPECT_EQ(grown->elem_length, 12); /* at most the shift length */
    // The move is the growth asked for, 15 - 10 = 5, and not the 2 cells the widget gains on
    // screen. It applies to what starts right of the widget on other rows too, so the one on row 5
    // goes from 30 to 35.
    EXPECT_EQ(right->elements[0].column, 25);
    EXPECT_EQ(below->elements[0].column, 35);
    EXPECT_EQ(left->elements[0].column, 0);
    EXPECT_EQ(label->column, 21);
    EXPECT_EQ(option_value(IND_OPTIONS_OPT), option_before);
    /* Fields stay in reading order: left, grown, right, below. */
    EXPECT_EQ(left->elements[0].field_no, 1);
    EXPECT_EQ(grown->elements[0].field_no, 2);
    EXPECT_EQ(right->elements[0].field_no, 3);
    EXPECT_EQ(below->elements[0].field_no, 4);
    EXPECT_EQ(s->default_button, 3); /* still the widget on the right */
}

TEST_F(Resize, GrowingAnArrayAsksForElementsAndMovesWhatLiesBelow)
{
    ScreenBuilder b(12, 40);
    WIDGET_REC *arr = b.widget(1, 0, 5, "arr", 3);
    WIDGET_REC *under = b.widget(6, 0, 5, "under");
    ASSERT_NE(array_info_attach(arr, 8, 0, 2), nullptr);
    SCREEN_REC *s = b.screen();
    s->cursor_line = 255;
    push(s);
    // After the field number come the old count and length, then the new ones. Two more elements
    // push the widget below from row 6 to row 8.
    EXPECT_EQ(widget_grow(1, 3, 5, 5, 5), 0);
    EXPECT_EQ(arr->elem_count, 5);
    EXPECT_EQ(under->elements[0].row, 8);
    EXPECT_EQ(widget_array(arr)->scroll_increment, 4);
    EXPECT_EQ(widget_grow(1, 3, 5, 30, 5), 0);
    EXPECT_EQ(arr->elem_count, 8); /* at most the maximum occurrences */
}

TEST_F(Resize, SiblingMarkNeverOnTheBaseOrACentredWindow)
{
    ScreenBuilder b1(5, 10), b2(5, 10);
    SCREEN_REC *base = b1.screen(), *upper = b2.screen();
    base->cursor_line = upper->cursor_line = 255;
    push(base);
    sm_sibling(1);
    EXPECT_EQ(base->flags & 0x10, 0u);
    push(upper);
    sm_sibling(1);
    EXPECT_EQ(upper->flags & 0x10, 0x10u);
    sm_sibling(0);
    EXPECT_EQ(upper->flags & 0x10, 0u);
    // With this bit set the mark is refused, although the same window accepted it above.
    upper->flags |= 0x20000;
    sm_sibling(1);
    EXPECT_EQ(upper->flags & 0x10, 0u);
}

std::vector<std::pair<int, std::string>> services;

TEST_F(Resize, HookedOpenGoesThroughTheExecutiveServiceWhenThereIsOne)
{
    services.clear();
    MemoryForms forms;
    ASSERT_TRUE(forms.add("plain"));
    // With no service hook the open is done directly and answers 0, while a key has nobody to take
    // it and gets -1.
    EXPECT_EQ(sm_window_open_hooked("plain"), 0);
    ASSERT_NE(model().current_screen, nullptr);
    EXPECT_STREQ(model().current_screen->name, "plain"); /* opened directly: no service */
    EXPECT_EQ(input_hook_key(300), -1);
    model().exec_service_hook = [](int op, void *data) {
        // The data is a pointer to int for operation 2 and text for the other two used here, so
        // the operation has to be tested before the cast.
        services.push_back({op, op == 2 ? std::to_string(*static_cast<int *>(data)) : static_cast<char *>(data)});
        return 7;
    };
    EXPECT_EQ(sm_window_open_hooked("(2,3)popup"), 7);
    EXPECT_EQ(input_hook_key(300), 7);
    char text[] = "^run";
    EXPECT_EQ(input_hook_call(text), 7);
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[0], std::make_pair(4, std::string("(2,3)popup")));
    EXPECT_EQ(services[1], std::make_pair(2, std::string("300")));
    EXPECT_EQ(services[2], std::make_pair(3, std::string("^run")));
    EXPECT_STREQ(model().current_screen->name, "plain"); /* the service opened nothing */
}
} // namespace
