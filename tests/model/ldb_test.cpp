/* Local data blocks: loading without display, the reduced form, state,
   handles, push and pop, twins, and the transfer to and from screens. */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/setup.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/ldb.h"
#include "korv/model/screenstack.h"
#include "korv/model/wrap.h"
#include "data_fixture.h"
#include "model_cells.h"
#include "saved.h"
#include "screen_builder.h"
#include "korv/winstack/wopen.h"

namespace {
// IMAGE_SIZE is the length to which add() pads each screen image, so a screen's bytes have to fit
// within it. HELPSCR_EDIT is an edit that the reduced form drops, and FB0_MDT_BIT lies in the
// first flag byte of a field.
enum { IMAGE_SIZE = 65520, HELPSCR_EDIT = 9, FB0_MDT_BIT = 0x40 };

class Ldb : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        model_foundation_cells_fill();
        ldb_install();
    }
    void TearDown() override
    {
        // Closes whatever screens the test left open before the base class takes the model down. A
        // close that fails ends the loop, which would otherwise spin on the same current screen.
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        saved_state_reset();
        DataTest::TearDown();
    }

    /* Registers a screen image under a name in the form list. */
    void add(const char *name, ScreenBuilder &sb)
    {
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        ASSERT_FALSE(bytes.empty());
        // The form list is given the address of these bytes, so they live in a member of the
        // fixture and outlast the test body and TearDown.
        auto &image = images_[name];
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add(name, image.data(), IMAGE_SIZE), 0);
    }
    /* A screen of single-element fields with these names. */
    void add_fields(const char *name, std::vector<const char *> fields, int elements = 1)
    {
        // Fields are stacked from row 1 and numbered in the order of the names. With more than one
        // element a name takes that many rows: 10 elements fill rows 1 to 10 of the 20.
        ScreenBuilder sb(20, 60);
        int row = 1;
        for (const char *f : fields) {
            sb.widget(row, 1, 10, f, elements);
            row += elements;
        }
        add(name, sb);
    }
    /* A loaded and active block. */
    int active_block(const char *name)
    {
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns an int.
        int h = sm_ldb_load(name);
        EXPECT_GT(h, 0);
        EXPECT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
        return h;
    }
    static std::string block_value(const char *field, const char *block, int occurrence = 0)
    {
        // Occurrence 0 takes the call without an occurrence. A negative answer is turned into text
        // such as "<-1>", so that tests compare values and failures the same way and an empty
        // field is not taken for a failure.
        char buffer[256] = "";
        int n = occurrence ? sm_i_ldb_getfield(buffer, field, occurrence, block)
                           : sm_n_ldb_getfield(buffer, field, block);
        return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buffer);
    }
    static std::string screen_value(const char *field, int occurrence = 1)
    {
        char buffer[256] = "";
        return sm_i_getfield(buffer, field, occurrence) < 0 ? "<none>" : std::string(buffer);
    }

    std::map<std::string, std::vector<char>> images_;
};

TEST_F(Ldb, AnEmptyOrMissingNameLoadsTheScreenLdb)
{
    add_fields("ldb", {"x"});
    // Each round unloads its block again, so the next name is tried with nothing loaded, and at
    // the end no block of that name may remain.
    for (const char *name : {static_cast<const char *>(nullptr), "", "ldb"}) {
        int h = sm_ldb_load(name);
        ASSERT_GT(h, 0) << (name ? name : "(null)");
        EXPECT_STREQ(sm_ldb_name(h), "ldb");
        EXPECT_EQ(sm_ldb_h_unload(h), 0);
    }
    EXPECT_EQ(sm_ldb_is_loaded("ldb"), 0);
}

