/*
 * javaregister.cpp - the native methods of the bridge's classes bound with
 * RegisterNatives from the generated table, and the bridge announced to
 * the layers that register natives of their own.
 */
#include <cstring>

#include "javabridge.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/tm/tmxa.h"

namespace {
#include "javanatives.inc"

enum { DB_JAVA_REGISTER = 28, MW_JAVA_REGISTER = 130, XA_JAVA_REGISTER = 21, RW_JAVA_REGISTER = 41 };
enum { EV_REGISTER_CLASS = 1002 };

/* What each manager kept of the announcement; never cleared, as the
 * managers keep their copies for the life of the process. */
JAVA_BRIDGE_INFO kept_tm, kept_dm;

int register_through(JAVA_BRIDGE_INFO &kept, const JAVA_BRIDGE_INFO *info, const char *name,
                     const JNINativeMethod *table, int count)
{
    if (!info || !info->hook)
        return -1;
    kept = *info;
    return kept.hook(EV_REGISTER_CLASS, name, table, count);
}
} // namespace

JAVA_BRIDGE_INFO java_forward_info(ForwardOwner owner)
{
    switch (owner) {
    case ForwardOwner::tm: return kept_tm;
    case ForwardOwner::dm: return kept_dm;
    default: break;
    }
    JavaBridgeState &s = java_state();
    /* The bridge's hook is there only while it runs. */
    return s.env ? JAVA_BRIDGE_INFO{java_event_dispatch, s.application} : JAVA_BRIDGE_INFO{};
}

int sm_tm_jni_register(const JAVA_BRIDGE_INFO *info)
{
    return register_through(kept_tm, info, "com.korvimund.jni.TMFunctions", natives_TMFunctions,
                            natives_TMFunctions_count);
}

int dm_jni_register(void *info)
{
    return register_through(kept_dm, static_cast<const JAVA_BRIDGE_INFO *>(info), "com.korvimund.jni.DMFunctions",
                            natives_DMFunctions, natives_DMFunctions_count);
}

JavaNativeTable java_native_table(const char *class_name)
{
    struct Row {
        const char *name;
        JavaNativeTable table;
    };
#define TABLE_ROW(c) {#c, {natives_##c, natives_##c##_count, absent_##c}}
    static const Row rows[] = {TABLE_ROW(Widget), TABLE_ROW(Application), TABLE_ROW(Screen), TABLE_ROW(Field),
                               TABLE_ROW(Grid), TABLE_ROW(Group), TABLE_ROW(CFunctions), TABLE_ROW(TMFunctions),
                               TABLE_ROW(DMFunctions)};
#undef TABLE_ROW
    for (const Row &row : rows)
        if (class_name && std::strcmp(class_name, row.name) == 0)
            return row.table;
    return {};
}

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
    /* The transaction manager is part of every build; its natives live
     * here, beside the JNI they need. */
    if (sm_tm_jni_register(&info) != 0)
        return -1;
    if (hooks.middleware_hook && hooks.middleware_hook(MW_JAVA_REGISTER, &info) != 0)
        return -1;
    if (hooks.xa_hook) {
        XA_REQUEST request{0, &info};
        if (hooks.xa_hook(XA_JAVA_REGISTER, &request) != 0)
            return -1;
    }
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
