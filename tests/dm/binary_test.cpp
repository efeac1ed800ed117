/*
 * binary_test.cpp - BINARY variables, binary bindings and hexadecimal
 * fields: declaration, the exported accessors, binds of bytes and fetches
 * into them against the mock driver.
 */
#include "binary.h"
#include "select_fixture.h"
#include "korv/model.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {

// The edit code under which hex_field attaches the hexadecimal type to its widget.
constexpr int FTYPE_EDIT = 16;

class Binary : public StmtTest {
  protected:
    // The builder is a member so that its screens live until TearDown has cleared current_screen.
    ScreenBuilder sb;
    void SetUp() override
    {
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        // The fetch tests hand over several rows in a single request, and one expects a request
        // for three rows at once.
        e->features |= DM_FEAT_MULTI_ROW_FETCH;
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
    /* A screen with a hexadecimal field "h" of n occurrences. */
    void hex_field(int length = 16, int occurrences = 1)
    {
        // The length counts digits, two to a byte, so the default of 16 holds eight bytes.
        WIDGET_REC *w = sb.widget(1, 0, length, "h", occurrences);
        sb.edit_bytes(w, FTYPE_EDIT, {DM_FTYPE_HEX, 0});
        model().current_screen = sb.screen();
    }
    static std::string field(const char *name, int occ = 1)
    {
        char buffer[256] = "";
        sm_i_getfield(buffer, name, occ);
        return buffer;
    }
    static void put_bytes(const char *name, int n, const std::string &bytes)
    {
        // The occurrence must be created before its length is set: a new one has length 0, and
        // set_dlength cuts the length to the declared one. A failed ASSERT leaves this helper
        // only, not the calling test.
        void *data = dm_bin_create_occur(name, n);
        ASSERT_NE(data, nullptr);
        std::memcpy(data, bytes.data(), bytes.size());
        dm_bin_set_dlength(name, n, static_cast<int>(bytes.size()));
    }
    static std::string bytes_of(const char *name, int n)
    {
        auto *data = static_cast<const char *>(dm_bin_get_occur(name, n));
        return data ? std::string(data, static_cast<size_t>(dm_bin_get_dlength(name, n))) : "<none>";
    }
};

/* What the driver saw of the binds: type, length and bytes at request 26,
 * and the lengths handed over at request 53. */
struct BindSeen {
    std::vector<int> types;
    std::vector<int> lengths;
    std::vector<std::string> data;
    std::vector<int> array_counts;
    std::vector<int> convert_lengths;
};
// Kept in a static because the driver actions capture nothing and run long after record_byte_binds
// has returned. Tests assign a fresh BindSeen to start over.
BindSeen &bind_seen()
{
    static BindSeen s;
    return s;
}

void record_byte_binds(MockDriver &d)
{
    bind_seen() = BindSeen{};
    d.actions[DM_REQ_BIND] = [](DM_ENGINE *) {
        auto *b = static_cast<DM_BIND *>(dm_current()->arg_ptr);
        BindSeen &s = bind_seen();
        s.types.push_back(b->type);
        s.lengths.push_back(b->length);
        s.array_counts.push_back(b->array_count);
        // The bytes are copied at once and by length, not up to a terminator, since binary values
        // may contain zero bytes.
        s.data.push_back(b->data ? std::string(static_cast<const char *>(b->data), static_cast<size_t>(b->length))
                                 : std::string());
        return 0;
    };
    /* the driver drops one byte of every binary value */
    d.actions[DM_REQ_BINARY_BIND] = [](DM_ENGINE *e) {
        // arg_int carries the length in and the converted length back. It is recorded before it is
        // lowered, so convert_lengths shows what was offered and lengths what was finally bound,
        // one less.
        bind_seen().convert_lengths.push_back(e->arg_int);
        e->arg_int -= 1;
        return 0;
    };
}

TEST_F(Binary, StatementDeclaresAndEmptyStatementRemovesAll)
{
    // Parts left out take defaults: 255 bytes without parentheses and one occurrence without
    // brackets. Blanks do instead of a comma between items.
    ASSERT_EQ(dm_dbms("BINARY img(100)[3], doc  pic[2]"), 0) << retcode();
    EXPECT_EQ(dm_bin_length("img"), 100);
    EXPECT_EQ(dm_bin_max_occur("img"), 3);
    EXPECT_EQ(dm_bin_length("doc"), 255);
    EXPECT_EQ(dm_bin_max_occur("doc"), 1);
    EXPECT_EQ(dm_bin_length("pic"), 255);
    EXPECT_EQ(dm_bin_max_occur("pic"), 2);
    ASSERT_EQ(dm_dbms("BINARY"), 0);
    for (const char *name : {"img", "doc", "pic"}) {
        EXPECT_EQ(dm_bin_length(name), 0) << name;
        EXPECT_EQ(dm_bin_max_occur(name), 0) << name;
    }
}

TEST_F(Binary, BadItemsAreRefused)
{
    // Among these are doubled and empty brackets, two numbers in the parentheses, a missing name
    // and a count of zero. All give the same return code.
    const char *items[] = {"img[[2]]", "img[]", "img(1,5)", "#3", "img@scr", "(5)", "img[0]"};
    for (const char *item : items) {
        std::string text = std::string("BINARY ") + item;
        EXPECT_EQ(dm_dbms(text.c_str()), -1) << item;
        EXPECT_EQ(retcode(), "53254") << item;
    }
}

TEST_F(Binary, OccurrencesByName)
{
    ASSERT_EQ(dm_dbms("BINARY img(4)[2]"), 0);
    /* never created: no data; creating answers an empty occurrence */
    EXPECT_EQ(dm_bin_get_occur("img", 1), nullptr);
    EXPECT_EQ(dm_bin_get_dlength("img", 1), 0);
    ASSERT_NE(dm_bin_create_occur("img", 1), nullptr);
    EXPECT_EQ(dm_bin_get_dlength("img", 1), 0);
    // Creating an existing occurrence answers the same address, so it can be used as get-or-create
    // without losing data.
    EXPECT_EQ(dm_bin_get_occur("img", 1), dm_bin_create_occur("img", 1));
    /* out of range */
    EXPECT_EQ(dm_bin_create_occur("img", 3), nullptr);
    EXPECT_EQ(dm_bin_create_occur("img", 0), nullptr);
    EXPECT_EQ(dm_bin_create_occur("nothing", 1), nullptr);
    /* a length above the declared one stores the declared one */
    EXPECT_EQ(dm_bin_set_dlength("img", 1, 9), 0);
    EXPECT_EQ(dm_bin_get_dlength("img", 1), 4);
    EXPECT_EQ(dm_bin_set_dlength("img", 1, 3), 0);
    EXPECT_EQ(dm_bin_get_dlength("img", 1), 3);
    dm_bin_delete_occur("img", 1);
    EXPECT_EQ(dm_bin_get_occur("img", 1), nullptr);
    /* declared again with another length: the old data is gone */
    put_bytes("img", 2, "ab");
    // Occurrence 2 is filled first so that its absence afterwards proves the new declaration
    // dropped it.
    ASSERT_EQ(dm_dbms("BINARY img(8)[2]"), 0);
    EXPECT_EQ(dm_bin_length("img"), 8);
    EXPECT_EQ(dm_bin_get_occur("img", 2), nullptr);
}

TEST_F(Binary, HexTexts)
{
    // The length counts digits up to the first other character, so "12 34" gives 2. A text is
    // valid when it is digits to the end and even in number; the empty text passes.
    const struct {
        const char *text;
        size_t length;
        int valid;
    } checks[] = {{"0a1B", 4, 1}, {"abc", 3, 0}, {"", 0, 1}, {"12 34", 2, 0}, {"0g", 1, 0}, {"FFff", 4, 1}};
    for (const auto &c : checks) {
        EXPECT_EQ(dm_hex_length(c.text), c.length) << c.text;
        EXPECT_EQ(dm_hex_valid(c.text), c.valid) << c.text;
    }
    unsigned char bytes[8];
    EXPECT_EQ(dm_hex_to_bytes(bytes, sizeof bytes, "0a1B"), 2u);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0x1b);
    /* an odd count puts the first digit alone in the first byte */
    EXPECT_EQ(dm_hex_to_bytes(bytes, sizeof bytes, "abc"), 2u);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0xbc);
    /* never past the output */
    EXPECT_EQ(dm_hex_to_bytes(bytes, 1, "1122"), 1u);
    char hex[8];
    const unsigned char data[] = {0x00, 0xab, 0x7f, 0x10};
    dm_bytes_to_hex(hex, sizeof hex, data, 3);
    EXPECT_STREQ(hex, "00AB7F");
    /* cut to the output, always terminated, whole bytes only */
    dm_bytes_to_hex(hex, 6, data, 4);
    // Six places leave five for digits beside the terminator. Two bytes use four, and the fifth
    // stays free because 7F would not fit whole.
    EXPECT_STREQ(hex, "00AB");
}

