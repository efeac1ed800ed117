/*
 * modelcells_test.cpp - after start-up the screen model reaches the
 * executive and the application properties through its filled cells: the
 * cursor lands on an element's input columns, a viewport that leaves the
 * cursor's field behind makes a field in view current, sm_n_gofield follows
 * qor70_gofield_scroll, a platform layer hears of selections left behind
 * and gets the cursor placed again; arrays draw group marks and hide a
 * cleared column's arrow; closing a window stops its field timers and
 * opening one fills its "qor_name" field.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "installers.h"
#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/executive/keys.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/startup.h"
#include "korv/foundation/video.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/colon.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/scrollkeys.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "memory_forms.h"
#include "screen_builder.h"
#include "scripted_driver.h"

namespace {

enum { DIGITS_EDIT = 1, RIGHT_JUSTIFIED = 0x40, NULL_EDIT = 52 };
enum { PR_QOR70_GOFIELD_SCROLL = 518 };

void after_start_up_reset()
{
    model().current_screen = nullptr;
    foundation_cells().ws_hook = nullptr;
    keys_reset();
    model_reset();
    startup_reset();
}

/* sm_gofield puts the cursor on the first input column of a field whose
 * edges are literals, or the last for a right-justified one (the cells were
 * empty: always the first or last character, a literal). */
TEST(CursorCells, GofieldPutsTheCursorOnAnInputColumn)
{
    const struct {
        bool right;
        int offset;
    } cases[] = {{false, 1}, {true, 2}};
    installers_run();
    for (const auto &c : cases) {
        ScreenBuilder b;
        b.widget(1, 0, 4, "other");
        WIDGET_REC *w = b.widget(2, 5, 4, "code");
        FIELD_REC *e = &w->elements[0];
        e->flags[0] = static_cast<uint8_t>((e->flags[0] & ~0x0f) | DIGITS_EDIT);
        if (c.right)
            e->flags[2] |= RIGHT_JUSTIFIED;
        model().current_screen = b.screen();
        ASSERT_EQ(sm_n_putfield("code", "-12-"), 0);
        ASSERT_EQ(sm_gofield(e->field_no), 0);
        EXPECT_EQ(w->cursor_offset, c.offset) << (c.right ? "right-justified" : "left-justified");
        model().current_screen = nullptr;
    }
    after_start_up_reset();
}

/* A viewport moved away from the cursor's field puts the cursor on a field
 * it shows, and that field becomes current (the cell was empty: the hidden
 * field stayed current and took the typing). */
TEST(CursorCells, AViewportLeavingTheCursorsFieldMakesAShownFieldCurrent)
{
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("tall", 12, 30, [](ScreenBuilder &b) {
            b.widget(1, 2, 5, "top");
            b.widget(9, 2, 5, "bottom");
        }));
        ASSERT_EQ(sm_r_form("tall"), 0);
        ASSERT_EQ(sm_n_gofield("top"), 0);
        SCREEN_REC *s = model().current_screen;
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(sm_viewport(0, 0, 5, 30, 7, 0), 0);
        ASSERT_NE(s->cur_field, nullptr);
        EXPECT_EQ(s->cur_field->field_no, sm_n_fldno("bottom"));
        EXPECT_EQ(s->cursor_line, 9);
    }
    display_reset();
    video_reset();
    after_start_up_reset();
}

/* sm_n_gofield on a scrolled array goes to its first occurrence when
 * qor70_gofield_scroll is on, else to its first element where it stands
 * (the cell was empty: the property did nothing). */
TEST(CursorCells, GofieldByNameFollowsTheGofieldScrollProperty)
{
    const struct {
        int property;
        int first_shown;
    } cases[] = {{0, 8}, {1, 1}};
    installers_run();
    for (const auto &c : cases) {
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR70_GOFIELD_SCROLL, c.property), 0);
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 4, "rows", 3);
        model().current_screen = b.screen();
        ARRAY_INFO *info = array_info_attach(w, 30, 0, 1);
        ASSERT_EQ(array_scroll_init(info), 0);
        ASSERT_EQ(sm_o_gofield(1, 10), 0);
        ASSERT_EQ(info->first_shown, 8);
        EXPECT_EQ(sm_n_gofield("rows"), 0);
        EXPECT_EQ(info->first_shown, c.first_shown) << "property " << c.property;
        EXPECT_EQ(b.screen()->cur_field, &w->elements[0]);
        model().current_screen = nullptr;
    }
    sm_prop_set_int(PR_APPLICATION, PR_QOR70_GOFIELD_SCROLL, 0);
    after_start_up_reset();
}

