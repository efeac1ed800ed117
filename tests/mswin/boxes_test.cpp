/*
 * boxes_test.cpp - boxes, lines and decks of cards on a screen opened
 * through the core: their drawing records (pens, fills, areas, insets,
 * moves, destruction), what they paint, and the deck's tab control (tabs,
 * the current card, stacking, moves, tool tips, focus).
 */
#include "korv/mswin/win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "korv/model/containers.h"
#include "korv/platformops.h"
#include "mwfonts.h"
#include "screens.h"
#include "tabctl.h"
#include "threed.h"
#include "widget_windows.h"

namespace {

// Opens screens in real windows and checks the drawing record kept for each box, line and deck of
// cards. Boxes, flags and edits are set up with ScreenBuilder first, because the records come into
// being when the screen is opened. After that a test fetches a record through its core group,
// sends requests through sm_mw_dispatch and compares answers, pixels or window order with the
// record. A deck's record also holds the window of a tab control, which the later tests question
// with ordinary control messages. Some tests change shared state by hand, such as the MSF_3D flag
// or mw_state().tooltip, just before the call that reads it.
enum { WT_CARD = WT_CONTAINER };
/* Edit kinds: a box's title and style name. */
enum { EDIT_BOX_TITLE = 70, EDIT_STYLE = 88 };

class Boxes : public WidgetWindows {
  protected:
    /* A screen with one text field: a screen without fields is not built. */
    ScreenBuilder &screen_with_field()
    {
        ScreenBuilder &b = builder(20, 60);
        b.widget(18, 1, 10, "field")->widget_type = WT_TEXT;
        return b;
    }
    // The way leads from the box to its core group and on to the platform's record, so it can only
    // be used once the screen is open.
    static MW_GRAPHIC *graphic(BOX_REC *box) { return mw_graphic_of_group(sm_pi_group_of(box)); }
    static MW_SCREEN *screen_rec(SCREEN_REC *s) { return mw_screen_rec(sm_pi_screen_of_screen(s)); }
    static std::vector<MW_GRAPHIC *> records(SCREEN_REC *s)
    {
        std::vector<MW_GRAPHIC *> all;
        // The screen record keeps the head of the list without its type, hence the cast; the links
        // after it are typed.
        for (auto *g = static_cast<MW_GRAPHIC *>(screen_rec(s)->graphics); g; g = g->next)
            all.push_back(g);
        return all;
    }
    /* The records painted into a bitmap of the background colour; the
       pixels read back. */
    static constexpr COLORREF BACKGROUND = RGB(10, 200, 30);
    // Painting happens once, in the constructor. A record changed afterwards does not show in an
    // existing canvas.
    struct Canvas {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ old = nullptr;
        Canvas(MW_SCREEN *ms, int width, int height)
        {
            HDC screen = GetDC(nullptr);
            dc = CreateCompatibleDC(screen);
            // The bitmap is made to match the screen and not the new memory context, which starts
            // with a monochrome bitmap and would give another one without colours.
            bitmap = CreateCompatibleBitmap(screen, width, height);
            ReleaseDC(nullptr, screen);
            old = SelectObject(dc, bitmap);
            RECT all{0, 0, width, height};
            HBRUSH back = CreateSolidBrush(BACKGROUND);
            FillRect(dc, &all, back);
            DeleteObject(back);
            sm_mw_graphics_draw(ms, nullptr, dc);
        }
        ~Canvas()
        {
            // The first bitmap must go back into the context before ours is deleted, because GDI
            // does not delete a bitmap that is still selected.
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        // Outside the bitmap GetPixel gives CLR_INVALID, which differs from BACKGROUND, so points
        // must lie within the canvas size to mean anything.
        COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    };
    /* A deck of two cards on rows 2-10, each card holding one text field. */
    BOX_REC *deck(ScreenBuilder &b, std::vector<WIDGET_REC *> &cards, std::vector<WIDGET_REC *> &members)
    {
        BOX_REC *box = b.box(2, 1, 10, 40);
        box->box_flags = BX_CONTAINER;
        const char *names[] = {"address", "notes"};
        for (int i = 0; i < 2; ++i) {
            WIDGET_REC *card = b.widget(2, 2 + 10 * i, 8, names[i]);
            card->widget_type = WT_CARD;
            std::string label = i == 0 ? "Address" : "Notes";
            // The label is copied without a closing zero into the card's 8 columns: "Address"
            // takes 7 of them and "Notes" 5.
            std::memcpy(card->elements[0].text, label.data(), label.size());
            EXPECT_EQ(card_attach(box, card, -1), i);
            WIDGET_REC *member = b.widget(5 + i, 3, 12, i == 0 ? "street" : "note");
            member->widget_type = WT_TEXT;
            EXPECT_EQ(container_member_attach(nullptr, card, nullptr, member), 0);
            cards.push_back(card);
            members.push_back(member);
        }
        container_layout(box);
        return box;
    }
    /* Whether window a lies above window b in their parent's stacking. */
    static bool above(HWND a, HWND b)
    {
        // GW_HWNDNEXT goes down the stacking from a, so finding b means that b lies lower. The
        // answer is false for windows with different parents and for a window compared with
        // itself.
        for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w == b)
                return true;
        return false;
    }
};

TEST_F(Boxes, PenStylesFollowTheBorderStyle)
{
    // The three-dimensional look matters only for some styles: 13 has a null pen with it and a
    // solid one without, while 16 is dotted either way.
    struct Row {
        int border;
        bool three_d;
        int pen;
    } const rows[] = {
        {16, false, PS_DOT},  {16, true, PS_DOT},         {15, false, PS_DASH},       {22, false, PS_DASH},
        {24, true, PS_DASH},  {17, false, PS_DASHDOT},    {18, false, PS_DASHDOTDOT}, {13, true, PS_NULL},
        {13, false, PS_SOLID}, {11, true, PS_NULL},       {25, true, PS_NULL},        {26, false, PS_SOLID},
        {14, true, PS_SOLID}, {21, true, PS_SOLID},
    };
    for (const Row &r : rows)
        EXPECT_EQ(mw_pen_style(r.border, r.three_d), r.pen) << r.border << (r.three_d ? " 3D" : "");
}

TEST_F(Boxes, EachBoxAndLineGetsARecordInTheScreensOrderWithItsArea)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = b.box(1, 1, 6, 20);
    // The kind follows from the corners: equal rows, here 8 and 8, make a horizontal line, and
    // equal columns, 40 and 40 below, a vertical one.
    BOX_REC *hline = b.box(8, 1, 8, 30);
    BOX_REC *vline = b.box(2, 40, 12, 40);
    SCREEN_REC *s = open(b);
    std::vector<MW_GRAPHIC *> all = records(s);
    std::vector<MW_GRAPHIC *> in_order;
    for (BOX_REC *x = s->boxes; x; x = x->next)
        in_order.push_back(graphic(x));
    // The count is checked first, because two empty lists would also be equal.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all, in_order) << "painted in the order the core made them";
    EXPECT_EQ(graphic(box)->kind, GK_BOX);
    EXPECT_EQ(graphic(hline)->kind, GK_HLINE);
    EXPECT_EQ(graphic(vline)->kind, GK_VLINE);
    PI_GROUP *g = sm_pi_group_of(box);
    int left = 0, top = 0;
    sm_pi_group_rect(g, nullptr, nullptr, &left, &top);
    EXPECT_EQ(graphic(box)->x, left);
    EXPECT_EQ(graphic(box)->y, top);
    EXPECT_GT(graphic(box)->width, 0);
    EXPECT_GT(graphic(box)->height, 0);
    EXPECT_EQ(graphic(hline)->height, 0) << "a horizontal line has no height";
    EXPECT_GT(graphic(hline)->width, 0);
    EXPECT_EQ(graphic(vline)->width, 0) << "a vertical line has no width";
    EXPECT_GT(graphic(vline)->height, 0);
}

