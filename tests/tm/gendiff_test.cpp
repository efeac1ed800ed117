/*
 * gendiff_test.cpp - the selects the generator writes, run on the built-in
 * engine and, with the same data and the same bound values, on SQLite: both
 * must find the same rows. The generated text goes to SQLite with its bind
 * markers turned into parameters and the values taken from the execute's
 * "using" list, evaluated from the fields.
 */
#ifdef KORV_HAVE_SQLITE
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gensql.h"
#include "korv/dm.h"
#include "tm_db_fixture.h"

// The helpers below rely on the order of this list: the cursor's declaration comes first, its
// alias list second and the execute with its "using" values last.
const std::vector<std::string> &gen_prepared();

namespace {
using Rows = std::vector<std::string>;

/* A bind value of the using list: literals, fields with a subscript and
   "##" joining them. */
std::string evaluate(const std::string &value)
{
    // With "n" in the field name, the value "'%' ## name[1] ## '%'" becomes "%n%": the quotes,
    // blanks and joining marks go, the literals and the field's text stay.
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] == ' ') {
            ++i;
        } else if (value[i] == '\'') {
            size_t end = value.find('\'', i + 1);
            out += value.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (value.compare(i, 2, "##") == 0) {
            i += 2;
        } else {
            size_t end = value.find(' ', i);
            std::string ref = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
            size_t bracket = ref.find('[');
            // A reference without a subscript means occurrence 1. The conversion starts behind the
            // bracket and stops at the closing one, so "name[2]" gives 2.
            int occ = bracket == std::string::npos ? 1 : std::atoi(ref.c_str() + bracket + 1);
            // The buffer starts as an empty string, so there is a valid text to append even if
            // nothing is written into it.
            char buffer[256] = "";
            sm_i_getfield(buffer, ref.substr(0, bracket).c_str(), occ);
            out += buffer;
            i = end == std::string::npos ? value.size() : end;
        }
    }
    return out;
}

/* "name = value" pairs of the statement "... execute using a = x, b = y". */
std::vector<std::pair<std::string, std::string>> binds_of(const std::string &exec)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = exec.find(" using ");
    // A statement without bound values has no using list and gives an empty result.
    if (at == std::string::npos)
        return out;
    std::string rest = exec.substr(at + 7);
    size_t start = 0;
    // Tracks whether the scan is inside a literal, so that a comma and blank within quotes do not
    // split a pair.
    bool quoted = false;
    // The scan runs one step past the end: that last step closes the final pair, which has no
    // comma behind it.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] == '\'')
            quoted = !quoted;
        if (i == rest.size() || (!quoted && rest.compare(i, 2, ", ") == 0)) {
            std::string pair = rest.substr(start, i - start);
            size_t eq = pair.find(" = ");
            out.push_back({pair.substr(0, eq), evaluate(pair.substr(eq + 3))});
            start = i + 2;
        }
    }
    return out;
}
} // namespace

