/*
 * dmshape_test.cpp - output shaping and cursor control through the manager
 * on the engine: CATQUERY and REDIRECT files, the store file that replays
 * rows without asking the engine, OCCUR and SET.
 */
#include "dmdriver_fixture.h"

#include <fstream>
#include <sstream>

#include "korv/model.h"
#include "korv/model/fieldacc.h"
#include "screen_builder.h"

namespace {

/* Requests the engine was sent since the last clear. */
std::vector<int> &requests()
{
    static std::vector<int> r;
    return r;
}
// Stands in for the engine's driver: it notes the request number and passes the request on, so the
// engine behaves as usual while tests can prove that it was not asked.
int counting_driver(int request)
{
    requests().push_back(request);
    return qdb_driver(request);
}
int count_of(int request)
{
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (int r : requests())
        n += r == request;
    return n;
}

std::vector<std::string> file_lines(const std::string &path)
{
    // A file that cannot be opened yields an empty list, so callers check the number of lines
    // before they index.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> words(const std::string &line)
{
    // Splitting at runs of blanks makes the comparison independent of how wide the columns are
    // padded.
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

class DmShape : public DmDriverTest {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        DmDriverTest::SetUp();
        // Replaced before the connection is made, so the requests of every later statement pass
        // through the recorder.
        dm_engine_find("qdb")->driver = counting_driver;
        std::string path = new_database();
        connect("c1", path);
        ASSERT_EQ(sql("CREATE TABLE staff (id INT NOT NULL PRIMARY KEY, name CHAR(12))"), 0) << retcode();
        // The lengths run from 1 to 12, the full column width, so the stored records differ in
        // size; reading the store file backwards depends on finding each one's start.
        const char *names[] = {"a", "bbbbbbbbbbbb", "cc", "ddddddd", "e", "ffffffffff", "ggg"};
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(sql("INSERT INTO staff VALUES (" + std::to_string(i + 1) + ", '" + names[i] + "')"), 0)
                << retcode();
        ASSERT_EQ(dm_dbms("COMMIT"), 0) << retcode();
        // Two occurrences per field make a page of two rows, so the seven rows come as 1-2, 3-4,
        // 5-6 and 7 alone.
        sb.widget(1, 0, 6, "ID", 2);
        sb.widget(1, 10, 12, "NAME", 2);
        // Wide enough for a file path, which a statement then takes from the field as :F.
        sb.widget(5, 0, 200, "F", 1);
        model().current_screen = sb.screen();
        ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT id, name FROM staff ORDER BY id"), 0) << retcode();
        // The setup's own requests are dropped, so counts start with the test's first statement.
        requests().clear();
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        requests().clear();
        DmDriverTest::TearDown();
    }
    static std::string field(const char *name, int occ)
    {
        char buffer[256] = "";
        sm_i_getfield(buffer, name, occ);
        return buffer;
    }
    /* The ID and NAME occurrences shown, "id name" each. */
    static std::vector<std::string> shown()
    {
        // An empty occurrence leaves just the blank between the two parts, the same text that
        // rows() gives for id 0.
        return {field("ID", 1) + " " + field("NAME", 1), field("ID", 2) + " " + field("NAME", 2)};
    }
    static std::vector<std::string> rows(int first, int second)
    {
        const char *names[] = {"", "a", "bbbbbbbbbbbb", "cc", "ddddddd", "e", "ffffffffff", "ggg"};
        // For example, rows(7, 0) gives "7 ggg" and a single blank, the last page with its second
        // line cleared.
        auto row = [&](int id) { return id ? std::to_string(id) + " " + names[id] : std::string(" "); };
        return {row(first), row(second)};
    }
    // Returns the code left in @dmretcode instead of the call's own result, so tests can tell
    // DM_NO_MORE_ROWS from DM_BAD_CMD.
    static int rc(const char *statement)
    {
        dm_dbms(statement);
        return std::atoi(global_text("@dmretcode").c_str());
    }
};

TEST_F(DmShape, CatqueryToFileWritesHeadingDashesAndTrimmedRows)
{
    std::string out = dir + "/out.txt";
    ASSERT_EQ(rc(("CATQUERY k TO FILE " + out).c_str()), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    ASSERT_EQ(rc("CATQUERY k"), 0) << retcode(); /* ends the output, closing the file */
    std::vector<std::string> lines = file_lines(out);
    // Heading, dashes and seven rows: the row with a given id stands at index id + 1, so id 2 is
    // lines[3] and id 7 is lines[8].
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(words(lines[0]), (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_EQ(lines[1].find_first_not_of("- "), std::string::npos);
    EXPECT_EQ(lines[1].find("-"), 0u);
    EXPECT_EQ(words(lines[3]), (std::vector<std::string>{"2", "bbbbbbbbbbbb"}));
    EXPECT_EQ(words(lines[8]), (std::vector<std::string>{"7", "ggg"}));
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_NE(lines[i].back(), ' ') << i;
    /* the rows went to the file, not the fields */
    EXPECT_EQ(field("ID", 1), "");
}

TEST_F(DmShape, CatqueryHeadingOffAndASeparator)
{
    std::string out = dir + "/out.txt";
    ASSERT_EQ(rc(("CATQUERY k TO FILE " + out + " HEADING OFF SEPARATOR '|'").c_str()), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    ASSERT_EQ(rc("CATQUERY k"), 0) << retcode();
    std::vector<std::string> lines = file_lines(out);
    // Without the heading the dashes are gone too, so only the seven rows remain.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find('|'), std::string::npos);
    // The name "a" is the last character of its line, so the padding to the column width was cut
    // off.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 1), "a");
}

TEST_F(DmShape, RedirectWithoutTeeRefusesContinueWithTeeFillsTheFields)
{
    std::string out = dir + "/r.txt";
    ASSERT_EQ(rc(("REDIRECT k TO " + out).c_str()), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(rc("CONTINUE k"), DM_BAD_CMD);
    EXPECT_EQ(field("ID", 1), ""); /* the rows went to the file, not the fields */
    // The same file is named again and started afresh: the six lines counted at the end leave no
    // room for rows of the first run.
    ASSERT_EQ(rc(("REDIRECT k TO " + out + " TEE").c_str()), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(1, 2));
    EXPECT_EQ(rc("CONTINUE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(3, 4));
    ASSERT_EQ(rc("REDIRECT k"), 0) << retcode();
    EXPECT_EQ(file_lines(out).size(), 6u); /* heading, dashes, four rows */
}

TEST_F(DmShape, ContinueWithoutStoreCannotGoBack)
{
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(rc("CONTINUE_TOP k"), DM_BAD_CMD);
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_BAD_CMD);
    // The refused moves must not shift the position: the next page is still rows 3 and 4.
    EXPECT_EQ(rc("CONTINUE k"), 0);
    EXPECT_EQ(shown(), rows(3, 4));
}

TEST_F(DmShape, StoreFileReplaysFromTheTopWithoutTheEngineThenResumes)
{
    ASSERT_EQ(rc("WITH CURSOR k STORE FILE"), 0) << retcode();
    // The name is copied now because it is needed after the store has ended, to check that the
    // file is gone.
    std::string store = dm_cursor_find("k")->store_name;
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(1, 2));
    ASSERT_EQ(rc("CONTINUE k"), 0) << retcode();
    ASSERT_EQ(rc("CONTINUE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(5, 6));
    // Six rows are in the store by now; clearing here makes the count below cover the replay
    // alone.
    requests().clear();
    ASSERT_EQ(rc("CONTINUE_TOP k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(1, 2));
    ASSERT_EQ(rc("CONTINUE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(3, 4));
    ASSERT_EQ(rc("CONTINUE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(5, 6));
    /* only the statement's outcome asks the engine (its return value) */
    EXPECT_EQ(requests().size(), static_cast<size_t>(count_of(DM_REQ_ENGINE_RETURN)));
    /* the file is replayed: the engine gives the last row */
    ASSERT_EQ(rc("CONTINUE k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(7, 0));
    EXPECT_GT(count_of(DM_REQ_FETCH), 0);
    EXPECT_EQ(rc("CONTINUE k"), DM_NO_MORE_ROWS);
    /* backwards over records of different lengths, by their trailers */
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(5, 6));
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(3, 4));
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(1, 2));
    // Already at the first row, a further step up reports the end just as a step past the last row
    // does.
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_NO_MORE_ROWS);
    // STORE without FILE ends the storing and removes the file it had made.
    ASSERT_EQ(rc("WITH CURSOR k STORE"), 0) << retcode();
    EXPECT_FALSE(std::filesystem::exists(store)) << store;
}

TEST_F(DmShape, StoreFileBottomReadsEveryRowFirst)
{
    ASSERT_EQ(rc("WITH CURSOR k STORE FILE"), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    ASSERT_EQ(rc("CONTINUE_BOTTOM k"), 0) << retcode();
    // The bottom is the last full page, counted back from the end, so rows 6 and 7 appear
    // together, unlike paging forward, where 7 comes alone.
    EXPECT_EQ(shown(), rows(6, 7));
    EXPECT_EQ(dm_cursor_find("k")->store_aux[1], 7);
    EXPECT_EQ(rc("CONTINUE k"), DM_NO_MORE_ROWS);
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    // Steps up are counted from the page shown, so 6-7 leads to 4-5 and not to the 5-6 of forward
    // paging.
    EXPECT_EQ(shown(), rows(4, 5));
    ASSERT_EQ(rc("CONTINUE_TOP k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(1, 2));
    ASSERT_EQ(rc("CONTINUE_BOT k"), 0) << retcode();
    EXPECT_EQ(shown(), rows(6, 7));
}

TEST_F(DmShape, NamedStoreFileIsMadeAndRemovedButAnExistingOneIsNeverTouched)
{
    std::string mine = dir + "/store.tmp";
    ASSERT_EQ(sm_n_putfield("F", mine.c_str()), 0);
    ASSERT_EQ(rc("WITH CURSOR k STORE FILE :F"), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    // Looked at while the store is still active: the rows are already in the file under the given
    // name.
    EXPECT_GT(std::filesystem::file_size(mine), 0u);
    ASSERT_EQ(rc("WITH CURSOR k STORE"), 0) << retcode();
    EXPECT_FALSE(std::filesystem::exists(mine));

    std::string theirs = dir + "/precious.txt";
    std::ofstream(theirs) << "keep me\n";
    ASSERT_EQ(sm_n_putfield("F", theirs.c_str()), 0);
    EXPECT_EQ(rc("WITH CURSOR k STORE FILE :F"), 32850);
    // Both ways of ending a store, STORE alone and closing the cursor, are run after the refusal,
    // since either one removing the file would lose its content.
    ASSERT_EQ(rc("WITH CURSOR k STORE"), 0) << retcode();
    ASSERT_EQ(rc("CLOSE CURSOR k"), 0) << retcode();
    EXPECT_EQ(file_lines(theirs), std::vector<std::string>{"keep me"});
}

TEST_F(DmShape, OccurAndSetWords)
{
    EXPECT_EQ(rc("WITH CURSOR k OCCUR 3 MAX 0"), DM_BAD_ARGS);
    EXPECT_EQ(rc("WITH CURSOR k OCCUR 2 LIMIT 4"), DM_KEYWORD);
    // OCCUR sets the first occurrence to fill and MAX the number of rows, so occurrence 1 stays
    // empty and row 1 lands in occurrence 2.
    ASSERT_EQ(rc("WITH CURSOR k OCCUR 2 MAX 1"), 0) << retcode();
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(shown(), (std::vector<std::string>{" ", "1 a"}));

    requests().clear();
    EXPECT_EQ(rc("SET NO_SUCH_MODE"), DM_BAD_CMD);
    // The manager passes a word on to the engine once before the statement is refused.
    EXPECT_EQ(count_of(DM_REQ_SET_WORD), 1);
    EXPECT_EQ(rc("WITH CURSOR k SET EXECUTE_ALL"), 0);
    EXPECT_EQ(dm_cursor_find("k")->set_mode, 1);
    // SET without a word takes the cursor back to mode 0.
    EXPECT_EQ(rc("WITH CURSOR k SET"), 0);
    EXPECT_EQ(dm_cursor_find("k")->set_mode, 0);
}

} // namespace
