/*
 * objid_test.cpp - object ids: assignment per space, element ids, release
 * on destruction, the wrap of the counter, screens and widgets by name and
 * number, object specs.
 */
#include "korv/model/datacells.h"
#include "korv/model/ldb.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/watchers.h"
#include "props_fixture.h"
#include "propstate.h"

namespace {

/* Watchers still on an object. */
int watchers_of(void *object)
{
    // An object that has no watcher block counts as zero, because the loop then starts from a null
    // pointer. Every node is counted, whoever added it, so a test that expects 1 relies on nobody
    // else watching that widget.
    EXT_BLOCK *b = ext_block_find(static_cast<OBJ_HEADER *>(object)->extensions, EXT_WATCHERS);
    int n = 0;
    for (WATCH_NODE *w = b ? ext_data<WATCH_LIST>(b)->first : nullptr; w; w = w->next)
        ++n;
    return n;
}

class ObjidTest : public PropsTest {};

TEST_F(ObjidTest, IdsStartAtOneAndStayPerObjectAndSpace)
{
    WIDGET_REC *a = builder->widget(1, 1, 5, "a");
    WIDGET_REC *b = builder->widget(2, 1, 5, "b");
    EXPECT_EQ(sm_prop_objid_of(PROP_SPACE_API, a), 1);
    EXPECT_EQ(sm_prop_objid_of(PROP_SPACE_API, b), 2);
    // Asking again for a gives back 1 rather than the next free number: an object keeps its id
    // within a space.
    EXPECT_EQ(sm_prop_objid_of(PROP_SPACE_API, a), 1);
    /* Another space counts on its own. */
    EXPECT_EQ(sm_prop_objid_of(PROP_SPACE_QPL, b), 1);
    // Id 1 is b in one space and a in the other, so an id means nothing without its space.
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_QPL, 1), b);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, 1), a);
    /* The element id is a node of its own. */
    int element = sm_prop_objid_make(PROP_SPACE_API | PROP_F_ELEMENT, OBJ_WIDGET, a);
    // The API space has already given 1 to a and 2 to b. The element flag makes a separate node
    // for the same widget, so a now holds both 1 and 3 there.
    EXPECT_EQ(element, 3);
    OBJID_NODE *node = sm_prop_objid_lookup(PROP_SPACE_API, element);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->flags & PROP_F_ELEMENT, 0);
    EXPECT_EQ(node->object, a);
    // A null object is answered with 0; it is not given the next number, 4.
    EXPECT_EQ(sm_prop_objid_of(PROP_SPACE_API, nullptr), 0);
}

TEST_F(ObjidTest, LookupMovesTheNodeToTheFront)
{
    WIDGET_REC *a = builder->widget(1, 1, 5, "a");
    WIDGET_REC *b = builder->widget(2, 1, 5, "b");
    int ia = id_of(a);
    id_of(b);
    // New nodes go in at the head, so b, which got its id last, is in front until a is looked up.
    EXPECT_EQ(objid_state().heads[0]->object, b);
    // Called for its side effect: finding the node of a reorders the list, so a caller must not
    // expect the heads to stay put across a lookup.
    sm_prop_objid_lookup(PROP_SPACE_API, ia);
    EXPECT_EQ(objid_state().heads[0]->object, a);
}

TEST_F(ObjidTest, DestroyedObjectLosesItsIdsInEverySpace)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    // The widget gets one node in each of three spaces, the last one an element id, so its
    // destruction has to clear several lists and both sorts of node.
    int id0 = id_of(w);
    int id1 = sm_prop_objid_of(PROP_SPACE_QPL, w);
    int el = sm_prop_objid_make(PROP_SPACE_ENGINE | PROP_F_ELEMENT, OBJ_WIDGET, w);
    builder.reset(); /* frees the screen and its widgets */
    // Cleared by hand so that the calls below cannot reach the freed screen through the model. The
    // widget pointer is dead by now too, which is why only the saved ids are used from here on.
    model().current_screen = nullptr;
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_API, id0), nullptr);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_QPL, id1), nullptr);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_ENGINE, el), nullptr);
    EXPECT_EQ(sm_prop_get_int(id0, 330), PR_E_OBJID);
    // Empty heads show that the nodes themselves were unlinked, not merely that their objects were
    // cleared.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(objid_state().heads[s], nullptr);
}