TEST_F(Boxes, LineThicknessIsTwoWhenDrawnThreeDimensional)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = b.box(1, 1, 6, 20);
    box->box_flags = BX_BOX;
    BOX_REC *hline = b.box(8, 1, 8, 30);
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = screen_rec(s);
    struct Row {
        BOX_REC *group;
        bool three_d;
        int width;
    } const rows[] = {{hline, true, 2}, {hline, false, 1}, {box, true, 0}, {box, false, 0}};
    for (const Row &r : rows) {
        // The flag is switched on the open screen between requests, so the thickness must be
        // worked out at each request and not remembered from the opening.
        ms->flags = r.three_d ? ms->flags | MSF_3D : ms->flags & ~MSF_3D;
        // The width starts at -1, so the 0 expected for a box shows that an answer was really
        // written.
        PI_THICKNESS_REQ req{sm_pi_group_of(r.group), -1};
        EXPECT_EQ(sm_mw_dispatch(PO_LINE_THICKNESS, 0, &req), 0);
        EXPECT_EQ(req.width, r.width) << (r.group == box ? "box" : "line") << (r.three_d ? " 3D" : "");
    }
}

TEST_F(Boxes, MovingInvalidatesBothAreasAndALineKeepsItsZeroHeight)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *hline = b.box(8, 1, 8, 30);
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = screen_rec(s);
    MW_GRAPHIC *g = graphic(hline);
    // Opening the screen leaves areas waiting to be painted. They are painted now, so that any
    // update area found later comes from the requests below.
    UpdateWindow(ms->window);
    ASSERT_FALSE(GetUpdateRect(ms->window, nullptr, FALSE));
    // Sends the record's own position and width back, which makes this a move to the same place.
    PI_GROUP_RECT_REQ same{sm_pi_group_of(hline), static_cast<int16_t>(g->x), static_cast<int16_t>(g->y),
                           static_cast<int16_t>(g->width), 0, 0, 0, 0, 0};
    EXPECT_EQ(sm_mw_dispatch(PO_GROUP_RECT_SET, GK_HLINE, &same), 0);
    EXPECT_FALSE(GetUpdateRect(ms->window, nullptr, FALSE)) << "an unchanged area invalidates nothing";
    PI_GROUP_RECT_REQ to{sm_pi_group_of(hline), 10, 150, 80, 7, 0, 0, 0, 0};
    EXPECT_EQ(sm_mw_dispatch(PO_GROUP_RECT_SET, GK_HLINE, &to), 0);
    EXPECT_EQ(g->y, 150);
    EXPECT_EQ(g->width, 80);
    EXPECT_EQ(g->height, 0) << "a horizontal line moved with a height keeps height 0";
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(ms->window, &dirty, FALSE));
    // The rectangle encloses everything invalid and its bottom is exclusive: 151 covers the line's
    // row 150, and a top of 149 takes in the row above it.
    EXPECT_LE(dirty.top, 149) << "the new line's row";
    EXPECT_GE(dirty.bottom, 151);
}

