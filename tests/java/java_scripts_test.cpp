/*
 * java_scripts_test.cpp - Java objects and beans for scripts: created and
 * called through the external-object interface from C and from QPL, with
 * arguments written back, results cut, errors reported, and beans reached
 * through a fake naming service.
 */
#include <string>

#include <gtest/gtest.h>

#include "javabridge.h"
#include "javascripts.h"
#include "korv/extobj.h"
#include "korv/foundation.h"
#include "korv/java.h"
#include "korv/java/events.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/extobj.h"
#include "korv/model/modelstate.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/objops.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/qplscreen.h"
#include "screen_builder.h"
#include "props_cells.h"
#include "qpl_cells.h"

namespace {
// Dotted class name that make() quotes into its creation text. The VM must find this class on its
// class path, or each test that calls make() fails.
constexpr const char *TARGET = "com.korvimund.test.ScriptTarget";
enum { PR_PROVIDER_URL = 531 };

// Shown messages can be folded over several lines, so a phrase such as "A parenthesis is missing"
// may be split by a newline. Turning newlines into spaces lets find() match the phrase wherever it
// was folded.
std::string one_line(std::string text)
{
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

class JavaScripts : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
        props_install();
        props_model_cells_fill();
    }
    /* The Java system's own call, as sm_obj_call hands it a text. */
    static char *java_call(const std::string &text)
    {
        // Goes straight to the Java system's table entry, so the text must already be the bare
        // parenthesised form and the component system chosen at the moment plays no part.
        return object_system_table(COMPONENT_JAVA)->call(text.c_str());
    }
    // The order matters: the bridge must be up before its env is read, and the widgets must exist
    // before the screen becomes current. Choosing COMPONENT_JAVA last sends sm_obj_create and its
    // companions to Java, also after a test that switched to beans.
    void SetUp() override
    {
        ASSERT_EQ(sm_java_init(), 0);
        env = java_state().env;
        builder.widget(1, 1, 20, "buf");
        // Four elements, of which the QPL test fills only three; its doubleAll call is expected to
        // answer 3.
        builder.widget(2, 1, 8, "nums", 4);
        model().current_screen = builder.screen();
        qpl_install();
        qpl_model_cells_fill();
        obj_builtins_install();
        ASSERT_EQ(component_system_choose(COMPONENT_JAVA), 0);
    }
    // The screen belongs to builder, which is destroyed with the fixture after this runs. Clearing
    // the pointer here keeps the model from holding a dead screen.
    void TearDown() override { model().current_screen = nullptr; }
    static std::string text(const char *t) { return t ? t : "<null>"; }
    std::string call(const std::string &spec) { return text(sm_obj_call(spec.c_str())); }
    // args carries its own leading comma: ", \"Ada\"" gives ("com.korvimund.test.ScriptTarget",
    // "Ada"), and the default gives the class name alone. The result is the new object's id, or -1
    // when creation fails.
    int make(const char *args = "")
    {
        std::string spec = std::string("(\"") + TARGET + "\"" + args + ")";
        return sm_obj_create(spec.c_str());
    }
    /* What an operation shows, on one line. */
    template <class F> std::string shown(F f)
    {
        // GoogleTest allows one stderr capture at a time, so f must not call shown() itself.
        // Failed expectations inside f still appear, because they are printed to stdout.
        testing::internal::CaptureStderr();
        f();
        return one_line(testing::internal::GetCapturedStderr());
    }
    JNIEnv *env = nullptr;
    ScreenBuilder builder;
};

TEST_F(JavaScripts, ObjectsAreMadeWithOrWithoutParentheses)
{
    // The text may start with the function's own name and leave out parentheses and quotes.
    EXPECT_GT(sm_obj_create("sm_obj_create com.korvimund.test.ScriptTarget"), 0);
    int ada = make(", \"Ada\"");
    ASSERT_GT(ada, 0);
    EXPECT_EQ(call("(" + std::to_string(ada) + ", \"greet\", \"Bob\")"), "Hello Bob from Ada");
    int rc = 0;
    // The parenthesis is opened but never closed. Leaving it out altogether is accepted, as the
    // first call shows, but half a pair is an error.
    std::string said = shown([&] { rc = sm_obj_create("(\"com.korvimund.test.ScriptTarget\", \"Ada\""); });
    EXPECT_EQ(rc, -1);
    EXPECT_NE(said.find("A parenthesis is missing"), std::string::npos) << said;
}

