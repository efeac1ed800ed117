#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "rwlayout.h"
#include "lineblock.h"
#include "rw_fixture.h"
#include "screen_builder.h"

namespace {

class RwLayout : public RwTest {
  protected:
    void TearDown() override
    {
        model().current_screen = nullptr;
        RwTest::TearDown();
    }
    BOX_REC *marker(ScreenBuilder &b, int line, const char *name)
    {
        BOX_REC *m = b.box(line, 0, line, 70);
        m->box_flags |= BX_LAYOUT;
        b.edit(m, 1, name);
        return m;
    }
};

struct Piece {
    int type, x, y, w, h;
    bool operator==(const Piece &) const = default;
};

std::vector<Piece> pieces(const RW_ELEMENT *e, int n)
{
    std::vector<Piece> out;
    for (int i = 0; i < n; ++i)
        out.push_back({e[i].type, e[i].x, e[i].y, e[i].w, e[i].h});
    return out;
}

TEST_F(RwLayout, BoxPiecesOnCellBoundaries)
{
    ScreenBuilder b;
    BOX_REC *box = b.box(3, 5, 6, 20);
    box->box_flags |= BX_BOX;
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    std::vector<Piece> got = pieces(e, n);
    std::vector<Piece> want = {
        {7, 550, 350, 50, 50},   {3, 600, 350, 1400, 0}, {6, 2000, 350, 50, 50},
        {4, 550, 400, 0, 100},   {4, 2050, 400, 0, 100}, {4, 550, 500, 0, 100},
        {4, 2050, 500, 0, 100},  {9, 550, 600, 50, 50},  {3, 600, 650, 1400, 0},
        {8, 2000, 600, 50, 50},
    };
    EXPECT_EQ(got, want);
    sm_rw_free(e);
}

TEST_F(RwLayout, ArraysLabelsAndTallElements)
{
    ScreenBuilder b;
    b.widget(2, 10, 8, "qty", 3, 0, 10);
    b.region(0, 35, "Orders report");
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(e[0].type, RW_ELEM_LABEL);
    EXPECT_EQ(e[1].x, 1000);
    EXPECT_EQ(e[2].x, 2000);
    EXPECT_EQ(e[3].x, 3000);
    EXPECT_EQ(sm_rw_element_query(e, 1, RW_EQ_LENGTH, nullptr), 8);
    /* a label cut by a right limit keeps what is left of the limit */
    RW_ITEM *label = sm_rw_layout_widget(e, 0, 40);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(static_cast<RW_ITEM_TEXT *>(label->payload)->text, "Order");
    EXPECT_EQ(label->length, 5);
    sm_rw_item_free(label);
    sm_rw_free(e);
}

TEST_F(RwLayout, FieldTextTrimmedByPlacement)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 4, 7, "name");
    model().current_screen = b.screen();
    ASSERT_EQ(sm_putfield(1, "  abc  "), 0);
    struct Case {
        int placement;
        const char *text;
        int lead;
    } cases[] = {{0, "  abc", 0}, {1, "abc", 2}, {2, "abc", 2}};
    for (const Case &c : cases) {
        unsigned char settings[] = {0, static_cast<unsigned char>(c.placement), 0, 0, 0, 1, 0, 0, 0};
        b.edit_bytes(w, 61, std::vector<unsigned char>(settings, settings + sizeof settings));
        int n = 0;
        RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
        ASSERT_EQ(n, 1);
        RW_ITEM *item = sm_rw_layout_widget(e, 0, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(static_cast<RW_ITEM_TEXT *>(item->payload)->text, c.text) << c.placement;
        EXPECT_EQ(item->lead, c.lead);
        EXPECT_EQ(item->placement, c.placement);
        EXPECT_EQ(item->column, 4);
        sm_rw_item_free(item);
        sm_rw_free(e);
    }
}

/* A hidden field, in either hidden state, makes no item; the repaint bits
   of its widget flags do not hide it. */
