/*
 * java_forward_test.cpp - the static natives of CFunctions, TMFunctions and
 * DMFunctions (the generated tables against the Java classes, calls from
 * Java into QPL and the managers, null strings both ways), and the monitor
 * the engine thread holds while it runs.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "dmstate.h"
#include "javabridge.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/executive/filebox.h"
#include "korv/foundation.h"
#include "korv/foundation/settings.h"
#include "korv/com.h"
#include "korv/java.h"
#include "korv/java/comcells.h"
#include "korv/messages.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/qplscreen.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmexport.h"
#include "screen_builder.h"
#include "qpl_cells.h"

namespace {

// Calls the static native methods through the VM and checks that they answer as the C functions
// behind them do. The fixture fills the database manager's hook and cell and then starts the
// bridge. The tests look up a method by name and signature, call it, and turn the resulting string
// into a std::string for comparison. Cells and settings changed on the way are shared by the
// process, so tests put them back or reset them first. The last test checks who holds the engine's
// monitor.
class JavaForward : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0); }
    void SetUp() override
    {
        /* The database manager's hook, as its start-up installs it, and its
         * cell to the bridge, as the engine's start-up fills it. */
        dbi_hook_set(dm_statement_hook);
        // Filled before sm_java_init, because the bridge has to find the function there when it
        // starts; without it the natives of DMFunctions would have nobody to register them.
        dm_cells().jni_register = dm_jni_register;
        ASSERT_EQ(sm_java_init(), 0);
        env = java_state().env;
    }
    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. After a
    // failure the caller goes on with a null class.
    jclass find(const char *name)
    {
        jclass c = env->FindClass(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Writes a null reference as "<null>", so the tests can tell it from an empty string. The
    // converted text is copied and then freed with sm_ffree.
    std::string text_of(jobject string)
    {
        if (!string)
            return "<null>";
        char *text = java_string_to_text(env, static_cast<jstring>(string));
        std::string result = text ? text : "";
        sm_ffree(text);
        return result;
    }
    // Gives a local reference, which stays valid until the test's native frame ends or it is
    // deleted.
    jstring js(const char *text) { return java_text_to_string(env, text); }
    JNIEnv *env = nullptr;
};

// Holds the table of each class against what the Java class declares. Each declared method must be
// either registered or named in the table's list of absent ones, with nothing left over on either
// side.
TEST_F(JavaForward, EveryClassDeclaresWhatItsTableRegisters)
{
    jclass check = find("com/korvimund/test/NativeCheck");
    jmethodID natives = env->GetStaticMethodID(check, "natives", "(Ljava/lang/Class;)[Ljava/lang/String;");
    ASSERT_NE(natives, nullptr);
    // The number of native methods in each class. Adding or removing one in Java means changing
    // the number here as well as the table.
    struct Case {
        const char *name;
        int declared;
    } cases[] = {{"CFunctions", 291}, {"TMFunctions", 49}, {"DMFunctions", 18}};
    for (const Case &c : cases) {
        std::string path = std::string("com/korvimund/jni/") + c.name;
        auto list = static_cast<jobjectArray>(env->CallStaticObjectMethod(check, natives, find(path.c_str())));
        ASSERT_NE(list, nullptr) << c.name;
        std::set<std::string> in_java;
        for (jsize i = 0; i < env->GetArrayLength(list); ++i)
            in_java.insert(text_of(env->GetObjectArrayElement(list, i)));
        // A set drops duplicates, so this size also shows that the Java side lists no method
        // twice.
        EXPECT_EQ(static_cast<int>(in_java.size()), c.declared) << c.name;

        JavaNativeTable table = java_native_table(c.name);
        ASSERT_NE(table.methods, nullptr) << c.name;
        std::set<std::string> accounted;
        // Joins name and signature with a blank, the same form the Java check returns, so that
        // overloads stay apart.
        for (int i = 0; i < table.count; ++i)
            accounted.insert(std::string(table.methods[i].name) + " " + table.methods[i].signature);
        int absent = 0;
        // The absent list ends with a null pointer and holds bare names. The part of the Java
        // entry before the blank is compared, so one absent name accounts for all overloads of
        // that name.
        for (const char *const *a = table.absent; *a; ++a, ++absent)
            for (const std::string &m : in_java)
                if (m.substr(0, m.find(' ')) == *a)
                    accounted.insert(m);
        // Catches what the sets hide. A name that is both registered and listed as absent melts
        // into one entry of the set, but raises this sum: for DMFunctions, 18 registered and 1
        // absent would give 19.
        EXPECT_EQ(table.count + absent, c.declared) << c.name;
        EXPECT_EQ(accounted, in_java) << c.name;
    }
}

TEST_F(JavaForward, JavaCodeRunsQplProceduresOfEveryResultType)
{
    ScreenBuilder builder;
    builder.widget(1, 1, 10, "fld");
    // The module below belongs to a screen, so one is made current before it is set, and cleared
    // at the end of the test.
    model().current_screen = builder.screen();
    qpl_install();
    qpl_model_cells_fill();
    // One procedure for each result type: no prefix gives an integer, then string and double.
    ASSERT_EQ(qpl_screen_module_set("proc add(a, b)\nreturn a + b\n"
                                    "string proc shout(t)\nreturn t ## \"!\"\n"
                                    "double proc half(x)\nreturn x / 2\n"),
              0);
    jclass scripts = find("com/korvimund/test/Scripts");
    jmethodID run = env->GetStaticMethodID(scripts, "run", "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_NE(run, nullptr);
    // The three results joined by Java: the integer 5, "hej" with "!" added, and 2.5, which shows
    // that the double procedure's fraction is not lost on the way.
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(scripts, run, js("hej"))), "5|hej!|2.5");
    EXPECT_FALSE(env->ExceptionCheck());
    model().current_screen = nullptr;
}