TEST_F(ObjidTest, ReleaseRemovesTheWatcherAndKeepsReservedIds)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    int id = id_of(w);
    // Giving out an id also puts a watcher on the object, which is how its destruction gets back
    // to the id list. Releasing the id has to take that watcher off again.
    EXPECT_EQ(watchers_of(w), 1);
    sm_prop_objid_release(PROP_SPACE_API, id);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_API, id), nullptr);
    EXPECT_EQ(watchers_of(w), 0);
    // Releasing a reserved id changes nothing: the application still has its node, and
    // PR_CURSCREEN still leads to the current screen.
    sm_prop_objid_release(PROP_SPACE_API, PR_APPLICATION);
    sm_prop_objid_release(PROP_SPACE_API, PR_CURSCREEN);
    EXPECT_NE(sm_prop_objid_lookup(PROP_SPACE_API, PR_APPLICATION), nullptr);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, PR_CURSCREEN), builder->screen());
}

TEST_F(ObjidTest, ForgetReleasesEveryIdOfAnObject)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    int a = id_of(w);
    int b = sm_prop_objid_make(PROP_SPACE_QPL | PROP_F_ELEMENT, OBJ_WIDGET, w);
    // Only the object is passed, without space or flag, so both the plain id in one space and the
    // element id in another have to be found from the pointer alone.
    sm_prop_objid_forget(w);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_API, a), nullptr);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_QPL, b), nullptr);
    EXPECT_EQ(watchers_of(w), 0);
}

TEST_F(ObjidTest, CounterWrapsAndSkipsLiveIds)
{
    WIDGET_REC *w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = builder->widget(i + 1, 1, 3);
    EXPECT_EQ(id_of(w[0]), 1);
    EXPECT_EQ(id_of(w[1]), 2);
    // The counter holds the last id given, so moving it stands in for handing out OBJID_MAX ids.
    // The next number would pass the limit and wraps to 1.
    objid_state().last_id[0] = OBJID_MAX;
    EXPECT_EQ(id_of(w[2]), 3); /* 1 and 2 are still in use */
    objid_state().last_id[0] = OBJID_MAX - 1;
    // The limit is itself a valid id: from OBJID_MAX - 1 the next one is OBJID_MAX, with no wrap
    // yet.
    EXPECT_EQ(id_of(w[3]), OBJID_MAX);
    sm_prop_objid_release(PROP_SPACE_API, 1);
    WIDGET_REC *more = builder->widget(6, 1, 3);
    // The counter stands at OBJID_MAX again, so it wraps once more. This time 1 has been released
    // and is taken at once, although 2 and 3 are still live.
    EXPECT_EQ(id_of(more), 1);
}

TEST_F(ObjidTest, ConvertBetweenSpaces)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    builder->widget(2, 1, 5, "other");
    // The other widget takes id 1 in the API space first. Widget w then becomes 1 in QPL but 2 in
    // API, so a conversion that just passed the number through would land on the wrong widget.
    int other = id_of(builder->screen()->fields[1]->widget);
    (void)other;
    int id1 = sm_prop_objid_of(PROP_SPACE_QPL, w);
    // The target space comes first, then the space the id belongs to. Widget w has no API id yet,
    // so the conversion has to make one.
    int id0 = sm_prop_objid_convert(PROP_SPACE_API, PROP_SPACE_QPL, id1);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, id0), w);
    EXPECT_EQ(sm_prop_objid_convert(PROP_SPACE_QPL, PROP_SPACE_QPL, id1), id1);
    /* An element id stays an element id in the other space. */
    int el1 = sm_prop_objid_make(PROP_SPACE_QPL | PROP_F_ELEMENT, OBJ_WIDGET, w);
    int el0 = sm_prop_objid_convert(PROP_SPACE_API, PROP_SPACE_QPL, el1);
    OBJID_NODE *node = sm_prop_objid_lookup(PROP_SPACE_API, el0);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->flags & PROP_F_ELEMENT, 0);
    EXPECT_EQ(sm_prop_objid_convert(PROP_SPACE_API, PROP_SPACE_QPL, 999), PR_E_OBJECT);
    // Reserved ids are not looked up and renumbered: PR_APPLICATION comes out as the same number
    // in the other space.
    EXPECT_EQ(sm_prop_objid_convert(PROP_SPACE_QPL, PROP_SPACE_API, PR_APPLICATION), PR_APPLICATION);
}