TEST_F(Boxes, DestroyingAllRecordsEmptiesTheListAndInvalidatesNothing)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = b.box(1, 1, 6, 20);
    box->box_flags = BX_BOX;
    BOX_REC *hline = b.box(8, 1, 8, 30);
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = screen_rec(s);
    UpdateWindow(ms->window);
    ASSERT_EQ(records(s).size(), 2u);
    // With 1 as the second argument all records go, although only the line's group is passed: the
    // box's record disappears as well.
    EXPECT_EQ(sm_mw_dispatch(PO_GROUP_DESTROY, 1, sm_pi_group_of(hline)), 0);
    EXPECT_EQ(ms->graphics, nullptr);
    EXPECT_EQ(sm_pi_group_platform_rec(sm_pi_group_of(box)), nullptr) << "every group loses its record";
    EXPECT_EQ(sm_pi_group_platform_rec(sm_pi_group_of(hline)), nullptr);
    EXPECT_FALSE(GetUpdateRect(ms->window, nullptr, FALSE));
    /* the core's own destruction after that finds nothing left to do */
    EXPECT_EQ(sm_mw_dispatch(PO_GROUP_DESTROY, 0, sm_pi_group_of(box)), 0);
}

TEST_F(Boxes, InsetsOfBoxesGrowWithTheTitleAndTheThreeDimensionalLook)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *plain = b.box(1, 1, 6, 20);
    plain->box_flags = BX_BOX;
    BOX_REC *titled = b.box(8, 1, 14, 20);
    titled->box_flags = BX_BOX;
    b.edit(titled, EDIT_BOX_TITLE, "Address");
    BOX_REC *line = b.box(16, 1, 16, 20);
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = screen_rec(s);
    HDC dc = GetDC(nullptr);
    // The title's height is measured in the screen's own font, the one the expected top inset is
    // based on. The old font is selected again before the context is released.
    HGDIOBJ old = SelectObject(dc, sm_mw_widget_font(MW_FONT_OF_SCREEN, ms));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int height = tm.tmHeight;
    // A title replaces the top inset by the font's height, and the three-dimensional look adds one
    // pixel. With a font 13 high, the titled box has 13 and 14 at the top but still 1 and 2 at the
    // sides. A line has no insets.
    struct Row {
        BOX_REC *group;
        bool three_d;
        int top, side;
    } const rows[] = {
        {plain, false, 1, 1},
        {plain, true, 2, 2},
        {titled, false, height, 1},
        {titled, true, height + 1, 2},
        {line, true, 0, 0},
    };
    for (const Row &r : rows) {
        ms->flags = r.three_d ? ms->flags | MSF_3D : ms->flags & ~MSF_3D;
        PI_GROUP_RECT_REQ req{};
        req.group = sm_pi_group_of(r.group);
        ASSERT_EQ(sm_mw_dispatch(PO_GROUP_RECT, 0, &req), 0);
        EXPECT_EQ(req.top, r.top) << (r.group == titled ? "titled" : "plain") << (r.three_d ? " 3D" : "");
        EXPECT_EQ(req.left, r.side);
        EXPECT_EQ(req.right, r.side);
        EXPECT_EQ(req.bottom, r.side);
        // The same answer also carries the group's position, taken from its record.
        EXPECT_EQ(req.x, graphic(r.group)->x);
    }
}

