/*
 * The COM functions of the C interface and QPL on the portable side: the
 * create and call texts read into what the COM service is asked, member
 * path segments and their argument values, the COM status and how a
 * failure is reported, and the "not available" answers without OLE.
 */
#include <string>
#include <vector>

#include "com_fixture.h"
#include "compath.h"
#include "korv/com.h"
#include "korv/install.h"
#include "korv/qpl/fnbridge.h"

namespace {
/* What a fake COM service was asked, one row per operation. */
struct Asked {
    int operation;
    std::string name, args, value;
    int objid;
};
// Shared by the tests of this file: fake_service appends to it, and SetUp or a loop clears it
// before the next text, so its size is the number of operations one call led to.
std::vector<Asked> asked;
// A writable array, not a literal, because the service hands it back through call->value, which is
// a plain char pointer.
char answer[] = "answered";

// Records the request first and fills in the answer afterwards, so a row shows what the engine
// passed in and not what the service gave back.
int fake_service(int operation, COM_CALL *call)
{
    // Requests for an error text leave no row, so fetching a status message does not disturb the
    // counts the tests check. Null texts are stored as "", since a std::string cannot be built
    // from a null pointer.
    if (operation != COM_OP_ERROR_TEXT)
        asked.push_back({operation, call->name ? call->name : "", call->args ? call->args : "",
                     call->value ? call->value : "", call->objid});
    // The row already holds the objid the engine sent. A create therefore shows COM_E_CREATE in
    // asked while the caller receives 77.
    if (operation == COM_OP_CREATE_NAME || operation == COM_OP_CREATE_CLSID)
        call->objid = 77;
    if (operation == COM_OP_CALL || operation == COM_OP_GET)
        call->value = answer;
    // For this operation objid carries the status code and value points at a buffer of the
    // caller's, which is written in place, unlike the pointer swap done for a call or get.
    if (operation == COM_OP_ERROR_TEXT)
        std::snprintf(call->value, COM_ERROR_TEXT_SIZE, "text of %d", call->objid);
    return 0;
}

class ComScript : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        asked.clear();
    }
    void TearDown() override
    {
        // The service is taken out before the base class resets the engine, so those resets run
        // without the fake.
        com_service_set(nullptr);
        ComTest::TearDown();
    }
};

TEST_F(ComScript, WithoutComEveryFunctionAnswersNotAvailable)
{
    com_service_set(nullptr);
    EXPECT_EQ(sm_com_obj_create("Scripting.Dictionary"), COM_E_NOT_AVAILABLE);
    // The create returns COM_E_NOT_AVAILABLE but the recorded status is -1; the two values differ
    // and callers may test either.
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_c_com_obj_create("EE09B103-97E0-11CF-978F-00A02463E06F"), COM_E_NOT_AVAILABLE);
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_com_call("sm_com_call(1, 'Add', 1)"), nullptr);
    EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
    EXPECT_EQ(sm_com_set_handler(1, "Click", "h"), -1);
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_ax_call_method(1, "Go()"), nullptr);
    EXPECT_EQ(sm_ax_result(), -1);
    /* An id that names nothing is refused before COM is asked. */
    EXPECT_EQ(sm_com_get_property(12345, "Count"), nullptr);
    EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
    EXPECT_EQ(sm_com_set_property(12345, "Count", "1"), -1);
    EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
    EXPECT_EQ(sm_com_load_picture("logo.bmp", 0, 0), COM_E_NOT_AVAILABLE);
    EXPECT_EQ(sm_com_result(), -1);
}

