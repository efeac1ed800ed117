/*
 * request_test.cpp - typed get and set through a small test family: value
 * conversions, the set path, errors, list forms and the range check.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/settings.h"
#include "msgstate.h"
#include "props_fixture.h"

namespace {

// Drives the typed property calls against a small family whose get and set handlers read and write
// one shared store, so a test sees both the converted answer and what reached the handler. SetUp
// restores the store, registers the family for screens and widgets and collects the error texts
// that are printed. A typed set first runs family_get to learn the property's type and present
// value, converts the new value to that type, and goes on to family_set if the value differs. The
// store and the list of texts are globals, since the handlers and the print hook are plain
// functions with no context argument.
enum {
    P_INT = 4001,
    P_TEXT = 4002,
    P_DOUBLE = 4003,
    P_BOOL = 4004,
    P_OBJID = 4005,
    P_READONLY = 4006,
    P_ODD = 4007,
    P_RANGE = 4008,
    P_UNSIGNED = 4009,
};

/* The values the test family keeps, and the sets it received. */
struct Store {
    // P_INT, P_READONLY and P_ODD share this value, so a set through one of them shows in a get of
    // the others.
    int32_t int_value = 7;
    std::string text = "hello";
    double dbl = 2.5;
    int32_t flag = 0;
    int32_t objid = 0;
    int32_t range = 0;
    // Too large for a signed 32-bit number, so a wrong signed conversion on the way out would show
    // as a negative text.
    uint32_t unsigned_value = 4000000000u;
    // Counts calls of family_set, including those that end in an error, because the handler adds
    // to it before it looks at the id.
    int sets = 0;
    uint32_t set_flags = 0;
} store;

// Answers by naming the property's own type and filling the one value field that goes with it;
// turning that into the type the caller wants is left to the typed getters.
int32_t family_get(PROP_REQUEST *r)
{
    switch (r->prop_id) {
    case P_INT:
    case P_READONLY:
    case P_ODD:
        r->type = PROP_T_INT;
        r->int_value = store.int_value;
        // P_ODD delivers a value like P_INT but returns 1 in place of 0. Getters still accept the
        // value, while a set no longer trusts it for the comparison with the new one.
        return r->prop_id == P_ODD ? 1 : 0;
    // The pointer is borrowed from the store's string and holds until that string is next
    // assigned.
    case P_TEXT: r->type = PROP_T_TEXT; r->text_value = store.text.c_str(); return 0;
    case P_DOUBLE: r->type = PROP_T_DOUBLE; r->dbl_value = store.dbl; return 0;
    case P_BOOL: r->type = PROP_T_BOOL; r->int_value = store.flag; return 0;
    case P_OBJID: r->type = PROP_T_OBJID; r->int_value = store.objid; return 0;
    case P_RANGE: r->type = PROP_T_INT; r->int_value = store.range; return 0;
    // The request has no unsigned field here: 4000000000 travels as the bits of -294967296, and
    // the type tells the reader to take them as unsigned.
    case P_UNSIGNED: r->type = PROP_T_UNSIGNED; r->int_value = static_cast<int32_t>(store.unsigned_value); return 0;
    default: return PR_E_PROP;
    }
}

// Relies on the value being converted already: it reads the field that belongs to the property's
// type and doesn't look at the type in the request.
int32_t family_set(PROP_REQUEST *r)
{
    ++store.sets;
    store.set_flags = r->flags;
    switch (r->prop_id) {
    case P_INT:
    case P_ODD: store.int_value = r->int_value; return 0;
    case P_TEXT: store.text = r->text_value; return 0;
    case P_DOUBLE: store.dbl = r->dbl_value; return 0;
    case P_BOOL: store.flag = r->int_value; return 0;
    case P_OBJID: store.objid = r->int_value; return 0;
    case P_RANGE: {
        // Both bounds are 5, so 5 is the single value accepted; 6 is refused and the stored range
        // stays as it was.
        int rc = sm_prop_range_check(r, 5, 5);
        if (rc == 0)
            store.range = r->int_value;
        return rc;
    }
    case P_UNSIGNED: store.unsigned_value = static_cast<uint32_t>(r->int_value); return 0;
    default: return PR_E_NO_SET;
    }
}

