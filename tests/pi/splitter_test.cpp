/*
 * splitter_test.cpp - splitters and panes: their records through the
 * screen writer and reader, damaged records refused, nested splitters
 * linked by name, pane forms opened in order and closed, the grid changed
 * through properties, and the properties of splitters, panes and screens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/executive/winselect.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/pi/splitter.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/winstack/reset.h"
#include "memory_forms.h"
#include "props_cells.h"
#include "screen_builder.h"

namespace {

// These numbers go straight into the property calls, so each must equal the number that the
// installed property tables use. P_PANE and P_SPLITTER are asked of screens and nested splitters
// as well as of panes. P_MEMBER, P_ROW_HEIGHT and P_COL_WIDTH take an item that counts from 1.
enum {
    P_NAME = 47,
    P_MEMBER = 128,
    P_WIDGET_TYPE = 357,
    P_ROWS = 450,
    P_COLS = 451,
    P_ROW_HEIGHT = 452,
    P_COL_WIDTH = 453,
    P_PANE_FORM = 454,
    P_FRAMESET = 455,
    P_SPLITTER = 456,
    P_PANE = 457,
    P_PANE_ROW = 458,
    P_PANE_COL = 459,
    P_PANE_INDEX = 460,
};

// Reads one edit back as a string, so that expected values can stand in plain tables. A negative
// index picks the lookup without an index, used for names; 0 and up pick the indexed lookup. A
// missing edit gives "(none)", which lets a table row demand that nothing was stored.
std::string text(EXT_BLOCK **chain, int type, int index)
{
    int length = 0;
    const edit_item *item = index >= 0 ? edit_find_index(chain, type, index, &length) : edit_find(chain, type);
    if (!item)
        return "(none)";
    // The lookup without an index gives the head of the edit, so the text starts two units further
    // on and runs to its zero byte. The indexed lookup below gives the text itself and its length.
    if (index < 0)
        return std::string(reinterpret_cast<const char *>(item + 2));
    // The copy ends at the first zero byte or at the stored length, whichever comes first, so a
    // value without a terminator is not read past its end.
    return std::string(reinterpret_cast<const char *>(item), strnlen(reinterpret_cast<const char *>(item), length));
}

// Stores an edit directly on the object's chain. For sizes the index is the row or column from 0;
// for SPLIT_ED_FORM it tells a form's name (0) from a nested splitter's name (SPLIT_FORM_NESTED).
// A failed assertion returns only from this helper: it marks the test as failed, but the caller
// runs on.
void put(void *object, int type, int index, const char *value)
{
    ASSERT_EQ(edit_put_indexed(obj_ext_chain(object), type, index, value, 0), 0);
}

// Writes the name edit itself, without going through the P_NAME property, whose refusal of names
// already in use is tested separately below.
void name(void *object, const char *value) { ASSERT_EQ(edit_put_text(obj_ext_chain(object), NAMED, value), 0); }

class Splitters : public ::testing::Test {
  protected:
    // Each test starts from an empty model and fresh properties. The resets come before the
    // install and the filling of the cells, since they would otherwise undo that work.
    void SetUp() override
    {
        model_reset();
        props_reset();
        // A fatal failure here leaves SetUp at once and googletest then skips the test body, so no
        // test runs on half-installed properties. TearDown still runs.
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        // The cell is emptied first so that a hook left from elsewhere cannot stand in for the one
        // installed on the next line. The tests call the splitter code through this cell.
        hook_cells().splitter_hook = nullptr;
        sm_split_hook_install();
    }
    void TearDown() override
    {
        // Open windows are closed while the properties, the model and the hooks are still in
        // place. The hook cells go back to their initial values last, so nothing installed here
        // reaches the next test.
        MemoryForms::close_all();
        props_reset();
        model_reset();
        messages_reset();
        smmem_reset();
        hook_cells() = HookCells{};
    }
    int id_of(void *object) { return sm_prop_objid_of(PROP_SPACE_API, object); }

    /* A 1 x 2 top-level splitter whose right pane holds a nested 2 x 1
       splitter "inner"; forms and sizes on the panes and splitters. */
    SPLITTER_REC *nested_layout(SCREEN_REC *screen)
    {
        // The order of these two calls matters: the outer splitter is added first, so split_first
        // gives it and its next gives the inner one. Tests below reach the inner splitter that
        // way.
        SPLITTER_REC *top = split_add(screen, 1, 2);
        SPLITTER_REC *inner = split_add(screen, 2, 1);
        // ASSERT macros cannot be used in a function that returns a value, so a failed add is
        // recorded here and null is returned. The callers assert on the result before using it.
        EXPECT_TRUE(top && inner);
        if (!top || !inner)
            return nullptr;
        name(top, "outer");
        name(inner, "inner");
        // Indexes in the edits count from 0, so these are the sizes of the first and second
        // columns. The same columns are items 1 and 2 in the property calls.
        put(top, SPLIT_ED_COL_WIDTH, 0, "12.50");
        put(top, SPLIT_ED_COL_WIDTH, 1, "30p");
        name(split_pane(top, 0, 0), "left");
        put(split_pane(top, 0, 0), SPLIT_ED_FORM, 0, "list");
        name(split_pane(top, 0, 1), "right");
        // With this index the text names a splitter on the same screen, not a form. It is only a
        // name until the link request ties the two together.
        put(split_pane(top, 0, 1), SPLIT_ED_FORM, SPLIT_FORM_NESTED, "inner");
        put(split_pane(inner, 0, 0), SPLIT_ED_FORM, 0, "detail");
        put(inner, SPLIT_ED_ROW_HEIGHT, 1, "4.00");
        return top;
    }
};

