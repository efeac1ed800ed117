/* The grid control by itself: a window of the class under Wine, its
   requests answered and its notifications recorded by a subclass as the
   grid widget does, mouse input sent as real messages. */
#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gridctl.h"

namespace {

// Drives a bare grid control with window messages and checks what it draws, which notifications it
// sends, and how its rows, columns and editor change. The fixture makes a new grid for a test and
// then puts an answering procedure in front of the control's own, so requests for texts, colours
// and editors are met here. Notifications pile up in a shared list that the tests filter by
// message number. Shared switches decide whether moves are refused and an editor is made; set-up
// clears them, so a test turns them on in its own body. The pixel sums in the tests rest on the
// sizes fixed in set-up.
struct Note {
    UINT message;
    WPARAM wp;
    LPARAM lp;
};

std::vector<Note> g_notes;
// The control's own procedure, stored when the fixture subclasses the window. Whatever is not
// answered here is passed on to it.
WNDPROC g_control = nullptr;
// Lives outside the answering procedure because the control is handed a bare pointer to its
// characters. The next text request overwrites it.
std::string g_text;
// Also answered by address, so it has to outlive the call that fills it.
GRIDCTL_COLOURS g_colours{};
bool g_refuse_moves = false;
/* Answers the request for an editor with an edit window over the cell. */
bool g_make_editor = false;

/* Cells say "r<row>c<column>", headings "H<column>"; row 3 column 2 is
   empty. Cell (2, 1) is drawn red on yellow. */
LRESULT CALLBACK answering(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The two requests that drawing makes are kept out of the record, so the counts in the tests
    // do not depend on how often the grid is painted.
    if (m >= 1100 && m < 1400 && m != GCM_CELL_TEXT && m != GCM_CELL_COLOURS)
        g_notes.push_back({m, wp, lp});
    switch (m) {
    case GCM_CELL_TEXT: {
        // The cell is packed as row * 256 + column: cell (2, 1) arrives as 513, and 513 / 256 = 2
        // with 1 left over. This holds only for columns below 256.
        int row = static_cast<int>(lp / 256), column = static_cast<int>(lp % 256);
        // A null answer means no text at all; the drawing test expects this cell to stay blank.
        if (row == 3 && column == 2)
            return 0;
        g_text = row == 0 ? "H" + std::to_string(column) : "r" + std::to_string(row) + "c" + std::to_string(column);
        return reinterpret_cast<LRESULT>(g_text.c_str());
    }
    case GCM_CELL_COLOURS:
        if (lp == 2 * 256 + 1) {
            g_colours = GRIDCTL_COLOURS{RGB(255, 0, 0), RGB(255, 255, 0), nullptr, nullptr, nullptr, 0, 0};
            return reinterpret_cast<LRESULT>(&g_colours);
        }
        return 0;
    case GCM_EDITOR_CREATE:
        // With the switch off the answer is null and no edit starts. With it on, the new window is
        // a child of the parent named in the request, at the place and size the control worked
        // out, and its handle is the answer. The control then destroys it when the edit ends.
        if (g_make_editor) {
            const auto *req = reinterpret_cast<const GRIDCTL_EDITOR_REQ *>(lp);
            return reinterpret_cast<LRESULT>(CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, req->x, req->y,
                                                             req->width, req->height, req->parent, nullptr, nullptr,
                                                             nullptr));
        }
        return 0;
    case GCN_MOVED:
    case GCN_RESIZED:
        // Zero refuses the change. Otherwise the notification goes on to the control's own
        // procedure, whose answer lets the move or resize take place.
        if (g_refuse_moves)
            return 0;
        break;
    default: break;
    }
    return CallWindowProcA(g_control, w, m, wp, lp);
}

// Packs client coordinates as mouse messages carry them, 16 bits each. Negative values survive
// because the halves are read back as signed, which the releases at (-1, -1) need.
LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

