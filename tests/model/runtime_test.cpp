/* Objects made, copied and taken away while screens are open: widget
   copies with names, links, arrays and values; widget removal with the
   buttons; group slots; table views; names made up and split. */
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "data_fixture.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/model/syncgroups.h"
#include "korv/model/watchers.h"
#include "screen_builder.h"

namespace {
// Tests here make their own screens, often two or three, since much of what is checked depends on
// which names and groups the target screen already holds.
class Runtime : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    // Attaches array data for more occurrences than the widget shows and sets up its scrolling, in
    // that order. The checks are EXPECT because ASSERT can't be used in a function that returns a
    // value.
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, 0, 1);
        EXPECT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
    static std::string text_of(SCREEN_REC *s, const char *name, int occurrence)
    {
        SCREEN_REC *previous = screen_make_current(s);
        char buffer[256] = {};
        int n = sm_i_getfield(buffer, name, occurrence);
        screen_make_current(previous);
        return n < 0 ? "<none>" : buffer;
    }
};

TEST_F(Runtime, CopyKeepsNameUnlessTakenAndAppendsFields)
{
    ScreenBuilder a, b, c;
    // The last three numbers are the element count and the row and column steps, so this widget
    // has its elements at rows 2 and 3 of column 5.
    WIDGET_REC *src = a.widget(2, 5, 6, "city", 2, 1, 0);
    b.widget(1, 1, 3, "other");
    c.widget(1, 1, 3, "city");

    WIDGET_REC *kept = widget_clone(b.screen(), src);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(obj_name(kept), nullptr);
    EXPECT_STREQ(obj_name(kept), "city");
    // The added name leaves the index state at -1; a screen just read from a file has 1.
    EXPECT_EQ(b.screen()->name_index_state, -1);
    ASSERT_EQ(b.screen()->field_count, 3);
    // Field numbers start at 1 and the array at 0, so field 2 is fields[1]. The copy's two
    // elements follow the field that was already there.
    EXPECT_EQ(b.screen()->fields[1], &kept->elements[0]);
    EXPECT_EQ(kept->elements[0].field_no, 2);
    EXPECT_EQ(kept->elements[1].field_no, 3);
    EXPECT_EQ(kept->elements[1].row, 3);
    EXPECT_EQ(kept->elements[1].column, 5);
    EXPECT_EQ(kept->h.owner, b.screen());

    WIDGET_REC *unnamed = widget_clone(c.screen(), src);
    ASSERT_NE(unnamed, nullptr);
    // The copy is still made when the name is taken, but without it, so a lookup by name keeps
    // finding the widget that had it first.
    EXPECT_EQ(obj_name(unnamed), nullptr);
    EXPECT_EQ(screen_object_find("city", c.screen()), c.screen()->fields[0]->widget);
}

/* Option LISTBOX_SELECTION marks every widget built from a template, a
   copy as a new one, unless the compatibility option is on. */
TEST_F(Runtime, TheListBoxSelectionOptionMarksBuiltWidgets)
{
    enum { QOR5_COMPATIBLE = 81 };
    // Only the value 1 counts for either option: 2 for the first marks nothing, and 2 for the
    // second doesn't cancel the mark.
    const struct {
        int option, compatible;
        bool marked;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {2, 0, false}, {1, 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.compatible));
        ScreenBuilder a, b;
        WIDGET_REC *src = a.widget(1, 1, 4, "list");
        sm_option(LISTBOX_SELECTION, c.option);
        sm_option(QOR5_COMPATIBLE, c.compatible);
        WIDGET_REC *copy = widget_clone(b.screen(), src);
        WIDGET_REC *fresh = widget_new(b.screen());
        // Both options are put back before the first check that can leave the test, so a failed
        // case can't change later tests.
        sm_option(LISTBOX_SELECTION, 0);
        sm_option(QOR5_COMPATIBLE, 0);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ((copy->widget_flags & WF_LISTBOX_SELECTION) != 0, c.marked);
        EXPECT_EQ((fresh->widget_flags & WF_LISTBOX_SELECTION) != 0, c.marked);
        // The source was built before the option was set, and copying it must not mark it.
        EXPECT_EQ(src->widget_flags & WF_LISTBOX_SELECTION, 0);
    }
}

