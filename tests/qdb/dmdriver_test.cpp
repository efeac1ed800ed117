/*
 * dmdriver_test.cpp - the engine as the database manager's driver "qdb":
 * its settings, connections, statements, binds, describe and fetch, the
 * status routine, and a whole session from C through the manager.
 */
#include "dmdriver_fixture.h"

#include <sys/stat.h>

#include <cstring>

#include "qdbio.h"
#include "korv/model.h"
#include "korv/model/fieldacc.h"
#include "screen_builder.h"

namespace {

// Tests the engine from two sides: through statements given to the manager, and through direct
// calls of qdb_driver. For a direct call the test fills the engine record, with cur_cursor for the
// cursor and the arg_ members for the input, and reads the answer from the same record. Tests that
// put a local object into that record take it out again before they end. Failures are followed
// from the driver's return value to the error members and on to the manager's global variables.
bool capability(const DM_ENGINE *e, int code)
{
    // Codes count from 1 and bits from the top. Code 60 becomes 59, which is byte 7 and bit 3 from
    // the left, mask 0x10.
    return (e->capabilities[(code - 1) / 8] & (0x80u >> ((code - 1) % 8))) != 0;
}

TEST_F(DmDriverTest, InitialisationSetsTheCapabilityMapMostSignificantBitFirst)
{
    DM_ENGINE *e = dm_engine_find("qdb");
    ASSERT_NE(e, nullptr);
    struct Row {
        int code;
        bool on;
    };
    // The rows come in three groups: codes that must be on, codes that must be off, and codes the
    // driver does not touch, which must still be on.
    const Row rows[] = {
        {KW_ALIAS, true},        {KW_CATQUERY, true},      {KW_CLOSE, true},     {60, true},
        {48, true},              {49, true},               {51, true},           {52, true},
        {KW_COMMIT, true},       {KW_CONTINUE_BOT, true},  {KW_WARN, true},      {KW_ONERROR, true},
        {KW_PREPARE_COMMIT, true},
        {KW_AUTOCOMMIT, false},  {KW_BEGIN, false},        {KW_BINARY, false},   {50, false},
        {53, false},             {KW_LOGOFF, false},       {KW_LOGON, false},    {KW_USE, false},
        {KW_TRANSACTION, false}, {KW_SET_BUFFER, false},   {KW_RETURN, false},   {KW_SERIAL, false},
        /* left as the manager made them */
        {6, true},               {KW_COLUMN_NAMES, true},  {KW_ONENTRY, true},   {100, true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(capability(e, r.code), r.on) << "code " << r.code;
    /* code 1 is the top bit of byte 0, code 10 the second bit of byte 1 */
    EXPECT_EQ(e->capabilities[0] & 0x80, 0);
    EXPECT_EQ(e->capabilities[1] & 0x40, 0);
}

TEST_F(DmDriverTest, InitialisationMakesTheSettings)
{
    DM_ENGINE *e = dm_engine_find("qdb");
    ASSERT_NE(e, nullptr);
    // The mask has one bit per connection option, and the database is the one option this engine
    // takes.
    EXPECT_EQ(e->conn_opt_mask, 1 << DM_OPT_DATABASE);
    EXPECT_EQ(e->features, 0x7000u);
    EXPECT_EQ(e->named_binds, 1);
    EXPECT_EQ(e->max_cursors, 32767);
    EXPECT_EQ(e->quote_char, '\'');
    EXPECT_STREQ(e->quote_chars, "'");
    EXPECT_EQ(e->bind_name_max, 31);
    EXPECT_EQ(e->name_max2, 31);
    ASSERT_NE(e->conn_opt_filters, nullptr);
    EXPECT_STREQ(e->conn_opt_filters[DM_OPT_DATABASE], "");
    EXPECT_EQ(e->conn_opt_filters[DM_OPT_USER], nullptr);
}

TEST_F(DmDriverTest, SystemDatabaseTakesOnlyDatabaseStatements)
{
    // Lower case here and upper case in new_database(): the special name is accepted either way.
    ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@system'"), 0) << retcode();
    EXPECT_EQ(sql("SELECT a FROM t"), -1);
    // The refusal reaches the application twice, as a number and as the text from the message
    // file.
    EXPECT_EQ(global_text("@dmengerrcode"), "4");
    EXPECT_EQ(global_text("@dmengerrmsg"), sm_msg_get(QDB_MSG_BASE + QDB_ERR_NO_DATABASE));
    std::string path = dir + "/made.db";
    EXPECT_EQ(sql("CREATE DATABASE '" + path + "'"), 0) << retcode();
    struct stat st {};
    // The file system is asked directly, so success means a real file was made and, after DROP,
    // removed, not just that the statement returned 0.
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(sql("DROP DATABASE '" + path + "'"), 0) << retcode();
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST_F(DmDriverTest, AMissingFileIsRefusedAtLogon)
{
    EXPECT_EQ(dm_dbms(("DECLARE c CONNECTION FOR DATABASE '" + dir + "/none.db'").c_str()), -1);
    EXPECT_EQ(global_text("@dmretcode"), std::to_string(DM_LOGON_DENIED));
    // A refused logon must not leave a half-made connection behind under its name.
    EXPECT_EQ(dm_is_connection("c"), 0);
}

TEST_F(DmDriverTest, TwoUnnamedCursorsOfAConnectionCollide)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    DM_CURSOR *first = e->cur_conn->default_cursor;
    ASSERT_NE(first, nullptr);
    /* the default cursor has no name: its statement is "@" and the
     * connection's name */
    ASSERT_EQ(sql("SELECT a FROM t"), 0) << retcode();
    // The area is the driver's own record for the cursor; the statement prepared in it carries the
    // name checked next.
    ASSERT_NE(first->cursor_area, nullptr);
    EXPECT_STREQ(static_cast<QDB_DRV_CURSOR *>(first->cursor_area)->stmt->name, "@c1");
    /* a second unnamed cursor of the connection prepares under the same name */
    DM_CURSOR second{};
    // The second cursor exists only in this test. It is given the same connection and made
    // current, and the driver is called directly to prepare on it.
    second.conn = e->cur_conn;
    e->cur_cursor = &second;
    char text[] = "SELECT a FROM t";
    e->arg_ptr = text;
    // The name is again "@c1", which the first cursor's statement still holds, so the prepare
    // fails.
    EXPECT_EQ(qdb_driver(DM_REQ_PREPARE), DM_DRIVER_FAILED);
    EXPECT_EQ(e->err_code, QDB_ERR_STMT_EXISTS);
    // A failed prepare must not leave an area attached to the cursor.
    EXPECT_EQ(second.cursor_area, nullptr);
    // The second cursor is a local variable, so the engine must not keep pointing at it after the
    // test.
    e->cur_cursor = first;
}

TEST_F(DmDriverTest, ColumnInformationByEngineType)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (c CHAR(20), i INT, r FLOAT, d DOUBLE, w DATETIME)"), 0)
        << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT c, i, r, d, w FROM t"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    // Direct driver calls work on the current cursor, so the declared one is looked up and put
    // there by hand.
    e->cur_cursor = dm_cursor_find("k");
    ASSERT_EQ(qdb_driver(DM_REQ_COLUMN_COUNT), 0);
    // The count comes back in arg_index, the same member that carries the column number in the
    // describe calls.
    ASSERT_EQ(e->arg_index, 5);
    EXPECT_TRUE(e->cur_cursor->flags & DM_CUR_SELECT);
    struct Want {
        const char *name;
        int flags, display, number;
    };
    // The last number is the size in bytes. CHAR(20) shows 20 characters and needs 21 with the
    // NUL; a DATETIME shows 19 and takes 36, nine integers of 4 bytes.
    const Want want[] = {
        {"c", 34, 20, 21}, {"i", 38, 11, 4}, {"r", 39, 16, 4}, {"d", 40, 16, 8}, {"w", 50, 19, 36},
    };
    char text[64];
    for (int n = 1; n <= 5; ++n) {
        // Set anew on each turn, because the describe call takes the column number from arg_index
        // and returns the size in it.
        e->arg_index = n;
        e->arg_text = text;
        ASSERT_EQ(qdb_driver(DM_REQ_DESCRIBE), 0);
        const Want &w = want[n - 1];
        // The name is cut to the length returned in arg_int, so the check does not rely on a NUL
        // behind it.
        EXPECT_EQ(std::string(text, static_cast<size_t>(e->arg_int)), w.name) << n;
        EXPECT_EQ(e->arg_flags, w.flags) << n;
        EXPECT_EQ(e->arg_type, w.display) << n;
        EXPECT_EQ(e->arg_index, w.number) << n;
    }
}

TEST_F(DmDriverTest, NullBindIsAnIntegerWithIndicatorMinusOne)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a CHAR(5), b INT)"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:x, :y)"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    e->cur_cursor = dm_cursor_find("k");
    auto *dc = static_cast<QDB_DRV_CURSOR *>(e->cur_cursor->cursor_area);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(dc->binds, nullptr);
    // Preparing the statement already made one entry for each of the two markers; the bind calls
    // below just fill them.
    ASSERT_EQ(dc->binds->count, 2);
    char value[] = "abc";
    DM_BIND text_bind{};
    text_bind.data = value;
    text_bind.length = 3;
    text_bind.type = DM_COL_CHAR;
    DM_BIND null_bind{};
    // The null bind is given a value and a length on purpose: the checks below show that the null
    // flag makes the driver ignore both.
    null_bind.data = value;
    null_bind.length = 3;
    null_bind.type = static_cast<int>(DM_COL_CHAR) | static_cast<int>(DM_BIND_NULL);
    e->arg_index = 1;
    e->arg_ptr = &text_bind;
    ASSERT_EQ(qdb_driver(DM_REQ_BIND), 0);
    e->arg_index = 2;
    e->arg_ptr = &null_bind;
    ASSERT_EQ(qdb_driver(DM_REQ_BIND), 0);
    // Bind numbers count from 1 and entries from 0, so bind 1 is found in entries[0].
    const QDB_BINDING &a = dc->binds->entries[0];
    EXPECT_EQ(a.type, QDB_T_CHAR);
    EXPECT_EQ(a.length, 3);
    // The entry points at the caller's own buffer and holds no copy, so the buffer has to stay
    // alive and unchanged until the statement has run.
    EXPECT_EQ(a.data, value);
    EXPECT_EQ(a.indicator, nullptr);
    const QDB_BINDING &b = dc->binds->entries[1];
    EXPECT_EQ(b.type, QDB_T_INTEGER);
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(b.data, nullptr);
    ASSERT_NE(b.indicator, nullptr);
    // The null is carried by the indicator alone; type and length merely give the entry a valid
    // form.
    EXPECT_EQ(*b.indicator, -1);
    /* a bind number outside the array is refused, not written */
    e->arg_index = 3;
    EXPECT_EQ(qdb_driver(DM_REQ_BIND), DM_DRIVER_FAILED);
}