TEST_F(Binary, BinaryVariableBindsItsBytesBehindTheHeader)
{
    DM_ENGINE *e = dm_current();
    // Two header bytes precede each binary value. Occurrence 1 is therefore offered with 2 + 3 = 5
    // bytes; the driver takes one off and the bind carries 4: the zeroed header, then 00 and 41.
    e->len_adjust = 2;
    ASSERT_EQ(dm_dbms("BINARY img(3)[2]"), 0);
    put_bytes("img", 1, std::string("\x00\x41\xff\x42", 4)); /* the fourth byte is beyond the declared length */
    record_byte_binds(driver(0));
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:a, :b)"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING img, img[2]"), 0) << retcode();
    const BindSeen &s = bind_seen();
    ASSERT_EQ(s.types.size(), 2u);
    /* occurrence 1: header, three bytes, converted by request 53 */
    EXPECT_EQ(s.types[0], DM_TYPE_BINARY);
    // A single entry also proves that the null occurrence never went through the conversion
    // request.
    EXPECT_EQ(s.convert_lengths, std::vector<int>{5});
    EXPECT_EQ(s.lengths[0], 4);
    EXPECT_EQ(s.data[0], std::string("\0\0\x00\x41", 4));
    /* occurrence 2 was never made: a null binary, not converted */
    EXPECT_EQ(s.types[1], int{DM_TYPE_BINARY} | int{DM_BIND_NULL});
    /* bytes cannot be joined to texts */
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING img ## 'x', 1"), -1);
    EXPECT_EQ(retcode(), "32894");
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING 'x' ## img, 1"), -1);
    EXPECT_EQ(retcode(), "32894");
}

