/* A screen's viewport changes and openings queue its geometry work; the
   window style word; a window stacked on a dialog becomes one. */
#include "geometry.h"
#include "korv/model/addin.h"
#include "korv/model/screenstack.h"
#include "lookup.h"
#include "platform_screen.h"
#include "workq.h"

namespace {

// Screen flag bits used by these tests; the last two are named after their bit numbers, since
// 0x10000 is 1 << 16 and 0x40000 is 1 << 18.
enum : uint32_t { SCREEN_DIALOG = 0x20000, SCREEN_DESIGN = 0x8000, SCREEN_FLAG16 = 0x10000, SCREEN_FLAG18 = 0x40000 };

// The open screen s lies above s2, which is a bare model screen without a platform record. Its id
// 9 can therefore be recognised both as the next screen in a request and as a screen for which
// nothing is queued.
class GeometryRequest : public PlatformScreen {
  protected:
    ScreenBuilder b2{10, 20};
    SCREEN_REC *s2 = nullptr;
    void SetUp() override
    {
        PlatformScreen::SetUp();
        s2 = b2.screen();
        s2->screen_id = 9;
        s->below = s2;
    }
    void TearDown() override
    {
        // The link is cut first, so the base closes its screen without reaching s2, which belongs
        // to this fixture.
        s->below = nullptr;
        PlatformScreen::TearDown();
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
    // Null means either that no item is queued or that it has no request. Fetch it again after
    // each hook call, since a newer viewport replaces the request.
    PI_GEOMETRY_REQ *request()
    {
        PI_WORK *w = pi_work_find(ps(), WK_GEOMETRY);
        return w ? static_cast<PI_GEOMETRY_REQ *>(w->data) : nullptr;
    }
};

TEST_F(GeometryRequest, AViewportChangeQueuesTheScreensGeometryWorkWithItsCopy)
{
    PI_VIEWPORT first{s, 0, 9, 0, 19};
    EXPECT_EQ(hook(WSR_GEOMETRY, 0, &first), 0);
    PI_GEOMETRY_REQ *req = request();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->next_id, 9) << "the next screen of the display list";
    EXPECT_EQ(req->viewport.last_line, 9);
    EXPECT_EQ(req->viewport.last_column, 19);
    EXPECT_EQ(req->shown, 1);
    EXPECT_EQ(req->centre, 0);
    // This changes the request already queued rather than adding one. The next viewport starts
    // with centre 0 again, as checked below.
    EXPECT_EQ(hook(WSR_GEOMETRY_PENDING, 0, s), 0);
    EXPECT_EQ(request()->centre, 1);
    PI_VIEWPORT second{s, 2, 5, 3, 7};
    first.last_line = 99; /* the request is a copy */
    hook(WSR_GEOMETRY, 0, &second);
    ASSERT_NE(request(), nullptr);
    EXPECT_EQ(request()->viewport.first_line, 2) << "the newer request replaces the older";
    EXPECT_EQ(request()->viewport.last_column, 7);
    EXPECT_EQ(request()->centre, 0);
    // The list is shared by all screens, so the items of this screen are counted separately; two
    // viewport changes must leave one item.
    int items = 0;
    for (PI_WORK *w = pi_state().work.lists[WK_GEOMETRY].head; w; w = w->next)
        items += w->screen == ps();
    EXPECT_EQ(items, 1);
    sm_pi_flush();
    EXPECT_GT(platform->count(PO_WINDOW_MOVE), 0) << "the flush runs the geometry work";
    EXPECT_EQ(request(), nullptr);
}

TEST_F(GeometryRequest, NothingIsQueuedDuringTheScreensSyncOrWithoutItsRecord)
{
    PI_VIEWPORT v{s, 0, 9, 0, 19};
    // The syncing flag is raised for this single call, so the later checks depend on the missing
    // record and the null viewport alone.
    ps()->flags |= PS_SYNCING;
    EXPECT_EQ(hook(WSR_GEOMETRY, 0, &v), 0);
    ps()->flags &= ~PS_SYNCING;
    EXPECT_EQ(pi_work_find(ps(), WK_GEOMETRY), nullptr);
    PI_VIEWPORT other{s2, 0, 9, 0, 19};
    EXPECT_EQ(hook(WSR_GEOMETRY, 0, &other), 0);
    EXPECT_EQ(hook(WSR_GEOMETRY, 0, nullptr), 0);
    EXPECT_EQ(pi_state().work.lists[WK_GEOMETRY].head, nullptr);
}

TEST_F(GeometryRequest, AViewportChangeDropsTheScreensPendingFollowRequest)
{
    PI_FOLLOW &f = pi_state().follow;
    // Id 3 is the screen whose viewport changes and 9 is another one. Dropping the request clears
    // the pending bit and leaves the armed bit set.
    struct Case {
        int32_t screen_id;
        bool kept;
    } const cases[] = {{3, false}, {9, true}};
    for (const Case &c : cases) {
        f = PI_FOLLOW{FOLLOW_PENDING | FOLLOW_ARMED, 0, c.screen_id, PI_VIEWPORT{}};
        PI_VIEWPORT v{s, 0, 9, 0, 19};
        hook(WSR_GEOMETRY, 0, &v);
        EXPECT_EQ((f.flags & FOLLOW_PENDING) != 0, c.kept) << c.screen_id;
        EXPECT_TRUE(f.flags & FOLLOW_ARMED);
    }
    f = PI_FOLLOW{};
}

TEST_F(GeometryRequest, OpeningSizesTheWholeWindowOnceAndAKeptWindowIsOnlyShown)
{
    ScreenBuilder b3{10, 20};
    SCREEN_REC *s3 = b3.screen();
    EXPECT_EQ(hook(WSR_SCREEN_OPEN, 0, s3), 0);
    PI_SCREEN *p3 = sm_pi_screen_of_screen(s3);
    PI_WORK *w = pi_work_find(p3, WK_GEOMETRY);
    ASSERT_NE(w, nullptr);
    auto *req = static_cast<PI_GEOMETRY_REQ *>(w->data);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->viewport.first_line, 255);
    EXPECT_EQ(req->viewport.last_column, 255);
    EXPECT_EQ(req->shown, 0) << "no window yet";
    sm_pi_flush();
    // Marking the record as kept makes the second opening queue the show work without building or
    // sizing the window again.
    p3->flags |= PS_KEPT;
    platform->clear();
    hook(WSR_SCREEN_OPEN, 0, s3);
    EXPECT_EQ(pi_work_find(p3, WK_GEOMETRY), nullptr);
    EXPECT_EQ(pi_work_find(p3, WK_BUILD), nullptr);
    EXPECT_NE(pi_work_find(p3, WK_SHOW), nullptr);
    // The fixture does not know this third screen, so it is closed and flushed here before its
    // builder goes out of scope.
    hook(WSR_SCREEN_CLOSE, 0, s3);
    sm_pi_flush();
}

