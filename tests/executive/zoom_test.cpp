/*
 * Exercises the zoom view, the window that shows an array's occurrences or a shiftable field's
 * whole text over the form it came from. Apart from a table of window sizes, the tests lay out a
 * form, open it through the executive's window service, and zoom with zoom_field or with keys
 * queued for sm_input. They then look at the zoom screen's fields and, after the view is left, at
 * the form, where typed text must have arrived. Executive, options and model are global state, so
 * the fixture sets them up and takes them down around each test. A derived fixture adds a check
 * function on the array below and follows how the view is suspended for it.
 */
#include <string>
#include <vector>

#include "test_windows.h"
#include "keys_fixture.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/fieldset.h"
#include "korv/model/nameindex.h"
#include "korv/model/screenstack.h"
#include "korv/model/syncgroups.h"
#include "korv/qpl/qplinstall.h"
#include "korv/messages.h"
#include "message_catch.h"
#include "valstate.h"
#include "display_geometry.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"

namespace {

// Catching starts in SetUp and the numbers add up from there, repeats included, so a test can
// compare the whole list.
const std::vector<int> &messages() { return message_numbers_caught(); }
enum { SHOWN_MESSAGE = 32776 };
/* The edit naming a field's check function. */
enum { CPROG = 7 };

/* An array of `maximum` occurrences shown in `elements` elements. */
WIDGET_REC *array(ScreenBuilder &b, int row, int column, int length, const char *name, int elements, int maximum)
{
    // Form fields are numbered by element: an array of 3 elements laid out first takes fields 1 to
    // 3 and the next widget starts at field 4. The tests below address the second array by that
    // number.
    WIDGET_REC *w = b.widget(row, column, length, name, elements);
    ARRAY_INFO *info = array_info_attach(w, maximum, 0, static_cast<uint8_t>(elements - 1));
    // The null test guards array_scroll_init. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(info && array_scroll_init(info) == 0);
    return w;
}

// The fixture owns the windows and the display geometry through pointers rather than plain
// members, so that TearDown can end them at a chosen point, before the global state they use is
// reset.
class Zoom : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
        // The text is set for the tests alone; TearDown removes it again by setting null, so it
        // does not stay behind for later tests.
        sm_msg_set(SHOWN_MESSAGE, "shown");
        message_catch_start();
        geometry = std::make_unique<DisplayGeometryScope>();
        windows = std::make_unique<TestWindows>();
        // The zoom view opens its window under this name, so it must be known before the first
        // zoom. The layout supplies just the Close button and the zoom adds the rows: ten rows
        // give 11 fields, with the button last.
        windows->known["zoomform"] = {};
        windows->layouts["zoomform"] = [](ScreenBuilder &b) {
            WIDGET_REC *close = b.widget(1, 1, 7, "clbutton");
            close->widget_type = WT_PUSH_BUTTON;
        };
    }
    void TearDown() override
    {
        windows.reset(); /* an open zoom view closes with its screens */
        zoom_reset();
        geometry.reset();
        sm_msg_set(SHOWN_MESSAGE, nullptr);
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    /* Opens the screen "form" laid out by the function. */
    SCREEN_REC *form(std::function<void(ScreenBuilder &)> layout)
    {
        // Name and layout must be in place before the open service runs, because the screen is
        // built from them. The open makes the new screen current, which is how the caller gets its
        // pointer.
        windows->known["form"] = {};
        windows->layouts["form"] = std::move(layout);
        EXPECT_EQ(exec_service(EXEC_WINDOW_OPEN, const_cast<char *>("form")), 0);
        return model().current_screen;
    }
    static void keys_then_quit(std::initializer_list<int> keys)
    {
        // Keys are pushed back, so the last one pushed is read first. For {ZOOM, 'x', EXIT} the
        // pushes are KEY_QUIT, EXIT, 'x', ZOOM, and the input loop reads them in the order written
        // by the caller.
        std::vector<int> k(keys);
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        // sm_input may hand back another key first, so it is called until KEY_QUIT appears.
        // KEY_QUIT lies at the bottom of the pushed keys and is what ends this loop.
        while (sm_input(0) != KEY_QUIT) {
        }
    }
    /* The keys, then PF1 which the loop hands back; a zoom view it
       suspended for that comes up again. */
    static void keys_then_pf1(std::initializer_list<int> keys)
    {
        std::vector<int> k(keys);
        sm_ungetkey(PF(1));
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        // Getting PF1 back shows that the queued keys before it were consumed. The resume makes
        // the zoom screen current again, so callers can look at model().current_screen directly.
        EXPECT_EQ(sm_input(0), PF(1));
        zoom_resume();
    }
    static std::string text(int field, int occurrence)
    {
        // The buffer starts zeroed, so a read that stores nothing yields an empty string. Tests
        // pass occurrence 0 to read a zoom row through its own field, and occurrences from 1 for
        // an array on the form.
        char buffer[256] = {};
        sm_o_getfield(buffer, field, occurrence);
        return buffer;
    }
    std::unique_ptr<TestWindows> windows;
    std::unique_ptr<DisplayGeometryScope> geometry; /* windows are placed on it */
};

