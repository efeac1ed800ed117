/* Synchronised-scrolling groups: ring order, settings and their capacity
   checks, membership, copies, the temporary grouping and the screen-file
   records 35, 17 and 18. */
#include <string>
#include <vector>

#include "alloc_watch.h"
#include "data_fixture.h"
#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "screen_builder.h"

namespace {
using Bytes = std::vector<unsigned char>;

class SyncGroups : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    void TearDown() override
    {
        // The tests get these screens from read() and never free them. They go before the base
        // class takes down what it set up.
        for (SCREEN_REC *s : read_)
            screen_free(s);
        DataTest::TearDown();
    }
    // Gives the widget its array data and starts its scrolling storage before it joins a group.
    // Flags and increment are narrowed to eight bits. Tests that skip this leave the array data to
    // be made when the widget joins.
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum, int flags = 0, int increment = 1)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, static_cast<uint8_t>(flags), static_cast<uint8_t>(increment));
        EXPECT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
    /* First field numbers of the group's ring, from its first array. */
    static std::vector<int> ring_of(SYNC_REC *g)
    {
        std::vector<int> out;
        ARRAY_INFO *first = g->first_array;
        // Stops on a null link, on coming back to the first array, or after 50 entries, so a
        // broken ring fails the comparison instead of looping for ever.
        for (ARRAY_INFO *a = first; a && out.size() < 50;) {
            out.push_back(array_first_elem(a)->field_no);
            EXPECT_EQ(a->sync_group, g);
            a = a->ring_next;
            if (a == first)
                break;
        }
        return out;
    }
    // Names come in list order from the head, which is newest first for groups made one after
    // another. A group without a name gives an empty string.
    static std::vector<std::string> group_names(SCREEN_REC *s)
    {
        std::vector<std::string> out;
        for (SYNC_REC *g = screen_sync_groups(s); g; g = g->next)
            out.push_back(obj_name(g) ? obj_name(g) : "");
        return out;
    }
    // Remembers each screen that was read so that TearDown can free it. A failed read gives null
    // and is not remembered; the reason is left in the result if the caller asked for it.
    SCREEN_REC *read(const Bytes &bytes, int *result = nullptr)
    {
        SCREEN_REC *s = screen_from_bytes(bytes, result);
        if (s)
            read_.push_back(s);
        return s;
    }
    std::vector<SCREEN_REC *> read_;
};

/* Three 3-element arrays whose first field numbers are 5, 10 and 20, with
   single-element fields between them. */
struct ThreeArrays {
    ScreenBuilder sb;
    WIDGET_REC *a5, *a10, *a20;
    // Fields are numbered in the order they are added, one for each element. Four single fields
    // take 1 to 4, a5 takes 5 to 7, two more take 8 and 9, a10 takes 10 to 12, seven more take 13
    // to 19, and a20 starts at 20.
    ThreeArrays()
    {
        for (int i = 0; i < 4; ++i)
            sb.widget(0, i * 5, 3);
        a5 = sb.widget(2, 0, 4, "a5", 3);
        for (int i = 0; i < 2; ++i)
            sb.widget(0, 20 + i * 5, 3);
        a10 = sb.widget(2, 10, 4, "a10", 3);
        for (int i = 0; i < 7; ++i)
            sb.widget(1, i * 5, 3);
        a20 = sb.widget(2, 20, 4, "a20", 3);
    }
};

TEST_F(SyncGroups, MembersJoinTheRingInFieldNumberOrder)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    ASSERT_EQ(widget_fldno(t.a5), 5);
    ASSERT_EQ(widget_fldno(t.a10), 10);
    ASSERT_EQ(widget_fldno(t.a20), 20);
    SYNC_REC *g = sync_group_new_named(s, "table");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(sync_group_find("table", s), g);
    EXPECT_EQ(sync_group_find("other", s), nullptr);
    // Joined out of order, 10 before 5 before 20, so a ring that merely appended would not pass.
    for (WIDGET_REC *w : {t.a10, t.a5, t.a20})
        ASSERT_EQ(sync_group_add_array(g, w), 0);
    EXPECT_EQ(ring_of(g), (std::vector<int>{5, 10, 20}));
    /* the first member's settings became the group's */
    EXPECT_EQ(g->rows, 3);
    EXPECT_EQ(g->maximum, 3);
    EXPECT_EQ(g->increment, 2);

    sync_group_remove_array(t.a5);
    EXPECT_EQ(ring_of(g), (std::vector<int>{10, 20}));
    // An array that leaves keeps its array data and becomes a ring of one, linked to itself, so it
    // can join again below.
    ARRAY_INFO *alone = widget_array(t.a5);
    EXPECT_EQ(alone->ring_next, alone);
    EXPECT_EQ(alone->sync_group, nullptr);
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    EXPECT_EQ(ring_of(g), (std::vector<int>{5, 10, 20}));
}

