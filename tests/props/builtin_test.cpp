/*
 * builtin_test.cpp - the built-in family on a fixture screen: edit texts,
 * id, widget_type, the C type with precision and sign, group properties,
 * names, members, synchronised groups and the splitter rows.
 */
#include <climits>
#include <string>

#include "builtin.h"
#include "family.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/syncgroups.h"
#include "korv/model/objects.h"
#include "props_fixture.h"
#include "propstate.h"

namespace {

// Exercises the built-in property family by setting a property on a fixture object and reading it
// back, often through a second route: another object spec, another occurrence, the raw edit chain
// or the record's own fields. Objects come mostly from the builder and are turned into ids with
// id_of(), since the property calls take ids. Where a property is served by another layer, the
// test first sees the answer without that layer and then sets a hook. The last tests walk the kind
// table itself, so adding or removing a property row means changing the counts there.
enum {
    P_MEMO1 = 1,
    P_MEMO2 = 2,
    P_TITLE = 30,
    P_NAME = 47,
    P_NEXT_TAB = 56,
    P_ALT_NEXT_TAB = 57,
    P_ARRAY_SIZE = 109,
    P_MAX_OCC = 114,
    P_SCROLL_INCREMENT = 116,
    P_NUM_OCC = 115,
    P_CIRCULAR = 118,
    P_AUTOTAB = 126,
    P_MEMBER = 128,
    P_C_TYPE = 311,
    P_PRECISION = 312,
    P_SIGN = 313,
    P_ID = 330,
    P_NUM_SEL = 356,
    P_WIDGET_TYPE = 357,
    P_COMMENTS = 368,
    P_MAX_BUNDLES = 370,
    P_SPLITTER_ROWS = 450,
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BuiltinTest : public PropsTest {};

// Writes through the screen's name and reads through both the name and PR_CURSCREEN, so the two
// ways of naming the object must lead to the same edit.
TEST_F(BuiltinTest, ScreenEditTextThroughObjectSpecs)
{
    char text[256] = "";
    EXPECT_EQ(sm_prop_set("main.scr", P_MEMO1, "first memo", 0), 0);
    EXPECT_EQ(sm_prop_get("main.scr", P_MEMO1, text, 0), 0);
    EXPECT_STREQ(text, "first memo");
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, P_MEMO1), "first memo");
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, P_MEMO2), "");
    /* Setting the empty text removes the item. */
    EXPECT_EQ(sm_prop_set_str(PR_CURSCREEN, P_MEMO1, ""), 0);
    // The memo is kept as edit 27. Looking for the edit itself tells a removed item from one left
    // behind with an empty text, which a property get would report alike.
    EXPECT_EQ(edit_find(obj_ext_chain(builder->screen()), 27), nullptr);
}

// Elements count from 1, and 0 also means the first. Setting an existing element replaces it in
// place, and its neighbours stay as they were.
TEST_F(BuiltinTest, CommentsAreAddressedByElement)
{
    int sid = screen_id();
    EXPECT_EQ(sm_prop_set_m_str(sid, P_COMMENTS, 1, "one"), 0);
    EXPECT_EQ(sm_prop_set_m_str(sid, P_COMMENTS, 2, "two"), 0);
    EXPECT_EQ(sm_prop_set_m_str(sid, P_COMMENTS, 3, "three"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 0), "one");
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 1), "one");
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 3), "three");
    EXPECT_EQ(sm_prop_set_m_str(sid, P_COMMENTS, 3, "third"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 2), "two");
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 3), "third");
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, sid, 0, P_COMMENTS), 3);
    // Removing the second of "one", "two", "third" closes the gap: two edits of type 58 remain and
    // "third" is now element 2.
    EXPECT_EQ(sm_prop_set_m_str(sid, P_COMMENTS, 2, ""), 0);
    EXPECT_EQ(edit_count(obj_ext_chain(builder->screen()), 58, -1), 2);
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COMMENTS, 2), "third");
}

