/*
 * dmqdb1_test.cpp - the engine's transaction model: which events push the
 * key check, the check run against a real table through the manager, and
 * the check cursor closed again.
 */
#include "dmdriver_fixture.h"

#include "msgstate.h"
#include "screen_builder.h"
#include "korv/install.h"
#include "korv/qpl/fnbridge.h"

namespace {

/* What the transaction manager's side saw and answers. */
struct TmFake {
    std::vector<int> pushed;             /* model events pushed */
    std::vector<std::string> reported;   /* "tag message number" */
    std::vector<std::string> errors;     /* error lines shown */
    std::vector<std::pair<int, int>> set; /* attribute, value */
    // Tests set this to -1 to play a transaction that is already failing; 0 lets the model build
    // and run its check.
    int status = 0;                      /* TM_STATUS */
    int occurrence = 2;                  /* TM_OCC */
    // Read together with bi_state for an update: of the pairs tried below, just update_pkey 1 with
    // bi_state 4 makes the model push its check.
    int update_pkey = 0;
    int bi_state = 0;
    // A nonzero value makes the generator hook return it before declaring anything, so no cursor
    // comes into being.
    int gen_result = 0;
    std::string check_sql;               /* what the generator declares on the cursor */
    std::vector<int> freed;
};
// The hooks set in SetUp capture nothing, so they reach the running test's fake through this
// pointer. It is valid from SetUp to TearDown only.
TmFake *tm = nullptr;

constexpr int TM_FINISH = 31, TM_INSERT_EXEC = 1032, TM_UPDATE_EXEC = 1033;
constexpr int TM_STATUS = 10, TM_TV_NAME = 12, TM_OCC = 16, TM_PROPOSE_STATUS = 27, TM_EMSG_USED = 38;

class DmQdb1 : public DmDriverTest {
  protected:
    TmFake fake;
    void SetUp() override
    {
        DmDriverTest::SetUp();
        tm = &fake;
        err_print_hook_set([](const char *text, int) {
            tm->errors.push_back(text);
            return 0;
        });
        QdbModelCells &c = qdb_model_cells();
        c.tm_push_model_event = [](int event) {
            tm->pushed.push_back(event);
            return 0;
        };
        // Every attribute other than TM_STATUS is answered with the occurrence, which is where the
        // 2 in the duplicate key message comes from.
        c.tm_inquire = [](int attribute) { return attribute == TM_STATUS ? tm->status : tm->occurrence; };
        c.tm_pinquire = [](int attribute) -> const char * { return attribute == TM_TV_NAME ? "staff_tv" : ""; };
        c.tm_iset = [](int attribute, int value) {
            tm->set.emplace_back(attribute, value);
            return 0;
        };
        c.tm_update_pkey = [] { return tm->update_pkey; };
        c.bi_compare = [] { return tm->bi_state; };
        c.tm_msg_count_error = [](const char *tag, int message, int number) {
            tm->reported.push_back(std::string(tag) + " " + std::to_string(message) + " " + std::to_string(number));
            return 0;
        };
        /* The generator declares the check on the cursor it is given. */
        c.gen_sql_info = [](int kind, const char *cursor) {
            // Only kind 16 with gen_result 0 goes on to the DECLARE. With gen_result 7 the answer
            // is 7 for any kind, and another kind without a set result gives -1.
            if (kind != 16 || tm->gen_result)
                return tm->gen_result ? tm->gen_result : -1;
            std::string text = "DECLARE " + std::string(cursor) + " CURSOR FOR " + tm->check_sql;
            return dm_dbms_noexp(text.c_str()) == 0 ? 0 : -1;
        };
        c.exec_sql = [](int kind, const char *cursor) {
            // Kind 11 succeeds without touching the engine; any other kind executes the named
            // cursor for real, so a failing statement comes back as -1.
            if (kind == 11)
                return 0;
            std::string text = "WITH CURSOR " + std::string(cursor) + " EXECUTE";
            return dm_dbms(text.c_str()) == 0 ? 0 : -1;
        };
        c.free_sql_info = [](int kind) {
            tm->freed.push_back(kind);
            return 0;
        };
    }
    void TearDown() override
    {
        // The hook dereferences tm, so it is removed before tm is cleared.
        err_print_hook_set(nullptr);
        // The screen belongs to this fixture and dies with it, so the model must let go of it
        // first.
        model().current_screen = nullptr;
        tm = nullptr;
        DmDriverTest::TearDown();
    }
    /* The transaction manager runs with a screen open. */
    ScreenBuilder screen;
    void staff()
    {
        model().current_screen = screen.screen();
        std::string path = new_database();
        connect("c1", path);
        ASSERT_EQ(sql("CREATE TABLE staff (id INT NOT NULL PRIMARY KEY, name CHAR(10))"), 0) << retcode();
        // The single row makes a check for id 1 find a duplicate and a check for id 2 find
        // nothing. It is left uncommitted; the checks run over the connection opened here.
        ASSERT_EQ(sql("INSERT INTO staff VALUES (1, 'ann')"), 0) << retcode();
    }
};

// Events are pushed in reverse of the order they are to run: 9901, pushed last, declares the
// cursor, 9902 executes it and 9903 closes it. An event the model does not know, 4711, also
// answers -2 but pushes nothing, so the count stays at 3.
TEST_F(DmQdb1, InsertPushesTheCheckSoThatBuildingRunsFirst)
{
    EXPECT_EQ(dm_qdb1(TM_INSERT_EXEC), -2);
    EXPECT_EQ(fake.pushed, (std::vector<int>{9903, 9902, 9901}));
    EXPECT_EQ(dm_qdb1(4711), -2);
    EXPECT_EQ(fake.pushed.size(), 3u);
}

TEST_F(DmQdb1, UpdatePushesTheCheckOnlyWhenTheKeyChanged)
{
    const struct {
        int update_pkey, bi_state;
        bool pushes;
    } cases[] = {{0, 4, false}, {1, 0, false}, {1, 3, false}, {1, 4, true}};
    for (const auto &c : cases) {
        // One fake serves all four cases, so the events of the case before must not count for this
        // one.
        fake.pushed.clear();
        fake.update_pkey = c.update_pkey;
        fake.bi_state = c.bi_state;
        EXPECT_EQ(dm_qdb1(TM_UPDATE_EXEC), -2);
        EXPECT_EQ(!fake.pushed.empty(), c.pushes) << c.update_pkey << " " << c.bi_state;
    }
}

TEST_F(DmQdb1, ADuplicateKeyIsRefusedWithTheComposedMessage)
{
    staff();
    fake.check_sql = "SELECT id FROM staff WHERE id = 1";
    // No real event stack exists here, so the test hands over 9901, 9902 and 9903 itself, in the
    // order in which they would be popped.
    EXPECT_EQ(dm_qdb1(9901), 0);
    EXPECT_STREQ(qdb_model_state().cursor, "dm_qdb1_0");
    EXPECT_EQ(dm_is_cursor("dm_qdb1_0"), 1);
    EXPECT_EQ(dm_qdb1(9902), -1);
    /* the message display wraps long lines: join the pieces again */
    std::string shown;
    // Line breaks become blanks, and a blank is added only after a non-blank, so "Table \nView"
    // turns into "Table View". The blank appended to each piece keeps words apart where one piece
    // ends and the next begins.
    for (const std::string &piece : fake.errors)
        for (char ch : piece + " ")
            if ((ch != ' ' && ch != '\n') || (!shown.empty() && shown.back() != ' '))
                shown += ch == '\n' ? ' ' : ch;
    EXPECT_NE(shown.find("Duplicate Key Found in Table View staff_tv When Inserting or Updating Occurrence 2"),
              std::string::npos)
        << shown;
    EXPECT_EQ(fake.set, (std::vector<std::pair<int, int>>{{TM_EMSG_USED, 1}}));
    EXPECT_EQ(fake.freed, std::vector<int>{1});
    /* the close event closes the cursor and proposes its result */
    EXPECT_EQ(dm_qdb1(9903), -3);
    EXPECT_EQ(dm_is_cursor("dm_qdb1_0"), 0);
    // The earlier entry for TM_EMSG_USED is still in the list, so the last one is compared. The
    // proposed 0 is the result of the close, although the check before it answered -1.
    EXPECT_EQ(fake.set.back(), (std::pair<int, int>{TM_PROPOSE_STATUS, 0}));
    EXPECT_STREQ(qdb_model_state().cursor, "");
}

TEST_F(DmQdb1, AFreeKeyIsHandledWithoutAMessage)
{
    staff();
    fake.check_sql = "SELECT id FROM staff WHERE id = 2";
    EXPECT_EQ(dm_qdb1(9901), 0);
    // On failure the first reported tag is printed; the empty() test keeps the message from
    // indexing an empty vector.
    EXPECT_EQ(dm_qdb1(9902), -3) << (fake.reported.empty() ? "" : fake.reported[0]);
    EXPECT_TRUE(fake.errors.empty());
    EXPECT_EQ(global_text("@dmrowcount"), "0");
}

TEST_F(DmQdb1, TheCheckCursorTakesTheFirstFreeNumber)
{
    staff();
    // Occupying number 0 by hand forces the model to move on to dm_qdb1_1.
    ASSERT_EQ(dm_dbms_noexp("DECLARE dm_qdb1_0 CURSOR FOR SELECT id FROM staff"), 0) << retcode();
    fake.check_sql = "SELECT id FROM staff WHERE id = 2";
    EXPECT_EQ(dm_qdb1(9901), 0);
    EXPECT_STREQ(qdb_model_state().cursor, "dm_qdb1_1");
}

TEST_F(DmQdb1, ACheckLeftOpenIsClosedAtFinish)
{
    staff();
    fake.check_sql = "SELECT id FROM staff WHERE id = 1";
    ASSERT_EQ(dm_qdb1(9901), 0);
    ASSERT_EQ(dm_is_cursor("dm_qdb1_0"), 1);
    // 9902 and 9903 were never handled, so the finish event has to close the cursor. It answers -3
    // when it did so and 0 when no check is pending, as the second call shows.
    EXPECT_EQ(dm_qdb1(TM_FINISH), -3);
    EXPECT_EQ(dm_is_cursor("dm_qdb1_0"), 0);
    EXPECT_STREQ(qdb_model_state().cursor, "");
    /* nothing pending: nothing to do */
    EXPECT_EQ(dm_qdb1(TM_FINISH), 0);
    EXPECT_EQ(dm_qdb1(9903), 0);
}

TEST_F(DmQdb1, FailuresAreReportedUnderTheModelsTags)
{
    staff();
    fake.gen_result = 7;
    EXPECT_EQ(dm_qdb1(9901), -1);
    EXPECT_EQ(fake.reported, std::vector<std::string>{"tmqdb1: dup_gen 53391 7"});
    // After a failed build no name may stay behind, or a later event would take a check to be
    // pending.
    EXPECT_STREQ(qdb_model_state().cursor, "");
    /* a bad check statement fails to run */
    fake.gen_result = 0;
    fake.check_sql = "SELECT nothing FROM staff";
    fake.reported.clear();
    qdb_model_state() = QdbModelState{};
    // The build step is bypassed: with the state reset and the name written by hand, 9902 starts
    // as if a check were pending. The -1 in the report is the hook's answer.
    std::snprintf(qdb_model_state().cursor, sizeof qdb_model_state().cursor, "%s", "dm_qdb1_0");
    EXPECT_EQ(dm_qdb1(9902), -1);
    EXPECT_EQ(fake.reported, std::vector<std::string>{"tmqdb1: dup_build_perform 53392 -1"});
    /* a transaction already failing closes a pending check instead */
    fake.status = -1;
    // Nothing is built in this state: a build would have left a name such as dm_qdb1_0 in the
    // cursor.
    EXPECT_EQ(dm_qdb1(9901), 0);
    EXPECT_STREQ(qdb_model_state().cursor, "");
}

TEST_F(DmQdb1, TheModelIsABuiltin)
{
    qdb_install();
    FNC_ENTRY *row = installed_func_lookup(CT_PROTO, "dm_qdb1");
    ASSERT_NE(row, nullptr);
    // The table stores functions under the general type sm_func_t, so the model's address is cast
    // to it for the comparison.
    EXPECT_EQ(row->func, reinterpret_cast<sm_func_t>(dm_qdb1));
}

} // namespace