/* The COM natives reach the COM functions through their cells; on this
 * target OLE never starts, so they answer "not available". */
TEST_F(JavaForward, ComNativesAnswerAsTheComFunctions)
{
    // A reference to the bridge's own cells, so the assignments take effect at once and the reset
    // at the end of the test empties them for later tests.
    JavaComCells &c = java_com_cells();
    c.obj_create = sm_com_obj_create;
    c.result = sm_com_result;
    c.call = sm_com_call;
    c.get_property = sm_com_get_property;
    c.result_msg = sm_com_result_msg;
    jclass cf = find("com/korvimund/jni/CFunctions");
    jmethodID create = env->GetStaticMethodID(cf, "sm_com_obj_create", "(Ljava/lang/String;)I");
    jmethodID result = env->GetStaticMethodID(cf, "sm_com_result", "()I");
    jmethodID call = env->GetStaticMethodID(cf, "sm_com_call", "(Ljava/lang/String;)Ljava/lang/String;");
    jmethodID get = env->GetStaticMethodID(cf, "sm_com_get_property", "(ILjava/lang/String;)Ljava/lang/String;");
    jmethodID msg = env->GetStaticMethodID(cf, "sm_com_result_msg", "()Ljava/lang/String;");
    // GetStaticMethodID gives null for a method the class does not have, and calling through a
    // null id is undefined, so all five are checked first.
    ASSERT_TRUE(create && result && call && get && msg);
    EXPECT_EQ(env->CallStaticIntMethod(cf, create, js("Scripting.Dictionary")), COM_E_NOT_AVAILABLE);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(env->CallStaticIntMethod(cf, result), -1);
    // Functions that return a text answer null here, not an empty string, and raise no Java
    // exception.
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(cf, call, js("sm_com_call(1, 'Add')"))), "<null>");
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(cf, get, 99999, js("Count"))), "<null>");
    EXPECT_FALSE(env->ExceptionCheck());
    // Empties all the cells in one go, including the ones this test did not fill.
    c = JavaComCells{};
}

TEST_F(JavaForward, NullStringsPassBothWays)
{
    jclass cf = find("com/korvimund/jni/CFunctions");
    jmethodID onerror = env->GetStaticMethodID(cf, "sm_obj_onerror", "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_NE(onerror, nullptr);
    /* A null name clears the handler (an empty one would set ""), and the
     * function's NULL comes back as null. */
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(cf, onerror, js("on_java_error"))), "<null>");
    // Each call answers the name set before it. The first found none, this one gets
    // "on_java_error" back while clearing it, and the third finds none again.
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(cf, onerror, nullptr)), "on_java_error");
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(cf, onerror, nullptr)), "<null>");
}

TEST_F(JavaForward, JavaSetsTheFileDialogsFileTypes)
{
    jclass cf = find("com/korvimund/jni/CFunctions");
    jmethodID types = env->GetStaticMethodID(cf, "sm_filetypes", "(Ljava/lang/String;Ljava/lang/String;)I");
    ASSERT_NE(types, nullptr);
    // The list is shared by the process, so it is emptied first; otherwise an earlier entry would
    // end up in the comparison.
    filebox_filter_reset();
    EXPECT_EQ(env->CallStaticIntMethod(cf, types, js("Orders (*.csv)"), js("*.csv")), 0);
    EXPECT_FALSE(env->ExceptionCheck()) << "registered: no UnsatisfiedLinkError";
    int length = 0;
    const char *list = filebox_filter_list(&length);
    ASSERT_NE(list, nullptr);
    // The list has zero bytes inside, so both strings are built with an explicit length: 14
    // characters and a zero, 5 characters and a zero, and one more zero to end the list, 22 in
    // all.
    EXPECT_EQ(std::string(list, static_cast<size_t>(length)), std::string("Orders (*.csv)\0*.csv\0\0", 22));
    EXPECT_EQ(env->CallStaticIntMethod(cf, types, nullptr, nullptr), 0);
    EXPECT_EQ(filebox_filter_list(&length), nullptr) << "two nulls clear the list";
}