TEST_F(GeometryRequest, TheStyleWordComesFromTheFlagsAndTheAddInFlagBytes)
{
    // The three bytes stand for 24 one-bit properties, lowest bit first: 128 in the second byte is
    // bit 15. For a sibling it brings in 2048 and drops 4096; adding 64, bit 14, brings in 1024
    // and puts 4096 back. In the last row the design flag leaves 1 alone, although flag 18 is set
    // too.
    struct Case {
        uint32_t flags;
        unsigned char bytes[3];
        int32_t word;
    } const cases[] = {
        /* a plain window: no sibling flag, no bar of 2048: 4096 in */
        {0, {0, 0, 0}, 64 | 256 | 4096},
        {SF_SIBLING, {0, 0, 0}, 256 | 4096},
        {SCREEN_FLAG18 | SCREEN_FLAG16, {0, 0, 0}, 128 | 512 | 64 | 256 | 4096},
        {SF_SIBLING, {16 | 32 | 64 | 4, 1 | 2, 0}, 8 | 4 | 1 | 16 | 2 | 32 | 256 | 4096},
        {SF_SIBLING, {0, 128, 0}, 2048 | 256},
        {SF_SIBLING, {0, 128 | 64, 0}, 2048 | 1024 | 4096 | 256},
        {SF_SIBLING, {0, 64, 0}, 4096 | 256},
        {SF_SIBLING, {0, 128, 16}, 2048 | 4096 | 256},
        {SCREEN_DIALOG, {0, 0, 0}, 1 | 2 | 512 | 2048 | 4096 | 64 | 256},
        {SCREEN_DESIGN | SCREEN_FLAG18, {16, 0, 0}, 1},
    };
    // The cases overwrite the flags of an open screen, so they are put back before the fixture
    // closes it.
    uint32_t kept = s->flags;
    for (const Case &c : cases) {
        s->flags = c.flags;
        // All 24 properties are written in each case, zeros included, so nothing is left over from
        // the previous row.
        for (int bit = 0; bit < 24; ++bit)
            addin_prop_set(&s->h.extensions, ADDIN_FLAG_FIRST + bit, (c.bytes[bit / 8] >> (bit % 8)) & 1, nullptr);
        int32_t word = -1;
        EXPECT_EQ(sm_pi_screen_style(&word, ps()), 0);
        EXPECT_EQ(word, c.word) << c.flags << " " << int(c.bytes[0]) << "," << int(c.bytes[1]) << ","
                                << int(c.bytes[2]);
        EXPECT_EQ(sm_pi_screen_style_bit2(ps()), (c.word & 4) ? 1 : 0);
        EXPECT_EQ(sm_pi_screen_style_bit3(ps()), (c.word & 8) ? 1 : 0);
        // This helper answers the other way round from the two above: 1 when 512 is absent from
        // the word.
        EXPECT_EQ(sm_pi_screen_style_bit9_clear(ps()), (c.word & 512) ? 0 : 1);
    }
    s->flags = kept;
    // A missing screen record gives -2 and leaves the caller's word as it was.
    int32_t word = 7;
    EXPECT_EQ(sm_pi_screen_style(&word, nullptr), -2);
    EXPECT_EQ(word, 7);
}

