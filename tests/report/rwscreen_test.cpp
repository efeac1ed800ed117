/*
 * Checks how a report tree lives on a screen: it is saved as items in the screen's edit list,
 * loaded back from them, edited node by node and freed again. The usual path is to build a tree by
 * hand, pass it to sm_rw_structure_save, which makes it the screen's own, and end with
 * sm_rw_structure_free, which releases it. Keyed records, cell size, the compatibility flag and
 * the shift of bordered screens belong to the same objects, and some of them react to
 * sm_rw_event_hook or to a load.
 */
#include <string>
#include <vector>

#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/fonts.h"
#include "rw_fixture.h"
#include "rwexec.h"
#include "rwkeyed.h"
#include "rwscreen.h"
#include "screen_builder.h"

namespace {

class RwScreens : public RwTest {};

// Lists the types of the items in a screen's edit list. Each item starts with its own length,
// which is also the step to the next, then its type; a length of 0 ends the list.
std::vector<int> item_types(SCREEN_REC *s)
{
    std::vector<int> types;
    for (const edit_item *it = edits_list_find(&s->h.extensions); *it; it += *it)
        types.push_back(it[1]);
    return types;
}

// Builds a Report with one Format, one fetching Detail and the given number of print statements,
// whose texts are area0, area1 and so on. The caller owns the tree until a save hands it to a
// screen.
RW_NODE *report_named(const char *name, int statements)
{
    RW_NODE *r = sm_rw_node_new(RW_NODE_REPORT);
    r->name = sm_rw_strdup(name);
    RW_NODE *f = sm_rw_node_new(RW_NODE_FORMAT);
    r->formats = f;
    RW_NODE *d = sm_rw_node_new(RW_NODE_DETAIL);
    d->ints[0] = RW_DETAIL_FETCHES;
    f->details = d;
    RW_NODE **tail = &d->statements;
    for (int i = 0; i < statements; ++i) {
        RW_NODE *s = sm_rw_node_new(RW_NODE_STATEMENT);
        s->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), ("area" + std::to_string(i)).c_str());
        *tail = s;
        tail = &s->next;
    }
    return r;
}

TEST_F(RwScreens, SaveAndLoadThroughTheEditList)
{
    ScreenBuilder a;
    a.edit(a.screen(), 9, "help");
    sm_rw_inclusion_add(a.screen(), "head.scr");
    RW_NODE *tree = report_named("orders", 40);
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);
    std::vector<int> types = item_types(a.screen());
    // Forty statements take more than one 252-byte piece, so the list holds the help item, at
    // least two structure items and the closing item of type 0.
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), 9);
    EXPECT_EQ(types.back(), 0);
    EXPECT_EQ(types[types.size() - 2], RW_EDIT_STRUCTURE);
    // The save keeps the very tree it was given and sets its owner, so tree must not be freed here
    // any more.
    EXPECT_EQ(sm_rw_structure_get(a.screen()), tree);
    EXPECT_EQ(tree->header.owner, a.screen());
    /* saving again replaces the items instead of adding more */
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);
    EXPECT_EQ(item_types(a.screen()), types);

    ScreenBuilder b;
    const edit_item *list = edits_list_find(&a.screen()->h.extensions);
    // Screen b gets the raw bytes alone, so whatever the load finds there comes from the items and
    // not from the tree in memory.
    edit_list_set(&b.screen()->h.extensions, list, edits_list_size(list));
    sm_rw_structure_load(b.screen());
    RW_NODE *back = sm_rw_structure_get(b.screen());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "orders");
    EXPECT_EQ(back->header.owner, b.screen());
    int n = 0;
    for (RW_NODE *s = back->formats->details->statements; s; s = s->next)
        ++n;
    EXPECT_EQ(n, 40);
    ASSERT_NE(sm_rw_inclusions_get(b.screen()), nullptr);
    EXPECT_STREQ(sm_rw_inclusions_get(b.screen())->name, "head.scr");
    EXPECT_NE(edit_find(&b.screen()->h.extensions, 84), nullptr);
    EXPECT_NE(edit_find(&b.screen()->h.extensions, 85), nullptr);

    /* an empty tree leaves no structure items, even with inclusions */
    EXPECT_EQ(sm_rw_structure_save(a.screen(), nullptr), 1);
    EXPECT_EQ(item_types(a.screen()), std::vector<int>{9});
    sm_rw_structure_free(a.screen());
    sm_rw_structure_free(b.screen());
    EXPECT_EQ(sm_rw_report_ext(b.screen()), nullptr);
    EXPECT_EQ(edit_find(&b.screen()->h.extensions, RW_EDIT_STRUCTURE), nullptr);
}