TEST_F(RwLayout, HiddenFieldsMakeNoItem)
{
    ScreenBuilder b;
    struct Case {
        const char *name;
        int state;
        uint16_t widget_flags;
        bool item;
    } cases[] = {
        {"shown", 0, 0, true},
        {"hidden", 1, 0, false},
        {"second", 2, 0, false},
        {"flagged", 0, 0x8000 | 0x4000, true},
    };
    std::vector<WIDGET_REC *> widgets;
    for (int i = 0; i < 4; ++i) {
        WIDGET_REC *w = b.widget(i + 1, 4, 7, cases[i].name);
        obj_hidden_state_set(w, cases[i].state);
        w->widget_flags |= cases[i].widget_flags;
        widgets.push_back(w);
    }
    model().current_screen = b.screen();
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(sm_putfield(i, "abc"), 0);
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        size_t at = 0;
        while (at < widgets.size() && widgets[at] != e[i].object)
            ++at;
        ASSERT_LT(at, widgets.size());
        RW_ITEM *item = sm_rw_layout_widget(e, i, 0);
        EXPECT_EQ(item != nullptr, cases[at].item) << cases[at].name;
        if (item)
            sm_rw_item_free(item);
    }
    sm_rw_free(e);
}

/* Report texts go out through the output character table when one is
 * installed; without one they go out as they are. */
TEST_F(RwLayout, FieldTextThroughTheOutputTable)
{
    ScreenBuilder b;
    b.widget(1, 4, 7, "name");
    model().current_screen = b.screen();
    ASSERT_EQ(sm_putfield(1, "abc"), 0);
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    table['a'] = 'A';
    table['c'] = 0xE7;
    for (bool installed : {true, false}) {
        sm_xlate_table(XLATE_OUTPUT, installed ? table : nullptr);
        int n = 0;
        RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
        ASSERT_EQ(n, 1);
        RW_ITEM *item = sm_rw_layout_widget(e, 0, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(static_cast<RW_ITEM_TEXT *>(item->payload)->text, installed ? "Ab\xE7" : "abc");
        sm_rw_item_free(item);
        sm_rw_free(e);
    }
}

/* Fields and labels print in their own font, with what they leave unset
   from the area below them and the screen. */
TEST_F(RwLayout, TextItemsTakeTheirWidgetsFont)
{
    enum { ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100 };
    enum { BOLD_ON = 1, ITALIC_ON = 1 << 2, UNDERLINE_OFF = 2 << 4 };
    ScreenBuilder b;
    b.edit(b.screen(), ED_FONT_NAME, "Courier");
    b.edit_bytes(b.screen(), ED_FONT_SIZE, {0, 100});
    REGION_REC *title = b.region(0, 0, "Orders");
    b.edit_bytes(title, ED_FONT_STYLE, {0, 0, 0, BOLD_ON});
    WIDGET_REC *name = b.widget(1, 10, 8, "name");
    b.edit(name, ED_FONT_NAME, "Helvetica");
    b.edit_bytes(name, ED_FONT_SIZE, {0, 125});
    b.edit_bytes(name, ED_FONT_STYLE, {0, 0, 0, ITALIC_ON | UNDERLINE_OFF});
    BOX_REC *area = marker(b, 2, "head");
    b.edit_bytes(area, ED_FONT_SIZE, {0, 140});
    b.region(3, 0, "Plain");
    model().current_screen = b.screen();
    ASSERT_EQ(sm_putfield(1, "Ann"), 0);
    struct Want {
        const char *text, *face;
        int32_t size, style;
    } want[] = {
        {"Orders", "Courier", 280, BOLD_ON},                      /* size from the area, name from the screen */
        {"Ann", "Helvetica", 250, ITALIC_ON | UNDERLINE_OFF},    /* all its own */
        {"Plain", "Courier", 200, 0},                             /* below the area: the screen's */
    };
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        RW_ITEM *item = sm_rw_layout_widget(e, i, 0);
        ASSERT_NE(item, nullptr);
        auto *t = static_cast<RW_ITEM_TEXT *>(item->payload);
        EXPECT_STREQ(t->text, want[i].text);
        EXPECT_STREQ(t->font, want[i].face) << want[i].text;
        EXPECT_EQ(t->size, want[i].size) << want[i].text;
        EXPECT_EQ(t->style, want[i].style) << want[i].text;
        sm_rw_item_free(item);
    }
    sm_rw_free(e);
}

