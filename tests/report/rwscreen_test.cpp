#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "rw_fixture.h"
#include "rwscreen.h"
#include "screen_builder.h"

namespace {

class RwScreens : public RwTest {};

std::vector<int> item_types(SCREEN_REC *s)
{
    std::vector<int> types;
    for (const edit_item *it = edits_list_find(&s->h.extensions); *it; it += *it)
        types.push_back(it[1]);
    return types;
}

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
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types.front(), 9);
    EXPECT_EQ(types.back(), 0);
    EXPECT_EQ(types[types.size() - 2], RW_EDIT_STRUCTURE);
    EXPECT_EQ(sm_rw_structure_get(a.screen()), tree);
    EXPECT_EQ(tree->header.owner, a.screen());
    /* saving again replaces the items instead of adding more */
    ASSERT_EQ(sm_rw_structure_save(a.screen(), tree), 0);
    EXPECT_EQ(item_types(a.screen()), types);

    ScreenBuilder b;
    const edit_item *list = edits_list_find(&a.screen()->h.extensions);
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
    for (int v : values)
        list = sm_rw_list_push(list, &v, sizeof v);
    EXPECT_EQ(sm_rw_list_push(list, nullptr, 4), list);
    list = sm_rw_list_reverse(list);
    int out = 0;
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
