/*
 * optmenu_test.cpp - the item lists of option menus and combo boxes: built
 * from item edits or from the widget's own occurrences, marked stale and
 * freed, the value found in them, and the keys that step through them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "inputstate.h"
#include "korv/display/display.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/stackcells.h"
#include "korv/wsrequests.h"
#include "korv/executive/optmenu.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "memory_forms.h"
#include "optkey.h"
#include "screen_builder.h"

namespace {

// Checks how an option menu's list is built, kept, marked stale, freed and searched, and how keys
// change the field's value through it. The base fixture makes a screen with one widget, writes its
// item source and items as edits, and makes it the model's current screen and field, which the key
// handling depends on. Tests then call the option menu functions directly and compare the list,
// the answer and the field's text. A derived fixture puts a fake platform layer into the
// window-system hook and compares the requests logged there. The hook, the log and the model are
// shared by the tests, so set-up and tear-down put them back.
enum { WT_OPTION = 8, WT_COMBO = 12, ED_ITEMS = 26, ED_DROP_DOWN = 87 };

// Fixture that owns one screen at a time through builder_. A test must fill builder_ and the
// model's current screen before it calls the option menu code.
class OptionMenus : public ::testing::Test {
  protected:
    void SetUp() override { model_reset(); }
    void TearDown() override
    {
        // The lists hang on the screen's widgets, so they are freed while the builder still holds
        // the screen. The model's pointer is cleared next, so that it never points to a destroyed
        // screen.
        if (builder_)
            optmenu_lists_free(builder_->screen());
        model().current_screen = nullptr;
        builder_.reset();
        model_reset();
    }
    /* An option menu (or another type) whose items are its item edits. */
    WIDGET_REC *with_items(const std::vector<std::string> &items, int type = WT_OPTION, int elements = 1)
    {
        builder_ = std::make_unique<ScreenBuilder>();
        WIDGET_REC *w = builder_->widget(2, 10, 8, "terms", elements);
        w->widget_type = static_cast<uint8_t>(type);
        // The edit starts with the kind of source, then a row count, then a null-terminated source
        // name, which is empty here. The value contains zero bytes, so its full size is passed
        // instead of a string length.
        const char source[] = {OPT_SOURCE_ITEMS, 0, 0};
        EXPECT_EQ(edit_put(obj_ext_chain(w), ED_DROP_DOWN, source, sizeof source), 0);
        int n = 1;
        // Items are numbered from 1, and the stored length counts the terminating null: "Cash" is
        // put as item 1 with 5 bytes.
        for (const std::string &item : items)
            EXPECT_EQ(edit_put_nth(obj_ext_chain(w), ED_ITEMS, n++, item.c_str(), item.size() + 1), 0);
        model().current_screen = builder_->screen();
        // optmenu_key gets no widget argument, so the field it works on has to be made the current
        // one here.
        builder_->screen()->cur_field = &w->elements[0];
        return w;
    }
    std::vector<std::string> texts(const OPTMENU_LIST *l)
    {
        std::vector<std::string> v;
        // A null list gives an empty vector, so a comparison fails with a message instead of
        // reading through the null pointer.
        for (const OPTMENU_ITEM *i = l ? l->items : nullptr; i; i = i->next)
            v.push_back(i->text);
        return v;
    }
    std::string value(WIDGET_REC *w)
    {
        std::string s = sm_fptr(w->elements[0].field_no);
        // Cuts the blanks that pad the field: for "Cash" followed by four blanks the last other
        // character is at 3, so the text is cut at 4. For an all-blank field the search gives
        // npos, npos + 1 wraps to 0, and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    int key(int k)
    {
        // The event is local, so a change the handler makes to its key is lost here. Tests that
        // check the event's key build their own event.
        KEY_EVENT ev{k, 0, 0, 0};
        return optmenu_key(&ev, 0);
    }
    std::unique_ptr<ScreenBuilder> builder_;
};