// Ends at the null name. The ids without a name here are reached by number alone.
const NAME_ID_ROW test_names[] = {{"t_int", P_INT}, {"t_text", P_TEXT}, {nullptr, 0}};
// The row with id 0 ends the table. P_READONLY has a get but a null set, which is what makes it
// read-only.
const PROP_ROW_FUNCS test_rows[] = {
    {P_INT, 0, family_get, family_set},       {P_TEXT, 0, family_get, family_set},
    {P_DOUBLE, 0, family_get, family_set},    {P_BOOL, 0, family_get, family_set},
    {P_OBJID, 0, family_get, family_set},     {P_READONLY, 0, family_get, nullptr},
    {P_ODD, 0, family_get, family_set},       {P_RANGE, 0, family_get, family_set},
    {P_UNSIGNED, 0, family_get, family_set},  {0, 0, nullptr, nullptr},
};
// Screens and widgets share the same rows, so an id of either kind reaches the same handlers and
// the same store.
const PROP_KIND_ROW test_kinds[] = {
    {OBJ_SCREEN, test_rows, sizeof(PROP_ROW_FUNCS), prop_kind_get, prop_kind_set},
    {OBJ_WIDGET, test_rows, sizeof(PROP_ROW_FUNCS), prop_kind_get, prop_kind_set},
    {0, nullptr, 0, nullptr, nullptr},
};

std::vector<std::string> shown;

class RequestTest : public PropsTest {
  protected:
    void SetUp() override
    {
        // The base resets the property system and builds the screen, so the registration and the
        // screen's id below have to come after it.
        PropsTest::SetUp();
        store = Store{};
        shown.clear();
        keys_reset();
        ASSERT_EQ(sm_prop_family_register(4000, test_names, test_kinds), 0);
        // The hook stays installed beyond this function and writes to a global list, so TearDown
        // has to take it out again. A null text is kept as an empty one, because a std::string
        // can't be built from null.
        err_print_hook_set([](const char *text, int) {
            shown.emplace_back(text ? text : "");
            return 0;
        });
        sid = screen_id();
    }
    void TearDown() override
    {
        err_print_hook_set(nullptr);
        keys_reset();
        PropsTest::TearDown();
    }
    int sid = 0;
};

// Conversions follow the type the handler reported: the double 2.5 becomes "2.500000" as text,
// with six decimals, and 2 as an integer, its fraction dropped.
TEST_F(RequestTest, GetConvertsToTheWantedType)
{
    EXPECT_EQ(sm_prop_get_int(sid, P_INT), 7);
    EXPECT_STREQ(sm_prop_get_str(sid, P_INT), "7");
    EXPECT_DOUBLE_EQ(sm_prop_get_dbl(sid, P_INT), 7.0);
    EXPECT_STREQ(sm_prop_get_str(sid, P_DOUBLE), "2.500000");
    EXPECT_EQ(sm_prop_get_int(sid, P_DOUBLE), 2);
    EXPECT_STREQ(sm_prop_get_str(sid, P_UNSIGNED), "4000000000");
    store.text = "42";
    EXPECT_EQ(sm_prop_get_int(sid, P_TEXT), 42);
    EXPECT_EQ(sm_prop_error(), 0);
}

// Reading is lenient where setting is strict: "abc" gives 0 and no error, so a caller can't tell
// it from a real 0 by the error code.
TEST_F(RequestTest, NonNumberTextReadsAsZeroWithoutError)
{
    store.text = "abc";
    EXPECT_EQ(sm_prop_get_int(sid, P_TEXT), 0);
    EXPECT_EQ(sm_prop_error(), 0);
    EXPECT_STREQ(sm_prop_get_str(sid, P_TEXT), "abc");
}

