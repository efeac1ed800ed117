/* A grid group of a screen opened through the core with the Windows
   layer as its platform: the grid control it makes, the texts it shows,
   and what the user's clicks, drags and resizes do to the model. */
#include <string>
#include <vector>

/* before the system's headers, whose KEY_EVENT is a macro */
#include "korv/executive/mouse.h"
#include "korv/mswin/win.h"

#include <commctrl.h>

#include "korv/executive/keycodes.h"
#include "mwmouse.h"
#include "pimouse.h"
#include "tabctl.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/syncgroups.h"
#include "korv/pi/grids.h"
#include "korv/platformops.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "gridctlstate.h"
#include "gridwidget.h"
#include "mtext.h"
#include "korv/pi/access.h"
#include "widgetrec.h"
#include "graphics.h"
#include "mwfonts.h"
#include "screens.h"
#include "props_cells.h"
#include "widget_windows.h"

namespace {

// Checks that a grid in the model and the control on the screen stay in step, in both directions.
// A test builds the model with make, adjusts the settings, opens the screen, and then either sends
// the control messages or calls the Windows layer's grid functions directly. Results are read from
// the control, from the model's columns and lengths, and from the core's event queue. Texts go in
// after opening, and sm_pi_flush brings pending changes and the cursor to the windows. Columns
// count from 1 in the control, where 0 is the row titles, but from 0 in the model.
class GridWidget : public WidgetWindows {
  protected:
    ScreenBuilder *b = nullptr;
    BOX_REC *box = nullptr;
    std::vector<WIDGET_REC *> cols;
    void SetUp() override
    {
        WidgetWindows::SetUp();
        // Cleared before installing, so a test does not start with properties another one left
        // behind.
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        b = &builder(24, 60);
    }
    void TearDown() override
    {
        // The base fixture is torn down first and the properties last, the reverse of set-up.
        WidgetWindows::TearDown();
        props_reset();
    }
    /* A grid of columns a, b, c, ... (arrays of 3 elements over 20
       occurrences, 6 characters wide, "a1", "a2" ... in them). */
    void make(int columns, int length = 6)
    {
        box = b->box(2, 1, 8, 50);
        box->box_flags = BX_GRID;
        // The settings below live in this extension, so it has to exist before settings() is used.
        ASSERT_EQ(grid_ext_create(box), 0);
        settings().max_occ = 20;
        for (int i = 0; i < columns; ++i) {
            std::string name(1, static_cast<char>('a' + i));
            // The columns are put at the same place on purpose; the layout step at the end gives
            // them their own. Three elements are on the screen while the array attached next has
            // 20 occurrences.
            WIDGET_REC *w = b->widget(4, 2, length, name.c_str(), 3);
            w->widget_type = WT_TEXT;
            ASSERT_EQ(array_scroll_init(array_info_attach(w, 20, 0, 1)), 0);
            // With -1 a member goes after those already there, so cols has the same order as the
            // grid.
            ASSERT_EQ(grid_member_set(box, w, -1), 0);
            cols.push_back(w);
        }
        settings().rows = 3;
        settings().row_titles = 1;
        settings().column_titles = 3;
        settings().column_move_resize = 1;
        // Runs after the last member is in; fill and the tests go by field numbers. The layout
        // comes after that, when the whole set of columns is known.
        screen_fields_rebuild(b->screen());
        grid_layout_columns(box);
    }
    void fill()
    {
        for (size_t i = 0; i < cols.size(); ++i)
            for (int occ = 1; occ <= 20; ++occ) {
                std::string text = std::string(1, static_cast<char>('a' + i)) + std::to_string(occ);
                // The first element's field number with an occurrence reaches the whole array,
                // also the rows that have no element on the screen: occurrence 17 of the third
                // column gets "c17".
                ASSERT_EQ(sm_o_putfield(cols[i]->elements[0].field_no, occ, text.c_str()), 0);
            }
    }
    // Follows the box's extension without a check, so make must have run first.
    GRID_EXT &settings() { return *grid_ext_of(box); }
    MW_GRAPHIC *record() { return mw_graphic_of_group(sm_pi_group_of(box)); }
    HWND grid()
    {
        // Null as long as the group has no record, which lets a test assert that the control was
        // made.
        MW_GRAPHIC *g = record();
        return g ? g->grid : nullptr;
    }
    static std::string cell(HWND w, int row, int column)
    {
        const char *t = sm_mw_grid_cell_text(w, row, column);
        // A missing text gets a mark of its own, so that it cannot be taken for an empty one.
        return t ? t : "<none>";
    }
    POINT centre(int row, int column)
    {
        RECT r{};
        // The cell has to be on view. If it is not, the expectation fails and the point falls back
        // to (0, 0).
        EXPECT_TRUE(gridctl_cell_rect(grid(), row, column, &r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void send(UINT m, POINT p, WPARAM keys = 0) { SendMessageA(grid(), m, keys, MAKELPARAM(p.x, p.y)); }
    /* The core's cursor put on a column's occurrence and the focus sent. */
    /* The grid made tall enough for its first rows. */
    void tall()
    {
        RECT r{};
        GetWindowRect(grid(), &r);
        // Only the height changes: the width is passed back as it was and the position is left
        // alone.
        SetWindowPos(grid(), nullptr, 0, 0, r.right - r.left, 240, SWP_NOMOVE | SWP_NOZORDER);
    }
    static std::string text_of(HWND w)
    {
        char text[64] = "";
        GetWindowTextA(w, text, sizeof text);
        /* a text window holds its field's whole length */
        std::string s = text;
        // For a text of blanks alone the search gives npos, and npos + 1 wraps round to 0, so the
        // whole string is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    /* The queued words of one value, the queue emptied as the screen
       manager reads it (a mouse event read lets the next one queue). */
    static int queued(int word)
    {
        int n = 0;
        // Runs until the queue is empty, so words of other values are thrown away too. A test can
        // ask about one word for each batch of events, and the next count starts from nothing.
        while (sm_pi_queue_count() > 0) {
            int next = sm_pi_queue_pop();
            n += next == word ? 1 : 0;
            if (next == MOUS || next == MDBL) {
                MOUSE_REPORT report{};
                sm_pi_mouse_event_decode(&report);
            }
        }
        return n;
    }
    int average(WIDGET_REC *w)
    {
        int a = 0;
        // Only the average character width is wanted. It is asked for per element, as the tests
        // compute a column's pixels from that column's own font.
        sm_mw_font_metrics(MW_FONT_OF_ELEMENT, sm_pi_element_of_field(&w->elements[0]), &a, nullptr, nullptr);
        return a;
    }
};

TEST_F(GridWidget, TheGridIsAControlOfTheScreenWithItsMembersAsColumns)
{
    make(3);
    SCREEN_REC *s = open(*b);
    fill();
    sm_pi_flush();
    HWND w = grid();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(class_of(w), GRIDCTL_CLASS);
    EXPECT_EQ(GetDlgCtrlID(w), MW_GRID_CONTROL_ID);
    EXPECT_EQ(GetParent(w), mw_screen_rec(sm_pi_screen_of_screen(s))->window);
    EXPECT_EQ(gridctl_columns(w), 3);
    // The model shows 3 rows at a time, but the control holds all 20 and scrolls over them itself.
    EXPECT_EQ(gridctl_rows(w), 20) << "every occurrence a row";
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(mw_grid_column_widget(w, c), cols[static_cast<size_t>(c - 1)]);
    EXPECT_EQ(cell(w, 1, 1), "a1");
    EXPECT_EQ(cell(w, 17, 3), "c17");
    EXPECT_EQ(cell(w, 2, 0), "2") << "row numbers as row titles";
    EXPECT_EQ(cell(w, 0, 0), "<none>");
    // With an average width of 7, for example, a column of 6 characters is 6 * 7 + 5 = 47 pixels
    // wide.
    EXPECT_EQ(gridctl_column_width(w, 2), 6 * average(cols[1]) + 5) << "length x average width + 5";
}

TEST_F(GridWidget, AGridWithoutColumnsShowsOnePlaceholderColumnOfWidthOne)
{
    make(0);
    open(*b);
    HWND w = grid();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gridctl_columns(w), 1);
    // The null pointer is what tells the placeholder from a real column; no member stands behind
    // it, so its cells have no text.
    EXPECT_EQ(gridctl_column_pointer(w, 1), nullptr);
    EXPECT_EQ(gridctl_column_width(w, 1), 1);
    EXPECT_EQ(cell(w, 1, 1), "<none>");
}

TEST_F(GridWidget, TheLastColumnRemovedLeavesThePlaceholderAndNoSelections)
{
    make(1);
    open(*b);
    HWND w = grid();
    GRIDCTL_RECT all{1, 1, 20, 1};
    // Covers the whole column, so the test can see that the selection does not outlive it.
    gridctl_change_selection(w, 0, &all);
    // A null box takes the member out of its grid. The control learns of it only from the bind
    // below, which reads the model again after the fields are rebuilt.
    ASSERT_EQ(grid_member_set(nullptr, cols[0], 0), 0);
    screen_fields_rebuild(b->screen());
    mw_grid_bind(record());
    EXPECT_EQ(gridctl_columns(w), 1);
    EXPECT_EQ(gridctl_column_pointer(w, 1), nullptr);
    EXPECT_EQ(gridctl_column_width(w, 1), 1);
    EXPECT_EQ(gridctl_selection_count(w), 0);
}

TEST_F(GridWidget, AClickOnAHeadingQueuesTheHeadingEvent)
{
    make(3);
    open(*b);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Opening the screen may have queued words of its own, and the exact count is checked below.
    sm_pi_queue_clear();
    POINT p = centre(0, 2);
    send(WM_LBUTTONDOWN, p, MK_LBUTTON);
    send(WM_MOUSEMOVE, POINT{p.x + 3, p.y}, MK_LBUTTON);
    EXPECT_FALSE(gridctl_is_move_resizing(grid())) << "3 pixels is no drag";
    send(WM_LBUTTONUP, POINT{p.x + 3, p.y});
    // A heading event takes four words: the event first and the field number last, with two
    // between them that are of no interest here.
    ASSERT_EQ(sm_pi_queue_count(), 4);
    EXPECT_EQ(sm_pi_queue_pop(), PI_EV_GRID_COLUMN);
    sm_pi_queue_pop();
    sm_pi_queue_pop();
    EXPECT_EQ(sm_pi_queue_pop(), cols[1]->elements[0].field_no) << "the second column's field";
}

TEST_F(GridWidget, AHeadingDraggedFurtherMovesTheColumnInTheModel)
{
    make(3);
    open(*b);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    sm_pi_queue_clear();
    POINT from = centre(0, 1), to = centre(0, 3);
    send(WM_LBUTTONDOWN, from, MK_LBUTTON);
    // Four pixels is the smallest move that counts as a drag; the test above stops at three. Once
    // it has begun, the release is no longer a heading click.
    send(WM_MOUSEMOVE, POINT{from.x + 4, from.y}, MK_LBUTTON);
    EXPECT_TRUE(gridctl_is_move_resizing(grid())) << "more than 3 pixels starts a drag";
    send(WM_MOUSEMOVE, to, MK_LBUTTON);
    send(WM_LBUTTONUP, to);
    EXPECT_EQ(sm_pi_queue_count(), 0) << "no heading click";
    // The order a, b, c becomes b, c, a. Index 2 in the model and column 3 in the control are the
    // same place.
    EXPECT_EQ(sm_pi_grid_column(box, 2), cols[0]) << "a is the model's third column";
    EXPECT_EQ(sm_pi_grid_column(box, 0), cols[1]);
    EXPECT_EQ(mw_grid_column_widget(grid(), 3), cols[0]) << "the control followed";
    EXPECT_EQ(cell(grid(), 0, 3), "<none>") << "a member without a title";
}

TEST_F(GridWidget, EscapeDuringADragGivesItUpAndIsNoKey)
{
    make(3);
    open(*b);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    POINT from = centre(0, 1), to = centre(0, 3);
    send(WM_LBUTTONDOWN, from, MK_LBUTTON);
    send(WM_MOUSEMOVE, POINT{from.x + 10, from.y}, MK_LBUTTON);
    send(WM_MOUSEMOVE, to, MK_LBUTTON);
    // The drag holds the mouse capture, which makes sure that a drag is really under way before it
    // is cancelled.
    ASSERT_EQ(GetCapture(), grid());
    sm_pi_queue_clear();
    // The filter is handed the message as a message loop would do it. 1 means it was used up and
    // must not go on as a key, 0 that it is an ordinary key.
    MSG escape{grid(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_EQ(sm_mw_grid_key_filter(&escape), 1);
    EXPECT_EQ(sm_pi_queue_count(), 0) << "not seen as a key";
    EXPECT_FALSE(gridctl_is_move_resizing(grid()));
    EXPECT_EQ(sm_pi_grid_column(box, 0), cols[0]) << "nothing moved";
    MSG other{grid(), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(sm_mw_grid_key_filter(&other), 0);
}

TEST_F(GridWidget, FrozenColumnsStayInPlace)
{
    make(3);
    // Set before the screen is opened, as the control gets its fixed columns when it is made.
    settings().frozen = 1;
    open(*b);
    HWND w = grid();
    EXPECT_EQ(gridctl_fixed_columns(w), 2) << "the row titles and the frozen column";
    EXPECT_EQ(SendMessageA(w, GCN_MAY_DRAG, 1, 0), 0) << "a frozen column is not dragged";
    EXPECT_EQ(SendMessageA(w, GCN_MAY_DRAG, 2, 0), 1);
    // Asks to move column 3 to place 1, skipping the drag. Column 1 is frozen, so both the model
    // and the control keep their order.
    SendMessageA(w, GCN_MOVED, 0, MAKELPARAM(3, 1));
    EXPECT_EQ(sm_pi_grid_column(box, 0), cols[0]) << "nothing goes before a frozen column";
    EXPECT_EQ(mw_grid_column_widget(w, 1), cols[0]);
}

TEST_F(GridWidget, AResizedColumnGetsItsWidthInCharactersFromPixels)
{
    make(2);
    open(*b);
    HWND w = grid();
    int avg = average(cols[1]);
    // With an average of 7 this is 28 + 3 = 31 pixels, and 31 / 7 rounds down to 4 characters. The
    // control keeps the 31 and does not snap to 28.
    SendMessageA(w, GCN_RESIZED, 2, 4 * avg + avg / 2);
    EXPECT_EQ(cols[1]->elem_length, 4) << "pixels over the average width, rounded down";
    EXPECT_EQ(gridctl_column_width(w, 2), 4 * avg + avg / 2) << "the control took the width";
    // Changed while the screen is open: the setting is looked at when the notification arrives.
    settings().column_move_resize = 0;
    SendMessageA(w, GCN_RESIZED, 2, 2 * avg);
    EXPECT_EQ(cols[1]->elem_length, 4) << "refused while columns may not be resized";
    EXPECT_EQ(gridctl_column_width(w, 2), 4 * avg + avg / 2);
}

TEST_F(GridWidget, DeletingEndRowsOfAScrolledGridScrollsBack)
{
    make(2);
    open(*b);
    HWND w = grid();
    int visible = gridctl_visible_rows(w);
    ASSERT_GT(visible, 0);
    // Rows are counted from 0 here and from 1 in gridctl_top_row, hence the + 1 below.
    sm_mw_grid_scroll_to(20 - visible, sm_pi_group_of(box));
    ASSERT_EQ(gridctl_top_row(w), 20 - visible + 1);
    // Carries the new row count, 17, while the call gets the change, -3. With 3 visible rows, say,
    // the top would go from 18 to 15.
    PI_GRID_ROWS_REQ req{sm_pi_group_of(box), 17};
    ASSERT_EQ(sm_mw_grid_rows_changed(-3, &req), 0);
    EXPECT_EQ(gridctl_rows(w), 17);
    EXPECT_EQ(gridctl_top_row(w), 17 - visible + 1) << "the last row stays at the bottom";
}

TEST_F(GridWidget, AnAutomaticWidthAddsUpTheColumns)
{
    make(1, 10);
    settings().width = 10;
    // Without a vertical scroll bar, the sum below needs no share for one.
    settings().vert_scroll_bar = 0;
    open(*b);
    HWND w = grid();
    // The width of the title column is read from the control; the member's part is computed from
    // its 10 characters, so a wrong column width shows up here.
    int expected = 2 + gridctl_column_width(w, 0) + 10 * average(cols[0]) + 5;
    EXPECT_EQ(mw_grid_auto_width(record()), expected);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, expected) << "the window took it";
}

TEST_F(GridWidget, ASelectedCellOfAFieldWithoutColoursShowsHighlightColours)
{
    make(2);
    settings().stripe_current_row = 1;
    open(*b);
    HWND w = grid();
    // The current cell is in column 1, but the colours are asked for column 2: the highlight comes
    // from the row, not from the cell itself. Row 3 then shows the plain window colours.
    gridctl_set_current_cell(w, 2, 1);
    GRIDCTL_COLOURS *c = sm_mw_grid_cell_colors(w, nullptr, 2, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(c->background, GetSysColor(COLOR_HIGHLIGHT));
    c = sm_mw_grid_cell_colors(w, nullptr, 3, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(c->background, GetSysColor(COLOR_WINDOW));
}

TEST_F(GridWidget, AnEditorAskedForACellIsATextWindowWithItsTextOverTheCell)
{
    make(3);
    open(*b);
    fill();
    tall();
    HWND w = grid();
    // The grid has the focus first, so it can be seen passing to the editor.
    SetFocus(w);
    ASSERT_TRUE(gridctl_start_edit(w, 2, 2, "b2"));
    HWND editor = gridctl_edit_handle(w);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(class_of(editor), MW_MTEXT_CLASS);
    EXPECT_EQ(GetParent(editor), w);
    EXPECT_EQ(text_of(editor), "b2");
    EXPECT_EQ(GetFocus(), editor);
    RECT cell{}, shown{};
    ASSERT_TRUE(gridctl_cell_rect(w, 2, 2, &cell));
    GetWindowRect(editor, &shown);
    // The editor's place is known in screen coordinates and the cell's in the grid's own, so one
    // has to be converted before they can be compared.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT *>(&shown), 2);
    EXPECT_EQ(shown.left, cell.left);
    EXPECT_EQ(shown.top, cell.top);
    EXPECT_TRUE(IsWindowVisible(editor));
    PI_ELEMENT *e = sm_pi_element_of_field(&cols[1]->elements[0]);
    int kind = 0;
    // While the edit lasts, the element's record stands for the editor window, yet its kind
    // remains that of a grid column.
    EXPECT_EQ(sm_mw_widget_edit_hwnd(e, &kind), editor);
    EXPECT_EQ(kind, PK_GRID_COLUMN);
    // The procedure kept in the widget's record is the one reported for the grid's editor; both
    // have to name the same one.
    EXPECT_EQ(sm_mw_grid_edit_proc(w), mw_widget_rec(e)->saved_proc);
    EXPECT_NE(sm_mw_grid_edit_proc(w), nullptr);
}

TEST_F(GridWidget, ANewTextOfTheEditedCellGoesToTheEditorAndStaysInTheCellAfterIt)
{
    make(2);
    open(*b);
    fill();
    tall();
    HWND w = grid();
    SetFocus(w);
    ASSERT_TRUE(gridctl_start_edit(w, 3, 1, "a3"));
    HWND editor = gridctl_edit_handle(w);
    // The model is changed first and the window layer told after it, because the cell reads its
    // text from the model once the editor is gone.
    ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, 3, "typed"), 0);
    PI_ELEMENT *e = sm_pi_element_of_field(&cols[0]->elements[0]);
    // The last value is the occurrence. 3 is the row being edited, so the editor takes the text; 4
    // below is another row and must leave the editor alone.
    PI_TEXT_REQ req{e, "typed", 0, 5, 3};
    ASSERT_EQ(sm_mw_grid_cell_text_changed(mw_widget_rec(e), &req), 0);
    EXPECT_EQ(text_of(editor), "typed");
    PI_TEXT_REQ other{e, "a4", 0, 5, 4};
    ASSERT_EQ(sm_mw_grid_cell_text_changed(mw_widget_rec(e), &other), 0);
    EXPECT_EQ(text_of(editor), "typed") << "another cell's text is only drawn";
    gridctl_end_edit(w);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(GetFocus(), w) << "the focus goes back to the grid";
    EXPECT_EQ(mw_widget_rec(e)->window, nullptr) << "the element's record let go of the editor";
    EXPECT_EQ(mw_widget_rec(e)->kind, PK_GRID_COLUMN);
    EXPECT_EQ(cell(w, 3, 1), "typed");
    // Ending the edit has already taken the hook off, so a second attempt finds no record and
    // reports that.
    EXPECT_EQ(sm_mw_grid_edit_unhook(w), PI_NO_RECORD) << "nothing left to undo";
}

TEST_F(GridWidget, TheCursorsCellIsEditedWhenTheFocusArrives)
{
    make(3);
    open(*b);
    fill();
    tall();
    HWND w = grid();
    int row = 0, column = 0;
    ASSERT_EQ(sm_o_gofield(cols[1]->elements[0].field_no, 2), 0);
    // Moving the cursor changes only the core. The flush sends the focus to the grid, and that is
    // what opens the editor.
    sm_pi_flush();
    ASSERT_TRUE(gridctl_edit_cell(w, &row, &column)) << "the focus on b2 starts an edit";
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    HWND editor = gridctl_edit_handle(w);
    EXPECT_EQ(text_of(editor), "b2");
    sm_pi_flush();
    EXPECT_EQ(GetFocus(), editor) << "the keys go to the editor";
    // Nothing has changed since the last flush, so the same window must still be there; a new one
    // would lose what the user was typing.
    sm_pi_flush();
    EXPECT_EQ(gridctl_edit_handle(w), editor) << "the same cell keeps its editor";
    ASSERT_EQ(sm_o_gofield(cols[2]->elements[0].field_no, 4), 0);
    sm_pi_flush();
    EXPECT_FALSE(IsWindow(editor)) << "the cursor left the cell";
    ASSERT_TRUE(gridctl_edit_cell(w, &row, &column));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(text_of(gridctl_edit_handle(w)), "c4");
    EXPECT_EQ(cell(w, 2, 2), "b2") << "the left cell shows its text again";
    /* a grid narrower than the row titles and the last column: that
       column is never shown whole */
    RECT client{}, frame{};
    GetClientRect(w, &client);
    GetWindowRect(w, &frame);
    // What the frame takes beyond the client area, borders and any scroll bar. Added back below,
    // it leaves a client area 10 pixels too narrow for the titles and column 3 together.
    int border = (frame.right - frame.left) - client.right;
    SetWindowPos(w, nullptr, 0, 0, border + gridctl_column_width(w, 0) + gridctl_column_width(w, 3) - 10,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(sm_o_gofield(cols[2]->elements[0].field_no, 3), 0);
    sm_pi_flush();
    EXPECT_FALSE(gridctl_column_fully_visible(w, 3));
    EXPECT_FALSE(gridctl_in_edit(w)) << "a column shown in part is not edited";
}

TEST_F(GridWidget, APressOnTheEditorWithinTheDoubleClickTimeIsADoubleClick)
{
    make(3);
    open(*b);
    fill();
    tall();
    HWND w = grid();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Paired with PIH_OFF at the end, where the mouse state is reset as well so that the next test
    // finds no half-finished click.
    sm_pi_hook(PIH_ON, nullptr);
    /* the first press on b2, then the editor the core's cursor there opens */
    send(WM_LBUTTONDOWN, centre(2, 2), MK_LBUTTON);
    send(WM_LBUTTONUP, centre(2, 2));
    EXPECT_EQ(queued(MOUS), 2) << "a press and a release";
    ASSERT_EQ(sm_o_gofield(cols[1]->elements[0].field_no, 2), 0);
    sm_pi_flush();
    HWND editor = gridctl_edit_handle(w);
    ASSERT_NE(editor, nullptr);
    // The system makes a double click only of two presses on the same window. Here the second one
    // lands on the editor that has opened meanwhile, as a plain press, so the grid's own interval
    // has to turn it into one.
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(queued(MDBL), 1) << "the second press is a double click";
    EXPECT_EQ(sm_mw_grid_dblclick_pending(w), 0) << "the interval was used up";
    SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    /* the interval belongs to its grid, once, and runs out */
    send(WM_LBUTTONDOWN, centre(3, 1), MK_LBUTTON);
    send(WM_LBUTTONUP, centre(3, 1));
    // Asking with no grid must not use the interval up: the grid's own question still gets 1 after
    // it, and only that answer clears it.
    EXPECT_EQ(sm_mw_grid_dblclick_pending(nullptr), 0);
    EXPECT_EQ(sm_mw_grid_dblclick_pending(w), 1);
    EXPECT_EQ(sm_mw_grid_dblclick_pending(w), 0);
    send(WM_LBUTTONDOWN, centre(3, 1), MK_LBUTTON);
    send(WM_LBUTTONUP, centre(3, 1));
    // Waits 300 milliseconds longer than the double-click time, and keeps dispatching messages
    // meanwhile so that timers can fire.
    DWORD end = GetTickCount() + GetDoubleClickTime() + 300;
    MSG msg;
    while (GetTickCount() < end)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    EXPECT_EQ(sm_mw_grid_dblclick_pending(w), 0) << "the double-click time is over";
    sm_pi_hook(PIH_OFF, nullptr);
    mw_mouse_reset();
}

TEST_F(GridWidget, EachShownColumnIsAToolWhoseTipIsItsMembers)
{
    make(3);
    // The tip text marks a line break with %N, which the tooltip must get as a carriage return and
    // line feed.
    b->edit(cols[1], 119, "Ordered%Nby the unit");
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tips, nullptr);
    // Put in place before the screen is opened, so the grid finds a tooltip window to add its
    // tools to.
    mw_state().tooltip = tips;
    open(*b);
    HWND w = grid();
    ShowWindow(GetParent(w), SW_SHOWNA);
    ShowWindow(w, SW_SHOWNA);
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 4) << "the row titles and three columns";
    TTTOOLINFOA info{};
    // The size of the older structure, without the members added later, which old and new versions
    // of the common controls accept.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = w;
    // A tool is named by the grid's window and the column number, so 2 is the second member's
    // column.
    info.uId = 2;
    ASSERT_TRUE(SendMessageA(tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    RECT cell{};
    ASSERT_TRUE(gridctl_cell_rect(w, 1, 2, &cell));
    EXPECT_EQ(info.rect.left, cell.left);
    EXPECT_EQ(info.rect.right, cell.right);
    NMTTDISPINFOA need{};
    need.hdr = NMHDR{w, 2, TTN_NEEDTEXTA};
    SendMessageA(w, WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&need));
    EXPECT_STREQ(need.lpszText, "Ordered\r\nby the unit") << "the column's member's tip";
    NMTTDISPINFOA none{};
    none.hdr = NMHDR{w, 1, TTN_NEEDTEXTA};
    EXPECT_EQ(sm_mw_tooltip_text(w, &none.hdr), 0) << "a member without a tip";
    /* scrolled sideways, the tools follow their columns */
    gridctl_set_column_width(w, 1, 300);
    info.uId = 2;
    ASSERT_TRUE(SendMessageA(tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    ASSERT_TRUE(gridctl_cell_rect(w, 1, 2, &cell));
    EXPECT_EQ(info.rect.left, cell.left);
    DestroyWindow(w);
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 0) << "the tools go with the grid";
    // Cleared before the window is destroyed, so the shared state does not keep a dead handle.
    mw_state().tooltip = nullptr;
    DestroyWindow(tips);
}

TEST_F(GridWidget, AButtonTwoPressOutsideTheCellsOpensTheScreensPopupMenu)
{
    make(1);
    open(*b);
    HWND w = grid();
    RECT client{}, cell{};
    GetClientRect(w, &client);
    ASSERT_TRUE(gridctl_cell_rect(w, 1, 1, &cell));
    // The press has to land inside the grid but past its last column, so the test needs this gap.
    ASSERT_LT(cell.right + 5, client.right) << "room right of the only column";
    sm_pi_queue_clear();
    send(WM_RBUTTONDOWN, POINT{cell.right + 5, cell.top + 2}, MK_RBUTTON);
    send(WM_RBUTTONUP, POINT{cell.right + 5, cell.top + 2});
    EXPECT_EQ(queued(POPUP_MENU), 1) << "outside the cells";
    RECT frame{};
    GetWindowRect(w, &frame);
    // Messages of the non-client area carry screen coordinates, so the point comes from the
    // window's frame and not from its client area.
    SendMessageA(w, WM_NCRBUTTONDOWN, HTVSCROLL, MAKELPARAM(frame.right - 3, frame.top + 30));
    EXPECT_EQ(queued(POPUP_MENU), 1) << "on the scroll bar";
    send(WM_RBUTTONDOWN, centre(2, 1), MK_RBUTTON);
    send(WM_RBUTTONUP, centre(2, 1));
    // Still 1 and not 3, since counting emptied the queue each time.
    EXPECT_EQ(queued(POPUP_MENU), 1) << "on a cell, the cell's";
}

TEST_F(GridWidget, ScrollingTheGridRefillsTheArraysScrolledWithIt)
{
    make(2);
    /* a plain array of three rows that scrolls with the grid's first column */
    WIDGET_REC *side = b->widget(12, 2, 6, "side", 3);
    side->widget_type = WT_TEXT;
    ASSERT_EQ(array_scroll_init(array_info_attach(side, 20, 0, 1)), 0);
    // make has already rebuilt the fields, but the extra array came after it and needs a field
    // number too.
    screen_fields_rebuild(b->screen());
    SCREEN_REC *s = open(*b);
    // The group belongs to an open screen, so it can only be made after opening. Its two arrays
    // then keep the same first occurrence.
    SYNC_REC *group = sync_group_new_unique(s);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(sync_group_add_array(group, cols[0]), 0);
    ASSERT_EQ(sync_group_add_array(group, side), 0);
    fill();
    for (int occ = 1; occ <= 20; ++occ)
        ASSERT_EQ(sm_o_putfield(side->elements[0].field_no, occ, ("s" + std::to_string(occ)).c_str()), 0);
    sm_pi_flush();
    MW_WIDGET *first = mw_widget_rec(sm_pi_element_of_field(&side->elements[0]));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(text_of(first->window), "s1");
    sm_pi_queue_clear();
    SendMessageA(grid(), WM_VSCROLL, SB_LINEDOWN, 0);
    // The top row goes from 1 to 2, so the three elements beside the grid change from s1, s2, s3
    // to s2, s3, s4. The first and the last are checked.
    ASSERT_EQ(gridctl_top_row(grid()), 2);
    EXPECT_EQ(text_of(first->window), "s2") << "the array shows the grid's new top row";
    EXPECT_EQ(text_of(mw_widget_rec(sm_pi_element_of_field(&side->elements[2]))->window), "s4");
    EXPECT_EQ(queued(PI_EV_SCROLL), 1) << "the core is told the new top row";
}

TEST_F(GridWidget, RowsFollowTheModelsOccurrences)
{
    make(1);
    open(*b);
    HWND w = grid();
    ASSERT_EQ(gridctl_rows(w), 20);
    // Puts the control out of step with the model on purpose: 15 rows against 20 occurrences.
    gridctl_remove_rows(w, 16, 20);
    GRIDCTL_RECT all{1, 1, 15, 1};
    // Reaches the control's last row, so it counts as the whole column and has to grow from 15 to
    // 20 with the rows.
    gridctl_change_selection(w, 0, &all);
    ASSERT_EQ(sm_mw_grid_rows_sync(record()), 0);
    EXPECT_EQ(gridctl_rows(w), 20) << "rows added up to the model's";
    GRIDCTL_RECT s{};
    ASSERT_TRUE(gridctl_selection(w, 0, &s));
    EXPECT_EQ(s.bottom, 20) << "the selection takes in the new rows";
    // Now the other way round: 24 rows in the control against 20 in the model.
    gridctl_insert_rows_after(w, 20, 4);
    ASSERT_EQ(sm_mw_grid_rows_sync(record()), 0);
    EXPECT_EQ(gridctl_rows(w), 20) << "rows past the model's removed";
    EXPECT_EQ(sm_mw_grid_rows_sync(nullptr), PI_NO_RECORD);
}

TEST_F(GridWidget, GridsTakeTheirScreensNewBackground)
{
    make(1);
    SCREEN_REC *s = open(*b);
    HWND w = grid();
    MW_SCREEN *ms = mw_screen_rec(sm_pi_screen_of_screen(s));
    // Only the screen's record is changed here; the grid keeps its old colour until the call below
    // hands the new one on.
    ms->background = RGB(10, 120, 30);
    ASSERT_EQ(sm_mw_grid_screen_colors(s), 0);
    EXPECT_EQ(gridctl_of(w)->outside, RGB(10, 120, 30)) << "past the cells the screen's colour";
    EXPECT_EQ(sm_mw_grid_screen_colors(nullptr), PI_NO_RECORD);
}

TEST_F(GridWidget, TheRowsShownAreToldToTheCore)
{
    make(1);
    open(*b);
    HWND w = grid();
    sm_mw_grid_scroll_to(5, sm_pi_group_of(box));
    PI_ELEMENT *e = sm_pi_element_of_field(&cols[0]->elements[0]);
    // Gives the element the core-side widget that the call below fills in; the test reads its
    // fields through e.
    ASSERT_NE(sm_pi_element_create(e, &cols[0]->elements[0]), nullptr);
    ASSERT_EQ(sm_mw_grid_visible_rows(mw_widget_rec(e)), 0);
    // The core counts rows from 0 and the control from 1: scrolled to 5, the grid has row 6 at the
    // top and the core is told 5.
    EXPECT_EQ(e->widget->first_visible, gridctl_top_row(w) - 1);
    EXPECT_EQ(e->widget->visible_count, gridctl_visible_rows(w));
    EXPECT_EQ(sm_mw_grid_visible_rows(nullptr), -14);
}

} // namespace
