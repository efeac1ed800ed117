/* Objects deleted and copied by id: the kinds a target takes, the fit
   inside its rectangle, and ids that go with their objects. */
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/model/watchers.h"
#include "props_fixture.h"

namespace {
using ObjOps = PropsTest;

TEST_F(ObjOps, DeletingAScreenOrAnUnknownIdAnswersObjid)
{
    // The id is valid, but a screen cannot be deleted this way; it is answered like an unknown id
    // and stays current.
    EXPECT_EQ(sm_obj_delete_id(screen_id()), PR_E_OBJID);
    EXPECT_EQ(model().current_screen, builder->screen());
    EXPECT_EQ(sm_obj_delete_id(987654), PR_E_OBJID);
    // Deleting by text fails with a different code, because here it is the name that does not
    // resolve, not an id.
    EXPECT_EQ(sm_obj_delete("nosuchthing"), PR_E_OBJECT);
}

TEST_F(ObjOps, DeletedWidgetLeavesTheFieldsAndItsIdGoes)
{
    builder->widget(1, 1, 4, "a");
    WIDGET_REC *b = builder->widget(2, 1, 4, "b");
    WIDGET_REC *c = builder->widget(3, 1, 4, "c");
    int id = id_of(b);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_obj_delete_id(id), 0);
    SCREEN_REC *s = builder->screen();
    ASSERT_EQ(s->field_count, 2);
    // Field numbers close up after a delete: c was field 3 and becomes 2. Code that keeps field
    // numbers across a delete has to fetch them again.
    EXPECT_EQ(c->elements[0].field_no, 2);
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_API, id), nullptr);
    // The pointer b is dead now, so only the number is used. A repeated delete is refused and does
    // not hit one of the remaining widgets.
    EXPECT_EQ(sm_obj_delete_id(id), PR_E_OBJID);
}

TEST_F(ObjOps, DeletingByTextReachesRegionsAndBoxes)
{
    REGION_REC *r = builder->region(4, 2, "Total");
    // The third argument of region() is its text, "Total"; the name that sm_obj_delete looks for
    // is set separately through the edit.
    builder->edit(r, NAMED, "label");
    BOX_REC *b = builder->box(6, 1, 9, 20);
    builder->edit(b, NAMED, "frame");
    EXPECT_EQ(sm_obj_delete("label"), 0);
    // The region was the only one, so a null list head shows that it was unlinked from the screen
    // as well as found.
    EXPECT_EQ(builder->screen()->regions, nullptr);
    EXPECT_EQ(sm_obj_delete("frame"), 0);
    EXPECT_EQ(builder->screen()->boxes, nullptr);
}

TEST_F(ObjOps, CopyEndingPastTheScreenIsMovedInOrRefused)
{
    ScreenBuilder other(24, 80);
    // The second screen gets an id of its own, as a copy names both its target and its source by
    // id.
    int target = sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, other.screen());
    WIDGET_REC *narrow = builder->widget(2, 78, 5, "narrow");
    int id = sm_obj_copy_id(target, id_of(narrow));
    ASSERT_GT(id, 0);
    auto *copy = static_cast<WIDGET_REC *>(sm_prop_objid_object(PROP_SPACE_API, id));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->h.owner, other.screen());
    // Five columns starting at 78 would end past column 79, the last of 80. The copy is shifted
    // left just far enough, to 80 - 5 = 75, and its row stays 2.
    EXPECT_EQ(copy->elements[0].column, 75);
    EXPECT_EQ(copy->elements[0].row, 2);
    // The name can stay because no object on the target screen has it yet; a copy onto the
    // source's own screen loses it.
    EXPECT_STREQ(obj_name(copy), "narrow");
    EXPECT_EQ(other.screen()->field_count, 1);

    WIDGET_REC *wide = builder->widget(4, 0, 90, "wide");
    // Ninety columns do not fit into 80 even from column 0, so moving cannot help. The count below
    // is still 1: the refusal leaves nothing behind on the target.
    EXPECT_EQ(sm_obj_copy_id(target, id_of(wide)), PR_E_TOO_BIG);
    EXPECT_EQ(other.screen()->field_count, 1);
}

TEST_F(ObjOps, CopyOntoItsOwnScreenGetsNoNameAndNewNumbers)
{
    WIDGET_REC *w = builder->widget(5, 10, 6, "qty");
    // Placed above the source, so that "qty" is not the first field when the numbers are rebuilt.
    builder->widget(1, 1, 3, "first");
    int id = sm_obj_copy_id(screen_id(), id_of(w));
    ASSERT_GT(id, 0);
    auto *copy = static_cast<WIDGET_REC *>(sm_prop_objid_object(PROP_SPACE_API, id));
    // Two objects on one screen would otherwise share "qty", and a lookup by name could not tell
    // them apart.
    EXPECT_EQ(obj_name(copy), nullptr);
    EXPECT_EQ(builder->screen()->field_count, 3);
    /* rebuilt in position order: the copy sits where the source does */
    EXPECT_EQ(copy->elements[0].row, 5);
}

