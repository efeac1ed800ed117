/*
 * Checks how a report-format screen drawn in character cells becomes print output. ScreenBuilder
 * makes a small screen; sm_rw_layout_screen turns it into an array of placed elements, and
 * sm_rw_layout_widget turns one element into a printable item. The same screen also gives an area
 * table, from which the list of named areas is built, searched and visited. Tests that need field
 * contents make their screen the current one before sm_putfield, since that call names a field by
 * number only. The element array, items, area list and area table each have their own release
 * call, made by the test that obtained them.
 */
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "rwlayout.h"
#include "lineblock.h"
#include "props_cells.h"
#include "rw_fixture.h"
#include "rwnode.h"
#include "screen_builder.h"

namespace {

// Holds no screen itself: each test keeps its ScreenBuilder as a local, and the helpers only add
// objects to the builder they are given.
class RwLayout : public RwTest {
  protected:
    // The test's builder has already been destroyed when this runs, so the current screen pointer
    // is cleared first and the resets after it do not find a screen that is gone. The property
    // reset runs for tests that installed nothing as well.
    void TearDown() override
    {
        model().current_screen = nullptr;
        props_reset();
        RwTest::TearDown();
    }
    BOX_REC *marker(ScreenBuilder &b, int line, const char *name)
    {
        BOX_REC *m = b.box(line, 0, line, 70);
        m->box_flags |= BX_LAYOUT;
        b.edit(m, 1, name);
        return m;
    }
    /* Labels a and b on line 0, c on line 2, then the marker of "head";
       d on line 4, e and f on line 5, then the marker of "body". */
    RW_AREA_TABLE *two_areas(ScreenBuilder &b)
    {
        // The labels get the element indices 0 to 5 in this order, a to f, and the markers take
        // none. The line and visit tests rely on these numbers, so a label added or moved here
        // changes their tables.
        b.region(0, 0, "a");
        b.region(0, 10, "b");
        b.region(2, 5, "c");
        marker(b, 3, "head");
        b.region(4, 0, "d");
        b.region(5, 0, "e");
        b.region(5, 8, "f");
        marker(b, 6, "body");
        return sm_rw_area_table_new(b.screen());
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
    // The limit is a column, not a length: a label that starts at column 35 with limit 40 has 5
    // characters left. The other tests pass 0, which cuts nothing.
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(static_cast<RW_ITEM_TEXT *>(label->payload)->text, "Order");
    EXPECT_EQ(label->length, 5);
    sm_rw_item_free(label);
    sm_rw_free(e);
}

// Trailing blanks go in each case, but leading ones stay for placement 0. For 1 and 2 they are cut
// as well, and their number is kept in lead, so "  abc  " becomes "abc" with lead 2.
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
        // The second byte is the placement. The last three bytes are the ends of three empty
        // texts, which the settings must still contain.
        unsigned char settings[] = {0, static_cast<unsigned char>(c.placement), 0, 0, 0, 1, 0, 0, 0};
        b.edit_bytes(w, 61, std::vector<unsigned char>(settings, settings + sizeof settings));
        int n = 0;
        RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
        // One field, one element; the index 0 used below depends on it.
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
        // The extra bits are added to the flags, so the hidden state set just before is not
        // overwritten by this line.
        w->widget_flags |= cases[i].widget_flags;
        widgets.push_back(w);
    }
    model().current_screen = b.screen();
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(sm_putfield(i, "abc"), 0);
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    // Hidden fields still have an element and still count here. Only sm_rw_layout_widget refuses
    // them, with a null item, so a caller has to test its result before using it.
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        size_t at = 0;
        // The widget is found by its object pointer and not by position, so the check does not
        // depend on the order of the elements. Reaching the end of the vector means an element
        // that belongs to none of the four.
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
    // An identity table with two entries changed: "abc" becomes "A", an unchanged "b" and the byte
    // 0xE7. The last one lies above 127, so a signed character used as an index or value would
    // show up.
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    table['a'] = 'A';
    table['c'] = 0xE7;
    // The round without a table comes second, so the null it passes also leaves no table installed
    // for the tests that follow.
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
    // Sizes are stored as two bytes and come out doubled in the item: 100 gives 200, 125 gives 250
    // and 140 gives 280.
    enum { ED_FONT_NAME = 98, ED_FONT_SIZE = 99, ED_FONT_STYLE = 100 };
    // Each attribute has two bits, with 1 for on and 2 for off, so an explicit off differs from
    // unset. ITALIC_ON | UNDERLINE_OFF is 4 | 32 = 36.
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
    // The list is ordered by name, not by position on the screen, so code that needs screen order
    // cannot take it from here.
    EXPECT_EQ(names, (std::vector<std::string>{"body", "foot", "head"}));
    RW_AREA *head = sm_rw_area_find(list, "head");
    ASSERT_NE(head, nullptr);
    /* lines 0-2: a blank line before the title, one after */
    EXPECT_EQ(head->space_before, 100);
    EXPECT_EQ(head->space_after, 100);
    // Only lines with elements are in the list; blank lines at the edges are counted in the two
    // spaces. The height covers all of them: 100 + 100 + 100 = 300.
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
    // Code 42 is the vertical pixel position. The value goes in as text from a local copy, since
    // the setter takes a writable buffer.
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
        // A new screen for each case, so a pixel position set in one round cannot carry over to
        // the round that needs a label without one.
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

// Without markers, a label that starts with "<<" names the area of its line. Blanks after the
// signs are dropped, so "<< head" gives "head".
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
    // The content ends at column 35: the tag starts at column 30 and counts with its 7 characters
    // less the two "<<" signs.
    EXPECT_EQ(head->lines->content, 30 + 7 - 2);
    EXPECT_EQ(head->height, 100);
    EXPECT_EQ(sm_rw_area_find(list, "")->lines->content, 4);
    sm_rw_area_list_free(list);
    sm_rw_area_table_free(t);
}