TEST_F(ComScript, CreateTextsGiveTheClassNameOrTheirError)
{
    com_service_set(fake_service);
    struct Case {
        const char *text;
        int result;
        const char *name; /* asked for, null: not asked */
    };
    // Text without an opening parenthesis or quote is taken whole as the class name. An argument
    // that is missing or unreadable gives COM_E_NOT_AVAILABLE, while text left over after a
    // readable one gives -1.
    const Case cases[] = {
        {"sm_com_obj_create(\"Scripting.Dictionary\")", 77, "Scripting.Dictionary"},
        {"  sm_com_obj_create  ( 'A.B' )  ", 77, "A.B"},
        {"(\"x\")", 77, "x"},
        {"Scripting.FileSystemObject", 77, "Scripting.FileSystemObject"},
        {"\"quoted\"", 77, "quoted"},
        {"()", COM_E_NOT_AVAILABLE, nullptr},          /* missing argument */
        {"(Bare.Word)", COM_E_NOT_AVAILABLE, nullptr}, /* no value can be read inside parentheses */
        {"(\"a\" \"b\")", -1, nullptr},                 /* a comma is missing */
        {"(\"a\") tail", -1, nullptr},                  /* excess */
        {"\"a\" tail", -1, nullptr},
    };
    for (const Case &c : cases) {
        asked.clear();
        EXPECT_EQ(sm_com_obj_create(c.text), c.result) << c.text;
        if (c.name) {
            ASSERT_EQ(asked.size(), 1u) << c.text;
            EXPECT_EQ(asked[0].operation, COM_OP_CREATE_NAME);
            EXPECT_EQ(asked[0].name, c.name);
            // This is the value the engine put in objid before asking; the fake overwrote it with
            // 77 only after recording the row.
            EXPECT_EQ(asked[0].objid, COM_E_CREATE);
        } else {
            EXPECT_TRUE(asked.empty()) << c.text;
        }
    }
    // A bare name of 300 characters is turned down before the service is asked, with the same
    // result as a missing argument.
    std::string long_name(300, 'x');
    EXPECT_EQ(sm_com_obj_create(long_name.c_str()), COM_E_NOT_AVAILABLE);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ComScript, CallTextsGiveObjectMethodAndArgumentText)
{
    com_service_set(fake_service);
    struct Case {
        const char *text;
        int objid;
        const char *method, *args;
    };
    // The object is evaluated as an expression, so 1 + 2 addresses object 3. The arguments are
    // handed on unread, from behind the comma after the method up to the end of the text, closing
    // parenthesis included: "(5,'M',)" leaves ")", but with no comma after the method they are "".
    const Case cases[] = {
        {"sm_com_call(3, 'Add', 'k', 2)", 3, "Add", "'k', 2)"},
        {"sm_com_call_method(3, \"Items(1).Name\")", 3, "Items(1).Name", ""},
        {"sm_com_call(1 + 2, 'Keys')", 3, "Keys", ""},
        {"4, 'Run', 1, 2", 4, "Run", "1, 2"},
        {"(5,'M',)", 5, "M", ")"},
    };
    for (const Case &c : cases) {
        asked.clear();
        EXPECT_STREQ(sm_com_call(c.text), answer) << c.text;
        ASSERT_EQ(asked.size(), 1u) << c.text;
        EXPECT_EQ(asked[0].operation, COM_OP_CALL);
        // No object was made under ids 3, 4 or 5, yet with a service installed the call text
        // passes them on as they are.
        EXPECT_EQ(asked[0].objid, c.objid) << c.text;
        EXPECT_EQ(asked[0].name, c.method) << c.text;
        EXPECT_EQ(asked[0].args, c.args) << c.text;
        EXPECT_EQ(sm_com_result(), 0);
    }
}

TEST_F(ComScript, CallTextErrorsNeverReachTheObject)
{
    com_service_set(fake_service);
    const char *texts[] = {
        "sm_com_call()",         /* no object */
        "sm_com_call(0, 'M')",   /* id 0 */
        "sm_com_call(-3, 'M')",  /* negative id */
        "sm_com_call(3 'M')",    /* comma missing after the object */
        "sm_com_call(3, )",      /* no method */
        "sm_com_call(3, '')",    /* empty method */
        "sm_com_call(3, 'M' 1)", /* comma missing after the method */
        "",
    };
    // Each of these texts fails while it is being read, so the service sees no operation and the
    // caller gets null together with COM_E_INVALIDARG.
    for (const char *t : texts) {
        asked.clear();
        EXPECT_EQ(sm_com_call(t), nullptr) << t;
        EXPECT_TRUE(asked.empty()) << t;
        EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG) << t;
    }
}