// A block is a screen record too, but loading it must leave no trace in the window stack: the same
// screen is current and on top, nothing lies above it and the window count does not move. The
// record is then reached through its handle.
TEST_F(Ldb, ABlockLeavesTheWindowStackAsItWas)
{
    add_fields("base", {"a"});
    add_fields("blk", {"a"});
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *base = model().current_screen;
    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    EXPECT_EQ(model().current_screen, base);
    EXPECT_EQ(window_state().display_top, base);
    EXPECT_EQ(base->above, nullptr);
    EXPECT_EQ(sm_wcount(), 0);
    SCREEN_REC *block = ldb_find_by_handle(h);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->flags & SF_NO_DISPLAY);
    EXPECT_TRUE(block->flags & SF_LDB_REDUCED);
    /* Unloading closes it through the stack and leaves the base current. */
    EXPECT_EQ(sm_ldb_unload("blk"), 0);
    EXPECT_EQ(model().current_screen, base);
    EXPECT_EQ(window_state().display_top, base);
    // The block is gone after the first unload, so both a second one by name and one by handle
    // answer -1.
    EXPECT_EQ(sm_ldb_unload("blk"), -1);
    EXPECT_EQ(sm_ldb_h_unload(h), -1);
}

// Neither widget has a name or a group, so the reduced form has nothing to keep and the load
// answers -1, as it does for a name missing from the form list. The checks after it look for
// leftovers among the blocks and in the window stack.
TEST_F(Ldb, ScreensThatCannotBeBlocksFailAndLeaveNothing)
{
    ScreenBuilder sb(10, 40);
    sb.widget(1, 1, 5);
    sb.widget(2, 1, 5);
    add("unnamed", sb);
    EXPECT_EQ(sm_ldb_load("unnamed"), -1);
    EXPECT_EQ(sm_ldb_load("nowhere"), -1);
    EXPECT_EQ(sm_ldb_get_inactive(), -1);
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(window_state().display_top, nullptr);
}

// Of six widgets three stay: "when", the group's member, which has no name of its own, and "last".
// They are renumbered without gaps, so "last" goes from field 6 to field 3. A lookup that finds no
// field or no block answers 0.
TEST_F(Ldb, TheReducedFormKeepsNamedAndGroupedWidgetsWithTheirTransferEdits)
{
    ScreenBuilder sb(10, 40);
    sb.widget(1, 1, 5);
    sb.widget(2, 1, 5);
    WIDGET_REC *when = sb.widget(3, 1, 10, "when");
    sb.edit(when, UDATETIME, "uMON/DATE/YR4");
    sb.edit(when, SDATETIME, "nMON/DATE/YR4");
    sb.edit(when, HELPSCR_EDIT, "helpscreen");
    sb.widget(4, 1, 5);
    WIDGET_REC *member = sb.widget(5, 1, 1);
    sb.group("choice", {member});
    sb.widget(6, 1, 5, "last");
    add("blk", sb);

    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    SCREEN_REC *s = ldb_find_by_handle(h);
    ASSERT_EQ(s->field_count, 3);
    EXPECT_EQ(sm_n_ldb_h_fldno("when", h), 1);
    EXPECT_EQ(sm_n_ldb_h_fldno("last", h), 3);
    EXPECT_EQ(sm_n_ldb_fldno("last", "blk"), 3);
    EXPECT_EQ(sm_n_ldb_fldno("gone", "blk"), 0);
    EXPECT_EQ(sm_n_ldb_fldno("last", "noblock"), 0);
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(s->fields[f - 1]->field_no, f);
    // The group has to follow the renumbering: its first_member is an index into fields and must
    // now lead to the second field. A missing group compares against null and fails here instead
    // of crashing.
    EXPECT_EQ(s->fields[1]->widget, s->groups[1] ? s->fields[s->groups[1]->first_member]->widget : nullptr);
    WIDGET_REC *w = s->fields[0]->widget;
    // Of the three edits on this widget the reduced form keeps just SDATETIME.
    EXPECT_NE(edit_find(&w->h.extensions, SDATETIME), nullptr);
    EXPECT_EQ(edit_find(&w->h.extensions, UDATETIME), nullptr);
    EXPECT_EQ(edit_find(&w->h.extensions, HELPSCR_EDIT), nullptr);
    EXPECT_STREQ(obj_name(w), "when");
}