class GridCtl : public ::testing::Test {
  protected:
    HWND top = nullptr, grid = nullptr;
    void SetUp() override
    {
        g_notes.clear();
        g_refuse_moves = false;
        g_make_editor = false;
        // The window class has to exist before a window of it can be created.
        ASSERT_TRUE(gridctl_register(GetModuleHandleA(nullptr)));
        top = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 400, 200, nullptr, nullptr, nullptr, nullptr);
        // The creation data gives 3 columns, and the tests count on them; the row count is
        // replaced by 20 below.
        GRIDCTL_CREATE c{GCF_ALWAYS | GCF_COLUMN_TITLES, GCS_ROWS | GCS_COLUMNS, 5, 3, {0, 0, 0, 0}, 0};
        // A child window takes its control id in the menu argument, hence the cast of -3.
        grid = CreateWindowExA(0, GRIDCTL_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0,
                               300, 150, top, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-3)), nullptr, &c);
        ASSERT_NE(grid, nullptr);
        // Subclassed only after creation, so messages sent while the window is being made go
        // straight to the control and are not answered here.
        g_control = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(answering)));
        gridctl_set_rows(grid, 20);
        gridctl_set_row_height(grid, -1, 20);
        // With the heading and the rows all 20 high, row n of an unscrolled grid starts at y = 20
        // * n. With widths 30, 60, 60, 60 the columns start at x = 0, 30, 90 and 150, and the last
        // one ends at 210.
        gridctl_set_row_height(grid, 0, 20);
        gridctl_set_default_row_height(grid, 20);
        for (int c = 0; c <= 3; ++c)
            gridctl_set_column_width(grid, c, c == 0 ? 30 : 60);
        // The pointers 101, 102 and 103 are only marks, never followed. They show which column
        // ended up where after a move.
        for (int c = 1; c <= 3; ++c)
            gridctl_column_pointer_set(grid, c, reinterpret_cast<void *>(static_cast<intptr_t>(100 + c)));
        // Set-up itself may cause notifications; a test starts with an empty list and can count
        // from zero.
        g_notes.clear();
    }
    void TearDown() override { DestroyWindow(top); }
    std::vector<Note> notes(UINT message)
    {
        // A copy in order of arrival, so a vector taken earlier does not grow when later messages
        // are recorded.
        std::vector<Note> out;
        for (const Note &n : g_notes)
            if (n.message == message)
                out.push_back(n);
        return out;
    }
    /* The control drawn into a bitmap: one COLORREF a pixel. */
    std::vector<COLORREF> picture(int &width, int &height)
    {
        RECT r;
        GetClientRect(grid, &r);
        width = r.right;
        height = r.bottom;
        HDC screen = GetDC(grid);
        HDC dc = CreateCompatibleDC(screen);
        BITMAPINFO bi{};
        // The negative height makes the bitmap top-down, so pixel (x, y) is at y * width + x. At
        // 32 bits a pixel the rows need no padding.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        // The control paints into the given device context instead of the screen, so the picture
        // does not depend on the window being uncovered.
        SendMessageA(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
        std::vector<COLORREF> out(static_cast<size_t>(width * height));
        // The bitmap stores red in bits 16 to 23 and blue in the lowest byte, while a COLORREF has
        // them the other way round, so the channels are swapped here.
        const auto *p = static_cast<const uint32_t *>(bits);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = RGB((p[i] >> 16) & 0xff, (p[i] >> 8) & 0xff, p[i] & 0xff);
        /* kept beside the test for a look */
        if (FILE *f = std::fopen("gridctl.bmp", "wb")) {
            BITMAPFILEHEADER fh{0x4d42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + out.size() * 4),
                                0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
            std::fwrite(&fh, sizeof fh, 1, f);
            std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
            std::fwrite(bits, 4, out.size(), f);
            std::fclose(f);
        }
        // A bitmap cannot be deleted while it is selected, so the old one goes back first. The
        // pixels were copied out before this, since the bits go with the bitmap.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        ReleaseDC(grid, screen);
        return out;
    }
    /* Pixels of a cell's inside that differ from the colour at its corner. */
    static int inked(const std::vector<COLORREF> &px, int width, const RECT &cell, COLORREF *corner = nullptr)
    {
        // The corner is taken 2 pixels in and the count starts 3 pixels in, which keeps the cell's
        // edges out of both. For a cell of 60 by 20 that leaves 54 * 14 = 756 pixels to compare.
        COLORREF back = px[static_cast<size_t>((cell.top + 2) * width + cell.left + 2)];
        if (corner)
            *corner = back;
        int n = 0;
        for (int y = cell.top + 3; y < cell.bottom - 3; ++y)
            for (int x = cell.left + 3; x < cell.right - 3; ++x)
                n += px[static_cast<size_t>(y * width + x)] != back;
        return n;
    }
};

