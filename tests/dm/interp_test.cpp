/*
 * interp_test.cpp - keywords, the interpreter's checks and the transaction
 * statements.
 */
#include "stmt_fixture.h"

namespace {
using Interp = StmtTest;

// A strictly smaller neighbour at each step proves both the order and the lack of repeated words.
// The codes are compared pair by pair, since nothing ties their order to that of the words. A new
// keyword has to go in at its sorted place, and the count of 70 has to move with it.
TEST_F(Interp, KeywordTableIsSortedAndUnique)
{
    int rows = 0;
    const DM_WORD *table = dm_keyword_table(&rows);
    EXPECT_EQ(rows, 70);
    for (int i = 1; i < rows; ++i)
        EXPECT_LT(dm_keyword_compare(table[i - 1].word, table[i].word), 0) << table[i].word;
    for (int i = 0; i < rows; ++i)
        for (int j = i + 1; j < rows; ++j)
            EXPECT_NE(table[i].code, table[j].code);
}

TEST_F(Interp, KeywordReading)
{
    int rows = 0;
    const DM_WORD *table = dm_keyword_table(&rows);
    // The lookup passes the blanks before the word and those after it, so the pointer comes to
    // rest on the next word.
    const char *p = "  commit  rest";
    EXPECT_EQ(dm_keyword_lookup(&p, table, rows), KW_COMMIT);
    EXPECT_STREQ(p, "rest");
    // The whole word is read before it is compared, so "Commits" is not taken for COMMIT with an s
    // left over.
    p = "Commits x";
    EXPECT_EQ(dm_keyword_lookup(&p, table, rows), -1);
    EXPECT_STREQ(p, "Commits x"); /* put back */
    // Of 40 letters the reader keeps 31, yet it also steps over the other nine, which is why the
    // pointer ends on the terminator.
    std::string longword(40, 'A');
    p = longword.c_str();
    int length = 0;
    EXPECT_EQ(std::strlen(dm_keyword_read(&p, &length)), 31u);
    EXPECT_EQ(length, 31);
    EXPECT_EQ(*p, '\0');
    // A semicolon cannot start a word: the blanks are passed, the answer is an empty string and
    // the pointer stays on the semicolon.
    p = "  ;x";
    EXPECT_STREQ(dm_keyword_read(&p, nullptr), "");
    EXPECT_STREQ(p, ";x");
}

TEST_F(Interp, DeclareAndCloseForms)
{
    // The object's kind may stand before or after its name, but both must be there. With a kind
    // and no name the answer is DM_NO_NAME, with a name and no kind it is DM_BAD_CMD.
    EXPECT_EQ(dm_dbms_interpret("DECLARE CURSOR"), DM_NO_NAME);
    EXPECT_EQ(dm_dbms_interpret("CLOSE c1"), DM_BAD_CMD);
    EXPECT_EQ(dm_dbms_interpret("DECLARE t1"), DM_BAD_CMD);
    EXPECT_EQ(dm_dbms_interpret("declare t1 transaction"), 0);
    EXPECT_STREQ(dm_stmt().name, "DECLARE TRANSACTION");
    EXPECT_EQ(dm_stmt().declared_name, "t1");
    EXPECT_EQ(dm_dbms_interpret("DECLARE TRANSACTION t2"), 0);
    // A new transaction goes to the head of the list, so t2 is found there although t1 was
    // declared first.
    EXPECT_EQ(dm_current()->tran_list->name, std::string("t2"));
    EXPECT_EQ(driver(0).count(DM_REQ_TRAN_DECLARE), 2);
}

TEST_F(Interp, ChecksInOrder)
{
    EXPECT_EQ(dm_dbms_interpret("LOGON x"), DM_BAD_CMD);
    EXPECT_EQ(dm_dbms_interpret("SAVEPOINT"), DM_BAD_CMD);
    // The same text answered DM_BAD_CMD a moment ago; a capability of 0 for its keyword turns that
    // into DM_NOTSUPPORTED.
    dm_capability_set(KW_SAVEPOINT, 0);
    EXPECT_EQ(dm_dbms_interpret("SAVEPOINT"), DM_NOTSUPPORTED);
    DM_ENGINE *e = dm_current();
    // The logged-on flag is reached through cur_conn, so this step has to come before the one that
    // sets the pointer to null.
    e->cur_conn->flags &= ~static_cast<unsigned>(DM_CONN_LOGGED_ON);
    EXPECT_EQ(dm_dbms_interpret("COMMIT"), DM_NOTLOGGEDON);
    EXPECT_EQ(dm_dbms_interpret("RETVAR"), 0); /* an engine is enough */
    e->cur_conn = nullptr;
    EXPECT_EQ(dm_dbms_interpret("COMMIT"), DM_NOCONNECTION);
}

TEST_F(Interp, NamedAndPlainTransactionRequests)
{
    ASSERT_EQ(dm_dbms("DECLARE t1 TRANSACTION"), 0);
    EXPECT_EQ(dm_dbms("BEGIN t1"), 0);
    EXPECT_EQ(dm_dbms("COMMIT t1"), 0);
    EXPECT_EQ(dm_dbms("ROLLBACK t1"), 0);
    EXPECT_EQ(dm_dbms("BEGIN"), 0);
    // No transaction called work was declared, so the word goes to the driver as the text of a
    // plain commit request.
    EXPECT_EQ(dm_dbms("COMMIT work"), 0);
    std::vector<int> got;
    // The requests for the engine's return value are left out, so the list holds what the
    // statements themselves asked for.
    for (int r : driver(0).requests())
        if (r != DM_REQ_ENGINE_RETURN)
            got.push_back(r);
    std::vector<int> want = {DM_REQ_TRAN_DECLARE, DM_REQ_TRAN_BEGIN, DM_REQ_TRAN_COMMIT,
                             DM_REQ_TRAN_ROLLBACK, DM_REQ_BEGIN, DM_REQ_COMMIT};
    EXPECT_EQ(got, want);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_COMMIT).at(0).text, "work");
    /* The rest names no transaction: a second word names a cursor. */
    EXPECT_EQ(dm_dbms("COMMIT t1 extra"), -1);
    EXPECT_EQ(retcode(), "53258");
    // The same statement failed above for want of a cursor called extra; room for cursors is made
    // here so that it can be created.
    dm_current()->max_cursors = 3;
    ASSERT_EQ(dm_cursor_create("extra"), 0);
    EXPECT_EQ(dm_dbms("COMMIT t1 extra"), 0);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_COMMIT).back().text, "t1");
    EXPECT_EQ(driver(0).calls_of(DM_REQ_COMMIT).back().cursor, "extra");
    // An engine named by WITH ENGINE and a cursor named after the statement do not go together,
    // even when both exist.
    EXPECT_EQ(dm_dbms("WITH ENGINE e1 COMMIT t1 extra"), -1);
    EXPECT_EQ(retcode(), "53260");
}