/* The area table by line: a line's elements in column order, a line
   without elements or outside the table has none. */
TEST_F(RwLayout, ElementsOfALine)
{
    ScreenBuilder b;
    RW_AREA_TABLE *t = two_areas(b);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 6);
    EXPECT_EQ(sm_rw_table_lines(t), 6);
    struct Line {
        int line, first, last;
    } lines[] = {{-1, -1, -1}, {0, 0, 1}, {1, -1, -1}, {2, 2, 2}, {5, 4, 5}, {6, -1, -1}};
    for (const Line &l : lines) {
        EXPECT_EQ(sm_rw_line_first(t, l.line), l.first) << l.line;
        EXPECT_EQ(sm_rw_line_last(t, l.line), l.last) << l.line;
    }
    struct Step {
        int index, next, prev;
    } steps[] = {{-1, -1, -1}, {0, 1, -1}, {1, -1, 0}, {2, -1, -1}, {4, 5, -1}, {5, -1, 4}, {6, -1, -1}};
    for (const Step &st : steps) {
        EXPECT_EQ(sm_rw_element_next_on_line(t, st.index), st.next) << st.index;
        EXPECT_EQ(sm_rw_element_prev_on_line(t, st.index), st.prev) << st.index;
    }
    EXPECT_EQ(sm_rw_table_query(t, 1, RW_EQ_COLUMN, nullptr), 10);
    EXPECT_EQ(sm_rw_table_query(t, 5, RW_EQ_LINE, nullptr), 5);
    // A bad index answers 0, which is also a valid column or line, so the answer alone does not
    // tell the two apart.
    EXPECT_EQ(sm_rw_table_query(t, 6, RW_EQ_COLUMN, nullptr), 0);
    EXPECT_EQ(sm_rw_table_query(t, -1, RW_EQ_LINE, nullptr), 0);
    EXPECT_EQ(sm_rw_line_first(nullptr, 0), -1);
    EXPECT_EQ(sm_rw_table_lines(nullptr), 0);
    sm_rw_area_table_free(t);
}

/* A statement's area is visited line by line; without a statement every
   line is, from the last one up; a non-zero answer stops the visit. */
TEST_F(RwLayout, VisitingTheElementsOfAnArea)
{
    ScreenBuilder b;
    RW_AREA_TABLE *t = two_areas(b);
    ASSERT_NE(t, nullptr);
    RW_AREA *areas = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &areas), 0);
    struct Visit {
        int stop_at;
        std::string seen;
    };
    // Captures nothing, so its state travels through the data pointer. The text is added before
    // the stop test, so the element that stops the visit is still in the record.
    auto visitor = [](RW_AREA_TABLE *table, int32_t i, void *data) {
        auto *v = static_cast<Visit *>(data);
        const char *text = nullptr;
        sm_rw_table_query(table, i, RW_EQ_TEXT, &text);
        v->seen += text ? text : "?";
        return i == v->stop_at ? 7 : 0;
    };
    struct Case {
        const char *area; /* null: no statement */
        int stop_at;
        int answer;
        const char *seen;
    } cases[] = {
        {"head", -1, 0, "abc"}, {"body", -1, 0, "def"}, {nullptr, -1, 0, "efdcab"},
        {nullptr, 3, 7, "efd"}, {"body", 4, 7, "de"},   {"none", -1, 0, ""},
    };
    for (const Case &c : cases) {
        RW_NODE *statement = nullptr;
        if (c.area) {
            // The visit takes the area name from the statement's text attribute, and the action is
            // set to print as in a real Print statement.
            statement = sm_rw_node_new(RW_NODE_STATEMENT);
            statement->ints[0] = RW_ACT_PRINT;
            sm_rw_attr_set_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), c.area);
        }
        Visit v{c.stop_at, ""};
        EXPECT_EQ(sm_rw_area_visit(t, areas, statement, visitor, &v), c.answer) << (c.area ? c.area : "all");
        EXPECT_EQ(v.seen, c.seen) << (c.area ? c.area : "all") << " stop " << c.stop_at;
        sm_rw_tree_free(&statement);
    }
    sm_rw_area_list_free(areas);
    sm_rw_area_table_free(t);
}