TEST_F(BuiltinTest, TooLongMemoIsRefusedAndKeepsTheOldText)
{
    int sid = screen_id();
    ASSERT_EQ(sm_prop_set_str(sid, P_MEMO1, "old"), 0);
    // Tests both sides of the limit: 252 characters are stored, 253 are refused with PR_E_RANGE.
    // After the refusal the 252-character text must still be there.
    std::string fits(252, 'a'), too_long(253, 'b');
    EXPECT_EQ(sm_prop_set_str(sid, P_MEMO1, fits.c_str()), 0);
    EXPECT_EQ(sm_prop_set_str(sid, P_MEMO1, too_long.c_str()), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_str(sid, P_MEMO1), fits);
}

TEST_F(BuiltinTest, ScreenTitleReadsItsEdit)
{
    // Puts the edit in place directly, so the test covers the read alone and does not depend on a
    // title set.
    builder->edit(builder->screen(), 36, "Customers");
    EXPECT_STREQ(sm_prop_get_str(screen_id(), P_TITLE), "Customers");
}

// An object has a separate id in each property space. P_ID answers the one of space zero,
// whichever space the question is asked in.
TEST_F(BuiltinTest, IdAnswersTheSpaceZeroId)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    int id0 = id_of(w);
    // Gives three other widgets an id in the second space first, so that w gets a different number
    // there than in the API space. With equal numbers the comparison below would prove nothing,
    // hence the assertion on id0 and id1.
    for (int i = 0; i < 3; ++i)
        sm_prop_objid_make(PROP_SPACE_QPL, OBJ_WIDGET, builder->widget(5 + i, 1, 2));
    int id1 = sm_prop_objid_of(PROP_SPACE_QPL, w);
    ASSERT_NE(id0, id1);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_QPL, id1, 0, P_ID, 0), id0);
    EXPECT_EQ(sm_prop_get_int(id0, P_ID), id0);
    // The application's id is the constant itself, not a number made for an object.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_ID), PR_APPLICATION);
    EXPECT_EQ(sm_prop_set_int(id0, P_ID, 5), PR_E_NO_SET);
}

TEST_F(BuiltinTest, WidgetTypeByKind)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "w");
    WIDGET_REC *blob = builder->widget(2, 1, 5, "blob");
    // The property does not simply answer the record's widget_type: 13 in the record must come out
    // as 19 below.
    blob->widget_type = 13;
    GROUP_REC *g = builder->group("g", {builder->widget(3, 1, 1)});
    TVIEW_REC *t = builder->tview("t", {w});
    REGION_REC *label = builder->region(10, 1, "Label");
    BOX_REC *box = builder->box(12, 1, 15, 20);
    struct Case {
        int id;
        int type;
    } cases[] = {
        {PR_APPLICATION, 106}, {screen_id(), 100}, {id_of(g), 101},     {id_of(t), 104},
        {id_of(label), 102},   {id_of(w), 0},      {id_of(blob), 19},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_prop_get_int(c.id, P_WIDGET_TYPE), c.type) << c.id;
    // One box gets a new set of flags for each case. Where two flags are set, the order of the
    // tests in the handler shows: the box and chart flags both go before the grid flag (13 and 17,
    // not 16). No flags at all is the horizontal line, 14.
    struct BoxCase {
        uint32_t flags;
        int type;
    } boxes[] = {{BX_BOX | BX_GRID, 13}, {BX_CHART | BX_GRID, 17}, {BX_GRID, 16}, {BX_LAYOUT, 18},
                 {BX_CONTAINER, 23},     {BX_VERTICAL, 15},        {0, 14}};
    for (const BoxCase &c : boxes) {
        box->box_flags = c.flags;
        EXPECT_EQ(sm_prop_get_int(id_of(box), P_WIDGET_TYPE), c.type) << c.flags;
    }
}