TEST_F(Runtime, CopyCarriesValuesOfEveryOccurrenceWithData)
{
    ScreenBuilder a, b;
    WIDGET_REC *src = a.widget(2, 5, 6, "qty", 2);
    // Two elements are on the screen but ten occurrences can hold data, so occurrence 4 exists
    // only in the array.
    make_array(src, 10);
    SCREEN_REC *previous = screen_make_current(a.screen());
    ASSERT_EQ(sm_i_putfield("qty", 1, "one"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "two"), 0);
    // Occurrence 3 stays empty, so the copy has to go on past a gap to reach this value.
    ASSERT_EQ(sm_i_putfield("qty", 4, "four"), 0);
    screen_make_current(previous);

    WIDGET_REC *copy = widget_clone(b.screen(), src);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(widget_array(copy), nullptr);
    EXPECT_EQ(widget_array(copy)->maximum, 10);
    EXPECT_EQ(text_of(b.screen(), "qty", 1), "one");
    EXPECT_EQ(text_of(b.screen(), "qty", 2), "two");
    EXPECT_EQ(text_of(b.screen(), "qty", 4), "four");
    // Both the copying and the helper's reads must leave the current screen as it was.
    EXPECT_EQ(model().current_screen, previous);
}

TEST_F(Runtime, CopyOfSyncedArrayMakesTheGroupOnTheOtherScreen)
{
    ScreenBuilder a, b;
    WIDGET_REC *src = a.widget(2, 5, 6, "qty", 3);
    make_array(src, 20);
    SYNC_REC *g = sync_group_new_named(a.screen(), "rows");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(sync_group_add_array(g, src), 0);
    // Shows that the group is missing beforehand, so the one found later was made by the copy.
    ASSERT_EQ(sync_group_find("rows", b.screen()), nullptr);

    WIDGET_REC *copy = widget_clone(b.screen(), src);
    ASSERT_NE(copy, nullptr);
    SYNC_REC *there = sync_group_find("rows", b.screen());
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(widget_array(copy)->sync_group, there);
}

TEST_F(Runtime, GroupNameHeldByTableViewRefusesTheCopy)
{
    ScreenBuilder a, b;
    WIDGET_REC *src = a.widget(2, 5, 6, "pick");
    a.group("choice", {src});
    WIDGET_REC *other = b.widget(1, 1, 3, "x");
    b.tview("choice", {other});
    int fields = b.screen()->field_count;
    // A table view on the target already holds the name of the source's group, so the group can't
    // be made there. The copy fails as a whole and adds neither fields nor a group.
    EXPECT_EQ(widget_clone(b.screen(), src), nullptr);
    EXPECT_EQ(b.screen()->field_count, fields);
    // Slot 0 is counted too, so 1 means that no named group exists; the first named group gets
    // number 1.
    EXPECT_EQ(b.screen()->group_count, 1);

    /* onto a screen without the name the group comes along */
    ScreenBuilder c;
    WIDGET_REC *copy = widget_clone(c.screen(), src);
    ASSERT_NE(copy, nullptr);
    GROUP_MEMBER *m = widget_group_member(copy);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->group, group_find_by_name("choice", c.screen()));
    EXPECT_EQ(m->group->group_no, 1);
}

TEST_F(Runtime, CopyJoinsTheTableViewOfTheSameName)
{
    ScreenBuilder a, b;
    WIDGET_REC *src = a.widget(2, 5, 6, "no");
    a.tview("orders", {src});
    WIDGET_REC *there = b.widget(1, 1, 3, "x");
    TVIEW_REC *t = b.tview("orders", {there});
    WIDGET_REC *copy = widget_clone(b.screen(), src);
    ASSERT_NE(copy, nullptr);
    // The copy joins at the front of the member list, before the widget that was already in the
    // view.
    EXPECT_EQ(t->first_member, copy);
    EXPECT_EQ(tview_next_member(copy, t), there);
    // Destroying a member also takes it out of the view, so the list starts with the old widget
    // again.
    widget_destroy(copy);
    EXPECT_EQ(t->first_member, there);
}

