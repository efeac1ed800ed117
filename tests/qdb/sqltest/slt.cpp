/*
 * slt.cpp - the SQL test file runner.
 */
#include "slt.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "md5.h"
#include "session.h"

namespace qdbtest {

namespace {

// Runs scripts of SQL records and compares what the engine does with what the script expects. Both
// entry points make a Runner, which owns a fresh Session, and give it the input; run cuts the
// lines into records and sends each to statement or query. Those count a pass, or report through
// fail. All records of a script share one database, so each sees the changes of those before it,
// and a hash-threshold line affects only the queries after it.
std::vector<std::string> split_words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// Digits only: an empty string, a sign or a blank makes it false.
bool is_number(const std::string &s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/* A value as the format writes it, by the column's type letter. */
std::string format(const Cell &c, char type)
{
    if (c.kind == Cell::NUL)
        return "NULL";
    char b[64];
    switch (type) {
    case 'I':
        // Reals lose their fraction toward zero, so 2.9 gives "2"; text gives its leading number,
        // so "12ab" gives "12".
        if (c.kind == Cell::INT)
            return std::to_string(c.i);
        if (c.kind == Cell::REAL)
            return std::to_string(static_cast<long long>(c.d));
        return std::to_string(std::atoll(c.s.c_str()));
    // Three decimals whatever the cell's kind: integer 5 in an R column gives "5.000".
    case 'R':
        std::snprintf(b, sizeof b, "%.3f", c.kind == Cell::INT ? static_cast<double>(c.i)
                                           : c.kind == Cell::REAL ? c.d
                                                                  : std::atof(c.s.c_str()));
        return b;
    default: {
        std::string s;
        if (c.kind == Cell::INT)
            s = std::to_string(c.i);
        else if (c.kind == Cell::REAL) {
            std::snprintf(b, sizeof b, "%.3f", c.d);
            s = b;
        } else
            s = c.s;
        // An empty line would end the expected block in the script, so an empty text needs a
        // visible form.
        if (s.empty())
            return "(empty)";
        // Bytes outside blank to tilde become '@', so a newline within a value cannot break it
        // over two lines.
        for (char &ch : s)
            if (ch < ' ' || ch > '~')
                ch = '@';
        return s;
    }
    }
}

struct Runner {
    std::string name;
    std::ostream &log;
    Session db;
    SltCounts counts;
    int hash_threshold = 0;

    Runner(std::string n, std::ostream &l) : name(std::move(n)), log(l) {}

    // Returns void so that callers can count, log and leave with one return statement.
    void fail(int line, const std::string &sql, const std::string &why)
    {
        ++counts.failed;
        log << name << ":" << line << ": " << why << "\n    " << sql << "\n";
    }

    void statement(int line, const std::vector<std::string> &head, const std::string &sql)
    {
        int rc = db.exec(sql);
        // Any second word other than "error", or none, means that success is expected.
        bool want_error = head.size() > 1 && head[1] == "error";
        if (!want_error) {
            if (rc != 0)
                return fail(line, sql, "statement failed with engine error " + std::to_string(rc));
        } else {
            if (rc == 0)
                return fail(line, sql, "statement succeeded but an error was expected");
            // The number is optional: "statement error" accepts each nonzero code, while
            // "statement error 12" accepts only 12.
            if (head.size() > 2 && is_number(head[2]) && rc != std::stoi(head[2]))
                return fail(line, sql, "engine error " + std::to_string(rc) + ", expected " + head[2]);
        }
        ++counts.passed;
    }

    void query(int line, const std::vector<std::string> &head, const std::string &sql,
               const std::vector<std::string> &expected)
    {
        std::string types = head.size() > 1 ? head[1] : "";
        std::string mode = head.size() > 2 ? head[2] : "nosort";
        std::vector<Row> rows;
        int rc = db.query(sql, rows);
        if (rc != 0)
            return fail(line, sql, "query failed with engine error " + std::to_string(rc));
        // The column count comes from the description and not from the rows, so a query with an
        // empty result is checked too.
        size_t ncols = db.types().size();
        if (ncols != types.size())
            return fail(line, sql, "query has " + std::to_string(ncols) + " columns, the types say " +
                                       std::to_string(types.size()));
        std::vector<std::vector<std::string>> formatted;
        for (const Row &r : rows) {
            std::vector<std::string> f;
            for (size_t i = 0; i < ncols; ++i)
                f.push_back(format(r[i], types[i]));
            formatted.push_back(std::move(f));
        }
        // Whole rows are sorted as text, so "10" comes before "9". This must happen before
        // flattening, while the values of a row are still together; valuesort works on the flat
        // list and ignores rows.
        if (mode == "rowsort")
            std::sort(formatted.begin(), formatted.end());
        std::vector<std::string> values;
        for (auto &r : formatted)
            for (auto &v : r)
                values.push_back(v);
        if (mode == "valuesort")
            std::sort(values.begin(), values.end());
        std::vector<std::string> got;
        // Hashing starts above the threshold, not at it: with 8, eight values are listed and nine
        // are hashed. Zero turns it off.
        if (hash_threshold > 0 && static_cast<int>(values.size()) > hash_threshold) {
            Md5 md5;
            for (const std::string &v : values) {
                md5.update(v);
                // The newline after each value keeps "ab", "c" and "a", "bc" from giving the same
                // digest.
                md5.update("\n", 1);
            }
            got.push_back(std::to_string(values.size()) + " values hashing to " + md5.hex());
        } else {
            got = values;
        }
        std::vector<std::string> want = expected;
        // Expected results may also be written one row per line. With two columns, the lines "1 2"
        // and "3 4" are 2 * 2 = 4 values, which equals the result size, so they are split. A value
        // that contains a blank yields extra words and cannot match in this form.
        if (want.size() != got.size() && got.size() != 1 && want.size() * std::max<size_t>(ncols, 1) == got.size()) {
            /* one row per line, values separated by blanks */
            std::vector<std::string> flat;
            for (const std::string &l : want)
                for (const std::string &w : split_words(l))
                    flat.push_back(w);
            want = flat;
        }
        if (want != got) {
            std::ostringstream why;
            why << "wrong result\n    expected:";
            // Shows the lines as the script has them, not the split form used for the comparison.
            for (auto &w : expected)
                why << "\n      " << w;
            why << "\n    got:";
            for (auto &g : got)
                why << "\n      " << g;
            return fail(line, sql, why.str());
        }
        ++counts.passed;
    }

    void run(std::istream &in)
    {
        if (!db.ok()) {
            fail(0, "", "no database could be made");
            return;
        }
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            // Without this, a blank line in a file with CRLF endings would hold a carriage return
            // and not end a record.
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            lines.push_back(l);
        }
        size_t i = 0;
        while (i < lines.size()) {
            std::vector<std::string> head = split_words(lines[i]);
            if (head.empty() || head[0][0] == '#') {
                ++i;
                continue;
            }
            // Counted from 1 and taken before the conditions are read, so a failure points at the
            // first skipif or onlyif line of its record.
            int line = static_cast<int>(i) + 1;
            bool skip = false;
            // Conditions can be stacked, and one that excludes this engine is enough: "skipif qdb"
            // skips, as does "onlyif" with another name, while "onlyif qdb" does not.
            while (!head.empty() && (head[0] == "skipif" || head[0] == "onlyif")) {
                bool mine = head.size() > 1 && head[1] == "qdb";
                skip = skip || (head[0] == "skipif" ? mine : !mine);
                if (++i >= lines.size())
                    return;
                head = split_words(lines[i]);
            }
            if (head.empty())
                continue;
            if (head[0] == "halt") {
                // A halt under a condition that excludes this engine is passed over, and the
                // script goes on.
                if (!skip)
                    return;
                ++i;
                continue;
            }
            if (head[0] == "hash-threshold") {
                if (head.size() > 1)
                    hash_threshold = std::atoi(head[1].c_str());
                ++i;
                continue;
            }
            ++i;
            std::string sql;
            // The SQL may span several lines; it ends at a blank line, at "----" or at the end of
            // the input.
            while (i < lines.size() && !lines[i].empty() && lines[i] != "----") {
                sql += (sql.empty() ? "" : "\n") + lines[i];
                ++i;
            }
            std::vector<std::string> expected;
            if (i < lines.size() && lines[i] == "----") {
                ++i;
                while (i < lines.size() && !lines[i].empty())
                    expected.push_back(lines[i++]);
            }
            // Checked only after the SQL and results were consumed, so that i already stands
            // behind the skipped record.
            if (skip) {
                ++counts.skipped;
                continue;
            }
            if (head[0] == "statement")
                statement(line, head, sql);
            else if (head[0] == "query")
                query(line, head, sql, expected);
            else
                fail(line, lines[static_cast<size_t>(line - 1)], "unknown record");
        }
    }
};

} // namespace

// The name serves only as the label in failure messages.
SltCounts slt_run_text(const std::string &text, const std::string &name, std::ostream &log)
{
    Runner r(name, log);
    std::istringstream in(text);
    r.run(in);
    return r.counts;
}

SltCounts slt_run_file(const std::string &path, std::ostream &log)
{
    std::ifstream in(path);
    if (!in) {
        log << path << ": cannot be read\n";
        SltCounts c;
        // An unreadable file counts as one failure, so it cannot pass for a file without records.
        c.failed = 1;
        return c;
    }
    Runner r(path, log);
    r.run(in);
    return r.counts;
}

} // namespace qdbtest