// The C type belongs to the whole array: it is set through occurrence 2 and read through
// occurrence 3. The steps build on each other, from no type to zoned decimal, to an integer type
// and back to none.
TEST_F(BuiltinTest, CTypePrecisionAndSignOfAnArrayWidgetOccurrence)
{
    WIDGET_REC *w = builder->widget(1, 1, 10, "amount", 3);
    int id = id_of(w);
    // 9999 stands for no C type set. Precision does not exist as a property until a type that has
    // one is chosen.
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_C_TYPE), 9999);
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_PRECISION), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_x_int(id, 2, P_C_TYPE, 9), 0); /* zoned decimal */
    EXPECT_EQ(sm_prop_get_x_int(id, 3, P_C_TYPE), 9);
    // Choosing the type brings defaults with it: precision 2 and signed.
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_PRECISION), 2);
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_SIGN), 1);
    EXPECT_EQ(sm_prop_set_x_int(id, 1, P_PRECISION, 4), 0);
    // Sign also takes a yes/no text, and "n" reads back as 0. Changing precision and sign must
    // leave the type at 9, as checked below.
    EXPECT_EQ(sm_prop_set_x_str(id, 1, P_SIGN, "n"), 0);
    EXPECT_EQ(sm_prop_get_x_int(id, 1, P_PRECISION), 4);
    EXPECT_EQ(sm_prop_get_x_int(id, 1, P_SIGN), 0);
    EXPECT_EQ(sm_prop_get_x_int(id, 1, P_C_TYPE), 9);
    /* Precision stops below the data length. */
    EXPECT_EQ(sm_prop_set_x_int(id, 1, P_PRECISION, 10), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_x_int(id, 1, P_C_TYPE, 3), 0); /* an integer type */
    EXPECT_EQ(sm_prop_set_x_int(id, 1, P_PRECISION, 1), PR_E_PROP);
    // Setting 9999 removes edit 16, which holds the type, instead of storing the number.
    EXPECT_EQ(sm_prop_set_int(id, P_C_TYPE, 9999), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_C_TYPE), 9999);
    EXPECT_EQ(edit_find(obj_ext_chain(w), 16), nullptr);
    EXPECT_EQ(sm_prop_set_int(id, P_C_TYPE, 99), PR_E_PROP_VAL);
    /* Widget types beyond 12 have no C type. */
    w->widget_type = 20;
    EXPECT_EQ(sm_prop_get_int(id, P_C_TYPE), PR_E_PROP);
}

// Refuses a name already held by another object, here the widget "cust", a name with a space and
// one of 32 characters. The group keeps "grp" through these, so the next set is truly unchanged.
TEST_F(BuiltinTest, GroupNamesAndRenaming)
{
    WIDGET_REC *w = builder->widget(1, 1, 5, "cust");
    GROUP_REC *g = builder->group("grp", {builder->widget(3, 1, 1)});
    int gid = id_of(g);
    EXPECT_STREQ(sm_prop_get_str(gid, P_NAME), "grp");
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "cust"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "two words"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, std::string(32, 'x').c_str()), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "grp"), 0); /* unchanged: no handler */
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "choices"), 0);
    EXPECT_STREQ(sm_prop_get_str(gid, P_NAME), "choices");
    // Looks the object up by its new name, so the rename must have reached the name lookup and not
    // just the stored text.
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_id("choices")), g);
    (void)w;
}

