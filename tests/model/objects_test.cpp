/*
 * Checks the records a screen is made of: allocation, the chains of extension blocks hung on them,
 * the order in which lists and visits present them, and the callbacks told of their release.
 * Blocks are pushed to the front of a chain, and on widgets some tags are mirrored by a presence
 * bit in ext_bits, so attach and detach must change both together. Callbacks are captureless
 * lambdas stored in model or hook cells, which is why the data they collect is static.
 */
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "korv/foundation/hookcells.h"
#include "model_fixture.h"
#include "korv/model/objects.h"
#include "screen_builder.h"

namespace {
using Objects = ModelTest;

// A screen is its own owner, while the other kinds record the screen passed in. Kinds 5 and 7 are
// refused with null. A new object starts with an empty chain, and each one is freed here by the
// caller.
TEST_F(Objects, AllocSetsKindOwnerAndOnlyKnownKinds)
{
    auto *s = static_cast<SCREEN_REC *>(screen_obj_alloc(OBJ_SCREEN, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->h.owner, s);
    for (int kind : {1, 2, 3, 4, 6, 8}) {
        void *o = screen_obj_alloc(kind, s);
        ASSERT_NE(o, nullptr) << kind;
        EXPECT_EQ(obj_kind(o), kind);
        EXPECT_EQ(static_cast<OBJ_HEADER *>(o)->owner, s);
        EXPECT_EQ(*owner_screen_ext_chain(o), nullptr);
        sm_ffree(o);
    }
    EXPECT_EQ(screen_obj_alloc(5, s), nullptr);
    EXPECT_EQ(screen_obj_alloc(7, s), nullptr);
    EXPECT_EQ(owner_screen_ext_chain(s), &s->h.extensions);
    sm_ffree(s);
}

// The size includes the block's head, so EXT_HEAD alone is the smallest valid size and means a
// block with no data. A block that was never attached still belongs to the caller.
TEST_F(Objects, BlockSizeBelowHeadIsRefused)
{
    EXPECT_EQ(ext_block_new(259, EXT_HEAD - 1), nullptr);
    EXT_BLOCK *b = ext_block_new(259, EXT_HEAD);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag, 259);
    EXPECT_EQ(b->next, nullptr);
    sm_ffree(b);
}

TEST_F(Objects, GetOrAddSetsPresenceBitOnlyOnWidgets)
{
    ScreenBuilder sb;
    SCREEN_REC *s = sb.screen();
    uint32_t flags = s->flags;
    EXT_BLOCK *b = ext_block_get_or_add(s, EXT_TVIEW, EXT_HEAD + 8);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s->flags, flags);
    // A second request for the same tag returns the block already there and adds no duplicate.
    EXPECT_EQ(ext_block_get_or_add(s, EXT_TVIEW, EXT_HEAD + 8), b);

    WIDGET_REC *w = sb.widget(1, 1, 5);
    ASSERT_NE(ext_block_get_or_add(w, EXT_GROUP_MEMBER, EXT_HEAD + sizeof(GROUP_MEMBER)), nullptr);
    EXPECT_EQ(w->ext_bits & 4, 4);
}

TEST_F(Objects, AttachDetachKeepPresenceBits)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5);
    // The presence bit is 1 shifted left by the tag minus 256: tag 261 gives 1 << 5, which is 32.
    struct Row {
        int tag;
        uint16_t bit;
    } rows[] = {{256, 1}, {257, 2}, {258, 4}, {261, 32}, {263, 128}, {264, 256}, {266, 1024}};
    for (const Row &r : rows) {
        EXT_BLOCK *b = ext_block_attach(w, ext_block_new(r.tag, EXT_HEAD + 4));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(w->ext_bits & r.bit, r.bit) << r.tag;
    }
    for (const Row &r : rows) {
        // With 0 as the last argument the block is handed back unlinked, and the caller has to
        // free it.
        EXT_BLOCK *b = ext_block_detach(w, r.tag, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(w->ext_bits & r.bit, 0) << r.tag;
        sm_ffree(b);
    }
    EXPECT_EQ(ext_block_attach(w, nullptr), nullptr);
}

TEST_F(Objects, DetachOfMissingTagChangesNothing)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5);
    // The bit for tag 258 is set by hand with no such block in the chain. A detach that finds
    // nothing must leave the bits alone, even the one belonging to that tag.
    w->ext_bits = 0x8004;
    EXPECT_EQ(ext_block_detach(w, 258, 1), nullptr);
    EXPECT_EQ(w->ext_bits, 0x8004);
}