TEST_F(Ldb, StateBitsAreSetReadAndRefused)
{
    add_fields("blk", {"a"});
    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    EXPECT_EQ(sm_ldb_get_active(), -1);
    EXPECT_EQ(sm_ldb_get_inactive(), h);
    // The cases run in order on one block. Setting a state answers 0 when the bit changed and 1
    // when it already stood as asked, so it is not the old value: switching read-only off answers
    // 0 although it was on. State 7 does not exist and answers -1 for both calls.
    struct Case {
        int state, on, set_result, get_result;
    } cases[] = {
        {LDB_ACTIVE, 1, 0, 1}, {LDB_ACTIVE, 1, 1, 1},       {LDB_READ_ONLY, 1, 0, 1},
        {LDB_READ_ONLY, 0, 0, 0}, {LDB_ACTIVE, 0, 0, 0},    {7, 1, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_ldb_h_state_set(h, c.state, c.on), c.set_result) << c.state << " " << c.on;
        EXPECT_EQ(sm_ldb_state_get("blk", c.state), c.get_result) << c.state << " " << c.on;
    }
    EXPECT_EQ(sm_ldb_state_set("blk", LDB_ACTIVE, 1), 0);
    EXPECT_EQ(sm_ldb_get_active(), h);
    // Here -1 means that no further active block follows, while -2 below means that the starting
    // handle itself is unknown.
    EXPECT_EQ(sm_ldb_get_next_active(h), -1);
    EXPECT_EQ(sm_ldb_get_next_active(h + 1000), -2);
    EXPECT_EQ(sm_ldb_state_get("none", LDB_ACTIVE), -1);
    EXPECT_EQ(sm_ldb_h_state_set(h + 1000, LDB_ACTIVE, 1), -1);
}

// The same screen may be loaded twice, giving two handles. A search by name finds the newer, and
// stepping on leads to the older and then to -1.
TEST_F(Ldb, TwoBlocksOfOneScreenAreFoundNewestFirst)
{
    add_fields("blk", {"a"});
    int older = sm_ldb_load("blk");
    int newer = sm_ldb_load("blk");
    ASSERT_GT(older, 0);
    ASSERT_GT(newer, 0);
    ASSERT_NE(older, newer);
    EXPECT_EQ(sm_ldb_handle("blk"), newer);
    EXPECT_EQ(sm_ldb_next_handle(newer), older);
    EXPECT_EQ(sm_ldb_next_handle(older), -1);
    // The sum plus 1000 is a number that neither block has, so it tests an unknown handle.
    EXPECT_EQ(sm_ldb_next_handle(older + newer + 1000), -2);
    EXPECT_EQ(sm_ldb_handle("other"), -1);
    EXPECT_EQ(sm_ldb_get_next_inactive(newer), older);
}

TEST_F(Ldb, PushSavesTheListAndPopUnloadsTheNewOne)
{
    add_fields("first", {"a"});
    add_fields("second", {"a"});
    // With no block loaded there is nothing to save, and push answers -1.
    EXPECT_EQ(sm_ldb_push(), -1);
    int first = active_block("first");
    ASSERT_EQ(sm_ldb_putfield(1, "first", "kept"), 0);
    ASSERT_EQ(sm_ldb_push(), 0);
    EXPECT_EQ(sm_ldb_is_loaded("first"), 0);
    // After the push the current list is empty, so a read that names no block finds none to try
    // and answers -2.
    EXPECT_EQ(sm_ldb_getfield(nullptr, 1, nullptr), -2);
    int second = active_block("second");
    EXPECT_EQ(sm_ldb_get_active(), second);
    // Pop unloads "second" and brings the saved list back whole: "first" is active again under its
    // old handle and still holds its value.
    EXPECT_EQ(sm_ldb_pop(), 0);
    EXPECT_EQ(sm_ldb_is_loaded("second"), 0);
    EXPECT_EQ(sm_ldb_get_active(), first);
    EXPECT_EQ(block_value("a", "first"), "kept");
    /* With nothing saved, pop still unloads the current list. */
    EXPECT_EQ(sm_ldb_pop(), -1);
    EXPECT_EQ(sm_ldb_is_loaded("first"), 0);
    EXPECT_EQ(model().current_screen, nullptr);
}