TEST_F(BuiltinTest, GroupSelectionsOccurrencesAndMembers)
{
    WIDGET_REC *a = builder->widget(1, 1, 1);
    WIDGET_REC *b = builder->widget(2, 1, 1);
    GROUP_REC *g = builder->group("g", {a, b});
    int gid = id_of(g);
    EXPECT_EQ(sm_prop_get_int(gid, P_NUM_SEL), 2);
    EXPECT_EQ(sm_prop_set_int(gid, P_NUM_SEL, 1), 0);
    EXPECT_EQ(sm_prop_get_int(gid, P_NUM_SEL), 1);
    EXPECT_EQ(sm_prop_get_int(gid, P_NUM_OCC), 1);
    EXPECT_EQ(sm_prop_set_int(gid, P_NUM_SEL, 0), 0);
    EXPECT_EQ(sm_prop_get_int(gid, P_NUM_SEL), 0);
    // 0, 1 and 2 are the values this property can take; 5 is outside them.
    EXPECT_EQ(sm_prop_set_int(gid, P_NUM_SEL, 5), PR_E_PROP_VAL);
    a->widget_type = 6; /* radio buttons must keep one selection */
    EXPECT_EQ(sm_prop_set_int(gid, P_NUM_SEL, 2), PR_E_PROP_VAL);
    // Member elements answer object ids, counted from 1 in the order the group was built. They are
    // turned back into records to compare identity.
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_m_int(gid, P_MEMBER, 1)), a);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_m_int(gid, P_MEMBER, 2)), b);
    EXPECT_EQ(sm_prop_get_m_int(gid, P_MEMBER, 3), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(gid, P_AUTOTAB), 0);
    EXPECT_EQ(sm_prop_set_int(gid, P_AUTOTAB, 1), 0);
    // Checks the bit in the record, since a get could agree with a set that went to the wrong
    // place.
    EXPECT_EQ(g->group_flags & 0x08, 0x08);
}

// Both targets live in edit 4 as one text with a bar between them, "alt|other". A set of either
// half therefore rewrites the whole edit and has to carry the other half along.
TEST_F(BuiltinTest, TabStopsShareOneEdit)
{
    GROUP_REC *g = builder->group("g", {builder->widget(1, 1, 1)});
    int gid = id_of(g);
    EXPECT_EQ(sm_prop_set_str(gid, P_ALT_NEXT_TAB, "alt"), 0);
    /* With no main target the alternative moves into its place. */
    EXPECT_STREQ(sm_prop_get_str(gid, P_NEXT_TAB), "alt");
    EXPECT_STREQ(sm_prop_get_str(gid, P_ALT_NEXT_TAB), "");
    EXPECT_EQ(sm_prop_set_str(gid, P_ALT_NEXT_TAB, "other"), 0);
    EXPECT_STREQ(sm_prop_get_str(gid, P_NEXT_TAB), "alt");
    EXPECT_STREQ(sm_prop_get_str(gid, P_ALT_NEXT_TAB), "other");
    EXPECT_STREQ(reinterpret_cast<const char *>(edit_find_len(obj_ext_chain(g), 4, nullptr)), "alt|other");
    // The length counts for both halves together: 250 characters, the bar and the 5 of "other"
    // make 256. The refusal must come before the edit is touched, so the other half is checked
    // afterwards.
    EXPECT_EQ(sm_prop_set_str(gid, P_NEXT_TAB, std::string(250, 'x').c_str()), PR_E_ERROR);
    EXPECT_STREQ(sm_prop_get_str(gid, P_ALT_NEXT_TAB), "other");
}

TEST_F(BuiltinTest, TableViewMembers)
{
    WIDGET_REC *a = builder->widget(1, 1, 3, "a");
    WIDGET_REC *b = builder->widget(2, 1, 3, "b");
    TVIEW_REC *t = builder->tview("tv", {a, b});
    int tid = id_of(t);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_m_int(tid, P_MEMBER, 2)), b);
    // One past the last member is an item error, not an id of 0, so a caller can walk the members
    // until it fails.
    EXPECT_EQ(sm_prop_get_m_int(tid, P_MEMBER, 3), PR_E_PROP_ITEM);
    EXPECT_STREQ(sm_prop_get_str(tid, P_NAME), "tv");
}