TEST_F(SyncGroups, RefusedWidgetTypesStayOut)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 4, "combo", 3);
    model().current_screen = sb.screen();
    SYNC_REC *g = sync_group_alloc(sb.screen());
    for (int type : {8, 10, 11, 12}) {
        w->widget_type = static_cast<uint8_t>(type);
        EXPECT_EQ(sync_group_add_array(g, w), SYNC_REFUSED) << type;
    }
    // The refusal comes before any array data is made for the widget, so a refused widget is left
    // without it.
    EXPECT_EQ(w->array_info, nullptr);
    EXPECT_EQ(g->first_array, nullptr);
}

TEST_F(SyncGroups, RowSettingsKeepTheIncrementInsideTheRows)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 4, "col", 4);
    model().current_screen = sb.screen();
    SYNC_REC *empty = sync_group_alloc(sb.screen());
    // A group without members accepts an increment of 6. Setting 4 rows then cuts it to 3, one
    // less than the rows, and brings the maximum up to 4.
    ASSERT_EQ(sync_group_set(empty, SYNC_SET_INCREMENT, 6), 0);
    ASSERT_EQ(sync_group_set(empty, SYNC_SET_ROWS, 4), 0);
    EXPECT_EQ(empty->increment, 3);
    EXPECT_EQ(empty->maximum, 4);
    ASSERT_EQ(sync_group_set(empty, SYNC_SET_INCREMENT, 6), 0);
    ASSERT_EQ(sync_group_set(empty, SYNC_SET_ROWS, 1), 0);
    // One less than the rows would be 0 here, but the increment never falls below 1.
    EXPECT_EQ(empty->increment, 1);

    /* a member sees the settings */
    SYNC_REC *g = sync_group_alloc(sb.screen());
    make_array(w, 40, 0, 1);
    ASSERT_EQ(sync_group_add_array(g, w), 0);
    ASSERT_EQ(sync_group_set(g, SYNC_SET_INCREMENT, 6), 0);
    ASSERT_EQ(sync_group_set(g, SYNC_SET_ROWS, 4), 0);
    EXPECT_EQ(g->increment, 3);
    EXPECT_EQ(widget_array(w)->scroll_increment, 3);
    ASSERT_EQ(sync_group_set(g, SYNC_SET_CIRCULAR, 1), 0);
    EXPECT_TRUE(widget_array(w)->flags & AF_CIRCULAR);
    EXPECT_EQ(g->flags & SYNC_FLAG_CIRCULAR, SYNC_FLAG_CIRCULAR);
    EXPECT_EQ(ring_of(g), std::vector<int>{1});

    /* refused settings change nothing */
    EXPECT_EQ(sync_group_set(g, SYNC_SET_MAXIMUM, 3), SYNC_REFUSED);
    EXPECT_EQ(sync_group_set(g, SYNC_SET_INCREMENT, 0), SYNC_REFUSED);
    EXPECT_EQ(sync_group_set(g, 9, 1), SYNC_REFUSED);
    EXPECT_EQ(g->maximum, 40);
    EXPECT_EQ(g->increment, 3);
    /* fewer rows: the member is resized and stays in the ring */
    EXPECT_EQ(sync_group_set(g, SYNC_SET_ROWS, 2), 0);
    EXPECT_EQ(ring_of(g), std::vector<int>{1});
    EXPECT_EQ(g->rows, 2);
    // The new row count reaches the widget itself, whose element count drops from 4 to 2.
    EXPECT_EQ(w->elem_count, 2);
}

