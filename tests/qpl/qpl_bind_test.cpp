/*
 * qpl_bind_test.cpp - plain references of SQL statements that stand where
 * a value goes reach the database as bind values, never as text. The
 * database manager below runs them on a scripted driver.
 */
#include "dmstate.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/settings.h"
#include "korv/model/colon.h"
#include "korv/qpl/sqlbound.h"
#include "mock_driver.h"
#include "qplbind.h"
#include "qpl_fixture.h"

namespace {
/* What the database side saw. */
struct DbSeen {
    std::vector<std::string> hook;   /* "operation:text" of the database hook */
    std::string bound;               /* the text the manager ran with bind values */
    std::vector<std::string> values; /* the values the driver was handed */
};
DbSeen &db() { static DbSeen s; return s; }

/* The manager's debugger events: a statement entered. */
enum { DBG_CLASS_DM = 10, DBG_ENTER = 1 };

class QplBind : public QplTest {
  protected:
    void SetUp() override
    {
        QplTest::SetUp();
        db() = DbSeen{};
        mock_drivers_reset();
        mock_engine_lookup() = dm_engine_find;
        ASSERT_EQ(dm_dbi_init(), 0);
        dm_dbi_init_2();
        ASSERT_EQ(dm_init("e", mock_driver_fn(0), 0, ""), 0);
        /* an engine that takes several connections, cursors and options */
        DM_ENGINE *e = dm_engine_find("e");
        ASSERT_NE(e, nullptr);
        e->features |= DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
        e->max_cursors = 10;
        e->conn_opt_mask = 0xff;
        /* "c" the engine's default connection, "t" one a prefix names */
        ASSERT_EQ(dm_dbms("DECLARE c CONNECTION FOR DATABASE d"), 0);
        ASSERT_EQ(dm_dbms("DECLARE t CONNECTION FOR DATABASE d"), 0);
        MockDriver &d = mock_driver(0);
        d.actions[DM_REQ_COLUMN_COUNT] = [](DM_ENGINE *e) { return e->arg_index = 0, 0; };
        d.actions[DM_REQ_BIND] = [](DM_ENGINE *e) {
            db().values.push_back(static_cast<const char *>(static_cast<DM_BIND *>(e->arg_ptr)->data));
            return 0;
        };
        dm_cells().debugger = [](int event, int sub, const char *text) {
            if (event == DBG_CLASS_DM && sub == DBG_ENTER)
                db().bound = text ? text : "";
        };
        /* the hook the statements reach first, in place of the manager's */
        dbi_hook_set([](int op, int, void *data) {
            if (op != DBI_COLON_FORMAT && data)
                db().hook.push_back(std::to_string(op) + ":" + static_cast<char *>(data));
            return 0;
        });
    }
    void TearDown() override
    {
        dm_state_reset();
        mock_drivers_reset();
        settings_reset(); /* the only way to empty the database hook */
        QplTest::TearDown();
    }
    /* Runs one statement in a procedure where v holds a quote, w an SQL
       condition and tab a table name. */
    int run(const std::string &statement)
    {
        std::string text = "proc f()\n"
                           "global v = \"x'y\", w = \"1 or 1=1\", tab = \"t\"\n" +
                           statement + "\nreturn 3\n";
        EXPECT_EQ(qpl_screen_module_set(text.c_str()), 0) << text;
        db() = DbSeen{};
        mock_driver(0).calls.clear();
        return sm_qplcall("f");
    }
};

TEST_F(QplBind, ValuesTravelBesideTheText)
{
    using V = std::vector<std::string>;
    const struct {
        const char *statement;
        const char *bound;    /* the text the manager ran */
        V values;             /* the values bound */
        const char *prepared; /* the SQL the driver prepared, null when the manager refused */
        const char *conn = "c";
    } cases[] = {
        {"sql select a from t where b = :v", "select a from t where b = :v", V{"x'y"}, "select a from t where b = :v"},
        {"sql select a from t where id=:w", "select a from t where id=:w", V{"1 or 1=1"}, "select a from t where id=:w"},
        {"sql delete from t where a <> :w and b like :v", "delete from t where a <> :w and b like :v",
         V{"1 or 1=1", "x'y"}, "delete from t where a <> :w and b like :v"},
        {"sql select a from :tab where n in (:w, :v)", "select a from t where n in (:w, :v)", V{"1 or 1=1", "x'y"},
         "select a from t where n in (:w, :v)"},
        {"sql select a from t where n between :w and :v", "select a from t where n between :w and :v",
         V{"1 or 1=1", "x'y"}, "select a from t where n between :w and :v"},
        {"sql insert into t values (:(v), 'k', :v)", "insert into t values (:v, 'k', :v)", V{"x'y", "x'y"},
         "insert into t values (:v, 'k', :v)"},
        {"sql update t set a = :v || :w", "update t set a = :v || :w", V{"x'y", "1 or 1=1"},
         "update t set a = :v || :w"},
        {"dbms sql select a from t where b = :v", "sql select a from t where b = :v", V{"x'y"},
         "select a from t where b = :v"},
        {"dbms QUERY select a from t where b = :v", "QUERY select a from t where b = :v", V{"x'y"},
         "select a from t where b = :v"},
        /* behind a selection prefix, whose name may be a reference */
        {"sql with connection t select a from t where b = :v", "with connection t select a from t where b = :v",
         V{"x'y"}, "select a from t where b = :v", "t"},
        {"sql engine e delete from t where a = :w", "engine e delete from t where a = :w", V{"1 or 1=1"},
         "delete from t where a = :w"},
        {"dbms with connection :tab run update t set a = :v", "with connection t run update t set a = :v", V{"x'y"},
         "update t set a = :v", "t"},
        /* a cursor the manager does not know: refused before any value */
        {"dbms cursor k sql select a from t where b = :w", "cursor k sql select a from t where b = :w", V{},
         nullptr},
    };
    for (const auto &c : cases) {
        int answer = run(c.statement);
        EXPECT_EQ(db().bound, c.bound) << c.statement;
        EXPECT_EQ(db().values, c.values) << c.statement;
        std::vector<MockCall> prepares = mock_driver(0).calls_of(DM_REQ_PREPARE);
        if (c.prepared) {
            EXPECT_EQ(answer, 3) << c.statement;
            ASSERT_EQ(prepares.size(), 1u) << c.statement;
            EXPECT_EQ(prepares[0].text, c.prepared) << c.statement;
            EXPECT_EQ(prepares[0].conn, c.conn) << c.statement;
        } else {
            EXPECT_NE(answer, 3) << c.statement;
            EXPECT_TRUE(prepares.empty()) << c.statement;
        }
        /* the statement itself is not run as text */
        ASSERT_EQ(db().hook.size(), 1u) << c.statement;
        EXPECT_EQ(db().hook[0].substr(0, 2), "4:") << c.statement;
        EXPECT_EQ(mock_driver(0).count(DM_REQ_EXEC_IMMEDIATE), 0) << c.statement;
    }
}

TEST_F(QplBind, OtherReferencesKeepTheirMeaning)
{
    const struct {
        const char *statement;
        const char *hooked; /* what the hook runs, operation first */
    } cases[] = {
        /* a whole statement, names, conditions and quoted text are text */
        {"sql :w", "1:1 or 1=1"},
        {"sql select a, :tab from :tab", "1:select a, t from t"},
        {"sql select a from t where b = 1 and :w", "1:select a from t where b = 1 and 1 or 1=1"},
        {"sql select a from t where b = ':v'", "1:select a from t where b = 'x''y'"},
        {"sql select a from t where b = \"[:v]\"", "1:select a from t where b = \"[x'y]\""},
        {"sql select a from t where b = x:v", "1:select a from t where b = xx'y"},
        /* the escaped colon and the formatted forms */
        {"sql select a from t where b = ::v", "1:select a from t where b = :v"},
        {"sql select a from t where b = :+v", "1:select a from t where b = x'y"},
        /* dbms statements that are neither SQL nor a cursor's */
        {"dbms with sql select a from t where b = :v", "0:with sql select a from t where b = x'y"},
        {"dbms declare :tab connection for database 'x'", "0:declare t connection for database 'x'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.statement), 3) << c.statement;
        EXPECT_EQ(db().bound, "") << c.statement;
        ASSERT_EQ(db().hook.size(), 2u) << c.statement;
        EXPECT_EQ(db().hook[1], c.hooked) << c.statement;
    }
}

/* A cursor's SQL runs at a later EXECUTE: its values are pasted as
   literals, so that none can change the statement. */
TEST_F(QplBind, ACursorsValuesArePastedAsLiterals)
{
    const struct {
        const char *statement;
        const char *hooked;
    } cases[] = {
        {"dbms declare k cursor for select a from t where b = :v", "0:declare k cursor for select a from t where b = 'x''y'"},
        {"dbms with connection c declare k cursor for select a from t where b = :w",
         "0:with connection c declare k cursor for select a from t where b = '1 or 1=1'"},
        {"dbms declare k cursor for select a from :tab where n in (:n, :m, :e)",
         "0:declare k cursor for select a from t where n in (-12, 2.5, 1e3)"},
        {"dbms declare k cursor for select a from t where b = ':v' and c = ::v",
         "0:declare k cursor for select a from t where b = 'x''y' and c = :v"},
        {"dbms declare k cursor for select a from t where b = :+v", "0:declare k cursor for select a from t where b = x'y"},
        {"dbms declare k cursor for select a from t where b like :d", "0:declare k cursor for select a from t where b like '1.2.3'"},
    };
    for (const auto &c : cases) {
        std::string text = std::string("proc f()\n"
                                       "global v = \"x'y\", w = \"1 or 1=1\", tab = \"t\"\n"
                                       "global n = \"-12\", m = \"2.5\", e = \"1e3\", d = \"1.2.3\"\n") +
                           c.statement + "\nreturn 3\n";
        ASSERT_EQ(qpl_screen_module_set(text.c_str()), 0) << text;
        db() = DbSeen{};
        EXPECT_EQ(sm_qplcall("f"), 3) << c.statement;
        EXPECT_EQ(db().bound, "") << c.statement;
        ASSERT_EQ(db().hook.size(), 2u) << c.statement;
        EXPECT_EQ(db().hook[1], c.hooked) << c.statement;
    }
}

TEST_F(QplBind, QuotesOfAValueInsideALiteralAreDoubled)
{
    using V = std::vector<std::string>;
    const struct {
        const char *statement;
        const char *hooked; /* "" when the values were bound */
        V values;
    } cases[] = {
        {"sql with connection c select a from t where b = ':v'", "1:with connection c select a from t where b = 'x''y'", V{}},
        {"dbms sql select a from t where b = ':v'", "0:sql select a from t where b = 'x''y'", V{}},
        {"sql select a from t where b = ':v' and c = :w", "", V{"1 or 1=1"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.statement), 3) << c.statement;
        EXPECT_EQ(db().values, c.values) << c.statement;
        if (*c.hooked) {
            ASSERT_EQ(db().hook.size(), 2u) << c.statement;
            EXPECT_EQ(db().hook[1], c.hooked) << c.statement;
        } else {
            EXPECT_EQ(db().bound, "select a from t where b = 'x''y' and c = :w") << c.statement;
        }
    }
}

TEST_F(QplBind, TheAnswerEndsTheProcedure)
{
    std::string text = "proc f()\n"
                       "global v = \"x\"\n"
                       "sql select a from t where b = :v\n"
                       "return 1\n";
    ASSERT_EQ(qpl_screen_module_set(text.c_str()), 0);
    /* the driver fails the execution once */
    mock_driver(0).queued[DM_REQ_EXECUTE].push_back(-1);
    int failed = sm_qplcall("f");
    EXPECT_NE(failed, 1);
    EXPECT_NE(failed, 0);
    EXPECT_EQ(db().values, std::vector<std::string>{"x"});
    db() = DbSeen{};
    EXPECT_EQ(sm_qplcall("f"), 1);
    EXPECT_EQ(db().values, std::vector<std::string>{"x"});
}

TEST(QplValuePlace, WhereAValueGoes)
{
    const struct {
        const char *text; /* the reference is the last colon */
        bool value;
    } cases[] = {
        {"where a = :x", true},     {"where a>=:x", true},        {"set a = b + :x", true},
        {"f(:x", true},             {"in (1, :x", true},          {"like :x", true},
        {"between 1 and :x", true}, {"select :x", false},         {"select a, :x", false},
        {":x", false},              {"where a = 1 and :x", false}, {"where a = ':x", false},
        {"where a = \"b\" || :x", true}, {"where a = 'it''s' || :x", true}, {"b = a:x", false},
        {"between 1 and 2 and :x", false},
    };
    for (const auto &c : cases) {
        std::string t = c.text;
        EXPECT_EQ(qpl_value_place(t.c_str(), t.rfind(':')), c.value) << c.text;
    }
}
} // namespace