TEST_F(ObjidTest, ScreensByNumberAndName)
{
    ScreenBuilder second;
    second.screen()->name = sm_strdup("other.scr");
    /* A two-screen window stack: main below, other on top and current. */
    second.screen()->below = builder->screen();
    SCREEN_REC *top = second.screen();
    window_state().display_top = top;
    model().current_screen = top;
    // Positive numbers count down from the top, so 1 is other.scr and 2 is main.scr. Zero is the
    // bottom screen, and -1 is one step above it, which in a stack of two is the top again.
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen_num(1)), top);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen_num(2)), builder->screen());
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen_num(0)), builder->screen());
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen_num(-1)), top);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen_num(PR_CURSCREEN)), top);
    EXPECT_EQ(sm_prop_id_screen_num(3), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen("main.scr", 0)), builder->screen());
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_screen("@current", 0)), top);
    EXPECT_EQ(sm_prop_id_screen("none.scr", 0), PR_E_OBJECT);
    // The stack is taken apart before second goes out of scope, as display_top would otherwise
    // still point at a screen that is freed with it.
    window_state().display_top = nullptr;
    second.screen()->below = nullptr;
}

TEST_F(ObjidTest, WidgetsAndOtherObjectsByName)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "cust");
    GROUP_REC *g = builder->group("grp", {builder->widget(3, 1, 1, "r1")});
    int sid = screen_id();
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_widget(sid, "cust")), w);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_widget(sid, "grp")), g);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_widget_num(sid, 1)), w);
    // Numbers start at 1 and cover fields only: cust is 1 and r1 is 2. The group has a name but no
    // number, so 3 is already out of range.
    EXPECT_EQ(sm_prop_id_widget_num(sid, 0), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget_num(sid, 3), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget(sid, "nobody"), PR_E_OBJECT);
    /* Element ids exist only for widgets. */
    int el = sm_prop_id_element(sid, "cust");
    EXPECT_GT(el, 0);
    EXPECT_NE(el, sm_prop_id_widget(sid, "cust"));
    EXPECT_EQ(sm_prop_id_element(sid, "grp"), PR_E_OBJECT);
    EXPECT_GT(sm_prop_id_element_num(sid, 1), 0);
    /* The current field. */
    EXPECT_EQ(sm_prop_id_widget(sid, "@current"), PR_E_OBJECT);
    // The current field is kept as a pointer to an element, while "@current" answers with the
    // widget that the element belongs to.
    builder->screen()->cur_field = &w->elements[0];
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_widget(PR_CURSCREEN, "@current")), w);
    builder->screen()->cur_field = nullptr;
}

TEST_F(ObjidTest, LocalDataBlocksOnlyThroughCurscreenOrLdb)
{
    static ScreenBuilder *ldb;
    ScreenBuilder block;
    ldb = &block;
    WIDGET_REC *lw = block.widget(1, 1, 5, "ldbfield");
    /* the builder's screen as the one active local data block */
    ldb->screen()->flags |= SF_LDB_ACTIVE;
    ldb_state().head = ldb->screen();
    // Locals are destroyed in reverse order, so this clears the list head before block frees the
    // screen it points at.
    struct Detach {
        ~Detach() { ldb_state().head = nullptr; }
    } detach;
    // The block is attached and active here, yet the plain current screen does not fall through to
    // it; the caller has to ask for that with the other constant.
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "ldbfield"), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "ldbfield")), lw);
    /* an inactive block is not searched */
    ldb->screen()->flags &= ~SF_LDB_ACTIVE;
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "ldbfield"), PR_E_OBJECT);
}