TEST_F(BuiltinTest, SplitterRowsNeedTheSplitterLayer)
{
    // A bare header of kind 17 is enough here, because the rows are answered by the splitter hook
    // and not from the record. It is not made by the builder, so the test releases its id and edit
    // chain itself.
    static OBJ_HEADER frameset{17, nullptr, nullptr};
    int id = sm_prop_objid_make(PROP_SPACE_API, 17, &frameset);
    EXPECT_EQ(sm_prop_get_int(id, P_SPLITTER_ROWS), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(id, P_WIDGET_TYPE), PR_E_PROP);
    // The hook answers inside the request: it must fill in both the type and the value and return
    // 0. It gives 110 only for operation 6 on P_WIDGET_TYPE and 2 for the rest, so the two gets
    // below cannot pass with the same answer.
    hook_cells().splitter_hook = [](int op, void *data) {
        auto *r = static_cast<PROP_REQUEST *>(data);
        r->type = PROP_T_INT;
        r->int_value = op == 6 && r->prop_id == P_WIDGET_TYPE ? 110 : 2;
        return 0;
    };
    EXPECT_EQ(sm_prop_get_int(id, P_WIDGET_TYPE), 110);
    EXPECT_EQ(sm_prop_get_int(id, P_SPLITTER_ROWS), 2);
    sm_prop_objid_release(PROP_SPACE_API, id);
    ext_chain_free(&frameset, &frameset.extensions);
}

TEST_F(BuiltinTest, MaxBundlesGoesToTheBundleStore)
{
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MAX_BUNDLES), PR_E_PROP);
    static int kept = 10;
    // Stands in for the bundle store: it answers the old limit and takes a new one only if n is
    // not 0. A call with 0 is thus a plain read.
    prop_cells().bundle_max_count = [](int n) {
        int old = kept;
        if (n)
            kept = n;
        return old;
    };
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MAX_BUNDLES), 10);
    // 0 must be refused before it reaches the store, where it would count as a read and change
    // nothing.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MAX_BUNDLES, 0), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MAX_BUNDLES, 4), 0);
    EXPECT_EQ(kept, 4);
}

// Uses a group with no member arrays, so the settings act on the record alone. It is allocated by
// hand, which is why the test releases the id, then the edit chain, then the record, in that
// order.
TEST_F(BuiltinTest, SyncGroupSettingsGoToTheGroupService)
{
    SYNC_REC *g = static_cast<SYNC_REC *>(screen_obj_alloc(OBJ_SYNC, builder->screen()));
    ASSERT_NE(g, nullptr);
    g->rows = 3;
    g->maximum = 50;
    int id = id_of(g);
    EXPECT_EQ(sm_prop_get_int(id, P_MAX_OCC), 50);
    EXPECT_EQ(sm_prop_get_int(id, P_CIRCULAR), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_NUM_OCC), 0);
    EXPECT_EQ(sm_prop_get_m_int(id, P_MEMBER, 1), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCC, 0), 0);
    EXPECT_EQ(g->maximum, INT_MAX) << "0 is no limit";
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCC, 2), PR_E_PROP_VAL) << "fewer than the group's rows";
    EXPECT_EQ(g->maximum, INT_MAX);
    EXPECT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_CIRCULAR), 1);
    sm_prop_objid_release(PROP_SPACE_API, id);
    ext_chain_free(g, &g->h.extensions);
    sm_ffree(g);
}

// With real members a setting must reach the arrays too. The scroll increment is therefore checked
// in both a and b, the circular flag in b and the maximum in a.
TEST_F(BuiltinTest, SyncGroupSettingsReachTheMemberArrays)
{
    WIDGET_REC *a = builder->widget(20, 0, 4, "a", 3);
    WIDGET_REC *b = builder->widget(2, 10, 4, "b", 3);
    SYNC_REC *g = sync_group_new_named(builder->screen(), "rows");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    int id = id_of(g);
    EXPECT_EQ(sm_prop_get_int(id, P_ARRAY_SIZE), 3);
    EXPECT_EQ(sm_prop_set_int(id, P_SCROLL_INCREMENT, 2), 0);
    EXPECT_EQ(widget_array(a)->scroll_increment, 2);
    EXPECT_EQ(widget_array(b)->scroll_increment, 2);
    EXPECT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    EXPECT_TRUE(widget_array(b)->flags & AF_CIRCULAR);
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCC, 40), 0);
    EXPECT_EQ(widget_array(a)->maximum, 40);
    /* the lower member has room for 4 rows only */
    EXPECT_EQ(sm_prop_set_int(id, P_ARRAY_SIZE, 5), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_m_int(id, P_MEMBER, 2), id_of(b));
    // Both arrays show 3 rows, so a limit of 2 occurrences is refused here as in the group without
    // members.
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCC, 2), PR_E_PROP_VAL);
    sm_prop_objid_release(PROP_SPACE_API, id);
}