TEST_F(JavaForward, TheManagersRegisteredTheirClassesWhenAnnounced)
{
    jclass dm = find("com/korvimund/jni/DMFunctions");
    jmethodID engine = env->GetStaticMethodID(dm, "dm_cursor_engine", "(Ljava/lang/String;)Ljava/lang/String;");
    jmethodID is_engine = env->GetStaticMethodID(dm, "dm_is_engine", "(Ljava/lang/String;)I");
    ASSERT_NE(engine, nullptr);
    // The expected value is whatever the C function answers for the same argument, so the test
    // checks the passage through Java and not the manager's own rules.
    const char *c_engine = dm_cursor_engine("no_such_cursor");
    EXPECT_EQ(text_of(env->CallStaticObjectMethod(dm, engine, js("no_such_cursor"))), c_engine ? c_engine : "<null>");
    EXPECT_EQ(env->CallStaticIntMethod(dm, is_engine, js("no_such_engine")), dm_is_engine("no_such_engine"));
    EXPECT_FALSE(env->ExceptionCheck());

    jclass tm = find("com/korvimund/jni/TMFunctions");
    jmethodID name = env->GetStaticMethodID(tm, "sm_tm_event_name", "(I)Ljava/lang/String;");
    ASSERT_NE(name, nullptr);
    for (int code : {1, 2, 5}) {
        // May be null for a code without a name; the Java side must then give null as well.
        const char *c_name = sm_tm_event_name(code);
        EXPECT_EQ(text_of(env->CallStaticObjectMethod(tm, name, code)), c_name ? c_name : "<null>") << code;
    }
    /* The save-backward switch set from Java is the engine's: each call
       answers the setting before it. */
    jmethodID backward = env->GetStaticMethodID(tm, "sm_tm_set_save_backward", "(I)I");
    ASSERT_NE(backward, nullptr);
    // Sets a known 0 and keeps the old setting. Java then sets 1 and is told 0, and the C call
    // that restores the old setting is told 1, which proves that both sides use the same switch.
    int before = sm_tm_set_save_backward(0);
    EXPECT_EQ(env->CallStaticIntMethod(tm, backward, 1), 0);
    EXPECT_EQ(sm_tm_set_save_backward(before), 1);
    jmethodID validity = env->GetStaticMethodID(tm, "sm_tm_continuation_validity", "(I)I");
    ASSERT_NE(validity, nullptr);
    EXPECT_EQ(env->CallStaticIntMethod(tm, validity, 0), sm_tm_continuation_validity(0));
    /* The select-list hooks answer for an unknown cursor as in C. */
    jmethodID from = env->GetStaticMethodID(
        tm, "dm_gen_change_select_from", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I");
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(env->CallStaticIntMethod(tm, from, js("no_such_cursor"), js("orders"), js("o"), 0),
              dm_gen_change_select_from("no_such_cursor", "orders", "o", 0));
    jmethodID relative = env->GetStaticMethodID(tm, "dm_val_relative", "()V");
    ASSERT_NE(relative, nullptr);
    // There is no result to compare, so the test relies on the exception check after it: a native
    // that was not registered would throw UnsatisfiedLinkError.
    env->CallStaticVoidMethod(tm, relative);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JavaForward, AJavaThreadEntersTheEngineOnlyWhileItWaitsForAKey)
{
    jclass probe = find("com/korvimund/test/MonitorProbe");
    jmethodID start = env->GetStaticMethodID(probe, "start", "()Ljava/lang/Thread;");
    jmethodID blocks = env->GetStaticMethodID(probe, "blocks", "(Ljava/lang/Thread;)Z");
    jmethodID finish = env->GetStaticMethodID(probe, "finish", "(Ljava/lang/Thread;)Z");
    // The new thread makes its call into the engine on its own; this thread only watches whether
    // it gets through.
    jobject thread = env->CallStaticObjectMethod(probe, start);
    ASSERT_NE(thread, nullptr);
    /* The engine runs: the thread's call waits at the monitor. */
    EXPECT_TRUE(env->CallStaticBooleanMethod(probe, blocks, thread));
    // Tells the bridge that the engine waits for input, which lets go of the monitor. Without this
    // the other thread could not complete its call and finish would not answer true.
    java_input_wait(1);
    EXPECT_TRUE(env->CallStaticBooleanMethod(probe, finish, thread));
    // Ends the wait, so the engine thread holds the monitor again as it did before the test.
    java_input_wait(0);
    EXPECT_FALSE(env->ExceptionCheck());
}

} // namespace