/* The bind's type is read under its type mask: flags beside a date keep
   it a date. */
TEST_F(DmDriverTest, BindTypeIsReadUnderItsMask)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a CHAR(5))"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:x)"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    e->cur_cursor = dm_cursor_find("k");
    auto *dc = static_cast<QDB_DRV_CURSOR *>(e->cur_cursor->cursor_area);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(dc->binds, nullptr);
    // A date gets the length 36 of its nine integers whatever the bind says, while characters keep
    // the bind's 3. The flags beside the type must change neither.
    const struct {
        int type;
        int qdb_type, length;
    } cases[] = {
        {DM_COL_DATE, QDB_T_DATETIME, 36},
        {DM_COL_DATE | int{DM_BIND_OUTPUT}, QDB_T_DATETIME, 36},
        {DM_COL_DATE | int{DM_BIND_ARRAY}, QDB_T_DATETIME, 36},
        {DM_COL_CHAR | int{DM_BIND_OUTPUT}, QDB_T_CHAR, 3},
    };
    char value[40] = "abc";
    for (const auto &c : cases) {
        DM_BIND bind{};
        bind.data = value;
        bind.length = 3;
        bind.type = c.type;
        e->arg_index = 1;
        e->arg_ptr = &bind;
        ASSERT_EQ(qdb_driver(DM_REQ_BIND), 0) << c.type;
        // All cases bind number 1 again, so each one overwrites the entry of the case before.
        const QDB_BINDING &b = dc->binds->entries[0];
        EXPECT_EQ(b.type, c.qdb_type) << c.type;
        EXPECT_EQ(b.length, c.length) << c.type;
    }
}