// The text has to be an integer as a whole and fit 32 bits, so "12x", "1.5" and "99999999999" fail
// before the handler is called. Blanks around the digits are allowed, and the empty text counts as
// 0.
TEST_F(RequestTest, TextThatIsNoIntegerIsRefusedWithoutCallingTheHandler)
{
    struct Case {
        const char *text;
        int result;
        int32_t stored;
    } cases[] = {
        {"12x", PR_E_PROP_VAL, 7},  {"1.5", PR_E_PROP_VAL, 7}, {"99999999999", PR_E_PROP_VAL, 7},
        {"", 0, 0},                 {" -12 ", 0, -12},         {"2147483647", 0, 2147483647},
    };
    for (const Case &c : cases) {
        // Puts the value back to 7 and the count to 0 for each case, so a refused text must leave
        // exactly 7 and no call.
        store = Store{};
        EXPECT_EQ(sm_prop_set_str(sid, P_INT, c.text), c.result) << c.text;
        EXPECT_EQ(store.int_value, c.stored) << c.text;
        EXPECT_EQ(store.sets, c.result == 0 ? 1 : 0) << c.text;
        EXPECT_EQ(sm_prop_error(), c.result) << c.text;
    }
}

TEST_F(RequestTest, YesAndNoLettersSetFlags)
{
    struct Case {
        const char *text;
        int32_t flag;
    } cases[] = {{"yes", 1}, {"No", 0}, {"Y", 1}, {"n", 0}, {"3", 1}, {"0", 0}};
    for (const Case &c : cases) {
        // Starts from the opposite flag; with an equal value the set would be skipped and the
        // check below would prove nothing.
        store.flag = 1 - c.flag;
        EXPECT_EQ(sm_prop_set_str(sid, P_BOOL, c.text), 0) << c.text;
        EXPECT_EQ(store.flag, c.flag) << c.text;
    }
    EXPECT_EQ(sm_prop_set_str(sid, P_BOOL, "maybe"), PR_E_PROP_VAL);
}

// The accepted letters come from the message texts and not from the code: with "ja" and "nein"
// set, "Ja" matches whatever its case, and "yes" is no longer understood.
TEST_F(RequestTest, YesLetterFollowsTheMessage)
{
    ASSERT_EQ(sm_msg_set(SM_YES_MSG, "ja"), 0);
    ASSERT_EQ(sm_msg_set(SM_NO_MSG, "nein"), 0);
    EXPECT_EQ(sm_prop_set_str(sid, P_BOOL, "Ja"), 0);
    EXPECT_EQ(store.flag, 1);
    EXPECT_EQ(sm_prop_set_str(sid, P_BOOL, "yes"), PR_E_PROP_VAL);
}

// A set compares first: 7 over 7 ends with success and no call of the handler. With P_ODD the same
// 7 is handed on, because its get returned 1.
TEST_F(RequestTest, EqualValueCallsNoSetUnlessTheGetAnsweredOdd)
{
    EXPECT_EQ(sm_prop_set_int(sid, P_INT, 7), 0);
    EXPECT_EQ(store.sets, 0);
    EXPECT_EQ(sm_prop_set_str(sid, P_TEXT, "hello"), 0);
    EXPECT_EQ(sm_prop_set_dbl(sid, P_DOUBLE, 2.5), 0);
    EXPECT_EQ(store.sets, 0);
    EXPECT_EQ(sm_prop_set_int(sid, P_ODD, 7), 0);
    EXPECT_EQ(store.sets, 1);
    EXPECT_EQ(sm_prop_set_int(sid, P_INT, 8), 0);
    EXPECT_EQ(store.sets, 2);
    // The handler can tell from this bit in the request's flags that it runs as part of a set.
    EXPECT_NE(store.set_flags & PROP_F_SETTING, 0u);
}

