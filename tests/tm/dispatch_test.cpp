/*
 * dispatch_test.cpp - transactions and their attributes, and the dispatch
 * of events to the hook function, the transaction model and the common
 * model, with recording handlers installed as prototyped functions.
 */
#include <map>
#include <string>
#include <vector>

#include "korv/foundation/installed.h"
#include "tm_fixture.h"

namespace {
// Shared between a test and the three handlers: the test fills answers and pushes before it raises
// an event, and the handlers append to calls, so one list shows the order across all three.
struct Recorder {
    std::vector<std::string> calls;
    std::map<std::string, std::map<int, int>> answers; /* handler -> event -> result */
    std::map<std::string, std::vector<int>> pushes;     /* handler -> events pushed when called */
};
// The handlers are plain functions that receive only an event number, so what they record has to
// live in one static object reached from here.
Recorder &rec()
{
    static Recorder r;
    return r;
}

// Logs the call as "who EVENT", pushes the events set for this handler, then looks up its result.
// The pushes are made while the handler is still running, so they are already on the event stack
// when the dispatcher sees the result.
int answer(const char *who, int event)
{
    rec().calls.push_back(std::string(who) + " " + sm_tm_event_name(event));
    for (int e : rec().pushes[who])
        sm_tm_push_model_event(e);
    auto &a = rec().answers[who];
    auto it = a.find(event);
    // An event with no answer set gives TM_PROCEED, so a handler a test leaves alone passes the
    // event on to the next kind.
    return it == a.end() ? TM_PROCEED : it->second;
}
int hook(int event) { return answer("hook", event); }
int model(int event) { return answer("model", event); }
int common(int event) { return answer("common", event); }

// The name before the parenthesis is what a property refers to: "rec_hook" and "rec_model" are set
// by the fixture, while no property here names "dm_common_model". The "(i)" declares the single
// int argument, which must match the handlers' signature.
FNC_ENTRY g_rows[] = {
    {const_cast<char *>("rec_hook(i)"), reinterpret_cast<sm_func_t>(hook), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("rec_model(i)"), reinterpret_cast<sm_func_t>(model), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("dm_common_model(i)"), reinterpret_cast<sm_func_t>(common), 0, CALL_PROTO, 0, 0},
};

using Calls = std::vector<std::string>;
} // namespace

class TmDispatch : public TmTest {
  protected:
    void SetUp() override
    {
        TmTest::SetUp();
        // The recorder is static and outlives each test, so without this reset calls and answers
        // would leak into the next one.
        rec() = Recorder{};
        // Must equal the number of rows in g_rows.
        int count = 3;
        sm_install(LIST_PROTO, g_rows, &count);
        w_ = b_.widget(1, 1, 5, "order_no");
        tv_ = b_.tview("orders", {w_});
        // The model is named on the screen, whereas ready() names the hook on the table view
        // itself.
        prop(b_.screen(), DM_TRAN_MODEL, "rec_model");
        use(b_);
    }
    /* A transaction on "orders" with it current; with_hook names the
       hook function in its 'function' property. */
    TM_TRANSACTION *ready(bool with_hook = true)
    {
        if (with_hook)
            prop(tv_, DM_HOOK_FN, "rec_hook");
        // The checks below are EXPECT and not ASSERT because a fatal assertion needs a function
        // returning void, and this one returns the transaction.
        TM_TRANSACTION *t = start("t1");
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(sm_tm_get_model(), 0);
        EXPECT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "orders"), 0);
        return t;
    }
    Scene b_;
    WIDGET_REC *w_ = nullptr;
    TVIEW_REC *tv_ = nullptr;
};

TEST_F(TmDispatch, EachKindIsCalledWhileTheOneBeforeProceeds)
{
    ready();
    EXPECT_EQ(sm_tm_trans_model(TM_SELECT), 0);
    EXPECT_EQ(rec().calls, (Calls{"hook TM_SELECT", "model TM_SELECT", "common TM_SELECT"}));

    // Clears the answers as well as the calls, so each step starts with every handler proceeding.
    rec() = Recorder{};
    rec().answers["model"][TM_SELECT] = TM_OK;
    sm_tm_trans_model(TM_SELECT);
    EXPECT_EQ(rec().calls, (Calls{"hook TM_SELECT", "model TM_SELECT"})) << "the common model is not called";

    rec() = Recorder{};
    // The same TM_OK from the model that kept TM_SELECT from the common model does not stop
    // TM_START.
    rec().answers["hook"][TM_START] = TM_OK;
    rec().answers["model"][TM_START] = TM_OK;
    sm_tm_trans_model(TM_START);
    EXPECT_EQ(rec().calls, (Calls{"hook TM_START", "model TM_START", "common TM_START"})) << "START reaches all";
}

