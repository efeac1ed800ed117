/* The SQL parser and the parse-time checks: accepted and rejected statements
 * with their engine error numbers, and tree dumps. */
#include <gtest/gtest.h>

#include <string>

#include "qdbstate.h"
#include "qdbmem.h"
#include "qdbstmt.h"
#include "qdbtree.h"

namespace {

// Prints parsed SQL expressions as prefix text, so that tests can compare a whole tree with one
// string, and drives the parser through a single statement record. dump and dump_list call each
// other down the tree, and op_name supplies the operator words. The fixture resets the engine and
// makes the record before a test; each parse then replaces the tree the record held, so what a
// test reads through stmt belongs to the latest parse. The tests go from error numbers and
// precedence to tree fields, token lengths, deep nesting and failing allocations.
std::string dump(const QDB_EXPR *e);

// Operator codes and set function codes go through the same switch, because operator, quantified
// and set function nodes all print here. The two groups must therefore not share a value; a clash
// would be a duplicate case label and would not compile.
std::string op_name(int op)
{
    switch (op) {
    case QDB_OP_ADD: return "+";
    case QDB_OP_SUBTRACT: return "-";
    case QDB_OP_MULTIPLY: return "*";
    case QDB_OP_DIVIDE: return "/";
    // The unary signs get words of their own, so that (neg a) cannot be mistaken for a
    // subtraction.
    case QDB_OP_PLUS: return "pos";
    case QDB_OP_NEGATE: return "neg";
    case QDB_OP_OR: return "or";
    case QDB_OP_AND: return "and";
    case QDB_OP_NOT: return "not";
    case QDB_OP_EQ: return "=";
    case QDB_OP_NE: return "<>";
    case QDB_OP_GT: return ">";
    case QDB_OP_LT: return "<";
    case QDB_OP_LE: return "<=";
    case QDB_OP_GE: return ">=";
    case QDB_OP_BETWEEN: return "between";
    case QDB_OP_LIKE: return "like";
    case QDB_OP_ISNULL: return "isnull";
    case QDB_OP_EXISTS: return "exists";
    case QDB_F_AVG: return "avg";
    case QDB_F_MAX: return "max";
    case QDB_F_MIN: return "min";
    case QDB_F_SUM: return "sum";
    case QDB_F_COUNT: return "count";
    case QDB_F_COUNT_STAR: return "count*";
    // An unlisted code prints its number, so the failed comparison shows which code arrived.
    default: return "?" + std::to_string(op);
    }
}

// Follows the next links from the head. A null list and a list without elements both print as [].
std::string dump_list(const QDB_EXPR_LIST *list)
{
    std::string s = "[";
    // The size is above 1 once something follows the bracket, so the space goes between elements
    // only: "[1", then "[1 -2", then "[1 -2 'y'".
    for (const QDB_EXPR *e = list ? list->head : nullptr; e; e = e->next)
        s += (s.size() > 1 ? " " : "") + dump(e);
    return s + "]";
}

std::string dump(const QDB_EXPR *e)
{
    // A missing clause or operand shows as a word in the comparison instead of being dereferenced.
    if (!e)
        return "none";
    switch (e->kind) {
    case QDB_N_CONSTANT: {
        const QDB_VALUE *v = e->u.value;
        switch (v->type) {
        case QDB_T_INTEGER: return std::to_string(v->data.i);
        // std::to_string writes six decimals, so 2.5 is expected as 2.500000 in the tests.
        case QDB_T_DOUBLE: return std::to_string(v->data.d);
        // The quotes tell the text 'a' from the column a. Quotes inside the text are not doubled.
        case QDB_T_CHAR: return "'" + std::string(v->data.s) + "'";
        case QDB_T_NULL: return "null";
        default: return "?value";
        }
    }
    case QDB_N_COLUMN: {
        const QDB_COLREF *r = e->u.column;
        // An empty qualifier means that the column was written without one: x prints as x, t.x as
        // t.x.
        return r->qualifier[0] ? std::string(r->qualifier) + "." + r->name : std::string(r->name);
    }
    case QDB_N_PARAMETER: return ":" + std::string(e->u.parameter->name);
    case QDB_N_OPERATOR: {
        std::string s = "(" + op_name(e->u.op->op);
        // The node's own count decides how many operands are printed, so one loop serves NOT with
        // one, + with two and BETWEEN with three.
        for (int i = 0; i < e->u.op->count; ++i)
            s += " " + dump(e->u.op->operand[i]);
        return s + ")";
    }
    case QDB_N_SETFUNC: {
        const QDB_SETFUNC *f = e->u.setfunc;
        std::string s = "(" + op_name(f->function) + (f->distinct ? " distinct" : "");
        // COUNT(*) has no argument. The star is part of its function code, so the result is
        // (count*) with nothing after it.
        if (f->argument)
            s += " " + dump(f->argument);
        return s + ")";
    }
    // Prints the quantifier, the comparison and the left side, but of the subquery only whether
    // one is attached. IN with a subquery also arrives here, as = any.
    case QDB_N_QUANTIFIED: {
        const QDB_QUANTIFIED *q = e->u.quantified;
        return std::string("(") + (q->all ? "all " : "any ") + op_name(q->op) + " " + dump(q->left) +
               (q->query ? " query)" : " none)");
    }
    case QDB_N_INLIST: return "(in " + dump(e->u.inlist->left) + " " + dump_list(e->u.inlist->values) + ")";
    // The inside of a subquery is not printed, so a test that needs it has to look at the tree
    // itself.
    case QDB_N_SUBQUERY: return "query";
    default: return "?" + std::to_string(e->kind);
    }
}

class QdbParse : public ::testing::Test {
  protected:
    // The record is linked into the engine's list of statements (qdb_state().statements). The
    // fixture does not free it on its own; TearDown resets the whole state.
    QDB_STMT *stmt = nullptr;