/* Lines without a tag make the area with the empty name, which a Print
   statement without a name does not print, so it is not visited either. */
TEST_F(RwLayout, AStatementWithoutAnAreaNameVisitsNothing)
{
    ScreenBuilder b;
    b.region(0, 0, "untagged");
    b.region(1, 0, "line");
    b.region(1, 20, "<<detail");
    RW_AREA_TABLE *t = sm_rw_area_table_new(b.screen());
    ASSERT_NE(t, nullptr);
    RW_AREA *areas = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &areas), 0);
    // The area with the empty name does exist, so the count of 0 below comes from the visit
    // passing it over and not from a failed search.
    ASSERT_NE(sm_rw_area_find(areas, ""), nullptr);
    auto count = [](RW_AREA_TABLE *, int32_t, void *data) {
        ++*static_cast<int *>(data);
        return 0;
    };
    for (const char *name : {"", "detail"}) {
        RW_NODE *statement = sm_rw_node_new(RW_NODE_STATEMENT);
        statement->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), name);
        int visited = 0;
        EXPECT_EQ(sm_rw_area_visit(t, areas, statement, count, &visited), 0);
        // The 2 for "detail" are the label "line" and the tag itself, which is visited like any
        // other element of its line.
        EXPECT_EQ(visited, *name ? 2 : 0) << '"' << name << '"';
        sm_rw_tree_free(&statement);
    }
    sm_rw_area_list_free(areas);
    sm_rw_area_table_free(t);
}

/* An element's report texts come from its settings, any other text from
   its object's property; a box has no report texts. */
TEST_F(RwLayout, ReportTextsOfAnElement)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 4, 7, "total");
    // Six bytes of numbers, then the source, initialize and update texts, each ended by a zero.
    // The ending zero of "row" is the one the literal adds, so sizeof, which counts it, is the
    // right length. The 4 and the 1 are read back below as value and context.
    const char packed[] = "\0\0\0\4\0\1qty\0grp\0row";
    b.edit_bytes(w, 61, std::vector<unsigned char>(packed, packed + sizeof packed));
    BOX_REC *box = b.box(3, 5, 6, 20);
    box->box_flags |= BX_BOX;
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    ASSERT_GT(n, 1);
    ASSERT_EQ(sm_rw_element_object(&e[0]), w);
    struct Case {
        int code;
        const char *text;
    } cases[] = {{RW_EQ_SOURCE, "qty"}, {RW_EQ_INITIALIZE_IN, "grp"}, {RW_EQ_UPDATE_IN, "row"}};
    for (const Case &c : cases) {
        const char *text = nullptr;
        // Texts come back through the pointer with 0 as the answer, while numbers such as
        // RW_EQ_VALUE are the answer itself and need no pointer.
        EXPECT_EQ(sm_rw_element_query(e, 0, c.code, &text), 0);
        EXPECT_STREQ(text, c.text) << c.code;
        EXPECT_EQ(sm_rw_element_prop_text(&e[0], c.code), c.text) << c.code;
        // A missing text is an empty string and not null, for a box as well as for a null element
        // further down.
        EXPECT_EQ(sm_rw_element_prop_text(&e[1], c.code), "") << c.code;
    }
    EXPECT_EQ(sm_rw_element_query(e, 0, RW_EQ_VALUE, nullptr), 4);
    EXPECT_EQ(sm_rw_element_query(e, 0, RW_EQ_CONTEXT, nullptr), 1);
    EXPECT_EQ(sm_rw_element_prop_text(&e[0], 47), "total");
    EXPECT_EQ(sm_rw_element_object(nullptr), nullptr);
    EXPECT_EQ(sm_rw_element_prop_text(nullptr, 47), "");
    sm_rw_free(e);
}

/* What stands for the lower lines of a picture or chart: a text with
   nothing to print that leaves no slack for placement. */
TEST_F(RwLayout, BlankTextPayload)
{
    RW_ITEM_TEXT *t = sm_rw_blank_text();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text, "");
    // No font, so whoever prints a text item has to allow for a null name.
    EXPECT_EQ(t->font, nullptr);
    EXPECT_EQ(t->size, 0);
    EXPECT_EQ(t->style, RW_STYLE_BLANK | RW_STYLE_NO_SLACK);
    RW_ITEM *item = sm_rw_item_new(RW_ITEM_TEXT_KIND);
    ASSERT_NE(item, nullptr);
    // The item takes over the text: freeing the item is the only release, and a separate free of
    // the text would be a second one.
    item->payload = t;
    sm_rw_item_free(item);
}

} // namespace
