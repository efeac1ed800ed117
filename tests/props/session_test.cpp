/*
 * session_test.cpp - the end of the session as the application's session
 * texts decide it; message boxes, control functions and QPL calls are
 * recorded fakes.
 */
#include <string>
#include <vector>

#include "korv/executive/exec.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/libcells.h"
#include "korv/props/session.h"
#include "props_fixture.h"

namespace {

// Checks how two texts set on the application decide the end of a session: one is asked whether it
// may end, the other is told that it ends. The query text is either one of three fixed words,
// answered directly or by a message box, or the name of a function. A function is tried as a
// control function first and as a QPL procedure second. Fakes for the box and both kinds of call
// write to one static record, from which a test also sets their answers.
enum { P_QUERYENDSESSION = 168, P_ENDSESSION = 169 };
enum { SM_MB_YESNO = 4, SM_MB_ICONSTOP = 16, SM_MB_ICONQUESTION = 32, SM_IDYES = 6, SM_IDNO = 7 };

struct Record {
    std::vector<int> boxes;          /* options of each message box */
    int box_answer = SM_IDYES;
    std::vector<std::string> calls;  /* control calls, then QPL calls */
    int control_answer = -1;         /* -1: no such control function */
    int qpl_answer = 0;
};
Record &rec()
{
    static Record r;
    return r;
}
int fake_box(const char *, const char *, int options)
{
    rec().boxes.push_back(options);
    return rec().box_answer;
}
int fake_control(const char *text)
{
    rec().calls.push_back(std::string("control ") + text);
    return rec().control_answer;
}
int fake_qpl(const char *text)
{
    rec().calls.push_back(std::string("qpl ") + text);
    return rec().qpl_answer;
}

class SessionTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        // The record is static and outlives a test, so its lists and answers go back to their
        // defaults here.
        rec() = Record{};
        library_cells().message_box = fake_box;
        exec_cells().ctrl_call = fake_control;
        app_func_cells().qpl_call = fake_qpl;
    }
    void TearDown() override
    {
        // The base TearDown doesn't reset these three sets of cells, and the fakes would stay
        // installed for later tests.
        library_cells() = LibraryCells{};
        exec_cells() = ExecCells{};
        app_func_cells() = AppFuncCells{};
        PropsTest::TearDown();
    }
    // A failed assertion leaves just this helper; the calling test goes on.
    void query_text(const char *t) { ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_QUERYENDSESSION, t), 0); }
};

TEST_F(SessionTest, TheQueryTextDecidesWhetherTheSessionMayEnd)
{
    EXPECT_EQ(app_query_end_session(0, 0), 1); /* nothing set: yes, unasked */
    query_text("PV_QUERYENDSESSION_NO");
    EXPECT_EQ(app_query_end_session(0, 0), 0);
    ASSERT_EQ(rec().boxes.size(), 1u);
    // NO still shows a box, one with a stop sign and no question: its answer is yes by default
    // here, yet the result is 0.
    EXPECT_EQ(rec().boxes[0], SM_MB_ICONSTOP);
    query_text("PV_QUERYENDSESSION_ASK");
    EXPECT_EQ(app_query_end_session(0, 0), 1);
    rec().box_answer = SM_IDNO;
    // With ASK the user's button decides: the same text gave 1 for yes and now gives 0 for no.
    EXPECT_EQ(app_query_end_session(0, 0), 0);
    EXPECT_EQ(rec().boxes.back(), SM_MB_ICONQUESTION | SM_MB_YESNO);
    query_text("PV_QUERYENDSESSION_YES");
    EXPECT_EQ(app_query_end_session(0, 0), 1);
    /* the empty text removes it: yes without asking */
    query_text("PV_QUERYENDSESSION_ASK");
    query_text("");
    size_t boxes = rec().boxes.size();
    EXPECT_EQ(app_query_end_session(0, 0), 1);
    // The count is compared because the answer 1 alone could also have come from a box.
    EXPECT_EQ(rec().boxes.size(), boxes);
}

TEST_F(SessionTest, ANamedFunctionAnswersTheQueryAControlFunctionFirst)
{
    query_text("may_end");
    rec().qpl_answer = 0;
    EXPECT_EQ(app_query_end_session(3, 4), 0); /* the procedure says no */
    ASSERT_EQ(rec().calls.size(), 2u);
    // Both arguments are appended to the name, giving one call text. The control fake's -1 says
    // that no such function exists, so the same text goes on to QPL.
    EXPECT_EQ(rec().calls[0], "control may_end 3 4");
    EXPECT_EQ(rec().calls[1], "qpl may_end 3 4");
    rec().calls.clear();
    rec().control_answer = 1;
    EXPECT_EQ(app_query_end_session(3, 4), 1);
    // A control function that exists has the last word, and the procedure isn't called.
    EXPECT_EQ(rec().calls.size(), 1u);
}

TEST_F(SessionTest, TheEndSessionFunctionHearsTheEnd)
{
    EXPECT_EQ(app_end_session(0, 0), 0);
    EXPECT_TRUE(rec().calls.empty());
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_ENDSESSION, "bye"), 0);
    rec().qpl_answer = 5;
    // The control fake again answers -1, so the procedure's 5 comes back unchanged.
    EXPECT_EQ(app_end_session(1, 2), 5);
    EXPECT_EQ(rec().calls.back(), "qpl bye 1 2");
}

} // namespace