// Neither block is made active, so these calls search loaded blocks whatever their state. A write
// without a block name goes to the newest block holding the field, here "new", and leaves the
// value in "old" alone.
TEST_F(Ldb, GetfieldWithoutABlockTriesEveryBlockNewestFirst)
{
    add_fields("old", {"only", "both"});
    add_fields("new", {"both"});
    sm_ldb_load("old");
    sm_ldb_load("new");
    ASSERT_EQ(sm_n_ldb_putfield("only", "old", "from old"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("both", "old", "old both"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("both", nullptr, "new both"), 0);
    char buffer[256];
    // The answer is the length of the value, 8 for "from old". The newer block lacks this field,
    // so the search goes on to the older one.
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "only", nullptr), 8);
    EXPECT_STREQ(buffer, "from old");
    EXPECT_EQ(block_value("both", nullptr), "new both");
    EXPECT_EQ(block_value("both", "old"), "old both");
    EXPECT_EQ(block_value("none", nullptr), "<-1>");
    // A field missing from the searched blocks gives -1, a block that does not exist gives -2.
    EXPECT_EQ(block_value("both", "missing"), "<-2>");
    EXPECT_EQ(sm_ldb_h_getfield(buffer, 1, 99999), -2);
}

// Fields are matched by name between the screen and the active blocks. An inactive block gives
// nothing at opening; once it is active, sm_allget(0) fills the open screen, and "own", which has
// no twin, stays empty.
TEST_F(Ldb, OpeningAScreenFillsItFromTheActiveTwins)
{
    add_fields("blk", {"cust", "city"});
    add_fields("form", {"cust", "city", "own"});
    int h = sm_ldb_load("blk");
    sm_ldb_putfield(1, "blk", "Smith");
    sm_ldb_putfield(2, "blk", "Oslo");
    /* Inactive: no twins. */
    ASSERT_EQ(sm_r_form("form"), 0);
    EXPECT_EQ(screen_value("cust"), "");
    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_value("cust"), "Smith");
    EXPECT_EQ(screen_value("city"), "Oslo");
    EXPECT_EQ(screen_value("own"), "");
    // The screen is closed and opened again to show that opening alone now fetches the block's
    // value, without a call of sm_allget.
    sm_close_screen();
    sm_ldb_putfield(1, "blk", "Jones");
    ASSERT_EQ(sm_r_form("form"), 0);
    EXPECT_EQ(screen_value("cust"), "Jones");
    EXPECT_FALSE(model().current_screen->flags & SF_LDB_FETCH);
}

TEST_F(Ldb, WithLookupOffAllgetOnlyClearsTheRefillMark)
{
    add_fields("blk", {"cust"});
    add_fields("form", {"cust"});
    active_block("blk");
    sm_ldb_putfield(1, "blk", "Smith");
    // The switch answers its former setting, so turning lookup off gives 1 here and turning it on
    // again gives 0 at the end.
    EXPECT_EQ(sm_dd_able(0), 1);
    ASSERT_EQ(sm_r_form("form"), 0);
    // Set by hand, because the check below needs a mark that sm_allget can clear even when it
    // copies nothing.
    model().current_screen->flags |= SF_LDB_FETCH;
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_value("cust"), "");
    EXPECT_FALSE(model().current_screen->flags & SF_LDB_FETCH);
    /* The block's own fields still answer. */
    EXPECT_EQ(block_value("cust", "blk"), "Smith");
    EXPECT_EQ(sm_n_ldb_fldno("cust", "blk"), 1);
    EXPECT_EQ(sm_dd_able(1), 0);
}