std::vector<std::pair<int, int>> platform_heard;

int recording_platform(int request, int value, void *)
{
    platform_heard.emplace_back(request, value);
    return 0;
}

int heard(int request)
{
    int n = 0;
    for (const auto &r : platform_heard)
        n += r.first == request;
    return n;
}

/* With a platform layer, leaving a field whose next edit would replace its
 * text (a null field holding its null value) tells the platform to clear
 * that selection, and sm_gofield makes the next cursor placement be sent
 * even to the same position (both cells were empty: neither happened). */
TEST(CursorCells, APlatformLayerHearsOfTheSelectionAndTheCursorAgain)
{
    installers_run();
    ScreenBuilder b;
    WIDGET_REC *nullable = b.widget(1, 0, 6, "maybe");
    b.edit(nullable, NULL_EDIT, "nnone");
    b.widget(3, 0, 6, "plain");
    model().current_screen = b.screen();
    ASSERT_EQ(sm_n_putfield("maybe", ""), 0); /* holds its null value */
    ASSERT_EQ(sm_n_null("maybe"), 1);
    ASSERT_EQ(sm_gofield(1), 0);
    platform_heard.clear();
    foundation_cells().ws_hook = recording_platform;
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(heard(WSR_SELECTION_CLEAR), 1);
    for (const auto &r : platform_heard) {
        if (r.first == WSR_SELECTION_CLEAR) {
            EXPECT_EQ(r.second, 1) << "the field left";
        }
    }
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(heard(WSR_SELECTION_CLEAR), 1) << "a plain field leaves no selection";

    cursor_place(4, 7);
    cursor_place(4, 7);
    EXPECT_EQ(heard(WSR_CURSOR_MOVED), 1) << "the same position is sent once";
    ASSERT_EQ(sm_gofield(2), 0);
    cursor_place(4, 7);
    EXPECT_EQ(heard(WSR_CURSOR_MOVED), 2) << "sent again after sm_gofield";
    after_start_up_reset();
}

/* Scrolling a check-box group's array repaints the mark cell left of each
 * element it loads, so the marks follow the occurrences (the cell was
 * empty: the marks of the old occurrences stayed). */
TEST(ArrayCells, ScrollingACheckBoxGroupRepaintsTheMarks)
{
    static std::vector<std::vector<int>> repainted;
    installers_run();
    ScreenBuilder b;
    WIDGET_REC *boxed = b.widget(3, 10, 1, "boxed", 2);
    GROUP_REC *g = b.group("choice", {boxed}, GP_CKBOX);
    b.edit(g, 55, std::string(1, '\x02'));
    model().current_screen = b.screen();
    ARRAY_INFO *info = array_info_attach(boxed, 10, 0, 1);
    ASSERT_EQ(array_scroll_init(info), 0);
    repainted.clear();
    model().cells.inval_span = [](SCREEN_REC *, int line, int first, int last) {
        repainted.push_back({line, first, last});
    };
    ASSERT_GE(sm_ascroll(boxed->elements[0].field_no, 5), 0);
    ASSERT_NE(info->first_shown, 0);
    auto has = [](std::vector<int> cell) {
        for (const auto &r : repainted)
            if (r == cell)
                return true;
        return false;
    };
    EXPECT_TRUE(has({3, 8, 8})) << "the mark cell of the first element";
    EXPECT_TRUE(has({4, 8, 8})) << "the mark cell of the second element";
    after_start_up_reset();
}

/* A page key off the arrays scrolls the array nearest the cursor where the
 * last move put it (the cell was empty: the one nearest its old place). */
