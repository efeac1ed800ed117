/*
 * optpopup_test.cpp - the list popup of an option menu on the character
 * display, run by the data-entry loop over a form opened through the
 * window stack: the field follows the popup's cursor, a cancel puts the
 * value back, and the application's field functions are back after it.
 */
#include <string>
#include <vector>

#include "keys_fixture.h"
#include "test_windows.h"
#include "inputstate.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/qpl/fnbridge.h"
#include "optkey.h"
#include "entry_cells.h"

namespace {

// Opens a form through the window stack, queues keys and sends ZOOM to the option field, so that
// the list popup runs its own entry loop over those keys. After the popup has closed, the tests
// look at the answer, the event's key, the field's text and the current screen. The base fixture
// also installs an application field function under a name the popup uses itself, to see that it
// neither runs in the popup nor is lost after it. Queued keys must end with one that closes the
// popup, since the loop goes on reading until then.
enum { WT_OPTION = 8, ED_ITEMS = 26, ED_DROP_DOWN = 87, LIST_FIELD_FUNCS = 15 };

/* An application field function of the same name as the popup's: it must
   not run while the popup is open. */
int application_calls = 0;
int application_fentry(int, char *, int, int)
{
    ++application_calls;
    return 0;
}

// Fixture with a form of two fields, the first an option menu. A derived class changes the list by
// overriding items() and visible_rows().
class CharacterPopup : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        model_entry_cells_fill();
        // Field functions are looked up and called through the installed lists, so the row
        // installed at the end of set-up can be reached by its name.
        validation_func_lookup() = installed_func_lookup;
        validation_func_call() = installed_func_call;
        application_calls = 0;
        windows = std::make_unique<TestWindows>();
        windows->known["form"] = {};
        // The layout runs when the window is opened, not here, so it must be in place before the
        // open below. It captures the fixture, and the virtual calls in it reach the overrides of
        // a derived class.
        windows->layouts["form"] = [this](ScreenBuilder &b) {
            WIDGET_REC *w = b.widget(2, 10, 8, "terms");
            w->widget_type = WT_OPTION;
            // The second byte is the number of rows the popup shows at a time, and the last byte
            // is an empty source name.
            b.edit_bytes(w, ED_DROP_DOWN, {OPT_SOURCE_ITEMS, static_cast<unsigned char>(visible_rows()), 0});
            int n = 1;
            for (const std::string &item : items())
                EXPECT_EQ(edit_put_nth(obj_ext_chain(w), ED_ITEMS, n++, item.c_str(), item.size() + 1), 0);
            b.widget(4, 10, 8, "next");
        };
        ASSERT_EQ(exec_service(EXEC_WINDOW_OPEN, const_cast<char *>("form")), 0);
        FNC_ENTRY row{};
        row.name = const_cast<char *>("fentry");
        row.func = reinterpret_cast<sm_func_t>(&application_fentry);
        // The number of rows is passed by address, so it needs a variable of its own.
        int count = 1;
        sm_install(LIST_FIELD_FUNCS, &row, &count);
    }
    void TearDown() override
    {
        // The lists belong to widgets of the open form, so they are freed before the windows, and
        // the form with them, go away.
        if (SCREEN_REC *s = model().current_screen)
            optmenu_lists_free(s);
        windows.reset();
        validation_func_lookup() = nullptr;
        validation_func_call() = nullptr;
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    virtual std::vector<std::string> items() const { return {"Cash", "30 days", "60 days"}; }
    virtual int visible_rows() const { return 0; }
    /* Keys read in the popup opened on the field at a value: the answer,
       the event's key and the value after it. */
    struct Run {
        int answer, key;
        std::string value;
    };
    // Sets the start value, makes the field current and queues the keys in reverse, because the
    // key put back last is read first. ZOOM then opens the popup, and the call returns once a key
    // has closed it.
    Run popup(const std::string &from, const std::vector<int> &keys)
    {
        int f = sm_n_fldno("terms");
        sm_putfield(f, from.c_str());
        sm_gofield(f);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            sm_ungetkey(*it);
        KEY_EVENT ev{ZOOM, 0, 0, 0};
        int answer = optmenu_key(&ev, 0);
        return {answer, ev.key, terms()};
    }
    static std::string terms()
    {
        const char *p = sm_fptr(sm_n_fldno("terms"));
        // A null pointer becomes "(none)", so a field that is not there shows up as a failed
        // comparison.
        std::string t = p ? p : "(none)";
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    }
    std::unique_ptr<TestWindows> windows;
};