TEST_F(Interp, RefusedCloseTransactionKeepsTheRecord)
{
    ASSERT_EQ(dm_dbms("DECLARE t1 TRANSACTION"), 0);
    // A standing answer holds until it is changed. The record must survive the refusal, or the
    // second CLOSE below would have nothing to close.
    driver(0).standing[DM_REQ_TRAN_CLOSE] = -1;
    EXPECT_EQ(dm_dbms("CLOSE TRANSACTION t1"), -1);
    EXPECT_EQ(retcode(), "53257");
    ASSERT_NE(dm_current()->tran_list, nullptr);
    driver(0).standing[DM_REQ_TRAN_CLOSE] = 0;
    EXPECT_EQ(dm_dbms("CLOSE TRANSACTION t1"), 0);
    EXPECT_EQ(dm_current()->tran_list, nullptr);
    EXPECT_EQ(dm_dbms("CLOSE TRANSACTION t1"), -1);
    EXPECT_EQ(retcode(), "53274");
    EXPECT_EQ(dm_dbms("TRANSACTION nosuch"), -1);
    EXPECT_EQ(dm_dbms("DECLARE t1 TRANSACTION junk"), -1);
    EXPECT_EQ(retcode(), "53260");
}

TEST_F(Interp, TransactionOptions)
{
    // The engine is given a pointer to this table, so the table is static and outlives the test
    // body. The codes serve as indexes into the transaction's options: ISOLATION has code 0 and
    // its value lands in options[0].
    static DM_WORD options[] = {{"ISOLATION", 0}, {"READONLY", 1}};
    DM_ENGINE *e = dm_current();
    e->tran_opt_words = options;
    e->tran_opt_count = 2;
    ASSERT_EQ(dm_dbms("DECLARE t1 TRANSACTION FOR ISOLATION 'serial' READONLY"), 0);
    DM_TRANSACTION *t = e->tran_list;
    EXPECT_STREQ(t->options[0], "serial");
    EXPECT_EQ(t->options[1], nullptr);
    EXPECT_EQ(dm_dbms("DECLARE t2 TRANSACTION FOR BOGUS"), -1);
    EXPECT_EQ(retcode(), "53254");
    EXPECT_EQ(dm_dbms("DECLARE t1 TRANSACTION"), -1); /* name in use */
    EXPECT_EQ(dm_dbms("CLOSE_ALL_TRANSACTIONS"), 0);
    EXPECT_EQ(e->tran_list, nullptr);
}

TEST_F(Interp, AutocommitAnswersTheDriver)
{
    DM_ENGINE *e = dm_current();
    EXPECT_EQ(dm_dbms("AUTOCOMMIT"), 0);
    EXPECT_EQ(e->autocommit, 1);
    EXPECT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
    EXPECT_EQ(e->autocommit, 0);
    EXPECT_EQ(dm_dbms("AUTOCOMMIT MAYBE"), -1);
    EXPECT_EQ(retcode(), "53254");
    // Without this feature the setting changed with no driver answer prepared. With it the
    // driver's refusal decides: the statement fails with 53257 and the setting stays at 0.
    e->features |= DM_FEAT_AUTOCOMMIT;
    driver(0).standing[DM_REQ_AUTOCOMMIT_ON] = -1;
    EXPECT_EQ(dm_dbms("AUTOCOMMIT ON"), -1);
    EXPECT_EQ(retcode(), "53257");
    EXPECT_EQ(e->autocommit, 0);
}
} // namespace