TEST_F(Ldb, AllgetOneKeepsWhatTheScreenHoldsAndFillsTheRest)
{
    add_fields("blk", {"items"}, 5);
    add_fields("form", {"items"}, 5);
    active_block("blk");
    for (int i = 1; i <= 5; ++i)
        sm_i_ldb_putfield("items", i, "blk", ("b" + std::to_string(i)).c_str());
    // Lookup is off while the form opens, so its fields start empty instead of being filled from
    // the block at once.
    sm_dd_able(0);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_dd_able(1);
    sm_i_putfield("items", 1, "mine");
    sm_i_putfield("items", 4, "last");
    SCREEN_REC *s = model().current_screen;
    // The third occurrence is empty but marked, so sm_allget(1) takes it as held by the screen and
    // leaves it empty. The second is empty and unmarked and gets "b2". The first and fourth keep
    // their text, and the fifth is filled with "b5".
    s->fields[2]->flags[0] |= FB0_MDT_BIT;
    s->fields[1]->flags[0] &= ~FB0_MDT_BIT;
    ASSERT_EQ(sm_allget(1), 0);
    std::vector<std::string> got;
    for (int i = 1; i <= 5; ++i)
        got.push_back(screen_value("items", i));
    EXPECT_EQ(got, (std::vector<std::string>{"mine", "b2", "", "last", "b5"}));
    // With 0 the marks and the texts count for nothing: all five occurrences are overwritten from
    // the block.
    ASSERT_EQ(sm_allget(0), 0);
    got.clear();
    for (int i = 1; i <= 5; ++i)
        got.push_back(screen_value("items", i));
    EXPECT_EQ(got, (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5"}));
}

/* The debugger sees each transfer, the fill with its request. */
TEST_F(Ldb, TheDebuggerIsToldEachTransferWithItsRequest)
{
    struct Seen {
        int event_class, code, mode;
        bool has_request, block_given;
    };
    static std::vector<Seen> seen;
    seen.clear();
    add_fields("blk", {"name"});
    add_fields("form", {"name"});
    active_block("blk");
    sm_dd_able(0);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_dd_able(1);
    // Installed after the form has opened, so just the two transfers below are recorded. The data
    // is read as a request for the fill code alone, since its type is known for no other here;
    // mode -1 stands for no request.
    window_cells().debugger = [](int event_class, int code, const void *data) {
        auto *r = code == LDB_DEBUG_ALLGET ? static_cast<const LdbDebugRequest *>(data) : nullptr;
        seen.push_back({event_class, code, r ? r->mode : -1, data != nullptr, r && r->block});
    };
    ASSERT_EQ(sm_allget(1), 0);
    ASSERT_EQ(sm_lstore(), 0);
    window_cells().debugger = nullptr;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event_class, LDB_DEBUG_CLASS);
    EXPECT_EQ(seen[0].code, LDB_DEBUG_ALLGET);
    EXPECT_TRUE(seen[0].has_request);
    EXPECT_EQ(seen[0].mode, 1);
    EXPECT_FALSE(seen[0].block_given);
    EXPECT_EQ(seen[1].code, LDB_DEBUG_LSTORE);
}

// The block holds three values and the screen's ten occurrences are all filled. The refill must
// blank 4 to 10 instead of leaving "old" behind, and the count of occurrences falls to 3.
TEST_F(Ldb, AFullScreenArrayFromAShortTwinKeepsOnlyTheTwinsValues)
{
    add_fields("blk", {"items"}, 10);
    add_fields("form", {"items"}, 10);
    active_block("blk");
    for (int i = 1; i <= 3; ++i)
        sm_i_ldb_putfield("items", i, "blk", ("b" + std::to_string(i)).c_str());
    sm_dd_able(0);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_dd_able(1);
    for (int i = 1; i <= 10; ++i)
        sm_i_putfield("items", i, "old");
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen_value("items", 3), "b3");
    for (int i = 4; i <= 10; ++i)
        EXPECT_EQ(screen_value("items", i), "") << i;
    EXPECT_EQ(sm_n_num_occurs("items"), 3);
}

/* A currency edit: no message code, blank fill, rounding '.', the given
   decimal character, two decimals, thousands separator, symbol on the left. */
std::vector<unsigned char> currency_edit(char decimal, char thousands, char symbol)
{
    // The casts are needed because a braced list does not accept a char variable where an unsigned
    // char is wanted.
    return {0, ' ', 0, 0, 0, '.', static_cast<unsigned char>(decimal), 2, 2, static_cast<unsigned char>(thousands),
            'l', static_cast<unsigned char>(symbol), 0};
}