TEST_F(SyncGroups, MaximumOfAMemberIsTheGroups)
{
    ThreeArrays t;
    model().current_screen = t.sb.screen();
    make_array(t.a5, 20);
    make_array(t.a10, 20);
    SYNC_REC *g = sync_group_alloc(t.sb.screen());
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    ASSERT_EQ(sync_group_add_array(g, t.a10), 0);
    // The call names only field 10, yet the new maximum goes to the group and from there to both
    // members, so the arrays in a ring cannot differ in it.
    EXPECT_EQ(sm_sc_max(10, 50), 50);
    EXPECT_EQ(g->maximum, 50);
    EXPECT_EQ(widget_array(t.a5)->maximum, 50);
    EXPECT_EQ(widget_array(t.a10)->maximum, 50);
    EXPECT_EQ(ring_of(g), (std::vector<int>{5, 10}));
    /* the maximum is raised to the held count first; below the rows the
       group refuses */
    EXPECT_EQ(sm_sc_max(5, 2), static_cast<int>(widget_array(t.a5)->held_count));
    EXPECT_EQ(sync_group_set(g, SYNC_SET_MAXIMUM, 2), SYNC_REFUSED);
    EXPECT_EQ(g->maximum, 3);
}

TEST_F(SyncGroups, ANewMemberTakesTheGroupsCountAndWindow)
{
    ThreeArrays t;
    model().current_screen = t.sb.screen();
    ARRAY_INFO *i5 = make_array(t.a5, 30);
    make_array(t.a10, 10);
    SYNC_REC *g = sync_group_alloc(t.sb.screen());
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    // The count and scroll position are set before a10 joins, so it has to catch up with a group
    // already scrolled to occurrence 9 of 12. Its own maximum of 10 could not hold 12 occurrences,
    // so it must take the group's 30 as well.
    ASSERT_EQ(sync_arrays_set_count(i5, 12), 0);
    ASSERT_EQ(sm_ascroll(5, 9), 9);
    ASSERT_EQ(sync_group_add_array(g, t.a10), 0);
    ARRAY_INFO *i10 = widget_array(t.a10);
    EXPECT_EQ(i10->maximum, 30);
    EXPECT_EQ(i10->held_count, 12u);
    EXPECT_EQ(i10->first_shown, 9);
    /* scrolling one now moves both */
    ASSERT_EQ(sm_ascroll(10, 1), 1);
    EXPECT_EQ(i5->first_shown, 1);
}

TEST_F(SyncGroups, ACapacityTooSmallForTheRowsIsRefused)
{
    ScreenBuilder sb;
    WIDGET_REC *low = sb.widget(21, 0, 4, "low", 3);
    WIDGET_REC *high = sb.widget(2, 10, 4, "high", 3);
    model().current_screen = sb.screen();
    SYNC_REC *g = sync_group_alloc(sb.screen());
    ASSERT_EQ(sync_group_set(g, SYNC_SET_ROWS, 5), 0);
    EXPECT_EQ(widget_row_capacity(low), 3);
    EXPECT_EQ(sync_group_add_array(g, low), SYNC_NO_ROOM);
    EXPECT_EQ(g->first_array, nullptr);
    // The widget has array data by now, but it must not point at a group whose ring it never
    // entered.
    EXPECT_EQ(widget_array(low)->sync_group, nullptr);

    /* a widget with room is resized to the group's rows */
    EXPECT_EQ(sync_group_add_array(g, high), 0);
    EXPECT_EQ(high->elem_count, 5);
    EXPECT_EQ(widget_array(high)->sync_group, g);
    sync_group_remove_array(high);
    EXPECT_EQ(g->first_array, nullptr);

    /* with a window system the capacity reaches line 256 */
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    EXPECT_EQ(widget_row_capacity(low), 256 - 21);
    SYNC_REC *g2 = sync_group_alloc(sb.screen());
    ASSERT_EQ(sync_group_add_array(g2, low), 0);
    // The smallest capacity is taken over the members, here only low. The first group lost its
    // last member above, so it has none to measure and answers -1.
    EXPECT_EQ(sync_group_min_capacity(g2), 235);
    EXPECT_EQ(sync_group_min_capacity(g), -1);

    /* a window from line 0 has room for 256 rows, but a widget holds at
       most 255 elements: the resize is refused and the widget kept */
    WIDGET_REC *top = sb.widget(0, 20, 4, "top", 3);
    SYNC_REC *tall = sync_group_alloc(sb.screen());
    ASSERT_EQ(sync_group_set(tall, SYNC_SET_ROWS, 256), 0);
    EXPECT_EQ(widget_row_capacity(top), 256);
    // The capacity check passes with 256 rows, so the answer is a refusal from the resize and not
    // SYNC_NO_ROOM. The widget keeps its 3 elements.
    EXPECT_EQ(sync_group_add_array(tall, top), SYNC_REFUSED);
    EXPECT_EQ(top->elem_count, 3);
    EXPECT_EQ(tall->first_array, nullptr);
}