TEST_F(Boxes, BoxColoursComeAsSixteenBitChannels)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = b.box(1, 1, 6, 20);
    box->box_flags = BX_BOX;
    open(b);
    MW_BOX_COLOR_REQ other{2, {box, {}, {}}};
    EXPECT_EQ(sm_mw_dispatch(PO_GRID_GROUP, 0, &other), -14) << "only a box request is served";
    MW_BOX_COLOR_REQ req{MW_REQUEST_BOX, {box, {}, {}}};
    ASSERT_EQ(sm_mw_dispatch(PO_GRID_GROUP, 0, &req), 0);
    MW_GRAPHIC *g = graphic(box);
    COLORREF pen = g->pen.lopnColor;
    // Each 8-bit channel is multiplied by 256, so 128 becomes 32768 and the highest value is
    // 65280, not 65535.
    EXPECT_EQ(req.colours.pen[0], GetRValue(pen) * 256);
    EXPECT_EQ(req.colours.pen[1], GetGValue(pen) * 256);
    EXPECT_EQ(req.colours.pen[2], GetBValue(pen) * 256);
    // A box without a solid fill reports the colour that shows through it: the screen's background
    // if it has a brush of its own, otherwise the system's window colour.
    COLORREF fill = g->fill.lbStyle == BS_SOLID ? g->fill.lbColor
                    : screen_rec(b.screen())->brush ? screen_rec(b.screen())->background
                                                    : GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(req.colours.fill[0], GetRValue(fill) * 256);
    EXPECT_EQ(req.colours.fill[1], GetGValue(fill) * 256);
    EXPECT_EQ(req.colours.fill[2], GetBValue(fill) * 256);
}