TEST_F(OptionMenus, ItemEditsBecomeTheListInOrder)
{
    WIDGET_REC *w = with_items({"Cash", "30 days", "60 days"});
    OPTMENU_LIST *l = optmenu_build_list(w, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, OPT_SOURCE_ITEMS);
    EXPECT_EQ(l->count, 3);
    EXPECT_EQ(texts(l), (std::vector<std::string>{"Cash", "30 days", "60 days"}));
    // Compares pointers, not contents: a second build must hand back the same list object.
    EXPECT_EQ(optmenu_build_list(w, 0), l) << "a list that is not stale is kept";
    EXPECT_EQ(optmenu_build_list(w, 1), l) << "the list is already built";
    EXPECT_EQ(optmenu_is_plain(w), 0);
}

TEST_F(OptionMenus, OnlyOptionMenusAndComboBoxesHaveLists)
{
    // Type 0 is neither an option menu nor a combo box, so there is no list and the count is -1,
    // which keeps it apart from a list without items.
    WIDGET_REC *w = with_items({"a"}, 0);
    EXPECT_EQ(optmenu_build_list(w, 0), nullptr);
    EXPECT_EQ(optmenu_list_count(w), -1);
    w->widget_type = WT_COMBO;
    // The count is right although no list was built before, so asking for it is enough to have the
    // item edits read.
    EXPECT_EQ(optmenu_list_count(w), 1);
}

TEST_F(OptionMenus, AtOpenOnlyScreenSourcesAreBuilt)
{
    WIDGET_REC *w = with_items({"a", "b"});
    // The second argument 1 stands for the build done when the screen opens. Item edits are passed
    // over then: the answer is null and no list block may be left on the widget.
    EXPECT_EQ(optmenu_build_list(w, 1), nullptr) << "item edits are read on first use";
    EXPECT_EQ(ext_block_find(w->h.extensions, EXT_OPTMENU_LIST), nullptr);
}

TEST_F(OptionMenus, AnEmptySourceGivesOneEmptyItem)
{
    WIDGET_REC *w = with_items({});
    OPTMENU_LIST *l = optmenu_build_list(w, 0);
    ASSERT_NE(l, nullptr);
    // The list is never without an item when the source is empty: it holds one whose text is "".
    EXPECT_EQ(texts(l), (std::vector<std::string>{""}));
}

TEST_F(OptionMenus, WithoutASourceTheWidgetsOwnOccurrencesAreTheItems)
{
    builder_ = std::make_unique<ScreenBuilder>();
    // No drop-down edit is put on this widget, and it has three elements. That makes it a plain
    // option menu whose own field values serve as items.
    WIDGET_REC *w = builder_->widget(2, 10, 5, "list", 3);
    w->widget_type = WT_OPTION;
    model().current_screen = builder_->screen();
    // Occurrence n gets the letter 'a' + n - 1, so the three fields hold "a", "b" and "c".
    for (int n = 1; n <= 3; ++n)
        sm_putfield(w->elements[n - 1].field_no, std::string(1, static_cast<char>('a' + n - 1)).c_str());
    EXPECT_EQ(optmenu_is_plain(w), 1);
    OPTMENU_LIST *l = optmenu_build_list(w, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, OPT_SOURCE_OCCURRENCES);
    ASSERT_EQ(l->count, 3);
    // Item numbers start at 1, so item 2 is "b". Only the first character is compared, because the
    // text comes from a field five wide and may carry blanks.
    EXPECT_EQ(std::string(optmenu_item_text(l, 2)).substr(0, 1), "b");
}