TEST_F(Ldb, AmountsTakeTheScreenFieldsCurrencyEdit)
{
    ScreenBuilder block(10, 40);
    block.widget(1, 1, 12, "price");
    block.edit_bytes(block.widget(2, 1, 12, "cost"), CURRED, currency_edit(',', '.', 'E'));
    add("blk", block);
    ScreenBuilder form(10, 40);
    form.edit_bytes(form.widget(1, 1, 12, "price"), CURRED, currency_edit('.', ',', '$'));
    form.edit_bytes(form.widget(2, 1, 12, "cost"), CURRED, currency_edit('.', ',', '$'));
    add("form", form);
    active_block("blk");
    // The price is stored in a block field without a currency edit, the cost in one with its own.
    // "E1.234,50" is read by the block's edit and written by the form's, so both arrive as the
    // same nine characters after three blanks.
    ASSERT_EQ(sm_n_ldb_putfield("price", "blk", "1234.5"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("cost", "blk", "E1.234,50"), 0);
    ASSERT_EQ(sm_r_form("form"), 0);
    /* Amounts stand at the right of their 12 characters. */
    EXPECT_EQ(screen_value("price"), "   $1,234.50");
    EXPECT_EQ(screen_value("cost"), "   $1,234.50");
    sm_n_putfield("cost", "$98.1");
    EXPECT_EQ(sm_lstore(), 0);
    // The way back takes the block's edit: $98.1 gets its second decimal, a comma and the E, and
    // six blanks fill up the 12 characters.
    EXPECT_EQ(block_value("cost", "blk"), "      E98,10");
}

TEST_F(Ldb, AScrollingArrayIsScrolledBackAndCutToItsTwinsOccurrences)
{
    add_fields("blk", {"items"}, 5);
    active_block("blk");
    for (int i = 1; i <= 3; ++i)
        sm_i_ldb_putfield("items", i, "blk", ("b" + std::to_string(i)).c_str());
    ScreenBuilder sb(10, 40);
    // Three elements are shown of an array that can hold more. Ten occurrences are filled and the
    // view scrolled to the eighth, so that a cut to three would leave the view past the end unless
    // it is scrolled back to 1.
    WIDGET_REC *w = sb.widget(1, 1, 6, "items", 3);
    ARRAY_INFO *info = array_info_attach(w, 20, 0, 1);
    ASSERT_NE(info, nullptr);
    model().current_screen = sb.screen();
    ASSERT_EQ(array_scroll_init(info), 0);
    for (int i = 1; i <= 10; ++i)
        ASSERT_EQ(sm_i_putfield("items", i, "old"), 0);
    sm_ascroll(1, 8);
    ASSERT_EQ(info->held_count, 10u);
    ASSERT_EQ(info->first_shown, 8);
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(info->held_count, 3u);
    EXPECT_EQ(info->first_shown, 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(screen_value("items", i), "b" + std::to_string(i));
    // This screen was made current directly and not opened as a window, so it is taken away before
    // TearDown starts closing the current screens.
    model().current_screen = nullptr;
}

/* With occurrences held past those holding data, the cut keeps the count
   corrected by the screen's own data unless the application asks for the
   twins' count alone. */
TEST_F(Ldb, TheScrollingMergeSwitchCutsToTheTwinsCountAlone)
{
    struct Case {
        int merge;         /* what the application property answers */
        uint32_t expected; /* held count after the refill */
    };
    /* 10 held, 5 holding data, 3 in the twin: 10 + 3 - 5 = 8, or 3. */
    const Case cases[] = {{0, 8u}, {1, 3u}};
    add_fields("blk", {"items"}, 5);
    active_block("blk");
    for (int i = 1; i <= 3; ++i)
        sm_i_ldb_putfield("items", i, "blk", ("b" + std::to_string(i)).c_str());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.merge);
        // Static because the lambda that answers for the application has no captures; it is set
        // anew for each case.
        static int merge;
        merge = c.merge;
        ldb_cells().scrolling_merge = [] { return merge; };
        ScreenBuilder sb(10, 40);
        WIDGET_REC *w = sb.widget(1, 1, 6, "items", 3);
        ARRAY_INFO *info = array_info_attach(w, 20, 0, 1);
        ASSERT_NE(info, nullptr);
        model().current_screen = sb.screen();
        ASSERT_EQ(array_scroll_init(info), 0);
        for (int i = 1; i <= 10; ++i)
            ASSERT_EQ(sm_i_putfield("items", i, i <= 5 ? "old" : ""), 0);
        // The last five puts were blank, so the held count is raised to 10 by hand. The two checks
        // that follow make sure that the counts differ, 10 held against 5 with data, since
        // otherwise both cases could give the same result.
        sync_arrays_set_count(info, 10);
        ASSERT_EQ(info->held_count, 10u);
        ASSERT_EQ(sm_n_num_occurs("items"), 5);
        EXPECT_EQ(sm_allget(0), 0);
        EXPECT_EQ(info->held_count, c.expected);
        EXPECT_EQ(screen_value("items", 3), "b3");
        model().current_screen = nullptr;
    }
}

