/*
 * Checks how a report code becomes a shown message, a status and a stored text. RW_CODE packs a
 * severity, a context number and a message number; sm_rw_report compares the severity with the
 * warning level, adds the context lines and passes the result on to where shown() finds it.
 * Status, level, contexts and last message are state kept between calls, so the tests rely on the
 * fixture to start them fresh.
 */
#include <string>

#include "korv/report/report.h"
#include "rw_fixture.h"
#include "rwmsg.h"
#include "rwnode.h"

namespace {

class RwMessages : public RwTest {};

TEST_F(RwMessages, WarningsAreHiddenAndLeaveTheStatusUntilTheLevelAllowsThem)
{
    EXPECT_EQ(sm_rw_report(RW_CODE(16, 1, 58)), 0);
    EXPECT_EQ(sm_rw_status(), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(sm_rw_warning_level_set(16), 1);
    EXPECT_EQ(sm_rw_report(RW_CODE(16, 1, 58)), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].rfind("RW WARNING: ", 0), 0u) << shown()[0];
    EXPECT_NE(shown()[0].find("Message: No rows match DETAIL query"), std::string::npos);
    // The setter returns the previous level, and the next call's return shows that 0 was taken as
    // 1.
    EXPECT_EQ(sm_rw_warning_level_set(0), 16);
    EXPECT_EQ(sm_rw_warning_level_set(1), 1);
}

TEST_F(RwMessages, StatusKeepsTheMostSevereCode)
{
    struct Case {
        // A lower number is more severe, except that 0 counts as no status: 5 then 3 gives 3, 3
        // then 16 stays 3, 0 then 7 gives 7.
        int first, second, status;
    } cases[] = {{1, 5, 1}, {5, 1, 1}, {5, 3, 3}, {3, 16, 3}, {0, 7, 7}};
    for (const Case &c : cases) {
        sm_rw_status_clear();
        sm_rw_report(RW_CODE(c.first, 1, 0));
        sm_rw_report(RW_CODE(c.second, 1, 0));
        EXPECT_EQ(sm_rw_status(), c.status) << c.first << " then " << c.second;
    }
}

TEST_F(RwMessages, ContextLinesFollowTheCodesContext)
{
    sm_rw_set_context(RW_CTX_FILE, "out.txt");
    sm_rw_set_context(RW_CTX_REPORT_FILE, "rep.lib");
    sm_rw_set_context(RW_CTX_EXTRA, "the word");
    ASSERT_EQ(sm_rw_report(RW_CODE(1, 6, 5)), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].rfind("RW ERROR: Report Execution\n", 0), 0u);
    // The stored text marks line ends with %N, while the shown one has real newlines.
    EXPECT_STREQ(sm_rw_error_message(), "Report Execution%NReport File: 'rep.lib' %NFile IO error: 'out.txt' %N"
                                        "the word%NMessage: Cannot create file for output.");
    /* the extra line goes with its message; the others stay */
    sm_rw_report(RW_CODE(1, 1, 12));
    // Context 1 does not print the file line, so out.txt is missing although its context is still
    // set.
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_STREQ(sm_rw_error_message(), "Report Execution%NReport File: 'rep.lib' %NMessage: Named report not found.");
}

TEST_F(RwMessages, NodeAndGeometryContexts)
{
    RW_NODE *report = sm_rw_node_new(RW_NODE_REPORT);
    report->name = sm_rw_strdup("monthly");
    RW_NODE *stmt = sm_rw_node_new(RW_NODE_STATEMENT);
    stmt->ints[0] = RW_ACT_PRINT;
    sm_rw_attr_set_str(stmt, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "total");
    RW_GEOMETRY g{};
    g.width = 11520;
    g.height = 15840;
    sm_rw_set_context(RW_CTX_REPORT, report);
    sm_rw_set_context(RW_CTX_NODE, stmt);
    sm_rw_set_context(RW_CTX_GEOMETRY, &g);
    sm_rw_set_context(RW_CTX_DETAIL, "select * from t");
    // The contexts are set once for all four codes, and the second number of each code picks the
    // line to add: 2 the node, 5 the geometry with height before width, 3 the Detail statement, 0
    // none. An unknown message number such as 4242 gives the internal error text.
    struct Case {
        int32_t code;
        const char *text;
    } cases[] = {
        {RW_CODE(1, 2, 46), "Report Execution%NReport: monthly%NPrint: total%N"
                            "Message: Area not found in report-format screen."},
        {RW_CODE(1, 5, 22), "Report Execution%NReport: monthly%NPage Size = 15840 x 11520%N"
                            "Message: Page header or footer cannot fit on page."},
        {RW_CODE(1, 3, 72), "Report Execution%NReport: monthly%NDetail statement: select * from t%N"
                            "Message: Bad query."},
        {RW_CODE(1, 0, 4242), "Report Execution%NReport: monthly%NMessage: Internal error!"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_rw_report(c.code), 1);
        EXPECT_STREQ(sm_rw_error_message(), c.text);
    }
    EXPECT_EQ(shown().size(), 4u);
    // The contexts were given pointers to these nodes, so they are cleared before the trees are
    // freed.
    sm_rw_messages_reset();
    RW_NODE *head = report;
    sm_rw_tree_free(&head);
    head = stmt;
    sm_rw_tree_free(&head);
}

TEST_F(RwMessages, SeverityFifteenIsAnErrorShownOnlyFromLevelFifteen)
{
    EXPECT_EQ(sm_rw_report(RW_CODE(15, 1, 7)), 0);
    sm_rw_warning_level_set(15);
    EXPECT_EQ(sm_rw_report(RW_CODE(15, 1, 7)), 1);
    EXPECT_EQ(shown().back().rfind("RW ERROR: ", 0), 0u);
}

TEST_F(RwMessages, BufferIsCutAt1024Characters)
{
    // The line alone passes the limit, so 1024 of its 2000 letters stay and the text added next
    // finds no room.
    std::string long_line(2000, 'a');
    sm_rw_message_add(long_line.c_str(), 1);
    sm_rw_message_add("more", 0);
    sm_rw_message_show();
    ASSERT_EQ(shown().size(), 1u);
    std::string all;
    for (char ch : shown()[0])
        all += ch == 'a' ? "a" : "";
    EXPECT_EQ(all.size(), 1024u);
    EXPECT_EQ(shown()[0].find("more"), std::string::npos);
}

TEST_F(RwMessages, AbnormalEndOnlyWhenNothingWasShown)
{
    sm_rw_abnormal_check();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("Abnormal termination."), std::string::npos);
    sm_rw_abnormal_check();
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(RwMessages, LastMessageOutlivesTheReset)
{
    EXPECT_EQ(sm_rw_error_message(), nullptr);
    sm_rw_report(RW_CODE(1, 1, 13));
    sm_rw_messages_reset();
    ASSERT_NE(sm_rw_error_message(), nullptr);
    EXPECT_NE(std::string(sm_rw_error_message()).find("Unrecognized argument."), std::string::npos);
    // The reset leaves the last message readable; setting it to null is what forgets it.
    sm_rw_set_last_message(nullptr);
    EXPECT_EQ(sm_rw_error_message(), nullptr);
    EXPECT_STREQ(sm_rw_message_text(86), "Message: No default printer\nUse Control Panel to select one");
}

} // namespace