TEST_F(DmDriverTest, FetchPastTheEndIsNoMoreRowsWithErrorSixAndNoText)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    ASSERT_EQ(sql("INSERT INTO t VALUES (7)"), 0) << retcode();
    ASSERT_EQ(global_var_create("@a", 5, 2), 0);
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT a FROM t"), 0) << retcode();
    // The table has a single row and this takes it, so the direct fetch below is already past the
    // end.
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    e->cur_cursor = dm_cursor_find("k");
    // A wrong value is put in first, so the 0 checked below must have been written by the driver.
    e->row_count = 5;
    EXPECT_EQ(qdb_driver(DM_REQ_FETCH), DM_NO_MORE_ROWS);
    EXPECT_EQ(e->row_count, 0);
    EXPECT_EQ(e->err_code, QDB_ERR_NO_MORE_ROWS);
    EXPECT_STREQ(e->err_text, "");
    // The end of the rows has a code but no text, so the application sees no error message for it.
    EXPECT_EQ(global_text("@dmengerrmsg"), "");
}

TEST_F(DmDriverTest, ErrorTextsComeFromTheMessageFile)
{
    char buffer[128];
    qdb_error_text(QDB_ERR_SYNTAX, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, sm_msg_get(QDB_MSG_BASE + QDB_ERR_SYNTAX));
    EXPECT_NE(buffer[0], '\0');
    // Sets a detail number beside the error; the text for an internal error then gets it appended,
    // here as " 10".
    qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_BAD_GUARD);
    qdb_error_text(QDB_ERR_INTERNAL, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(sm_msg_get(QDB_MSG_BASE + QDB_ERR_INTERNAL)) + " 10");
    /* the detail is left off when it does not fit */
    size_t base = std::strlen(sm_msg_get(QDB_MSG_BASE + QDB_ERR_INTERNAL));
    // The detail adds three characters and the NUL needs one more, so base + 3 is one byte short
    // and the whole detail is dropped, not cut.
    qdb_error_text(QDB_ERR_INTERNAL, buffer, static_cast<int>(base + 3));
    EXPECT_EQ(std::strlen(buffer), base);
    // A buffer of 5 takes four characters and the NUL, so a text that is too long is cut but still
    // ended.
    qdb_error_text(QDB_ERR_SYNTAX, buffer, 5);
    EXPECT_EQ(std::strlen(buffer), 4u);
    buffer[0] = 'x';
    // With size 0 not even a NUL may be written; the 'x' shows whether the buffer was touched.
    qdb_error_text(QDB_ERR_SYNTAX, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    /* every engine error has its own text */
    for (int n : {1, 3, 4, 5, 8, 10, 24, 39, 40, 41, 45})
        EXPECT_NE(std::string(sm_msg_get(QDB_MSG_BASE + n)), "") << n;
}