TEST_F(ObjOps, TargetsRefuseKindsTheyCannotHold)
{
    WIDGET_REC *card = builder->widget(1, 1, 5, "card");
    // Only the type is set; the widget is not attached to a box, so it is a card without a form.
    // The last check in this test depends on that.
    card->widget_type = WT_CONTAINER;
    WIDGET_REC *member = builder->widget(3, 1, 5, "m");
    GROUP_REC *g = builder->group("grp", {member});
    // A screen takes neither a loose card, nor a field group, nor another screen. A plain widget
    // such as member takes no card either. All of these are type errors, while an unknown source
    // id is an id error.
    EXPECT_EQ(sm_obj_copy_id(screen_id(), id_of(card)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_copy_id(screen_id(), id_of(g)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_copy_id(screen_id(), screen_id()), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_copy_id(id_of(member), id_of(card)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_copy_id(screen_id(), 424242), PR_E_OBJID);
    /* a card without its card form takes nothing */
    EXPECT_EQ(sm_obj_copy_id(id_of(card), id_of(member)), PR_E_OBJID);
}

TEST_F(ObjOps, LayoutAreaTakesAFieldGroup)
{
    WIDGET_REC *member = builder->widget(3, 1, 5, "m");
    GROUP_REC *g = builder->group("grp", {member});
    ScreenBuilder other(24, 80);
    BOX_REC *area = other.box(2, 0, 2, 79);
    // This flag is what makes the box accept a group, which a screen itself refuses with
    // PR_E_OBJ_TYPE.
    area->box_flags = BX_LAYOUT;
    int id = sm_obj_copy_id(sm_prop_objid_of(PROP_SPACE_API, area), id_of(g));
    ASSERT_GT(id, 0);
    auto *copy = static_cast<GROUP_REC *>(sm_prop_objid_object(PROP_SPACE_API, id));
    EXPECT_EQ(obj_kind(copy), OBJ_GROUP);
    // The box is the target, but the owner of the copy is the screen the box stands on.
    EXPECT_EQ(copy->h.owner, other.screen());
    EXPECT_STREQ(obj_name(copy), "grp");
}

TEST_F(ObjOps, CopiedBoxOntoAScreenKeepsItsRectangle)
{
    BOX_REC *b = builder->box(3, 70, 6, 78);
    ScreenBuilder other(24, 80);
    int id = sm_obj_copy_id(sm_prop_objid_of(PROP_SPACE_API, other.screen()), id_of(b));
    ASSERT_GT(id, 0);
    auto *copy = static_cast<BOX_REC *>(sm_prop_objid_object(PROP_SPACE_API, id));
    // Rows 3 to 6 and columns 70 to 78 lie inside 24 by 80, so nothing is moved; only a copy that
    // sticks out gets shifted.
    EXPECT_EQ(copy->top, 3);
    EXPECT_EQ(copy->left, 70);
    EXPECT_EQ(copy->right, 78);
    EXPECT_EQ(other.screen()->boxes, copy);
}

TEST_F(ObjOps, WatchedObjectDeletedTellsItsWatcherOnce)
{
    WIDGET_REC *w = builder->widget(1, 1, 4, "w");
    static int calls;
    calls = 0;
    // The counter is static because the lambda cannot capture. The id taken in the next line adds
    // a second watcher to the widget, which must not lead to a second call of this one.
    obj_watch_add(w, [](const WATCH_EVENT *, void *) { ++calls; }, nullptr);
    EXPECT_EQ(sm_obj_delete_id(id_of(w)), 0);
    EXPECT_EQ(calls, 1);
}
} // namespace

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/nameindex.h"
#include "korv/model/syncgroups.h"

namespace {
class ObjSort : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
    }
    // Builds an array field and fills it from occurrence 1 on. The checks are EXPECT because the
    // ASSERT macros return without a value and so do not compile in a function that returns a
    // widget.
    WIDGET_REC *array(int row, int column, const char *name, std::initializer_list<const char *> values)
    {
        WIDGET_REC *w = builder->widget(row, column, 6, name, 3);
        w->widget_type = 2;
        ARRAY_INFO *info = array_info_attach(w, 10, 0, 1);
        EXPECT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), 0);
        int i = 1;
        for (const char *v : values)
            EXPECT_EQ(sm_o_putfield(widget_fldno(w), i++, v), 0);
        return w;
    }
    // Reads occurrences 1 to n into one comma-separated string, so that a whole order is compared
    // at once. The field is found by name on each call.
    std::string column(const char *name, int n)
    {
        std::string out;
        char buffer[256];
        int f = screen_widget_by_name(name, builder->screen())->elements[0].field_no;
        for (int i = 1; i <= n; ++i) {
            // Emptied before each read, so a read that stores nothing shows up as an empty item
            // and not as a repeat of the one before.
            buffer[0] = 0;
            sm_o_getfield(buffer, f, i);
            out += std::string(i > 1 ? "," : "") + buffer;
        }
        return out;
    }
};