TEST_F(Zoom, TheWindowFitsTheOccurrencesOrTheDisplay)
{
    struct Case {
        int maximum;
        int lines, rows, first_line, button_line;
    };
    for (Case c : {Case{10, 14, 10, 1, 12}, Case{100, 23, 18, 2, 21}, Case{19, 23, 19, 1, 21}, Case{20, 23, 18, 2, 21}}) {
        ScreenBuilder b;
        WIDGET_REC *w = array(b, 1, 1, 6, "rows", 3, c.maximum);
        // The layout is computed without opening a window, so the builder's screen is made current
        // by hand.
        model().current_screen = b.screen();
        ZoomLayout l = zoom_layout(&w->elements[0], 23, 80);
        EXPECT_EQ(l.kind & 8, 8) << c.maximum;
        EXPECT_EQ(l.lines, c.lines) << c.maximum;
        EXPECT_EQ(l.rows, c.rows) << c.maximum;
        EXPECT_EQ(l.first_line, c.first_line) << c.maximum;
        EXPECT_EQ(l.button_line, c.button_line) << c.maximum;
        // The builder and its screen end with this pass of the loop, so the global pointer must
        // not keep pointing at them.
        model().current_screen = nullptr;
    }
}

TEST_F(Zoom, AZoomShowsEveryOccurrenceAndWritesBackOnExit)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) { array(b, 1, 1, 6, "rows", 3, 10); });
    for (int o = 1; o <= 10; ++o)
        sm_o_putfield(1, o, std::to_string(o * 11).c_str());
    sm_gofield(1);
    // Ten occurrences fit on the display, so each gets its own row and field; zooming on
    // occurrence 2 therefore has to put the cursor on field 2.
    ASSERT_EQ(zoom_field(1, 2), 1);
    SCREEN_REC *z = model().current_screen;
    ASSERT_NE(z, s);
    EXPECT_EQ(z->lines, 14);
    EXPECT_EQ(z->field_count, 11) << "ten rows and the Close button";
    // Index 10 is field 11, the Close button. Row 12 is the button_line that the table of window
    // sizes expects for ten occurrences.
    EXPECT_EQ(z->fields[10]->row, 12);
    EXPECT_TRUE(z->flags & SF_ZOOM);
    EXPECT_TRUE(s->flags & SF_ZOOM_OVER);
    for (int o = 1; o <= 10; ++o)
        EXPECT_EQ(text(o, 0), std::to_string(o * 11)) << "row " << o;
    EXPECT_EQ(sm_getcurno(), 2) << "the cursor stays on the occurrence";
    // Field 10 of the zoom window stands for occurrence 10, which the three elements on the form
    // do not show at first. Leaving alone must carry the text down, as no zoom_update is called
    // here.
    sm_o_putfield(10, 0, "new");
    zoom_leave();
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(zoom_levels(), 0);
    EXPECT_FALSE(s->flags & SF_ZOOM_OVER);
    EXPECT_EQ(text(1, 10), "new");
    EXPECT_EQ(text(1, 9), "99");
}