/* The screen s2 opened on top of s. */
class DialogDecision : public PlatformScreen {
  protected:
    ScreenBuilder b2{10, 20};
    SCREEN_REC *s2 = nullptr;
    // Once linked into the chain of s2, this block keeps the screen from becoming a dialog. The
    // fixture owns it, so it has to be unlinked before the test ends.
    EXT_BLOCK not_dialog{31, nullptr};
    void SetUp() override
    {
        PlatformScreen::SetUp();
        s2 = b2.screen();
        s2->screen_id = 9;
        s2->below = s;
        model().current_screen = s2;
    }
    void TearDown() override
    {
        // The upper screen is closed and flushed while the stack is still linked; after that the
        // link and the current screen are put back for the base.
        hook(WSR_SCREEN_CLOSE, 0, s2);
        sm_pi_flush();
        s2->below = nullptr;
        model().current_screen = s;
        PlatformScreen::TearDown();
    }
    // Opening stores its decision in the screen's own flags, so the answer is read there after the
    // flush. A test that asks twice has to close the screen in between.
    bool opens_as_dialog()
    {
        hook(WSR_SCREEN_OPEN, 0, s2);
        sm_pi_flush();
        return (s2->flags & SCREEN_DIALOG) != 0;
    }
};

TEST_F(DialogDecision, AWindowStackedOnADialogOpensAsOne)
{
    // The dialog flag is set on the lower screen alone, so the upper one can gain it only through
    // the opening.
    s->flags |= SCREEN_DIALOG;
    s2->flags |= SF_SIBLING;
    EXPECT_FALSE(opens_as_dialog()) << "the two are siblings";
    hook(WSR_SCREEN_CLOSE, 0, s2);
    sm_pi_flush();
    s2->flags &= ~uint32_t{SF_SIBLING};
    EXPECT_TRUE(opens_as_dialog());
    EXPECT_EQ(sm_pi_screen_is_dialog_window(sm_pi_screen_of_screen(s2)), 1);
}

TEST_F(DialogDecision, StackedWindowsOpenAsDialogsWhenTheOptionsSaySo)
{
    EXPECT_FALSE(opens_as_dialog()) << "below is no dialog";
    hook(WSR_SCREEN_CLOSE, 0, s2);
    sm_pi_flush();
    // With this option the lower screen need not be a dialog, as the failed opening before it
    // shows.
    pi_state().options.flags |= PIO_STACKED_DIALOGS;
    EXPECT_TRUE(opens_as_dialog());
}

TEST_F(DialogDecision, NeitherAnInactiveOpeningNorAnExcludedScreenBecomesADialog)
{
    pi_state().options.flags |= PIO_STACKED_DIALOGS;
    hook(WSR_OPEN_INACTIVE, 1, nullptr);
    EXPECT_FALSE(opens_as_dialog());
    hook(WSR_SCREEN_CLOSE, 0, s2);
    sm_pi_flush();
    pi_chain_insert(&s2->h.extensions, &not_dialog);
    EXPECT_FALSE(opens_as_dialog());
    pi_chain_unlink(&s2->h.extensions, &not_dialog);
}

TEST_F(DialogDecision, ADialogLeavesItsSiblingRun)
{
    // A screen that is a dialog to begin with stays one, and the opening takes away its sibling
    // flag.
    s2->flags |= SCREEN_DIALOG | uint32_t{SF_SIBLING};
    EXPECT_TRUE(opens_as_dialog());
    EXPECT_EQ(s2->flags & SF_SIBLING, 0u);
}

} // namespace