TEST_F(SyncGroups, LeavingTheGroupTellsTheWindowSystem)
{
    record_hooks();
    ThreeArrays t;
    model().current_screen = t.sb.screen();
    SYNC_REC *g = sync_group_alloc(t.sb.screen());
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    ASSERT_EQ(sync_group_add_array(g, t.a10), 0);
    // Drops what joining reported, so that only the notice from leaving is compared.
    notices().clear();
    sync_group_remove_array(t.a5);
    EXPECT_EQ(notices(), std::vector<std::string>{"ws 3336 0"});
    // The array that left was the group's first, so the group must now start its ring at the next
    // one.
    EXPECT_EQ(array_first_elem(g->first_array)->field_no, 10);
}

TEST_F(SyncGroups, FreeingTheLastGroupRemovesTheScreensList)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    SYNC_REC *a = sync_group_new_named(s, "first");
    SYNC_REC *b = sync_group_new_named(s, "second");
    ASSERT_EQ(sync_group_add_array(a, t.a5), 0);
    ASSERT_EQ(sync_group_add_array(a, t.a10), 0);
    EXPECT_EQ(group_names(s), (std::vector<std::string>{"second", "first"}));
    // Freeing a group that still has members lets them go first: each ends with no group and
    // linked only to itself, so none keeps a pointer to freed memory.
    sync_group_free(a);
    EXPECT_EQ(widget_array(t.a5)->sync_group, nullptr);
    EXPECT_EQ(widget_array(t.a10)->ring_next, widget_array(t.a10));
    EXPECT_EQ(group_names(s), std::vector<std::string>{"second"});
    sync_group_free(b);
    // The list lives in an extension block of the screen, which goes with the last group instead
    // of staying empty.
    EXPECT_EQ(ext_block_find(s->h.extensions, EXT_SYNC_LIST), nullptr);
}

TEST_F(SyncGroups, UniqueNamesSkipEveryNamedObject)
{
    ScreenBuilder sb;
    sb.widget(2, 0, 4, "sync1");
    SCREEN_REC *s = sb.screen();
    // One name is held by a widget and the other by a group, so the search for a free name has to
    // look at both kinds and arrives at "sync3".
    sync_group_new_named(s, "sync2");
    SYNC_REC *g = sync_group_new_unique(s);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(obj_name(g), "sync3");
}

TEST_F(SyncGroups, CopiesReuseAMatchingGroupOrMakeANewOne)
{
    ThreeArrays from;
    SYNC_REC *o = sync_group_new_named(from.sb.screen(), "table");
    ASSERT_EQ(sync_group_add_array(o, from.a5), 0);

    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 4, "col", 3);
    WIDGET_REC *named = sb.widget(8, 0, 4, "busy", 3);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    /* none there: a new group with the other's name */
    SYNC_REC *fresh = sync_group_copy(s, o);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(obj_name(fresh), "table");
    ASSERT_EQ(sync_group_add_array(fresh, w), 0);
    /* the same name and settings: that group */
    EXPECT_EQ(sync_group_copy(s, o), fresh);
    /* the same name with other settings: a new group with a unique name */
    ASSERT_EQ(sync_group_set(fresh, SYNC_SET_INCREMENT, 1), 0);
    SYNC_REC *other = sync_group_copy(s, o);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, fresh);
    EXPECT_STREQ(obj_name(other), "sync1");
    /* another object has the name: none */
    (void)named;
    SYNC_REC *busy = sync_group_new_named(from.sb.screen(), "busy");
    // Here "busy" belongs to a widget on the target screen. Unlike the clash between two groups
    // above, this gives no group at all, not even one with a unique name.
    EXPECT_EQ(sync_group_copy(s, busy), nullptr);
    EXPECT_TRUE(sync_group_same_settings(fresh, fresh));
    EXPECT_FALSE(sync_group_same_settings(fresh, o));
}