/* A screen with a word-wrapped field "notes" of 3 lines of 20 columns and
   a plain field "plain" of 3 occurrences. */
void wrapped_screen(ScreenBuilder &sb)
{
    // The flag goes into the second flag byte of all three elements; "plain" is built without it.
    enum { WRAP_FLAG = 0x40 };
    WIDGET_REC *w = sb.widget(1, 1, 20, "notes", 3);
    for (int k = 0; k < 3; ++k)
        w->elements[k].flags[1] |= WRAP_FLAG;
    sb.widget(5, 1, 20, "plain", 3);
}

std::string wrapped_text(SCREEN_REC *screen, const char *name)
{
    // The text is read from the current screen, and a block never is that, so the wanted screen is
    // made current for the call and the former one put back.
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = screen;
    char buffer[256] = "";
    int n = sm_n_gwrap(buffer, name, sizeof buffer);
    model().current_screen = saved;
    // Takes as many characters as the call reports; zero or a failure gives an empty string.
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

void wrapped_put(SCREEN_REC *screen, const char *name, const char *text)
{
    // Swaps the current screen for the call, as the reading helper above does.
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = screen;
    sm_n_pwrap(name, text);
    model().current_screen = saved;
}

/* Both sides word-wrapped: the whole text travels, line breaks and all, and
   a longer text on the receiving side is replaced, not overlaid. */
TEST_F(Ldb, WordWrappedTextsTravelWhole)
{
    model_wrap_install();
    ScreenBuilder block(10, 40), form(10, 40);
    wrapped_screen(block);
    wrapped_screen(form);
    add("blk", block);
    add("form", form);
    active_block("blk");
    SCREEN_REC *b = ldb_find_by_name("blk");
    ASSERT_NE(b, nullptr);
    const std::string short_text = "first words\nand a second line";
    wrapped_put(b, "notes", short_text.c_str());
    ASSERT_EQ(wrapped_text(b, "notes"), short_text);
    // With lookup off the form opens without the block's text, so the fill is left to the
    // sm_allget below.
    sm_dd_able(0);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_dd_able(1);
    SCREEN_REC *f = model().current_screen;
    // This text is longer than the block's, so leftovers would show if the fill wrote over it line
    // by line. The "x" further down tries the opposite, a longer text arriving over a shorter one.
    wrapped_put(f, "notes", "a much longer text that fills all three lines of it");
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(wrapped_text(f, "notes"), short_text);
    wrapped_put(f, "notes", "x");
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(wrapped_text(f, "notes"), short_text);
    /* Back again; an empty screen text empties the block's. */
    wrapped_put(f, "notes", "changed on the screen");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(wrapped_text(b, "notes"), "changed on the screen");
    wrapped_put(f, "notes", "");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(wrapped_text(b, "notes"), "");
    /* The single-field store says it found the twin it wrote. */
    wrapped_put(f, "notes", "one field");
    EXPECT_EQ(sm_n_ldb_n_fld_store("blk", "notes"), 0);
    EXPECT_EQ(wrapped_text(b, "notes"), "one field");
    // The form's text is emptied first, so the text found afterwards was brought by the
    // single-field fetch.
    wrapped_put(f, "notes", "");
    EXPECT_EQ(sm_n_ldb_n_fld_get(0, "blk", "notes"), 0);
    EXPECT_EQ(wrapped_text(f, "notes"), "one field");
}

// sm_lstore passes over a read-only block and still answers 0, so its result does not tell whether
// anything was written. A put that names the block writes it all the same and leaves the read-only
// state on.
TEST_F(Ldb, LstoreHonoursReadOnlyButPutfieldDoesNot)
{
    add_fields("blk", {"cust"});
    add_fields("form", {"cust"});
    int h = active_block("blk");
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_n_putfield("cust", "typed");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(block_value("cust", "blk"), "typed");

    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_READ_ONLY, 1), 0);
    sm_n_putfield("cust", "again");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(block_value("cust", "blk"), "typed");
    EXPECT_EQ(sm_n_ldb_putfield("cust", "blk", "put"), 0);
    EXPECT_EQ(block_value("cust", "blk"), "put");
    EXPECT_EQ(sm_ldb_state_get("blk", LDB_READ_ONLY), 1);
    /* The plain field family still refuses a read-only block's field. */
    EXPECT_EQ(sm_n_putfield("@@blk!cust", "refused"), -1);
}

