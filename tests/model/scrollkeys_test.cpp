/* Scrolling keys on arrays and the validation of a ring's rows, through
   their own entry points with recording data-entry cells. */
#include <string>
#include <vector>

#include "bits.h"
#include "data_fixture.h"
#include "korv/foundation.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/syncgroups.h"
#include "screen_builder.h"

namespace {
std::vector<std::string> &calls()
{
    static std::vector<std::string> seen;
    return seen;
}

class ScrollKeys : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        options_reset();
        calls().clear();
    }
    void TearDown() override
    {
        options_reset();
        DataTest::TearDown();
    }
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum, int held, int flags = 0, int increment = 1)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, static_cast<uint8_t>(flags), static_cast<uint8_t>(increment));
        EXPECT_EQ(array_scroll_init(info), 0);
        EXPECT_EQ(sync_arrays_set_count(info, held), 0);
        return info;
    }
    static int occurrence_of_cursor()
    {
        FIELD_REC *e = model().current_screen->cur_field;
        return e ? elem_array_info(e)->first_shown + static_cast<int>(e - e->widget->elements) : 0;
    }
};

TEST_F(ScrollKeys, PageKeysWrapCircularly)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "list", 4);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    ARRAY_INFO *info = make_array(w, 20, 12, AF_CIRCULAR, 4);
    s->cur_field = &w->elements[0];
    ASSERT_EQ(sm_ascroll(1, 9), 9);
    /* at the last page: forward wraps to the first with the cursor on 1 */
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 1);
    EXPECT_EQ(occurrence_of_cursor(), 1);
    /* at the first: back wraps to the last page with the cursor on 12 */
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGD), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 9);
    EXPECT_EQ(occurrence_of_cursor(), 12);
    EXPECT_EQ(s->cur_field, &w->elements[3]);

    /* without the circular flag the window stops at both ends */
    info->flags = 0;
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_NOTHING);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGD), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 5);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGD), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 1);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGD), SCROLL_KEY_NOTHING);
}

TEST_F(ScrollKeys, LineKeysWorkOnlyFromTheEndElements)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "list", 3);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    ARRAY_INFO *info = make_array(w, 20, 5);
    s->cur_field = &w->elements[1];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_NOT_MINE);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_UARR), SCROLL_KEY_NOT_MINE);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_NL), SCROLL_KEY_NOT_MINE);
    s->cur_field = &w->elements[2];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 2);
    EXPECT_EQ(occurrence_of_cursor(), 4);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_DONE);
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_NOTHING);
    EXPECT_EQ(info->first_shown, 3);
    s->cur_field = &w->elements[0];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_UARR), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 2);
    /* a field that is no array, and no screen */
    sb.widget(10, 0, 4, "plain");
    s->cur_field = s->fields[3];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_NOT_MINE);
    model().current_screen = nullptr;
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_NOT_MINE);
}

TEST_F(ScrollKeys, NearestArrayWeighsALineAsTwoAndAHalfColumns)
{
    struct Case {
        int b_column; /* B ends g columns left of the cursor */
        const char *winner;
    };
    /* cursor at line 4, column 20; A's element one line below it at the
       cursor's column (25); B on the cursor's line ending 2 (16) or 3 (36)
       columns to its left */
    for (Case c : {Case{14, "B"}, Case{13, "A"}}) {
        ScreenBuilder sb;
        WIDGET_REC *a = sb.widget(5, 20, 4, "A", 3);
        WIDGET_REC *b = sb.widget(4, c.b_column, 5, "B", 1);
        SCREEN_REC *s = sb.screen();
        model().current_screen = s;
        ARRAY_INFO *ia = make_array(a, 20, 10);
        ARRAY_INFO *ib = make_array(b, 20, 10);
        s->cursor_line = 4;
        s->cursor_column = 20;
        ASSERT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_DONE) << c.winner;
        EXPECT_EQ(std::string(ia->first_shown == 2 ? "A" : ib->first_shown == 2 ? "B" : "none"), c.winner);
        /* with the option set a page key needs a current array */
        sm_option(OPT_SCR_KEY_OPT, 1);
        EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_NOT_MINE);
        sm_option(OPT_SCR_KEY_OPT, 0);
        /* a line key never looks for the nearest array */
        EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_NOT_MINE);
        /* the checked form answers 1 when the current field is no array */
        EXPECT_EQ(array_scroll_key_checked(SCROLL_KEY_SPGU), 1);
    }
}

