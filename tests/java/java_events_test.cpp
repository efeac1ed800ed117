/*
 * java_events_test.cpp - the Java hook against the test handlers of
 * kor4test.jar: handlers found by Java tag through the class-tag factory,
 * screen, field and grid events, the answers handlers give, the text
 * conversions of the native methods and the registration event.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "javabridge.h"
#include "korv/foundation.h"
#include "korv/foundation/hookcells.h"
#include "korv/qpl/calc.h"
#include "korv/java.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/model/containers.h"
#include "korv/messages.h"
#include "korv/model/modelstate.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/reftypes.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/tm/tmxa.h"
#include "screen_builder.h"

namespace {

// Drives the bridge's event entry point, java_event_dispatch, and checks both the int it answers
// and the lines the Java test handlers leave with the Recorder class. A test puts a handler's
// class name on a screen or widget as its tag, dispatches events by number, then compares taken()
// with the expected lines. The validation, card, middleware and XA cells are shared by the whole
// process, so a test that fills one empties it again at its end. The start-up tests at the end run
// in child processes, because they need a bridge that has not started yet.
enum { JAVA_TAG = 109 };
constexpr const char *SCREEN_HANDLER = "com.korvimund.test.RecordingScreenHandler";
constexpr const char *FIELD_HANDLER = "com.korvimund.test.RecordingFieldHandler";

// Turns line breaks into blanks, so that a message which was wrapped on its way to stderr can
// still be found as one string: "gives no\nhandler" becomes "gives no handler".
std::string one_line(std::string text)
{
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Gives each test a running bridge, a new screen builder and an emptied recorder. There is no
// teardown that stops the bridge, so tests run in one process share the VM and whatever the Java
// classes keep in static state.
class JavaEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0); }
    void SetUp() override
    {
        // Runs before every test, so a start on a bridge that an earlier test already started must
        // answer 0 as well.
        ASSERT_EQ(sm_java_init(), 0);
        env = java_state().env;
        builder = std::make_unique<ScreenBuilder>();
        // Drops lines left over from an earlier test; the tests compare the recorder's text
        // exactly.
        taken();
    }
    /* The recorder's lines since the last call. */
    std::string taken()
    {
        // FindClass wants slashes in the class name, while the tags above are written with dots.
        jclass recorder = env->FindClass("com/korvimund/test/Recorder");
        EXPECT_NE(recorder, nullptr);
        jmethodID take = env->GetStaticMethodID(recorder, "take", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(recorder, take));
        // The converted text belongs to the caller: it is copied into a std::string and then
        // released with sm_ffree. A null text is read as no lines.
        char *bytes = java_string_to_text(env, text);
        std::string lines = bytes ? bytes : "";
        sm_ffree(bytes);
        return lines;
    }
    // A running total over the whole process, so a test has to compare it with a count taken
    // earlier, not with a fixed number.
    int handlers_made()
    {
        jclass recorder = env->FindClass("com/korvimund/test/Recorder");
        jmethodID made = env->GetStaticMethodID(recorder, "handlersMade", "()I");
        return env->CallStaticIntMethod(recorder, made);
    }
    // Puts each widget on a row of its own, counting up from row 1, and then overwrites the type
    // the builder gave it. With a null tag the property is not set at all, which is how a test
    // gets a widget without a handler.
    WIDGET_REC *tagged_widget(int type, const char *tag)
    {
        WIDGET_REC *w = builder->widget(next_row++, 1, 8);
        w->widget_type = static_cast<uint8_t>(type);
        if (tag)
            builder->edit(w, JAVA_TAG, tag);
        return w;
    }
    // Makes the object id that the handlers are expected to record; the tests print it into their
    // expected lines.
    int id_of(void *object, int kind) { return sm_prop_objid_make(PROP_SPACE_API, kind, object); }

    // A JNIEnv is valid only on the thread it belongs to, so the tests use it on the thread that
    // runs SetUp.
    JNIEnv *env = nullptr;
    std::unique_ptr<ScreenBuilder> builder;
    int next_row = 1;
};