TEST_F(JavaScripts, ResultsBecomeTextsOrNewObjects)
{
    int ada = make(", \"Ada\"");
    std::string id = std::to_string(ada);
    EXPECT_EQ(call("(" + id + ", \"add\", 2, 3)"), "5");
    EXPECT_EQ(call("(" + id + ", \"both\", \"yes\", 1)"), "true");
    EXPECT_EQ(call("(" + id + ", \"both\", \"true\", 0)"), "false");
    /* A String result keeps its first 255 characters. */
    std::string abs;
    // Builds 400 characters. The expected answer is the first 255: 127 whole pairs and a single
    // "a".
    for (int i = 0; i < 200; ++i)
        abs += "ab";
    EXPECT_EQ(call("(" + id + ", \"repeat\", \"ab\", 200)"), abs.substr(0, 255));
    // An object result is registered as a new object and its id comes back as digits, which can be
    // put straight into the next call text.
    std::string twin = call("(" + id + ", \"twin\")");
    ASSERT_GT(std::stoi(twin), 0);
    EXPECT_NE(twin, id);
    EXPECT_EQ(call("(" + twin + ", \"getName\")"), "Ada's twin");
    // The answer is an empty text, not null, which text() would show as "<null>". The property
    // calls after it reach the same value as setName and getName.
    EXPECT_EQ(call("(" + id + ", \"setName\", \"Eve\")"), "");
    EXPECT_EQ(text(sm_obj_get_property(ada, "name")), "Eve");
    EXPECT_EQ(sm_obj_set_property(ada, "name", "Cy"), 0);
    EXPECT_EQ(call("(" + id + ", \"getName\")"), "Cy");
}

TEST_F(JavaScripts, QplWritesBackReferencesAndArrays)
{
    /* The call texts name the fields, which the calls write back. */
    ASSERT_EQ(qpl_screen_module_set("proc make()\n"
                                    "buf = \"Ada\"\n"
                                    "vars id = sm_obj_create(\"(com.korvimund.test.ScriptTarget, buf)\")\n"
                                    "return id\n"
                                    "string proc run(id)\n"
                                    "vars greeting = sm_obj_call(\"(\" ## id ## \", greet, buf)\")\n"
                                    "buf = \"Hi\"\n"
                                    "nums[1] = 1\nnums[2] = 20\nnums[3] = 300\n"
                                    "vars n = sm_obj_call(\"(\" ## id ## \", doubleAll, nums)\")\n"
                                    "call sm_obj_call(\"(\" ## id ## \", exclaim, buf)\")\n"
                                    "return greeting ## \"|\" ## n ## \"|\" ## buf ## \"|\" ## nums[1] ## \",\" ## nums[2] ## \",\" ## nums[3]\n"),
              0);
    // make runs while buf holds "Ada", so the object takes its name from the field and not from
    // the word buf.
    int id = sm_qplcall("make");
    ASSERT_GT(id, 0);
    // Trace: greet reads buf while it is still "Ada"; then buf becomes "Hi" and exclaim writes
    // back "Hi!"; doubleAll turns 1, 20, 300 into 2, 40, 600 in the field itself. The returned
    // text belongs to the caller, hence sm_ffree.
    char *out = sm_sqplcall(("run " + std::to_string(id)).c_str());
    EXPECT_EQ(text(out), "Hello Ada from Ada|3|Hi!|2,40,600");
    sm_ffree(out);
}