// Pushing goes to the front, so the chain reads first, the block with tag 7, second. A find
// returns the nearest match, and searching again from its next pointer reaches the older ones.
TEST_F(Objects, FindWalksRepeatedTags)
{
    EXT_BLOCK *chain = nullptr;
    EXT_BLOCK *second = ext_block_push(&chain, ext_block_new(24, EXT_HEAD + 4));
    ext_block_push(&chain, ext_block_new(7, EXT_HEAD));
    EXT_BLOCK *first = ext_block_push(&chain, ext_block_new(24, EXT_HEAD + 4));
    EXPECT_EQ(ext_block_push(&chain, nullptr), nullptr);
    EXPECT_EQ(ext_block_find(chain, 24), first);
    EXPECT_EQ(ext_block_find(first->next, 24), second);
    EXPECT_EQ(ext_block_find(second->next, 24), nullptr);
    // With 1 as the last argument the answer is null although a block was removed, so first must
    // not be used after this.
    EXPECT_EQ(ext_block_unlink(&chain, 24, 1), nullptr);
    EXPECT_EQ(ext_block_find(chain, 24), second);
    EXPECT_EQ(ext_block_unlink(&chain, 99, 0), nullptr);
    // Passing the address of the head lets the call set it to null, so no pointer to freed blocks
    // remains.
    ext_chain_free(nullptr, &chain);
    EXPECT_EQ(chain, nullptr);
}

TEST_F(Objects, ReleaseCellSeesMenuAndContainerBlocks)
{
    static std::vector<int> released;
    // A static vector keeps its contents when the test is repeated in one process.
    released.clear();
    model().cells.ext_release = [](void *, EXT_BLOCK *b) { released.push_back(b->tag); };
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5);
    for (int tag : {9, 18, 22, 4, 259})
        ext_block_attach(w, ext_block_new(tag, EXT_HEAD + sizeof(void *)));
    ext_chain_free(w, &w->h.extensions);
    // The tags come in reverse order of attaching, because the newest block is at the front. Tags
    // 4 and 259 are freed without a call to the cell.
    EXPECT_EQ(released, (std::vector<int>{22, 18, 9}));
}

struct Visit {
    int kind;
    void *object;
};

// Answers 0 so that the visit goes on; a nonzero answer would end it.
int record(int kind, void *object, void *user)
{
    static_cast<std::vector<Visit> *>(user)->push_back({kind, object});
    return 0;
}

// The three objects share one corner and are created in the opposite order, so the result can only
// come from the tie rule.
TEST_F(Objects, VisitTiesGoWidgetRegionBox)
{
    ScreenBuilder sb;
    BOX_REC *box = sb.box(2, 4, 5, 20);
    REGION_REC *region = sb.region(2, 4, "label");
    WIDGET_REC *w = sb.widget(2, 4, 6);
    std::vector<Visit> seen;
    EXPECT_EQ(screen_visit_objects(sb.screen(), record, &seen), 0);
    // An assertion that ends the test here, because the lines below index into the vector.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].kind, OBJ_SCREEN);
    EXPECT_EQ(seen[1].object, w);
    EXPECT_EQ(seen[2].object, region);
    EXPECT_EQ(seen[3].object, box);
}

TEST_F(Objects, VisitWithoutFieldsMergesRegionsAndBoxes)
{
    ScreenBuilder sb;
    GROUP_REC *empty = sb.group("g", {});
    BOX_REC *b1 = sb.box(1, 0, 3, 10);
    REGION_REC *r1 = sb.region(2, 5, "x");
    BOX_REC *b2 = sb.box(4, 0, 4, 10);
    REGION_REC *generated = sb.region(3, 0, "gen");
    generated->generated = 3;
    BOX_REC *runtime = sb.box(3, 1, 3, 2);
    runtime->box_flags |= BX_RUNTIME;
    TVIEW_REC *t = sb.tview("t", {});
    std::vector<Visit> seen;
    screen_visit_objects(sb.screen(), record, &seen);
    std::vector<void *> order;
    for (const Visit &v : seen)
        order.push_back(v.object);
    EXPECT_EQ(order, (std::vector<void *>{sb.screen(), empty, b1, r1, b2, t}));
}

TEST_F(Objects, VisitPutsGroupBeforeFirstMemberAndStopsOnAnswer)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 3);
    WIDGET_REC *b = sb.widget(2, 0, 3);
    GROUP_REC *g = sb.group("g", {a, b});
    std::vector<Visit> seen;
    screen_visit_objects(sb.screen(), record, &seen);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].object, g);
    EXPECT_EQ(seen[2].object, a);
    EXPECT_EQ(seen[3].object, b);

    struct Stop {
        void *at;
        int calls;
    } stop{a, 0};
    // The visit stops at the first nonzero answer and returns it. Screen, group and a make three
    // calls; b is not reached.
    int r = screen_visit_objects(
        sb.screen(),
        [](int, void *object, void *user) {
            auto *st = static_cast<Stop *>(user);
            ++st->calls;
            return object == st->at ? 42 : 0;
        },
        &stop);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(stop.calls, 3);
}