// Counts the rows twice, once by walking the kind table and once by the builtin flag in the sorted
// handler table. A row that is missing from the merged table or lacks its flag makes the two
// differ.
TEST_F(BuiltinTest, KindTableRowsReachTheHandlerTable)
{
    int rows = 0;
    for (const PROP_KIND_ROW *k = builtin_kinds; k->sub_table; ++k) {
        auto *p = static_cast<const unsigned char *>(k->sub_table);
        // The sub-tables have different row types, so the walk steps by row_size bytes and reads
        // the leading 32-bit id; 0 ends a sub-table. This needs the id to stay the first member of
        // every row type.
        for (int i = 0; *reinterpret_cast<const int32_t *>(p + i * k->row_size); ++i)
            ++rows;
    }
    /* Every row's id has a name; the built-in family's rows are all there. */
    prop_table_sort();
    int builtin = 0;
    for (int i = 0; i < family_state().count; ++i) {
        int id = family_state().table[i].prop_id;
        EXPECT_NE(sm_prop_id_to_name(id), nullptr) << id;
        // Adds the flag itself, so it has to be 0 or 1 for the sum to be a count.
        builtin += family_state().table[i].builtin;
    }
    EXPECT_EQ(builtin, rows);
}

} // namespace

namespace {

// Which edit texts a widget has depends on its type, so three types are asked for the same rows. A
// row that the type lacks answers PR_E_PROP on a set; on a get it answers a null pointer with that
// error.
TEST_F(BuiltinTest, WidgetEditTextsFollowTheTypeMasks)
{
    enum { P_ENTRY = 50, P_TAB_ENTRY = 410, P_TOOLTIP = 66, P_DOUBLE_CLICK = 93 };
    WIDGET_REC *text = builder->widget(1, 1, 10, "txt", 3);
    text->widget_type = 2;
    WIDGET_REC *card = builder->widget(5, 1, 10, "card");
    card->widget_type = 15;
    WIDGET_REC *link = builder->widget(7, 1, 10, "lnk");
    link->widget_type = 21;
    int tid = id_of(text), cid = id_of(card), lid = id_of(link);
    /* One occurrence of the array reads and writes the widget's edit. */
    EXPECT_EQ(sm_prop_set_x_str(tid, 2, P_ENTRY, "on_entry"), 0);
    EXPECT_STREQ(sm_prop_get_x_str(tid, 3, P_ENTRY), "on_entry");
    /* A tab card's tab_entry_func shares edit 37 with entry_function. */
    EXPECT_EQ(sm_prop_set_str(cid, P_TAB_ENTRY, "card_in"), 0);
    // edit_find() points to the start of the item, and the text begins two bytes further on.
    EXPECT_STREQ(reinterpret_cast<const char *>(edit_find(obj_ext_chain(card), 37) + 2), "card_in");
    // The card's edit 37 now holds a text, yet entry_function must not show it: the type decides
    // before the edit is looked at.
    EXPECT_EQ(sm_prop_get_str(cid, P_ENTRY), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(tid, P_TAB_ENTRY), nullptr);
    /* Links have no tooltip; memos exist for every type. */
    EXPECT_EQ(sm_prop_set_str(lid, P_TOOLTIP, "tip"), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_str(lid, P_MEMO1, "memo"), 0);
    EXPECT_STREQ(sm_prop_get_str(lid, P_MEMO1), "memo");
    EXPECT_EQ(sm_prop_set_str(tid, P_DOUBLE_CLICK, "dbl"), 0);
    EXPECT_EQ(sm_prop_set_str(cid, P_DOUBLE_CLICK, "dbl"), PR_E_PROP);
}

} // namespace