TEST_F(RwLayout, AreasFromMarkers)
{
    ScreenBuilder b;
    b.region(1, 0, "Title");
    b.region(5, 0, "detail");
    b.region(10, 0, "total");
    marker(b, 3, "head");
    marker(b, 8, "body");
    marker(b, 12, "foot");
    RW_AREA_TABLE *t = sm_rw_area_table_new(b.screen());
    ASSERT_NE(t, nullptr);
    RW_AREA *list = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &list), 0);
    std::vector<std::string> names;
    for (RW_AREA *a = list; a; a = a->next)
        names.push_back(a->name);
    EXPECT_EQ(names, (std::vector<std::string>{"body", "foot", "head"}));
    RW_AREA *head = sm_rw_area_find(list, "head");
    ASSERT_NE(head, nullptr);
    /* lines 0-2: a blank line before the title, one after */
    EXPECT_EQ(head->space_before, 100);
    EXPECT_EQ(head->space_after, 100);
    ASSERT_NE(head->lines, nullptr);
    EXPECT_EQ(head->lines->line, 1);
    EXPECT_EQ(head->lines->next, nullptr);
    EXPECT_EQ(head->height, 300);
    RW_AREA *body = sm_rw_area_find(list, "body");
    EXPECT_EQ(body->lines->line, 5);
    EXPECT_EQ(body->space_before, 100);
    EXPECT_EQ(body->space_after, 200);
    EXPECT_EQ(sm_rw_area_find(list, "middle"), nullptr);
    sm_rw_area_list_free(list);
    sm_rw_area_table_free(t);
}

/* A character screen laid out for a graphic device (mode 1): an object
   whose pixels lie on a marker's pixel line is not printed, whatever its
   cells; an object without pixels, or away from the line, is. */
TEST_F(RwLayout, PixelPositionsClipACharacterScreenOnceMore)
{
    auto pixels = [](void *object, int code, int value) {
        std::string text = std::to_string(value);
        ASSERT_EQ(addin_prop_set(obj_ext_chain(object), code, 0, text.data()), 0);
    };
    struct Case {
        int mode;
        int label_pixels; /* -1: none */
        bool kept;
    } cases[] = {{1, 60, false}, {1, 20, true}, {1, -1, true}, {0, 60, true}};
    for (const Case &k : cases) {
        ScreenBuilder b(12, 72);
        BOX_REC *m = marker(b, 3, "body");
        pixels(m, 42, 60);
        REGION_REC *r = b.region(1, 4, "shown");
        if (k.label_pixels >= 0)
            pixels(r, 42, k.label_pixels);
        int n = 0;
        RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n, k.mode);
        bool found = false;
        for (int i = 0; i < n; ++i)
            found = found || e[i].object == r;
        EXPECT_EQ(found, k.kept) << "mode " << k.mode << ", pixels " << k.label_pixels;
        sm_rw_free(e);
    }
}

TEST_F(RwLayout, AreasFromTags)
{
    ScreenBuilder b;
    b.region(0, 0, "Orders");
    b.region(0, 30, "<< head");
    b.region(2, 0, "line");
    b.region(2, 20, "<<detail");
    b.region(3, 0, "more");
    RW_AREA_TABLE *t = sm_rw_area_table_new(b.screen());
    RW_AREA *list = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &list), 0);
    std::vector<std::string> names;
    for (RW_AREA *a = list; a; a = a->next)
        names.push_back(a->name);
    /* a line without a tag goes to the area with the empty name */
    EXPECT_EQ(names, (std::vector<std::string>{"", "detail", "head"}));
    RW_AREA *head = sm_rw_area_find(list, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->lines->content, 30 + 7 - 2);
    EXPECT_EQ(head->height, 100);
    EXPECT_EQ(sm_rw_area_find(list, "")->lines->content, 4);
    sm_rw_area_list_free(list);
    sm_rw_area_table_free(t);
}

} // namespace