TEST_F(ComScript, PropertyAndHandlerCallsPassTheirTexts)
{
    com_service_set(fake_service);
    /* A node of the exported space stands for an object. */
    static OBJ_HEADER head{OBJ_COM_OTHER, nullptr, nullptr};
    // Property calls refuse an id that names nothing, so a real one is made. The header is static
    // and so outlives the id that refers to it.
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_COM_OTHER, &head);
    ASSERT_GT(id, 0);
    // The whole member path reaches the service as one name; it is not cut into segments on the
    // way.
    EXPECT_STREQ(sm_com_get_prop(id, "Item(\"a\").Name"), answer);
    EXPECT_EQ(sm_com_set_property(id, "Item(1)", "v"), 0);
    EXPECT_EQ(sm_com_set_handler(id, "Click", "on_click"), 0);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].operation, COM_OP_GET);
    EXPECT_EQ(asked[0].name, "Item(\"a\").Name");
    EXPECT_EQ(asked[1].operation, COM_OP_SET);
    EXPECT_EQ(asked[1].value, "v");
    EXPECT_EQ(asked[2].operation, COM_OP_HANDLER);
    EXPECT_EQ(asked[2].objid, id);
    EXPECT_EQ(asked[2].value, "on_click");
    // Gives the id back while its header is still known, before the fixture's teardown resets the
    // engine.
    sm_prop_objid_release(PROP_SPACE_API, id);
}

/* Segments of member paths. */
struct Segment {
    // 0 when the segment was read, -1 when the name or what follows it is wrong, 1 when the
    // arguments cannot be read.
    int rc = 0;
    std::string name, rest;
    std::vector<uint32_t> types;
    std::vector<std::string> values;
};

// Copies a parsed COM_SEGMENT into plain strings so that a test can compare them after the segment
// is freed. The parser moves p forward, and what p points at afterwards becomes rest.
Segment parse(const char *text, const char *call_args = nullptr)
{
    Segment s;
    COM_SEGMENT seg;
    const char *p = text;
    s.rc = com_segment_parse(&p, call_args, seg);
    s.name = seg.name;
    s.rest = p ? p : "";
    for (const COM_ARG &a : seg.args) {
        // An argument left out has no value to look at, so it gets type 0 here and "-" as its text
        // below.
        s.types.push_back(a.present ? a.value.type : 0);
        std::string v;
        // The types are tested as bits, and a real gets an "r" in front so that 3.0 cannot be
        // mistaken for the integer 3.
        if (!a.present)
            v = "-";
        else if (a.value.type & (QV_STRING | QV_TEXT))
            v = a.value.v.text;
        else if (a.value.type & QV_INT)
            v = std::to_string(a.value.v.integer);
        else if (a.value.type & QV_REAL)
            v = "r" + std::to_string(a.value.v.real);
        s.values.push_back(v);
    }
    // Must come after the loop, which reads argument texts through pointers held in the segment.
    com_segment_free(seg);
    return s;
}

TEST_F(ComTest, SegmentsReadNameArgumentsAndRest)
{
    Segment s = parse("Items(1).Name");
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(s.name, "Items");
    EXPECT_EQ(s.rest, ".Name");
    ASSERT_EQ(s.values.size(), 1u);
    EXPECT_EQ(s.types[0], QV_INT);
    EXPECT_EQ(s.values[0], "1");

    s = parse("Cells[2, 'b']");
    EXPECT_EQ(s.name, "Cells");
    EXPECT_EQ(s.rest, "");
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_EQ(s.values[0], "2");
    EXPECT_EQ(s.values[1], "b");

    // Blanks before the dot are skipped, those after it stay in the rest, so the next segment has
    // to cope with a leading blank.
    s = parse("Font . Name");
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(s.name, "Font");
    EXPECT_EQ(s.rest, ". Name");

    /* The call's own argument text when the name ends the path. */
    s = parse("Add", "'k', 3.0, 40000)");
    // "Add" has no parentheses of its own, so its arguments come from the second text, where the
    // final ")" ends the list.
    ASSERT_EQ(s.values.size(), 3u);
    EXPECT_EQ(s.values[0], "k");
    EXPECT_EQ(s.types[1], QV_REAL); /* 3.0 stays a real */
    EXPECT_EQ(s.types[2], QV_INT);
    EXPECT_EQ(s.values[2], "40000");

    /* An empty argument between commas. */
    s = parse("Open(1, , 3)");
    ASSERT_EQ(s.values.size(), 3u);
    EXPECT_EQ(s.values[1], "-");
}