class TmGenDiff : public TmDb {
  protected:
    void SetUp() override
    {
        // The base fixture goes first, as it opens the database that the inserts below add to. Its
        // own customers 17 and 18 and their orders are repeated in the SQLite list further down; a
        // row changed on one side must be changed on the other.
        TmDb::SetUp();
        const char *rows[] = {"INSERT INTO customer VALUES (19, 'Cyd')",
                              "INSERT INTO customer VALUES (20, 'Dina')",
                              "INSERT INTO orders VALUES (17, 3, 'nib', 9)",
                              "INSERT INTO orders VALUES (19, 1, 'ink', 1)",
                              "INSERT INTO orders VALUES (19, 2, 'pad', 4)"};
        for (const char *r : rows)
            ASSERT_EQ(sql(r), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        // An in-memory database lives as long as its connection, so each test starts with new
        // tables.
        ASSERT_EQ(sqlite3_open(":memory:", &lite_), SQLITE_OK);
        const char *lite[] = {"CREATE TABLE customer (cust_id INT NOT NULL PRIMARY KEY, name CHAR(30))",
                              "CREATE TABLE orders (cust_id INT NOT NULL, order_no INT NOT NULL, item CHAR(30),"
                              " qty INT, PRIMARY KEY (cust_id, order_no))",
                              "INSERT INTO customer VALUES (17, 'Ann'), (18, 'Bob'), (19, 'Cyd'), (20, 'Dina')",
                              "INSERT INTO orders VALUES (17, 2, 'pens', 5), (17, 1, 'ink', 3), (18, 1, 'pads', 7),"
                              " (17, 3, 'nib', 9), (19, 1, 'ink', 1), (19, 2, 'pad', 4)"};
        for (const char *s : lite)
            ASSERT_EQ(sqlite3_exec(lite_, s, nullptr, nullptr, nullptr), SQLITE_OK) << s;
    }
    void TearDown() override
    {
        sqlite3_close(lite_);
        TmDb::TearDown();
    }
    /* The rows SQLite finds for the generated statements. */
    Rows on_sqlite()
    {
        const std::vector<std::string> &p = gen_prepared();
        // Keeps just the select itself; 12 is the length of " cursor for ".
        std::string text = p[0].substr(p[0].find(" cursor for ") + 12);
        auto binds = binds_of(p.back());
        std::vector<std::string> values;
        // Replaces the markers from left to right and collects their values in the same order, so
        // the order of the using list does not matter and a name used twice gets two values. For
        // example "orders.cust_id = ::l0" becomes "orders.cust_id = ?" with "17" as first value.
        for (size_t at; (at = text.find("::")) != std::string::npos;) {
            size_t end = at + 2;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            std::string name = text.substr(at + 2, end - at - 2);
            for (auto &b : binds)
                if (b.first == name)
                    values.push_back(b.second);
            text.replace(at, end - at, "?");
        }
        sqlite3_stmt *s = nullptr;
        Rows out;
        EXPECT_EQ(sqlite3_prepare_v2(lite_, text.c_str(), -1, &s, nullptr), SQLITE_OK) << text;
        // SQLite counts parameters from 1. The values go in as text, and the integer columns'
        // affinity turns "17" into a number for the comparison. SQLITE_TRANSIENT makes SQLite take
        // its own copy.
        for (size_t i = 0; s && i < values.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        // The statement is null when the prepare failed, since the check above records the failure
        // but does not stop the function.
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char *t = sqlite3_column_text(s, c);
                // A database null becomes an empty string, which is also how an empty screen field
                // reads, so the two sides can be compared.
                row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "");
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    /* The rows the built-in engine put into the alias fields. */
    Rows on_engine()
    {
        const std::vector<std::string> &p = gen_prepared();
        std::string alias = p[1].substr(p[1].find(" alias ") + 7);
        std::vector<std::string> fields;
        // Splits the alias list at its commas; the last name has none behind it and ends the loop.
        // The order of the names gives the order of columns in a row.
        for (size_t start = 0, comma;; start = comma + 2) {
            comma = alias.find(", ", start);
            fields.push_back(alias.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
        }
        EXPECT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "d"), 0);
        Rows out;
        for (int occ = 1; occ <= 4; ++occ) {
            std::string row;
            // An occurrence counts as a row if at least one of its columns holds text; the unused
            // ones at the end of the arrays are left out.
            bool any = false;
            for (size_t c = 0; c < fields.size(); ++c) {
                std::string t = text(fields[c].c_str(), occ);
                any = any || !t.empty();
                row += (c ? "|" : "") + t;
            }
            if (any)
                out.push_back(row);
        }
        return out;
    }
    // Stays null if the set-up stops before the open; sqlite3_close accepts null.
    sqlite3 *lite_ = nullptr;
};

TEST_F(TmGenDiff, GeneratedSelectsFindWhatSqliteFinds)
{
    struct Case {
        const char *tv;
        const char *op;       /* where operator of name (customer) or item (orders) */
        const char *typed;    /* what the query field holds */
        const char *sort;     /* sort widget of orders, or empty */
        bool ordered;         /* compare in order */
    } cases[] = {
        {"customer", "%like%", "n", "", true},
        {"customer", "not %like%", "n", "", true},
        {"customer", "like%", "D", "", true},
        {"customer", ">=", "Bob", "", true},
        {"customer", "<>", "Ann", "", true},
        {"customer", "<", "Cyd", "", true},
        {"orders", "like%", "p", "qty desc", true},
        {"orders", "=", "ink", "order_no", true},
        {"orders", "", "", "item desc", true},
    };
    prop(name_, DM_INWHERE, "Y");
    prop(item_, DM_INWHERE, "Y");
    /* one customer is shown: the first by number */
    prop(customer_, DM_SORT, "cust_id desc");
    // The sort by descending number settles which customer is compared: "%like%" with "n" matches
    // Ann (18 is Bob, 17 is Ann) and Dina (20), and Dina comes first.
    records();
    for (const Case &c : cases) {
        WIDGET_REC *w = std::string(c.tv) == "customer" ? name_ : item_;
        ASSERT_EQ(tm_item_set(&w->h.extensions, DM_WHERE, 0, c.op), 0);
        // The orders are selected through their link to the customer, so the parent's key must be
        // on the screen first. Customer 17 has pens, ink and nib, of which "like%" with "p" leaves
        // pens.
        if (std::string(c.tv) == "orders") {
            ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
            ASSERT_EQ(tm_item_set(&orders_->h.extensions, DM_SORT, 0, c.sort), 0);
            ASSERT_EQ(sm_i_putfield("item", 1, c.typed), 0);
        } else {
            ASSERT_EQ(sm_n_putfield("name", c.typed), 0);
        }
        current(c.tv);
        ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "d"), 0) << c.op;
        ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "d"), 0) << c.op;
        std::string statement = gen_prepared()[0];
        // SQLite must go first: its bind values are read from the screen fields, and the engine's
        // select then writes its result into those same fields, so a typed "n" would already have
        // become "Dina".
        Rows lite = on_sqlite();
        Rows engine = on_engine();
        /* the screen holds as many rows as its arrays have occurrences */
        size_t room = std::string(c.tv) == "customer" ? 1 : 4;
        if (lite.size() > room)
            lite.resize(room);
        if (!c.ordered) {
            std::sort(lite.begin(), lite.end());
            std::sort(engine.begin(), engine.end());
        }
        // Without this check two empty results would count as agreement.
        EXPECT_FALSE(lite.empty()) << statement;
        EXPECT_EQ(engine, lite) << statement;
        // Rows left in the arrays would be taken for results or query values of the next case.
        for (const char *f : {"order_no", "item", "qty"})
            sm_n_clear_array(f);
    }
}
#endif