TEST_F(OptionMenus, StaleListsAreBuiltAgainAndFreedOnRequest)
{
    WIDGET_REC *w = with_items({"Cash", "30 days"});
    OPTMENU_LIST *l = optmenu_build_list(w, 0);
    ASSERT_NE(l, nullptr);
    // With 0 the list is only marked stale and stays allocated, which is why l may still be read
    // on the next line. The build after it may replace the list, so l is assigned again.
    optmenu_list_reset(w, 0);
    EXPECT_EQ(l->stale, 1);
    std::string more = "60 days";
    ASSERT_EQ(edit_put_nth(obj_ext_chain(w), ED_ITEMS, 3, more.c_str(), more.size() + 1), 0);
    l = optmenu_build_list(w, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 3) << "the stale list was read again";
    // With 1 the list is freed and its block taken off the widget, so l must not be used from here
    // on. The second call checks that a widget without a list is accepted.
    optmenu_list_reset(w, 1);
    EXPECT_EQ(ext_block_find(w->h.extensions, EXT_OPTMENU_LIST), nullptr);
    optmenu_list_reset(w, 1);
}

TEST_F(OptionMenus, TheValueIsFoundAmongTheItems)
{
    WIDGET_REC *w = with_items({"Cash", "30 days", "60 days"});
    ASSERT_NE(optmenu_build_list(w, 0), nullptr);
    FIELD_REC *e = &w->elements[0];
    // The index counts from 1, and 0 means that no item matches. An empty field matches none of
    // these items, so it gives 0 just as "90 days" does.
    struct Case {
        const char *value;
        int index;
    } cases[] = {{"30 days", 2}, {"Cash", 1}, {"", 0}, {"90 days", 0}};
    for (const Case &c : cases) {
        sm_putfield(e->field_no, c.value);
        EXPECT_EQ(optmenu_value_index(e), c.index) << c.value;
    }
}

TEST_F(OptionMenus, KeysStepThroughTheItemsAndWrap)
{
    WIDGET_REC *w = with_items({"Cash", "30 days", "60 days"});
    // Down from a value that is not in the list goes to item 1, and both arrows wrap: Down from
    // item 3 gives 1, Up from 1 gives 3. A character picks an item by its first letter without
    // regard to case, so 'c' finds "Cash". One that matches nothing is refused, Delete is dropped,
    // and Tab is left to the caller; in these three cases the value must not change.
    struct Case {
        const char *from;
        int key;
        int answer;
        const char *to;
    } cases[] = {
        {"", DARR, KH_HANDLED, "Cash"},
        {"Cash", DARR, KH_HANDLED, "30 days"},
        {"60 days", DARR, KH_HANDLED, "Cash"},
        {"Cash", UARR, KH_HANDLED, "60 days"},
        {"30 days", UARR, KH_HANDLED, "Cash"},
        {"Cash", '6', KH_HANDLED, "60 days"},
        {"60 days", 'c', KH_HANDLED, "Cash"},
        {"Cash", 'x', KH_REFUSE, "Cash"},
        {"30 days", DELE, KH_DROP, "30 days"},
        {"Cash", TAB, KH_NOT_HANDLED, "Cash"},
    };
    for (const Case &c : cases) {
        sm_putfield(w->elements[0].field_no, c.from);
        EXPECT_EQ(key(c.key), c.answer) << c.from << " key " << c.key;
        EXPECT_EQ(value(w), c.to) << c.from << " key " << c.key;
    }
}

TEST_F(OptionMenus, AComboBoxLeavesArrowsAndLettersToItsText)
{
    // The same item edits as for an option menu, but with the combo type these keys come back
    // unhandled and the text stays, since they belong to text entry.
    WIDGET_REC *w = with_items({"Cash", "30 days"}, WT_COMBO);
    sm_putfield(w->elements[0].field_no, "Cash");
    EXPECT_EQ(key(DARR), KH_NOT_HANDLED);
    EXPECT_EQ(key('3'), KH_NOT_HANDLED);
    EXPECT_EQ(key(DELE), KH_NOT_HANDLED) << "Delete edits a combo box's text";
    EXPECT_EQ(value(w), "Cash");
}

/* A platform layer that shows the drop-down itself: it answers request
   1802 as told, passes keys on unchanged and logs the list requests. */