TEST_F(RwScreens, CorruptItemsLoadNothing)
{
    ScreenBuilder a;
    // A Report record whose last two head bytes announce 9 bytes of text while one follows. The
    // load refuses the whole stream and does not leave an empty extension behind.
    a.edit_bytes(a.screen(), RW_EDIT_STRUCTURE, {0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 'x'});
    sm_rw_structure_load(a.screen());
    EXPECT_EQ(sm_rw_structure_get(a.screen()), nullptr);
    EXPECT_EQ(sm_rw_report_ext(a.screen()), nullptr);
}

TEST_F(RwScreens, RemovingNodesRelinksTheirLists)
{
    ScreenBuilder a;
    RW_NODE *tree = report_named("r", 2);
    RW_NODE *detail = tree->formats->details;
    RW_NODE *groups[3];
    for (int i = 0; i < 3; ++i) {
        groups[i] = sm_rw_node_new(RW_NODE_GROUP);
        // Groups are linked both ways, so taking one out has to mend next and prev_group alike.
        groups[i]->prev_group = i ? groups[i - 1] : nullptr;
        if (i)
            groups[i - 1]->next = groups[i];
    }
    detail->groups = groups[0];
    RW_NODE *t1 = sm_rw_node_new(RW_NODE_STATEMENT), *t2 = sm_rw_node_new(RW_NODE_STATEMENT);
    t1->next = t2;
    groups[2]->group_trailer = t1;
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);
    /* the first statement of a trailer list: the head moves on */
    EXPECT_EQ(sm_rw_node_remove(t1), 0);
    EXPECT_EQ(groups[2]->group_trailer, t2);
    /* a Group in the middle: the next one's back link skips it */
    EXPECT_EQ(sm_rw_node_remove(groups[1]), 0);
    EXPECT_EQ(groups[0]->next, groups[2]);
    EXPECT_EQ(groups[2]->prev_group, groups[0]);
    /* the first statement of the Detail */
    RW_NODE *second = detail->statements->next;
    EXPECT_EQ(sm_rw_node_remove(detail->statements), 0);
    EXPECT_EQ(detail->statements, second);
    int visited = 0;
    EXPECT_EQ(sm_rw_node_visit(a.screen(), [](int kind, RW_NODE *, void *n) {
        EXPECT_EQ(kind, RW_OBJ_NODE);
        ++*static_cast<int *>(n);
        return 0;
    }, &visited), 0);
    /* Report, Format, Detail, one statement, two Groups, one trailer statement */
    EXPECT_EQ(visited, 7);
    /* the copy of one node holds its subtree but not its siblings */
    ScreenBuilder b;
    // The copy becomes the structure of screen b, which then owns it; freeing a and b below
    // releases separate trees.
    RW_NODE *copy = sm_rw_node_copy_to_screen(b.screen(), groups[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(sm_rw_structure_get(b.screen()), copy);
    sm_rw_structure_free(a.screen());
    sm_rw_structure_free(b.screen());
}

TEST_F(RwScreens, CopiedValueLists)
{
    RW_VLIST *list = nullptr;
    int values[] = {1, 2, 3};
    // Pushing puts each value in front, giving 3, 2, 1; the reverse below restores 1, 2, 3. The
    // push of a null value in between changes nothing.
    for (int v : values)
        list = sm_rw_list_push(list, &v, sizeof v);
    EXPECT_EQ(sm_rw_list_push(list, nullptr, 4), list);
    list = sm_rw_list_reverse(list);
    int out = 0;
    // Reads the first value without removing it: list still starts at 1 and rest at 2, so the pop
    // that follows has to arrive at rest.
    RW_VLIST *rest = sm_rw_list_next(list, &out, sizeof out);
    EXPECT_EQ(out, 1);
    char small[2] = {9, 9};
    list = sm_rw_list_pop(list, small, sizeof small); /* too small: left as it was */
    EXPECT_EQ(list, rest);
    EXPECT_EQ(small[0], 9);
    list = sm_rw_list_pop(list, &out, sizeof out);
    EXPECT_EQ(out, 2);
    list = sm_rw_list_pop(list, &out, sizeof out);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(list, nullptr);
}

} // namespace