TEST_F(Binary, HexFieldBindsBytes)
{
    hex_field();
    record_byte_binds(driver(0));
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:a)"), 0);
    const struct {
        const char *value;
        int result;
        // The strings are built with explicit lengths, as "\0" alone would give an empty one.
        std::string bytes;
    } cases[] = {
        {"0A1b", 0, std::string("\x0a\x1b", 2)},
        {"00", 0, std::string("\0", 1)},
        {"ABC", 53266, ""},
        {"zz", 53266, ""},
    };
    for (const auto &c : cases) {
        sm_n_putfield("h", c.value);
        // Cleared for each case, so that an empty list after a refusal means that this value never
        // reached the driver.
        bind_seen() = BindSeen{};
        int rc = dm_dbms_noexp("EXECUTE k USING h");
        if (c.result) {
            EXPECT_EQ(rc, -1) << c.value;
            EXPECT_EQ(retcode(), std::to_string(c.result)) << c.value;
            EXPECT_TRUE(bind_seen().types.empty()) << c.value;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.value << " " << retcode();
        ASSERT_EQ(bind_seen().types.size(), 1u) << c.value;
        EXPECT_EQ(bind_seen().types[0], DM_TYPE_BINARY) << c.value;
        /* the driver took one byte off at request 53 */
        EXPECT_EQ(bind_seen().convert_lengths, std::vector<int>{static_cast<int>(c.bytes.size())}) << c.value;
        // The value "00" is one byte, so after the driver's cut an empty bind is expected. No
        // header is set in this test, so the offered length is the plain byte count.
        EXPECT_EQ(bind_seen().data[0], c.bytes.substr(0, c.bytes.size() - 1)) << c.value;
    }
}

/* A fetch of binary rows: the driver writes header and bytes, the lengths
 * per row, and halves nothing at request 54 but records it. */
struct BinaryRows {
    std::vector<std::optional<std::string>> rows; /* bytes behind the header, or null */
    std::vector<int> converted;                   /* arg_int of each request 54 */
    // The position is kept between fetch requests, so a further fetch goes on after the rows
    // already delivered.
    size_t next = 0;
};
BinaryRows &binary_rows()
{
    static BinaryRows r;
    return r;
}