struct FakePlatform {
    // The answer to a request to open the list: 1 lets the option menu go on to read keys for it,
    // 0 leaves everything to the platform. Being static, it outlives a test and is set again in
    // SetUp.
    static inline int drop_answer = 1;
    static inline std::vector<std::pair<int, int>> log;
    static int hook(int request, int value, void *)
    {
        switch (request) {
        case WSR_KEY: return value;
        case WSR_OPTION_DROP:
            log.emplace_back(request, value);
            // A nonzero value asks to open the list and zero to close it, so drop_answer applies
            // to opening alone.
            return value ? drop_answer : 0;
        case WSR_LIST_TOP:
        case WSR_ACTIVATION_QUEUED: log.emplace_back(request, value); return 1;
        default: return 0;
        }
    }
};

/* A source screen is read with the display not held (batch mode: what it
 * would show goes to the error output) when the engine is in batch mode
 * already, under a platform layer, or while I_INXFORM has bit 0x04 or
 * 0x08; the display's state is put back after, also when the source cannot
 * be opened. Only under a platform layer without those bits is that
 * failure reported again, naming the source. */
TEST_F(OptionMenus, ASourceScreenIsReadInBatchModeWhereItIsNotSeen)
{
    // Static, because the callbacks below are lambdas without captures, as plain function pointers
    // need, and can reach only static storage. Both vectors are therefore cleared for every case.
    static std::vector<int> held_at_open;
    static std::vector<std::string> messages;
    MemoryForms forms;
    // The source screen has two widgets, whose texts become the two items expected below.
    ASSERT_TRUE(forms.add("termsrc", 5, 20, [](ScreenBuilder &b) {
        b.widget(1, 1, 6, "net30");
        b.widget(2, 1, 6, "net60");
    }));
    /* left before the forms close their windows, also on a failed check */
    struct Restore {
        StackCells stack = stack_cells();
        MessageCells message = message_cells();
        ~Restore()
        {
            stack_cells() = stack;
            message_cells() = message;
            foundation_cells().ws_hook = nullptr;
            sm_iset(I_INXFORM, 0);
            model().current_screen = nullptr;
        }
    } restore;
    // Called when the source screen is opened. It notes whether the display is held at that moment
    // and answers 0.
    stack_cells().appmgr = [](int, void *, int *, int *) { return held_at_open.push_back(display_is_active()), 0; };
    message_cells().message_show = [](const char *text, int, int) {
        // Each message is tagged with the display's state at the time it is reported, so the
        // checks can tell a message shown during batch reading from one shown after the state was
        // put back.
        messages.push_back(std::string(text ? text : "") + (display_is_active() ? " shown" : " printed"));
    };
    // held_while_reading is the display state expected while the source is read, and reported
    // tells whether a second message must follow when the source is missing. Bit 0x01 alone is
    // there to show that other bits of I_INXFORM change nothing.
    struct Case {
        const char *what;
        bool batch, platform;
        int inxform;
        int held_while_reading;
        bool reported;
    } cases[] = {
        {"character mode", false, false, 0, 1, false},
        {"batch mode", true, false, 0, 0, false},
        {"a platform layer", false, true, 0, 0, true},
        {"I_INXFORM 0x04", false, false, 0x04, 0, false},
        {"I_INXFORM 0x08", false, false, 0x08, 0, false},
        {"a platform layer and I_INXFORM 0x08", false, true, 0x08, 0, false},
        {"I_INXFORM 0x01 only", false, false, 0x01, 1, false},
    };
    for (const Case &c : cases) {
        for (const char *source : {"termsrc", "nosuchsrc"}) {
            bool found = std::string(source) == "termsrc";
            // The previous round's lists are freed before its builder is replaced, because the
            // assignment below destroys the screen they hang on.
            if (builder_)
                optmenu_lists_free(builder_->screen());
            builder_ = std::make_unique<ScreenBuilder>();
            WIDGET_REC *w = builder_->widget(2, 10, 8, "terms");
            w->widget_type = WT_OPTION;
            // The edit is the kind byte, a zero row count and the name with its null. For
            // "termsrc" that makes 1 + 1 + 7 + 1 = 10 bytes, and the size is passed because the
            // zero in the middle would end a C string.
            std::string edit = std::string(1, char(OPT_SOURCE_SCREEN)) + '\0' + source;
            ASSERT_EQ(edit_put(obj_ext_chain(w), ED_DROP_DOWN, edit.c_str(), edit.size() + 1), 0);
            model().current_screen = builder_->screen();
            held_at_open.clear();
            messages.clear();
            // Keeps the state from before the case. It is put back only after the check that the
            // build itself restored what this line set.
            int before = display_active_set(c.batch ? 0 : 1);
            // The hook answers 0 to every request; that a hook is present is all that counts as a
            // platform layer here.
            if (c.platform)
                foundation_cells().ws_hook = [](int, int, void *) { return 0; };
            sm_iset(I_INXFORM, c.inxform);
            OPTMENU_LIST *l = optmenu_build_list(w, 0);
            // The bits and the hook are cleared straight after the build, so only the build sees
            // them and the next round starts without them.
            sm_iset(I_INXFORM, 0);
            foundation_cells().ws_hook = nullptr;
            std::string what = std::string(c.what) + ", " + source;
            EXPECT_EQ(display_is_active(), c.batch ? 0 : 1) << what << ": put back";
            display_active_set(before);
            // Comparing the whole vector also checks that the source was opened exactly once,
            // whether or not it was found.
            EXPECT_EQ(held_at_open, std::vector<int>{c.held_while_reading}) << what;
            if (found) {
                ASSERT_NE(l, nullptr) << what;
                EXPECT_EQ(l->count, 2) << what;
                EXPECT_TRUE(messages.empty()) << what;
                continue;
            }
            EXPECT_EQ(l, nullptr) << what;
            /* the reader's own report, then the option menu's */
            ASSERT_FALSE(messages.empty()) << what;
            EXPECT_NE(messages[0].find("(nosuchsrc)"), std::string::npos) << what;
            // The reader reports while the display is still in its reading state, so the expected
            // tag follows held_while_reading.
            std::string while_reading = c.held_while_reading ? " shown" : " printed";
            EXPECT_EQ(messages[0].substr(messages[0].size() - while_reading.size()), while_reading) << what;
            ASSERT_EQ(messages.size(), c.reported ? 2u : 1u) << what;
            if (c.reported) {
                EXPECT_NE(messages[1].find("(nosuchsrc)"), std::string::npos) << what;
                // The second report must come after the display is put back. It is expected only
                // in a case that starts with the display held, so its last 6 characters are "
                // shown".
                EXPECT_EQ(messages[1].substr(messages[1].size() - 6), " shown") << what;
            }
        }
    }
}