// The two hooks answer differently: the report writer puts its answer in the request's result, the
// splitter returns it. The zero from the first lets the visit go on, and the 7 from the second
// becomes the result of the whole visit.
TEST_F(Objects, VisitAsksReportAndSplitterHooks)
{
    static int ops;
    ops = 0;
    hook_cells().report_writer_hook = [](int op, int, void *data) {
        ops += op;
        static_cast<VISIT_REQ *>(data)->result = 0;
        return 0;
    };
    hook_cells().splitter_hook = [](int op, void *) { return op == 10 ? 7 : 0; };
    ScreenBuilder sb;
    std::vector<Visit> seen;
    EXPECT_EQ(screen_visit_objects(sb.screen(), record, &seen), 7);
    EXPECT_EQ(ops, 10);
}

// Boxes with the same corner are listed from largest to smallest, whatever order they were created
// in. The shape sets the flags: rows 1 to 3 by columns 1 to 3 give BX_BOX, a single row gives 0,
// and a single column gives BX_VERTICAL.
TEST_F(Objects, BoxesAtOneCornerPutEnclosingFirst)
{
    ScreenBuilder sb;
    BOX_REC *small = sb.box(1, 1, 3, 3);
    BOX_REC *big = sb.box(1, 1, 9, 9);
    BOX_REC *line = sb.box(1, 1, 1, 5);
    EXPECT_EQ(sb.screen()->boxes, big);
    EXPECT_EQ(big->next, small);
    EXPECT_EQ(small->next, line);
    EXPECT_EQ(line->box_flags, 0u);
    EXPECT_EQ(small->box_flags, BX_BOX);
    EXPECT_EQ(sb.box(0, 0, 4, 0)->box_flags, BX_VERTICAL);
    EXPECT_EQ(line->line_style, 1);
}

// Regions are sorted by line, then column; equal positions keep the order of creation, so c
// follows b. Freeing b joins its neighbours.
TEST_F(Objects, RegionsKeepPositionOrderAndFreeUnlinks)
{
    ScreenBuilder sb;
    REGION_REC *b = sb.region(2, 5, "b");
    REGION_REC *a = sb.region(1, 9, "a");
    REGION_REC *c = sb.region(2, 5, "c");
    EXPECT_EQ(sb.screen()->regions, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(region_new(sb.screen(), 0, 0, 1, 7, nullptr), nullptr);
    region_free(b);
    EXPECT_EQ(a->next, c);
}

TEST_F(Objects, FreeTellsWatchersForEveryObject)
{
    static int told[9];
    for (int &t : told)
        t = 0;
    // The callback reads the object's kind, so it has to run while the object is still intact.
    model().cells.objid_forget = [](void *object) { ++told[obj_kind(object)]; };
    {
        // The inner scope matters: leaving it destroys the builder, which frees the screen and
        // everything on it before the counts are checked.
        ScreenBuilder sb;
        WIDGET_REC *a = sb.widget(1, 0, 3, "a", 3);
        sb.group("g", {a});
        sb.tview("t", {a});
        sb.region(5, 5, "r");
        sb.box(6, 0, 8, 8);
    }
    EXPECT_EQ(told[OBJ_SCREEN], 1);
    // One call for the widget, not one for each of its three elements.
    EXPECT_EQ(told[OBJ_WIDGET], 1);
    EXPECT_EQ(told[OBJ_GROUP], 1);
    EXPECT_EQ(told[OBJ_TVIEW], 1);
    EXPECT_EQ(told[OBJ_REGION], 1);
    EXPECT_EQ(told[OBJ_BOX], 1);
}

TEST_F(Objects, TableViewChainsFollowFieldOrderAfterRelinking)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 1, 4);
    WIDGET_REC *b = sb.widget(2, 1, 4);
    WIDGET_REC *c = sb.widget(3, 1, 4);
    TVIEW_REC *t = sb.tview("t", {c, a});
    TVIEW_REC *u = sb.tview("u", {b});
    // A new view chains its members in the order given, here c before a. Relinking rebuilds the
    // chains in field order and keeps views apart: b lies between a and c but stays with u.
    EXPECT_EQ(t->first_member, c);
    screen_tviews_relink(sb.screen());
    EXPECT_EQ(t->first_member, a);
    EXPECT_EQ(tview_next_member(a, t), c);
    EXPECT_EQ(tview_next_member(c, t), nullptr);
    EXPECT_EQ(u->first_member, b);
    /* a widget that leaves its view drops out of the chain */
    ext_block_detach(a, EXT_TVIEW, 1);
    // The chain is rebuilt from the widgets that still carry a table view block, so c becomes the
    // first member.
    screen_tviews_relink(sb.screen());
    EXPECT_EQ(t->first_member, c);
    EXPECT_EQ(tview_next_member(c, t), nullptr);
}

} // namespace
