/*
 * items_test.cpp - the transaction manager's properties as '<' items: their
 * order among other items, change and removal, the length limit, the
 * numbered interface and the check against changing a running structure.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "tm_fixture.h"

namespace {
/* Every item of the list as "type:number:text" (other types "type:"). */
std::vector<std::string> items(void *object)
{
    std::vector<std::string> out;
    EXT_BLOCK **chain = &static_cast<OBJ_HEADER *>(object)->extensions;
    // The first byte of an item is its whole length, itself included, so adding it reaches the
    // next item, and a zero length ends the walk. A '<' item has its number in byte 2 and a
    // zero-terminated text from byte 3. The list pointer is used unchecked, so the object must
    // already have a list.
    for (const edit_item *it = edits_list_find(chain); *it; it += *it) {
        if (it[1] == '<')
            out.push_back("<:" + std::to_string(it[2]) + ":" + reinterpret_cast<const char *>(it + 3));
        else
            out.push_back(std::to_string(it[1]) + ":");
    }
    return out;
}

using Items = std::vector<std::string>;
} // namespace

class TmItems : public TmTest {};

// The expected list shows the three placements. "a" is the first '<' item and goes to the end,
// behind 40. "t" finds no item of its number and goes behind the last '<' item. "b" goes right
// behind "a" and "k" behind "t", so both land before 41, which was in the list first.
TEST_F(TmItems, AppendGoesAfterItsNumberElseAfterTheFamilyElseAtTheEnd)
{
    Scene b;
    WIDGET_REC *w = b.widget(1, 1, 5, "w");
    b.edit(w, 40, "qpl");
    EXPECT_EQ(tm_item_append(&w->h.extensions, DM_COLUMNS, "a"), 0);
    EXPECT_EQ(tm_item_append(&w->h.extensions, DM_TBLNAME, "t"), 0);
    b.edit(w, 41, "other");
    // The result is the new item's index among those of its own number, from 0: "b" is the second
    // 35 and gives 1, while "k" is the first 110 and gives 0.
    EXPECT_EQ(tm_item_append(&w->h.extensions, DM_COLUMNS, "b"), 1);
    EXPECT_EQ(tm_item_append(&w->h.extensions, DM_PKEY, "k"), 0);
    EXPECT_EQ(items(w), (Items{"1:", "40:", "<:35:a", "<:35:b", "<:155:t", "<:110:k", "41:"}));
    EXPECT_EQ(tm_item_count(&w->h.extensions, DM_COLUMNS), 2);
    EXPECT_STREQ(tm_item_text(&w->h.extensions, DM_COLUMNS, 1), "b");
    EXPECT_EQ(tm_item_text(&w->h.extensions, DM_COLUMNS, 2), nullptr);
    EXPECT_EQ(tm_item_append(&w->h.extensions, DM_COLUMNS, ""), -1);
}

TEST_F(TmItems, SetReplacesRemovesAndAppendsOnlyAtTheCount)
{
    Scene b;
    WIDGET_REC *w = b.widget(1, 1, 5, "w");
    EXT_BLOCK **c = &w->h.extensions;
    tm_item_append(c, DM_COLUMNS, "a");
    tm_item_append(c, DM_COLUMNS, "b");
    tm_item_append(c, DM_TBLNAME, "t");
    // Kept as a pointer, so that the check below sees whether the list block was replaced, not
    // merely whether its contents are equal.
    EXT_BLOCK *before = ext_block_find(*c, EXT_EDITS);
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 1, "b"), 0);
    EXPECT_EQ(ext_block_find(*c, EXT_EDITS), before) << "the same text leaves the list alone";
    // With two items stored, index 2 equals the count and appends. That makes three, so index 4
    // would leave a gap at 3 and is refused.
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 2, "c"), 0);
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 4, "e"), -1);
    EXPECT_EQ(items(w), (Items{"1:", "<:35:a", "<:35:b", "<:35:c", "<:155:t"}));
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 0, "A"), 0);
    // Removal closes the gap: "c" moves from index 2 to 1, so an index kept from before now names
    // another text.
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 1, ""), 0);
    EXPECT_EQ(items(w), (Items{"1:", "<:35:A", "<:35:c", "<:155:t"}));
}

TEST_F(TmItems, ATextTooLongForTheLengthByteIsRefusedAndTheListKept)
{
    Scene b;
    WIDGET_REC *w = b.widget(1, 1, 5, "w");
    EXT_BLOCK **c = &w->h.extensions;
    tm_item_append(c, DM_COLUMNS, "a");
    tm_item_append(c, DM_TBLNAME, "t");
    Items kept = items(w);
    // An item holds length, type, number, text and a closing zero byte: 251 characters give 1 + 1
    // + 1 + 251 + 1 = 255, the most one byte can hold, and 252 would need 256.
    std::string longest(251, 'x'), too_long(252, 'x');
    EXPECT_EQ(tm_item_append(c, DM_COLUMNS, too_long.c_str()), -1);
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 0, too_long.c_str()), -1);
    // One 35 is stored, so index 1 takes the append path of tm_item_set, and index 0 above the
    // replace path; both must refuse.
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 1, too_long.c_str()), -1);
    EXPECT_EQ(items(w), kept);
    EXPECT_EQ(tm_item_set(c, DM_COLUMNS, 1, longest.c_str()), 0);
    EXPECT_EQ(tm_item_text(c, DM_COLUMNS, 1), longest);
    EXPECT_STREQ(tm_item_text(c, DM_TBLNAME, 0), "t");
}

