/*
 * xa_test.cpp - transaction-processing and XA statements with the hooks
 * absent and present: what reaches each hook and what the statements
 * answer.
 */
#include <string>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/tm/tmxa.h"
#include "tm_fixture.h"

namespace {
// Links the tests with the two hooks below: a test sets the answers before a call, the hooks log
// what reaches them, and the test then reads the log.
struct Hooks {
    std::vector<std::string> seen;  /* "xa <op> <value>" and "mw <op> <text>" */
    int xa_answer = 0;               /* the XA hook's answer */
    int mw_answer = 0;               /* the middleware's answer */
    const char *xa_text = nullptr;   /* the text an error request gets */
};
// The hooks are plain functions with no place for a context pointer, so they reach their record
// through this single instance; SetUp replaces it with a fresh one for each test.
Hooks &hooks()
{
    static Hooks h;
    return h;
}

int xa_hook(int operation, void *data)
{
    auto *r = static_cast<XA_REQUEST *>(data);
    hooks().seen.push_back("xa " + std::to_string(operation) + " " + std::to_string(r->value));
    // For the two error requests, data points to the caller's text pointer. Only the address is
    // stored, so the string behind xa_text must live until the caller has used it.
    if ((operation == XA_OP_ERR_MSG || operation == XA_OP_MON_ERR_MSG) && r->data)
        *static_cast<const char **>(r->data) = hooks().xa_text;
    return hooks().xa_answer;
}

int mw_hook(int operation, void *data)
{
    // Here data is the command text itself, not an XA_REQUEST as in xa_hook.
    hooks().seen.push_back("mw " + std::to_string(operation) + " " + static_cast<const char *>(data));
    return hooks().mw_answer;
}
} // namespace

class TmXa : public TmTest {
  protected:
    void SetUp() override
    {
        TmTest::SetUp();
        hooks() = Hooks{};
    }
    void TearDown() override
    {
        // The hook cells are global, so they are emptied here to keep a later test from calling
        // these hooks.
        hook_cells().xa_hook = nullptr;
        hook_cells().middleware_hook = nullptr;
        TmTest::TearDown();
    }
};

TEST_F(TmXa, WithoutHooksNothingIsInATransaction)
{
    EXPECT_EQ(sm_xa_begin(), -1);
    EXPECT_EQ(sm_xa_commit(), -1);
    // The answer without a hook differs by call: -2 here, -1 for begin and commit, but 0 for
    // tp_command.
    EXPECT_EQ(sm_tp_exec("anything"), -2);
    EXPECT_EQ(tp_command("anything"), 0);
    EXPECT_EQ(sm_xa_in_tran(), 0);
    EXPECT_EQ(sm_xa_status(), 0);
    EXPECT_EQ(sm_xa_set_timeout(30), -1);
    EXPECT_EQ(dm_hook_a_call(1, 2, 3), -1);
}

TEST_F(TmXa, MiddlewareAnswersMapToResults)
{
    hook_cells().middleware_hook = mw_hook;
    struct Case {
        int answer;
        // 0 and 2 both count as success and 5 becomes -1, while 10 and -4 come back unchanged.
        int result;
    } cases[] = {{0, 0}, {2, 0}, {5, -1}, {10, 10}, {-4, -4}};
    for (const Case &c : cases) {
        hooks().mw_answer = c.answer;
        EXPECT_EQ(sm_xa_commit(), c.result) << c.answer;
    }
    EXPECT_EQ(hooks().seen.back(), "mw 124 XA_COMMIT");
    // The middleware still answers -4 from the last case, yet this gives 0; the value shows up
    // afterwards in the text of the next XA_BEGIN.
    EXPECT_EQ(sm_xa_set_timeout(30), 0);
    hooks().mw_answer = 0;
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(hooks().seen.back(), "mw 124 XA_BEGIN TIMEOUT 30");
    EXPECT_EQ(sm_tp_exec("call x"), 0);
    EXPECT_EQ(hooks().seen.back(), "mw 124 call x");
    EXPECT_EQ(tp_command("ping"), 0);
    EXPECT_EQ(hooks().seen.back(), "mw 123 ping");
}

TEST_F(TmXa, AnXaHookThatHandlesARequestKeepsTheMiddlewareOut)
{
    hook_cells().middleware_hook = mw_hook;
    hook_cells().xa_hook = xa_hook;
    hooks().xa_answer = 1;
    EXPECT_EQ(sm_xa_begin(), 0);
    // The whole log is compared, so a single middleware call would make it differ.
    EXPECT_EQ(hooks().seen, (std::vector<std::string>{"xa 26 0"}));
    hooks().xa_answer = 7;
    EXPECT_EQ(sm_xa_in_tran(), 0) << "7: not in a transaction";
    hooks().xa_answer = 3;
    EXPECT_EQ(sm_xa_in_tran(), 1);
    // sm_xa_status hands on the hook's 3 as it is, where sm_xa_in_tran turned it into 1.
    EXPECT_EQ(sm_xa_status(), 3);
    EXPECT_EQ(sm_xa_rollback(), 3) << "another answer ends the request";
    hooks().xa_answer = 0;
    hook_cells().middleware_hook = nullptr;
    EXPECT_EQ(sm_xa_set_timeout(5), -1) << "not handled and no middleware";
}

TEST_F(TmXa, ErrorTextsAreCutTo255)
{
    hook_cells().xa_hook = xa_hook;
    std::string longer(300, 'e');
    hooks().xa_text = longer.c_str();
    hooks().xa_answer = 1;
    const char *text = sm_xa_err_msg();
    ASSERT_NE(text, nullptr);
    // 300 characters go in and the first 255 come back.
    EXPECT_EQ(std::string(text), std::string(255, 'e'));
    hooks().xa_text = nullptr;
    // The hook still answers 1 but supplies no text, and the caller gets a null pointer, not an
    // empty string.
    EXPECT_EQ(sm_xa_mon_err_msg(), nullptr);
}

TEST_F(TmXa, SpareDriverHooksCallWhatIsInstalled)
{
    dm_hook_a_set([](int a, int b, int c) { return a + b + c; });
    dm_hook_b_set([](int a, int b) { return a * b; });
    EXPECT_EQ(dm_hook_a_call(1, 2, 3), 6);
    EXPECT_EQ(dm_hook_b_call(4, 5), 20);
    // Setting null removes the hook, and the call falls back to -1.
    dm_hook_b_set(nullptr);
    EXPECT_EQ(dm_hook_b_call(4, 5), -1);
}