TEST_F(Runtime, DestroyedDefaultButtonStaysClearedAfterRenumbering)
{
    ScreenBuilder a;
    WIDGET_REC *first = a.widget(1, 1, 4, "a");
    WIDGET_REC *button = a.widget(3, 1, 4, "ok");
    WIDGET_REC *last = a.widget(5, 1, 4, "b");
    button->widget_type = WT_PUSH_BUTTON;
    SCREEN_REC *s = a.screen();
    // Buttons are held by field number and occurrence; field 2 is the "ok" button.
    s->default_button = 2;
    s->default_button_occ = 1;
    // Writes the button numbers into the screen's edits, so that the test can see the edit go away
    // with the button.
    screen_button_edits_store(s);
    ASSERT_NE(edit_find(&s->h.extensions, DEFAULT_BTTN), nullptr);

    widget_destroy(button);
    EXPECT_EQ(s->default_button, 0);
    EXPECT_EQ(edit_find(&s->h.extensions, DEFAULT_BTTN), nullptr);
    ASSERT_EQ(s->field_count, 2);
    EXPECT_EQ(s->fields[0]->widget, first);
    EXPECT_EQ(s->fields[1]->widget, last);
    // Destroying a widget closes the gap in the fields array but leaves the numbers stored in
    // later elements alone. They agree with the array again only after screen_fields_renumber.
    EXPECT_EQ(last->elements[0].field_no, 3); /* until renumbered */
    screen_fields_renumber(s);
    EXPECT_EQ(last->elements[0].field_no, 2);
    // Had the number 2 been left in place, it would now name the widget "b", which isn't a button.
    EXPECT_EQ(s->default_button, 0);
}

TEST_F(Runtime, RenumberCarriesCurrentFieldAndPushButtons)
{
    ScreenBuilder a;
    a.widget(1, 1, 4, "a");
    WIDGET_REC *gone = a.widget(2, 1, 4, "gone");
    WIDGET_REC *ok = a.widget(3, 1, 4, "ok");
    WIDGET_REC *plain = a.widget(4, 1, 4, "plain");
    ok->widget_type = WT_PUSH_BUTTON;
    SCREEN_REC *s = a.screen();
    s->cur_field_no = 4;
    s->default_button = 3;
    s->cancel_button = 4; /* not a push button: dropped */
    // Field 2 goes, so the old fields 3 and 4 become 2 and 3. The current field and the default
    // button follow their widgets to the new numbers.
    widget_destroy(gone);
    screen_fields_renumber(s);
    EXPECT_EQ(s->cur_field_no, 3);
    EXPECT_EQ(s->default_button, 2);
    EXPECT_EQ(s->cancel_button, 0);
    EXPECT_EQ(plain->elements[0].field_no, 3);
}

TEST_F(Runtime, DeletingGroupSlotTwoOfFourMovesTheLaterDown)
{
    ScreenBuilder a;
    WIDGET_REC *w1 = a.widget(1, 1, 2, "w1");
    WIDGET_REC *w2 = a.widget(2, 1, 2, "w2");
    WIDGET_REC *w3 = a.widget(3, 1, 2, "w3");
    a.group("g1", {w1});
    GROUP_REC *g2 = a.group("g2", {w2});
    GROUP_REC *g3 = a.group("g3", {w3});
    SCREEN_REC *s = a.screen();
    // Slot 0 and the three named groups make four.
    ASSERT_EQ(s->group_count, 4);
    // Deleting slot 2 moves g3 from slot 3 to slot 2. The slot and the group_no kept in the record
    // have to change together.
    group_delete(g2);
    EXPECT_EQ(s->group_count, 3);
    EXPECT_EQ(s->groups[2], g3);
    EXPECT_EQ(g3->group_no, 2);
    EXPECT_EQ(widget_group_member(w2), nullptr);
    // The member block and bit 4 of ext_bits both mark membership, so both must be gone.
    EXPECT_EQ(w2->ext_bits & 4, 0);
    EXPECT_NE(widget_group_member(w3), nullptr);
}

TEST_F(Runtime, GroupAddFindsOrMakesAndRefusesOtherKinds)
{
    ScreenBuilder a;
    WIDGET_REC *w = a.widget(1, 1, 2, "taken");
    GROUP_REC *made = group_add_named(a.screen(), "sizes");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(obj_name(made), "sizes");
    EXPECT_EQ(made->group_no, 1);
    // Asking again for an existing group returns the same record, and the count below stays at 2:
    // slot 0 and "sizes".
    EXPECT_EQ(group_add_named(a.screen(), "sizes"), made);
    // A widget holds this name, and names are shared between kinds of object, so no group is made.
    EXPECT_EQ(group_add_named(a.screen(), "taken"), nullptr);
    EXPECT_EQ(a.screen()->group_count, 2);
    (void)w;
    std::string long_name(300, 'g');
    GROUP_REC *cut = group_add_named(a.screen(), long_name.c_str());
    ASSERT_NE(cut, nullptr);
    // Names are cut at 252 characters. With its length byte, type byte and NUL, such an edit item
    // takes 255 bytes, the most that one length byte can express.
    EXPECT_EQ(std::string(obj_name(cut)), long_name.substr(0, 252));
}