/* Splitters, panes, names, pane forms and sizes come back as written, and
   the nested splitter is linked into the pane that names it. */
TEST_F(Splitters, RecordsRoundTripThroughTheScreenFile)
{
    ScreenBuilder b(10, 40);
    b.widget(1, 1, 8, "f1");
    ASSERT_NE(nested_layout(b.screen()), nullptr);
    // These bytes are taken before any linking, while the second writing below comes after it.
    // Their equality therefore also shows that the links made in memory leave no trace in the
    // file.
    std::vector<unsigned char> bytes = screen_file_bytes(b.screen());
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *s = screen_from_bytes(bytes, &result);
    ASSERT_NE(s, nullptr) << result;
    SPLITTER_REC *top = split_first(s);
    ASSERT_NE(top, nullptr);
    // The inner splitter is dereferenced from here on, so a missing second splitter has to end the
    // test.
    ASSERT_NE(top->next, nullptr);
    SPLITTER_REC *inner = top->next;
    EXPECT_EQ(inner->next, nullptr);
    EXPECT_EQ(top->rows, 1);
    EXPECT_EQ(top->columns, 2);
    EXPECT_EQ(inner->rows, 2);
    EXPECT_EQ(inner->columns, 1);
    // Index -1 asks for the name. In the other rows it is the column, the row or the kind of pane
    // form, as in put. The rows wanting "(none)" check that a size or form never set does not
    // appear after the round trip.
    struct Case {
        void *object;
        int type, index;
        const char *want;
    } const cases[] = {
        {top, NAMED, -1, "outer"},
        {inner, NAMED, -1, "inner"},
        {top, SPLIT_ED_COL_WIDTH, 0, "12.50"},
        {top, SPLIT_ED_COL_WIDTH, 1, "30p"},
        {inner, SPLIT_ED_ROW_HEIGHT, 1, "4.00"},
        {inner, SPLIT_ED_ROW_HEIGHT, 0, "(none)"},
        {split_pane(top, 0, 0), NAMED, -1, "left"},
        {split_pane(top, 0, 0), SPLIT_ED_FORM, 0, "list"},
        {split_pane(top, 0, 1), SPLIT_ED_FORM, SPLIT_FORM_NESTED, "inner"},
        {split_pane(inner, 0, 0), SPLIT_ED_FORM, 0, "detail"},
        {split_pane(inner, 1, 0), SPLIT_ED_FORM, 0, "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(obj_ext_chain(c.object), c.type, c.index), c.want) << c.want;

    // Flag 0 asks for the nested splitters to be linked without opening pane forms, so the forms
    // "list" and "detail" need not exist here.
    SPLIT_SCREEN_REQ link{0, s};
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_LINK, &link), 0);
    // A link has two ends, and both are checked: the pane's content points down to the splitter,
    // and the splitter's parent points back up to the pane.
    EXPECT_EQ(split_pane(top, 0, 1)->content, inner);
    EXPECT_EQ(inner->parent, split_pane(top, 0, 1));
    EXPECT_EQ(top->parent, nullptr);
    EXPECT_EQ(split_pane(top, 0, 0)->content, nullptr) << "flag 0 opens no forms";
    EXPECT_EQ(split_pane(inner, 1, 0)->splitter, inner);

    /* Written again, the same bytes. */
    EXPECT_EQ(screen_file_bytes(s), bytes);
    screen_free(s);
}