    void SetUp() override
    {
        // Has to come before the record is made: every test here uses the name "s", and a second
        // record of the same name is refused.
        qdb_state_reset();
        stmt = qdb_statement_record_new("s");
        // A fatal failure in SetUp keeps the test body from running, so the tests use stmt without
        // checking it.
        ASSERT_NE(stmt, nullptr);
    }
    void TearDown() override { qdb_state_reset(); }

    // Returns the engine's error number, 0 when the text is accepted. The former tree is given up
    // even when the new text is rejected, so pointers and references into it must not be used
    // after this call.
    int parse(const std::string &text) { return qdb_statement_parse(stmt, text.c_str()); }

    // Finds the leftmost SELECT of the statement, or null if the last parse left no tree or
    // another kind of statement.
    QDB_QUERY_SPEC *first_spec()
    {
        if (!stmt->tree || stmt->tree->kind != QDB_S_SELECT)
            return nullptr;
        QDB_QUERY_EXPR *q = stmt->tree->select.query;
        // A UNION node has no single specification of its own, so the walk goes down the left
        // side: for "select a from t union select b from u" it ends at the one that reads t.
        while (q && q->kind == QDB_Q_UNION)
            q = q->left;
        return q ? q->spec : nullptr;
    }
    std::string where(const std::string &condition)
    {
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a string. After a rejected text the tree is null, so the caller
        // also gets "no tree" and its comparison fails too.
        EXPECT_EQ(parse("select * from t where " + condition), 0) << condition;
        QDB_QUERY_SPEC *spec = first_spec();
        return spec ? dump(spec->where) : "no tree";
    }
    // Prints only the first element of the select list, so the expression passed in should be a
    // single item.
    std::string item(const std::string &expression)
    {
        EXPECT_EQ(parse("select " + expression + " from t"), 0) << expression;
        QDB_QUERY_SPEC *spec = first_spec();
        return spec && spec->select ? dump(spec->select->head) : "no tree";
    }
};

struct Case {
    const char *text;
    int error;
};

TEST_F(QdbParse, AcceptRejectTable)
{
    // The expected numbers also fix which check speaks first. A nullable key column gives 10 when
    // PRIMARY KEY directly follows its type, but 42 when a table constraint names it. UNIQUE (a,
    // a) gives 42 while a is nullable, and 32 for the repeated name only once a is NOT NULL.
    const Case cases[] = {
        /* accepted */
        {"select * from t where a <= 1", 0},
        {"SELECT A FROM T", 0},
        {"insert into t values (-1, 'a', null)", 0},
        {"insert into t values (1)", 0},
        {"insert into t (a, b) values (+1.5, :p)", 0},
        {"insert into t (a, b) select c, d from u", 0},
        {"insert into t select * from u", 0},
        {"select count(*) from t", 0},
        {"select count(distinct a) from t", 0},
        {"select count(distinct a), max(distinct b) from t", 0},
        {"select count(all a), avg(a), min(a + 1), sum(a) from t", 0},
        {"select * from t order by 2 desc, a", 0},
        {"select a from t union all select b from u union select c from v order by 1 asc", 0},
        {"(select a from t)", 0},
        {"((select a from t) union (select b from u)) order by t.a desc", 0},
        {"select x.a, y.b from t x, u y where x.a = y.b group by x.a, b having count(*) > 1", 0},
        {"select a from t group by a", 0},
        {"select a from t having a > 1", 0},
        {"select all a from t", 0},
        {"select distinct a, b from t", 0},
        {"select * from t where a not between 1 and 2 and b not like 'x%' escape '!' and c is not null", 0},
        {"select * from t where d not in (1, -2, :p, 'x') and e in (select f from u)", 0},
        {"select * from t where e = any (select f from u) or e > all (select f from u)", 0},
        {"select * from t where e <> some (select f from u) and exists (select * from v)", 0},
        {"select * from t where a = (select max(b) from u)", 0},
        {"select * from t where (a) = 1 and ((a + 1) * 2 >= 3) and (((a < 2)))", 0},
        {"select * from t where a like :p escape :e and b is null", 0},
        {"select -a * b, +c, a - -3, 1.5e2 / 2 from t", 0},
        {"delete from t", 0},
        {"delete from t where a in (select b from u)", 0},
        {"update t set a = 1, b = null, c = c + :p where d = 1", 0},
        {"update t set a = 1", 0},
        {"create database mydb", 0},
        {"create database 'dir/my.db'", 0},
        {"drop database mydb", 0},
        {"drop table t", 0},
        {"create table t (a int not null primary key, b char(10) not null unique, c float, d double, "
         "e long, f datetime, g integer, h character(2))",
         0},
        {"create table t (a int not null, b int not null, primary key (a), unique (a, b))", 0},
        {"create table t (a int not null, b int references u (x))", 0},
        {"create table t (a int not null, foreign key (a) references u (x))", 0},
        {"create table t (a int not null primary key, b int, foreign key (b) references t (a))", 0},
        {"create table t (a int not null unique, b int not null unique)", 0},
        /* syntax */
        {"", 10},
        {"select * from t;", 10},
        {"commit", 10},
        {"grant select on t to public", 10},
        {"select user from t", 10},
        {"insert into t values (1+2)", 10},
        {"insert into t values (a)", 10},
        {"select a from t where b like c", 10},
        {"select a from t where 'x' like 'y'", 10},
        {"select a from t where a + 1 is null", 10},
        {"select count(distinct a + 1) from t", 10},
        {"select * from t where a in (select b from u order by 1)", 10},
        {"select * from t where a in (select b from u union select c from v)", 10},
        {"select * from t where a = b = c", 10},
        {"select * from t where not a = 1 and", 10},
        {"select - - 3 from t", 10},
        {"select a from t order by a, ", 10},
        {"select * from t where a in ()", 10},
        {"select * from t where (select a from u) = 1", 10},
        {"update t set a = null + 1", 10},
        {"insert into t (select a from u)", 10},
        {"select a from t where a != 1", 10},
        {"select a from t where a == 1", 10},
        {"select 'open from t", 10},
        {"select a from t where a = 1 ^", 10},
        {"create view v as select * from t", 10},
        {"create view v (a) as select a from t", 10},
        {"drop view v", 10},
        {"delete from t where current of c", 10},
        {"update t set a = 1 where current of c", 10},
        {"create table t (a int check (a > 0))", 10},
        {"create table t (a int primary key)", 10},
        {"create table t (a int unique)", 10},
        {"create table t (a int not null not null)", 10},
        {"create table t (a int not null primary key not null primary key)", 10},
        {"create table t (a int not null unique not null unique)", 10},
        {"create table t (a int, b int references u)", 10},
        {"create table t (a int not null, foreign key (a) references u)", 10},
        {"create table t (a smallint)", 10},
        {"create table t (a char)", 10},
        {"create table t (a int, check (a > :p))", 10},
        {"create table t (a int, check (a in (select b from u)))", 10},
        {"select distinct count(distinct a) from t", 10},
        {"select count(distinct a), sum(distinct b) from t", 10},
        /* duplicate correlation names */
        {"select * from t a, u a", 2},
        {"select * from t, t", 2},
        {"select * from t A, u a", 2},
        {"select * from t where a in (select b from u x, v x)", 2},
        {"create view v as select * from t a, u a", 2},
        /* target table named in a subquery */
        {"delete from t where a in (select a from t)", 9},
        {"delete from t where exists (select * from u x where x.a in (select a from T))", 9},
        {"update t set a = 1 where a in (select a from t)", 9},
        /* CREATE TABLE checks */
        {"create table t (a int, check (a > 0))", 14},
        {"create table t (a int, check (count(*) > 1))", 15},
        {"insert into t (a, b) values (1)", 34},
        {"create table t (a int not null primary key, b int not null unique, unique (b))", 44},
        {"create table t (a int not null, primary key (a), unique (a))", 44},
        {"create table t (a int, primary key (a))", 42},
        {"create table t (a int, unique (a, a))", 42},
        {"create table t (a int not null, unique (a, a))", 32},
        {"create table t (a int not null, primary key (a), primary key (a))", 43},
        {"create table t (a int not null primary key, primary key (a))", 43},
        {"create table t (a int not null, unique (b))", 8},
        {"create table t (A int not null, unique (a))", 0},
        {"create table t (a int not null, foreign key (a) references u (x, y))", 35},
        {"create table t (a int references u (x, y))", 35},
        {"create table t (a int, b int, foreign key (a, a) references u (x, y))", 32},
        {"create table t (a int, b int, foreign key (a, b) references u (x, x))", 32},
        {"create table t (a int, foreign key (b) references u (x))", 8},
        {"create table t (a int, b char(4), foreign key (a) references t (b))", 16},
        {"create table t (a char(4), b char(5), foreign key (a) references t (b))", 16},
        {"create table t (a int, foreign key (a) references t (a))", 32},
        {"create table t (a int, foreign key (a) references t (z))", 8},
        {"create table t (a int, b int, foreign key (a) references t (b))", 0},
    };
    // All texts go through the same record in order, so a rejected text that follows an accepted
    // one also shows that the earlier tree was released.
    for (const Case &c : cases) {
        EXPECT_EQ(parse(c.text), c.error) << "text: " << c.text;
        // A rejected text must leave neither a tree nor a memory block in the statement's context,
        // even if the error was found after part of the tree had been built.
        if (c.error) {
            EXPECT_EQ(stmt->tree, nullptr) << c.text;
            EXPECT_EQ(stmt->context.next, nullptr) << "blocks left after: " << c.text;
        } else {
            EXPECT_NE(stmt->tree, nullptr) << c.text;
        }
        // Checked after success and failure alike: the context depth is back at 0, no statement is
        // current, and nothing was allocated in the default context, where the end of the
        // statement would not release it.
        EXPECT_EQ(qdb_mem_state().depth, 0);
        EXPECT_EQ(qdb_state().current, nullptr);
        EXPECT_EQ(qdb_mem_state().default_context.next, nullptr) << c.text;
    }
}

TEST_F(QdbParse, OperatorPrecedence)
{
    EXPECT_EQ(item("a + b * c"), "(+ a (* b c))");
    EXPECT_EQ(item("a * b + c"), "(+ (* a b) c)");
    EXPECT_EQ(item("a - b - c"), "(- (- a b) c)");
    EXPECT_EQ(item("a / b / c"), "(/ (/ a b) c)");
    EXPECT_EQ(item("(a + b) * c"), "(* (+ a b) c)");
    EXPECT_EQ(item("-a * b"), "(* (neg a) b)");
    EXPECT_EQ(item("a * -b + c"), "(+ (* a (neg b)) c)");
    // In an expression the sign stays an operator over the constant 3. In an IN list or a VALUES
    // list it becomes part of the constant, as in [1 -2 'y'] below.
    EXPECT_EQ(item("a - -3"), "(- a (neg 3))");
    EXPECT_EQ(item("+2.5"), "(pos 2.500000)");
    EXPECT_EQ(item("count(*) + sum(distinct x)"), "(+ (count*) (sum distinct x))");
    // MAX gives the same result with and without duplicates, and the parser drops the DISTINCT
    // mark. This fits the table above, where count(distinct a) may stand beside max(distinct b)
    // but not beside sum(distinct b).
    EXPECT_EQ(item("max(distinct t.x)"), "(max t.x)");

    // NOT takes in the comparison a = 1 and no more; the parentheses in the next case are needed
    // to negate the whole AND.
    EXPECT_EQ(where("not a = 1 and b = 2"), "(and (not (= a 1)) (= b 2))");
    EXPECT_EQ(where("not (a = 1 and b = 2)"), "(not (and (= a 1) (= b 2)))");
    EXPECT_EQ(where("a = 1 or b = 2 and c = 3"), "(or (= a 1) (and (= b 2) (= c 3)))");
    EXPECT_EQ(where("a = 1 and b = 2 or c = 3"), "(or (and (= a 1) (= b 2)) (= c 3))");
    EXPECT_EQ(where("not not a < 1 or b > 2"), "(or (not (not (< a 1))) (> b 2))");
    // The first AND belongs to BETWEEN and the second joins two conditions. The upper bound is a
    // whole arithmetic expression, so it is 2 + 3, not 2.
    EXPECT_EQ(where("a between 1 and 2 + 3 and b <> 1"), "(and (between a 1 (+ 2 3)) (<> b 1))");
    // There are no negated operators in the tree: NOT BETWEEN, NOT IN, NOT LIKE and IS NOT NULL
    // are the plain form under a NOT node.
    EXPECT_EQ(where("a not between :lo and :hi"), "(not (between a :lo :hi))");
    EXPECT_EQ(where("x not in (1, -2, 'y')"), "(not (in x [1 -2 'y']))");
    // IN with a subquery becomes a quantified = ANY node, while IN with a list keeps a node kind
    // of its own. Code that handles IN has to expect both.
    EXPECT_EQ(where("x in (select a from u)"), "(any = x query)");
    EXPECT_EQ(where("x not in (select a from u)"), "(not (any = x query))");
    EXPECT_EQ(where("x >= all (select a from u)"), "(all >= x query)");
    EXPECT_EQ(where("x <= some (select a from u)"), "(any <= x query)");
    // LIKE keeps a third operand for the escape character even when no ESCAPE clause is written.
    EXPECT_EQ(where("a like 'x%'"), "(like a 'x%' '')");
    EXPECT_EQ(where("a not like 'x' escape '!'"), "(not (like a 'x' '!'))");
    EXPECT_EQ(where("a is not null"), "(not (isnull a))");
    EXPECT_EQ(where("exists (select * from u)"), "(exists query)");
    EXPECT_EQ(where("a = (select b from u)"), "(= a query)");
}

TEST_F(QdbParse, StatementTrees)
{
    ASSERT_EQ(parse("insert into t values (1)"), 0);
    EXPECT_EQ(stmt->tree->kind, QDB_S_INSERT);
    // A count of 0 says that the statement named no columns, not that it has no values.
    EXPECT_EQ(stmt->tree->insert.column_count, 0);
    EXPECT_EQ(dump_list(stmt->tree->insert.values), "[1]");

    ASSERT_EQ(parse("insert into T (b, a) values (-1, null)"), 0);
    // The table was written as T: unquoted names are stored in lower case.
    EXPECT_STREQ(stmt->tree->insert.name, "t");
    ASSERT_EQ(stmt->tree->insert.column_count, 2);
    EXPECT_STREQ(stmt->tree->insert.columns[1].name, "a");
    // Positions follow the order in the statement and count from 0, so a, listed second, has 1.
    EXPECT_EQ(stmt->tree->insert.columns[1].position, 1);
    EXPECT_EQ(dump_list(stmt->tree->insert.values), "[-1 null]");

    ASSERT_EQ(parse("update t set b = :x + 1, a = null where c = :y"), 0);
    // This reference points into the current tree and is good only until the next parse below.
    const auto &u = stmt->tree->update;
    EXPECT_EQ(stmt->tree->kind, QDB_S_UPDATE);
    ASSERT_EQ(u.column_count, 2);
    EXPECT_STREQ(u.columns[0].name, "b");
    EXPECT_EQ(dump(u.values[0]), "(+ :x 1)");
    EXPECT_EQ(dump(u.values[1]), "null");
    EXPECT_EQ(dump(u.where), "(= c :y)");
    // Parameters are listed in the order they appear in the text, without their colon: x from the
    // SET clause comes before y from the WHERE clause.
    EXPECT_EQ(stmt->bind_count, 2);
    EXPECT_STREQ(stmt->binds.head->name, "x");
    // UPDATE has a query block like a SELECT, with its target as the FROM entry. Without an alias
    // the correlation name is the table's own name.
    ASSERT_NE(u.block->from, nullptr);
    EXPECT_STREQ(u.block->from->head->correlation, "t");

    ASSERT_EQ(parse("create database 'Some Name.db'"), 0);
    EXPECT_EQ(stmt->tree->kind, QDB_S_CREATE_DATABASE);
    // A quoted name keeps its capitals and its blank, unlike the unquoted T above.
    EXPECT_STREQ(stmt->tree->database.name, "Some Name.db");

    ASSERT_EQ(parse("create table t (a int not null, b char(12), c int references u (x), "
                    "unique (a), foreign key (b) references v (y))"),
              0);
    const auto &c = stmt->tree->create_table;
    EXPECT_EQ(stmt->tree->kind, QDB_S_CREATE_TABLE);
    ASSERT_EQ(c.column_count, 3);
    EXPECT_EQ(c.columns[0].not_null, 1);
    EXPECT_EQ(c.columns[1].type, QDB_T_CHAR);
    EXPECT_EQ(c.columns[1].width, 12);
    EXPECT_EQ(c.columns[1].not_null, 0);
    /* The column-level REFERENCES joins the table constraints first. */
    ASSERT_EQ(c.constraints->count, 3);
    const QDB_CONSTRAINT *k = c.constraints->head;
    EXPECT_EQ(k->kind, QDB_C_REFERENCES);
    EXPECT_STREQ(k->references->from_columns->head->name, "c");
    EXPECT_EQ(k->next->kind, QDB_C_UNIQUE);
    // The bitmap marks the key's columns from the highest bit down: a is the first column of the
    // table, so UNIQUE (a) sets 0x80 in the first byte.
    EXPECT_EQ(k->next->bitmap[0], 0x80);
    ASSERT_NE(stmt->tables.head, nullptr);
    EXPECT_EQ(stmt->tables.head->column_count, 3);

    ASSERT_EQ(parse("select a from t x, u where x.a = u.b and a = 1 group by a order by 1 desc, b"), 0);
    QDB_QUERY_SPEC *spec = first_spec();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->column_count, 1);
    EXPECT_EQ(spec->block->from->count, 2);
    // With two tables the last entry's back link must lead straight to the first, which checks the
    // list in both directions.
    EXPECT_EQ(spec->block->from->tail->prev, spec->block->from->head);
    /* a is listed once, with the grouping mark; x.a and u.b on their own. */
    EXPECT_EQ(spec->block->colrefs.count, 3);
    EXPECT_EQ(spec->block->colrefs.head->grouping, 1);
    const QDB_SORT_LIST *sort = stmt->tree->select.sort;
    ASSERT_EQ(sort->count, 2);
    EXPECT_EQ(sort->head->ascending, 0);
    // A sort item is either a number or a name. The number is kept as written, counting from 1,
    // and the second item carries its column instead.
    EXPECT_EQ(sort->head->position, 1);
    EXPECT_STREQ(sort->tail->column->name, "b");
    EXPECT_EQ(stmt->tables.count, 2);
    EXPECT_EQ(stmt->blocks.count, 2);
}

