/*
 * javatext.cpp - engine texts and Java strings (one byte per character on
 * the engine side), the bridge's numbered messages, and the description of
 * a pending Java exception.
 */
#include <cstring>
#include <string>
#include <vector>

#include "javabridge.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/messages.h"

namespace {
constexpr size_t MESSAGE_MAX = 4095;
constexpr const char *DESCRIBER = "com.korvimund.jni.ExceptionDescriber";
} // namespace

char *java_string_to_text(JNIEnv *env, jstring string)
{
    if (!string)
        return nullptr;
    jsize length = env->GetStringLength(string);
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (!text)
        return nullptr;
    const jchar *units = env->GetStringChars(string, nullptr);
    if (!units) {
        sm_ffree(text);
        return nullptr;
    }
    /* Each character keeps its low byte: U+00E9 is 0xE9, U+0141 0x41. */
    for (jsize i = 0; i < length; ++i)
        text[i] = static_cast<char>(units[i] & 0xFF);
    text[length] = '\0';
    env->ReleaseStringChars(string, units);
    return text;
}

jstring java_text_to_string(JNIEnv *env, const char *text)
{
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    std::vector<jchar> units(length);
    for (size_t i = 0; i < length; ++i)
        units[i] = static_cast<unsigned char>(text[i]);
    return env->NewString(units.data(), static_cast<jsize>(length));
}

void java_text_release(JNIEnv *, jstring, char *text) { sm_ffree(text); }

/* The message text is taken as a format, but only "%s" and "%d" take
 * arguments (in order); any other "%" stands as it is, and a conversion
 * with no argument left stays literal. */
std::string java_message_format(const char *format, std::initializer_list<JavaMessageArg> args)
{
    std::string out;
    auto next = args.begin();
    for (const char *p = format ? format : ""; *p && out.size() < MESSAGE_MAX; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && next != args.end()) {
            out += p[1] == 's' ? std::string(next->text ? next->text : "") : std::to_string(next->number);
            ++next;
            ++p;
        } else {
            out += *p;
        }
    }
    if (out.size() > MESSAGE_MAX)
        out.resize(MESSAGE_MAX);
    return out;
}

void java_message(int number, std::initializer_list<JavaMessageArg> args)
{
    sm_emsg(java_message_format(sm_msg_get(number), args).c_str());
}

int java_exception_text(char **text)
{
    *text = nullptr;
    JNIEnv *env = java_env();
    jthrowable pending = env->ExceptionOccurred();
    if (!pending)
        return 0;
    env->ExceptionClear();
    jclass describer = java_class_find(nullptr, DESCRIBER);
    jmethodID describe = nullptr;
    if (describer) {
        describe = env->GetStaticMethodID(describer, "describe", "(Ljava/lang/Throwable;)Ljava/lang/String;");
        if (!describe) {
            env->ExceptionClear();
            java_message(JV_NO_METHOD, {"String describe(Throwable)", DESCRIBER});
        }
    }
    jstring described = nullptr;
    if (describe)
        described = static_cast<jstring>(env->CallStaticObjectMethod(describer, describe, pending));
    env->DeleteLocalRef(pending);
    char *made = described ? java_string_to_text(env, described) : nullptr;
    if (described)
        env->DeleteLocalRef(described);
    if (describer)
        env->DeleteLocalRef(describer);
    if (!made) {
        env->ExceptionClear();
        return -1;
    }
    *text = made;
    return 1;
}

void java_exception_show()
{
    char *text = nullptr;
    if (java_exception_text(&text) == 1) {
        sm_qui_msg(text);
        sm_ffree(text);
    }
}