enum { PR_SORT_ORDER_ID = 148, PR_SORT_FUNC_ID = 149, PR_INPUT_PROT_ID = 327, PR_ARROW_HIDDEN_ID = 145,
       PR_ARROW_DIR_ID = 146 };

TEST_F(ObjSort, TextsSortBothWays)
{
    WIDGET_REC *w = array(2, 1, "fruit", {"pear", "apple", "fig"});
    EXPECT_EQ(sm_obj_sort(id_of(w), SORT_ASCENDING), 0);
    EXPECT_EQ(column("fruit", 3), "apple,fig,pear");
    EXPECT_EQ(sm_obj_sort(id_of(w), SORT_DESCENDING), 0);
    EXPECT_EQ(column("fruit", 3), "pear,fig,apple");
}

TEST_F(ObjSort, SyncedRowsMoveWithTheirProtection)
{
    WIDGET_REC *a = array(2, 1, "name", {"carl", "anna", "bert"});
    // Each age belongs to the name in the same row: carl 30, anna 10, bert 20. If the rows stay
    // together, sorting by name must also put the ages in order.
    WIDGET_REC *b = array(2, 10, "age", {"30", "10", "20"});
    SYNC_REC *g = sync_group_new_named(builder->screen(), "rows");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    // Protects occurrence 1 only, which is carl's row. Sorting moves carl to row 3, so the
    // protection must be gone from 1 and found at 3.
    ASSERT_EQ(sm_prop_set_x_int(id_of(b), 1, PR_INPUT_PROT_ID, 1), 0);
    ASSERT_EQ(sm_prop_get_x_int(id_of(b), 1, PR_INPUT_PROT_ID), 1);
    // Only the name array is passed; the ages follow because both arrays are in the sync group.
    EXPECT_EQ(sm_obj_sort(id_of(a), SORT_ASCENDING), 0);
    EXPECT_EQ(column("name", 3), "anna,bert,carl");
    EXPECT_EQ(column("age", 3), "10,20,30");
    EXPECT_EQ(sm_prop_get_x_int(id_of(b), 1, PR_INPUT_PROT_ID), 0);
    EXPECT_EQ(sm_prop_get_x_int(id_of(b), 3, PR_INPUT_PROT_ID), 1);
}

TEST_F(ObjSort, DateWithoutFormatAndCustomWithoutFunctionAreRefused)
{
    WIDGET_REC *w = array(2, 1, "when", {"b", "a"});
    ASSERT_EQ(sm_prop_set_int(id_of(w), PR_SORT_ORDER_ID, 1), 0);
    EXPECT_EQ(sm_obj_sort(id_of(w), SORT_ASCENDING), PR_E_DATA_FORMAT);
    ASSERT_EQ(sm_prop_set_int(id_of(w), PR_SORT_ORDER_ID, 10), 0);
    EXPECT_EQ(sm_obj_sort(id_of(w), SORT_ASCENDING), PR_E_NO_SORT_FUNC);
    // Neither refused call has moved anything: an ascending sort would have left "a,b".
    EXPECT_EQ(column("when", 2), "b,a");
}