TEST_F(TmDispatch, WithoutAFunctionPropertyTheModelTakesTheEvent)
{
    // rec_hook is still installed, but nothing names it, so it must not appear in the calls.
    ready(false);
    rec().answers["model"][TM_SAVE] = TM_OK;
    sm_tm_trans_model(TM_SAVE);
    EXPECT_EQ(rec().calls, (Calls{"model TM_SAVE"}));
}

TEST_F(TmDispatch, ResultsQueueCheckEventsThatRunLastPushedFirst)
{
    ready();
    // The check result ends TM_SELECT at the hook and queues TM_TEST_ONE_ROW, which then goes
    // through the same dispatch starting at the hook; TM_OK ends it there.
    rec().answers["hook"][TM_SELECT] = TM_CHECK_ONE_ROW;
    rec().answers["hook"][TM_TEST_ONE_ROW] = TM_OK;
    rec().pushes["model"] = {};
    sm_tm_trans_model(TM_SELECT);
    EXPECT_EQ(rec().calls, (Calls{"hook TM_SELECT", "hook TM_TEST_ONE_ROW"}));

    // These cases hand a result straight to the checker, with no handler called. 77 stands for a
    // result with no meaning of its own, which is treated like TM_FAILURE.
    struct Case {
        int result, queued;
    } cases[] = {{TM_CHECK, TM_TEST_ERROR},
                 {TM_CHECK_SOME_ROWS, TM_TEST_SOME_ROWS},
                 {TM_UNSUPPORTED, TM_NOTE_UNSUPPORTED},
                 {TM_FAILURE, TM_NOTE_FAILURE},
                 {77, TM_NOTE_FAILURE}};
    for (const Case &c : cases) {
        // Starting from an empty stack lets the second pop, which gives 0, prove that exactly one
        // event was queued.
        sm_tm_clear_model_events();
        sm_tm_checker(c.result);
        EXPECT_EQ(sm_tm_pop_model_event(), c.queued) << c.result;
        EXPECT_EQ(sm_tm_pop_model_event(), 0);
    }
}

TEST_F(TmDispatch, AnEventRepeatingThePreviousOneIsNotDispatched)
{
    ready();
    rec().answers["hook"][TM_SEL_GEN] = TM_OK;
    // The hook pushes this event every time it is called, so dispatching the repeat would call it
    // again and push again without end.
    rec().pushes["hook"] = {TM_SEL_GEN};
    sm_tm_trans_model(TM_SEL_GEN);
    EXPECT_EQ(rec().calls, (Calls{"hook TM_SEL_GEN"})) << "the re-raised event is stopped";
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
}

TEST_F(TmDispatch, ThirtyTwoPushesLoseTheFirst)
{
    // The stack holds 31 events. The 32nd push still succeeds but drops the oldest and returns it,
    // 1001, so the pops run from 1032 down to 1002. Since 0 is what a pop gives for an empty
    // stack, it cannot be pushed.
    for (int i = 1; i <= 31; ++i)
        EXPECT_EQ(sm_tm_push_model_event(1000 + i), 0);
    EXPECT_EQ(sm_tm_push_model_event(1032), 1001);
    for (int i = 32; i >= 2; --i)
        EXPECT_EQ(sm_tm_pop_model_event(), 1000 + i);
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
    EXPECT_EQ(sm_tm_push_model_event(0), -1);
}

TEST_F(TmDispatch, EventNamesAndCodes)
{
    EXPECT_EQ(sm_tm_event("TM_POST_RELEASE"), 54);
    EXPECT_EQ(sm_tm_event("TM_CLEAR_SEL_COUNT_FLAG"), 1052);
    // An unknown name gives 0, and an unknown number below gives its own digits as text.
    EXPECT_EQ(sm_tm_event("TM_NOTHING"), 0);
    EXPECT_STREQ(sm_tm_event_name(TM_VAL_BUILD_PERFORM), "TM_VAL_BUILD_PERFORM");
    EXPECT_STREQ(sm_tm_event_name(999), "999");
}