TEST_F(RequestTest, DoubleAndTextSets)
{
    EXPECT_EQ(sm_prop_set_str(sid, P_DOUBLE, "3.25"), 0);
    EXPECT_DOUBLE_EQ(store.dbl, 3.25);
    // The property's type is text, so the integer arrives at the handler as "15".
    EXPECT_EQ(sm_prop_set_int(sid, P_TEXT, 15), 0);
    EXPECT_EQ(store.text, "15");
    // The fraction is cut towards zero: -2.9 gives -2, not -3.
    EXPECT_EQ(sm_prop_set_dbl(sid, P_INT, -2.9), 0);
    EXPECT_EQ(store.int_value, -2);
    EXPECT_EQ(sm_prop_set_dbl(sid, P_INT, 1e12), 0); /* stops at the range's end */
    EXPECT_EQ(store.int_value, 2147483647);
    EXPECT_EQ(sm_prop_set_str(sid, P_DOUBLE, "x1"), PR_E_PROP_VAL);
}

TEST_F(RequestTest, ReadOnlyPropertyRefusesASet)
{
    // The row has no set function, so the call fails even though family_get would answer for this
    // id.
    EXPECT_EQ(sm_prop_set_int(sid, P_READONLY, 1), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_error(), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_error_msgno(PR_E_NO_SET), 33092);
}

// The integer getter returns the error code itself, the double getter the same code as a number,
// and the text getter null. A real value of -6 looks just like a failure, so sm_prop_error is what
// settles it.
TEST_F(RequestTest, FailuresOfTheTypedGetters)
{
    EXPECT_EQ(sm_prop_get_dbl(sid, 4999), -6.0);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_str(sid, 4999), nullptr);
    // A screen has no second item for this property, so the item is refused although the id and
    // the property are good.
    EXPECT_EQ(sm_prop_get_x_int(sid, 2, P_INT), PR_E_ITEM);
    EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
    EXPECT_EQ(sm_prop_get_int(123456, P_INT), PR_E_OBJID);
    EXPECT_EQ(sm_prop_get_int(sid, P_INT), 7);
    // A successful call clears the code left by the failures before it.
    EXPECT_EQ(sm_prop_error(), 0);
}

// The widget has three elements, so items 2 and 3 are in range. The handlers ignore the item,
// which is why a set on item 3 lands in the one shared value.
TEST_F(RequestTest, ItemsReachWidgets)
{
    WIDGET_REC *w = builder->widget(2, 2, 5, "arr", 3);
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_x_int(wid, 2, P_INT), 7);
    EXPECT_EQ(sm_prop_set_x_int(wid, 3, P_INT, 9), 0);
    EXPECT_EQ(store.int_value, 9);
}

// Releasing kills the id and not the widget, which stays on the screen; the old number then no
// longer leads to it.
TEST_F(RequestTest, ReleasedIdAnswersObjid)
{
    WIDGET_REC *w = builder->widget(2, 2, 5, "gone");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_INT), 7);
    sm_prop_objid_release(PROP_SPACE_API, wid);
    EXPECT_EQ(sm_prop_get_int(wid, P_INT), PR_E_OBJID);
}