// Runs the same fixture under FakePlatform. The hook goes in after the base set-up, with the log
// emptied and drop_answer back at 1, and comes out before the base tear-down frees the lists.
class PlatformOptionMenus : public OptionMenus {
  protected:
    void SetUp() override
    {
        OptionMenus::SetUp();
        FakePlatform::drop_answer = 1;
        FakePlatform::log.clear();
        foundation_cells().ws_hook = FakePlatform::hook;
    }
    void TearDown() override
    {
        foundation_cells().ws_hook = nullptr;
        OptionMenus::TearDown();
    }
};

using Log = std::vector<std::pair<int, int>>;

TEST_F(PlatformOptionMenus, ThePlatformsDropDownStepsAndTakesTheItem)
{
    WIDGET_REC *w = with_items({"Cash", "30 days", "60 days"});
    int f = w->elements[0].field_no;
    // Opening logs the position of the current value, and each step logs the new one: from "Cash",
    // Down and blank give 1, 2, 3, while Left wraps from 1 to 3. Home at item 1 moves nothing and
    // logs nothing. Enter, new line and Tab take the item: the activation is queued, the list
    // closed, and the event's key becomes TAB for the caller to act on. Exit closes the list
    // without an activation, yet the item stepped to stays in the field.
    struct Case {
        std::vector<int> keys; /* read after ZOOM opened the list */
        const char *to;
        int answer;
        int event_key;
        Log log;
    } cases[] = {
        {{DARR, ' ', XMIT}, "60 days", KH_NOT_HANDLED, TAB,
         {{WSR_OPTION_DROP, 1}, {WSR_LIST_TOP, 1}, {WSR_LIST_TOP, 2}, {WSR_LIST_TOP, 3},
          {WSR_ACTIVATION_QUEUED, 0}, {WSR_OPTION_DROP, 0}}},
        {{LARR, NL}, "60 days", KH_NOT_HANDLED, TAB,
         {{WSR_OPTION_DROP, 1}, {WSR_LIST_TOP, 1}, {WSR_LIST_TOP, 3}, {WSR_ACTIVATION_QUEUED, 0},
          {WSR_OPTION_DROP, 0}}},
        {{HOME, '3', TAB}, "30 days", KH_NOT_HANDLED, TAB,
         {{WSR_OPTION_DROP, 1}, {WSR_LIST_TOP, 1}, {WSR_LIST_TOP, 2}, {WSR_ACTIVATION_QUEUED, 0},
          {WSR_OPTION_DROP, 0}}},
        {{DARR, EXIT}, "30 days", KH_DROP, ZOOM,
         {{WSR_OPTION_DROP, 1}, {WSR_LIST_TOP, 1}, {WSR_LIST_TOP, 2}, {WSR_OPTION_DROP, 0}}},
    };
    for (const Case &c : cases) {
        sm_putfield(f, "Cash");
        FakePlatform::log.clear();
        // Keys put back are read last in, first out, so they are pushed in reverse to be read in
        // the order listed.
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it)
            sm_ungetkey(*it);
        KEY_EVENT ev{ZOOM, 0, 0, 0};
        EXPECT_EQ(optmenu_key(&ev, 0), c.answer) << c.to;
        EXPECT_EQ(ev.key, c.event_key) << c.to;
        EXPECT_EQ(value(w), c.to);
        EXPECT_EQ(FakePlatform::log, c.log) << c.to;
    }
}

