/*
 * javaregister.cpp - the native methods of the bridge's classes bound with
 * RegisterNatives from the generated table, and the bridge announced to
 * the layers that register natives of their own.
 */
#include "javabridge.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"

namespace {
#include "javanatives.inc"

enum { DB_JAVA_REGISTER = 28, MW_JAVA_REGISTER = 130, XA_JAVA_REGISTER = 21, RW_JAVA_REGISTER = 41 };
} // namespace

int java_natives_register_all()
{
    JNIEnv *env = java_state().env;
    for (const JNI_CLASS_ROW &row : native_classes) {
        jclass cls = java_class_find(nullptr, row.name);
        if (!cls)
            return -1;
        int result = java_natives_register_class(row.name, cls, row.methods, row.count);
        env->DeleteLocalRef(cls);
        if (result != 0)
            return -1;
    }
    JAVA_BRIDGE_INFO info{java_event_dispatch, java_state().application};
    HookCells &hooks = hook_cells();
    if (dbi_hook_fn db = dbi_hook(); db && db(DB_JAVA_REGISTER, 0, &info) != 0)
        return -1;
    if (hooks.middleware_hook && hooks.middleware_hook(MW_JAVA_REGISTER, &info) != 0)
        return -1;
    if (hooks.xa_hook && hooks.xa_hook(XA_JAVA_REGISTER, &info) != 0)
        return -1;
    if (hooks.report_writer_hook && hooks.report_writer_hook(RW_JAVA_REGISTER, 0, &info) != 0)
        return -1;
    return 0;
}

jobject java_function_object(int which)
{
    static const char *const names[JF_COUNT] = {"com.korvimund.jni.WLEServerFunctions", "com.korvimund.jni.WSFunctions",
                                                "com.korvimund.jni.ComFunctions", "com.korvimund.jni.TPFunctions"};
    if (which < 0 || which >= JF_COUNT)
        return nullptr;
    jobject &cached = java_state().functions[which];
    if (!cached)
        cached = which == JF_WLE_SERVER || which == JF_WS ? java_object_new(nullptr, nullptr, names[which])
                                                           : java_object_new_with_app(nullptr, nullptr, names[which]);
    return cached;
}