TEST_F(Runtime, UniqueNamesAndTableViewsMadeUnderThem)
{
    ScreenBuilder a;
    WIDGET_REC *w = a.widget(1, 1, 2, "tview1");
    a.tview("tview2", {w});
    // A widget holds "tview1" and a table view "tview2". Names of both kinds are passed over, so 3
    // is the first free number.
    EXPECT_STREQ(unique_object_name(a.screen(), "tview"), "tview3");
    // Without a name, the view gets the next free one, made in the same way.
    TVIEW_REC *t = tview_new_named(a.screen(), nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(obj_name(t), "tview3");
    EXPECT_EQ(tview_find("tview3", a.screen()), t);
    EXPECT_EQ(tview_get_or_make_by_name(a.screen(), "tview3"), t);
    // The name belongs to a widget, so there is neither a view to return nor a name to make one
    // under.
    EXPECT_EQ(tview_get_or_make_by_name(a.screen(), "tview1"), nullptr);
    tview_free(t);
    EXPECT_EQ(tview_find("tview3", a.screen()), nullptr);
}

TEST_F(Runtime, TableViewFreedReleasesItsMembers)
{
    ScreenBuilder a;
    WIDGET_REC *x = a.widget(1, 1, 2, "x");
    WIDGET_REC *y = a.widget(2, 1, 2, "y");
    TVIEW_REC *t = a.tview("v", {x, y});
    // Freeing the view takes its block off each member and unlinks it from the screen. The widgets
    // themselves stay.
    tview_free(t);
    EXPECT_EQ(ext_block_find(x->h.extensions, EXT_TVIEW), nullptr);
    EXPECT_EQ(ext_block_find(y->h.extensions, EXT_TVIEW), nullptr);
    EXPECT_EQ(screen_tviews(a.screen()), nullptr);
}

TEST_F(Runtime, NameTokenSplit)
{
    const char *rest = nullptr;
    std::string long_name(32, 'a');
    // A token of 32 letters is refused with 1. The same result means that text is left over after
    // a shorter token, so 1 alone doesn't tell the two cases apart.
    EXPECT_EQ(name_token_split(long_name.c_str(), &rest), 1);
    const char *whole = "customer";
    EXPECT_EQ(name_token_split(whole, &rest), 0);
    // When the whole string is one token, rest points at its closing NUL.
    EXPECT_EQ(rest, whole + 8);
    const char *more = "city[3]";
    EXPECT_EQ(name_token_split(more, &rest), 1);
    // The token ends at the bracket, and rest points at "[3]".
    EXPECT_EQ(rest, more + 4);
}

struct WatchCount {
    int calls = 0;
};

TEST_F(Runtime, DestroyTellsWatchersOnceAndForgetsCurrentField)
{
    ScreenBuilder a;
    WIDGET_REC *w = a.widget(1, 1, 2, "w", 2);
    SCREEN_REC *s = a.screen();
    // The current field is the widget's second element, so the pointer would dangle if destroying
    // the widget didn't clear it.
    s->cur_field = &w->elements[1];
    s->cur_field_no = 2;
    WatchCount count;
    // The callback captures nothing, so it reaches its counter through the data pointer. The
    // counter has to live until the widget is destroyed.
    ASSERT_NE(obj_watch_add(w, [](const WATCH_EVENT *e, void *data) {
        EXPECT_EQ(e->code, WATCH_DESTROYED);
        ++static_cast<WatchCount *>(data)->calls;
    }, &count), nullptr);
    widget_destroy(w);
    EXPECT_EQ(count.calls, 1);
    EXPECT_EQ(s->cur_field, nullptr);
    EXPECT_EQ(s->field_count, 0);
    // With the last field gone the array is released as well, not kept empty.
    EXPECT_EQ(s->fields, nullptr);
}

/* What the cells were told while a widget was taken away or copied. */
std::vector<std::string> &told()
{
    // A static list can be reached from callbacks that capture nothing. It lasts from test to
    // test, so each user clears it first.
    static std::vector<std::string> t;
    return t;
}

TEST_F(Runtime, DestroyedWidgetStopsTheTimersOfItsOwnFieldsOnly)
{
    ScreenBuilder a;
    a.widget(1, 1, 2, "before");
    WIDGET_REC *w = a.widget(2, 1, 2, "w", 2);
    a.widget(5, 1, 2, "after");
    told().clear();
    model().cells.field_timer_stop = [](SCREEN_REC *s, int field) {
        told().push_back(std::to_string(s->screen_id) + ":" + std::to_string(field));
    };
    int id = a.screen()->screen_id;
    widget_destroy(w);
    // The widget owns fields 2 and 3, with "before" at 1 and "after" at 4. The timers are stopped
    // from the last field to the first.
    EXPECT_EQ(told(), (std::vector<std::string>{std::to_string(id) + ":3", std::to_string(id) + ":2"}));
    EXPECT_EQ(a.screen()->field_count, 2);
}

TEST_F(Runtime, CopyOnItsOwnScreenAsksToJoinTheSourcesGrid)
{
    ScreenBuilder a, b;
    WIDGET_REC *src = a.widget(2, 1, 4, "col", 3, 1, 0);
    // Static, because the hook takes no captures and needs to know the source widget.
    static WIDGET_REC *source;
    source = src;
    told().clear();
    model().cells.grid_copy_join = [](WIDGET_REC *copy, WIDGET_REC *from) {
        told().push_back(from == source && copy != source ? "join" : "wrong");
    };
    ASSERT_NE(widget_clone(a.screen(), src), nullptr);
    EXPECT_EQ(told(), std::vector<std::string>{"join"});
    ASSERT_NE(widget_clone(b.screen(), src), nullptr);
    EXPECT_EQ(told(), std::vector<std::string>{"join"}) << "a copy on another screen keeps out of the grid";
}

TEST_F(Runtime, NewWidgetIsOneBlankCellAtTheCorner)
{
    ScreenBuilder a;
    // Recording starts before the widget is made, as its notices are sent during widget_new.
    record_hooks();
    WIDGET_REC *w = widget_new(a.screen());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->elem_count, 1);
    EXPECT_EQ(w->elem_length, 1);
    EXPECT_EQ(w->elements[0].row, 0);
    EXPECT_EQ(w->elements[0].attribute, 7u);
    EXPECT_STREQ(w->elements[0].text, " ");
    EXPECT_EQ(a.screen()->field_count, 1);
    ASSERT_FALSE(notices().empty());
    // Only the last notice is compared, so others may come before it.
    EXPECT_EQ(notices().back(), "ws 3328 0");
}