TEST_F(SyncGroups, TemporaryGroupingRefusesAnotherElementCount)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(2, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(2, 10, 4, "b", 4);
    WIDGET_REC *c = sb.widget(2, 20, 4, "c", 3);
    SCREEN_REC *s = sb.screen();
    model().current_screen = s;
    ASSERT_EQ(sync_pending_add(a), 0);
    // The first widget sets the terms for the collection: b has 4 elements against its 3. Below, c
    // has the right count but is refused while its circular flag differs from a.
    EXPECT_EQ(sync_pending_add(b), SYNC_NO_ROOM);
    make_array(c, 3, AF_CIRCULAR);
    EXPECT_EQ(sync_pending_add(c), SYNC_NO_ROOM);
    widget_array(c)->flags = 0;
    ASSERT_EQ(sync_pending_add(c), 0);
    // An argument of 0 turns the collection into a group; 1 throws it away.
    ASSERT_EQ(sync_pending_finish(0), 0);
    SYNC_REC *g = screen_sync_groups(s);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(obj_name(g), "sync1");
    // Fields 1 to 3 are a, 4 to 7 are b and 8 to 10 are c, so the ring without b starts at 1 and
    // 8.
    EXPECT_EQ(ring_of(g), (std::vector<int>{1, 8}));
    EXPECT_EQ(widget_array(b), nullptr);

    /* a discarded collection makes nothing */
    ScreenBuilder sb2;
    WIDGET_REC *d = sb2.widget(2, 0, 4, "d", 3);
    ASSERT_EQ(sync_pending_add(d), 0);
    ASSERT_EQ(sync_pending_finish(1), 0);
    EXPECT_EQ(screen_sync_groups(sb2.screen()), nullptr);
    // The collection was emptied by the discard, so finishing again succeeds and still makes no
    // group.
    EXPECT_EQ(sync_pending_finish(0), 0);
    EXPECT_EQ(screen_sync_groups(sb2.screen()), nullptr);
}

TEST_F(SyncGroups, TemporaryGroupingJoinsAnExistingGroup)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    SYNC_REC *g = sync_group_new_named(s, "kept");
    ASSERT_EQ(sync_group_add_array(g, t.a10), 0);
    ASSERT_EQ(sync_pending_add(t.a5), 0);
    // Only this widget already has a group, and it comes second in the collection. The others must
    // join that group whether they were added before or after it.
    ASSERT_EQ(sync_pending_add(t.a10), 0);
    ASSERT_EQ(sync_pending_add(t.a20), 0);
    ASSERT_EQ(sync_pending_finish(0), 0);
    EXPECT_EQ(group_names(s), std::vector<std::string>{"kept"});
    EXPECT_EQ(ring_of(g), (std::vector<int>{5, 10, 20}));
}

/* Records of a type in a written screen file. */
struct RecordAt {
    size_t at = 0;
    size_t length = 0;
};
// Walks the records from byte 12 on. A record starts with its type, and its length stands in bytes
// 2 and 3, high byte first, counting the head too. The walk ends at type 255 or at a length of 0,
// which would otherwise never advance.
std::vector<RecordAt> records_of(const Bytes &file, int type)
{
    std::vector<RecordAt> out;
    size_t at = 12;
    while (at + 6 <= file.size()) {
        size_t length = (file[at + 2] << 8) | file[at + 3];
        if (file[at] == type)
            out.push_back({at, length});
        if (file[at] == 255 || length == 0)
            break;
        at += length;
    }
    return out;
}