TEST_F(GridCtl, CellsAreDrawnWithTheTextsAndColoursTheWindowAnswers)
{
    int width = 0, height = 0;
    std::vector<COLORREF> px = picture(width, height);
    RECT cell;
    ASSERT_TRUE(gridctl_cell_rect(grid, 1, 1, &cell));
    EXPECT_EQ(cell.top, 20) << "under the heading row";
    EXPECT_EQ(cell.left, 30) << "after the row titles";
    COLORREF back = 0;
    EXPECT_GT(inked(px, width, cell, &back), 10) << "a cell with a text";
    EXPECT_EQ(back, GetSysColor(COLOR_WINDOW));
    ASSERT_TRUE(gridctl_cell_rect(grid, 3, 2, &cell));
    EXPECT_EQ(inked(px, width, cell), 0) << "a cell whose text is none";
    ASSERT_TRUE(gridctl_cell_rect(grid, 2, 1, &cell));
    EXPECT_GT(inked(px, width, cell, &back), 10);
    EXPECT_EQ(back, RGB(255, 255, 0)) << "the background answered for the cell";
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 2, &cell));
    EXPECT_GT(inked(px, width, cell, &back), 10) << "a heading";
    EXPECT_EQ(back, GetSysColor(COLOR_BTNFACE));
    // Spans come back as start in the low word and end in the high word: column 1 runs from 30 to
    // 90.
    EXPECT_EQ(SendMessageA(grid, GCM_COLUMN_SPAN, 1, 0), MAKELONG(30, 90)) << "for readers in other processes";
    EXPECT_EQ(SendMessageA(grid, GCM_ROW_SPAN, 0, 0), MAKELONG(0, 20));
    EXPECT_EQ(SendMessageA(grid, GCM_ROW_SPAN, 1, 0), MAKELONG(20, 40));
    EXPECT_EQ(SendMessageA(grid, GCM_COLUMN_COUNT, 0, 0), 3);
    // The low word is the top row and the high word the number of visible rows.
    EXPECT_EQ(SendMessageA(grid, GCM_SHOWN_ROWS, 0, 0), MAKELONG(1, gridctl_visible_rows(grid)));
}

TEST_F(GridCtl, SelectedCellsShowHighlightColoursByDefault)
{
    // The order is top, left, bottom, right: row 4, columns 1 to 3. The test looks at column 3,
    // the far end, so a selection drawn only in its first cell would fail.
    GRIDCTL_RECT rows{4, 1, 4, 3};
    gridctl_change_selection(grid, 0, &rows);
    EXPECT_EQ(gridctl_selection_count(grid), 1);
    int width = 0, height = 0;
    std::vector<COLORREF> px = picture(width, height);
    RECT cell;
    ASSERT_TRUE(gridctl_cell_rect(grid, 4, 3, &cell));
    COLORREF back = 0;
    // Called only for the corner colour; the pixel count is dropped.
    inked(px, width, cell, &back);
    EXPECT_EQ(back, GetSysColor(COLOR_HIGHLIGHT));
    gridctl_delete_selections(grid);
    EXPECT_EQ(gridctl_selection_count(grid), 0);
}

TEST_F(GridCtl, APressOnACellMakesItCurrentAndIsToldWithItsPlace)
{
    RECT cell;
    ASSERT_TRUE(gridctl_cell_rect(grid, 2, 3, &cell));
    // Three pixels into the cell lies on its first character, which the notification reports as 1.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(cell.left + 3, cell.top + 5));
    SendMessageA(grid, WM_LBUTTONUP, MK_SHIFT, at(cell.left + 3, cell.top + 5));
    EXPECT_EQ(gridctl_current_row(grid), 2);
    EXPECT_EQ(gridctl_current_column(grid), 3);
    auto down = notes(GCN_BUTTON_DOWN), up = notes(GCN_BUTTON_UP);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    // The row travels alone in lp. The high byte of wp holds the column, the next byte the
    // character, and the low byte the buttons and modifier keys.
    EXPECT_EQ(down[0].lp, 2) << "the row";
    EXPECT_EQ((down[0].wp >> 24) & 0xff, 3u) << "the column";
    EXPECT_EQ((down[0].wp >> 16) & 0xff, 1u) << "the first character";
    EXPECT_EQ(down[0].wp & 0xff, static_cast<WPARAM>(GCB_BUTTON1 | GCB_SHIFT));
    SendMessageA(grid, WM_RBUTTONDOWN, MK_RBUTTON, at(cell.left + 3, cell.top + 5));
    ASSERT_EQ(notes(GCN_BUTTON_DOWN).size(), 2u);
    EXPECT_EQ(notes(GCN_BUTTON_DOWN)[1].wp & 0xff, static_cast<WPARAM>(GCB_BUTTON2));
}