TEST_F(JavaScripts, AWordWrappedFieldTravelsAsItsWholeText)
{
    enum { WRAP_FLAG = 0x40 };
    model_wrap_install();
    WIDGET_REC *memo = builder.widget(10, 1, 12, "memo", 3);
    // Each of the three elements needs the flag before ww_fields_attach looks at the screen.
    for (int k = 0; k < 3; ++k)
        memo->elements[k].flags[1] |= WRAP_FLAG;
    ww_fields_attach(builder.screen());
    // 23 characters, too long for one 12-column line, so the text has to be joined from several
    // elements on its way to Java.
    const std::string text = "one two three four five";
    ASSERT_GT(sm_n_pwrap("memo", text.c_str()), 0);
    int ada = make(", \"Ada\"");
    std::string id = std::to_string(ada);
    // memo stands without quotes, so it names the field and its contents are passed.
    EXPECT_EQ(call("(" + id + ", \"greet\", memo)"), "Hello " + text + " from Ada");
    /* Written back as one text over the lines. */
    EXPECT_EQ(call("(" + id + ", \"exclaim\", memo)"), "");
    char back[128] = {};
    // The length comes from the return value; zero or a negative answer gives an empty string,
    // which fails the comparison instead of reading back[] with a bad size.
    int n = sm_n_gwrap(back, "memo", sizeof back);
    EXPECT_EQ(std::string(back, n > 0 ? static_cast<size_t>(n) : 0), text + "!");
}

TEST_F(JavaScripts, TheHelperClassIsLookedUpOnceAndLetGoAtTheEnd)
{
    ASSERT_GT(make(), 0);
    // Slot 0 is filled by the first object made. The second creation must leave the same reference
    // there, while slot 1 stays null until a bean is made.
    jclass first = java_state().uci[0].cls;
    ASSERT_NE(first, nullptr);
    ASSERT_GT(make(", \"Bo\""), 0);
    EXPECT_EQ(java_state().uci[0].cls, first);
    EXPECT_EQ(java_state().uci[1].cls, nullptr) << "no bean was made";
    /* Ending the bridge lets the class go with its VM. */
    sm_java_end();
    EXPECT_EQ(java_state().uci[0].cls, nullptr);
}

TEST_F(JavaScripts, QplStartsTheBridgeAndSpellsWithAJavaObject)
{
    java_builtins_install();
    // Starts from the bean system on purpose: the script itself switches to 8, and the last check
    // shows that this assignment reached the engine.
    ASSERT_EQ(component_system_choose(COMPONENT_BEAN), 0);
    ASSERT_EQ(qpl_screen_module_set("string proc hello(who)\n"
                                    "if sm_java_init() != 0\n    return \"none\"\n"
                                    "@app()->current_component_system = 8\n"
                                    "vars id = sm_obj_create(\"(java.lang.StringBuilder, who)\")\n"
                                    "return sm_obj_call(\"(\" ## id ## \", reverse)\")\n"),
              0);
    // reverse() returns a StringBuilder, not a String, yet the answer is its text "adA" and not
    // the id of a new object.
    char *out = sm_sqplcall("hello(\"Ada\")");
    EXPECT_EQ(text(out), "adA");
    sm_ffree(out);
    EXPECT_EQ(component_system_current(), COMPONENT_JAVA);
}

TEST_F(JavaScripts, ErrorsSayWhatWentWrong)
{
    int ada = make(", \"Ada\"");
    std::string id = std::to_string(ada);
    WIDGET_REC *w = model().current_screen->fields[0]->widget;
    // A valid id, but of an engine widget and not of a Java object. It must be refused with -10,
    // unlike an id nobody holds, which gives -3.
    int widget = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    struct Case {
        std::string text;
        int code;
        const char *says;
    } cases[] = {
        {"(987654, \"greet\")", -3, "Bad object id"},
        {"(" + std::to_string(widget) + ", \"greet\")", -10, "does not apply"},
        {"(" + id + " \"greet\")", -109, "comma"},
        {"(" + id + ", \"9greet\")", -109, "A name is expected"},
        {"(" + id + ", \"greet\", \"x\") more", -1, "Unexpected text"},
        {"(" + id + ", \"noSuchMethod\")", -1, "Details: com.korvimund.test.ScriptTarget.noSuchMethod with 0 arguments"},
    };
    // Each text must answer null, leave its code in java_error_last() and show its message. A
    // missing comma and a bad method name share -109, so only the message tells them apart.
    for (const Case &c : cases) {
        std::string said = shown([&] { EXPECT_EQ(java_call(c.text), nullptr) << c.text; });
        EXPECT_EQ(java_error_last(), c.code) << c.text;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.text << ": " << said;
    }
    /* A thrown exception: the engine's message, the details, the exception. */
    std::string said = shown([&] { EXPECT_EQ(sm_obj_call(("(" + id + ", \"fail\")").c_str()), nullptr); });
    EXPECT_NE(said.find("java.lang.IllegalStateException: the target failed"), std::string::npos) << said;
    // The creation text has dots, but the message shows the name with slashes, the form in which
    // JNI looks classes up.
    said = shown([&] { EXPECT_EQ(sm_obj_create("(\"com.korvimund.test.NoSuchClass\")"), -1); });
    EXPECT_NE(said.find("com/korvimund/test/NoSuchClass"), std::string::npos) << said;
}