TEST_F(Zoom, ArraysThatScrollTogetherFillEachRowFirst)
{
    form([](ScreenBuilder &b) {
        WIDGET_REC *a = array(b, 1, 1, 6, "a", 3, 10);
        WIDGET_REC *c = array(b, 1, 10, 8, "c", 3, 10);
        SYNC_REC *g = sync_group_new_named(b.screen(), "rows");
        // A failing ASSERT here leaves just the layout function, not the test; the test then goes
        // on with arrays that are not grouped.
        ASSERT_TRUE(g && sync_group_add_array(g, a) == 0 && sync_group_add_array(g, c) == 0);
    });
    sm_o_putfield(1, 1, "a1");
    sm_o_putfield(4, 1, "c1");
    sm_o_putfield(1, 2, "a2");
    // Field 4 is the first element of c, after the three of a.
    sm_gofield(4);
    ASSERT_EQ(zoom_field(4, 1), 1);
    // Fields run across a row before going down: row 1 is a1 in field 1 and c1 in field 2, and row
    // 2 starts with a2 in field 3.
    EXPECT_EQ(text(1, 0), "a1");
    EXPECT_EQ(text(2, 0), "c1");
    EXPECT_EQ(text(3, 0), "a2");
    EXPECT_EQ(sm_getcurno(), 2) << "the cursor on the zoomed array's column";
}

/* More rows than the zoom window shows: its columns scroll as one, as the
   arrays below do, and a row typed past the last one shown lands in its
   row of every column. */
TEST_F(Zoom, ColumnsOfArraysThatScrollTogetherScrollAsOne)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        WIDGET_REC *a = array(b, 1, 1, 6, "a", 3, 40);
        WIDGET_REC *c = array(b, 1, 10, 8, "c", 3, 40);
        SYNC_REC *g = sync_group_new_named(b.screen(), "rows");
        ASSERT_TRUE(g && sync_group_add_array(g, a) == 0 && sync_group_add_array(g, c) == 0);
    });
    // As many occurrences are filled as the window has rows, so the row typed later is the first
    // new one and can be reached only by scrolling.
    for (int o = 1; o <= 18; ++o) {
        sm_o_putfield(1, o, ("a" + std::to_string(o)).c_str());
        sm_o_putfield(4, o, ("c" + std::to_string(o)).c_str());
    }
    sm_gofield(4);
    keys_then_pf1({ZOOM});
    SCREEN_REC *z = model().current_screen;
    ASSERT_NE(z, s);
    /* 18 rows of two columns: row r is fields 2r - 1 (a) and 2r (c) */
    ASSERT_EQ(z->field_count, 37);
    // Field numbers start at 1 and the fields vector at 0, hence the subtraction. Fields 1 and 2
    // are taken to represent column a and column c.
    auto first_shown = [z](int field) { return widget_array(z->fields[field - 1]->widget)->first_shown; };
    /* Enter on the last row shown: the next row, in both columns */
    sm_gofield(36);
    keys_then_pf1({NL, 'a', '1', '9', TAB, 'c', '1', '9'});
    ASSERT_EQ(model().current_screen, z);
    // Occurrence 19 in the last of 18 rows means the first row shows 19 - 18 + 1 = 2. Both columns
    // must agree, or a row would show values of different occurrences side by side.
    EXPECT_EQ(first_shown(1), 2) << "column a did not scroll with c";
    EXPECT_EQ(first_shown(2), 2);
    EXPECT_EQ(sm_getcurno(), 36);
    EXPECT_EQ(sm_occur_no(), 19);
    /* Page Up shows the rows before in both columns; the cursor stays on
       the row of data it was on (it follows its occurrence, as on the form) */
    sm_gofield(1);
    // The first row shows occurrence 2 at this point, so paging back can move by one row only, and
    // the cursor moves down one row to stay on occurrence 2.
    keys_then_pf1({SPGD});
    EXPECT_EQ(first_shown(1), 1);
    EXPECT_EQ(first_shown(2), 1);
    EXPECT_EQ(sm_occur_no(), 2);
    EXPECT_EQ(sm_getcurno(), 3) << "row 2 of column a shows occurrence 2";
    zoom_leave();
    ASSERT_EQ(model().current_screen, s);
    // The first row, the last one filled beforehand and the one typed in the zoom window: the
    // scrolling must not have shifted any of them between occurrences.
    for (int o : {1, 18, 19}) {
        EXPECT_EQ(text(1, o), "a" + std::to_string(o)) << o;
        EXPECT_EQ(text(4, o), "c" + std::to_string(o)) << o;
    }
}