TEST_F(GridCtl, ADraggedHeadingMovesItsColumnWithItsPointerAndWidth)
{
    // A width unlike the 60 of its neighbours shows whether it travels with the column.
    gridctl_set_column_width(grid, 1, 50);
    RECT from, to;
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 1, &from));
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 3, &to));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(from.left + 20, 5));
    SendMessageA(grid, GCM_START_DRAG, 4, 0);
    EXPECT_TRUE(gridctl_is_move_resizing(grid));
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(to.left + 20, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(to.left + 20, 5));
    // The low word is the column's old place and the high word its new one. The others close up:
    // pointers 101, 102, 103 become 102, 103, 101.
    auto moved = notes(GCN_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(LOWORD(moved[0].lp), 1);
    EXPECT_EQ(HIWORD(moved[0].lp), 3);
    ASSERT_EQ(notes(GCN_MAY_DRAG).size(), 1u);
    EXPECT_EQ(notes(GCN_MAY_DRAG)[0].wp, 1u);
    EXPECT_EQ(gridctl_column_pointer(grid, 3), reinterpret_cast<void *>(101));
    EXPECT_EQ(gridctl_column_pointer(grid, 1), reinterpret_cast<void *>(102));
    EXPECT_EQ(gridctl_column_width(grid, 3), 50);
    EXPECT_FALSE(gridctl_is_move_resizing(grid));
}

TEST_F(GridCtl, AMoveTheWindowRefusesLeavesTheColumns)
{
    g_refuse_moves = true;
    RECT from, to;
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 1, &from));
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 2, &to));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(from.left + 20, 5));
    SendMessageA(grid, GCM_START_DRAG, 4, 0);
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(to.left + 20, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(to.left + 20, 5));
    // The move is still announced once, as the answer to that very message is what refuses it.
    EXPECT_EQ(notes(GCN_MOVED).size(), 1u);
    EXPECT_EQ(gridctl_column_pointer(grid, 1), reinterpret_cast<void *>(101));
}

TEST_F(GridCtl, AReleaseOutsideTheWindowGivesUpADragAndAResize)
{
    RECT from;
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 1, &from));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(from.left + 20, 5));
    SendMessageA(grid, GCM_START_DRAG, 4, 0);
    // x = 30 + 150 = 180 lies over column 3, a valid target, so only the place of the release can
    // be what cancels the move.
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(from.left + 150, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(-1, -1));
    EXPECT_TRUE(notes(GCN_MOVED).empty());
    EXPECT_FALSE(gridctl_is_move_resizing(grid));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(from.right, 5));
    EXPECT_TRUE(gridctl_is_move_resizing(grid)) << "a press on a heading's border resizes";
    // Would have made the column 90 wide; after the cancelled resize it still has its 60.
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(from.right + 30, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(-1, -1));
    EXPECT_TRUE(notes(GCN_RESIZED).empty());
    EXPECT_EQ(gridctl_column_width(grid, 1), 60);
}

TEST_F(GridCtl, AHeadingBorderDraggedResizesItsColumn)
{
    RECT heading;
    ASSERT_TRUE(gridctl_cell_rect(grid, 0, 2, &heading));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(heading.right - 1, 5));
    // The change is measured from the press, not from the column's left edge. Pressed at 149 and
    // released at 169, it adds 20 to the 60 and gives 80, whereas 169 - 90 would give 79.
    SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, at(heading.right + 19, 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(heading.right + 19, 5));
    auto resized = notes(GCN_RESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wp, 2u);
    EXPECT_EQ(resized[0].lp, 80);
    EXPECT_EQ(gridctl_column_width(grid, 2), 80);
}

TEST_F(GridCtl, ScrollingMovesTheTopRowAndSaysSo)
{
    SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(gridctl_top_row(grid), 2);
    EXPECT_EQ(notes(GCM_VISIBLE_ROWS).size(), 1u);
    // Past the end, so the top is held at the last full page: with 5 visible rows it would be 16,
    // showing rows 16 to 20. After three rows are removed it would be 13.
    gridctl_scroll_to_row(grid, 100);
    int visible = gridctl_visible_rows(grid);
    EXPECT_EQ(gridctl_top_row(grid), 20 - visible + 1) << "no empty rows after the last";
    /* fewer rows: the top comes back so that the last row stays at the bottom */
    gridctl_remove_rows(grid, 18, 20);
    EXPECT_EQ(gridctl_top_row(grid), 17 - visible + 1);
    RECT cell;
    EXPECT_FALSE(gridctl_cell_rect(grid, 1, 1, &cell)) << "scrolled away";
}