// Matching is exact, letter case included. What a text outside the list gives depends on the list:
// "SRV" gives -1 as a link type, "y" gives 0 as yes/no, and "x" gives 9999 as yes/no/default, so a
// caller cannot test for -1 alone.
TEST_F(TmItems, ValueListsReadTheirTextsAndTheirNotFoundValue)
{
    struct Case {
        TmValueList list;
        const char *text;
        int value;
    } cases[] = {
        {TMV_YES_NO, "Y", 1},          {TMV_YES_NO, "y", 0},           {TMV_OPERATORS, "not %like%", 13},
        {TMV_OPERATORS, "", -1},       {TMV_OPERATORS, "==", -1},      {TMV_YES_NO_DEFAULT, "x", 9999},
        {TMV_LINK_TYPES, "seq", 1},    {TMV_LINK_TYPES, "SRV", -1},    {TMV_JOIN_TYPES, "full", 3},
        {TMV_JOIN_TYPES, "outer", 0},  {TMV_FETCH_DIRECTIONS, "-none-", 4}, {TMV_HANDLING, "Invoke", 2},
        {TMV_HANDLING, "invoke", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tm_value_of(c.list, c.text), c.value) << c.text;
}

TEST_F(TmItems, NumberedInterfaceAddressesScreenTableViewsLinksAndFields)
{
    Scene b;
    WIDGET_REC *id = b.widget(1, 1, 5, "orders");
    WIDGET_REC *qty = b.widget(2, 1, 5, "qty");
    TVIEW_REC *tv = b.tview("orders", {id, qty});
    WIDGET_REC *l = link(b, 3, "cust_orders", "customer", "orders");
    use(b);
    prop(tv, DM_TBLNAME, "orders_table");
    prop(id, DM_COLUMN, "order_no");
    prop(b.screen(), DM_ROOT, "customer");
    EXPECT_STREQ(sm_n_tm_prop_get("orders", DM_TBLNAME), "orders_table") << "the table view wins over the field";
    EXPECT_STREQ(sm_tm_prop_get(1, DM_COLUMN), "order_no");
    EXPECT_STREQ(sm_n_tm_prop_get("", DM_ROOT), "customer");
    EXPECT_STREQ(sm_n_tm_prop_get_m("cust_orders", DM_CHTABLE, 0), "orders");
    EXPECT_STREQ(sm_tm_prop_get(widget_fldno(l), 47), "link");
    EXPECT_STREQ(sm_tm_prop_get(2, 47), "field");
    EXPECT_STREQ(sm_n_tm_prop_get("nothing", DM_TBLNAME), "");
    EXPECT_EQ(sm_n_tm_prop_set("qty", DM_COLUMN, "quantity"), 0);
    EXPECT_STREQ(tm_item_text(&qty->h.extensions, DM_COLUMN, 0), "quantity");
    EXPECT_EQ(sm_tm_prop_set(2, 47, "link"), -1);
    EXPECT_EQ(sm_n_tm_prop_set_m("orders", DM_PKEY, 1, "x"), -1) << "item 1 of none is beyond the count";
}

TEST_F(TmItems, StructureOfARunningTransactionCannotChange)
{
    Scene b;
    WIDGET_REC *a = b.widget(1, 1, 5, "cust_no");
    WIDGET_REC *o = b.widget(2, 1, 5, "order_no");
    b.tview("customer", {a});
    b.tview("orders", {o});
    WIDGET_REC *l = link(b, 3, "cust_orders", "customer", "orders");
    use(b);
    EXPECT_EQ(sm_n_tm_prop_set("cust_orders", DM_PTABLE, "customer"), 0);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_TBLNAME, "orders"), 0);
    // What locks a property is the record of the table view concerned, not the running transaction
    // as such: orders stays changeable until its own record exists, while its members and the link
    // follow the records of their table views.
    ASSERT_NE(start("t1 customer"), nullptr);
    EXPECT_EQ(sm_n_tm_prop_set("cust_orders", DM_PTABLE, "other"), -1);
    EXPECT_STREQ(tm_item_text(&l->h.extensions, DM_PTABLE, 0), "customer");
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_TBLNAME, "x"), 0) << "no record yet for orders";
    ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "orders"), 0);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_TBLNAME, "y"), -1);
    EXPECT_EQ(sm_n_tm_prop_set("order_no", DM_COLUMN, "n"), -1) << "a member of a table view with a record";
    EXPECT_EQ(sm_n_tm_prop_set("cust_orders", DM_RELATIONS, "a b join"), -1) << "its child has a record";
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_HOOK_FN, "f"), 0) << "not a structure property";
}

TEST_F(TmItems, CountSwitchesDependOnEachOther)
{
    Scene b;
    b.tview("orders", {b.widget(1, 1, 5, "n")});
    use(b);
    // Warning needs select, and the threshold needs warning; select alone is not enough for it, as
    // the third call shows.
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_COUNT_WARNING, "Y"), -1);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_COUNT_SELECT, "Y"), 0);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_COUNT_THRESHOLD, "10"), -1);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_COUNT_WARNING, "Y"), 0);
    EXPECT_EQ(sm_n_tm_prop_set("orders", DM_COUNT_THRESHOLD, "10"), 0);
}