TEST(ArrayCells, APageKeyScrollsTheArrayNearestTheCursorJustMoved)
{
    installers_run();
    ScreenBuilder b;
    WIDGET_REC *upper = b.widget(2, 0, 6, "upper", 3);
    WIDGET_REC *lower = b.widget(12, 0, 6, "lower", 3);
    b.widget(13, 10, 4, "plain");
    SCREEN_REC *s = b.screen();
    model().current_screen = s;
    ARRAY_INFO *arrays[2] = {array_info_attach(upper, 20, 0, 1), array_info_attach(lower, 20, 0, 1)};
    for (ARRAY_INFO *info : arrays) {
        ASSERT_EQ(array_scroll_init(info), 0);
        ASSERT_EQ(sync_arrays_set_count(info, 10), 0);
    }
    ASSERT_EQ(sm_n_gofield("upper"), 0);
    s->cursor_line = 2; /* where the display last put it */
    s->cursor_column = 0;
    ASSERT_EQ(sm_n_gofield("plain"), 0);
    ASSERT_EQ(array_scroll_key(SCROLL_KEY_SPGU), SCROLL_KEY_DONE);
    EXPECT_EQ(arrays[1]->first_shown, 2) << "the lower array, beside the cursor";
    EXPECT_EQ(arrays[0]->first_shown, 1);
    after_start_up_reset();
}

/* Clearing a column hides its sort arrow, so the next automatic sort goes
 * ascending (the cell was empty: the arrow stayed as it was). */
TEST(ArrayCells, ClearingAColumnHidesItsArrow)
{
    enum { SINGLE_LINE = 2, PR_COLUMN_ARROW_HIDDEN = 145 };
    installers_run();
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(2, 0, 8, "col", 3);
    w->widget_type = SINGLE_LINE;
    model().current_screen = b.screen();
    int id = sm_prop_objid_of(0, w);
    ASSERT_NE(id, 0);
    ASSERT_EQ(sm_prop_set_int(id, PR_COLUMN_ARROW_HIDDEN, 0), 0);
    ASSERT_EQ(sm_prop_get_int(id, PR_COLUMN_ARROW_HIDDEN), 0);
    ASSERT_EQ(sm_n_clear_array("col"), 0);
    EXPECT_EQ(sm_prop_get_int(id, PR_COLUMN_ARROW_HIDDEN), 1);
    after_start_up_reset();
}

/* A screen read with a clock field (edit 57: seconds) starts its timer
 * (the cell was empty: no clock field ticked until its property was set
 * again). */
TEST(ModelCells, AClockFieldStartsItsTimerWhenItsScreenIsRead)
{
    enum { CLOCK_PERIOD_EDIT = 57 };
    installers_run();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("clock", 6, 30, [](ScreenBuilder &b) {
            WIDGET_REC *w = b.widget(1, 1, 8, "now");
            b.edit(w, CLOCK_PERIOD_EDIT, "3");
            b.widget(3, 1, 8, "still");
        }));
        ASSERT_EQ(sm_r_form("clock"), 0);
        SCREEN_REC *s = model().current_screen;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(field_timer_seconds(s->fields[0]->widget, 0), 3);
        EXPECT_EQ(field_timer_seconds(s->fields[1]->widget, 0), -1) << "no edit 57, no timer";
    }
    after_start_up_reset();
}

/* A scale read from its screen holds the value its thumb stands for, with
 * its decimal places: blank reads as the low limit. Not modified by that
 * (the cell only started clocks: a blank scale showed its thumb at the low
 * limit and no value). */
TEST(ModelCells, AScaleReadHoldsTheValueItsThumbStandsFor)
{
    enum { HSCALE = 10, VSCALE = 11, LOW_EDIT = 2, HIGH_EDIT = 3, SCALE_EDIT = 14, MDT_AND_VALIDED = 0x60 };
    installers_run();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("scales", 12, 40, [](ScreenBuilder &b) {
            WIDGET_REC *h = b.widget(2, 1, 10, "across");
            h->widget_type = HSCALE;
            b.edit(h, LOW_EDIT, "20");
            b.edit(h, HIGH_EDIT, "80");
            WIDGET_REC *v = b.widget(4, 20, 5, "down");
            v->widget_type = VSCALE;
            /* reserved words, one decimal place, a track of six lines */
            b.edit_bytes(v, SCALE_EDIT, {0, 0, 0, 0, 0, 0, 0, 0, 1, 6});
            b.edit(v, LOW_EDIT, "-2.5");
            b.widget(1, 1, 6, "plain");
        }));
        ASSERT_EQ(sm_r_form("scales"), 0);
        SCREEN_REC *s = model().current_screen;
        ASSERT_NE(s, nullptr);
        const struct {
            const char *name;
            const char *value;
        } cases[] = {{"across", "20"}, {"down", "-2.5"}, {"plain", ""}};
        for (const auto &c : cases) {
            char buffer[64] = "";
            ASSERT_GE(sm_n_getfield(buffer, c.name), 0) << c.name;
            EXPECT_STREQ(buffer, c.value) << c.name;
            int number = sm_n_fldno(c.name);
            ASSERT_GT(number, 0);
            EXPECT_EQ(s->fields[number - 1]->flags[0] & MDT_AND_VALIDED, 0) << c.name;
        }
    }
    after_start_up_reset();
}