/* A record's total length: the short form's, else the long form's. */
size_t record_length(const std::vector<unsigned char> &b, size_t at)
{
    // The short length is two bytes, high byte first, and counts the header too: 1 and 44 make
    // 300. Zero there means that the length is in the long form instead.
    size_t n = (static_cast<size_t>(b[at + 2]) << 8) | b[at + 3];
    if (n)
        return n;
    // The long length is four bytes, high byte first: 0, 1, 0, 0 make 65536. Each byte is widened
    // before its shift, so the top one cannot run into the sign bit of an int.
    return (static_cast<size_t>(b[at + 6]) << 24) | (static_cast<size_t>(b[at + 7]) << 16) |
           (static_cast<size_t>(b[at + 8]) << 8) | b[at + 9];
}

/* A splitter screen's file with its own records 41 replaced by these,
   put in before the end record. */
std::vector<unsigned char> with_records(const std::vector<std::vector<unsigned char>> &records)
{
    ScreenBuilder b(10, 40);
    b.widget(1, 1, 8, "f1");
    EXPECT_NE(split_add(b.screen(), 1, 2), nullptr);
    std::vector<unsigned char> bytes = screen_file_bytes(b.screen());
    std::vector<unsigned char> out;
    // The file is walked record by record, each length leading to the next header. A record is
    // looked at only if at least the six bytes of a short header remain.
    for (size_t at = 0; at + 6 <= bytes.size();) {
        size_t length = record_length(bytes, at);
        // A length below six would not even step over its own header, and zero would keep the loop
        // in place for ever. Such a file fails the test, and what was copied so far is returned.
        if (length < 6 || at + length > bytes.size()) {
            ADD_FAILURE() << "a record of length " << length << " at " << at;
            break;
        }
        // The first record is copied whatever its first byte holds; only later ones are tested for
        // the values 41 and 255.
        bool first = at == 0;
        if (!first && bytes[at] == 255) {
            for (const auto &r : records) {
                // The type byte is added here because rec starts its bytes with the subtype.
                out.push_back(41);
                out.insert(out.end(), r.begin(), r.end());
            }
        }
        // The end record passes this test as well, so it is copied right after the records just
        // put in. Only the screen's own records 41 are left out.
        if (first || bytes[at] != 41)
            out.insert(out.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
        at += length;
    }
    return out;
}

/* One short record 41: subtype, then the body; its header filled in. */
std::vector<unsigned char> rec(int subtype, std::vector<unsigned char> body)
{
    // The six are the type byte that with_records adds and the five header bytes built here. For
    // rec(2, {1, 2, 0}) the length is 9: the bytes are 2, 0, 9, 0, 0, 1, 2, 0 with 41 put in
    // front.
    size_t length = body.size() + 6;
    std::vector<unsigned char> r{static_cast<unsigned char>(subtype), static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length), 0, 0};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

/* Each splitter is written as a record 41 of subtype 2 followed by its
   panes' records of subtype 1, row by row: row and column first. */
TEST_F(Splitters, EachSplitterRecordIsFollowedByItsPanes)
{
    ScreenBuilder b(10, 40);
    ASSERT_NE(nested_layout(b.screen()), nullptr);
    std::vector<unsigned char> bytes = screen_file_bytes(b.screen());
    std::vector<std::vector<int>> seen;
    for (size_t at = 0; at + 6 <= bytes.size();) {
        size_t length = record_length(bytes, at);
        ASSERT_GE(length, 6u);
        ASSERT_LE(at + length, bytes.size());
        if (at > 0 && bytes[at] == 41) {
            // The body starts after a header of 6 bytes in the short form or 10 in the long one. A
            // nonzero short length tells them apart, the same test that record_length makes.
            size_t body = at + (bytes[at + 2] || bytes[at + 3] ? 6 : 10);
            seen.push_back({bytes[at + 1], bytes[body], bytes[body + 1]});
        }
        at += length;
    }
    // The outer 1 x 2 splitter comes first with panes (0,0) and (0,1), then the inner 2 x 1 with
    // (0,0) and (1,0). The three bytes compared for a pane do not say whose it is, so its place
    // after its splitter's record has to.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{
                        {2, 1, 2}, {1, 0, 0}, {1, 0, 1}, {2, 2, 1}, {1, 0, 0}, {1, 1, 0}}))
        << "subtype, then rows and columns or row and column";
}