TEST_F(DmDriverTest, BindCountMismatchIsErrorFiveBeforeAnythingIsRead)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT, b INT)"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT a FROM t WHERE a = :x AND b = :y"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    e->cur_cursor = dm_cursor_find("k");
    auto *dc = static_cast<QDB_DRV_CURSOR *>(e->cur_cursor->cursor_area);
    // The statement has two markers, :x and :y, and is handed three entries. None is filled in, as
    // the count is compared before their contents matter.
    QDB_COLUMN_ARRAY *three = qdb_drv_array_new(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(qdb_statement_execute(dc->stmt, three), QDB_ERR_BIND_COUNT);
    // The failed call did not take the array over, so the test frees what it made.
    qdb_drv_array_free(three);
}

/* A database file whose journal cannot be written any more: the commit
 * fails inside the engine. */
TEST_F(DmDriverTest, FailedCommitReachesTheApplicationAsAnError)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    // The insert is left uncommitted, so that the commit has something to write.
    ASSERT_EQ(sql("INSERT INTO t VALUES (1)"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    auto *dconn = static_cast<QDB_DRV_CONN *>(e->cur_conn->conn_area);
    ASSERT_NE(dconn, nullptr);
    /* the next write, the commit's, fails */
    qdb_io().fail_write = qdb_io().writes + 1;
    EXPECT_EQ(dm_dbms("COMMIT"), -1);
    // The application must see more than the -1: the return code names the commit, and the
    // engine's code and text are both filled.
    EXPECT_EQ(global_text("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_NE(global_text("@dmengerrcode"), "0");
    EXPECT_NE(global_text("@dmengerrmsg"), "");
}

/* The whole path from C: a new file, a table, inserts with binds, a select
 * into arrays of fields, commit, and the rows found again after reopening. */
TEST_F(DmDriverTest, SessionThroughTheManager)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE staff (id INT NOT NULL PRIMARY KEY, name CHAR(20))"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE ins CURSOR FOR INSERT INTO staff VALUES (:id, :nm)"), 0) << retcode();
    // The C++ literal gives the manager a backslash before the quote, which keeps the quote inside
    // the value; it is read back below as O'Brien. The ids go in as 2, 1, 3, so the sorted result
    // cannot come from the order of insertion.
    EXPECT_EQ(dm_dbms_noexp("EXECUTE ins USING id = 2, nm = 'O\\'Brien'"), 0) << retcode();
    EXPECT_EQ(dm_dbms_noexp("EXECUTE ins USING id = 1, nm = 'ann'"), 0) << retcode();
    EXPECT_EQ(dm_dbms_noexp("EXECUTE ins USING id = 3, nm = 'lee'"), 0) << retcode();
    ASSERT_EQ(dm_dbms("COMMIT"), 0) << retcode();
    // The connection is closed after the commit and the file opened again as c2, so the rows found
    // below come from the file.
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0) << retcode();

    connect("c2", path);
    ScreenBuilder sb;
    // The fields are named in upper case although the statement says id and name, because column
    // names arrive in upper case. Five occurrences leave room for more than the three rows.
    sb.widget(1, 0, 6, "ID", 5);
    sb.widget(1, 10, 20, "NAME", 5);
    // Made current before the SELECT, since that is the screen whose fields receive the columns.
    model().current_screen = sb.screen();
    ASSERT_EQ(sql("SELECT id, name FROM staff ORDER BY id"), 0) << retcode();
    char buffer[256];
    // The last two stay empty: three rows fill occurrences 1 to 3 and nothing is repeated or left
    // over behind them.
    const char *ids[] = {"1", "2", "3", "", ""};
    const char *names[] = {"ann", "O'Brien", "lee", "", ""};
    for (int occ = 1; occ <= 5; ++occ) {
        // Emptied before each read, so a text from the occurrence before cannot pass for this one.
        buffer[0] = '\0';
        EXPECT_GE(sm_i_getfield(buffer, "ID", occ), 0);
        EXPECT_STREQ(buffer, ids[occ - 1]) << occ;
        buffer[0] = '\0';
        EXPECT_GE(sm_i_getfield(buffer, "NAME", occ), 0);
        EXPECT_STREQ(buffer, names[occ - 1]) << occ;
    }
    EXPECT_EQ(global_text("@dmrowcount"), "3");
    // The screen belongs to the local builder, so the model lets go of it before the builder is
    // destroyed.
    model().current_screen = nullptr;
}

} // namespace

