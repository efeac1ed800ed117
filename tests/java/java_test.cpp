/*
 * java_test.cpp - the Java bridge against a real VM and the built kor4.jar:
 * start-up, classes, wrappers, texts, messages, exceptions. Cases that must
 * not share the VM of the others (a failed start, shut-down, attaching to a
 * VM made elsewhere) run in a child process of their own.
 */
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "javabridge.h"
#include "korv/foundation.h"
#include "korv/java.h"
#include "korv/foundation/settings.h"
#include "korv/messages.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/setup.h"
#include "screen_builder.h"

namespace {

// Numbers of the string options for the factory class and the VM library. They take effect only
// when set before the bridge starts.
enum { SO_JAVAFACTORY = 15, SO_JAVALIBRARY = 17 };

// Tests call start() themselves instead of relying on a SetUp, because the cases in a child
// process must set options or create a VM before sm_java_init runs.
class JavaBridge : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // In this style the child runs the test program afresh instead of going on from a fork. A
        // forked copy would hold the parent's VM but only one of its threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    }
    /* Starts the bridge in this process (once; later calls answer 0). */
    void start()
    {
        ASSERT_EQ(sm_java_init(), 0);
        env = java_state().env;
        ASSERT_NE(env, nullptr);
    }
    // cls is itself a Java object of type java.lang.Class, so getName is looked up on that class
    // and then called on cls. The answer is the dotted name. The text is copied before
    // java_text_release takes it back.
    std::string class_name(jobject object)
    {
        jclass cls = env->GetObjectClass(object);
        jclass meta = env->FindClass("java/lang/Class");
        jmethodID get_name = env->GetMethodID(meta, "getName", "()Ljava/lang/String;");
        auto name = static_cast<jstring>(env->CallObjectMethod(cls, get_name));
        char *text = java_string_to_text(env, name);
        std::string result = text ? text : "";
        java_text_release(env, name, text);
        return result;
    }
    JNIEnv *env = nullptr;
};

