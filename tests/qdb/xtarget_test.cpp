/* Databases written on one target and read on the other: the same bytes on
 * Linux and Windows, 32-bit or 64-bit, and the same rows read back. */
#include "store_fixture.h"

#include <climits>

#include "xtarget.h"

namespace {

class CrossTarget : public QdbStoreTest {};

const std::vector<std::vector<int32_t>> ROWS = {
    {1, -2, INT32_MAX}, {0x01020304, INT32_MIN + 1, 0}, {7, INT32_MIN /* NULL */, -1}};

TEST_F(CrossTarget, DatabaseIsTheSameOnEveryTarget)
{
    QDB_DB *db = open_db("db");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(make_int_table(db, "t", 3), 0);
    for (auto r : ROWS) {
        std::vector<bool> null;
        for (int32_t &v : r) {
            null.push_back(v == INT32_MIN);
            if (null.back())
                v = 0;
        }
        ASSERT_EQ(append(db, "t", IntRow(r, null)), 0) << "error " << qdb_error();
    }
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    std::string mine = xtarget_write_dir("qdb") + "/db";
    std::filesystem::copy_file(path("db"), mine);
    std::vector<unsigned char> own = bytes_of("db");

    int copies = 0;
    for (auto &[target, dir] : xtarget_read_dirs("qdb")) {
        SCOPED_TRACE("written on " + target);
        EXPECT_EQ(xtarget_bytes(dir + "/db"), own);
        /* Read a copy: attaching writes a journal beside the file. */
        std::string name = "copy" + std::to_string(++copies);
        std::filesystem::copy_file(dir + "/db", path(name));
        QDB_DB *other = open_db(name);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(rows(other, "t", 3), ROWS);
        qdb_transaction_commit(other);
        EXPECT_EQ(qdb_database_detach(other), 0);
    }
}

} // namespace