namespace {

TEST_F(DmDriverTest, ANonNumberForANumberIsReportedAsAWarningOnce)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE ins CURSOR FOR INSERT INTO t VALUES (:a)"), 0) << retcode();
    DM_ENGINE *e = dm_engine_find("qdb");
    // The insert itself succeeds with 'x7' in an INT column; the mismatch comes back as a warning,
    // not as an error.
    EXPECT_EQ(dm_dbms_noexp("EXECUTE ins USING a = 'x7'"), 0) << retcode();
    EXPECT_EQ(e->warn_code, QDB_ERR_TYPE_MISMATCH);
    EXPECT_STREQ(e->warn_text, sm_msg_get(QDB_MSG_BASE + QDB_ERR_TYPE_MISMATCH));
    // The engine's own warning is cleared once it has been passed on. If it stayed, the next
    // statement would report it again.
    EXPECT_EQ(qdb_state().warning, 0);
    // Reset by hand, so that the 0 after the good insert shows that no new warning was raised.
    e->warn_code = 0;
    EXPECT_EQ(dm_dbms_noexp("EXECUTE ins USING a = '8'"), 0) << retcode();
    EXPECT_EQ(e->warn_code, 0);
}

TEST_F(DmDriverTest, RollbackUndoesAndCaseModeUpperCasesColumnNames)
{
    EXPECT_EQ(dm_engine_find("qdb")->case_mode, 3);
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    ASSERT_EQ(sql("INSERT INTO t VALUES (1)"), 0) << retcode();
    // The commit fixes the first row, so the rollback below can undo just the second.
    ASSERT_EQ(dm_dbms("COMMIT"), 0) << retcode();
    ASSERT_EQ(sql("INSERT INTO t VALUES (2)"), 0) << retcode();
    ASSERT_EQ(dm_dbms("ROLLBACK"), 0) << retcode();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT a FROM t"), 0) << retcode();
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    DM_CURSOR *k = dm_cursor_find("k");
    ASSERT_NE(k->columns, nullptr);
    // The statement says a and the column is called A, the effect of case mode 3.
    EXPECT_STREQ(k->columns->name, "A");
    EXPECT_EQ(global_text("@dmrowcount"), "1");
}

} // namespace