TEST_F(Splitters, DamagedRecordsEndTheRead)
{
    // A body is two numbers and then a list of edits closed by a zero byte. An edit's first byte
    // counts the whole edit: 4, NAMED, 'a', 0 is four bytes, and one more 0 ends the list. The
    // second case shows that the list may be left out altogether and that not every pane needs a
    // record. In the overrunning edit, 9 is claimed where four bytes are left.
    struct Case {
        const char *what;
        std::vector<std::vector<unsigned char>> records;
        bool read;
    } const cases[] = {
        {"a splitter and its panes", {rec(2, {1, 2, 0}), rec(1, {0, 0, 0}), rec(1, {0, 1, 0})}, true},
        {"panes with names", {rec(2, {2, 1}), rec(1, std::vector<unsigned char>{0, 0, 4, NAMED, 'a', 0, 0})}, true},
        {"a pane before any splitter", {rec(1, {0, 0, 0}), rec(2, {1, 2, 0})}, false},
        {"a subtype of neither", {rec(3, {1, 2, 0})}, false},
        {"one pane only", {rec(2, {1, 1, 0})}, false},
        {"seventeen rows", {rec(2, {17, 1, 0})}, false},
        {"no columns", {rec(2, {2, 0, 0})}, false},
        {"a pane outside its grid", {rec(2, {1, 2, 0}), rec(1, {1, 0, 0})}, false},
        {"a pane's column outside", {rec(2, {1, 2, 0}), rec(1, {0, 2, 0})}, false},
        {"an edit running past the record", {rec(2, {1, 2, 9, NAMED, 'a', 0})}, false},
        {"a list with no end", {rec(2, {1, 2, 4, NAMED, 'a', 0})}, false},
        {"a body too short", {rec(2, {1})}, false},
        {"the same pane twice", {rec(2, {1, 2, 0}), rec(1, {0, 0, 4, NAMED, 'a', 0, 0}),
                                 rec(1, {0, 0, 4, NAMED, 'b', 0, 0})}, false},
    };
    for (const Case &c : cases) {
        int result = 0;
        SCREEN_REC *s = screen_from_bytes(with_records(c.records), &result);
        // A damaged record gives no screen at all, not a screen with the splitter left out. The
        // result code is only printed to help with a failure.
        EXPECT_EQ(s != nullptr, c.read) << c.what << " " << result;
        if (s && c.read) {
            EXPECT_NE(split_first(s), nullptr) << c.what;
        }
        screen_free(s);
    }
}

