/*
 * forwardnatives.cpp - the static natives of CFunctions, TMFunctions and
 * DMFunctions, each forwarding to the engine's exported function of its
 * own name. javagen writes them from data/java-natives.txt; here is what
 * every one of them does around the call.
 *
 * Strings are converted through the owner's Java hook (events 25, 23, 24)
 * so that each conversion is followed by the hook's exception check; the
 * call and the conversion of its String result run under the owner's
 * monitor, so a text in the engine's scratch buffers is copied before
 * another Java thread's call can overwrite it.
 */
#include "comnatives.h"
#include "javabridge.h"
#include "korv/bitop.h"
#include "korv/bundle.h"
#include "korv/datetime.h"
#include "korv/dialogs/msgbox.h"
#include "korv/display.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/winstack/wopen.h"
#include "korv/dm.h"
#include "korv/executive.h"
#include "korv/executive/filebox.h"
#include "korv/executive/help.h"
#include "korv/executive/mouse.h"
#include "korv/executive/optmenu.h"
#include "korv/executive/wsmode.h"
#include "korv/extobj.h"
#include "korv/fio.h"
#include "korv/foundation.h"
#include "korv/install.h"
#include "korv/ldb.h"
#include "korv/library.h"
#include "korv/menus.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/qpl.h"
#include "korv/setup.h"
#include "korv/termfiles.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmexport.h"

namespace {
enum { EV_TO_STRING = 23, EV_FREE_TEXT = 24, EV_TO_TEXT = 25 };

/* A String argument as an engine text, made and freed through the hook. */
struct ForwardText {
    ForwardText(ForwardOwner owner, JNIEnv *env, jstring string) : hook(java_forward_info(owner).hook)
    {
        if (hook && string)
            hook(EV_TO_TEXT, &text, env, string);
    }
    ~ForwardText()
    {
        if (hook && text)
            hook(EV_FREE_TEXT, text);
    }
    ForwardText(const ForwardText &) = delete;
    ForwardText &operator=(const ForwardText &) = delete;
    int (*hook)(int, ...);
    char *text = nullptr;
};

/* A String argument converted without the hook. */
struct DirectText {
    DirectText(ForwardOwner, JNIEnv *env, jstring string) : env(env), string(string),
        text(java_string_to_text(env, string)) {}
    ~DirectText() { java_text_release(env, string, text); }
    DirectText(const DirectText &) = delete;
    DirectText &operator=(const DirectText &) = delete;
    JNIEnv *env;
    jstring string;
    char *text;
};

/* The call itself: the owner's monitor held, a String result made inside. */
struct ForwardCall {
    ForwardCall(ForwardOwner owner, JNIEnv *env) : env(env), info(java_forward_info(owner))
    {
        if (info.application)
            env->MonitorEnter(info.application);
    }
    ~ForwardCall()
    {
        if (info.application)
            env->MonitorExit(info.application);
    }
    ForwardCall(const ForwardCall &) = delete;
    ForwardCall &operator=(const ForwardCall &) = delete;
    jstring string(const char *text)
    {
        jstring made = nullptr;
        if (info.hook && text)
            info.hook(EV_TO_STRING, &made, env, text);
        return made;
    }
    /* A result the function allocated for its caller. */
    jstring owned_string(char *text)
    {
        jstring made = string(text);
        sm_ffree(text);
        return made;
    }
    JNIEnv *env;
    JAVA_BRIDGE_INFO info;
};
/* The engine's sm_cancel takes no code: the process ends with status 0. */
void cancel_ignoring_code(int) { sm_cancel(); }
} // namespace

#include "javaforward.inc"