TEST_F(QdbParse, NamesAreCutToThirtyTwoCharacters)
{
    std::string a40(40, 'a'), a32(32, 'a');
    ASSERT_EQ(parse("select * from " + a40), 0);
    EXPECT_EQ(std::string(stmt->tables.head->name), a32);
    // The second name has 36 characters, 32 times a and then bbbb. Cut to 32 it equals the first,
    // so two names that differ only past the limit count as duplicates.
    EXPECT_EQ(parse("select * from " + a40 + ", " + a32 + "bbbb"), QDB_ERR_DUP_CORRELATION);
}

TEST_F(QdbParse, LongBlanksAndCommentsNeverShortenAStatement)
{
    /* The WHERE clause after a long comment or a long run of blanks is
     * still part of the statement. */
    for (std::string gap : {" -- " + std::string(200, 'x') + "\n", std::string(300, ' ')}) {
        // If the text ended at the gap, the rest would still be a valid DELETE without a
        // condition, which takes every row. Error 0 alone would not show that, so the condition is
        // compared as well.
        ASSERT_EQ(parse("DELETE FROM t" + gap + "WHERE id = 1"), 0);
        ASSERT_EQ(stmt->tree->kind, QDB_S_DELETE);
        EXPECT_EQ(dump(stmt->tree->del.where), "(= id 1)");
    }
    /* An over-long token is rejected, never taken as the end of the text. */
    std::string long_name(100, 'z');
    // A name of 40 characters is cut, as the test before this one shows, but a token of 100 is an
    // error.
    EXPECT_EQ(parse("DELETE FROM t " + long_name + " WHERE id = 1"), QDB_ERR_SYNTAX);
    EXPECT_EQ(parse("DELETE FROM t WHERE id = " + std::string(90, '1')), QDB_ERR_SYNTAX);
    EXPECT_EQ(parse("DELETE FROM t WHERE NOT" + std::string(90, ' ') + "IN (1)"), QDB_ERR_SYNTAX);
}