/* A 2 x 2 splitter's members count row by row; each pane knows its place. */
TEST_F(Splitters, PanesAnswerTheirPlaceAndMembersCountRowByRow)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *screen = b.screen();
    model().current_screen = screen;
    SPLITTER_REC *s = split_add(screen, 2, 2);
    ASSERT_NE(s, nullptr);
    int sid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER, s);
    ASSERT_GT(sid, 0);
    // The widget type tells the two kinds of object apart: 110 for a splitter, and 111 for its
    // panes in the loop below.
    EXPECT_EQ(sm_prop_get_int(sid, P_WIDGET_TYPE), 110);
    EXPECT_EQ(sm_prop_get_int(sid, P_ROWS), 2);
    EXPECT_EQ(sm_prop_get_int(sid, P_COLS), 2);
    struct Case {
        // An item is row * columns + column + 1 with row and column from 0. On this 2 x 2 grid,
        // row 1 and column 0 give 1 * 2 + 0 + 1 = 3.
        int item, row, column;
    } const members[] = {{1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {4, 1, 1}};
    for (const Case &c : members) {
        int pid = sm_prop_get_m_int(sid, P_MEMBER, c.item);
        // Ids are turned back into objects before comparing, so the test does not depend on one
        // object having the same id each time it is asked for.
        EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, pid), split_pane(s, c.row, c.column)) << c.item;
        // Rows and columns count from 1 in the properties but from 0 in split_pane, hence the + 1.
        EXPECT_EQ(sm_prop_get_int(pid, P_PANE_ROW), c.row + 1) << c.item;
        EXPECT_EQ(sm_prop_get_int(pid, P_PANE_COL), c.column + 1) << c.item;
        EXPECT_EQ(sm_prop_get_int(pid, P_PANE_INDEX), c.item) << c.item;
        EXPECT_EQ(sm_prop_get_int(pid, P_WIDGET_TYPE), 111) << c.item;
        EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(pid, P_SPLITTER)), s) << c.item;
        EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(pid, P_FRAMESET)), screen) << c.item;
        EXPECT_EQ(sm_prop_set_int(pid, P_PANE_INDEX, 9), PR_E_NO_SET) << c.item;
    }
    // The members are items 1 to 4, so 0 and 5 are the nearest numbers outside on either side.
    for (int item : {0, 5}) {
        EXPECT_EQ(sm_prop_get_m_int(sid, P_MEMBER, item), PR_E_PROP_ITEM) << item;
    }
    EXPECT_EQ(sm_prop_set_int(sid, P_FRAMESET, 1), PR_E_NO_SET);
    // Being in no pane is answered with an error code, not with an id of 0, so callers have to
    // test for it before using the result as an object.
    EXPECT_EQ(sm_prop_get_int(sid, P_PANE), PR_E_PROP) << "a top-level splitter is in no pane";
    EXPECT_EQ(sm_prop_get_int(sid, P_SPLITTER), PR_E_PROP);
    // The model must not keep pointing at this test's screen once the test is over.
    model().current_screen = nullptr;
}

/* Names live as every object's do: unique on the screen, found by name. */
TEST_F(Splitters, NamesAreFoundAndKeptUnique)
{
    ScreenBuilder b(10, 40);
    b.widget(1, 1, 8, "f1");
    SPLITTER_REC *s = split_add(b.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    int sid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER, s);
    int pid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER_PANE, split_pane(s, 0, 1));
    EXPECT_EQ(sm_prop_set_str(sid, P_NAME, "frames"), 0);
    EXPECT_EQ(sm_prop_set_str(pid, P_NAME, "side"), 0);
    EXPECT_EQ(screen_object_find("frames", b.screen()), s);
    EXPECT_EQ(screen_object_find("side", b.screen()), split_pane(s, 0, 1));
    // Widgets, splitters and panes share one set of names on a screen, so a clash with either of
    // the other kinds is refused.
    EXPECT_EQ(sm_prop_set_str(pid, P_NAME, "f1"), PR_E_PROP_VAL) << "a widget has that name";
    EXPECT_EQ(sm_prop_set_str(pid, P_NAME, "frames"), PR_E_PROP_VAL) << "the splitter has that name";
    // A refused name leaves the old one in place.
    EXPECT_STREQ(sm_prop_get_str(pid, P_NAME), "side");
}

/* Rows and columns: 1 x 1 is refused; growing keeps the old panes and
   names the new one with the first free number; shrinking drops panes. */