TEST_F(TmDispatch, AttributesReadSetProposeAndRefuse)
{
    // These two must come before ready(), while no transaction exists.
    EXPECT_EQ(sm_tm_iset(TM_VALUE, 1), -2) << "no transaction";
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
    TM_TRANSACTION *t = ready();
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "t1");
    EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "orders") << "the only table view is the root";
    EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "orders");
    EXPECT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "rec_model");
    EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -1), 0);
    // Returns 0 although -7 is dropped: a proposal only takes effect while no status is set. The
    // message text proposals further down behave the same way.
    EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -7), 0);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1) << "a proposal keeps the status already set";
    EXPECT_EQ(sm_tm_iset(TM_OCC, 4), 0);
    EXPECT_EQ(sm_tm_inquire(TM_OCC), 4);
    EXPECT_EQ(sm_tm_iset(TM_EMSG_USED, 5), 0);
    EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1) << "a flag reads back as 1";
    EXPECT_EQ(sm_tm_iset(TM_CURRENT_MODE, 2), -1) << "set through sm_tm_set_mode only";
    EXPECT_EQ(sm_tm_pset(TM_ROOT_NAME, "x"), -1);
    EXPECT_EQ(sm_tm_pset(TM_USER_BUFFER, "kept"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_USER_BUFFER), "kept");
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "first"), 0);
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "second"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "first");
    EXPECT_EQ(sm_tm_set_mode(9), DM_TM_ERR_MODE);
    EXPECT_EQ(sm_tm_set_mode(TM_VIEW_MODE), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_VIEW_MODE);

    std::string name(31, 'n');
    // Writes the name directly, 31 characters and the terminator, 32 bytes in all.
    std::memcpy(t->name, name.c_str(), 32);
    char buffer[40];
    // The size leaves out the terminator: 30 is too small for 31 characters, while 31 is enough
    // and fills 32 bytes of the buffer.
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 30), -1);
    EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buffer, 31), 0);
    EXPECT_EQ(buffer, name);
    // A numeric attribute cannot be copied as text.
    EXPECT_EQ(sm_tm_pcopy(TM_STATUS, buffer, 31), DM_TM_ERR_BAD_MEMBER);
}

TEST_F(TmDispatch, CurrentInformationTakesEachAttributeInItsOwnForm)
{
    char *text = nullptr;
    int value = 7;
    EXPECT_EQ(sm_tm_curinfo_get(TM_STATUS, &text, &value), DM_TM_ERR_NO_TRANSACTION);
    // The output is cleared from 7 to 0 even though the call fails.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(sm_tm_curinfo_store(TM_OCC, nullptr, 4), -2) << "no transaction";
    ready();
    // Each attribute uses only the argument of its own kind: the text is ignored here, and the 9
    // given with "kept" below is ignored too, reading back as 0.
    EXPECT_EQ(sm_tm_curinfo_store(TM_OCC, "not a number's", 4), 0);
    EXPECT_EQ(sm_tm_curinfo_store(TM_USER_BUFFER, "kept", 9), 0);
    EXPECT_EQ(sm_tm_curinfo_store(TM_PROPOSE_MSG_TEXT, "first", 0), 0);
    EXPECT_EQ(sm_tm_curinfo_store(TM_PROPOSE_MSG_TEXT, "second", 0), 0);
    /* refused as the typed stores refuse them */
    EXPECT_EQ(sm_tm_curinfo_store(TM_ROOT_NAME, "x", 0), -1);
    EXPECT_EQ(sm_tm_curinfo_store(TM_CURRENT_MODE, nullptr, 2), -1);
    EXPECT_EQ(sm_tm_curinfo_store(TM_USER_BUFFER, nullptr, 0), -1);
    ASSERT_EQ(sm_tm_set_mode(TM_VIEW_MODE), 0);
    struct Case {
        int attribute, rc;
        const char *text; /* null: a number */
        int value;
    } cases[] = {
        {TM_OCC, 0, nullptr, 4},
        {TM_USER_BUFFER, 0, "kept", 0},
        {TM_MSG_TEXT, 0, "first", 0},
        {TM_TRAN_NAME, 0, "t1", 0},
        {TM_CURRENT_MODE, 0, nullptr, TM_VIEW_MODE},
        {32, DM_TM_ERR_BAD_MEMBER, nullptr, 0},
    };
    for (const Case &c : cases) {
        // Leftover values in both outputs show that every call writes both, the unused one as null
        // or 0, including the refused attribute 32.
        text = const_cast<char *>("left over");
        value = -99;
        EXPECT_EQ(sm_tm_curinfo_get(c.attribute, &text, &value), c.rc) << c.attribute;
        if (c.text)
            EXPECT_STREQ(text, c.text) << c.attribute;
        else
            EXPECT_EQ(text, nullptr) << c.attribute;
        EXPECT_EQ(value, c.value) << c.attribute;
    }
}