// An object id is read as text and written back from text. The stored number must belong to the
// space of the call, so the ids put into the store are made in space 1.
TEST_F(RequestTest, ObjectIdTextsRoundTripBetweenSpaces)
{
    WIDGET_REC *w = builder->widget(2, 2, 5);
    GROUP_REC *named = builder->group("cust", {w});
    BOX_REC *box = builder->box(5, 5, 8, 20);
    /* A named object answers its name; a nameless widget "#n". */
    store.objid = sm_prop_objid_of(PROP_SPACE_QPL, named);
    EXPECT_STREQ(sm_prop_fetch_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0), "cust");
    store.objid = sm_prop_objid_of(PROP_SPACE_QPL, w);
    EXPECT_STREQ(sm_prop_fetch_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0), "#1");
    /* A box without a name answers @id() of its space-0 id, even in space 1. */
    int box0 = id_of(box);
    for (int i = 0; i < 3; ++i) /* make the numbers of the spaces differ */
        sm_prop_objid_make(PROP_SPACE_QPL, OBJ_WIDGET, builder->widget(10 + i, 1, 3));
    store.objid = sm_prop_objid_of(PROP_SPACE_QPL, box);
    // With equal numbers in both spaces, the text below couldn't show which of the two it holds.
    ASSERT_NE(store.objid, box0);
    std::string text = sm_prop_fetch_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0);
    EXPECT_EQ(text, "@id(" + std::to_string(box0) + ")");
    EXPECT_EQ(sm_prop_error(), 0);
    /* Set back in space 1: the same object. */
    store.objid = 0;
    // The text carries the space-0 number, and the store call translates it, so the handler
    // receives the box's number in space 1.
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0, text.c_str()), 0);
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_QPL, store.objid), box);
    /* A plain number is taken as an id unchecked; the empty text is 0. */
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0, "77"), 0);
    EXPECT_EQ(store.objid, 77);
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0, ""), 0);
    EXPECT_EQ(store.objid, 0);
    // A text that is neither a number nor one of the special forms is looked up as an object's
    // name.
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_QPL, PR_CURSCREEN, 0, P_OBJID, 0, "no_such"), PR_E_OBJECT);
}

// The lists are pairs of id and argument closed by an id of 0. Being variadic, they can't check
// the arguments: a set needs an int, a text or a double, and a get a pointer to one, to suit the
// property.
TEST_F(RequestTest, ListForms)
{
    int i = 0;
    // The text form is copied into the caller's buffer, which must have room for it and its
    // closing zero: 6 bytes for "hello".
    char text[256];
    double d = 0;
    EXPECT_EQ(sm_prop_get_id(sid, P_INT, &i, P_TEXT, text, P_DOUBLE, &d, 0), 0);
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(sm_prop_set_id(sid, P_INT, 11, P_TEXT, "bye", P_DOUBLE, 0.5, 0), 0);
    EXPECT_EQ(store.int_value, 11);
    EXPECT_EQ(store.text, "bye");
    EXPECT_EQ(store.dbl, 0.5);
    /* The first failure stops the walk. */
    EXPECT_EQ(sm_prop_set_id(sid, P_READONLY, 1, P_INT, 12, 0), PR_E_NO_SET);
    // The pair with 12 stood behind the refused one, so the 11 from the earlier list is still
    // there.
    EXPECT_EQ(store.int_value, 11);
    /* Object specs work in space 1. */
    builder->widget(3, 3, 4, "fld");
    EXPECT_EQ(sm_prop_set("fld", P_INT, 13, 0), 0);
    EXPECT_EQ(store.int_value, 13);
    EXPECT_EQ(sm_prop_get("fld", P_INT, &i, 0), 0);
    EXPECT_EQ(i, 13);
    EXPECT_EQ(sm_prop_get("nothing", P_INT, &i, 0), PR_E_OBJECT);
}