TEST_F(Zoom, NothingToShowOpensNothing)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        array(b, 1, 1, 6, "full", 3, 3);
        b.widget(5, 1, 6, "plain");
    });
    // The array already shows all 3 of its occurrences and field 4 is neither an array nor
    // shiftable. Both count as nothing to do, with result 0 and no message.
    EXPECT_EQ(zoom_field(1, 1), 0);
    EXPECT_EQ(zoom_field(4, 0), 0);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_TRUE(messages().empty());
    // The form has four fields, so field 9 does not exist, and -1 is no occurrence. These are
    // errors: each returns -1 and gives its own message.
    EXPECT_EQ(zoom_field(9, 0), -1);
    EXPECT_EQ(zoom_field(1, -1), -1);
    EXPECT_EQ(messages(), (std::vector<int>{SHOWN_MESSAGE, SHOWN_MESSAGE}));
}

TEST_F(Zoom, ExitInASecondLevelReturnsToTheFirst)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        WIDGET_REC *a = array(b, 1, 1, 6, "a", 3, 10);
        WIDGET_REC *c = array(b, 1, 10, 8, "c", 3, 10);
        /* Too wide to widen both: only the zoomed column grows. */
        widget_field_modify(a, FD_SHLENG, 200);
        widget_field_modify(c, FD_SHLENG, 200);
        SYNC_REC *g = sync_group_new_named(b.screen(), "rows");
        ASSERT_TRUE(g && sync_group_add_array(g, a) == 0 && sync_group_add_array(g, c) == 0);
    });
    sm_gofield(1);
    ASSERT_EQ(zoom_field(1, 1), 1);
    SCREEN_REC *first = model().current_screen;
    // Field 2 is column c in the first row. It is still narrower than its 200 characters, which is
    // why a second view can open from within the first.
    sm_gofield(2);
    ASSERT_EQ(zoom_field(2, 1), 1) << "the narrow column zooms on its own";
    ASSERT_EQ(zoom_levels(), 2);
    zoom_leave();
    EXPECT_EQ(zoom_levels(), 1);
    EXPECT_EQ(model().current_screen, first);
    zoom_leave();
    EXPECT_EQ(model().current_screen, s);
}

TEST_F(Zoom, ZoomInsideGoesBetweenTheColumnsAndTheColumnShownAlone)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        WIDGET_REC *a = array(b, 1, 1, 6, "a", 3, 10);
        WIDGET_REC *c = array(b, 1, 10, 8, "c", 3, 10);
        // With 200 characters each, both columns cannot be widened side by side, so c stays narrow
        // in the window of columns and can be zoomed alone.
        widget_field_modify(a, FD_SHLENG, 200);
        widget_field_modify(c, FD_SHLENG, 200);
        SYNC_REC *g = sync_group_new_named(b.screen(), "rows");
        ASSERT_TRUE(g && sync_group_add_array(g, a) == 0 && sync_group_add_array(g, c) == 0);
    });
    sm_gofield(1);
    ASSERT_EQ(zoom_field(1, 1), 1);
    SCREEN_REC *columns = model().current_screen;
    /* Row 1, column c: field 2 of the window of columns. */
    sm_gofield(2);
    ASSERT_EQ(zoom_field(2, 1), 1);
    SCREEN_REC *alone = model().current_screen;
    ASSERT_NE(alone, columns);
    /* What is typed in the column alone shows in the window of columns. */
    sm_o_putfield(sm_getcurno(), 1, "typed");
    // Carries the text out of the column alone while its window stays open; the steps below read
    // it in both windows.
    zoom_update();
    struct Step {
        const char *what;
        SCREEN_REC *from;
        SCREEN_REC *to;
        int field; /* the cursor's field there */
    } steps[] = {
        {"zoom in the column alone: back to the columns, on column c", alone, columns, 2},
        {"zoom on column c again: the column alone comes up, nothing new opens", columns, alone, 1},
        {"and back once more", alone, columns, 2},
    };
    // Each step starts on the screen the step before ended on. The level count staying at 2 shows
    // that the two windows change places and that no third one opens.
    for (const Step &st : steps) {
        ASSERT_EQ(model().current_screen, st.from) << st.what;
        EXPECT_EQ(zoom_field(sm_getcurno(), 1), 1) << st.what;
        EXPECT_EQ(zoom_levels(), 2) << st.what;
        EXPECT_EQ(model().current_screen, st.to) << st.what;
        EXPECT_EQ(sm_getcurno(), st.field) << st.what;
        EXPECT_EQ(text(sm_getcurno(), 1), "typed") << st.what;
    }
    /* EXIT closes the window on top; the column alone, which shows the
       array the cursor is on, comes up; EXIT there goes to the form, on c. */
    zoom_leave();
    EXPECT_EQ(zoom_levels(), 1);
    EXPECT_EQ(model().current_screen, alone);
    zoom_leave();
    EXPECT_EQ(model().current_screen, s);
    // Field 4 is the first element of c on the form, though the zoom was started from a in field
    // 1: the cursor follows the column last worked on.
    EXPECT_EQ(sm_getcurno(), 4);
    EXPECT_EQ(text(4, 1), "typed");
}