TEST_F(ObjSort, AutoSortTurnsTheArrowAndHidesTheOthers)
{
    WIDGET_REC *a = array(2, 1, "name", {"carl", "anna", "bert"});
    WIDGET_REC *b = array(2, 10, "age", {"30", "10", "20"});
    SYNC_REC *g = sync_group_new_named(builder->screen(), "rows");
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    ASSERT_EQ(sm_prop_set_int(id_of(a), PR_ARROW_HIDDEN_ID, 0), 0);
    // Direction 1 stands for ascending here. The first automatic sort turns it to 0 and sorts
    // descending, and the second turns it back and sorts ascending.
    ASSERT_EQ(sm_prop_set_int(id_of(a), PR_ARROW_DIR_ID, 1), 0);
    ASSERT_EQ(sm_prop_set_int(id_of(b), PR_ARROW_HIDDEN_ID, 0), 0);
    EXPECT_EQ(sm_obj_sort_auto(id_of(a)), 0);
    EXPECT_EQ(column("name", 3), "carl,bert,anna");
    EXPECT_EQ(sm_prop_get_int(id_of(a), PR_ARROW_DIR_ID), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(a), PR_ARROW_HIDDEN_ID), 0);
    // Both arrows were shown before. Sorting by one column hides the arrow of its partner, so a
    // single arrow marks the column the rows are sorted by.
    EXPECT_EQ(sm_prop_get_int(id_of(b), PR_ARROW_HIDDEN_ID), 1);
    EXPECT_EQ(sm_obj_sort_auto(id_of(a)), 0);
    EXPECT_EQ(column("name", 3), "anna,bert,carl");
}

/* The cursor's field in the sorted rows is validated before the sort when
   field exits validate: a bad value stays where it was typed. */
TEST_F(ObjSort, CursorFieldInTheRowsIsValidatedFirst)
{
    enum { IN_VALID_OPTION = 7 };
    WIDGET_REC *qty = array(2, 1, "qty", {});
    WIDGET_REC *note = array(2, 10, "note", {});
    WIDGET_REC *other = builder->widget(8, 1, 4, "other");
    // The range 1 to 5 makes 9 the one bad value. It is put into occurrence 1, where the cursor is
    // placed in the first two cases.
    builder->edit(qty, RANGEL, "1");
    builder->edit(qty, RANGEH, "5");
    SYNC_REC *g = sync_group_new_named(builder->screen(), "rows");
    ASSERT_EQ(sync_group_add_array(g, qty), 0);
    ASSERT_EQ(sync_group_add_array(g, note), 0);
    struct Case {
        const char *name;
        int in_valid;        /* option 7: 0 makes exits validate */
        WIDGET_REC *cursor;  /* where the cursor is */
        int answer;
        const char *after;
    } cases[] = {
        {"validating, cursor on the partner column", 0, qty, PR_E_ITEM, "9,1,5"},
        {"not validating", 1, qty, 0, "1,5,9"},
        {"cursor outside the rows", 0, other, 0, "1,5,9"},
    };
    // The sort goes by note, the check by qty. The rows are 9/c, 1/a and 5/b, so a sort that runs
    // gives 1,5,9, and a refused one leaves 9,1,5.
    for (const Case &c : cases) {
        // Both arrays are filled again for each case, because a sort that succeeded has changed
        // their order.
        int i = 1;
        for (const char *v : {"9", "1", "5"})
            ASSERT_EQ(sm_o_putfield(widget_fldno(qty), i++, v), 0);
        i = 1;
        for (const char *v : {"c", "a", "b"})
            ASSERT_EQ(sm_o_putfield(widget_fldno(note), i++, v), 0);
        builder->screen()->cur_field = &c.cursor->elements[0];
        sm_option(IN_VALID_OPTION, c.in_valid);
        // The sorted array is note while the cursor is in qty: the check covers the synced rows,
        // not just the array being sorted.
        EXPECT_EQ(sm_obj_sort(id_of(note), SORT_ASCENDING), c.answer) << c.name;
        EXPECT_EQ(column("qty", 3), c.after) << c.name;
        sm_option(IN_VALID_OPTION, 0);
    }
}

using ObjList = PropsTest;

TEST_F(ObjList, GroupOfThreeListsInOrderThenEnds)
{
    WIDGET_REC *x = builder->widget(1, 1, 3, "x");
    WIDGET_REC *y = builder->widget(2, 1, 3, "y");
    // Lies between y and z on the screen but not in the group, so a listing that walked the
    // screen's fields would give it away.
    builder->widget(3, 1, 3, "outside");
    WIDGET_REC *z = builder->widget(4, 1, 3, "z");
    GROUP_REC *g = builder->group("g", {x, y, z});
    int listing = sm_list_objects_start(id_of(g));
    ASSERT_GT(listing, 0);
    EXPECT_EQ(sm_list_objects_count(listing), 3);
    EXPECT_EQ(sm_list_objects_next(listing), id_of(x));
    EXPECT_EQ(sm_list_objects_next(listing), id_of(y));
    EXPECT_EQ(sm_list_objects_next(listing), id_of(z));
    // The -1 is given once and also ends the listing. Its id is gone afterwards, so the next two
    // calls get PR_E_OBJID and no sm_list_objects_end is needed.
    EXPECT_EQ(sm_list_objects_next(listing), -1);
    EXPECT_EQ(sm_list_objects_next(listing), PR_E_OBJID);
    EXPECT_EQ(sm_list_objects_count(listing), PR_E_OBJID);
}