TEST_F(JavaEvents, AScreenWithoutATagCallsNoJava)
{
    SCREEN_REC *s = builder->screen();
    testing::internal::CaptureStderr();
    // For a screen, 0 is entry, 1 is exit and 19 is a key, as the recorded lines of the next test
    // show.
    for (int event : {0, 1, 19})
        EXPECT_EQ(java_event_dispatch(event, s, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(taken(), "");
}

TEST_F(JavaEvents, ATaggedScreenAsksTheFactoryOnceAndKeepsItsHandler)
{
    SCREEN_REC *s = builder->screen();
    builder->edit(s, JAVA_TAG, SCREEN_HANDLER);
    // Taken before the first event, because the handler is made when an event needs it and not
    // when the tag is set.
    int made = handlers_made();
    EXPECT_EQ(java_event_dispatch(0, s, 5), 0);
    EXPECT_EQ(java_event_dispatch(19, s, 0x7fff), 0);
    EXPECT_EQ(java_event_dispatch(1, s, 2), 0);
    // Three events, one new handler: the first dispatch asks the factory and the other two must
    // reuse what it gave.
    EXPECT_EQ(handlers_made(), made + 1);
    int id = sm_prop_objid_of(0, s);
    std::string sid = std::to_string(id);
    // The lines come in the order of dispatch, each with the screen's id and the event's argument
    // in decimal, so 0x7fff reads 32767. The last line has no line break after it.
    EXPECT_EQ(taken(), "screenEntry " + sid + " 5\nscreenKey " + sid + " 32767\nscreenExit " + sid + " 2");
}

// The same handler class is used for four widget types. The type decides which handler method is
// called: 2 is a text field, 4 a button, 15 a tab card, and 13 has no handler kind.
TEST_F(JavaEvents, FieldEventsGoToTheHandlerOfTheWidgetsKind)
{
    WIDGET_REC *text = tagged_widget(2, FIELD_HANDLER);
    WIDGET_REC *button = tagged_widget(4, FIELD_HANDLER);
    WIDGET_REC *card = tagged_widget(15, FIELD_HANDLER);
    WIDGET_REC *other = tagged_widget(13, FIELD_HANDLER);
    int text_id = id_of(text, OBJ_WIDGET), button_id = id_of(button, OBJ_WIDGET), card_id = id_of(card, OBJ_WIDGET);

    // The 4 is passed on to the handler after the occurrence, giving "textEntry <id> 1 4", and the
    // 7 is the handler's own answer, returned unchanged.
    EXPECT_EQ(java_event_dispatch(2, &text->elements[0], 4), 7);
    // Validation, event 4, takes a DATA_REF where the entry event takes the element itself. The
    // occurrence in the recorded line, 1, is the one set here.
    DATA_REF ref{};
    ref.kind = 0;
    ref.object = &text->elements[0];
    ref.occurrence = 1;
    /* A validation answer comes back as it is, negative too. */
    EXPECT_EQ(java_event_dispatch(4, &ref, 0), -3);
    // An activation carries the key and no occurrence: 0x2000 is recorded as 8192 and comes back
    // as the answer.
    EXPECT_EQ(java_event_dispatch(13, &button->elements[0], 0x2000, 0), 0x2000);
    // Event 2 again, as for the text field, but on a card it arrives as cardTabEntry.
    EXPECT_EQ(java_event_dispatch(2, &card->elements[0], 0), 1);
    /* A widget type without a handler kind never calls Java. */
    EXPECT_EQ(java_event_dispatch(13, &other->elements[0], 5, 0), 0);
    // Four lines for five dispatches; the widget of type 13 must leave none.
    EXPECT_EQ(taken(), "textEntry " + std::to_string(text_id) + " 1 4\n" + "textValidate " + std::to_string(text_id) +
                           " 1 0\n" + "buttonActivate " + std::to_string(button_id) + " 8192\n" + "cardTabEntry " +
                           std::to_string(card_id) + " 1 0");
}

// Goes through the engine's own validation call instead of dispatching directly, so it also covers
// the cell that joins the engine to the bridge.
TEST_F(JavaEvents, ValidationOfTheRunningEngineReachesTheFieldsHandler)
{
    WIDGET_REC *text = tagged_widget(2, FIELD_HANDLER);
    WIDGET_REC *plain = tagged_widget(2, nullptr);
    // Shared engine state that points at this test's screen. It is set back to null at the end, so
    // that a later test does not find the screen of a finished one.
    model().current_screen = builder->screen();
    int text_id = id_of(text, OBJ_WIDGET);
    /* Joined as the engine's start-up joins it. */
    validation_java_event() = java_validation_event;
    /* The handler's -3 fails the validation of that occurrence only. */
    EXPECT_EQ(sm_o_fval(text->elements[0].field_no, 2), -1);
    // The field without a tag validates normally although the Java cell is filled.
    EXPECT_EQ(sm_o_fval(plain->elements[0].field_no, 1), 0);
    std::string validated = taken();
    // rfind from position 0 tests for a prefix: the id and occurrence 2 must match, while the
    // number after them is left open.
    EXPECT_EQ(validated.rfind("textValidate " + std::to_string(text_id) + " 2 ", 0), 0u) << validated;
    // No line break means exactly one line, so the untagged field reached no handler.
    EXPECT_EQ(validated.find('\n'), std::string::npos) << validated;
    /* An activation hands the key. */
    WIDGET_REC *button = tagged_widget(4, FIELD_HANDLER);
    // Calls the cell's function directly with the field number as an extra argument; the key
    // 0x2000 must still arrive as 8192.
    EXPECT_EQ(java_validation_event(13, &button->elements[0], button->elements[0].field_no, 0x2000, 0), 0x2000);
    EXPECT_EQ(taken(), "buttonActivate " + std::to_string(id_of(button, OBJ_WIDGET)) + " 8192");
    validation_java_event() = nullptr;
    model().current_screen = nullptr;
}

// Takes one card through expose, entry, exit and hide with the deck functions, then sends a double
// click to a text field.
TEST_F(JavaEvents, TabCardsAndDoubleClicksOfTheRunningEngineReachTheHandler)
{
    /* Joined as the engine's start-up joins them. */
    validation_java_event() = java_validation_event;
    // The second cell, used by the container code; it is emptied again at the end together with
    // the validation cell.
    container_cells().card_function = card_function_run;
    model().current_screen = builder->screen();
    BOX_REC *deck = builder->box(20, 0, 30, 40);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *card = tagged_widget(15, FIELD_HANDLER);
    // The card has to be attached and the deck laid out before the member list is fetched, since
    // the four card calls below work on that list with index 0.
    ASSERT_EQ(card_attach(deck, card, -1), 0);
    container_layout(deck);
    DECK_LIST *d = box_member_list(deck);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(card_expose(d, 0), 0);
    EXPECT_EQ(card_entry(d, 0), 0);
    EXPECT_EQ(card_exit(d, 0), 0);
    EXPECT_EQ(card_hide(d, 0), 0);
    std::string id = std::to_string(id_of(card, OBJ_WIDGET));
    // Each line carries the card's id, not the deck's. The numbers differ for each step, 256, 128,
    // 16 and 0, so a mix-up of two events would show.
    EXPECT_EQ(taken(), "cardExpose " + id + " 256\ncardCardEntry " + id + " 128\ncardCardExit " + id + " 16\ncardHide " +
                           id + " 0");
    /* A double click hands the occurrence and answers the handler's int. */
    WIDGET_REC *text = tagged_widget(2, FIELD_HANDLER);
    // Event 14 is the double click. The 5 is the handler's answer and the recorded 1 is the
    // occurrence.
    EXPECT_EQ(java_validation_event(14, &text->elements[0], text->elements[0].field_no, 1, 0), 5);
    EXPECT_EQ(taken(), "textDoubleClick " + std::to_string(id_of(text, OBJ_WIDGET)) + " 1");
    container_cells().card_function = nullptr;
    validation_java_event() = nullptr;
    model().current_screen = nullptr;
}

TEST_F(JavaEvents, ATagTheFactoryKnowsNothingOfSaysSo)
{
    SCREEN_REC *s = builder->screen();
    builder->edit(s, JAVA_TAG, "com.korvimund.test.NoSuchHandler");
    testing::internal::CaptureStderr();
    // A handler that cannot be made is reported on stderr, yet the event answers 0, as it does for
    // an object without a tag.
    EXPECT_EQ(java_event_dispatch(0, s, 0), 0);
    EXPECT_NE(one_line(testing::internal::GetCapturedStderr())
                  .find("The Java factory's getScreenHandler gives no handler for the tag com.korvimund.test.NoSuchHandler."),
              std::string::npos);
}

TEST_F(JavaEvents, AHandlersExceptionIsShownAfterTheEvent)
{
    SCREEN_REC *s = builder->screen();
    builder->edit(s, JAVA_TAG, "com.korvimund.test.ThrowingScreenHandler");
    testing::internal::CaptureStderr();
    EXPECT_EQ(java_event_dispatch(0, s, 0), 0);
    std::string shown = one_line(testing::internal::GetCapturedStderr());
    EXPECT_NE(shown.find("java.lang.IllegalStateException: handler failed on entry"), std::string::npos) << shown;
    // The exception must be cleared and not just printed: with one pending, most JNI calls are not
    // allowed, and the next event would run into it.
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JavaEvents, UnknownEventsDoNothing)
{
    // The object is null here, so an unknown number has to be turned away before the object is
    // looked at.
    for (int event : {26, 1003, 1004, 2000, -1})
        EXPECT_EQ(java_event_dispatch(event, nullptr, 0), 0) << event;
}

TEST_F(JavaEvents, TheNativeMethodsConvertTextsThroughTheHook)
{
    jstring made = nullptr;
    // Event 23 makes a Java string from a text. The byte 0xE9 must become one character, so the
    // length is 3.
    EXPECT_EQ(java_event_dispatch(23, &made, env, "Ab\xE9"), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(env->GetStringLength(made), 3);
    char *back = nullptr;
    // Event 25 is the way back and hands out a new text, which must hold the same bytes as the one
    // that went in.
    EXPECT_EQ(java_event_dispatch(25, &back, env, made), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "Ab\xE9");
    // Event 24 takes the text that event 25 made; the test neither frees nor reads it afterwards.
    EXPECT_EQ(java_event_dispatch(24, back), 0);
    JNIEnv *given = nullptr;
    EXPECT_EQ(java_event_dispatch(22, &given), 0);
    EXPECT_EQ(given, env);
}

TEST_F(JavaEvents, RegisteringTheNativesOfAMissingClassFails)
{
    // The casts are there because JNI declares the name and signature as plain char pointers. The
    // function pointer can be null, since both registrations below are expected to fail.
    JNINativeMethod none[1] = {{const_cast<char *>("x"), const_cast<char *>("()V"), nullptr}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(java_event_dispatch(1002, "com.korvimund.jni.NoFunctions", none, 1), -1);
    EXPECT_NE(one_line(testing::internal::GetCapturedStderr()).find("Java class com.korvimund.jni.NoFunctions not found."),
              std::string::npos);
    /* A class without that native method: RegisterNatives refuses it. */
    testing::internal::CaptureStderr();
    EXPECT_EQ(java_event_dispatch(1002, "com.korvimund.jni.Screen", none, 1), -1);
    EXPECT_NE(one_line(testing::internal::GetCapturedStderr())
                  .find("The native methods of Java class com.korvimund.jni.Screen cannot be registered."),
              std::string::npos);
}

TEST_F(JavaEvents, ServiceFunctionsOfAScreenServeTheMiddlewareLayers)
{
    SCREEN_REC *s = builder->screen();
    builder->edit(s, JAVA_TAG, "com.korvimund.test.ServiceScreenHandler");
    QPL_VALUE v{};
    // The type set on the way in tells which result is wanted; each call below prepares its own
    // value with the type that suits the function.
    v.type = QV_INT;
    /* The handler is made by the screen's first event. */
    EXPECT_EQ(java_event_dispatch(1005, s, "count", &v), 0);
    EXPECT_EQ(java_event_dispatch(0, s, 0), 0);
    /* No middleware or XA layer: nothing is called. */
    EXPECT_EQ(java_event_dispatch(1005, s, "count", &v), 0);
    // With neither hook set the call answers 0 and leaves the value as it was.
    EXPECT_EQ(v.v.integer, 0);
    // The hook does nothing itself; it is enough that the cell is filled for the service call to
    // go through.
    hook_cells().middleware_hook = [](int, void *) { return 0; };
    EXPECT_EQ(java_event_dispatch(1005, s, "count", &v), 1);
    EXPECT_EQ(v.v.integer, 42); /* through the TP functions */
    QPL_VALUE real{};
    real.type = QV_REAL;
    EXPECT_EQ(java_event_dispatch(1005, s, "rate", &real), 1);
    EXPECT_DOUBLE_EQ(real.v.real, 2.5);
    QPL_VALUE text{};
    text.type = QV_STRING;
    EXPECT_EQ(java_event_dispatch(1005, s, "title", &text), 1);
    ASSERT_NE(text.v.text, nullptr);
    EXPECT_STREQ(text.v.text, "");
    EXPECT_EQ(text.size, 1);
    // The text result is owned by the value and has to be released by the caller.
    calc_value_free(&text);
    QPL_VALUE object{};
    object.type = 0x80;
    EXPECT_EQ(java_event_dispatch(1005, s, "target", &object), 1);
    // For type 0x80 the result is an object id kept in the integer member, and a real id is above
    // 0.
    EXPECT_GT(object.v.integer, 0);
    EXPECT_EQ(java_event_dispatch(1005, s, "noSuchFunction", &v), 0);
    // The middleware hook is still set here, so the 43 below shows that the XA layer goes first
    // when both are present.
    hook_cells().xa_hook = [](int, void *) { return 0; };
    EXPECT_EQ(java_event_dispatch(1005, s, "count", &v), 1);
    EXPECT_EQ(v.v.integer, 43); /* through the WS functions */
    hook_cells().middleware_hook = nullptr;
    hook_cells().xa_hook = nullptr;
}

// A plain TEST, not a fixture test, so no SetUp starts the bridge first. Each block sets the hook,
// starts the bridge in its own child process and reports its verdict through the exit status.
TEST(JavaEventsStart, TheXaLayerSeesTheLoaderAndMayRefuseIt)
{
    // In this style the child runs the test program anew instead of carrying on from a fork, so it
    // begins without a VM from other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            /* Each operation with its integer, and what its pointer holds. */
            static std::string ops;
            static void *offered = nullptr;
            hook_cells().xa_hook = [](int op, void *data) {
                auto *r = static_cast<XA_REQUEST *>(data);
                if (op == 35)
                    offered = r->data;
                // Request 21 must bring the bridge's info record with java_event_dispatch as its
                // hook.
                bool info = op == 21 && r->data && static_cast<JAVA_BRIDGE_INFO *>(r->data)->hook == java_event_dispatch;
                // Builds a log of the requests in order. A good start gives "35 1; 21 0; ", and a
                // wrong info record gives "21 0?; ", which fails the comparison.
                ops += std::to_string(op) + " " + std::to_string(r->value) + (op == 21 && !info ? "?; " : "; ");
                return 0;
            };
            int started = sm_java_init();
            bool loader = offered && offered == java_state().loader;
            std::exit(started == 0 && loader && ops == "35 1; 21 0; " ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    /* A positive answer takes the loader over: the bridge loads through
       it but leaves it to the hook to release. */
    EXPECT_EXIT(
        {
            static JAVA_LOADER_REC *taken = nullptr;
            hook_cells().xa_hook = [](int op, void *data) {
                // Only the loader request is answered with 1; the others get 0 so that the start
                // goes on.
                if (op != 35)
                    return 0;
                // Kept so that the test can check the loader after sm_java_end and then free it,
                // now that it is the owner.
                taken = static_cast<JAVA_LOADER_REC *>(static_cast<XA_REQUEST *>(data)->data);
                return 1;
            };
            int started = sm_java_init();
            bool used = java_state().loader == taken && java_class_find(taken, "com.korvimund.jni.ClassTagFactory");
            sm_java_end();
            bool kept = taken && taken->load_class != nullptr;
            sm_ffree(taken);
            std::exit(started == 0 && used && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A negative answer to the loader request refuses the start: sm_java_init answers -1 and
    // leaves no env behind.
    EXPECT_EXIT(
        {
            hook_cells().xa_hook = [](int op, void *) { return op == 35 ? -1 : 0; };
            int started = sm_java_init();
            std::exit(started == -1 && java_state().env == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The numbers include 2000, which a running bridge answers with 0. Here it must give -1 too, so
// the check for a stopped bridge comes before the event number is looked at. The exit status is
// the count of wrong answers.
TEST(JavaEventsStopped, EveryEventAnswersMinusOneWhileTheBridgeIsStopped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    /* In a process of its own: the bridge has not started there. */
    EXPECT_EXIT(
        {
            int wrong = java_state().env != nullptr;
            for (int event : {0, 2, 19, 1000, 2000})
                wrong += java_event_dispatch(event, nullptr, 0) != -1;
            std::exit(wrong);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