TEST_F(ObjidTest, ObjectSpecs)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "cust");
    builder->widget(2, 1, 5);
    EXPECT_EQ(sm_prop_id("*"), PR_APPLICATION);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id("cust")), w);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id("#1")), w);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id("main.scr!cust")), w);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id("main.scr")), builder->screen());
    // The "[[]]" suffix asks for the element id of the widget instead of its plain id.
    int el = sm_prop_id("cust[[]]");
    ASSERT_GT(el, 0);
    EXPECT_NE(sm_prop_objid_lookup(PROP_SPACE_API, el)->flags & PROP_F_ELEMENT, 0);
    int id0 = id_of(w);
    EXPECT_EQ(sm_prop_id(("@id(" + std::to_string(id0) + ")").c_str()), id0);
    // The number inside "@id()" is read as an API id even when the answer is wanted in another
    // space. No QPL id exists yet, so id1 is made for w here.
    int id1 = sm_prop_id_parse(PROP_SPACE_QPL, ("@id(" + std::to_string(id0) + ")").c_str());
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_QPL, id1), w);
    // A dead id, a number past the two fields, an unknown screen, trailing text and a non-numeric
    // id all give the same answer, so a caller cannot tell a malformed spec from a missing object.
    for (const char *bad : {"", "nobody", "@id(9999)", "#99", "other.scr!cust", "cust junk", "@id(x)"})
        EXPECT_EQ(sm_prop_id(bad), PR_E_OBJECT) << bad;
}

TEST_F(ObjidTest, OwnerScreens)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    int id = id_of(w);
    EXPECT_EQ(sm_prop_owner_screen(id), builder->screen());
    EXPECT_EQ(sm_prop_id_owner_screen(id), screen_id());
    // The application belongs to no screen, so the current one stands in for it. Id 0 is treated
    // the same way below.
    EXPECT_EQ(sm_prop_owner_screen(PR_APPLICATION), builder->screen());
    EXPECT_EQ(sm_prop_objid_screen(PROP_SPACE_API, 0), builder->screen());
    // Unlike sm_prop_owner_screen, this call does not go from a widget up to its screen.
    EXPECT_EQ(sm_prop_objid_screen(PROP_SPACE_API, id), nullptr); /* not a screen */
}

TEST_F(ObjidTest, ForeachStopsAtTheFirstNonZeroAnswer)
{
    for (int i = 0; i < 3; ++i)
        id_of(builder->widget(i + 1, 1, 3));
    int seen = 0;
    // The callback returns 0 to go on; any other value ends the walk and becomes the result. With
    // three nodes, the first call counts to 1 and returns 0, the second counts to 2 and returns
    // 42, and the third node is not visited.
    EXPECT_EQ(sm_prop_objid_foreach(
                  PROP_SPACE_API,
                  [](int kind, OBJID_NODE *, void *data) {
                      EXPECT_EQ(kind, OBJ_WIDGET);
                      return ++*static_cast<int *>(data) == 2 ? 42 : 0;
                  },
                  &seen),
              42);
    EXPECT_EQ(seen, 2);
}

TEST_F(ObjidTest, WatcherThatRemovesItselfIsFreedOnce)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    // Both are static because a lambda passed as a plain function pointer cannot capture locals.
    // The counter is therefore set to 0 by hand on each run.
    static WATCH_NODE *self;
    static int told;
    told = 0;
    self = obj_watch_add(w, [](const WATCH_EVENT *e, void *) {
        ++told;
        EXPECT_EQ(e->code, WATCH_DESTROYED);
        // The node goes away while obj_watch_fire is still walking the list, so the walk must
        // neither read it afterwards nor free it again.
        obj_watch_remove(self);
    }, nullptr);
    ASSERT_NE(self, nullptr);
    id_of(w); /* a second watcher on the same object */
    obj_watch_fire(w);
    EXPECT_EQ(told, 1);
    // Firing tells the watchers but leaves the widget itself in place, so its header can still be
    // read. The whole block is gone, not just emptied, and the id went through its own watcher.
    EXPECT_EQ(ext_block_find(w->h.extensions, EXT_WATCHERS), nullptr);
    EXPECT_EQ(objid_state().heads[0], nullptr);
}

} // namespace