TEST_F(QdbParse, QuotesInsideCommentsDoNotUpsetLiterals)
{
    // Were the apostrophe in the comment taken as an opening quote, it would pair with the quote
    // that starts the literal and leave the literal's words as bare names.
    ASSERT_EQ(parse("select * from t -- it's\nwhere a = 'a longer literal'"), 0);
    EXPECT_EQ(dump(first_spec()->where), "(= a 'a longer literal')");
}

TEST_F(QdbParse, DeepNestingOnlyGrowsTheStacks)
{
    // The two lines below nest 3000 parentheses around a condition and around a select item, so
    // both places have to cope with that depth.
    std::string open(3000, '('), close(3000, ')');
    ASSERT_EQ(parse("select * from t where " + open + "a = 1" + close), 0);
    ASSERT_EQ(parse("select " + open + "a" + close + " from t"), 0);
}

TEST_F(QdbParse, StatementNamesAreUniqueWithoutCase)
{
    EXPECT_EQ(qdb_statement_record_new("S"), nullptr);
    // The null result only says that no record was made; the reason is in the engine's error
    // number.
    EXPECT_EQ(qdb_state().error, QDB_ERR_STMT_EXISTS);
    QDB_STMT *other = qdb_statement_record_new("other");
    ASSERT_NE(other, nullptr);
    qdb_statement_record_remove(other);
    // After the removal stmt must again be the only record, first in the list and with no
    // successor, whichever end the other one was linked at.
    EXPECT_EQ(qdb_state().statements, stmt);
    EXPECT_EQ(stmt->next, nullptr);
}