TEST_F(Splitters, TheGridChangesWithinItsLimits)
{
    ScreenBuilder b(10, 40);
    SPLITTER_REC *s = split_add(b.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    // "pane1" is taken on purpose, so that the first free number for a new pane is 2. "right" uses
    // up no number.
    name(split_pane(s, 0, 0), "pane1");
    name(split_pane(s, 0, 1), "right");
    put(split_pane(s, 0, 1), SPLIT_ED_FORM, 0, "detail");
    int sid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER, s);
    struct Refused {
        // One column is refused because the splitter has one row, which would make it 1 x 1. The
        // values 0 and 17 are refused whatever the other side is. After each refusal the grid must
        // still be 1 x 2.
        int prop, value;
    } const refused[] = {{P_COLS, 1}, {P_COLS, 0}, {P_COLS, 17}, {P_ROWS, 17}, {P_ROWS, 0}};
    for (const Refused &c : refused) {
        EXPECT_EQ(sm_prop_set_int(sid, c.prop, c.value), PR_E_RANGE) << c.prop << " " << c.value;
        EXPECT_EQ(s->rows, 1);
        EXPECT_EQ(s->columns, 2);
    }
    ASSERT_EQ(sm_prop_set_int(sid, P_COLS, 3), 0);
    EXPECT_EQ(s->columns, 3);
    // Panes are looked up again by row and column after each change; the test keeps no pane
    // pointer from before. The form has to move along with its pane, not just the name.
    EXPECT_EQ(text(&split_pane(s, 0, 0)->h.extensions, NAMED, -1), "pane1");
    EXPECT_EQ(text(&split_pane(s, 0, 1)->h.extensions, NAMED, -1), "right");
    EXPECT_EQ(text(&split_pane(s, 0, 1)->h.extensions, SPLIT_ED_FORM, 0), "detail");
    EXPECT_EQ(text(&split_pane(s, 0, 2)->h.extensions, NAMED, -1), "pane2");
    EXPECT_EQ(split_pane(s, 0, 2)->splitter, s);
    ASSERT_EQ(sm_prop_set_int(sid, P_ROWS, 2), 0);
    // The new row has three panes, since the grid already has three columns. They are numbered on
    // from left to right after "pane2", so the last of them is "pane5".
    EXPECT_EQ(text(&split_pane(s, 1, 0)->h.extensions, NAMED, -1), "pane3");
    EXPECT_EQ(text(&split_pane(s, 1, 2)->h.extensions, NAMED, -1), "pane5");
    ASSERT_EQ(sm_prop_set_int(sid, P_ROWS, 1), 0) << "1 x 3 is allowed";
    // With the second row gone, a single column would again make 1 x 1, so the limit is judged on
    // the grid as it now stands.
    ASSERT_EQ(sm_prop_set_int(sid, P_COLS, 1), PR_E_RANGE);
    EXPECT_EQ(screen_object_find("pane5", b.screen()), nullptr) << "the dropped row's panes are gone";
    EXPECT_EQ(screen_object_find("pane2", b.screen()), split_pane(s, 0, 2));
}

TEST_F(Splitters, SizesAreKeptPerRowAndColumnItHas)
{
    ScreenBuilder b(10, 40);
    SPLITTER_REC *s = split_add(b.screen(), 2, 3);
    ASSERT_NE(s, nullptr);
    int sid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER, s);
    ASSERT_EQ(sm_prop_set_m_str(sid, P_ROW_HEIGHT, 2, "6.25"), 0);
    ASSERT_EQ(sm_prop_set_m_str(sid, P_COL_WIDTH, 3, "20c"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_ROW_HEIGHT, 2), "6.25");
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_COL_WIDTH, 3), "20c");
    // Property items count from 1 and the edits from 0: row item 2 is stored at index 1 and column
    // item 3 at index 2.
    EXPECT_EQ(text(&s->h.extensions, SPLIT_ED_ROW_HEIGHT, 1), "6.25");
    EXPECT_EQ(text(&s->h.extensions, SPLIT_ED_COL_WIDTH, 2), "20c");
    // The grid has 2 rows and 3 columns, so row 3 and column 4 are one too far. Setting there
    // gives an error code, while reading gives a null string.
    struct Case {
        int prop, item;
    } const outside[] = {{P_ROW_HEIGHT, 3}, {P_ROW_HEIGHT, 0}, {P_COL_WIDTH, 4}};
    for (const Case &c : outside) {
        EXPECT_EQ(sm_prop_set_m_str(sid, c.prop, c.item, "1"), PR_E_PROP_ITEM) << c.prop << " " << c.item;
        EXPECT_EQ(sm_prop_get_m_str(sid, c.prop, c.item), nullptr) << c.prop << " " << c.item;
    }
}