namespace {

std::vector<RW_NODE *> chain(RW_NODE *first)
{
    std::vector<RW_NODE *> v;
    for (; first; first = first->next)
        v.push_back(first);
    return v;
}

// Makes three linked Groups named g0 to g2 and returns the first. The caller's array keeps each
// one reachable after the list is reordered.
RW_NODE *group_list(RW_NODE *groups[3])
{
    for (int i = 0; i < 3; ++i) {
        groups[i] = sm_rw_node_new(RW_NODE_GROUP);
        groups[i]->name = sm_rw_strdup(("g" + std::to_string(i)).c_str());
        groups[i]->prev_group = i ? groups[i - 1] : nullptr;
        if (i)
            groups[i - 1]->next = groups[i];
    }
    return groups[0];
}

} // namespace

TEST_F(RwScreens, MovingNodesDownAndFindingTheirLists)
{
    ScreenBuilder a;
    RW_NODE *tree = report_named("r", 3);
    RW_NODE *format = tree->formats, *detail = format->details;
    RW_NODE *groups[3];
    detail->groups = group_list(groups);
    RW_NODE *header = sm_rw_node_new(RW_NODE_STATEMENT), *trailer = sm_rw_node_new(RW_NODE_STATEMENT);
    format->page_header = header;
    groups[1]->group_trailer = trailer;
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);

    /* the head of a list moves: the list head follows */
    std::vector<RW_NODE *> s = chain(detail->statements);
    EXPECT_EQ(sm_rw_node_move_down(s[0]), 0);
    EXPECT_EQ(chain(detail->statements), (std::vector<RW_NODE *>{s[1], s[0], s[2]}));
    /* the last node has nothing to pass */
    EXPECT_EQ(sm_rw_node_move_down(s[2]), 1);
    /* Groups keep their back links in list order */
    EXPECT_EQ(sm_rw_node_move_down_before(a.screen(), "g2"), 0);
    // The name picks the node after the one to move: g1 stands before g2 and passes it, so g0, g1,
    // g2 becomes g0, g2, g1.
    EXPECT_EQ(chain(detail->groups), (std::vector<RW_NODE *>{groups[0], groups[2], groups[1]}));
    EXPECT_EQ(groups[0]->prev_group, nullptr);
    EXPECT_EQ(groups[2]->prev_group, groups[0]);
    EXPECT_EQ(groups[1]->prev_group, groups[2]);
    EXPECT_EQ(sm_rw_node_move_down_before(a.screen(), "nosuch"), 1);

    EXPECT_EQ(sm_rw_node_list_of(s[2]), RW_LIST_STATEMENTS);
    EXPECT_EQ(sm_rw_node_list_of(header), RW_LIST_PAGE_HEADER);
    EXPECT_EQ(sm_rw_node_list_of(trailer), RW_LIST_GROUP_TRAILER);
    EXPECT_EQ(sm_rw_node_list_of(format), -1);
    sm_rw_structure_free(a.screen());
}

namespace {
// Static because the release callback is a plain function with no context argument. The list
// outlives a test, so its user clears it first.
std::vector<int> &released()
{
    static std::vector<int> r;
    return r;
}
// Notes the mark of a released record. The int lies directly behind the RW_KEYED head, so the
// record must be attached with room for both.
void note_release(RW_KEYED *r) { released().push_back(reinterpret_cast<int *>(r + 1)[0]); }
} // namespace