TEST_F(ComTest, BadSegmentsAreRefused)
{
    // A name may have 32 characters; the 33rd makes the segment fail.
    std::string name32(32, 'n'), name33(33, 'n');
    EXPECT_EQ(parse(name32.c_str()).rc, 0);
    EXPECT_EQ(parse(name33.c_str()).rc, -1);
    EXPECT_EQ(parse("").rc, -1);
    EXPECT_EQ(parse("(1)").rc, -1);
    // After a bare name a blank followed by more text is an error, whereas after a closing
    // parenthesis the same kind of tail is left to the caller.
    EXPECT_EQ(parse("Item 1").rc, -1);
    EXPECT_EQ(parse("Item(1) x").rc, 0); /* the rest is the caller's */
    EXPECT_EQ(parse("Item(1 2)").rc, 1);
    EXPECT_EQ(parse("Item(1 +)").rc, 1);
}

/* An installed control function as the on-error function. */
std::vector<std::string> onerror_lines;
// Installed through a plain function pointer, so it has to keep its lines in a variable outside
// the fixture. SetUp does not clear that variable; each test using it does so itself.
int onerror_record(char *text)
{
    onerror_lines.push_back(text);
    return 0;
}

TEST_F(ComScript, FailuresGoToTheOnErrorFunctionUnlessQuiet)
{
    com_service_set(fake_service);
    char name[] = "com_failed";
    FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(onerror_record), 0, 0, 0, 0};
    int count = 1;
    sm_install(CT_CONTROL, &row, &count);
    onerror_lines.clear();
    sm_com_onerror("com_failed");
    sm_com_status_report(static_cast<int32_t>(0x80020006), "Unknown name.");
    ASSERT_EQ(onerror_lines.size(), 1u);
    // The line is the function's name, the status in decimal, then the status in hex and the
    // message, both in back quotes. 0x80020006 read as a signed 32-bit number is -2147352570.
    EXPECT_EQ(onerror_lines[0], "com_failed -2147352570 `0x80020006` `Unknown name.`");
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(0x80020006));
    EXPECT_STREQ(sm_com_result_msg(), "Unknown name.");

    /* Without a text the service gives it. */
    sm_com_status_set(static_cast<int32_t>(0x80004002));
    ASSERT_EQ(onerror_lines.size(), 2u);
    EXPECT_EQ(onerror_lines[1], "com_failed -2147467262 `0x80004002` `text of -2147467262`");

    sm_com_quiet_set(1);
    // Quiet stops the call of the on-error function but not the recording: the line count stays at
    // 2 while the status changes.
    sm_com_status_set(static_cast<int32_t>(0x80004005));
    EXPECT_EQ(onerror_lines.size(), 2u);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(0x80004005));
    sm_com_quiet_set(0);

    /* Success is recorded, never reported. */
    sm_com_status_set(0);
    EXPECT_EQ(sm_com_result(), 0);
    // Even for status 0 the message is fetched from the service, which is why the text is the
    // fake's.
    EXPECT_STREQ(sm_com_result_msg(), "text of 0");
    EXPECT_EQ(onerror_lines.size(), 2u);

    /* An empty name removes the function. */
    sm_com_onerror("");
    sm_com_status_set(static_cast<int32_t>(0x80004005));
    EXPECT_EQ(onerror_lines.size(), 2u);
}

TEST_F(ComScript, LongMessagesAreCutToTheLine)
{
    com_service_set(fake_service);
    char name[] = "com_failed";
    FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(onerror_record), 0, 0, 0, 0};
    int count = 1;
    sm_install(CT_CONTROL, &row, &count);
    onerror_lines.clear();
    sm_com_onerror("com_failed");
    std::string message(2000, 'm');
    sm_com_status_report(-5, message.c_str());
    ASSERT_EQ(onerror_lines.size(), 1u);
    // The message is shortened, not the finished line, so the closing back quote survives within
    // 511 characters. The recorded message keeps its 2000.
    EXPECT_LE(onerror_lines[0].size(), 511u);
    EXPECT_EQ(onerror_lines[0].back(), '`');
    EXPECT_STREQ(sm_com_result_msg(), message.c_str());
}
} // namespace