/* A window closed with a field timer running stops it: the key wait after
 * the close goes on past the timer's period without touching the closed
 * window (the cell was empty: the timer cleared a freed field). */
TEST(WindowCells, ClosingAWindowStopsItsFieldTimers)
{
    ScriptedDriver driver;
    installers_run();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("base", 10, 40, [](ScreenBuilder &b) { b.widget(1, 1, 5, "here"); }));
        ASSERT_TRUE(forms.add("ticker", 4, 20, [](ScreenBuilder &b) { b.widget(1, 1, 8, "clock"); }));
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("ticker", 2, 2), 0);
        SCREEN_REC *ticker = model().current_screen;
        ASSERT_NE(ticker, nullptr);
        ASSERT_EQ(sm_n_putfield("clock", "12:00"), 0);
        field_timer_set(ticker->screen_id, 1, 2);
        ASSERT_EQ(field_timer_seconds(ticker->fields[0]->widget, 0), 2);
        ASSERT_EQ(sm_close_window(), 0);
        driver.bytes_at(50, "k");
        EXPECT_EQ(sm_getkey(), 'k');
    }
    after_start_up_reset();
}

/* A screen opened with a "qor_name" field shows the name it was opened
 * under there (the cell was empty: the field stayed blank). */
TEST(WindowCells, AScreensQorNameFieldShowsItsName)
{
    ScriptedDriver driver;
    installers_run();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("orders", 6, 30, [](ScreenBuilder &b) { b.widget(1, 1, 10, "qor_name"); }));
        ASSERT_EQ(sm_r_form("orders"), 0);
        char text[32] = "";
        ASSERT_GE(sm_n_getfield(text, "qor_name"), 0);
        EXPECT_EQ(std::string(text), "orders");
    }
    after_start_up_reset();
}

/* With qor5_null_fld_colon_exp on, a colon reference to an array takes
 * all its occurrences, one holding its null value too; off, only those
 * holding data (the cell was empty: the property did nothing). */
TEST(DataCells, NullFieldColonExpansionFollowsItsProperty)
{
    enum { PR_QOR5_NULL_FLD_COLON_EXP = 520 };
    const struct {
        int property;
        bool all;
    } cases[] = {{0, false}, {1, true}};
    installers_run();
    for (const auto &c : cases) {
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR5_NULL_FLD_COLON_EXP, c.property), 0);
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 6, "list", 3);
        b.edit(w, NULL_EDIT, "nnone");
        model().current_screen = b.screen();
        ASSERT_EQ(sm_o_putfield(1, 1, "a"), 0);
        ASSERT_EQ(sm_o_putfield(1, 2, "b"), 0);
        ASSERT_EQ(sm_o_putfield(1, 3, ""), 0); /* its null value */
        char *out = nullptr;
        char third[16] = "";
        ASSERT_GT(sm_o_getfield(third, 1, 3), 0) << "the null value is shown";
        EXPECT_EQ(std::string(third).substr(0, 4), "none");
        std::string expanded = c.all ? std::string("a b ") + third : "a b";
        ASSERT_EQ(colon_expand(&out, ":list", 0, 0, 1, 0), 0);
        EXPECT_EQ(std::string(out ? out : "(unchanged)"), expanded) << "property " << c.property;
        sm_ffree(out);
        model().current_screen = nullptr;
    }
    sm_prop_set_int(PR_APPLICATION, PR_QOR5_NULL_FLD_COLON_EXP, 0);
    after_start_up_reset();
}
} // namespace