// Name and length are copied to statics because the actions capture nothing and run after this
// returns. A second call changes the answers of the first script too.
void script_binary_select(MockDriver &d, const char *column, int length)
{
    static std::string name;
    static int col_length;
    name = column;
    col_length = length;
    d.actions[DM_REQ_COLUMN_COUNT] = [](DM_ENGINE *e) {
        e->arg_index = 1;
        return 0;
    };
    d.actions[DM_REQ_DESCRIBE] = [](DM_ENGINE *e) {
        // arg_index comes in as the column number and goes out as the column length, so it is
        // tested before it is overwritten. An arg_int of 0 tells that there is no such column.
        if (e->arg_index != 1) {
            e->arg_int = 0;
            return 0;
        }
        std::strcpy(e->arg_text, name.c_str());
        e->arg_int = static_cast<int>(name.size());
        e->arg_index = col_length;
        e->arg_type = col_length;
        e->arg_flags = DM_COL_BINARY | DM_COL_INDICATORS;
        return 0;
    };
    d.actions[DM_REQ_FETCH] = [](DM_ENGINE *e) {
        BinaryRows &r = binary_rows();
        DM_RESULT_COLUMN *c = e->cur_cursor->columns;
        int rows = 0;
        while (rows < e->arg_index && r.next < r.rows.size()) {
            // Rows lie row_len bytes apart in one buffer, and arg_index is the number of rows
            // asked for.
            char *at = static_cast<char *>(c->data) + static_cast<size_t>(rows) * static_cast<size_t>(c->row_len);
            const auto &v = r.rows[r.next];
            c->indicators[rows] = v ? 0 : -1;
            // A null row gets only its indicator of -1; its buffer and length stay as they were,
            // so the reader has to check the indicator first.
            if (v) {
                // The header is filled with '#' so that any of it leaking into a value would show
                // in the comparison. The row length counts the bytes behind the header only.
                std::memset(at, '#', static_cast<size_t>(e->len_adjust));
                std::memcpy(at + e->len_adjust, v->data(), v->size());
                c->row_lengths[rows] = static_cast<unsigned short>(v->size());
            }
            ++rows;
            ++r.next;
        }
        e->row_count = rows;
        // The end is reported only when a request delivers no row at all. A partly filled batch
        // still answers 0.
        return rows ? 0 : DM_NO_MORE_ROWS;
    };
    d.actions[DM_REQ_BINARY_LENGTH] = [](DM_ENGINE *e) {
        binary_rows().converted.push_back(e->arg_int);
        return 0;
    };
}