TEST_F(Boxes, EdgesAreRaisedSunkenOrEtchedAndADottedLineHasGaps)
{
    // The highlight and shadow colours are read from shared state below and when painting, so they
    // are loaded first and given back at the end.
    sm_mw_3d_colors_init();
    ScreenBuilder &b = screen_with_field();
    BOX_REC *raised = b.box(1, 1, 4, 10);
    raised->box_flags = BX_BOX;
    b.edit(raised, EDIT_STYLE, "raised");
    BOX_REC *sunken = b.box(1, 20, 4, 30);
    sunken->box_flags = BX_BOX;
    b.edit(sunken, EDIT_STYLE, "sunken");
    BOX_REC *dotted = b.box(8, 1, 8, 40);
    b.edit(dotted, EDIT_STYLE, "dot");
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = screen_rec(s);
    // Without the flag the edges would not be drawn as raised or sunken, and with equal colours
    // the light and dark sides could not be told apart; either would make the pixel checks
    // meaningless.
    ASSERT_NE(ms->flags & MSF_3D, 0u);
    COLORREF highlight = mw_state().colors3d.colour[MW3D_HIGHLIGHT];
    COLORREF shadow = mw_state().colors3d.colour[MW3D_SHADOW];
    ASSERT_NE(highlight, shadow);
    Canvas c(ms, 600, 400);
    /* the edge stands on the rectangle inset by 1 and widened again by 1:
       the record's own outer corner */
    MW_GRAPHIC *r = graphic(raised), *k = graphic(sunken), *d = graphic(dotted);
    EXPECT_EQ(c.at(r->x, r->y), highlight) << "raised: top and left light";
    // The last pixel of the record lies at x + width - 1, as the width counts the pixels from x
    // on: x 10 and width 5 end at 14.
    EXPECT_EQ(c.at(r->x + r->width - 1, r->y + r->height - 1), shadow) << "raised: bottom and right dark";
    EXPECT_EQ(c.at(k->x, k->y), shadow) << "sunken: top and left dark";
    EXPECT_EQ(c.at(k->x + k->width - 1, k->y + k->height - 1), highlight);
    ASSERT_EQ(d->pen.lopnStyle, static_cast<UINT>(PS_DOT));
    int marked = 0, blank = 0;
    // Four pixels at each end are left out, so only the run of the line counts. A gap must still
    // have the canvas colour; GDI fills the gaps of a dotted pen with the context's background
    // colour when its mode is opaque.
    for (int x = d->x + 4; x < d->x + d->width - 4; ++x)
        (c.at(x, d->y) == BACKGROUND ? blank : marked)++;
    EXPECT_GT(marked, 0);
    EXPECT_GT(blank, 0) << "a dotted line leaves gaps";
    sm_mw_3d_colors_free();
}

TEST_F(Boxes, ADeckGetsATabControlWithATabPerCard)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    open(b);
    MW_GRAPHIC *g = graphic(box);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->window, nullptr);
    EXPECT_STRCASEEQ(class_of(g->window).c_str(), "SysTabControl32");
    EXPECT_EQ(GetDlgCtrlID(g->window), MW_TAB_CONTROL_ID);
    EXPECT_TRUE(IsWindowVisible(g->window));
    ASSERT_EQ(SendMessageA(g->window, TCM_GETITEMCOUNT, 0, 0), 2);
    const char *labels[] = {"Address", "Notes"};
    for (int i = 0; i < 2; ++i) {
        char text[64] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
        // The caller provides the buffer and its size for the text; the control only fills it.
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(g->window, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
        EXPECT_STREQ(text, labels[i]);
        // Each tab carries the pointer to its card's widget, so the card can be found without
        // relying on the tab's place.
        EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(cards[static_cast<size_t>(i)]));
        EXPECT_EQ(item.iImage, -1) << "a card without a picture shows its text alone";
    }
    EXPECT_EQ(SendMessageA(g->window, TCM_GETCURSEL, 0, 0), 0);
    /* the insets are the display area's, not 1 */
    RECT client, display;
    GetClientRect(g->window, &client);
    display = client;
    // With FALSE the message turns a window rectangle into the display area inside it, so starting
    // from the client area the differences on the four sides are the insets.
    SendMessageA(g->window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    PI_GROUP_RECT_REQ req{};
    req.group = sm_pi_group_of(box);
    ASSERT_EQ(sm_mw_dispatch(PO_GROUP_RECT, 0, &req), 0);
    EXPECT_EQ(req.top, display.top - client.top);
    EXPECT_GT(req.top, 1) << "the tabs' row lies above the display area";
    EXPECT_EQ(req.left, display.left - client.left);
    EXPECT_EQ(req.bottom, client.bottom - display.bottom);
    EXPECT_EQ(req.right, client.right - display.right);
}