/* The host opens, then its panes' forms from the last pane back: b, then a.
   A pane that holds a nested splitter takes no form. */
TEST_F(Splitters, PaneFormsOpenFromTheLastPaneBack)
{
    MemoryForms forms;
    ASSERT_TRUE(forms.add("a", 5, 20));
    ASSERT_TRUE(forms.add("b", 5, 20));
    ASSERT_TRUE(forms.add("c", 5, 20));
    ScreenBuilder host(12, 40);
    host.widget(1, 1, 8, "f1");
    SPLITTER_REC *s = split_add(host.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    // The pane forms are set before the host is handed to the memory forms, from which it is
    // opened by name.
    put(split_pane(s, 0, 0), SPLIT_ED_FORM, 0, "a");
    put(split_pane(s, 0, 1), SPLIT_ED_FORM, 0, "b");
    ASSERT_TRUE(forms.add("host", host));

    ASSERT_EQ(sm_r_form("host"), 0);
    std::vector<std::string> shown;
    // The walk goes from the top window down. The host opens first, then "b" and then "a" over it,
    // so the list reads in the reverse of the opening order.
    for (SCREEN_REC *w = window_state().display_top; w; w = w->below)
        shown.push_back(w->name ? w->name : "");
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "host"}));
    SCREEN_REC *top = window_state().display_top;
    SCREEN_REC *root = top->below->below;
    // The checks use the opened screen's own splitter; s belongs to the design made by the
    // builder.
    SPLITTER_REC *read = split_first(root);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(split_pane(read, 0, 0)->content, top);
    EXPECT_EQ(split_pane(read, 0, 1)->content, top->below);
    EXPECT_EQ(split_pane_of_screen(top), split_pane(read, 0, 0));

    /* the screen's own rows: the pane and splitter that show it */
    int aid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, top);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(aid, P_PANE)), split_pane(read, 0, 0));
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(aid, P_SPLITTER)), read);
    int rid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, root);
    EXPECT_EQ(sm_prop_get_int(rid, P_PANE), PR_E_PROP);

    /* a new form for the right pane: b closes, c opens in its place */
    int right = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER_PANE, split_pane(read, 0, 1));
    ASSERT_EQ(sm_prop_set_str(right, P_PANE_FORM, "c"), 0);
    // A pane's content is untyped: it may be a screen or a nested splitter. The cast holds here
    // because this pane was given a form.
    SCREEN_REC *c = static_cast<SCREEN_REC *>(split_pane(read, 0, 1)->content);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "c");
    // Opening "c" must not take the focus from "a", although "c" is the newest window.
    EXPECT_EQ(model().current_screen, top) << "the current screen is selected again";
    shown.clear();
    for (SCREEN_REC *w = window_state().display_top; w; w = w->below)
        shown.push_back(w->name ? w->name : "");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "b"), 0);
    /* an empty form empties the pane */
    ASSERT_EQ(sm_prop_set_str(right, P_PANE_FORM, ""), 0);
    EXPECT_EQ(split_pane(read, 0, 1)->content, nullptr);
    // The edit itself is gone, not kept with an empty text: text gives "(none)" only when no edit
    // is found.
    EXPECT_EQ(text(&split_pane(read, 0, 1)->h.extensions, SPLIT_ED_FORM, 0), "(none)");

    /* closing a screen of the frameset closes the frameset's other screens
       with it, and no screen outside it */
    ASSERT_TRUE(forms.add("other", 5, 20));
    ASSERT_EQ(sm_r_window("other", 1, 1), 0);
    // "other" was opened last, and sm_close_window takes no argument to say which window is meant.
    // So "a" is selected first and checked to be current before the close.
    ASSERT_GE(wselect_screen(top), 0);
    ASSERT_EQ(model().current_screen, top);
    ASSERT_EQ(sm_close_window(), 0);
    shown.clear();
    for (SCREEN_REC *w = window_state().display_top; w; w = w->below)
        shown.push_back(w->name ? w->name : "");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "a"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "c"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "other"), 1) << "the window outside the frameset stays";
}

