/* Option menus and lists through the platform: the item list read again,
   the drop-down state, the first row, the built-ins. */
#include <cstring>
#include <string>

#include "korv/bitop.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/installed.h"
#include "lists.h"
#include "optiter.h"
#include "platform_screen.h"

namespace {

// The widget type the tests give to the fixture's list box to turn it into an option menu.
enum { WT_OPTION_MENU = 8 };

class Lists : public PlatformScreen {};

TEST_F(Lists, TheItemsOfAnOptionMenuAreReadAgain)
{
    // The answers differ: -1 means no such field or one that holds no items, -2 an option menu
    // whose list has not been built.
    EXPECT_EQ(sm_upd_select(text_field()->field_no), -1) << "a text field holds no items";
    EXPECT_EQ(sm_upd_select(99), -1);
    list->widget_type = WT_OPTION_MENU;
    EXPECT_EQ(sm_upd_select(1), -2) << "no list was ever built";
    for (int o = 1; o <= 3; ++o)
        sm_o_putfield(1, o, std::string(1, static_cast<char>('a' + o - 1)).c_str());
    OPTMENU_LIST *l = optmenu_build_list(list, 0);
    ASSERT_NE(l, nullptr);
    ASSERT_STREQ(optmenu_item_text(l, 2), "b");
    // The field changes after the list was built, so only a list built from the field again can
    // show the "x".
    sm_o_putfield(1, 2, "x");
    PI_WIDGET *pw = sm_pi_widget_of(list);
    ASSERT_NE(pw, nullptr);
    // Set by hand, as if the platform had already gone through the items, to see that the update
    // clears it.
    pw->flags |= PW_SELECTION_ITERATOR;
    EXPECT_EQ(sm_n_upd_select("list"), 0);
    // The list is asked for again after the update; the pointer from before it is not used any
    // more.
    l = optmenu_build_list(list, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(optmenu_item_text(l, 2), "x");
    EXPECT_EQ(pw->flags & PW_SELECTION_ITERATOR, 0) << "the platform reads the items again";
    EXPECT_EQ(sm_n_upd_select("nothing"), -1);
    optmenu_list_reset(list, 1); /* the executive frees it when the screen closes */
}

TEST_F(Lists, ADropDownTheListRefusedIsNotRemembered)
{
    PI_WIDGET *pw = sm_pi_widget_of(text);
    ASSERT_NE(pw, nullptr);
    // Set by hand to show that a refused drop-down clears the waiting activation too, not just the
    // dropped-down state.
    pw->flags |= PW_ACTIVATION_QUEUED;
    platform->answer(PO_OPTION_DROP, 0);
    EXPECT_EQ(hook(WSR_OPTION_DROP, 1, text_field()), 0);
    EXPECT_EQ(pw->flags & (PW_DROPPED_DOWN | PW_ACTIVATION_QUEUED), 0);
    // The state follows the platform's answer and not the request: the same call with 1 now sets
    // the flag.
    platform->answer(PO_OPTION_DROP, 1);
    EXPECT_EQ(hook(WSR_OPTION_DROP, 1, text_field()), 1);
    EXPECT_EQ(pw->flags & PW_DROPPED_DOWN, PW_DROPPED_DOWN);
    hook(WSR_OPTION_DROP, 0, text_field());
    EXPECT_EQ(pw->flags & PW_DROPPED_DOWN, 0);
    // Both requests to open reached the platform, the refused one too, and then the one to close.
    EXPECT_EQ(platform->values(PO_OPTION_DROP), (std::vector<int>{1, 1, 0}));
    // Occurrence 8 is row 7 for the platform.
    hook(WSR_LIST_TOP, 8, element(1));
    EXPECT_EQ(platform->values(PO_LIST_TOP), std::vector<int>{7}) << "rows from 0";
}

TEST_F(Lists, TheReadAgainFunctionsAreBuiltIns)
{
    pi_lists_builtins_install();
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    int found = 0;
    // Without a list the loop does not run, and the count below fails the test instead of a null
    // pointer being read. The installed names include the argument types in parentheses.
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].name && (!std::strcmp(rows[i].name, "sm_upd_select(i)") || !std::strcmp(rows[i].name, "sm_n_upd_select(s)")))
            ++found;
    EXPECT_EQ(found, 2);
}

} // namespace