/* Runs a case in a child process: it passes when the child exits with 0. */
/* Shown messages are folded to the width of the error output. */
std::string one_line(std::string text)
{
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// The parent sees only the exit code, so failures recorded in the child are turned into exit code
// 1. An ASSERT in the body leaves just the body, and the exit below still reports it.
template <class F> void run_alone(F body)
{
    /* The child's failures go where the parent shows them. */
    dup2(2, 1);
    body();
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}
// Takes variable arguments because commas inside braces, as in an initialiser list, would
// otherwise split the body into several macro arguments. The body becomes a lambda that captures
// by reference, and the case passes when the child exits with 0.
#define IN_OWN_PROCESS(...)                                                                                \
    do {                                                                                                   \
        auto body_ = [&] { __VA_ARGS__; };                                                                 \
        EXPECT_EXIT(run_alone(body_), testing::ExitedWithCode(0), "");                                     \
    } while (0)

TEST_F(JavaBridge, StartsTheVmOnceAndASecondInitAnswersZero)
{
    start();
    JavaBridgeState &s = java_state();
    // True because the bridge made the VM itself; a VM that it only joined leaves this false.
    EXPECT_TRUE(s.created);
    ASSERT_NE(s.loader, nullptr);
    ASSERT_NE(s.factory, nullptr);
    // Kept from the first start, so that the second sm_java_init can be shown to leave both the VM
    // and env unchanged.
    JavaVM *vm = s.vm;
    EXPECT_EQ(sm_java_init(), 0);
    EXPECT_EQ(java_state().vm, vm);
    EXPECT_EQ(java_state().env, env);
    /* With SMJAVAFACTORY unset the factory is the class-tag factory, made
     * with the Application wrapper. */
    EXPECT_EQ(class_name(s.factory->factory), "com.korvimund.jni.ClassTagFactory");
    jclass cls = env->GetObjectClass(s.factory->factory);
    // JNI reads a field whatever its Java access is, so the factory needs no getter for this
    // check.
    jfieldID app = env->GetFieldID(cls, "application", "Lcom/korvimund/jni/ApplicationInterface;");
    ASSERT_NE(app, nullptr);
    jobject given = env->GetObjectField(s.factory->factory, app);
    // Two JNI references to one object may differ as pointers, so identity has to be asked of the
    // VM.
    EXPECT_TRUE(env->IsSameObject(given, s.application));
}

TEST_F(JavaBridge, TheApplicationWrapperHoldsTheApplicationId)
{
    start();
    jobject app = java_wrapper_get(PR_APPLICATION);
    ASSERT_NE(app, nullptr);
    // Comparing the pointers is enough here: the second request must hand out the very same
    // reference, not just another one to the same wrapper.
    EXPECT_EQ(app, java_wrapper_get(PR_APPLICATION));
    EXPECT_EQ(class_name(app), "com.korvimund.jni.Application");
    // The largest value of a Java int.
    EXPECT_EQ(java_object_id(app), 2147483647);
}

TEST_F(JavaBridge, AnEngineObjectHasOneWrapperUntilItIsDestroyed)
{
    start();
    // Held by pointer so that the screen and its widgets can be destroyed in the middle of the
    // test.
    auto builder = std::make_unique<ScreenBuilder>();
    WIDGET_REC *w = builder->widget(2, 1, 10, "name");
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
    ASSERT_GT(id, 0);
    jobject first = java_wrapper_get(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(java_wrapper_get(id), first);
    EXPECT_EQ(class_name(first), "com.korvimund.jni.Field");
    EXPECT_EQ(java_object_id(first), id);
    // Two requests for the wrapper must leave a single Java block in the widget's extension chain;
    // a second block would mean that the first was not found again.
    int blocks = 0;
    for (EXT_BLOCK *b = *obj_ext_chain(w); b; b = b->next)
        blocks += b->tag == EXT_JAVA;
    EXPECT_EQ(blocks, 1);

    // The wrapper class follows the kind of object: a widget gets Field, a screen gets Screen.
    int screen_id = sm_prop_objid_make(PROP_SPACE_API, OBJ_SCREEN, builder->screen());
    jobject screen = java_wrapper_get(screen_id);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(class_name(screen), "com.korvimund.jni.Screen");

    /* The destroy watcher lets go of the references (the sanitizer sees a
     * block or reference used after that). */
    builder.reset();
    // The new widget may land at the address of the destroyed one. Its id must differ all the
    // same, and its wrapper must carry the new id, not one left over from the old widget.
    ScreenBuilder again;
    WIDGET_REC *other = again.widget(3, 1, 5, "other");
    int other_id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, other);
    ASSERT_NE(other_id, id);
    jobject fresh = java_wrapper_get(other_id);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(java_object_id(fresh), other_id);
}

TEST_F(JavaBridge, AnIdOfNoObjectGetsNoWrapperAndSaysSo)
{
    start();
    // An unknown id is not fatal: the answer is null and a message names the id.
    testing::internal::CaptureStderr();
    EXPECT_EQ(java_wrapper_get(123456), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No object has the id 123456."), std::string::npos);
}

TEST_F(JavaBridge, TextsKeepTheLowByteOfEachCharacter)
{
    start();
    // Each UTF-16 unit loses its high byte: U+0141 becomes 0x41, the letter A, while U+00E9 and
    // U+00FF keep their value as one byte. An empty string gives an empty text, not null.
    struct Case {
        std::vector<jchar> units;
        std::string bytes;
    } cases[] = {
        {{u'A', u'b', 0x00E9}, "\x41\x62\xE9"},
        {{0x0141}, "\x41"},
        {{}, ""},
        {{0x00FF, u'z'}, "\xFFz"},
    };
    for (const Case &c : cases) {
        // NewString takes a count of units and needs no terminator, so the empty row works as
        // well.
        jstring s = env->NewString(c.units.data(), static_cast<jsize>(c.units.size()));
        char *text = java_string_to_text(env, s);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.bytes);
        java_text_release(env, s, text);
    }
    /* Bytes widen unsigned: 0xE9 comes back as U+00E9. */
    jstring back = java_text_to_string(env, "\x41\x62\xE9");
    ASSERT_EQ(env->GetStringLength(back), 3);
    const jchar *units = env->GetStringChars(back, nullptr);
    // A signed widening would give 0xFFE9 here.
    EXPECT_EQ(units[2], 0x00E9);
    env->ReleaseStringChars(back, units);
    // Null passes through in both directions as null, so it stays distinct from an empty text.
    EXPECT_EQ(java_text_to_string(env, nullptr), nullptr);
    EXPECT_EQ(java_string_to_text(env, nullptr), nullptr);
}

TEST_F(JavaBridge, ClassesAreFoundByDottedNamesDirectlyOrThroughTheLoader)
{
    start();
    JAVA_LOADER_REC *loader = java_state().loader;
    // A null loader means the direct lookup. The cast gives both list entries one type, without
    // which the list's type could not be deduced.
    for (JAVA_LOADER_REC *through : {static_cast<JAVA_LOADER_REC *>(nullptr), loader}) {
        jclass found = java_class_find(through, "com.korvimund.jni.Screen");
        ASSERT_NE(found, nullptr);
        env->DeleteLocalRef(found);
        testing::internal::CaptureStderr();
        EXPECT_EQ(java_class_find(through, "com.korvimund.jni.NoSuch"), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Java class com.korvimund.jni.NoSuch not found."),
                  std::string::npos);
        // A failed lookup leaves a Java exception pending unless it is cleared, and most JNI calls
        // are not allowed while one is.
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // A changed name is a new text that the caller frees. When the character does not occur the
    // answer is null, so the caller goes on with the name it had.
    char *slashed = java_name_char_replace("a.b.C", '.', '/');
    EXPECT_STREQ(slashed, "a/b/C");
    sm_ffree(slashed);
    EXPECT_EQ(java_name_char_replace("plain", '.', '/'), nullptr);
}

TEST_F(JavaBridge, APendingExceptionIsDescribedAndCleared)
{
    start();
    char *text = nullptr;
    // With nothing pending the answer is 0 and the text pointer is left null, so there is nothing
    // to free.
    EXPECT_EQ(java_exception_text(&text), 0);
    EXPECT_EQ(text, nullptr);

    jclass integer = env->FindClass("java/lang/Integer");
    jmethodID parse = env->GetStaticMethodID(integer, "parseInt", "(Ljava/lang/String;)I");
    // parseInt throws NumberFormatException for a word, which leaves an exception pending for
    // java_exception_text to pick up.
    env->CallStaticIntMethod(integer, parse, java_text_to_string(env, "twelve"));
    ASSERT_TRUE(env->ExceptionCheck());
    // The answer 1 means that an exception was described and cleared. The description belongs to
    // the caller, so it is copied and then freed.
    ASSERT_EQ(java_exception_text(&text), 1);
    std::string described = text;
    sm_ffree(text);
    EXPECT_NE(described.find("java.lang.NumberFormatException"), std::string::npos) << described;
    EXPECT_NE(described.find("twelve"), std::string::npos) << described;
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST(JavaMessage, OnlyTextAndNumberConversionsTakeArguments)
{
    struct Case {
        const char *format;
        std::vector<std::string> texts;
        std::string expected;
    } cases[] = {
        {"Class %s not found.", {"a.B"}, "Class a.B not found."},
        {"%s of %s", {"m()"}, "m() of %s"},           /* no argument left: literal */
        {"100% sure %x %n %s", {"x"}, "100% sure %x %n x"}, /* other conversions stay text */
        {"", {}, ""},
    };
    // At most one text is passed per row, so "%s of %s" runs out of arguments and keeps its second
    // %s as it stands.
    for (const Case &c : cases) {
        std::string out = c.texts.empty() ? java_message_format(c.format, {})
                                          : java_message_format(c.format, {c.texts[0].c_str()});
        EXPECT_EQ(out, c.expected) << c.format;
    }
    EXPECT_EQ(java_message_format("id %d of %s", {42, "x"}), "id 42 of x");
    // 5000 characters are cut to 4095, the longest message that is built.
    std::string huge(5000, 'y');
    EXPECT_EQ(java_message_format("%s", {huge.c_str()}).size(), 4095u);
}

TEST(JavaLibrary, TheLibraryComesFromTheOptionThenJavaHome)
{
    const char *home = std::getenv("JAVA_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv. The copy is put back at the end for the tests that start a real VM.
    std::string kept = home ? home : "";
    int configured = -1;

    setenv("JAVA_HOME", "/opt/jdk", 1);
    EXPECT_STREQ(java_vm_library_name(&configured), "/opt/jdk/lib/server/libjvm.so");
    EXPECT_EQ(configured, 1);

    // The option wins although JAVA_HOME is still set. It is cleared again below so that the next
    // step sees neither source.
    sm_soption(SO_JAVALIBRARY, "/my/libjvm.so");
    EXPECT_STREQ(java_vm_library_name(&configured), "/my/libjvm.so");
    EXPECT_EQ(configured, 1);
    sm_soption(SO_JAVALIBRARY, nullptr);

    unsetenv("JAVA_HOME");
    // With neither source the bare file name is left to the system's library search, and
    // configured becomes 0 to say that nobody chose it.
    EXPECT_STREQ(java_vm_library_name(&configured), "libjvm.so");
    EXPECT_EQ(configured, 0);
    if (!kept.empty())
        setenv("JAVA_HOME", kept.c_str(), 1);
}

TEST(JavaClassPath, SettingsThenEnvironmentThenTheInstalledArchive)
{
    std::string base = KORV_BUILD_DIR;
    std::string jar = base + "/config/kor4.jar";
    std::string settings = testing::TempDir() + "korv-java-settings.ini";
    settings_file_name_set(settings.c_str());
    // Each call overwrites the whole file, so no section survives from the step before.
    auto write_settings = [&](const char *body) {
        FILE *f = std::fopen(settings.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(body, f);
        std::fclose(f);
    };
    // A CLASSPATH outside the [Environment] section must be ignored; /wrong.jar may not turn up in
    // the result.
    write_settings("[Other]\nCLASSPATH=/wrong.jar\n");
    setenv("CLASSPATH", "", 1);
    EXPECT_EQ(std::string(java_class_path_build(nullptr)), jar);
    // Building the path also stores it in the environment. That is why CLASSPATH is set anew
    // before each later step, which would otherwise start from the previous result.
    EXPECT_EQ(std::string(std::getenv("CLASSPATH")), jar);

    setenv("CLASSPATH", "/env.jar", 1);
    // The order is the given prefix, then the environment, then the installed archive, joined by
    // colons.
    EXPECT_EQ(std::string(java_class_path_build("/pre")), "/pre:/env.jar:" + jar);

    write_settings("[Environment]\nCLASSPATH=/set/a.jar:/set/b\n");
    setenv("CLASSPATH", "/env.jar", 1);
    // The setting replaces the environment's value and is not added to it, so /env.jar is gone.
    EXPECT_EQ(std::string(java_class_path_build(nullptr)), "/set/a.jar:/set/b:" + jar);
    std::remove(settings.c_str());
}

TEST_F(JavaBridge, AConfiguredLibraryThatCannotBeLoadedSaysSo)
{
    // The option is set inside the child, so the other tests keep their own library. The start
    // must fail with -1, name the path and leave no env behind.
    IN_OWN_PROCESS({
        sm_soption(SO_JAVALIBRARY, "/no/such/libjvm.so");
        testing::internal::CaptureStderr();
        int started = sm_java_init();
        std::string shown = one_line(testing::internal::GetCapturedStderr());
        EXPECT_EQ(started, -1) << shown;
        EXPECT_NE(shown.find("The Java VM library /no/such/libjvm.so cannot be loaded."),
                  std::string::npos) << shown;
        EXPECT_EQ(java_state().env, nullptr);
    });
}

TEST_F(JavaBridge, ALibraryWithoutTheEntryPointsNamesTheMissingOne)
{
    // libz can be loaded but exports no JNI entry points, so the start gets past loading and fails
    // at the first symbol it looks up.
    IN_OWN_PROCESS({
        sm_soption(SO_JAVALIBRARY, "libz.so.1");
        testing::internal::CaptureStderr();
        int started = sm_java_init();
        std::string shown = one_line(testing::internal::GetCapturedStderr());
        EXPECT_EQ(started, -1) << shown;
        EXPECT_NE(shown.find(
                      "The entry point JNI_GetDefaultJavaVMInitArgs is missing from the Java VM library libz.so.1."),
                  std::string::npos) << shown;
    });
}

TEST_F(JavaBridge, AFactoryOfTheWrongKindStopsTheStart)
{
    // Screen exists in the archive, so it is found and then refused for not implementing the
    // interface. By then the VM is running, so the failed start has to take back the env and
    // loader it had set.
    IN_OWN_PROCESS({
        sm_soption(SO_JAVAFACTORY, "com.korvimund.jni.Screen");
        testing::internal::CaptureStderr();
        int started = sm_java_init();
        std::string shown = one_line(testing::internal::GetCapturedStderr());
        EXPECT_EQ(started, -1) << shown;
        EXPECT_NE(shown.find(
                      "Java class com.korvimund.jni.Screen does not implement com.korvimund.jni.FactoryInterface."),
                  std::string::npos) << shown;
        /* Nothing stays installed. */
        EXPECT_EQ(java_state().env, nullptr);
        EXPECT_EQ(java_state().loader, nullptr);
    });
}

TEST_F(JavaBridge, AVmMadeElsewhereIsJoinedAndOutlivesTheBridge)
{
    // Loading the library fills create_vm, which the test uses to make a VM before the bridge
    // starts. sm_java_init must then join that VM and leave created false, so sm_java_end lets go
    // of it without destroying it. Attaching again and finding a class proves that the VM still
    // runs; the class comes from the archive on that VM's own class path.
    IN_OWN_PROCESS({
        ASSERT_EQ(java_vm_library_load(), 0);
        /* Someone else's VM, with the archive on its class path. */
        std::string option = std::string("-Djava.class.path=") + KORV_BUILD_DIR + "/config/kor4.jar";
        JavaVMOption options[1] = {{option.data(), nullptr}};
        JavaVMInitArgs args{JNI_VERSION_1_2, 1, options, JNI_TRUE};
        JavaVM *vm = nullptr;
        void *own_env = nullptr;
        ASSERT_EQ(java_state().create_vm(&vm, &own_env, &args), JNI_OK);

        ASSERT_EQ(sm_java_init(), 0);
        EXPECT_FALSE(java_state().created);
        EXPECT_EQ(java_state().vm, vm);
        EXPECT_EQ(sm_java_end(), 0);
        EXPECT_EQ(java_state().env, nullptr);
        /* The VM still runs: the thread attaches again and finds classes. */
        void *env = nullptr;
        ASSERT_EQ(vm->AttachCurrentThread(&env, nullptr), JNI_OK);
        EXPECT_NE(static_cast<JNIEnv *>(env)->FindClass("com/korvimund/jni/Screen"), nullptr);
    });
}

} // namespace