namespace {

/* Output lengths against the manager's binding: characters leave room for
 * the NUL, numbers give their own length, and a small integer is delivered
 * in the 32 bits its type code 3 is read with. */
TEST_F(DmDriverTest, OutputLengthsFollowTheBinding)
{
    DM_ENGINE *e = dm_engine_find("qdb");
    QDB_COLUMN_ARRAY *columns = qdb_drv_array_new(4);
    ASSERT_NE(columns, nullptr);
    // Each case gives the column's type and length, the buffer length offered, and what must come
    // back. A 20 character column with an 11 byte buffer is cut to 10, leaving one byte for the
    // NUL. A small integer changes its type as well as its length, and its buffer grows from 2 to
    // 4.
    const struct {
        int16_t type, length;
        int buf_len;
        int16_t want_type, want_length;
        int want_buf;
    } cases[] = {
        {QDB_T_CHAR, 20, 11, QDB_T_CHAR, 10, 11},
        {QDB_T_INTEGER, 4, 4, QDB_T_INTEGER, 4, 4},
        {QDB_T_SMALLINT, 2, 2, QDB_T_INTEGER, 4, 4},
        {QDB_T_DOUBLE, 8, 0, QDB_T_DOUBLE, 0, 0},
    };
    // The cursors are built by hand with just the column array, which is all this request is given
    // to work on; no statement or connection is needed.
    QDB_DRV_CURSOR dc{};
    dc.columns = columns;
    DM_CURSOR cursor{};
    cursor.cursor_area = &dc;
    e->cur_cursor = &cursor;
    int n = 0;
    for (const auto &c : cases) {
        // The increment sits between the two ways of counting: entry 0 is taken first, and n is
        // then 1, the column number the driver expects.
        QDB_BINDING &entry = columns->entries[n++];
        entry.type = c.type;
        entry.length = c.length;
        DM_RESULT_COLUMN binding{};
        binding.buf_len = c.buf_len;
        e->arg_index = n;
        e->arg_ptr = &binding;
        ASSERT_EQ(qdb_driver(DM_REQ_COLUMN_BUFFERS), 0);
        EXPECT_EQ(entry.type, c.want_type) << n;
        EXPECT_EQ(entry.length, c.want_length) << n;
        EXPECT_EQ(binding.buf_len, c.want_buf) << n;
    }
    // The cursor is a local variable, so the engine's pointer to it is cleared before the test
    // returns.
    e->cur_cursor = nullptr;
    qdb_drv_array_free(columns);
}

} // namespace

namespace {

TEST_F(DmDriverTest, DatesAsLiteralAndStoredForm)
{
    DM_ENGINE *e = dm_engine_find("qdb");
    /* second, minute, hour, day, month 0-11, years since 1900, weekday,
     * day of year, daylight flag */
    int date[9] = {5, 4, 3, 2, 0, 126, 5, 1, 0};
    char text[DM_WORK_BUFFER_HALF];
    e->arg_ptr = date;
    e->arg_text = text;
    ASSERT_EQ(qdb_driver(DM_REQ_DATE_LITERAL), 0);
    // The month gains one and the year 1900, so 0 and 126 become 01 and 2026; the fields run from
    // the largest unit to the smallest.
    EXPECT_STREQ(text, "'2026/01/02 03:04:05'");
    ASSERT_EQ(qdb_driver(DM_REQ_DATE_BIND), 0);
    EXPECT_EQ(e->arg_int, 36);
    // The stored form is the nine integers as they lie in memory, 36 bytes, and is not text
    // although it goes into the text buffer.
    EXPECT_EQ(std::memcmp(text, date, sizeof date), 0);
    // The 77s mark the weekday, day of year and daylight flag, so the comparison shows whether
    // parsing wrote to them.
    int back[9] = {0, 0, 0, 0, 0, 0, 77, 77, 77};
    e->arg_ptr = back;
    // Reads the stored form that the bind request left in arg_text, so the two requests have to
    // run in this order.
    ASSERT_EQ(qdb_driver(DM_REQ_DATE_PARSE), 0);
    /* the first six fields only */
    const int want[9] = {5, 4, 3, 2, 0, 126, 77, 77, 77};
    EXPECT_EQ(std::memcmp(back, want, sizeof want), 0);
    // Both pointers lead to local arrays and are cleared before those go out of scope.
    e->arg_ptr = nullptr;
    e->arg_text = nullptr;
}

} // namespace
