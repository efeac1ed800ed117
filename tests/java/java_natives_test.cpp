/*
 * java_natives_test.cpp - the native methods of the wrapper classes, called
 * from Java through the VM as Java code calls them.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "javabridge.h"
#include "korv/foundation.h"
#include "korv/foundation/hookcells.h"
#include "korv/java.h"
#include "korv/messages.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "screen_builder.h"
#include "props_cells.h"

namespace {

// Calls the instance methods of the Java wrapper objects the way Java code would, starting from
// the wrapper of the application. From there a test asks for the wrapper of a widget by its object
// id, then sets and reads the field through it, so that a call passes through the VM, the native
// method and the property system. The property system must therefore be installed before the first
// test runs. The helper here joins wrapped messages into one line for searching.
std::string one_line(std::string text)
{
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Prepares the messages and the property system once for the suite, then looks up the env and the
// application wrapper anew for each test.
class JavaNatives : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
        /* Object ids reach the model's field calls through the property system. */
        props_install();
        props_model_cells_fill();
    }
    void SetUp() override
    {
        ASSERT_EQ(sm_java_init(), 0);
        env = java_state().env;
        // The application has a fixed id, so its wrapper can be fetched without making an object
        // first.
        app = java_wrapper_get(PR_APPLICATION);
        ASSERT_NE(app, nullptr);
    }
    // Looks the method up in the object's actual class, so it works for wrappers that Java hands
    // out as interfaces. The class reference can be dropped at once, since the method id stays
    // valid as long as the class is loaded.
    jmethodID method(jobject object, const char *name, const char *signature)
    {
        jclass cls = env->GetObjectClass(object);
        jmethodID id = env->GetMethodID(cls, name, signature);
        env->DeleteLocalRef(cls);
        EXPECT_NE(id, nullptr) << name << signature;
        return id;
    }
    std::string text_of(jobject string)
    {
        if (!string)
            return "<null>";
        char *text = java_string_to_text(env, static_cast<jstring>(string));
        // Has no fallback for a null text: a string that is not null is expected to convert.
        std::string result = text;
        sm_ffree(text);
        return result;
    }
    JNIEnv *env = nullptr;
    jobject app = nullptr;
};

TEST_F(JavaNatives, JavaCodeReachesAWidgetAndItsOccurrences)
{
    ScreenBuilder builder;
    WIDGET_REC *w = builder.widget(2, 1, 10, "city", 3);
    // The id is how Java names the widget; getWidget below has to lead back to this record.
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    jobject field = env->CallObjectMethod(app, method(app, "getWidget", "(I)Lcom/korvimund/jni/WidgetInterface;"), id);
    ASSERT_NE(field, nullptr);
    // Two JNI references to one object can differ in value, so identity is tested with
    // IsSameObject and not by comparing pointers.
    EXPECT_TRUE(env->IsSameObject(field, java_wrapper_get(id)));

    jmethodID putfield = method(field, "putfield", "(ILjava/lang/String;)I");
    jmethodID getfield = method(field, "getfield", "(I)Ljava/lang/String;");
    EXPECT_EQ(env->CallIntMethod(field, putfield, 2, java_text_to_string(env, "Lund")), 0);
    EXPECT_EQ(text_of(env->CallObjectMethod(field, getfield, 2)), "Lund");
    /* An occurrence that does not resolve gives an empty string, not null. */
    EXPECT_EQ(text_of(env->CallObjectMethod(field, getfield, 99)), "");
    // Writes 42 as an integer to occurrence 1 and reads it back as one, separately from the text
    // put in occurrence 2.
    EXPECT_EQ(env->CallIntMethod(field, method(field, "itofield", "(II)I"), 1, 42), 0);
    EXPECT_EQ(env->CallIntMethod(field, method(field, "intval", "(I)I"), 1), 42);
    EXPECT_FALSE(env->CallBooleanMethod(field, method(field, "is_null", "(I)Z"), 1));
    EXPECT_FALSE(env->ExceptionCheck());
}

// Wrappers are kept and handed out again, so Java code may compare them by identity.
TEST_F(JavaNatives, TheApplicationAndTheFunctionObjectsAreMadeOnce)
{
    jobject first = env->CallObjectMethod(app, method(app, "getApplication", "()Lcom/korvimund/jni/ApplicationInterface;"));
    jobject second = env->CallObjectMethod(app, method(app, "getApplication", "()Lcom/korvimund/jni/ApplicationInterface;"));
    EXPECT_TRUE(env->IsSameObject(first, app));
    EXPECT_TRUE(env->IsSameObject(second, app));
    for (const char *getter : {"getWSFunctions", "getTPFunctions", "getComFunctions", "getWLEServerFunctions"}) {
        // Skips the three letters "get" to form the type: "getWSFunctions" gives the return type
        // "WSFunctionsInterface".
        std::string sig = std::string("()Lcom/korvimund/jni/") + (getter + 3) + "Interface;";
        jmethodID get = method(app, getter, sig.c_str());
        jobject a = env->CallObjectMethod(app, get);
        jobject b = env->CallObjectMethod(app, get);
        ASSERT_NE(a, nullptr) << getter;
        EXPECT_TRUE(env->IsSameObject(a, b)) << getter;
    }
}

TEST_F(JavaNatives, AnIdOfNoObjectGivesNullAndSaysSo)
{
    testing::internal::CaptureStderr();
    // An id that belongs to no object gives null and a message on stderr that names the id.
    jobject none = env->CallObjectMethod(app, method(app, "getWidget", "(I)Lcom/korvimund/jni/WidgetInterface;"), 987654);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(one_line(testing::internal::GetCapturedStderr()).find("No object has the id 987654."), std::string::npos);
}

TEST_F(JavaNatives, StringArgumentsAndResultsKeepTheirBytes)
{
    ScreenBuilder builder;
    WIDGET_REC *w = builder.widget(2, 1, 10, "name");
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    jobject field = java_wrapper_get(id);
    ASSERT_NE(field, nullptr);
    // Built from UTF-16 units, so the test does not depend on the encoding of the source file. The
    // second unit is outside ASCII.
    jchar units[] = {u'J', 0x00F6, u'r', u'g'};
    jstring jorg = env->NewString(units, 4);
    EXPECT_EQ(env->CallIntMethod(field, method(field, "putfield", "(ILjava/lang/String;)I"), 1, jorg), 0);
    auto back = static_cast<jstring>(env->CallObjectMethod(field, method(field, "getfield", "(I)Ljava/lang/String;"), 1));
    ASSERT_NE(back, nullptr);
    // Still four characters. Had 0xF6 gone through as UTF-8 and been read back byte by byte, it
    // would have become two, and the length 5.
    ASSERT_EQ(env->GetStringLength(back), 4);
    const jchar *got = env->GetStringChars(back, nullptr);
    EXPECT_EQ(got[1], 0x00F6);
    // Characters fetched with GetStringChars must be given back to the VM.
    env->ReleaseStringChars(back, got);
}

TEST(JavaNativesStart, AnAnnouncementRefusedStopsTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here a positive answer, 1 to request 130, makes the start fail: sm_java_init answers -1 and
    // no env remains. The hook has to be set before the start, in a child process where the bridge
    // is not yet running.
    EXPECT_EXIT(
        {
            hook_cells().middleware_hook = [](int request, void *) { return request == 130 ? 1 : 0; };
            int started = sm_java_init();
            std::exit(started == -1 && java_state().env == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
