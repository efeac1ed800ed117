/*
 * outerjoin_test.cpp - the outer-join escape rewritten for engines that
 * offer left, right or full joins, with templates or the driver's own
 * pieces, and its errors.
 */
#include "outerjoin.h"
#include "stmt_fixture.h"

namespace {

/* An engine that writes joins the standard way. */
DM_OJ_TEMPLATE k_left = {{"", "LEFT OUTER JOIN", "ON", "", " = ", "", ""}};
// The second piece holds the join words and the third stands directly before the condition. No
// blank is added after it, hence "ONx.k" in the expected texts. The sixth piece, filled in only
// for the WHERE style, is the operator written between the two columns there.
DM_OJ_TEMPLATE k_right = {{"", "RIGHT OUTER JOIN", "ON", "", " = ", "", ""}};
/* One that writes them in the WHERE clause. */
DM_OJ_TEMPLATE k_where_left = {{"", ",", "", "", "", " *= ", ""}};

// Gives the current engine a left and a right template and its quoting characters before each
// test. Which joins may be used is decided separately, by the connection flags that offer() sets.
class OuterJoin : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        DM_ENGINE *e = dm_current();
        e->oj_left = &k_left;
        e->oj_right = &k_right;
        // The rewriter has to know what opens a literal, because an escape inside quotes must stay
        // as it is.
        e->quote_chars = const_cast<char *>("'");
        e->quote_char = '\\';
    }
    static void offer(unsigned flags)
    {
        DM_CONNECTION *c = dm_current()->cur_conn;
        // The three join bits are cleared first, so that a case in a loop does not inherit the
        // offer of the one before. The other connection flags are kept.
        c->flags = (c->flags & ~static_cast<unsigned>(DM_CONN_OJ_LEFT | DM_CONN_OJ_RIGHT | DM_CONN_OJ_FULL)) | flags;
    }
    static std::string rewritten(const std::string &text, int *rc = nullptr)
    {
        // The rewrite changes the string in place; working on a copy leaves the caller's text for
        // comparison.
        std::string s = text;
        int answer = dm_outer_join_rewrite(&s);
        if (rc)
            *rc = answer;
        return s;
    }
};

TEST_F(OuterJoin, TemplatesByKindAndDirection)
{
    struct Case {
        unsigned flags;
        const char *text;
        const char *want;
    };
    // Turning a join round swaps the tables and the two sides of the condition: a.k = b.k becomes
    // b.k = a.k. Two cases stay untouched: the short word oj, which this rewriter does not take as
    // its escape, and an escape inside quotes. The last case shows that "lefty" passes for left
    // and that small letters are accepted.
    const Case cases[] = {
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a x LEFT OUTER JOIN b y ON x.k = y.k}",
         "select * from  a x LEFT OUTER JOIN b y ONx.k = y.k"},
        /* only right joins: the left join is turned round */
        {DM_CONN_OJ_RIGHT, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}",
         "select * from  b  RIGHT OUTER JOIN a  ONb.k = a.k"},
        {DM_CONN_OJ_LEFT, "select * from :{oj a LEFT OUTER JOIN b ON a.k = b.k} where '{outerjoin'",
         "select * from :{oj a LEFT OUTER JOIN b ON a.k = b.k} where '{outerjoin'"},
        {DM_CONN_OJ_LEFT, "select ':{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}' from t",
         "select ':{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}' from t"},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a lefty outer join b on a.k = b.k and a.j = b.j}",
         "select * from  a  LEFT OUTER JOIN b  ONa.k = b.k and a.j = b.j"},
    };
    for (const Case &c : cases) {
        offer(c.flags);
        // The start value is none of the expected answers, so a 0 found afterwards must come from
        // the rewrite.
        int rc = -9;
        EXPECT_EQ(rewritten(c.text, &rc), c.want) << c.text;
        EXPECT_EQ(rc, 0) << c.text;
    }
}