TEST_F(Ldb, SingleFieldTransfersAnswerByWhatIsMissing)
{
    add_fields("blk", {"cust"});
    add_fields("form", {"cust", "other"});
    int h = active_block("blk");
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_n_putfield("cust", "typed");
    // The form has two fields. Number 2 is "other", which exists there but not in the block; 99 is
    // past the end; h + 1000 is no handle. The one case that succeeds comes first, and the value
    // is checked after the failures to see that they left it alone.
    struct Case {
        int handle, field_number, result;
    } cases[] = {
        {h, 1, 0},        /* stored */
        {h, 2, -2},       /* no twin field in the block */
        {h, 99, -1},      /* no such field on the screen */
        {h + 1000, 1, -4} /* no such block */
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_h_ldb_fld_store(c.handle, c.field_number), c.result) << c.field_number;
    EXPECT_EQ(block_value("cust", "blk"), "typed");
    sm_ldb_putfield(1, "blk", "back");
    EXPECT_EQ(sm_n_ldb_n_fld_get(0, "blk", "cust"), 0);
    EXPECT_EQ(screen_value("cust"), "back");
    EXPECT_EQ(sm_n_ldb_n_fld_get(0, "blk", "other"), -2);
    sm_dd_able(0);
    // With lookup off a field has no twin, so even a field present on both sides answers -2.
    EXPECT_EQ(sm_h_ldb_fld_get(0, h, 1), -2);
    sm_dd_able(1);
}

TEST_F(Ldb, AScreenAwaitingItsRefillReadsAndWritesTheTwin)
{
    add_fields("blk", {"cust"});
    add_fields("form", {"cust"});
    int h = active_block("blk");
    sm_ldb_putfield(1, "blk", "Smith");
    sm_dd_able(0);
    ASSERT_EQ(sm_r_form("form"), 0);
    sm_dd_able(1);
    SCREEN_REC *s = model().current_screen;
    // The mark is set by hand. The form was opened with lookup off and is empty itself, so "Smith"
    // can come from nowhere but the block.
    s->flags |= SF_LDB_FETCH;
    EXPECT_EQ(screen_value("cust"), "Smith");
    EXPECT_EQ(sm_n_putfield("cust", "Brown"), 0);
    EXPECT_EQ(block_value("cust", "blk"), "Brown");
    /* A read-only twin is read but not written. */
    sm_ldb_h_state_set(h, LDB_READ_ONLY, 1);
    EXPECT_EQ(sm_n_putfield("cust", "Green"), 0);
    EXPECT_EQ(block_value("cust", "blk"), "Brown");
    s->flags &= ~SF_LDB_FETCH;
    // With the mark gone the screen's own value shows. It is "Green", so the put that could not
    // reach the read-only block did write to the screen.
    EXPECT_EQ(screen_value("cust"), "Green");
}

TEST_F(Ldb, InitLoadsTheSetupsBlocksActive)
{
    add_fields("one", {"a"});
    add_fields("two", {"b"});
    add_fields("stale", {"c"});
    sm_ldb_load("stale");
    // The list of names may be parted by a bar or by a semicolon and a blank. "nowhere" cannot be
    // loaded, and sm_ldb_init passes over it and still answers 0.
    sm_soption(5, "one|two; nowhere");
    EXPECT_EQ(sm_ldb_init(), 0);
    // The setting is taken back so that it does not reach later tests.
    sm_soption(5, nullptr);
    EXPECT_EQ(sm_ldb_is_loaded("stale"), 0);
    // The names are loaded in order, so "two" is the newest and found first, with "one" after it.
    // No inactive block is left, and "stale", loaded beforehand, was unloaded.
    int two = sm_ldb_get_active();
    EXPECT_STREQ(sm_ldb_name(two), "two");
    EXPECT_STREQ(sm_ldb_name(sm_ldb_get_next_active(two)), "one");
    EXPECT_EQ(sm_ldb_get_inactive(), -1);
}
} // namespace