TEST_F(Runtime, ObjectFindAsksEveryKindInOrder)
{
    ScreenBuilder a;
    WIDGET_REC *w = a.widget(1, 1, 2, "w");
    a.group("g", {w});
    REGION_REC *r = a.region(5, 1, "Hello");
    a.edit(r, NAMED, "label");
    BOX_REC *b = a.box(6, 1, 8, 10);
    a.edit(b, NAMED, "frame");
    SCREEN_REC *s = a.screen();
    EXPECT_EQ(screen_object_find("w", s), w);
    EXPECT_EQ(obj_kind(screen_object_find("g", s)), OBJ_GROUP);
    EXPECT_EQ(screen_object_find("label", s), r);
    EXPECT_EQ(screen_object_find("frame", s), b);
    // An empty name finds no object.
    EXPECT_EQ(screen_object_find("", s), nullptr);
    EXPECT_EQ(screen_object_exists("nothing", s), 0);
}
} // namespace

namespace {
// Carries the watcher's own node to its callback, which needs it to remove itself. The node is
// known only once obj_watch_add has returned, so it is filled in afterwards.
struct SelfRemover {
    WATCH_NODE *node = nullptr;
    int calls = 0;
};

TEST_F(Runtime, WatcherRemovingItselfIsFreedOnce)
{
    ScreenBuilder a;
    REGION_REC *r = a.region(2, 2, "text");
    SelfRemover first, second;
    auto remove_self = [](const WATCH_EVENT *, void *data) {
        auto *me = static_cast<SelfRemover *>(data);
        ++me->calls;
        // The node is removed while its own notification is running. The walk over the watchers
        // must still reach the next one and must not free this node a second time.
        obj_watch_remove(me->node);
    };
    first.node = obj_watch_add(r, remove_self, &first);
    second.node = obj_watch_add(r, remove_self, &second);
    ASSERT_NE(first.node, nullptr);
    ASSERT_NE(second.node, nullptr);
    // Freeing the region tells both watchers, although each takes itself off the list during its
    // call.
    region_free(r);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(a.screen()->regions, nullptr);
}
} // namespace