TEST_F(ObjList, CountsWhatIsLeftAndEndFreesTheListing)
{
    for (int i = 0; i < 4; ++i)
        builder->widget(i + 1, 1, 3);
    builder->region(10, 1, "text");
    int listing = sm_list_objects_start(screen_id());
    ASSERT_GT(listing, 0);
    // Four widgets and one region: a screen's listing is not limited to fields.
    EXPECT_EQ(sm_list_objects_count(listing), 5);
    sm_list_objects_next(listing);
    sm_list_objects_next(listing);
    // The count is what is still to come, 5 - 2 = 3, not the size at the start.
    EXPECT_EQ(sm_list_objects_count(listing), 3);
    sm_list_objects_end(listing);
    EXPECT_EQ(sm_list_objects_count(listing), PR_E_OBJID);
    EXPECT_EQ(sm_list_objects_start(424242), PR_E_OBJID);
}

TEST_F(ObjList, ObjectDeletedWhileListedLeavesTheListingSound)
{
    WIDGET_REC *x = builder->widget(1, 1, 3, "x");
    WIDGET_REC *y = builder->widget(2, 1, 3, "y");
    TVIEW_REC *t = builder->tview("v", {x, y});
    int listing = sm_list_objects_start(id_of(t));
    ASSERT_GT(listing, 0);
    int first = sm_list_objects_next(listing);
    EXPECT_EQ(first, id_of(x));
    EXPECT_EQ(sm_obj_delete_id(first), 0);
    // The view goes while its listing is half read. Widget y survives it, since deleting a view
    // does not delete the members, and the listing must still reach y without its container.
    EXPECT_EQ(sm_obj_delete_id(id_of(t)), 0);
    EXPECT_EQ(sm_list_objects_next(listing), id_of(y));
    EXPECT_EQ(sm_list_objects_next(listing), -1);
}

TEST_F(ObjList, ScreenDeletedUnderAListingTakesTheListingAlong)
{
    // Held by pointer so that the screen can be destroyed in the middle of the test.
    auto other = std::make_unique<ScreenBuilder>();
    other->widget(1, 1, 3, "a");
    int sid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, other->screen());
    int listing = sm_list_objects_start(sid);
    ASSERT_GT(listing, 0);
    other.reset();
    /* the listing is still its own object; reading it after its screen
       went is safe and ends it */
    EXPECT_GE(sm_list_objects_count(listing), 0);
    sm_list_objects_end(listing);
}
} // namespace

#include "korv/model/containers.h"

namespace {
TEST_F(ObjOps, CopiesJoinACardAndCardsJoinADeck)
{
    BOX_REC *box = builder->box(2, 0, 12, 40);
    // The flag turns the box into a deck and WT_CONTAINER turns the widget into a card; both are
    // set before the two are joined.
    box->box_flags = BX_CONTAINER;
    WIDGET_REC *card = builder->widget(3, 1, 8, "card");
    card->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(box, card, -1), 0);
    // The copy is placed by the card's area, so the deck is laid out before anything is copied
    // into it.
    container_layout(box);
    // Row 20 is below the deck, whose last row is 12. A copy that kept its row would fall outside
    // the card.
    WIDGET_REC *field = builder->widget(20, 5, 6, "field");

    int id = sm_obj_copy_id(id_of(card), id_of(field));
    ASSERT_GT(id, 0);
    auto *inside = static_cast<WIDGET_REC *>(sm_prop_objid_object(PROP_SPACE_API, id));
    // The copy belongs to the card through its container link, not merely by its position.
    EXPECT_EQ(container_of_object(inside), container_link_find(card));
    /* moved inside the card's area, above the deck's last row */
    EXPECT_LT(inside->elements[0].row, 12);

    // The same kind of widget that a screen refuses is accepted by a deck. The copy joins behind
    // the existing card, so it is found at index 1.
    int card_copy = sm_obj_copy_id(id_of(box), id_of(card));
    ASSERT_GT(card_copy, 0);
    DECK_LIST *d = box_member_list(box);
    ASSERT_EQ(d->cards.size(), 2u);
    EXPECT_EQ(d->cards[1]->owner, sm_prop_objid_object(PROP_SPACE_API, card_copy));

    int listing = sm_list_objects_start(id_of(card));
    ASSERT_GT(listing, 0);
    // Listing a card gives its members, and the copy comes back under the very id that the copy
    // call returned.
    EXPECT_EQ(sm_list_objects_next(listing), id);
    sm_list_objects_end(listing);
}
} // namespace
