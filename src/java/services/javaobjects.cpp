/*
 * javaobjects.cpp - Java classes found directly or through the application
 * loader, objects made with their constructors, and the wrappers that stand
 * for engine objects on the Java side.
 */
#include <cstring>

#include "javabridge.h"
#include "korv/foundation.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/props/objid.h"

namespace {
/* The payload of a tag-27 block. */
struct JAVA_OBJ_EXT {
    // Handed out again by java_wrapper_get for as long as the engine object lives;
    // java_wrapper_release deletes it.
    jobject wrapper; /* global reference */
    jobject handler; /* global reference, null until first needed */
};

/* The wrapper class of each object kind, cached on first use. */
struct JAVA_WRAPPER_CLASS_ROW {
    // Dotted form, as messages show it; java_class_find turns the dots into slashes for the direct
    // lookup.
    const char *name;
    jclass cls;      /* global reference */
    jmethodID ctor;  /* <init>(I)V */
};
constexpr const char *WIDGET = "com.korvimund.jni.Widget";
// Indexed by object kind, so the order of the rows matters: kind 2 gives Field, kind 4 Grid, kind
// 10 Application. Rows that share the Widget name still cache their own class reference each.
JAVA_WRAPPER_CLASS_ROW wrapper_classes[15] = {
    {"com.korvimund.jni.Screen", nullptr, nullptr}, {"com.korvimund.jni.Group", nullptr, nullptr},
    {"com.korvimund.jni.Field", nullptr, nullptr},  {WIDGET, nullptr, nullptr},
    {"com.korvimund.jni.Grid", nullptr, nullptr},   {WIDGET, nullptr, nullptr},
    {WIDGET, nullptr, nullptr},                      {WIDGET, nullptr, nullptr},
    {WIDGET, nullptr, nullptr},                      {WIDGET, nullptr, nullptr},
    {"com.korvimund.jni.Application", nullptr, nullptr}, {WIDGET, nullptr, nullptr},
    {WIDGET, nullptr, nullptr},                      {WIDGET, nullptr, nullptr},
    {WIDGET, nullptr, nullptr},
};

// Shared by both public constructors. With a null cls the class is looked up by name; with a given
// one, name serves only the messages. The result is a global reference that the caller has to
// delete, or null after a message.
jobject object_new(JAVA_LOADER_REC *loader, jclass cls, const char *name, const char *signature,
                   const char *description, jobject argument, bool with_argument)
{
    JNIEnv *env = java_env();
    bool found_here = false;
    if (!cls) {
        cls = java_class_find(loader, name);
        if (!cls)
            return nullptr;
        found_here = true;
    }
    jobject global = nullptr;
    jmethodID ctor = env->GetMethodID(cls, "<init>", signature);
    if (!ctor) {
        // The failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        env->ExceptionClear();
        java_message(JV_NO_CTOR, {description, name});
    } else {
        jobject made = with_argument ? env->NewObject(cls, ctor, argument) : env->NewObject(cls, ctor);
        if (!made) {
            java_exception_show();
            java_message(JV_NEW_OBJECT, {name});
        } else {
            global = env->NewGlobalRef(made);
            env->DeleteLocalRef(made);
        }
    }
    // Only a class looked up here is released; one passed in still belongs to the caller.
    if (found_here)
        env->DeleteLocalRef(cls);
    return global;
}

/* Makes and caches the row's class and constructor; false when missing. */
bool wrapper_class_ready(JAVA_WRAPPER_CLASS_ROW &row)
{
    // A failed lookup is not cached, so the next call tries again and reports again.
    if (row.cls)
        return true;
    JNIEnv *env = java_env();
    jclass cls = java_class_find(nullptr, row.name);
    if (!cls)
        return false;
    jmethodID ctor = env->GetMethodID(cls, "<init>", "(I)V");
    if (!ctor) {
        env->ExceptionClear();
        java_message(JV_NO_CTOR, {"...(int)", row.name});
        env->DeleteLocalRef(cls);
        return false;
    }
    // The global reference also keeps the class loaded, without which the cached constructor id
    // would become invalid.
    row.cls = static_cast<jclass>(env->NewGlobalRef(cls));
    row.ctor = ctor;
    env->DeleteLocalRef(cls);
    return true;
}

// Returns a local reference, unlike object_new: the caller makes it global and deletes the local
// one.
jobject wrapper_new(JAVA_WRAPPER_CLASS_ROW &row, int object_id)
{
    JNIEnv *env = java_env();
    if (!wrapper_class_ready(row))
        return nullptr;
    jobject made = env->NewObject(row.cls, row.ctor, static_cast<jint>(object_id));
    if (!made) {
        java_exception_show();
        java_message(JV_NEW_OBJECT, {row.name});
    }
    return made;
}

// Runs as the watcher of an engine object that has a wrapper. Events other than destruction leave
// the block in place.
void java_wrapper_release(const WATCH_EVENT *event, void *)
{
    if (event->code != WATCH_DESTROYED)
        return;
    EXT_BLOCK *block = ext_block_unlink(obj_ext_chain(event->object), EXT_JAVA, 0);
    if (!block)
        return;
    auto *ext = ext_data<JAVA_OBJ_EXT>(block);
    // Without a Java environment the references cannot be deleted, but the block is still freed.
    if (JNIEnv *env = java_env()) {
        if (ext->wrapper)
            env->DeleteGlobalRef(ext->wrapper);
        if (ext->handler)
            env->DeleteGlobalRef(ext->handler);
    }
    sm_ffree(block);
}
} // namespace