TEST_F(Boxes, TheCurrentCardsMembersLieOverTheTabControlAndTheOthersUnder)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    open(b);
    HWND tabs = graphic(box)->window;
    HWND street = window(members[0]), note = window(members[1]);
    ASSERT_NE(street, nullptr);
    ASSERT_NE(note, nullptr);
    // Members are stacked beside the tab control, not inside it: those of the current card lie
    // above it and show, the others lie below and are covered by it.
    EXPECT_TRUE(above(street, tabs));
    EXPECT_TRUE(above(tabs, note));
    ASSERT_EQ(container_set_current(cards[1]), 0);
    // The windows are looked at only after the flush, which follows the change of card in the
    // core.
    sm_pi_flush();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(above(note, tabs)) << "the second card came up";
    EXPECT_TRUE(above(tabs, street));
    /* selecting the card already selected changes nothing */
    SetWindowPos(street, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The first card's member was just put on top, against the current order. A new arrangement
    // would push it under the tab control again, so finding it still above shows that nothing was
    // rearranged.
    EXPECT_EQ(sm_mw_dispatch(PO_CONTAINER, 2, box), 0);
    EXPECT_TRUE(above(street, tabs)) << "no re-arrangement for the current selection";
}

TEST_F(Boxes, ACardMovedToTheFrontKeepsItsTextPictureAndData)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    open(b);
    HWND tabs = graphic(box)->window;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(tabs, TCM_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 22);
    EXPECT_EQ(cy, 22);
    /* a picture given to the second tab by hand */
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 22, 22);
    ReleaseDC(nullptr, screen);
    // The image list keeps its own copy of the picture, so the bitmap can be deleted right after.
    int image = ImageList_Add(images, bitmap, nullptr);
    DeleteObject(bitmap);
    TCITEMA set{};
    // Only the picture is named in the mask, so the tab's text and card pointer stay as they are.
    set.mask = TCIF_IMAGE;
    set.iImage = image;
    SendMessageA(tabs, TCM_SETITEMA, 1, reinterpret_cast<LPARAM>(&set));
    // The notice names the new place, 0, and the card that goes there, the second one.
    CARD_TAB_NOTICE moved{0, cards[1]};
    EXPECT_EQ(sm_mw_dispatch(PO_CONTAINER, 3, &moved), 0);
    // Still two tabs: the moved one must leave its old place and not appear twice.
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "Notes");
    // The picture was given to the control alone and the card knows nothing of it, so it can only
    // have come from the tab's old entry.
    EXPECT_EQ(item.iImage, image);
    EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(cards[1]));
    SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "Address");
}

TEST_F(Boxes, AToolTipWithNSplitsIntoLinesAndSetsTheWidestAsTheWidth)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    b.edit(cards[0], 119, "Street%Nand town");
    b.edit(cards[1], 119, "Notes");
    open(b);
    HWND tabs = graphic(box)->window;
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tips, nullptr);
    // The layer finds the tip window through this shared handle, so it must be set before a text
    // is asked for. It is cleared again before the window is destroyed.
    mw_state().tooltip = tips;
    struct Row {
        UINT_PTR tab;
        const char *text;
        bool wraps;
    } const rows[] = {{0, "Street\r\nand town", true}, {1, "Notes", false}};
    for (const Row &r : rows) {
        NMTTDISPINFOA info{};
        // The notice looks as the tip window would send it, with the tab's index as the
        // identifier: 0 for the first card, 1 for the second.
        info.hdr = NMHDR{tabs, r.tab, TTN_NEEDTEXTA};
        ASSERT_EQ(sm_mw_tooltip_text(tabs, &info.hdr), 1) << r.text;
        EXPECT_STREQ(info.lpszText, r.text);
        int width = static_cast<int>(SendMessageA(tips, TTM_GETMAXTIPWIDTH, 0, 0));
        if (!r.wraps) {
            EXPECT_EQ(width, -1) << "no wrapping without %N";
            continue;
        }
        HDC dc = GetDC(tips);
        // The lines are measured in the tip window's own font, as another font would give other
        // widths.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(tips, WM_GETFONT, 0, 0)));
        SIZE first{}, second{};
        GetTextExtentPoint32A(dc, "Street", 6, &first);
        GetTextExtentPoint32A(dc, "and town", 8, &second);
        SelectObject(dc, old);
        ReleaseDC(tips, dc);
        EXPECT_EQ(width, std::max(first.cx, second.cx)) << "the wider line";
    }
    NMTTDISPINFOA other{};
    other.hdr = NMHDR{tabs, 0, TTN_SHOW};
    EXPECT_EQ(sm_mw_tooltip_text(tabs, &other.hdr), 0) << "only text requests are answered";
    mw_state().tooltip = nullptr;
    DestroyWindow(tips);
}