TEST_F(PlatformOptionMenus, ANotabFieldKeepsTheCursorAfterTheChoice)
{
    WIDGET_REC *w = with_items({"Cash", "30 days"});
    // With this flag the choice must not turn into a Tab: the event's key becomes 0 and the answer
    // is handled, so the caller has no key left to move the cursor with.
    w->elements[0].flags[1] |= 0x20; /* NOTAB */
    sm_ungetkey(XMIT);
    KEY_EVENT ev{OPTDN, 0, 0, 0};
    EXPECT_EQ(optmenu_key(&ev, 0), KH_HANDLED);
    EXPECT_EQ(ev.key, 0);
}

TEST_F(PlatformOptionMenus, APlatformThatKeepsTheListUpHandlesTheKeyAlone)
{
    WIDGET_REC *w = with_items({"Cash", "30 days"});
    sm_putfield(w->elements[0].field_no, "Cash");
    // No keys are queued, because with the answer 0 none may be read. The log must hold the
    // request to open and no request to close.
    FakePlatform::drop_answer = 0;
    KEY_EVENT ev{ZOOM, 0, 0, 0};
    EXPECT_EQ(optmenu_key(&ev, 0), KH_HANDLED);
    EXPECT_EQ(FakePlatform::log, (Log{{WSR_OPTION_DROP, 1}}));
    EXPECT_EQ(value(w), "Cash");
}

TEST_F(PlatformOptionMenus, SteppingInPlaceTellsThePlatformThePosition)
{
    WIDGET_REC *w = with_items({"Cash", "30 days", "60 days"});
    sm_putfield(w->elements[0].field_no, "30 days");
    // Without an open list the arrow changes the field directly. The platform is told the new
    // position, 3, and is sent no request to open or close a list.
    EXPECT_EQ(key(DARR), KH_HANDLED);
    EXPECT_EQ(value(w), "60 days");
    EXPECT_EQ(FakePlatform::log, (Log{{WSR_LIST_TOP, 3}}));
}

} // namespace