// Returns a new copy that the caller frees, or null when there is nothing to replace or the copy
// fails. Callers then use the original text: "com.korvimund.jni.Field" becomes
// "com/korvimund/jni/Field", while a name without a package gives null.
char *java_name_char_replace(const char *text, char from, char to)
{
    if (!text || !std::strchr(text, from))
        return nullptr;
    char *copy = sm_strdup(text);
    if (copy)
        for (char *p = copy; *p; ++p)
            if (*p == from)
                *p = to;
    return copy;
}

// Returns a local reference, or null after a message, with no exception left pending.
jclass java_class_find(JAVA_LOADER_REC *loader, const char *name)
{
    JNIEnv *env = java_env();
    jclass found = nullptr;
    if (!loader) {
        // FindClass expects slashes between the package parts, while a class loader takes the
        // dotted name.
        char *slashed = java_name_char_replace(name, '.', '/');
        found = env->FindClass(slashed ? slashed : name);
        sm_ffree(slashed);
    } else {
        jstring text = java_text_to_string(env, name);
        found = static_cast<jclass>(env->CallObjectMethod(loader->loader, loader->load_class, text, JNI_TRUE));
        env->DeleteLocalRef(text);
    }
    if (!found) {
        env->ExceptionClear();
        // The message shows the dotted form whichever way the name was written.
        char *dotted = java_name_char_replace(name, '/', '.');
        java_message(JV_NO_CLASS, {dotted ? dotted : name});
        sm_ffree(dotted);
    }
    return found;
}

jobject java_object_new(JAVA_LOADER_REC *loader, jclass cls, const char *name)
{
    return object_new(loader, cls, name, "()V", "...()", nullptr, false);
}

// Like java_object_new, but the constructor receives the application wrapper kept in the bridge
// state.
jobject java_object_new_with_app(JAVA_LOADER_REC *loader, jclass cls, const char *name)
{
    return object_new(loader, cls, name, "(Lcom/korvimund/jni/ApplicationInterface;)V",
                      "...(com.korvimund.jni.ApplicationInterface)", java_state().application, true);
}

// The result is a global reference kept by the bridge, so callers must not delete it. The first
// call for an object makes the wrapper, and later calls return the same one.
jobject java_wrapper_get(int object_id)
{
    JavaBridgeState &s = java_state();
    JNIEnv *env = java_env();
    if (!env)
        return nullptr;
    /* The application is only an id: its wrapper lives in the bridge state. */
    if (object_id == PR_APPLICATION) {
        if (!s.application) {
            jobject made = wrapper_new(wrapper_classes[OBJ_APPLICATION], object_id);
            if (!made)
                return nullptr;
            s.application = env->NewGlobalRef(made);
            env->DeleteLocalRef(made);
        }
        return s.application;
    }
    void *object = sm_prop_objid_object(0, object_id);
    if (!object) {
        java_message(JV_NO_OBJECT, {object_id});
        return nullptr;
    }
    if (EXT_BLOCK *block = ext_block_find(*obj_ext_chain(object), EXT_JAVA))
        return ext_data<JAVA_OBJ_EXT>(block)->wrapper;
    int kind = obj_kind(object);
    // The table covers kinds 0 to 14. Anything else, such as the kind 16 record of a Java object,
    // gives null without a message.
    if (kind < 0 || kind >= 15)
        return nullptr;
    jobject made = wrapper_new(wrapper_classes[kind], object_id);
    if (!made)
        return nullptr;
    EXT_BLOCK *block = ext_block_new(EXT_JAVA, EXT_HEAD + sizeof(JAVA_OBJ_EXT));
    if (!block) {
        env->DeleteLocalRef(made);
        return nullptr;
    }
    auto *ext = ext_data<JAVA_OBJ_EXT>(block);
    ext->wrapper = env->NewGlobalRef(made);
    ext->handler = nullptr;
    env->DeleteLocalRef(made);
    ext_block_push(obj_ext_chain(object), block);
    // Ties the wrapper's life to the engine object. Later calls return early on finding the block,
    // so they add no second watch.
    obj_watch_add(object, java_wrapper_release, object);
    return ext->wrapper;
}

// Reads the int field "id" through the wrapper's own class; 0 when the class has no such field.
int java_object_id(jobject wrapper)
{
    JNIEnv *env = java_env();
    jclass cls = env->GetObjectClass(wrapper);
    jfieldID field = env->GetFieldID(cls, "id", "I");
    int id = 0;
    if (field)
        id = env->GetIntField(wrapper, field);
    else
        env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return id;
}

// Class and constructor are reset together, even without a Java environment, so that
// wrapper_class_ready looks both up afresh.
void java_wrapper_classes_forget()
{
    JNIEnv *env = java_env();
    for (JAVA_WRAPPER_CLASS_ROW &row : wrapper_classes) {
        if (row.cls && env)
            env->DeleteGlobalRef(row.cls);
        row.cls = nullptr;
        row.ctor = nullptr;
    }
}