namespace {

TEST_F(Lists, AListSelectionMadeOnThePlatformBecomesTheFieldsSelection)
{
    for (int o = 1; o <= 6; ++o)
        sm_o_putfield(1, o, ("r" + std::to_string(o)).c_str());
    // Occurrence 2 starts selected, so the test can tell replacing the selection from adding to
    // it.
    sm_o_bitop(1, 2, BIT_SET, N_SELECTED);
    // The request only points at this array, so it has to live until the event has been carried
    // out. The order 3, 1 is deliberately not ascending.
    int32_t items[] = {3, 1};
    platform->on(PO_LIST_SELECTION, [&](int value, void *data) {
        auto *r = static_cast<PI_LIST_SELECTION *>(data);
        // Called with 0 the platform fills in the selection, called with 1 it only releases it.
        if (value == 0) {
            r->count = 2;
            r->items = items;
            r->list_position = 3;
        }
        return 0;
    });
    std::vector<int> words{PI_EV_LIST_MOUSE, 0, s->screen_id, 1};
    for (int w : words)
        sm_pi_queue_push(w);
    // The first word names the event, and decoding takes the remaining ones from the queue before
    // the event is carried out.
    int word = sm_pi_queue_pop();
    ASSERT_EQ(sm_pi_event_decode(word), 0);
    EXPECT_EQ(sm_pi_internal_event(word), 0);
    EXPECT_EQ(platform->values(PO_LIST_SELECTION), (std::vector<int>{0, 1})) << "asked, then released";
    std::vector<int> selected;
    // Occurrences are tested in ascending order, so the result is 1, 3 whatever order the platform
    // gave.
    for (int o = 1; o <= 6; ++o)
        if (sm_o_bitop(1, o, BIT_TST, N_SELECTED) == 1)
            selected.push_back(o);
    EXPECT_EQ(selected, (std::vector<int>{1, 3})) << "the others are cleared";
    EXPECT_EQ(list->list_position, 3) << "the row the platform reported is kept with the selection";
}

} // namespace

namespace {

/* The platform fills its own list from the items one after the other;
   the widget remembers whether it had an iterator. */
TEST_F(Lists, ThePlatformReadsAnOptionMenusItemsOneAfterTheOther)
{
    PI_WIDGET *pw = sm_pi_widget_of(list);
    ASSERT_NE(pw, nullptr);
    // Set by hand: a request that gives no iterator has to clear it.
    pw->flags |= PW_SELECTION_ITERATOR;
    EXPECT_EQ(sm_pi_widget_selection_iter(pw, 0), nullptr) << "a list box offers no items";
    EXPECT_EQ(pw->flags & PW_SELECTION_ITERATOR, 0);
    list->widget_type = WT_OPTION_MENU;
    for (int o = 1; o <= 3; ++o)
        sm_o_putfield(1, o, std::string(1, static_cast<char>('a' + o - 1)).c_str());
    OPTMENU_LIST *l = optmenu_build_list(list, 0);
    ASSERT_NE(l, nullptr);
    // Fewer rows than items: the iterator reports the 2 rows but still hands out all the items.
    l->rows = 2;
    PI_OPTION_ITER *it = sm_pi_widget_selection_iter(pw, 0);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(pw->flags & PW_SELECTION_ITERATOR, PW_SELECTION_ITERATOR);
    EXPECT_EQ(sm_pi_option_iter_value(it), 2) << "the rows the list shows";
    std::vector<std::string> items;
    // The null that ends the loop also ends the iterator, so it must not be used afterwards.
    while (const char *t = sm_pi_option_iter_next(it))
        items.emplace_back(t);
    ASSERT_EQ(static_cast<int>(items.size()), l->count) << "read to the end, the iterator is gone";
    // Must hold before the first three items are taken below, or the range would run past the end.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sm_pi_option_iter_new(nullptr, 0, 0), nullptr);
    optmenu_list_reset(list, 1); /* the executive frees it when the screen closes */
}

} // namespace