TEST_F(TmDispatch, TransactionsAreFoundByNameAndFreedWithTheirRecords)
{
    TM_TRANSACTION *t = ready();
    EXPECT_EQ(sm_tm_find_transaction("t1"), t);
    // The argument is a transaction name and a root separated by a space; "nothing" is not a table
    // view, so the lookup fails although t1 exists.
    EXPECT_EQ(sm_tm_get_transaction("t1 nothing"), nullptr) << "the root must be a table view";
    EXPECT_NE(ext_block_find(tv_->h.extensions, EXT_TM_TV_INFO), nullptr);
    EXPECT_EQ(tm_screen_has_transaction(b_.screen()), 1);
    // Starting at 1 makes the status of 0 below proof that it was written.
    int status = 1, message = 1;
    char *text = nullptr;
    sm_tm_pset(TM_MSG_TEXT, "done");
    // Takes no transaction argument and acts on the current one. The text it hands back is read
    // after the transaction is gone, so it must outlive it.
    tm_transaction_free(&status, &message, &text);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(text, "done");
    EXPECT_EQ(ext_block_find(tv_->h.extensions, EXT_TM_TV_INFO), nullptr);
    EXPECT_EQ(sm_tm_find_transaction("t1"), nullptr);
    EXPECT_EQ(tm_screen_has_transaction(b_.screen()), 0);
}

TEST_F(TmDispatch, TheRootComesFromTheLinksWhenNoPropertyNamesIt)
{
    // Uses scenes of its own, each made current with use(), because the fixture's scene has only
    // one table view.
    Scene b;
    b.tview("items", {b.widget(1, 1, 5, "i")});
    b.tview("orders", {b.widget(2, 1, 5, "o")});
    b.tview("customer", {b.widget(3, 1, 5, "c")});
    // The links run customer to orders to items, so customer is the only view that is no link's
    // child.
    link(b, 4, "l1", "orders", "items");
    link(b, 5, "l2", "customer", "orders");
    use(b);
    EXPECT_STREQ(tm_find_root(), "customer");
    // The property overrides the links, which would still give customer.
    prop(b.screen(), DM_ROOT, "-none-");
    EXPECT_EQ(tm_find_root(), nullptr);

    Scene two;
    two.tview("a", {two.widget(1, 1, 5, "a1")});
    two.tview("b", {two.widget(2, 1, 5, "b1")});
    use(two);
    EXPECT_EQ(tm_find_root(), nullptr) << "two table views and no link: no single root";
}

TEST_F(TmDispatch, BeforeImageStateSavesAndRestoresOnce)
{
    ready();
    EXPECT_EQ(tm_tv_bi_state(0), 0);
    // -1 saves and -2 restores, one level deep: a second save before a restore is refused, and so
    // is a second restore. Other values, such as 3, are refused as well.
    EXPECT_EQ(tm_tv_bi_state(-1), 0);
    EXPECT_EQ(tm_tv_bi_state(-1), -1);
    EXPECT_EQ(tm_tv_bi_state(-2), 0);
    EXPECT_EQ(tm_state().current->cur_tv->bi_state, 0);
    EXPECT_EQ(tm_tv_bi_state(-2), -1);
    EXPECT_EQ(tm_tv_bi_state(3), -1);
}