TEST_F(ScrollKeys, RefusedExitKeepsTheWindow)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "list", 4);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    ARRAY_INFO *info = make_array(w, 20, 12, 0, 4);
    sm_option(OPT_EXIT_CONTEXT, 3);
    ScrollKeyCells &c = scroll_key_cells();
    static int refuse;
    refuse = 1;
    c.field_exit_run = [](int reason, int context) {
        calls().push_back("exit " + std::to_string(reason) + " " + std::to_string(context));
        return refuse;
    };
    c.grid_row_exit_run = [](int reason, int) {
        calls().push_back("row exit " + std::to_string(reason));
        return 0;
    };
    s->cur_field = &w->elements[0];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"exit 5 3"});
    calls().clear();
    refuse = 0;
    /* the current occurrence leaves the window: the row exit runs too */
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_DONE);
    EXPECT_EQ(info->first_shown, 5);
    EXPECT_EQ(calls(), (std::vector<std::string>{"exit 5 3", "row exit 5"}));
    calls().clear();
    /* a line key that keeps the occurrence shown runs the field exit only */
    s->cur_field = &w->elements[3];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_DARR), SCROLL_KEY_DONE);
    EXPECT_EQ(calls(), std::vector<std::string>{"exit 2 3"});
}

TEST_F(ScrollKeys, NewLineGoesToTheNextOccurrenceThatTakesTheCursor)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(1, 10, 4, "b", 3);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    make_array(a, 20, 3);
    make_array(b, 20, 3);
    SYNC_REC *g = sync_group_alloc(s);
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    s->cur_field = &a->elements[2];
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_NL), SCROLL_KEY_DONE);
    EXPECT_EQ(widget_array(a)->first_shown, 2);
    EXPECT_EQ(s->cur_field, &a->elements[2]);
    EXPECT_EQ(occurrence_of_cursor(), 4);

    /* the first array refuses the cursor: the next one of the ring takes it */
    scroll_key_cells().field_enterable = [](int index, int occurrence, int) {
        calls().push_back(std::to_string(index) + "@" + std::to_string(occurrence));
        return index == 0 ? 0 : 1;
    };
    EXPECT_EQ(array_scroll_key(SCROLL_KEY_NL), SCROLL_KEY_DONE);
    EXPECT_EQ(calls(), (std::vector<std::string>{"0@5", "3@5"}));
    EXPECT_EQ(s->cur_field, &b->elements[2]);
    EXPECT_EQ(widget_array(b)->first_shown, 3);

    /* the advance past a field is new-line only when every later array is
       protected from entry or tabbing */
    scroll_key_cells().field_enterable = nullptr;
    s->cur_field = &a->elements[2];
    EXPECT_EQ(array_scroll_key(0), SCROLL_KEY_NOT_MINE);
    b->elements[0].flags[2] |= N_TPROTECT_BIT;
    EXPECT_EQ(array_scroll_key(0), SCROLL_KEY_DONE);
    EXPECT_EQ(occurrence_of_cursor(), 6);
}