TEST_F(Binary, FetchIntoABinaryVariable)
{
    dm_current()->len_adjust = 2;
    ASSERT_EQ(dm_dbms("BINARY img(4)[3]"), 0);
    // Old data in the occurrence that receives the null, so that the test can tell deleting from
    // leaving alone.
    put_bytes("img", 2, "old");
    binary_rows() = BinaryRows{};
    binary_rows().rows = {std::string("\x01\x00\x02", 3), std::nullopt, std::string("abcdef")};
    script_binary_select(driver(0), "img", 16);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT img FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    /* the variable's three occurrences limit the rows */
    ASSERT_FALSE(select_script().asked.empty() && driver(0).calls_of(DM_REQ_FETCH).empty());
    EXPECT_EQ(driver(0).calls_of(DM_REQ_FETCH).at(0).arg_index, 3);
    EXPECT_EQ(bytes_of("img", 1), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(bytes_of("img", 2), "<none>"); /* a null deletes the occurrence */
    EXPECT_EQ(bytes_of("img", 3), "abcd");   /* cut to the declared length */
    // The null row is not converted, and the third is offered with all its 6 bytes: the cut to the
    // declared 4 comes afterwards.
    EXPECT_EQ(binary_rows().converted, (std::vector<int>{3, 6}));
}

TEST_F(Binary, FetchIntoAHexField)
{
    hex_field(16, 2);
    binary_rows() = BinaryRows{};
    // The zero byte must come out as "00" rather than end the value, and the digits are expected
    // in upper case.
    binary_rows().rows = {std::string("\x0a\xff\x00", 3), std::nullopt};
    script_binary_select(driver(0), "h", 8);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT h FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(field("h", 1), "0AFF00");
    EXPECT_EQ(field("h", 2), "");
    EXPECT_EQ(binary_rows().converted, std::vector<int>{3});
}

/* The installed function behind a binding: the operations it was sent. */
std::vector<std::string> &blob_ops()
{
    static std::vector<std::string> ops;
    return ops;
}

// Only the operation number is passed, so the function learns its binding from dm_blob_current.
// The binding must therefore be current whenever the function is called.
int blob_function(int op)
{
    DM_BLOB_BINDING *b = dm_blob_current();
    blob_ops().push_back(std::to_string(op) + ":" + (b ? b->name : "-") + ":" + std::to_string(b ? b->cur_occ : -1));
    return 0;
}

const FNC_ENTRY *blob_lookup(int list, const char *name)
{
    // Static, because the caller gets its address. Any list but 20 or any name but "pipe" answers
    // null, which makes a creation with "absent" fail.
    static FNC_ENTRY row{};
    if (list != 20 || std::string(name) != "pipe")
        return nullptr;
    row.name = const_cast<char *>(name);
    row.func = reinterpret_cast<sm_func_t>(blob_function);
    return &row;
}

TEST_F(Binary, BindingLifecycleAndServices)
{
    DM_ENGINE *e = dm_current();
    e->binary_size = 16;
    dm_cells().func_lookup = blob_lookup;
    blob_ops().clear();
    /* refused creations leave nothing behind */
    EXPECT_EQ(dm_blob_create("", 1, DM_BLOB_KIND_FUNCTION, "pipe"), 32878);
    EXPECT_EQ(dm_blob_create("b", 1, DM_BLOB_KIND_FUNCTION, ""), DM_BAD_ARGS);
    EXPECT_EQ(dm_blob_create("b", 1, DM_BLOB_KIND_FUNCTION, "absent"), DM_BAD_ARGS);
    EXPECT_EQ(dm_blob_find("b"), nullptr);
    EXPECT_EQ(e->blob_bindings, nullptr);

    driver(0).calls.clear();
    ASSERT_EQ(dm_blob_create("b", 2, DM_BLOB_KIND_FUNCTION, "pipe"), 0);
    EXPECT_EQ(dm_blob_current(), nullptr); /* cleared at the end */
    EXPECT_EQ(driver(0).count(DM_REQ_BLOB_CREATED), 1);
    EXPECT_EQ(dm_blob_kind(), -1);
    // With 2 the call selects by name: 1 for a binding found, -1 for an unknown name, 0 for the
    // empty name, which selects none. With 1 it writes the current name into the buffer.
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("none")), -1);
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("b")), 1);
    EXPECT_EQ(dm_blob_kind(), DM_BLOB_KIND_FUNCTION);
    char name[32] = "x";
    EXPECT_EQ(dm_blob_select(1, name), 1);
    EXPECT_STREQ(name, "b");
    /* occurrences: range, creation once, the current one */
    EXPECT_EQ(dm_blob_occur_create(3), DM_BAD_ARGS);
    EXPECT_EQ(dm_blob_occur_index(2, 1), 0); /* not there yet */
    // Creating an existing occurrence succeeds but does nothing, so the driver hears of it once.
    // Neither call makes the occurrence current; dm_blob_occur_index does that below.
    EXPECT_EQ(dm_blob_occur_create(1), 0);
    EXPECT_EQ(dm_blob_occur_create(1), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_BLOB_OCCUR_CREATED), 1);
    EXPECT_EQ(dm_blob_data(2, name), nullptr); /* no current occurrence */
    EXPECT_EQ(dm_blob_occur_index(2, 1), 1);
    EXPECT_EQ(dm_blob_data(2, name), name);
    EXPECT_EQ(dm_blob_length(2, 7), 7);
    EXPECT_EQ(dm_blob_current_occur(), e->cur_blob_binding->occ[0]);
    // Negative numbers stand for the current occurrence: what is set through -1 is read back
    // through -3. Occurrence 2 was never created and gives null.
    EXPECT_EQ(dm_blob_occ_data(2, -1, name), name);
    EXPECT_EQ(dm_blob_occ_data(1, -3, nullptr), name);
    EXPECT_EQ(dm_blob_occ_data(1, 2, nullptr), nullptr);
    /* a new selection of the same binding keeps the transfer; selecting
     * none and back clears it */
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("")), 0);
    EXPECT_EQ(dm_blob_select(2, const_cast<char *>("b")), 1);
    // The current occurrence outlives the change of selection, but the length of 7 set above is
    // back to 0.
    EXPECT_EQ(dm_blob_occur_index(1, 0), 1);
    EXPECT_EQ(dm_blob_length(1, 0), 0);
    EXPECT_EQ(dm_blob_call(5), 0);
    /* closing: occurrence freed (13, 79), binding closed (12, 78) */
    driver(0).calls.clear();
    dm_blob_close_all();
    EXPECT_EQ(driver(0).requests(), (std::vector<int>{DM_REQ_BLOB_OCCUR_FREED, DM_REQ_BLOB_CLOSED}));
    // The function was told of the binding (10), the occurrence (11) and the explicit call (5),
    // then of the closing. Occurrence 1 goes before its binding, which is closed with occurrence
    // 0.
    EXPECT_EQ(blob_ops(), (std::vector<std::string>{"10:b:0", "11:b:1", "5:b:1", "13:b:1", "12:b:0"}));
    EXPECT_EQ(dm_blob_current(), nullptr);
    EXPECT_EQ(dm_blob_call(5), -1);
}

