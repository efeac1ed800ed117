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

} // namespace