TEST_F(SyncGroups, GroupsRoundTripThroughRecord35)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    make_array(t.a5, 30, 0, 2);
    make_array(t.a10, 30, 0, 2);
    make_array(t.a20, 30, 0, 2);
    SYNC_REC *g = sync_group_new_named(s, "orders");
    // Field 20 joins before field 5, so the order of the ring read back comes from the field
    // numbers and not from the order of joining.
    ASSERT_EQ(sync_group_add_array(g, t.a20), 0);
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    SYNC_REC *lone = sync_group_new_named(s, "lines");
    ASSERT_EQ(sync_group_add_array(lone, t.a10), 0);
    sync_group_new_named(s, "empty");

    Bytes file = screen_file_bytes(s);
    ASSERT_EQ(records_of(file, 35).size(), 1u);
    SCREEN_REC *r = read(file);
    ASSERT_NE(r, nullptr);
    /* groups come back linked at the head, so in reverse; the empty one
       is written only on request */
    EXPECT_EQ(group_names(r), (std::vector<std::string>{"orders", "lines"}));
    EXPECT_EQ(ring_of(sync_group_find("orders", r)), (std::vector<int>{5, 20}));
    EXPECT_EQ(ring_of(sync_group_find("lines", r)), std::vector<int>{10});
    EXPECT_EQ(sync_group_find("orders", r)->maximum, 30);

    // The argument 2 asks for groups without members to be written too, so all three come back.
    Bytes all = screen_file_bytes(s, 2);
    SCREEN_REC *r2 = read(all);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(group_names(r2).size(), 3u);

    /* a group without an edit list gets a "sync_f" name */
    edit_list_set(&g->h.extensions, nullptr, 0);
    SCREEN_REC *r3 = read(screen_file_bytes(s));
    ASSERT_NE(r3, nullptr);
    EXPECT_EQ(group_names(r3), (std::vector<std::string>{"sync_f1", "lines"}));
}

TEST_F(SyncGroups, DamagedRecord35EntriesFailTheRead)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    SYNC_REC *g = sync_group_new_named(s, "g");
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    Bytes file = screen_file_bytes(s);
    // The undamaged file must read first; otherwise the failures below would prove nothing about
    // the damage.
    ASSERT_NE(read(file), nullptr);
    /* the entry: length 2+2+2+2+len(edits), count 1, field 5, edits length */
    struct Damage {
        const char *name;
        // Each offset points at a two-byte number, high byte first: the entry length at 6, the
        // member count at 8, the first member's field number at 10 and the edit list's length at
        // 12.
        size_t offset; /* from the record start */
        unsigned char high, low;
    };
    const Damage damages[] = {
        {"entry longer than the record", 6, 0x40, 0x00},
        {"entry shorter than its head", 6, 0x00, 0x04},
        {"negative member count", 8, 0xFF, 0xFF},
        {"members beyond the entry", 8, 0x00, 0x09},
        {"edit list beyond the entry", 12, 0x00, 0x70},
        {"member names no array's first field", 10, 0x00, 0x06},
    };
    for (const Damage &d : damages) {
        // Each case damages its own copy. Only two bytes are overwritten, so the file keeps its
        // size and the record its own length. Field 6 in the last case does exist, but as the
        // second element of a5.
        Bytes bad = file;
        std::vector<RecordAt> at = records_of(bad, 35);
        ASSERT_EQ(at.size(), 1u) << d.name;
        bad[at[0].at + d.offset] = d.high;
        bad[at[0].at + d.offset + 1] = d.low;
        int result = 0;
        EXPECT_EQ(read(bad, &result), nullptr) << d.name;
        EXPECT_NE(result, 0) << d.name;
    }
}

/* Record 35 in the long form claiming 64 MB the file does not hold (the
 * fault the fuzz targets found in the array records): refused as damaged
 * before that much is allocated. */
TEST_F(SyncGroups, Record35LongerThanTheFileIsRefusedBeforeItIsAllocated)
{
    ThreeArrays t;
    SCREEN_REC *s = t.sb.screen();
    model().current_screen = s;
    SYNC_REC *g = sync_group_new_named(s, "g");
    ASSERT_EQ(sync_group_add_array(g, t.a5), 0);
    Bytes file = screen_file_bytes(s);
    std::vector<RecordAt> at = records_of(file, 35);
    ASSERT_EQ(at.size(), 1u);
    const uint32_t claimed = 64u << 20;
    // The long form has 0 in the short length and the real length in the four bytes from 6 on,
    // high byte first; 64 MB gives 4, 0, 0, 0. The two bytes at 4 are taken over from the old
    // head.
    Bytes head = {35, 0, 0, 0, file[at[0].at + 4], file[at[0].at + 5],
                  static_cast<unsigned char>(claimed >> 24), static_cast<unsigned char>(claimed >> 16),
                  static_cast<unsigned char>(claimed >> 8), static_cast<unsigned char>(claimed), 0, 0};
    Bytes bad(file.begin(), file.begin() + static_cast<long>(at[0].at));
    bad.insert(bad.end(), head.begin(), head.end());
    // Leaves out the old six-byte head, so the entries and all later records follow the new head
    // unchanged.
    bad.insert(bad.end(), file.begin() + static_cast<long>(at[0].at + 6), file.end());
    int result = 0;
    size_t largest = 0;
    {
        // The watch lives only as long as the read, so building the test bytes is not measured.
        // Its result is copied out before it ends.
        AllocWatch watch;
        EXPECT_EQ(read(bad, &result), nullptr);
        largest = watch.largest();
    }
    EXPECT_NE(result, 0);
    // Without the watch the size cannot be checked, but the refusal above is tested either way.
    if (AllocWatch::available()) {
        EXPECT_LT(largest, size_t{1} << 20);
    }
}