namespace {

/* Rows of each sub-table of one kind, in kind-table order. */
std::vector<int> sub_table_rows(int kind)
{
    std::vector<int> counts;
    for (const PROP_KIND_ROW *k = builtin_kinds; k->sub_table; ++k) {
        // A kind can fill several rows of the table, so the walk skips the others and goes on to
        // the end instead of stopping at the first match.
        if (static_cast<int>(k->kind) != kind)
            continue;
        auto *p = static_cast<const unsigned char *>(k->sub_table);
        int n = 0;
        // The closing row with id 0 is not counted.
        while (*reinterpret_cast<const int32_t *>(p + n * k->row_size))
            ++n;
        counts.push_back(n);
    }
    return counts;
}

// Pins the layout of the kind table: how many sub-tables a kind has, in which order, and how many
// rows are in each. Since whole vectors are compared, a moved or split sub-table fails even when
// the total is unchanged.
TEST_F(BuiltinTest, SubTablesBuiltHereHaveThePartsRowCounts)
{
    /* The edit-text tables and the rows served by this family's generic
       handlers; the rows of other kinds' own handlers come with them. */
    struct Case {
        int kind;
        std::vector<int> rows;
    } cases[] = {
        {OBJ_GROUP, {14, 16}}, {OBJ_TVIEW, {10, 4}}, {OBJ_SYNC, {10, 9}},
        {17, {10, 11}},         {18, {10, 10}},
        {OBJ_APPLICATION, {4, 22, 8, 26}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sub_table_rows(c.kind), c.rows) << c.kind;
    EXPECT_EQ(sub_table_rows(OBJ_SCREEN), (std::vector<int>{14, 56}));
    /* the label's own rows, card included */
    EXPECT_EQ(sub_table_rows(OBJ_REGION), (std::vector<int>{12, 25}));
    /* group widgets: edit texts, the rows without grid membership, the
       grid settings, the chart */
    EXPECT_EQ(sub_table_rows(OBJ_BOX), (std::vector<int>{20, 33, 19, 92}));
    /* edit texts, colours (sub-table 2), the mask-function rows (4), the
       numeric format (5), the check digit (6), flag bits (7 and 8), the
       geometry rows (3) and the scales' limits (of 4) */
    EXPECT_EQ(sub_table_rows(OBJ_WIDGET), (std::vector<int>{27, 14, 74, 11, 2, 12, 1, 24, 3}));
}

TEST_F(BuiltinTest, RenamingTellsTheReportWriterOnlyOnAChange)
{
    GROUP_REC *g = builder->group("grp", {builder->widget(3, 1, 1)});
    int gid = id_of(g);
    // The hook lambda captures nothing, so what it records has to live in statics. The counter is
    // set to 0 before use because a static would keep its value if the test ran again in the same
    // process.
    static int told;
    static std::string last;
    told = 0;
    // Operation 36 is the rename notice. Its data is an array of pointers whose second entry is
    // the new name, or null when the name is removed; null is mapped to "(none)" because a
    // std::string cannot be assigned from a null pointer.
    hook_cells().report_writer_hook = [](int op, int, void *data) {
        if (op == 36) {
            ++told;
            auto **req = static_cast<const char **>(data);
            last = req[1] ? req[1] : "(none)";
        }
        return 0;
    };
    // Setting the name it already has succeeds but sends no notice, so the counter stays at 0.
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "grp"), 0);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, "renamed"), 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(last, "renamed");
    // An empty name takes the name away: the notice carries null, and obj_name() answers null
    // rather than "".
    EXPECT_EQ(sm_prop_set_str(gid, P_NAME, ""), 0);
    EXPECT_EQ(last, "(none)");
    EXPECT_EQ(obj_name(g), nullptr);
}

} // namespace