TEST_F(OuterJoin, WhereAdditionMergesWithTheClauseThatIsThere)
{
    offer(DM_CONN_OJ_LEFT);
    dm_current()->oj_left = &k_where_left;
    // The join condition goes in front of an existing WHERE condition, which is put in parentheses
    // so that an OR inside it keeps its grouping. Without a WHERE clause one is added before GROUP
    // BY, or before the parenthesis that ends a subselect.
    const std::pair<const char *, const char *> cases[] = {
        {"select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k} where a.n > 1 order by 1",
         "select * from  a  , b   where a.k *= b.k and (a.n > 1) order by 1"},
        {"select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k} group by a.n",
         "select * from  a  , b    where a.k *= b.k group by a.n"},
        {"select * from (select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}) q",
         "select * from (select * from  a  , b   where a.k *= b.k ) q"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rewritten(c.first), c.second) << c.first;
}

TEST_F(OuterJoin, TheDriversOwnPieceComesFirst)
{
    offer(DM_CONN_OJ_LEFT);
    // The driver is asked for the second piece and its words replace those of the template, while
    // the remaining pieces still come from k_left. The description of the join arrives in arg_ptr
    // and the text goes back in arg_text.
    driver(0).actions[DM_REQ_OJ_PIECE2] = [](DM_ENGINE *e) {
        auto *d = static_cast<DM_OJ_DESC *>(e->arg_ptr);
        e->arg_text = sm_strdup(d->kind == 1 ? "LEFT JOIN" : "?");
        return 0;
    };
    EXPECT_EQ(rewritten("select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}"),
              "select * from  a  LEFT JOIN b  ONa.k = b.k");
    // A refusal of the first request ends the rewrite as unsupported, even with a template and the
    // connection flag in place.
    driver(0).standing[DM_REQ_OJ_FIRST] = -1;
    int rc = 0;
    rewritten("select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}", &rc);
    EXPECT_EQ(rc, DM_TM_OJ_UNSUPPORTED);
}

TEST_F(OuterJoin, Errors)
{
    struct Case {
        unsigned flags;
        const char *text;
        int rc;
    };
    // A full join where left joins alone are offered gives -1, while no offer at all gives
    // DM_TM_OJ_UNSUPPORTED. The syntax cases are a missing OUTER, a condition without an operator,
    // a condition continued by OR and an escape that is not closed. The last case has two escapes
    // that both use table a.
    const Case cases[] = {
        {0, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}", DM_TM_OJ_UNSUPPORTED},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a FULL OUTER JOIN b ON a.k = b.k}", -1},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a LEFT JOIN b ON a.k = b.k}", DM_OUTER_JOIN_SYNTAX},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k b.k}", DM_OUTER_JOIN_SYNTAX},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k or 1}", DM_OUTER_JOIN_SYNTAX},
        {DM_CONN_OJ_LEFT, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k", DM_OUTER_JOIN_SYNTAX},
        {DM_CONN_OJ_LEFT,
         "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}, :{outerjoin a LEFT OUTER JOIN c ON a.k = c.k}",
         DM_OUTER_JOIN_MULTIPLE_TABLE},
    };
    for (const Case &c : cases) {
        offer(c.flags);
        int rc = 0;
        EXPECT_EQ(rewritten(c.text, &rc), c.text) << c.text; /* unchanged on failure */
        EXPECT_EQ(rc, c.rc) << c.text;
    }
}

TEST_F(OuterJoin, DeclarationRewritesItsCopyAndFailsWithTheEscape)
{
    offer(DM_CONN_OJ_LEFT);
    DM_ENGINE *e = dm_current();
    // Room for the cursors is needed first, so that the second declaration fails because of its
    // escape and not because of a limit.
    e->max_cursors = 4;
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT * FROM :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}"), 0)
        << retcode();
    std::vector<MockCall> prepared = driver(0).calls_of(DM_REQ_PREPARE);
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].text, "SELECT * FROM  a  LEFT OUTER JOIN b  ONa.k = b.k");
    offer(0);
    // With no join offered the error of the rewrite becomes the error of the declaration, under
    // its own code.
    EXPECT_EQ(dm_dbms_noexp("DECLARE k2 CURSOR FOR SELECT * FROM :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}"), -1);
    EXPECT_EQ(retcode(), "53425");
}

} // namespace