TEST_F(CharacterPopup, TheFieldFollowsTheCursorAndACancelPutsTheValueBack)
{
    SCREEN_REC *form = model().current_screen;
    int terms_field = sm_n_fldno("terms");
    ASSERT_GT(terms_field, 0);
    // The number of installed field functions before any popup, compared again at the end to see
    // that the popup's own rows are gone.
    int installed = 0;
    install_list(LIST_FIELD_FUNCS, &installed);
    // Down from "Cash" puts "30 days" in the field at once. Tab or Enter keeps it and hands the
    // caller a TAB; Esc puts back the value from before the popup and leaves ZOOM in the event. A
    // key the popup has no use for closes it too, but the item stays and the key goes back to the
    // queue.
    struct Case {
        const char *what;
        const char *from;
        std::vector<int> keys; /* read in the popup */
        const char *to;
        int answer;
        int event_key;
    } cases[] = {
        {"Down and Tab: the item passed to stays", "Cash", {DARR, TAB}, "30 days", KH_NOT_HANDLED, TAB},
        {"Down twice and Enter", "Cash", {DARR, DARR, XMIT}, "60 days", KH_NOT_HANDLED, TAB},
        {"Down and Esc: the value it had", "Cash", {DARR, EXIT}, "Cash", KH_DROP, ZOOM},
        {"Up from the middle and Esc", "30 days", {UARR, EXIT}, "30 days", KH_DROP, ZOOM},
        {"a key for the loop below ends it, the item kept", "Cash", {DARR, PF(1)}, "30 days", KH_HANDLED, ZOOM},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(model().current_screen, form) << c.what;
        sm_putfield(terms_field, c.from);
        sm_gofield(terms_field);
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it)
            sm_ungetkey(*it);
        KEY_EVENT ev{ZOOM, 0, 0, 0};
        EXPECT_EQ(optmenu_key(&ev, 0), c.answer) << c.what;
        EXPECT_EQ(ev.key, c.event_key) << c.what;
        EXPECT_EQ(model().current_screen, form) << c.what;
        EXPECT_EQ(terms(), c.to) << c.what;
        // Reading the key here proves that it was put back, and also takes it out of the queue.
        if (c.keys.back() == PF(1)) {
            EXPECT_EQ(sm_getkey(), PF(1)) << "the key is read next";
        }
    }
    EXPECT_EQ(application_calls, 0) << "the application's function ran in the popup";
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_FIELD_FUNCS, &count);
    ASSERT_EQ(count, installed) << "the application's field functions are back";
    int named = 0;
    // Equal counts could hide a swapped row, so the entry is also checked by name: exactly one
    // "fentry", and it calls the application's function.
    for (int i = 0; i < count; ++i)
        if (rows[i].name && std::string(rows[i].name) == "fentry") {
            ++named;
            EXPECT_EQ(rows[i].func, reinterpret_cast<sm_func_t>(&application_fentry));
        }
    EXPECT_EQ(named, 1);
}

TEST_F(CharacterPopup, HelpInTheListAsksForTheOptionFieldsOnlineTopic)
{
    // Static, because the hook below is a lambda without captures; emptied in case the test runs
    // again in the same process.
    static std::vector<std::string> topics;
    topics.clear();
    FIELD_REC *terms_field = model().current_screen->fields[sm_n_fldno("terms") - 1];
    ASSERT_EQ(edit_put_text(obj_ext_chain(terms_field->widget), 71, "payment-terms"), 0);
    FNC_ENTRY hook{};
    // The plus sign turns the lambda into a plain function pointer, which the cast needs.
    hook.func = reinterpret_cast<sm_func_t>(+[](char *topic) {
        topics.push_back(topic);
        return 0;
    });
    int one = 1, none = 0;
    sm_install(105, &hook, &one);
    // EXIT is queued behind HELP to close the popup, which must still be open after the help. The
    // hook is taken out right after, before the checks.
    Run r = popup("Cash", {HELP, EXIT});
    sm_install(105, nullptr, &none);
    EXPECT_EQ(topics, std::vector<std::string>{"payment-terms"});
    EXPECT_EQ(r.value, "Cash") << "the popup stays open over the help";
}

/* Twelve items, five of them shown at a time. */
class LongPopup : public CharacterPopup {
  protected:
    // Gives "item 1" to "item 12", so the number in a text is also its position in the list.
    std::vector<std::string> items() const override
    {
        std::vector<std::string> v;
        for (int n = 1; n <= 12; ++n)
            v.push_back("item " + std::to_string(n));
        return v;
    }
    int visible_rows() const override { return 5; }
};

TEST_F(LongPopup, TheItemsScrollUnderTheCursorAtTheEndsOfTheRows)
{
    // The counts are chosen to pass an edge: six Downs leave the five visible rows, five Ups leave
    // them at the top, and twenty Downs run beyond the twelve items.
    std::vector<int> down_six(6, DARR), up_five(5, UARR), down_all(20, DARR);
    auto with = [](std::vector<int> keys, int last) {
        keys.push_back(last);
        return keys;
    };
    // Arrows in the popup stop at the ends instead of wrapping. Opened at item 12 the rows show 8
    // to 12, so four Ups reach the first row and the fifth scrolls to item 7. SPGU pages forward
    // by five: the first row goes from 1 to 6, then to 8 instead of 11, because the last full page
    // starts at 12 - 5 + 1 = 8, and it stays there. SPGD pages back, from 12 to 7.
    struct Case {
        const char *what;
        const char *from;
        std::vector<int> keys;
        const char *to;
    } cases[] = {
        {"Down past the fifth row", "item 1", with(down_six, TAB), "item 7"},
        {"Down to the end stops at the last", "item 1", with(down_all, TAB), "item 12"},
        {"opened at the last item, Up past the first row", "item 12", with(up_five, TAB), "item 7"},
        {"a page on", "item 1", {SPGU, TAB}, "item 6"},
        {"pages on stop at the last page", "item 1", {SPGU, SPGU, SPGU, TAB}, "item 8"},
        {"a page back", "item 12", {SPGD, XMIT}, "item 7"},
        {"scrolled, then Esc", "item 2", with(down_six, EXIT), "item 2"},
    };
    for (const Case &c : cases) {
        Run r = popup(c.from, c.keys);
        EXPECT_EQ(r.value, c.to) << c.what;
        // The form must be the current screen again after each run, which shows that the popup's
        // window was closed however it ended.
        EXPECT_EQ(model().current_screen->name, std::string("form")) << c.what;
    }
}

} // namespace