TEST_F(JavaScripts, DetailsAreAddedUnlessTheMessageMarksTheStatement)
{
    int number = 33240; /* JV_EXCEPTION */
    std::string plain = shown([&] { java_error_set(-1, number, "what failed"); });
    EXPECT_NE(plain.find("Details: what failed"), std::string::npos) << plain;
    // Replaces the message text with one that contains "===>". The same java_error_set call then
    // shows that text and leaves out the "Details:" part it added before.
    ASSERT_EQ(sm_msg_set(number, "call x(1) ===> here"), 0);
    std::string marked = shown([&] { java_error_set(-1, number, "what failed"); });
    EXPECT_NE(marked.find("===> here"), std::string::npos) << marked;
    EXPECT_EQ(marked.find("Details:"), std::string::npos) << marked;
}

TEST_F(JavaScripts, ARemovedObjectIsGone)
{
    int ada = make();
    ASSERT_GT(ada, 0);
    EXPECT_EQ(sm_obj_delete_id(ada), 0);
    // The deleted id gives the same -3 as an id that was never handed out.
    shown([&] { EXPECT_EQ(java_call("(" + std::to_string(ada) + ", \"greet\", \"x\")"), nullptr); });
    EXPECT_EQ(java_error_last(), -3);
}

TEST_F(JavaScripts, BeansComeFromTheNamingServiceAtTheProviderUrl)
{
    jclass factory = env->FindClass("com/korvimund/test/FakeContextFactory");
    ASSERT_NE(factory, nullptr);
    // The fake factory must be in place, and the provider URL set, before the bean is created,
    // because creation does the lookup that records the URL in lastProviderUrl.
    env->CallStaticVoidMethod(factory, env->GetStaticMethodID(factory, "install", "()V"));
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_PROVIDER_URL, "iiop://ledger.example:900"), 0);
    ASSERT_EQ(component_system_choose(COMPONENT_BEAN), 0);
    int bean = sm_obj_create("(\"ejb/Ledger\")");
    ASSERT_GT(bean, 0);
    jfieldID url = env->GetStaticFieldID(factory, "lastProviderUrl", "Ljava/lang/String;");
    char *seen = java_string_to_text(env, static_cast<jstring>(env->GetStaticObjectField(factory, url)));
    EXPECT_EQ(text(seen), "iiop://ledger.example:900");
    sm_ffree(seen);

    EXPECT_EQ(text(sm_obj_get_property(bean, "Title")), "untitled");
    EXPECT_EQ(sm_obj_set_property(bean, "Title", "Spring"), 0);
    EXPECT_EQ(text(sm_obj_get_property(bean, "Title")), "Spring");
    /* The value comes before the index. */
    EXPECT_EQ(sm_obj_set_property(bean, "Line[2]", "paid"), 0);
    EXPECT_EQ(text(sm_obj_get_property(bean, "Line[2]")), "paid");
    // An index without its closing bracket is refused with -7, and no value is returned.
    shown([&] { EXPECT_EQ(sm_obj_get_property(bean, "Line[2"), nullptr); });
    EXPECT_EQ(java_error_last(), -7);

    jclass ledger = env->FindClass("com/korvimund/test/FakeContextFactory$Ledger");
    jfieldID removed = env->GetStaticFieldID(ledger, "removed", "I");
    // The counter is static and may already have counted other beans, so the test compares with
    // its value before the deletion. Deleting the id must also remove the bean, exactly once.
    int before = env->GetStaticIntField(ledger, removed);
    EXPECT_EQ(sm_obj_delete_id(bean), 0);
    EXPECT_EQ(env->GetStaticIntField(ledger, removed), before + 1);

    shown([&] { EXPECT_LT(sm_obj_create("(\"ejb/NoSuchBean\")"), 0); });
}

} // namespace