TEST_F(Zoom, AShiftableFieldZoomsToItsWholeTextAndStaysNoArray)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        WIDGET_REC *field = b.widget(1, 1, 10, "note");
        // The form shows 10 characters of up to 60, so the text below is cut on the form and must
        // be whole in the window.
        widget_field_modify(field, FD_SHLENG, 60);
    });
    const std::string whole = "a note longer than the field shows";
    ASSERT_EQ(sm_o_putfield(1, 1, whole.c_str()), 0);
    sm_gofield(1);
    ASSERT_EQ(zoom_field(1, 1), 1);
    SCREEN_REC *z = model().current_screen;
    ASSERT_NE(z, s);
    // The same four extra lines as for an array: one row gives 5, as ten rows give 14.
    EXPECT_EQ(z->lines, 5) << "one row, the frame around it";
    WIDGET_REC *column = screen_widget_of(z, sm_getcurno());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->elem_length, 60) << "as wide as the whole text";
    EXPECT_EQ(text(sm_getcurno(), 1), whole);
    ASSERT_EQ(sm_o_putfield(sm_getcurno(), 1, "changed in the zoom window, past ten"), 0);
    zoom_update();
    zoom_leave();
    EXPECT_EQ(model().current_screen, s);
    // The new text has 36 characters, so the part beyond the 10 shown on the form must have been
    // written back too.
    EXPECT_EQ(text(1, 1), "changed in the zoom window, past ten");
    /* the builder's widget went with the builder: ask the open form */
    EXPECT_EQ(widget_array(screen_widget_of(s, 1)), nullptr) << "the array block was lent for the zoom only";
    EXPECT_EQ(zoom_field(1, 1), 1) << "and it zooms again";
    zoom_leave();
}

TEST_F(Zoom, TheZoomKeyOpensTheViewAndExitLeavesIt)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) { array(b, 1, 1, 6, "rows", 3, 10); });
    sm_gofield(1);
    keys_then_quit({ZOOM, 'x', EXIT});
    // The last logged window action is the close, so EXIT has ended the view and did not merely
    // suspend it.
    EXPECT_EQ(windows->log.back(), "close zoomform");
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(text(1, 1), "x");
}

} // namespace

namespace {
TEST_F(Zoom, TheZoomWindowTakesTheColoursOfTheWindowItCovers)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) { array(b, 1, 1, 6, "rows", 3, 10); });
    const edit_item colours[] = {1, 2, 3};
    // The edit is put on the open form's own screen object, the one the zoom window will cover,
    // before the zoom starts.
    ASSERT_EQ(edit_put(obj_ext_chain(s), 84, colours, sizeof colours), 0);
    for (int o = 1; o <= 10; ++o)
        sm_o_putfield(1, o, "x");
    sm_gofield(1);
    ASSERT_EQ(zoom_field(1, 1), 1);
    SCREEN_REC *z = model().current_screen;
    ASSERT_NE(z, s);
    int length = 0;
    const edit_item *copied = edit_find_len(obj_ext_chain(z), 84, &length);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(copied[2], 3);
    EXPECT_EQ(edit_find_len(obj_ext_chain(z), 64, &length), nullptr) << "what the window below lacks stays unset";
    zoom_leave();
}
} // namespace