/* The layer's tool-tip window knows a tab by the control and the tab's
   index; when the control goes, its tabs' tools go with it and the tools
   of other windows stay. */
TEST_F(Boxes, TheTabControlTakesItsTabsToolsWithIt)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tips, nullptr);
    // Here the handle is set before the screen is opened, so that the tab control can take over
    // this tip window when it is made.
    mw_state().tooltip = tips;
    open(b);
    HWND tabs = graphic(box)->window;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tabs, TCM_GETTOOLTIPS, 0, 0)), tips);
    // A tool is known by its window and identifier together. LPSTR_TEXTCALLBACKA stores no text;
    // the tip window asks for it when needed. The size is that of the structure's first version,
    // without the fields added later.
    auto add = [&](HWND w, UINT_PTR id) {
        TTTOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        info.hwnd = w;
        info.uId = id;
        info.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    };
    LRESULT before = SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0);
    EXPECT_EQ(before, 0) << "the control registers no tools of its own";
    HWND street = window(members[0]);
    ASSERT_NE(street, nullptr);
    // The field's tool has the same identifier, 0, as the first tab's, so removing tools by
    // identifier alone would wrongly take it as well.
    add(street, 0);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    add(tabs, 0);
    add(tabs, 1);
    ASSERT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), before + 3);
    DestroyWindow(tabs);
    // Of the three tools added, the two tabs' ones go with their control and one is left: 0 + 3 -
    // 2 = 1.
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), before + 1) << "the street's tool stays";
    TTTOOLINFOA kept{};
    kept.cbSize = TTTOOLINFOA_V1_SIZE;
    // The count before was 0, so this asks for the tool at index 0, the only one remaining.
    ASSERT_TRUE(SendMessageA(tips, TTM_ENUMTOOLSA, static_cast<WPARAM>(before), reinterpret_cast<LPARAM>(&kept)));
    EXPECT_EQ(kept.hwnd, street);
    // The control was destroyed directly, so the record still holds its old handle; it is cleared
    // so that closing the screen does not use it.
    graphic(box)->window = nullptr;
    mw_state().tooltip = nullptr;
    DestroyWindow(tips);
}

TEST_F(Boxes, TheFocusOnACardGoesToItsTabControl)
{
    ScreenBuilder &b = builder(20, 60);
    std::vector<WIDGET_REC *> cards, members;
    BOX_REC *box = deck(b, cards, members);
    WIDGET_REC *outside = b.widget(15, 1, 10, "outside");
    outside->widget_type = WT_TEXT;
    open(b);
    // The focus starts on a field outside the deck, so finding it on the tab control afterwards
    // can only be due to the request.
    SetFocus(window(outside));
    PI_FOCUS_REQ req{};
    // The request names the second card, which is not the current one; the focus still goes to the
    // control shared by both cards.
    req.element = sm_pi_element_of_field(&cards[1]->elements[0]);
    req.occurrence = 1;
    EXPECT_EQ(sm_mw_dispatch(PO_FOCUS, PK_NO_WINDOW, &req), 0);
    EXPECT_EQ(GetFocus(), graphic(box)->window);
    PI_FOCUS_REQ plain{};
    plain.element = sm_pi_element_of_field(&outside->elements[0]);
    // A text field has a window of its own, so the same kind of request is refused for it with -1.
    EXPECT_EQ(sm_mw_dispatch(PO_FOCUS, PK_NO_WINDOW, &plain), -1) << "kind 11 serves only cards";
}

} // namespace