TEST_F(ScrollKeys, RingRowsAreValidatedFromTheEnds)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 2);
    WIDGET_REC *b = sb.widget(1, 10, 4, "b", 2);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    ARRAY_INFO *ia = make_array(a, 20, 5);
    ARRAY_INFO *ib = make_array(b, 20, 5);
    SYNC_REC *g = sync_group_alloc(s);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    static int fail_at;
    fail_at = 0;
    scroll_key_cells().field_occ_validate = [](int field, int occurrence, int reason) {
        calls().push_back(std::to_string(field) + ":" + std::to_string(occurrence) + "/" + std::to_string(reason));
        return static_cast<int>(calls().size()) == fail_at ? -1 : 0;
    };
    /* entering above: shown rows in their elements, field order */
    EXPECT_EQ(sync_rows_validate(ia, 1, 2), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1:0/3", "3:0/3", "2:0/3", "4:0/3"}));
    calls().clear();
    /* only the first array validates from 1, only the last below */
    EXPECT_EQ(sync_rows_validate(ib, 1, 2), 0);
    EXPECT_EQ(sync_rows_validate(ia, 3, 4), 0);
    EXPECT_TRUE(calls().empty());
    /* rows not shown are validated through storage */
    EXPECT_EQ(sync_rows_validate(ib, 3, 4), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1:3/3", "3:3/3", "1:4/3", "3:4/3"}));
    calls().clear();
    /* a failure stops at once */
    fail_at = 2;
    EXPECT_EQ(sync_rows_validate(ib, 3, 5), -1);
    EXPECT_EQ(calls().size(), 2u);
    calls().clear();
    fail_at = 0;
    /* menu fields are passed over */
    b->elements[0].flags[1] |= FB1_MENU;
    b->elements[1].flags[1] |= FB1_MENU;
    EXPECT_EQ(sync_rows_validate(ia, 1, 1), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"1:0/3"});
    calls().clear();
    /* scrolled, the shown rows are validated in their elements, the last
       shown one too */
    b->elements[0].flags[1] &= static_cast<uint8_t>(~FB1_MENU);
    b->elements[1].flags[1] &= static_cast<uint8_t>(~FB1_MENU);
    ia->first_shown = ib->first_shown = 3;
    EXPECT_EQ(occurrence_to_elem(4, &a->elements[0]), 2);
    EXPECT_EQ(sync_rows_validate(ib, 3, 5), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"1:0/3", "3:0/3", "2:0/3", "4:0/3", "1:5/3", "3:5/3"}));
    calls().clear();
    ia->first_shown = ib->first_shown = 1;
    /* a ring whose arrays are all validation-protected validates nothing
       when the cursor leaves its last element */
    for (ARRAY_INFO *x : {ia, ib}) {
        x->element_flags[2] |= N_VPROTECT_BIT;
        for (int k = 0; k < 2; ++k)
            x->widget->elements[k].flags[2] |= N_VPROTECT_BIT;
    }
    EXPECT_EQ(sync_rows_validate(ib, 3, 5), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ScrollKeys, CursorValidationMovesDownThenUp)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "list", 3);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    make_array(w, 20, 5);
    s->cur_field = &w->elements[1];
    EXPECT_EQ(cursor_field_validate(1), 1);
    ScrollKeyCells &c = scroll_key_cells();
    c.field_enterable = [](int, int, int) { return 0; };
    static int moves_allowed;
    moves_allowed = 0;
    c.cursor_line_move = [](int direction, int flags) {
        calls().push_back(std::to_string(direction) + " " + std::to_string(flags));
        return moves_allowed-- > 0 ? 0 : -1;
    };
    EXPECT_EQ(cursor_field_validate(1), -1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"311 16", "312 16"}));
    calls().clear();
    moves_allowed = 1;
    s->flags |= SF_MENU_MODE;
    EXPECT_EQ(cursor_field_validate(0), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"312 17"});
    calls().clear();
    /* the checked key validates forwards except after a page back */
    s->flags &= ~SF_MENU_MODE;
    ASSERT_EQ(array_scroll_key_checked(SCROLL_KEY_SPGU), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"311 16", "312 16"}));
    calls().clear();
    ASSERT_EQ(array_scroll_key_checked(SCROLL_KEY_SPGD), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"312 16", "311 16"}));
}
} // namespace