TEST_F(RwScreens, KeyedRecordsAreReleasedWithTheirObject)
{
    released().clear();
    ScreenBuilder a;
    WIDGET_REC *w = a.widget(1, 1, 5, "w");
    const int size = static_cast<int>(sizeof(RW_KEYED) + sizeof(int));
    EXPECT_EQ(sm_rw_keyed_attach(a.screen(), 1, size, note_release), nullptr);
    EXPECT_EQ(sm_rw_keyed_attach(w, 1, static_cast<int>(sizeof(RW_KEYED)) - 1, note_release), nullptr);
    int mark = 1;
    // Marks 1, 2 and 3 go to keys 5, 6 and 5, so key 5 has the records 1 and 3 and key 6 the
    // record 2.
    for (int key : {5, 6, 5}) {
        RW_KEYED *r = sm_rw_keyed_attach(w, key, size, note_release);
        ASSERT_NE(r, nullptr);
        reinterpret_cast<int *>(r + 1)[0] = mark++;
    }
    /* newest first, then the older one of the same key */
    RW_KEYED *first = sm_rw_keyed_find(w, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<int *>(first + 1)[0], 3);
    RW_KEYED *second = sm_rw_keyed_next(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<int *>(second + 1)[0], 1);
    EXPECT_EQ(sm_rw_keyed_next(second), nullptr);
    sm_rw_keyed_remove(w, 5);
    EXPECT_EQ(released(), (std::vector<int>{3, 1}));
    EXPECT_EQ(sm_rw_keyed_find(w, 5), nullptr);
    // Key 6 still has a record, so the extension has to stay.
    EXPECT_NE(ext_block_find(w->h.extensions, RW_EXT_REPORT), nullptr);
    /* freeing the object (event 11) releases the rest and the extension */
    sm_rw_event_hook(11, 0, w);
    EXPECT_EQ(released(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ext_block_find(w->h.extensions, RW_EXT_REPORT), nullptr);

    /* records on a node go with the node */
    RW_NODE *tree = report_named("r", 1);
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);
    RW_KEYED *r = sm_rw_keyed_attach(tree->formats, 9, size, note_release);
    ASSERT_NE(r, nullptr);
    reinterpret_cast<int *>(r + 1)[0] = 9;
    sm_rw_structure_free(a.screen());
    EXPECT_EQ(released().back(), 9);
}

TEST_F(RwScreens, CellSizeFromTheGridSettings)
{
    // Sizes come out at 1440 units to the inch: 0.1in is 144, and 2.54mm, the same length, is 144
    // too. The unit is 0 for inches, 1 for millimetres and -1 when the character cell of 144 by
    // 240 is used.
    struct Case {
        const char *width, *height;
        int32_t unit, cell_width, cell_height;
    } cases[] = {
        {"0.1in", "0.25in", 0, 144, 360},
        {"2.54mm", "5.08mm", 1, 144, 288},
        /* pixels have no scale on a terminal: the character cell */
        {"8", "16", -1, 144, 240},
        {nullptr, nullptr, -1, 144, 240},
    };
    for (const Case &c : cases) {
        ScreenBuilder a;
        if (c.width) {
            addin_prop_set(&a.screen()->h.extensions, 9, 0, const_cast<char *>(c.width));
            addin_prop_set(&a.screen()->h.extensions, 10, 0, const_cast<char *>(c.height));
        }
        ASSERT_EQ(sm_rw_structure_save(a.screen(), report_named("r", 1)), 0);
        int32_t unit = 0, width = 0, height = 0;
        ASSERT_EQ(sm_rw_cell_size_get(a.screen(), &unit, &width, &height), 0);
        EXPECT_EQ(unit, c.unit) << (c.width ? c.width : "none");
        EXPECT_EQ(width, c.cell_width) << (c.width ? c.width : "none");
        EXPECT_EQ(height, c.cell_height) << (c.width ? c.width : "none");
        sm_rw_structure_free(a.screen());
    }
    /* a resize (event 40) reads the settings again; a layout area's font
     * (event 30) is half a cell high */
    ScreenBuilder a;
    ASSERT_EQ(sm_rw_structure_save(a.screen(), report_named("r", 1)), 0);
    // Changed after the save, so the stored cell size is out of date until the event arrives:
    // 0.2in becomes 288 and 0.5in becomes 720.
    addin_prop_set(&a.screen()->h.extensions, 9, 0, const_cast<char *>("0.2in"));
    addin_prop_set(&a.screen()->h.extensions, 10, 0, const_cast<char *>("0.5in"));
    sm_rw_event_hook(40, 0, a.screen());
    int32_t width = 0, height = 0;
    sm_rw_cell_size_get(a.screen(), nullptr, &width, &height);
    EXPECT_EQ(width, 288);
    EXPECT_EQ(height, 720);
    BOX_REC *area = a.box(1, 1, 3, 10);
    int font = font_desc_new();
    sm_rw_event_hook(30, font, area);
    int size = 0;
    font_desc_get(font, FA_SIZE, &size, nullptr);
    EXPECT_EQ(size, 360);
    font_desc_release(font);
    /* the setter takes positive sizes only */
    sm_rw_cell_size_set(a.screen(), 0, 0, 100);
    sm_rw_cell_size_get(a.screen(), nullptr, &width, nullptr);
    EXPECT_EQ(width, 288);
    sm_rw_structure_free(a.screen());
}