/* A pane holding a nested splitter refuses a form; the nested splitter
   answers the pane and splitter it sits in. */
TEST_F(Splitters, APaneWithANestedSplitterRefusesAForm)
{
    ScreenBuilder b(12, 40);
    SPLITTER_REC *top = nested_layout(b.screen());
    ASSERT_NE(top, nullptr);
    // The layout only names its nested splitter. The link sets the parent pane that the P_PANE and
    // P_SPLITTER checks below look for.
    SPLIT_SCREEN_REQ link{0, b.screen()};
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_LINK, &link), 0);
    SPLITTER_REC *inner = top->next;
    int right = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER_PANE, split_pane(top, 0, 1));
    EXPECT_EQ(sm_prop_set_str(right, P_PANE_FORM, "x"), PR_E_NO_SET);
    int iid = sm_prop_objid_make(PROP_SPACE_API, OBJ_SPLITTER, inner);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(iid, P_PANE)), split_pane(top, 0, 1));
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, sm_prop_get_int(iid, P_SPLITTER)), top);
    /* the visit sees both splitters and the panes that hold no splitter */
    std::vector<int> kinds;
    // The callback captures nothing, so it can be passed as a plain function, and the vector
    // reaches it through the user pointer. It returns 0 each time, and the visit goes on to the
    // end.
    VISIT_REQ req{b.screen(),
                  [](int kind, void *, void *user) {
                      static_cast<std::vector<int> *>(user)->push_back(kind);
                      return 0;
                  },
                  &kinds, 0};
    EXPECT_EQ(hook_cells().splitter_hook(SPLIT_CODE_VISIT, &req), 0);
    // In order these are the outer splitter, its left pane, the inner splitter and the inner one's
    // two panes. The outer right pane is missing because the inner splitter fills it.
    EXPECT_EQ(kinds, (std::vector<int>{OBJ_SPLITTER, OBJ_SPLITTER_PANE, OBJ_SPLITTER, OBJ_SPLITTER_PANE,
                                       OBJ_SPLITTER_PANE}));
}

/* A nested splitter that names its way back up is not followed. */
TEST_F(Splitters, ALoopOfNamesLinksOnce)
{
    ScreenBuilder b(12, 40);
    SPLITTER_REC *top = split_add(b.screen(), 1, 2);
    SPLITTER_REC *inner = split_add(b.screen(), 1, 2);
    ASSERT_TRUE(top && inner);
    name(top, "outer");
    name(inner, "inner");
    // This is the one link that can be made. The two below would lead back: the first names the
    // splitter that the pane itself belongs to, the second the outer splitter around it.
    put(split_pane(top, 0, 1), SPLIT_ED_FORM, SPLIT_FORM_NESTED, "inner");
    put(split_pane(inner, 0, 0), SPLIT_ED_FORM, SPLIT_FORM_NESTED, "inner");
    put(split_pane(inner, 0, 1), SPLIT_ED_FORM, SPLIT_FORM_NESTED, "outer");
    SPLIT_SCREEN_REQ link{0, b.screen()};
    // Names that loop are no error: the request still succeeds and just leaves the panes concerned
    // empty. Following them would make the tree of splitters endless.
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_LINK, &link), 0);
    EXPECT_EQ(inner->parent, split_pane(top, 0, 1));
    EXPECT_EQ(split_pane(inner, 0, 0)->content, nullptr);
    EXPECT_EQ(split_pane(inner, 0, 1)->content, nullptr);
    EXPECT_EQ(top->parent, nullptr);
}

} // namespace