TEST_F(GridCtl, AnEditorIsAskedForAndEndedByTheControl)
{
    gridctl_start_edit(grid, 2, 2, "abc");
    EXPECT_FALSE(gridctl_in_edit(grid)) << "nobody made an editor";
    // The recorded lp is the address of the request, which need not outlast the call, so only wp
    // is looked at.
    ASSERT_EQ(notes(GCM_EDITOR_CREATE).size(), 1u);
    EXPECT_EQ(notes(GCM_EDITOR_CREATE)[0].wp, 2u);
}

/* The editor's place in the grid's client area. */
RECT editor_place(HWND grid)
{
    RECT r{};
    GetWindowRect(gridctl_edit_handle(grid), &r);
    // A RECT is two POINTs in a row, so both corners are converted in one call, from screen to
    // client coordinates.
    MapWindowPoints(nullptr, grid, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

TEST_F(GridCtl, TheEditorMovesWithItsCellAndEndsWhenItsCellGoes)
{
    g_make_editor = true;
    ASSERT_TRUE(gridctl_start_edit(grid, 2, 2, "abc"));
    HWND editor = gridctl_edit_handle(grid);
    int row = 0, column = 0;
    ASSERT_TRUE(gridctl_edit_cell(grid, &row, &column));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    RECT cell, before = editor_place(grid);
    ASSERT_TRUE(gridctl_cell_rect(grid, 2, 2, &cell));
    EXPECT_EQ(before.left, cell.left);
    EXPECT_EQ(before.top, cell.top);
    // Set-up does not ask for this style, so the control must have added it.
    EXPECT_EQ(GetWindowLongA(grid, GWL_STYLE) & WS_CLIPCHILDREN, WS_CLIPCHILDREN) << "the editor is not painted over";
    // Row 2 moves from y = 40 to y = 20 and is still on view. The second line down makes row 3 the
    // top, and row 2 is gone.
    SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT after = editor_place(grid);
    EXPECT_EQ(after.top, before.top - 20) << "one row up with its cell";
    EXPECT_EQ(after.left, before.left);
    gridctl_set_column_width(grid, 1, 90);
    EXPECT_EQ(editor_place(grid).left, before.left + 30) << "right with its column";
    SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(gridctl_in_edit(grid)) << "its row scrolled away";
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(notes(GCN_EDIT_END).size(), 1u);
}

TEST_F(GridCtl, AnotherCurrentCellOrAPressElsewhereEndsTheEdit)
{
    g_make_editor = true;
    ASSERT_TRUE(gridctl_start_edit(grid, 2, 2, "abc"));
    gridctl_set_current_cell(grid, 2, 2);
    EXPECT_TRUE(gridctl_in_edit(grid)) << "the edited cell stays current";
    gridctl_set_current_cell(grid, 3, 2);
    EXPECT_FALSE(gridctl_in_edit(grid));
    ASSERT_TRUE(gridctl_start_edit(grid, 2, 2, "abc"));
    RECT cell;
    ASSERT_TRUE(gridctl_cell_rect(grid, 2, 2, &cell));
    // Sent to the grid itself, although the editor covers this place, to check that the control
    // spares an edit when its own cell is pressed.
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(cell.left + 5, cell.top + 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(cell.left + 5, cell.top + 5));
    EXPECT_TRUE(gridctl_in_edit(grid)) << "a press on the edited cell is the editor's";
    ASSERT_TRUE(gridctl_cell_rect(grid, 4, 1, &cell));
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at(cell.left + 5, cell.top + 5));
    SendMessageA(grid, WM_LBUTTONUP, 0, at(cell.left + 5, cell.top + 5));
    EXPECT_FALSE(gridctl_in_edit(grid)) << "a press on another cell ends it";
    EXPECT_EQ(gridctl_current_row(grid), 4);
    // One for each of the two edits started, so ending an edit is not announced twice.
    EXPECT_EQ(notes(GCN_EDIT_END).size(), 2u);
}

} // namespace