/* A file whose record 35 is replaced by an older record of the type with
   the given items of field numbers. */
Bytes with_old_record(const Bytes &file, int type, int count, const std::vector<int> &numbers)
{
    Bytes out = file;
    for (RecordAt r : records_of(out, 35))
        out.erase(out.begin() + static_cast<long>(r.at), out.begin() + static_cast<long>(r.at + r.length));
    // The head has six bytes: type, a zero, two for the length and two for the item count. The
    // length is filled in once the numbers are added; seven numbers give 6 + 14 = 20.
    Bytes rec = {static_cast<unsigned char>(type), 0, 0, 0, 0, static_cast<unsigned char>(count)};
    for (int n : numbers) {
        rec.push_back(static_cast<unsigned char>(n >> 8));
        rec.push_back(static_cast<unsigned char>(n));
    }
    rec[2] = static_cast<unsigned char>(rec.size() >> 8);
    rec[3] = static_cast<unsigned char>(rec.size());
    // Goes in before the last six bytes, which close the file, because reading stops at the
    // closing record.
    out.insert(out.end() - 6, rec.begin(), rec.end());
    return out;
}

TEST_F(SyncGroups, OlderRecordsMakeGroupsThatRoundTrip)
{
    ScreenBuilder sb;
    sb.widget(0, 0, 3);
    sb.widget(0, 5, 3);
    sb.widget(0, 10, 3);
    WIDGET_REC *a4 = sb.widget(2, 0, 4, "a4", 3);
    WIDGET_REC *a7 = sb.widget(2, 10, 4, "a7", 2);
    WIDGET_REC *a9 = sb.widget(2, 20, 4, "a9", 3);
    WIDGET_REC *a12 = sb.widget(2, 30, 4, "a12", 3);
    WIDGET_REC *a15 = sb.widget(2, 40, 4, "a15", 3);
    ASSERT_EQ(widget_fldno(a4), 4);
    ASSERT_EQ(widget_fldno(a7), 7);
    ASSERT_EQ(widget_fldno(a9), 9);
    ASSERT_EQ(widget_fldno(a12), 12);
    ASSERT_EQ(widget_fldno(a15), 15);
    Bytes file = screen_file_bytes(sb.screen());

    for (int type : {17, 18}) {
        /* 4, 7, 9, 4 is one group; 7 has two elements and is left out */
        SCREEN_REC *r = read(with_old_record(file, type, 2, {4, 7, 9, 4, 12, 15, 12}));
        ASSERT_NE(r, nullptr) << type;
        // Groups without names in the old records get unique ones in reading order. Each is linked
        // at the head, so the second comes first.
        EXPECT_EQ(group_names(r), (std::vector<std::string>{"sync2", "sync1"}));
        EXPECT_EQ(ring_of(sync_group_find("sync1", r)), (std::vector<int>{4, 9}));
        EXPECT_EQ(ring_of(sync_group_find("sync2", r)), (std::vector<int>{12, 15}));
        // Fields are indexed from 0, so index 6 is field 7, the array left out. It gets no array
        // data.
        EXPECT_EQ(widget_array(r->fields[6]->widget), nullptr);
        /* written back as record 35 and read again */
        SCREEN_REC *again = read(screen_file_bytes(r));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(ring_of(sync_group_find("sync1", again)), (std::vector<int>{4, 9}));
        EXPECT_EQ(ring_of(sync_group_find("sync2", again)), (std::vector<int>{12, 15}));
    }
    /* a group that never comes back to its first number fails the read */
    int result = 0;
    EXPECT_EQ(read(with_old_record(file, 17, 1, {4, 9}), &result), nullptr);
    EXPECT_NE(result, 0);
}
} // namespace
