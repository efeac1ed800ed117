/*
 * fuzz_database.cpp - libFuzzer target: a database of two tables, damaged by
 * the input (pairs of a 16-bit offset and a byte written there), is opened
 * and takes a SELECT, an INSERT, an UPDATE and a DELETE. Each must end in a
 * result or an engine error. The files may not grow past a few megabytes: a
 * runaway (a loop that copies rows forever) ends the run with SIGXFSZ.
 * Built with clang; not part of ctest.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "qdbdriver.h"
#include "qdbexec.h"
#include "qdbstate.h"
#include "qdbstore.h"

namespace {

std::string dir;
std::vector<unsigned char> pristine;

void reset()
{
    qdb_store_reset();
    qdb_state_reset();
    qdb_exec_state_reset();
}

/* Runs one statement and fetches what it answers, a bounded number of rows. */
void run(QDB_DB *db, const char *sql)
{
    QDB_STMT *stmt = nullptr;
    if (qdb_statement_new(db, &stmt, "f") != 0)
        return;
    if (qdb_statement_prepare(stmt, sql) == 0 && qdb_statement_execute(stmt, nullptr) == 0) {
        QDB_BINDING entries[2] = {};
        int32_t a = 0;
        char b[41] = {};
        int16_t ind[2] = {};
        entries[0] = QDB_BINDING{};
        entries[0].type = 102;
        entries[0].length = 4;
        entries[0].data = &a;
        entries[0].indicator = &ind[0];
        entries[1].type = 106;
        entries[1].length = 40;
        entries[1].data = b;
        entries[1].indicator = &ind[1];
        QDB_COLUMN_ARRAY cols{2, 0, entries};
        for (long n = 0; qdb_fetch(stmt, &cols) == 0; ++n)
            if (n > 100000)
                std::abort(); /* the table has a few hundred rows at most */
    }
    qdb_statement_free(stmt);
}

QDB_DB *open(const std::string &name)
{
    QDB_DB *db = nullptr;
    return qdb_database_open(&db, name.c_str()) == 0 ? db : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dir = fuzz_temp_dir("fuzzqdb");
    ::setenv("TMP", dir.c_str(), 1);
    /* a runaway shows as a failure, not as a full disk */
    rlimit limit{8 << 20, 8 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    reset();
    std::string path = dir + "/db";
    QDB_DB *sys = open("@SYSTEM");
    QDB_STMT *stmt = nullptr;
    std::string create = "create database '" + path + "'";
    if (!sys || qdb_statement_new(sys, &stmt, "c") != 0 || qdb_statement_prepare(stmt, create.c_str()) != 0 ||
        qdb_statement_execute(stmt, nullptr) != 0)
        std::abort();
    qdb_statement_free(stmt);
    QDB_DB *db = open(path);
    if (!db)
        std::abort();
    run(db, "create table t (a int, b char(40))");
    run(db, "create table u (a int, b char(40))");
    for (int i = 0; i < 120; ++i) {
        std::string v = std::to_string(i);
        run(db, ("insert into t values (" + v + ", 'row " + v + "')").c_str());
        if (i % 3 == 0)
            run(db, ("insert into u values (" + v + ", 'u " + v + "')").c_str());
    }
    run(db, "delete from t where a = 5");
    qdb_commit(db);
    qdb_database_close(db);
    reset();
    std::ifstream in(path, std::ios::binary);
    pristine.assign(std::istreambuf_iterator<char>(in), {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> file = pristine;
    for (size_t i = 0; i + 2 < size; i += 3) {
        size_t at = ((static_cast<size_t>(data[i]) << 8) | data[i + 1]) % file.size();
        file[at] = data[i + 2];
    }
    std::string path = dir + "/db";
    for (const char *j : {"/j0db", "/j1db"})
        std::filesystem::remove(dir + j);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    reset();
    if (QDB_DB *db = open(path)) {
        run(db, "select a, b from t where a > 3 order by b");
        run(db, "insert into t values (1000, 'new')");
        run(db, "update t set b = 'changed' where a < 50");
        run(db, "delete from u where a > 10");
        run(db, "select t.a, u.b from t, u where t.a = u.a");
        qdb_commit(db);
        qdb_database_close(db);
    }
    reset();
    return 0;
}