TEST_F(RwScreens, CompatibilityFlagAsAScreenProperty)
{
    ScreenBuilder a;
    EXPECT_EQ(sm_rw_screen_compat(a.screen()), 0);
    sm_rw_screen_compat_set(a.screen(), 1);
    EXPECT_EQ(sm_rw_screen_compat(a.screen()), 1);
    // The flag is also visible as bit 23 of the screen's flags word.
    EXPECT_EQ(a.screen()->flags & (1u << 23), 1u << 23);
    sm_rw_screen_compat_set(a.screen(), 0);
    EXPECT_EQ(sm_rw_screen_compat(a.screen()), 0);
}

/* A bordered report-format screen loses its border on load and its
 * contents move into the first line and column, unless used already. */
TEST_F(RwScreens, BorderedScreensMoveIntoTheBordersPlace)
{
    // The widget starts at 2,3. In the first case both ways are free and it ends at 1,2; a region
    // in row 0 blocks the move up and one in column 0 the move left, each way on its own.
    struct Case {
        int border;
        int region_row, region_column; /* a region placed here */
        int widget_row, widget_column; /* where the widget at 2,3 ends up */
    } cases[] = {
        {1, 1, 2, 1, 2},
        {1, 0, 5, 2, 2}, /* something on the first line: no move up */
        {1, 4, 0, 1, 3}, /* something in the first column: no move left */
        {0, 1, 2, 2, 3}, /* no border: nothing moves */
    };
    for (const Case &c : cases) {
        ScreenBuilder a(10, 20);
        a.screen()->border_style = static_cast<uint8_t>(c.border);
        WIDGET_REC *w = a.widget(2, 3, 4, "w");
        a.region(c.region_row, c.region_column, "label");
        BOX_REC *box = a.box(3, 4, 5, 6);
        BOX_REC *marker = a.box(6, 0, 6, 1);
        // The marker stands in column 0, yet the first case still moves left, so a box with
        // BX_LAYOUT does not block the move as a region there does.
        marker->box_flags |= BX_LAYOUT;
        RW_NODE *stored = report_named("r", 1);
        // The store writes the items without taking the tree, so stored is freed here and the load
        // builds a new one from the items.
        ASSERT_EQ(sm_rw_structure_store(a.screen(), stored), 0);
        sm_rw_tree_free(&stored);
        sm_rw_structure_load(a.screen());
        EXPECT_EQ(a.screen()->border_style, 0);
        EXPECT_EQ(w->elements[0].row, c.widget_row) << c.region_row << "," << c.region_column;
        EXPECT_EQ(w->elements[0].column, c.widget_column) << c.region_row << "," << c.region_column;
        // Each way is 1 or 0, taken from the widget: ending at 2,2 gives up 0 and left 1, and the
        // other objects must shift by the same.
        int up = 2 - c.widget_row, left = 3 - c.widget_column;
        EXPECT_EQ(a.screen()->regions->row, c.region_row - up);
        EXPECT_EQ(box->top, 3 - up);
        EXPECT_EQ(box->bottom, 5 - up);
        EXPECT_EQ(box->left, 4 - left);
        /* an area marker keeps its line with the contents and its column */
        EXPECT_EQ(marker->top, 6 - up);
        EXPECT_EQ(marker->left, 0);
        sm_rw_structure_free(a.screen());
    }
    /* with the compatibility flag the platform's positions move too */
    ScreenBuilder a(10, 20);
    a.screen()->border_style = 1;
    WIDGET_REC *w = a.widget(2, 3, 4, "w");
    addin_prop_set(&w->h.extensions, 16, 0, const_cast<char *>("2"));
    addin_prop_set(&w->h.extensions, 42, 0, const_cast<char *>("40"));
    addin_prop_set(&a.screen()->h.extensions, 45, 0, const_cast<char *>("20"));
    // Set before the load, which is when positions move: property 16 drops by 1 to 1, and 42 drops
    // by 20, the value of the screen's 45.
    sm_rw_screen_compat_set(a.screen(), 1);
    RW_NODE *stored = report_named("r", 1);
    ASSERT_EQ(sm_rw_structure_store(a.screen(), stored), 0);
    sm_rw_tree_free(&stored);
    sm_rw_structure_load(a.screen());
    EXPECT_STREQ(addin_prop_get(&w->h.extensions, 16, nullptr), "1");
    EXPECT_STREQ(addin_prop_get(&w->h.extensions, 42, nullptr), "20");
    sm_rw_structure_free(a.screen());
}