namespace {
TEST_F(Zoom, ThePlatformFindsTheArraysBehindTheZoomColumns)
{
    SCREEN_REC *s = form([](ScreenBuilder &b) {
        WIDGET_REC *a = array(b, 1, 1, 6, "a", 3, 10);
        WIDGET_REC *c = array(b, 1, 10, 8, "c", 3, 10);
        SYNC_REC *g = sync_group_new_named(b.screen(), "rows");
        ASSERT_TRUE(g && sync_group_add_array(g, a) == 0 && sync_group_add_array(g, c) == 0);
    });
    // Field 4 at index 3 is the first element of c. The widgets are taken from the open form
    // because the builder's own are gone after the layout.
    WIDGET_REC *a = s->fields[0]->widget, *c = s->fields[3]->widget;
    int field = 0, occurrence = 0;
    EXPECT_EQ(zoom_windows_skip(s, &field, &occurrence), s) << "no zoom: the screen itself";
    EXPECT_EQ(zoom_item_field(a), nullptr);
    sm_gofield(4);
    ASSERT_EQ(zoom_field(4, 1), 1);
    SCREEN_REC *z = model().current_screen;
    EXPECT_EQ(zoom_base_screen(z->fields[0]), a);
    EXPECT_EQ(zoom_base_screen(z->fields[3]), c) << "the second row's second column";
    EXPECT_EQ(zoom_base_screen(s->fields[0]), nullptr) << "no zoom column";
    EXPECT_EQ(zoom_item_field(c), z->fields[1]->widget);
    sm_gofield(3); /* column a, row 2 */
    // From field 3 of the zoom window the call leads down to the form and gives the array's first
    // field, 1, with the occurrence in that row, 2.
    EXPECT_EQ(zoom_windows_skip(z, &field, &occurrence), s);
    EXPECT_EQ(field, 1);
    EXPECT_EQ(occurrence, 2);
    sm_gofield(z->field_count);
    // Both are zeroed so that the check below can tell whether the call stored a field number; on
    // Close it must not.
    field = occurrence = 0;
    EXPECT_EQ(zoom_windows_skip(z, &field, &occurrence), z) << "on Close the zoom window counts";
    EXPECT_EQ(field, 0);
}
} // namespace