TEST_F(QdbParse, OutOfMemoryAnywhereFailsWithErrorOneAndFreesEverything)
{
    const char *texts[] = {
        "select x.a, count(distinct b) from t x, u where x.a in (select c from v) and b like :p "
        "group by x.a having count(*) > 1 union select 1, 'q' from w order by 1 desc",
        "create table t (a int not null primary key, b char(3) not null unique, c int references u (x), "
        "foreign key (b) references t (b2), check (a > 0))",
        "update t set a = a * 2, b = null where c in (1, 2.5, 'x') and not d is null",
        "insert into t (a, b) values (1, :v)",
        "delete from t where a not between 1 and 2",
        "create database 'x'",
    };
    for (const char *text : texts) {
        // The result without a failure is taken from a run, not assumed to be 0: the CREATE TABLE
        // text refers to a column b2 that t does not have and carries a CHECK, so it is rejected
        // even with enough memory.
        int expected = parse(text);
        // Fails the first allocation, then the second, and so on, until a parse gets through
        // without reaching the failing one. Each point of failure is thus tried once per text.
        for (int n = 1;; ++n) {
            qdb_mem_state().fail_allocation_after = n;
            int error = parse(text);
            // The counter is above 0 only if the parse ended before the nth allocation. If a parse
            // makes 5, n = 5 uses the counter up and must fail, while n = 6 leaves 1 and ends the
            // loop. It must be read before the next line clears it.
            bool reached = qdb_mem_state().fail_allocation_after > 0;
            qdb_mem_state().fail_allocation_after = 0;
            if (reached) {
                EXPECT_EQ(error, expected) << text;
                break;
            }
            // An allocation failure has to come out as the memory error, even for a text that
            // would be rejected for another reason, and must leave nothing behind in the
            // statement's or the default context.
            EXPECT_EQ(error, QDB_ERR_MEMORY) << text << " failing allocation " << n;
            EXPECT_EQ(stmt->tree, nullptr);
            EXPECT_EQ(stmt->context.next, nullptr);
            EXPECT_EQ(qdb_mem_state().default_context.next, nullptr);
        }
    }
}

} // namespace