TEST_F(RequestTest, RangeCheckShowsAndPushesExitOnlyWhenInteractive)
{
    // The message takes the two bounds in order, so with 5 and 5 it reads "Must be 5 (5)".
    ASSERT_EQ(sm_msg_set(33077, "Must be %d (%d)"), 0);
    /* a key already pushed back shows what the range checks push on top */
    ASSERT_EQ(sm_ungetkey(XMIT), XMIT);
    // Without the interactive flag the caller just gets the code: no text is printed and no key is
    // pushed.
    EXPECT_EQ(sm_prop_set_int(sid, P_RANGE, 6), PR_E_RANGE);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_INTERACTIVE, sid, 0, P_RANGE, 0, 6), PR_E_RANGE_ERR);
    // Keys pushed back come out last in, first out: EXIT from the interactive check lies on top of
    // XMIT. Had the quiet check pushed one too, a second EXIT would come before XMIT.
    EXPECT_EQ(sm_getkey(), EXIT) << "the interactive check pushes EXIT back onto the input";
    EXPECT_EQ(sm_getkey(), XMIT) << "the quiet check pushes nothing";
    bool found = false;
    for (const std::string &s : shown)
        found = found || s.find("Must be 5 (5)") != std::string::npos;
    EXPECT_TRUE(found);
    // This code has no message number, as the range check has already shown the text itself.
    EXPECT_EQ(sm_prop_error_msgno(PR_E_RANGE_ERR), 0);
    EXPECT_EQ(sm_prop_set_int(sid, P_RANGE, 5), 0);
    EXPECT_EQ(store.range, 5);
}

// Bounds are inclusive, so 10 passes in 1 to 10. A bound of -1 means none on that side: 3 and -1
// let 1000 through, -1 and 8 let -50 through.
TEST_F(RequestTest, RangeCheckBoundForms)
{
    struct Case {
        int low, high, value, result;
    } cases[] = {
        {1, 10, 0, PR_E_RANGE}, {1, 10, 11, PR_E_RANGE}, {1, 10, 10, 0},
        {3, -1, 2, PR_E_RANGE}, {3, -1, 1000, 0},       {-1, 8, 9, PR_E_RANGE},
        {-1, 8, -50, 0},
    };
    for (const Case &c : cases) {
        // An all-zero request has no interactive flag, so a failure gives the quiet code.
        PROP_REQUEST r{};
        r.int_value = c.value;
        EXPECT_EQ(sm_prop_range_check(&r, c.low, c.high), c.result) << c.low << " " << c.high << " " << c.value;
    }
}

TEST_F(RequestTest, MessagesOfCodes)
{
    EXPECT_EQ(sm_prop_error_msgno(PR_E_OBJECT), 33084);
    EXPECT_EQ(sm_prop_error_msgno(PR_E_MALLOC), 32769);
    EXPECT_EQ(sm_prop_error_msgno(PR_E_ARGS), 33082);
    EXPECT_EQ(sm_prop_error_msgno(PR_E_NO_SORT_FUNC), 33149);
    // An unknown code falls back to the number that PR_E_ARGS has.
    EXPECT_EQ(sm_prop_error_msgno(-55), 33082);
}

// The count depends on both object and property: 52 gives 1 on this one-element widget and 32767
// on the screen. Hooks can override it, the database hook ahead of the items hook.
TEST_F(RequestTest, ItemCounts)
{
    WIDGET_REC *w = builder->widget(2, 2, 5, "x");
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, id_of(w), 52), 1);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, 52), 32767);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, 182), 12);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, 368), 2147483647);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, 10300), 1);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, P_INT), 1);
    sm_prop_set_items_hook([](int prop_id) { return prop_id == P_INT ? 4 : 0; });
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, P_INT), 4);
    /* Elements 1..4 all answer: four in use. */
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, sid, 0, P_INT), 4);
    /* The database hook's answer of 0 or more comes first. */
    dbi_hook_set([](int kind, int, void *data) {
        auto *q = static_cast<PROP_HOOK_QUERY *>(data);
        // The kind is tested before the query is read, so data is followed as a query just for the
        // request that this test expects. The -1 passes the question on: to the items hook or to
        // the property's own count.
        return kind == DBHOOK_MAX_ITEMS && q->prop_id == P_INT ? 9 : -1;
    });
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, P_INT), 9);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_API, sid, 182), 12) << "the hook's -1 leaves the count to the property";
    // The hook is global and would answer in later tests if it stayed.
    settings_reset(); /* empties the database hook */
}

} // namespace