namespace {
/* A check function on the array below the zoom window: records where it
   ran; refuses "9"; turns "7" into "7 ok"; "0" sends the cursor to the
   field after the array. */
struct CheckCall {
    // The recorder fills this from a braced list, so the order of the members is part of its use.
    SCREEN_REC *screen;
    intptr_t field, occurrence;
    std::string text;
};
std::vector<CheckCall> &check_calls()
{
    static std::vector<CheckCall> calls;
    return calls;
}
FNC_ENTRY &check_row()
{
    // Static because the lookup hands out its address, which must stay valid after the call. The
    // name in the edit is not compared: any lookup gets this entry.
    static FNC_ENTRY row{const_cast<char *>("check"), nullptr, 0, 0, 0, 0};
    return row;
}

class ZoomChecks : public Zoom {
  protected:
    void SetUp() override
    {
        // The base set-up comes first, so nothing it installs can replace the two functions set
        // below.
        Zoom::SetUp();
        check_calls().clear();
        ValidationCells &c = validation_state().cells;
        c.func_lookup = [](int, const char *) { return &check_row(); };
        c.func_call = [](int type, FNC_ENTRY *, intptr_t, void *data) -> intptr_t {
            // Calls of other kinds are accepted without being recorded, so the counts in the tests
            // are counts of field checks.
            if (type != CALL_FIELD)
                return 0;
            auto *call = static_cast<FIELD_CALL *>(data);
            std::string t = call->text ? call->text : "";
            // Cuts trailing blanks: "9     " becomes "9". For a text of blanks only, the search
            // gives npos, npos + 1 wraps to 0 and the whole string is erased.
            t.erase(t.find_last_not_of(' ') + 1);
            // Recorded before the text is acted on, so the entry holds what was typed and not what
            // the check writes.
            check_calls().push_back({model().current_screen, call->field_number, call->occurrence, t});
            // A result other than 0 refuses the text, and the cursor then stays on the occurrence.
            if (t == "9")
                return 1;
            if (t == "7")
                sm_o_putfield(static_cast<int>(call->field_number), static_cast<int>(call->occurrence), "7 ok");
            if (t == "0")
                sm_gofield(4);
            return 0;
        };
    }
    void TearDown() override
    {
        // Cleared before the base TearDown closes the windows, so that closing cannot call back
        // into these functions.
        validation_state().cells.func_lookup = nullptr;
        validation_state().cells.func_call = nullptr;
        Zoom::TearDown();
    }
    SCREEN_REC *checked_form()
    {
        SCREEN_REC *s = form([](ScreenBuilder &b) {
            WIDGET_REC *w = array(b, 1, 1, 6, "qty", 3, 10);
            // The edit goes on the array's widget on the form. The zoom window has no check of its
            // own set here, so a recorded call shows that the check was found through the array
            // below.
            EXPECT_EQ(edit_put_text(obj_ext_chain(w), CPROG, "check"), 0);
            b.widget(5, 1, 6, "next");
        });
        sm_gofield(1);
        return s;
    }
    /* The keys typed, then PF1 which the loop hands back. */
    static int input(std::initializer_list<int> keys)
    {
        std::vector<int> k(keys);
        sm_ungetkey(PF(1));
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        // Unlike keys_then_pf1 this does not resume the view, so the caller sees the suspended
        // state and decides itself when to call zoom_resume.
        return sm_input(0);
    }
};

TEST_F(ZoomChecks, TheArrayBelowChecksWhatIsTypedInTheZoomWindow)
{
    SCREEN_REC *s = checked_form();
    ASSERT_EQ(input({ZOOM, '9', TAB}), PF(1));
    // The level is still 1 although the form is current: a suspended view stays open.
    ASSERT_EQ(zoom_levels(), 1);
    ASSERT_EQ(check_calls().size(), 1u);
    const CheckCall refused = check_calls()[0];
    EXPECT_EQ(refused.screen, s) << "the check runs with the screen below current";
    EXPECT_EQ(refused.field, 1);
    EXPECT_EQ(refused.occurrence, 1);
    EXPECT_EQ(refused.text, "9");
    EXPECT_EQ(model().current_screen, s) << "the loop hands its key back with the view suspended";
    EXPECT_EQ(sm_occur_no(), 1) << "refused: the cursor stays on the occurrence";

    // The 9 that was refused is still in the field, so it is erased first. The check then gets "7"
    // and not "97".
    ASSERT_EQ(input({BKSP, '7', TAB}), PF(1));
    ASSERT_EQ(check_calls().size(), 2u);
    EXPECT_EQ(check_calls()[1].screen, s);
    EXPECT_EQ(check_calls()[1].text, "7");
    EXPECT_EQ(text(1, 1), "7 ok");
    EXPECT_EQ(sm_occur_no(), 2) << "accepted: on to the next occurrence";
    ASSERT_EQ(zoom_resume(), 1);
    SCREEN_REC *z = model().current_screen;
    ASSERT_NE(z, s);
    EXPECT_EQ(text(1, 0), "7 ok") << "the column shows what the check left";
    EXPECT_EQ(sm_getcurno(), 2) << "the zoom cursor follows the cursor below";
    EXPECT_EQ(zoom_resume(), 0) << "not suspended";
}

TEST_F(ZoomChecks, ACheckLeavingTheArrayClosesTheZoomWindow)
{
    SCREEN_REC *s = checked_form();
    // The check itself moves the cursor to field 4, outside the array. The view then has nothing
    // to follow, so it closes for good, while the accepted "0" stays in the array.
    ASSERT_EQ(input({ZOOM, '0', TAB}), PF(1));
    ASSERT_EQ(check_calls().size(), 1u);
    EXPECT_EQ(zoom_levels(), 0);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(sm_getcurno(), 4);
    EXPECT_FALSE(s->flags & SF_ZOOM_OVER);
    EXPECT_EQ(text(1, 1), "0");
}

TEST_F(ZoomChecks, OnCloseTheZoomWindowStaysCurrent)
{
    SCREEN_REC *s = checked_form();
    ASSERT_EQ(zoom_field(1, 1), 1);
    SCREEN_REC *z = model().current_screen;
    // Suspend and resume return 1 when they change something and 0 when there is nothing to do, so
    // a caller can resume just what it suspended itself.
    EXPECT_EQ(zoom_suspend(), 1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(zoom_suspend(), 0) << "already suspended";
    EXPECT_EQ(zoom_resume(), 1);
    EXPECT_EQ(model().current_screen, z);
    // The last field is Close, which has no array behind it to check, so the zoom window is not
    // put aside there.
    sm_gofield(z->field_count);
    EXPECT_EQ(zoom_suspend(), 0);
    EXPECT_EQ(model().current_screen, z);
    zoom_leave();
    EXPECT_EQ(model().current_screen, s);
}
} // namespace