TEST_F(Binary, BindingAsBindValue)
{
    dm_current()->binary_size = 8;
    dm_cells().func_lookup = blob_lookup;
    ASSERT_EQ(dm_blob_create("doc", 2, DM_BLOB_KIND_FUNCTION, "pipe"), 0);
    record_byte_binds(driver(0));
    static std::vector<int> occ_at_75;
    occ_at_75.clear();
    driver(0).actions[DM_REQ_BINARY_BIND_VALUE] = [](DM_ENGINE *e) {
        // The driver fetches the value itself, so the wanted occurrence must be current during
        // this request: 1 for the plain name, 2 for doc[2].
        occ_at_75.push_back(e->cur_blob_binding ? e->cur_blob_binding->cur_occ : -1);
        return 0;
    };
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:a, :b)"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING doc, doc[2]"), 0) << retcode();
    EXPECT_EQ(occ_at_75, (std::vector<int>{1, 2}));
    EXPECT_EQ(bind_seen().types, (std::vector<int>{21, 21}));
    /* an occurrence the binding does not have */
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING doc[3], 1"), -1);
    EXPECT_EQ(retcode(), "53266");
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING doc ## 'x', 1"), -1);
    EXPECT_EQ(retcode(), "32894");
}

TEST_F(Binary, ProcedureOutputParametersAreSizedForTheDriver)
{
    // Static because the engine keeps the pointer. It is taken out again at the end of the test.
    static DM_WORD words[] = {{"PROC", DM_CUR_PROC_BINDING}};
    DM_ENGINE *e = dm_current();
    e->cursor_words = words;
    e->cursor_word_count = 1;
    ASSERT_EQ(global_var_create("@o", 6, 3), 0);
    dm_var_store("@o", 1, "ab");
    dm_var_store("@o", 2, "cd");
    record_byte_binds(driver(0));
    static bool mark_array;
    /* the driver marks the bind an array parameter when it prepares */
    driver(0).actions[DM_REQ_PREPARE] = [](DM_ENGINE *eng) {
        // The mark has to be set at prepare, before the values are built, since it decides whether
        // they are joined or laid out one by one.
        for (DM_BIND *b = eng->cur_cursor->binds; b; b = b->next)
            if (mark_array)
                b->type |= DM_BIND_ARRAY;
        return 0;
    };
    for (bool array : {false, true}) {
        mark_array = array;
        bind_seen() = BindSeen{};
        ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR PROC CALL p(:x OUT)"), 0);
        EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @o"), 0) << retcode();
        ASSERT_EQ(bind_seen().lengths.size(), 1u);
        if (!array) {
            // Declared length 6 plus a terminator makes 7. The two stored texts are joined by a
            // blank and the rest is zeros.
            EXPECT_EQ(bind_seen().lengths[0], 7);
            EXPECT_EQ(bind_seen().data[0], std::string("ab cd\0\0", 7));
            EXPECT_EQ(bind_seen().array_counts[0], 0);
        } else {
            // Three occurrences of 7 bytes each make 21. The third was never stored and is all
            // zeros, but still counts in the array.
            EXPECT_EQ(bind_seen().lengths[0], 21);
            EXPECT_EQ(bind_seen().data[0], std::string("ab\0\0\0\0\0cd\0\0\0\0\0\0\0\0\0\0\0\0\0", 21));
            EXPECT_EQ(bind_seen().array_counts[0], 3);
        }
    }
    /* without the flag the value is the joined text */
    bind_seen() = BindSeen{};
    // Without the PROC word no room is made for output, and the length is 6 instead of 7.
    ASSERT_EQ(dm_dbms_noexp("DECLARE k2 CURSOR FOR CALL p(:x OUT)"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k2 USING @o"), 0) << retcode();
    ASSERT_EQ(bind_seen().lengths.size(), 1u);
    EXPECT_EQ(bind_seen().lengths[0], 6);
    e->cursor_words = nullptr;
    e->cursor_word_count = 0;
}

} // namespace
