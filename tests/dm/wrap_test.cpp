/*
 * wrap_test.cpp - word-wrapped text and the database manager: a binding
 * tied to a multiline widget through the filter function, fetched rows
 * written into word-wrapped fields, and word-wrapped bind values.
 */
#include <cstring>

#include "binary.h"
#include "installint.h"
#include "select_fixture.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "model_cells.h"
#include "korv/model/wrap.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {

// The bit in an element's second flag byte that makes its field word-wrapped; memo() sets it on
// each line.
constexpr unsigned char FB1_WORD_WRAP = 0x40;

// Adds word-wrapped widgets to the statement fixture. memo() builds one on the member screen,
// text() reads its whole text back, and op() drives the filter through the current binding.
class Wrapped : public StmtTest {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        // The base goes first: it creates the engine that dm_current() returns below, and it fills
        // func_lookup with a recording cell that is replaced here.
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        model_wrap_install();
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        e->features |= DM_FEAT_MULTI_ROW_FETCH;
        // The real lookup is needed because dm_blob_set_mlt installs the filter as a function,
        // which must then be found by name.
        dm_cells().func_lookup = [](int list, const char *name) -> const FNC_ENTRY * {
            return installed_func_lookup(list, name);
        };
    }
    void TearDown() override
    {
        // The screen belongs to the member sb, so the model lets go of it before the base is torn
        // down.
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
    /* A word-wrapped widget of `lines` lines of `length` columns, holding
     * up to `maximum` lines. */
    WIDGET_REC *memo(const char *name, int length, int lines, int maximum, int row = 1)
    {
        // The element array has one entry per visible line, so the loop marks `lines` elements and
        // not `maximum`.
        WIDGET_REC *w = sb.widget(row, 0, length, name, lines);
        for (int k = 0; k < lines; ++k)
            w->elements[k].flags[1] |= FB1_WORD_WRAP;
        model().current_screen = sb.screen();
        // The attached array lets the text grow past the visible lines. The wrap state is asked
        // for last, as it depends on both the flags and the array.
        EXPECT_NE(array_info_attach(w, maximum, 0, 1), nullptr);
        EXPECT_EQ(array_scroll_init(widget_array(w)), 0);
        EXPECT_NE(widget_ww_state(w), nullptr);
        return w;
    }
    static std::string text(const char *name)
    {
        int n = sm_n_ww_length(name);
        // One byte more than the length leaves room for the terminator. A negative length counts
        // as 0, so a failed lookup gives an empty string.
        std::string out(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
        int got = sm_n_ww_read(name, out.data(), static_cast<int>(out.size()), 0);
        out.resize(static_cast<size_t>(got > 0 ? got : 0));
        return out;
    }
    /* Runs one filter operation on the binding with a transfer. */
    static int op(int operation, char *data = nullptr, int length = 0)
    {
        // The filter receives only the operation number; buffer and length travel in the current
        // binding and must be set before the call. With no binding the call is still made, to show
        // its refusal.
        DM_BLOB_BINDING *b = dm_blob_current();
        if (b) {
            b->cur_data = data;
            b->cur_len = length;
        }
        return dm_blob_mlt_filter(operation);
    }
};

TEST_F(Wrapped, SetMltMakesAFilterBindingForTheWidget)
{
    memo("memo", 20, 2, 10);
    DM_ENGINE *e = dm_current();
    // With binary_size still unset the call is refused, so the size has to be set before any
    // binding can be made.
    EXPECT_EQ(dm_blob_set_mlt("memo", "doc"), -1) << "no binary transfer";
    e->binary_size = 64;
    EXPECT_EQ(dm_blob_set_mlt("", "doc"), -1);
    EXPECT_EQ(dm_blob_set_mlt("memo", ""), -1);
    // A widget cannot be bound under its own name, and empty brackets are an argument error rather
    // than a plain -1.
    EXPECT_EQ(dm_blob_set_mlt("memo", "memo"), -1);
    EXPECT_EQ(dm_blob_set_mlt("memo", "doc[]"), DM_BAD_ARGS);
    // None of the refused calls may leave a half-made binding behind.
    EXPECT_EQ(dm_blob_find("doc"), nullptr);
    /* a count in the name gives the binding its occurrences */
    ASSERT_EQ(dm_blob_set_mlt("memo", "pages[3]"), 0);
    ASSERT_NE(dm_blob_find("pages"), nullptr);
    EXPECT_EQ(dm_blob_find("pages")->count, 3);
    ASSERT_EQ(dm_blob_set_mlt("memo", "doc"), 0);
    DM_BLOB_BINDING *b = dm_blob_find("doc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, DM_BLOB_KIND_FUNCTION);
    EXPECT_EQ(dm_blob_current(), b);
    EXPECT_STREQ(static_cast<const char *>(b->data), "memo");
    /* the filter was installed once, and a second call reuses the binding */
    ASSERT_EQ(dm_blob_set_mlt("other", "doc"), 0);
    EXPECT_EQ(dm_blob_find("doc"), b);
    EXPECT_STREQ(static_cast<const char *>(b->data), "other");
    int count = 0;
    FNC_ENTRY *rows = install_list(20, &count);
    int filters = 0;
    // Three calls have succeeded by now, yet the list must hold a single entry. The 18 compared
    // characters are the whole function name.
    for (int i = 0; i < count; ++i)
        filters += std::strncmp(rows[i].name, "dm_blob_mlt_filter", 18) == 0;
    EXPECT_EQ(filters, 1);
}

TEST_F(Wrapped, FilterWritesAndReadsTheWidgetText)
{
    // One hundred lines of 40 columns hold 4000 characters, enough for the 2500 written below.
    memo("memo", 40, 3, 100);
    dm_current()->binary_size = 64;
    ASSERT_EQ(dm_blob_set_mlt("memo", "doc"), 0);
    ASSERT_EQ(sm_n_ww_write("memo", "old text", 0), 8);
    // Operation 8 asks whether text is present, answering -5 if so and -4 if not. Operation 1 in
    // between empties the widget.
    EXPECT_EQ(op(8), -5) << "the widget holds text";
    EXPECT_EQ(op(1), 0);
    EXPECT_EQ(text("memo"), "");
    EXPECT_EQ(op(8), -4) << "now it is empty";
    std::string whole;
    for (int i = 0; i < 2500; ++i)
        whole += static_cast<char>('a' + i % 26);
    /* written in two transfers, the second at the position the first left */
    std::string first = whole.substr(0, 1000), second = whole.substr(1000);
    // Operation 2 continues at the position kept in the binding. If it started afresh each time,
    // only the last 1500 characters would remain.
    EXPECT_EQ(op(2, first.data(), static_cast<int>(first.size())), 0);
    EXPECT_EQ(op(2, second.data(), static_cast<int>(second.size())), 0);
    EXPECT_EQ(text("memo"), whole);
    // Operation 14 reports the text's length in cur_len, not in its return value.
    EXPECT_EQ(op(14), 0);
    EXPECT_EQ(dm_blob_current()->cur_len, 2500);
    /* read back with a buffer of 1024: two full parts, then the last */
    EXPECT_EQ(op(5), 0);
    std::string back;
    std::vector<int> answers, lengths;
    // Four rounds are one more than needed, so a read that never reports its end still leaves the
    // loop.
    for (int part = 0; part < 4; ++part) {
        char buffer[1024];
        int answer = op(6, buffer, sizeof buffer);
        answers.push_back(answer);
        lengths.push_back(dm_blob_current()->cur_len);
        // On return cur_len holds the number of bytes delivered, which for the last part is 2500 -
        // 2048 = 452. That part comes with the answer -3, so it must be appended before the answer
        // is tested.
        back.append(buffer, static_cast<size_t>(dm_blob_current()->cur_len));
        if (answer != 0)
            break;
    }
    EXPECT_EQ(answers, (std::vector<int>{0, 0, -3}));
    EXPECT_EQ(lengths, (std::vector<int>{1024, 1024, 452}));
    EXPECT_EQ(back, whole);
    EXPECT_EQ(op(7), 0) << "the position reached the length";
    EXPECT_EQ(op(4), 0);
    EXPECT_EQ(text("memo"), "");
    // These operations are accepted without effect, while numbers outside 1 to 14 give -2.
    for (int nothing : {3, 10, 11, 13})
        EXPECT_EQ(op(nothing), 0) << nothing;
    EXPECT_EQ(op(0), -2);
    EXPECT_EQ(op(15), -2);
    /* closing frees the widget name: later operations need one */
    EXPECT_EQ(op(12), 0);
    EXPECT_EQ(dm_blob_current()->data, nullptr);
    EXPECT_EQ(op(1), -1);
}

TEST_F(Wrapped, FilterRefusesOtherBindingKinds) { EXPECT_EQ(dm_blob_mlt_filter(1), -1) << "no current binding"; }

TEST_F(Wrapped, SelectWritesOneTextOverAllTheLines)
{
    WIDGET_REC *w = memo("memo", 20, 2, 10);
    sb.edit(w, NULLFLD, " NULL");
    // Three occurrences of id could take three rows, but the memo is a single destination and
    // brings the number asked for down to 1.
    sb.widget(12, 0, 6, "id", 3);
    ASSERT_EQ(sm_n_ww_write("memo", "an old text that goes", 0), 21);
    // At 55 characters the value needs more than the two visible lines of 20 columns, so it also
    // has to reach the lines scrolled out of view.
    std::string value = "the quick brown fox jumps over the lazy dog and runs on";
    SelectScript s;
    s.columns = {{"id", DM_COL_CHAR, 6}, {"memo", DM_COL_CHAR, 300}};
    // If the memo were filled like an ordinary array, the second row would land in its second line
    // and spoil the text.
    s.rows = {{"1", value}, {"2", "second row"}};
    script_select(driver(0), s);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT id, memo FROM t"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    /* the memo counts as one destination: one row */
    EXPECT_EQ(select_script().asked.at(0), 1);
    EXPECT_EQ(text("memo"), value);
    // The memo is the second selected column, hence the next one after the first.
    DM_RESULT_COLUMN *c = dm_cursor_find("k")->columns->next;
    EXPECT_EQ(c->dest_len, 200) << "twenty columns times ten lines";
    /* a null value empties the text; the null edit does not fill it */
    s.rows = {{"1", std::nullopt}};
    // The cursor stays declared, so new scripted rows and another EXECUTE are enough.
    script_select(driver(0), s);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(text("memo"), "");
}

TEST_F(Wrapped, BindValuesCarryTheWholeText)
{
    memo("memo", 20, 2, 10);
    std::string value = "one two three four five six seven eight nine";
    ASSERT_EQ(sm_n_ww_write("memo", value.c_str(), 0), static_cast<int>(value.size()));
    // Static, because a lambda without captures can reach no other local variables; they are
    // cleared since their contents outlive a single run.
    static std::vector<std::string> bound;
    static std::vector<int> lengths;
    bound.clear();
    lengths.clear();
    driver(0).actions[DM_REQ_BIND] = [](DM_ENGINE *e) {
        auto *b = static_cast<DM_BIND *>(e->arg_ptr);
        // The value is copied during the request, without relying on the bind buffer afterwards.
        bound.push_back(static_cast<const char *>(b->data));
        lengths.push_back(b->length);
        return 0;
    };
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a, b = :b"), 0);
    // The plain name binds the whole text, the indexed name just one line.
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING memo, memo[2]"), 0) << retcode();
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], value);
    // The length includes the terminator: 44 characters give 45.
    EXPECT_EQ(lengths[0], static_cast<int>(value.size()) + 1);
    /* one line of it on its own, as the field shows it */
    char line[64] = "";
    ASSERT_GT(sm_i_getfield(line, "memo", 2), 0);
    std::string second = line;
    second.erase(second.find_last_not_of(' ') + 1);
    EXPECT_NE(second.find("six"), std::string::npos);
    EXPECT_EQ(bound[1], second);
}

TEST_F(Wrapped, OutputParameterHasRoomForEveryLine)
{
    memo("memo", 20, 2, 10);
    // Only 5 characters are present, so a length taken from the current text would be far too
    // small for what the procedure may return.
    ASSERT_EQ(sm_n_ww_write("memo", "short", 0), 5);
    static int length = 0;
    driver(0).actions[DM_REQ_BIND] = [](DM_ENGINE *e) {
        length = static_cast<DM_BIND *>(e->arg_ptr)->length;
        return 0;
    };
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR CALL p(:a OUT)"), 0);
    // The flag is set by hand between declaring and executing, because the bind step must already
    // see it to reserve room for an output value.
    dm_cursor_find("k")->flags |= DM_CUR_PROC_BINDING;
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING memo"), 0) << retcode();
    // Twenty columns times ten lines are 200 characters, and one more for the terminator.
    EXPECT_EQ(length, 201);
}

} // namespace
