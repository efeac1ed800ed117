/*
 * javastart.cpp - starting the Java bridge: the VM library and its three
 * entry points, attaching to a running VM or creating one with the class
 * path, the application loader, the handler factory and the Application
 * wrapper; and stopping it again.
 */
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "javabridge.h"
#include "javascripts.h"
#include "korv/foundation.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osenv.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/java.h"
#include "korv/props.h"
#include "korv/tm/tmxa.h"

namespace {
// JNI packs the major version into the high 16 bits and the minor into the low 16, so 0x10002
// reads as 1.2 and versions can be compared as plain numbers, as vm_create does.
constexpr jint JNI_1_1 = 0x10001, JNI_1_2 = 0x10002;
enum { XA_LOADER_CREATED = 35 };
constexpr const char *LOADER_CLASS = "com.korvimund.jni.Loader";
constexpr const char *FACTORY_INTERFACE = "com.korvimund.jni.FactoryInterface";
constexpr const char *DEFAULT_FACTORY = "com.korvimund.jni.ClassTagFactory";

#ifdef _WIN32
constexpr char PATH_LIST_SEPARATOR = ';', DIRECTORY_SEPARATOR = '\\';
constexpr const char *DEFAULT_LIBRARY = "jvm.dll";
constexpr const char *JAVA_HOME_LIBRARY = "%s\\bin\\server\\jvm.dll";
#else
constexpr char PATH_LIST_SEPARATOR = ':', DIRECTORY_SEPARATOR = '/';
constexpr const char *DEFAULT_LIBRARY = "libjvm.so";
constexpr const char *JAVA_HOME_LIBRARY = "%s/lib/server/libjvm.so";
#endif

/* The argument block of the JNI 1.1 layout, 72 bytes on a 64-bit build:
 * offset 0 version, 8 properties, 16-39 seven ints, 40 the class path,
 * 48-71 three hooks. */
struct Jdk11InitArgs {
    jint version;
    char **properties;
    jint check_source, native_stack_size, java_stack_size, min_heap_size, max_heap_size, verify_mode;
    char *class_path;
    void *vfprintf_hook, *exit_hook, *abort_hook;
};

// The lookup is by symbol alone, so sm_slib_load must have succeeded first; the library name only
// fills in the message. Null goes back to the caller, which gives up the load.
void *entry_point(const char *symbol, const char *library)
{
    void *found = sm_slib_proc(symbol);
    if (!found)
        java_message(JV_NO_SYMBOL, {symbol, library});
    return found;
}

/* Attaches to a VM that already runs in the process; true when attached. */
bool vm_attach(JavaBridgeState &s)
{
    // There is room for one VM only. A count of 0 means none runs yet, and the false result sends
    // java_vm_start on to vm_create.
    JavaVM *vms[1] = {};
    jsize count = 0;
    if (s.get_created_vms(vms, 1, &count) != JNI_OK || count != 1)
        return false;
    JavaVMAttachArgs attach{JNI_1_2, nullptr, nullptr};
    void *env = nullptr;
    // A VM that refuses the 1.2 attach arguments gets a second try with none, which leaves it to
    // its defaults. The state is written only after one of the two succeeds.
    if (vms[0]->AttachCurrentThread(&env, &attach) != JNI_OK &&
        vms[0]->AttachCurrentThread(&env, nullptr) != JNI_OK)
        return false;
    s.vm = vms[0];
    s.env = static_cast<JNIEnv *>(env);
    s.created = false;
    return s.env != nullptr;
}

/* Creates a VM with the class path; true when it runs. */
bool vm_create(JavaBridgeState &s)
{
    // The VM writes its defaults straight into this block through an untyped pointer, so it starts
    // zeroed and aligned for pointers, and the struct laid over it must not be larger.
    alignas(8) unsigned char block[72] = {};
    static_assert(sizeof(Jdk11InitArgs) <= sizeof block);
    auto *old_args = reinterpret_cast<Jdk11InitArgs *>(block);
    old_args->version = JNI_1_2;
    JavaVM *vm = nullptr;
    void *env = nullptr;
    jint created = JNI_ERR;
    // The block asks for 1.2 and the version is read back after the call. Only a VM that accepts
    // and still reports at least 1.2 gets the option list; any other answer falls to the 1.1 block
    // below.
    if (s.get_default_args(block) == JNI_OK && old_args->version >= JNI_1_2) {
        // The option entry points into this string's own buffer, so the string has to stay alive
        // and unchanged until create_vm returns.
        std::string option = std::string("-Djava.class.path=") + java_class_path_build(nullptr);
        JavaVMOption options[1];
        options[0].optionString = option.data();
        options[0].extraInfo = nullptr;
        // JNI_TRUE is ignoreUnrecognized: the VM skips non-standard options it does not know
        // instead of failing to start.
        JavaVMInitArgs args{JNI_1_2, 1, options, JNI_TRUE};
        created = s.create_vm(&vm, &env, &args);
    } else {
        old_args->version = JNI_1_1;
        if (s.get_default_args(block) == JNI_OK) {
            // In the 1.1 form the class path replaces the VM's default one, so that default is
            // passed as the prefix and stays in front of the bridge's entries.
            std::string path = java_class_path_build(old_args->class_path);
            old_args->class_path = path.data();
            created = s.create_vm(&vm, &env, block);
        }
    }
    // One test covers every failure: created starts as JNI_ERR, so a VM that refuses both argument
    // forms also ends here.
    if (created != JNI_OK || !env) {
        java_message(JV_INIT_JVM);
        return false;
    }
    s.vm = vm;
    s.env = static_cast<JNIEnv *>(env);
    s.created = true;
    return true;
}

// Undoes a start that stopped halfway. The reset in sm_java_end also clears the entry points, so
// the next try has to go through sm_java_init, which loads them again.
int fail_start()
{
    sm_java_end();
    return -1;
}
} // namespace

JavaBridgeState &java_state()
{
    static JavaBridgeState s;
    return s;
}

namespace {
// A JNIEnv is valid only on its own thread, hence one value per thread; null means no native is
// running on it.
thread_local JNIEnv *calling_env = nullptr;
}

JNIEnv *java_env() { return calling_env ? calling_env : java_state().env; }

// The earlier value is kept and put back, not cleared, so calls can nest: if a native calls Java
// and that calls another native, the outer one finds its own environment again when the inner one
// returns.
JavaCallingEnv::JavaCallingEnv(JNIEnv *env) : previous(calling_env) { calling_env = env; }
JavaCallingEnv::~JavaCallingEnv() { calling_env = previous; }

// The SMJAVALIBRARY setting wins over JAVA_HOME, and that over the plain library name. configured
// becomes 1 for the first two, which lets the caller report a failed load only when somebody named
// a place. The JAVA_HOME text belongs to the state and lasts until the next such call or
// sm_java_end.
const char *java_vm_library_name(int *configured)
{
    JavaBridgeState &s = java_state();
    const char *option = setup_value("SMJAVALIBRARY");
    if (option && *option) {
        *configured = 1;
        return option;
    }
    const char *home = os_getenv("JAVA_HOME");
    if (home && *home) {
        sm_ffree(s.library_path);
        // The format's own "%s" is counted too, so the size is two bytes more than needed. On the
        // non-Windows build "/opt/jdk" gives 8 + 23 + 1 = 32 bytes for a text of 29 and its
        // terminator.
        size_t size = std::strlen(home) + std::strlen(JAVA_HOME_LIBRARY) + 1;
        s.library_path = static_cast<char *>(sm_fmalloc(size));
        if (s.library_path) {
            std::snprintf(s.library_path, size, JAVA_HOME_LIBRARY, home);
            *configured = 1;
            return s.library_path;
        }
    }
    *configured = 0;
    return DEFAULT_LIBRARY;
}

// Returns 0 only when the library is loaded and all three entry points are found; vm_attach and
// vm_create call through them without checking again.
int java_vm_library_load()
{
    JavaBridgeState &s = java_state();
    int configured = 0;
    const char *library = java_vm_library_name(&configured);
    if (sm_slib_load(library) != 0) {
        if (configured)
            java_message(JV_LOAD_DLL, {library});
        return -1;
    }
    s.get_default_args = reinterpret_cast<jni_get_default_args_fn>(entry_point("JNI_GetDefaultJavaVMInitArgs", library));
    if (!s.get_default_args)
        return -1;
    s.get_created_vms = reinterpret_cast<jni_get_created_vms_fn>(entry_point("JNI_GetCreatedJavaVMs", library));
    if (!s.get_created_vms)
        return -1;
    s.create_vm = reinterpret_cast<jni_create_vm_fn>(entry_point("JNI_CreateJavaVM", library));
    return s.create_vm ? 0 : -1;
}

// Joins the prefix, the class path and the bridge's jar, leaving out empty parts and their
// separators. With no prefix, a class path of "/a.jar" and an SMBASE of "/korv", the non-Windows
// result is "/a.jar:/korv/config/kor4.jar". The result is also published as CLASSPATH.
const char *java_class_path_build(const char *prefix)
{
    std::string path;
    if (prefix && *prefix)
        path = prefix;
    std::string configured = settings_value("Environment", "CLASSPATH", "", 2048);
    // The Environment setting hides the process variable, which is read only when the setting is
    // empty. The pointer may refer to configured, so that string must outlive its use.
    const char *value = !configured.empty() ? configured.c_str() : os_getenv("CLASSPATH");
    if (value && *value) {
        if (!path.empty())
            path += PATH_LIST_SEPARATOR;
        path += value;
    }
    if (const char *base = setup_value("SMBASE"); base && *base) {
        if (!path.empty())
            path += PATH_LIST_SEPARATOR;
        path = path + base + DIRECTORY_SEPARATOR + "config" + DIRECTORY_SEPARATOR + "kor4.jar";
    }
    /* The environment keeps pointing at this text: it lives for the process. */
    static std::string kept;
    // The value read above may be this very text from an earlier call, so the new path is finished
    // in a local string before the old one is overwritten.
    kept = path;
    os_setenv("CLASSPATH", kept.c_str());
    return kept.c_str();
}

// The record reaches the state only after every step has succeeded; each failure before that
// releases what was made so far and leaves s.loader as it was. The flag is merely passed on to the
// XA hook.
int java_loader_create(int flag)
{
    JavaBridgeState &s = java_state();
    JNIEnv *env = s.env;
    auto *rec = static_cast<JAVA_LOADER_REC *>(malloc_or_warn(sizeof(JAVA_LOADER_REC)));
    if (!rec)
        return -1;
    *rec = JAVA_LOADER_REC{};
    rec->loader_class = java_class_find(nullptr, LOADER_CLASS);
    if (!rec->loader_class) {
        sm_ffree(rec);
        return -1;
    }
    // Each row holds the address of the record's field to fill, so one loop does the lookups and
    // the error handling for all of them.
    struct Method {
        jmethodID *id;
        const char *name, *signature, *description;
    } methods[] = {
        {&rec->load_class, "loadClass", "(Ljava/lang/String;Z)Ljava/lang/Class;", "Class loadClass(String, boolean)"},
        {&rec->set_loader, "setKrvLoader", "(Lcom/korvimund/jni/Loader;)V",
         "void setKrvLoader(com.korvimund.jni.Loader)"},
        {&rec->add_path, "addPath", "(Ljava/lang/String;)V", "void addPath(String)"},
    };
    for (Method &m : methods) {
        *m.id = env->GetMethodID(rec->loader_class, m.name, m.signature);
        if (!*m.id) {
            // A failed GetMethodID leaves a Java exception pending, and most JNI calls are not
            // allowed until it is cleared.
            env->ExceptionClear();
            java_message(JV_NO_METHOD, {m.description, LOADER_CLASS});
            env->DeleteLocalRef(rec->loader_class);
            sm_ffree(rec);
            return -1;
        }
    }
    rec->loader = java_object_new(nullptr, rec->loader_class, LOADER_CLASS);
    if (!rec->loader) {
        env->DeleteLocalRef(rec->loader_class);
        sm_ffree(rec);
        return -1;
    }
    /* The XA layer sees the loader first and may refuse it, or take the
     * record over: the bridge still loads through it (start-up needs a
     * loader) but leaves releasing it to the hook. */
    int answer = 0;
    if (xa_hook_fn xa = hook_cells().xa_hook) {
        XA_REQUEST request{flag, rec};
        answer = xa(XA_LOADER_CREATED, &request);
    }
    // A negative answer refuses the loader and fails the start, 0 leaves it to the bridge, and a
    // positive one marks it as taken. Without a hook the answer stays 0.
    if (answer < 0) {
        env->DeleteGlobalRef(rec->loader);
        env->DeleteLocalRef(rec->loader_class);
        sm_ffree(rec);
        return -1;
    }
    s.loader = rec;
    s.loader_taken = answer > 0;
    return 0;
}

// Needs s.loader, since both the interface and the factory class are found through it.
// SMJAVAFACTORY may name another class in place of the default one.
int java_factory_create()
{
    JavaBridgeState &s = java_state();
    JNIEnv *env = s.env;
    auto *rec = static_cast<JAVA_FACTORY_REC *>(malloc_or_warn(sizeof(JAVA_FACTORY_REC)));
    if (!rec)
        return -1;
    *rec = JAVA_FACTORY_REC{};
    jclass interface_class = java_class_find(s.loader, FACTORY_INTERFACE);
    const char *option = setup_value("SMJAVAFACTORY");
    const char *name = option && *option ? option : DEFAULT_FACTORY;
    rec->factory_class = interface_class ? java_class_find(s.loader, name) : nullptr;
    // A configured class must implement the interface. Setting the pointer to null after the
    // message skips the construction and leads into the common failure branch below.
    if (rec->factory_class && !env->IsAssignableFrom(rec->factory_class, interface_class)) {
        java_message(JV_NO_ASSIGN, {name, FACTORY_INTERFACE});
        env->DeleteLocalRef(rec->factory_class);
        rec->factory_class = nullptr;
    }
    if (interface_class)
        env->DeleteLocalRef(interface_class);
    if (rec->factory_class)
        rec->factory = java_object_new_with_app(s.loader, rec->factory_class, name);
    if (!rec->factory) {
        if (rec->factory_class)
            env->DeleteLocalRef(rec->factory_class);
        sm_ffree(rec);
        return -1;
    }
    s.factory = rec;
    return 0;
}

// Gives the object a chance to run its own discard() and then deletes the global reference, so the
// caller must not use it afterwards. Without a running environment nothing is released.
void java_class_discard(jobject object)
{
    JNIEnv *env = java_state().env;
    if (!env || !object)
        return;
    jclass cls = env->GetObjectClass(object);
    jmethodID discard = env->GetMethodID(cls, "discard", "()V");
    if (discard)
        env->CallVoidMethod(object, discard);
    // Clears either the error from a class that has no discard() or an exception thrown by it;
    // neither stops the release.
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    env->DeleteGlobalRef(object);
}

// Each step is skipped when its result is already in the state, and any step that fails takes
// everything down through fail_start. The entry points must be loaded beforehand.
int java_vm_start()
{
    JavaBridgeState &s = java_state();
    // Attaching is tried first because a process that already hosts a VM generally cannot create a
    // second one.
    if (!s.env && !vm_attach(s) && !vm_create(s))
        return fail_start();
    if (!s.loader && java_loader_create(1) != 0)
        return fail_start();
    /* The Application wrapper comes before the factory: the factory's
     * constructor is handed it. */
    if (!s.application && !java_wrapper_get(PR_APPLICATION))
        return fail_start();
    if (!s.factory && java_factory_create() != 0)
        return fail_start();
    s.env->CallVoidMethod(s.loader->loader, s.loader->set_loader, nullptr);
    java_exception_show();
    if (!s.natives_registered) {
        if (java_natives_register_all() < 0)
            return fail_start();
        s.natives_registered = true;
    }
    /* From now on the engine thread runs inside the monitor every native
     * enters; it lets it go only while it waits for a key. */
    if (!s.monitor_held && s.env->MonitorEnter(s.application) == JNI_OK)
        s.monitor_held = true;
    // Failing to enter the monitor does not fail the start: monitor_held stays false and
    // java_input_wait then does nothing.
    return 0;
}

// Call it in pairs on the engine thread, nonzero before the wait and 0 after it, because Java
// monitors count their entries. monitor_held stays true during the wait, so that the second call
// passes the check and enters again.
void java_input_wait(int waiting)
{
    JavaBridgeState &s = java_state();
    if (!s.env || !s.application || !s.monitor_held)
        return;
    if (waiting)
        s.env->MonitorExit(s.application);
    else
        s.env->MonitorEnter(s.application);
}

// A second call while the bridge runs does nothing and returns 0. Otherwise the library comes
// first, as starting the VM calls through its entry points.
extern "C" int sm_java_init(void)
{
    if (java_state().env)
        return 0;
    if (java_vm_library_load() != 0)
        return -1;
    if (java_object_systems_register() != 0)
        return -1;
    return java_vm_start();
}

// Also serves starts that stopped halfway, so each part is tested before it is released. All
// references go while the environment still works, then the VM, then the engine's own memory.
extern "C" int sm_java_end(void)
{
    JavaBridgeState &s = java_state();
    if (JNIEnv *env = s.env) {
        if (s.loader && !s.loader_taken) {
            java_class_discard(s.loader->loader);
            if (s.loader->loader_class)
                env->DeleteLocalRef(s.loader->loader_class);
        }
        if (s.factory) {
            env->DeleteGlobalRef(s.factory->factory);
            if (s.factory->factory_class)
                env->DeleteLocalRef(s.factory->factory_class);
        }
        if (s.application) {
            // The monitor has to be left while the reference still names the object, so this comes
            // before the global reference is deleted.
            if (s.monitor_held)
                env->MonitorExit(s.application);
            env->DeleteGlobalRef(s.application);
        }
        for (jobject f : s.functions)
            if (f)
                env->DeleteGlobalRef(f);
        for (JAVA_UCI_IDS &ids : s.uci)
            if (ids.cls)
                env->DeleteGlobalRef(ids.cls);
        java_wrapper_classes_forget();
        /* Only a VM the bridge made is destroyed; one it joined keeps running
         * for whoever made it. */
        if (s.created)
            s.vm->DestroyJavaVM();
        else
            s.vm->DetachCurrentThread();
    }
    // A loader taken over by the XA hook keeps its record as well as its Java object; the reset
    // below only drops the bridge's pointer to it.
    if (!s.loader_taken)
        sm_ffree(s.loader);
    sm_ffree(s.factory);
    sm_ffree(s.library_path);
    bool registered = s.natives_registered;
    // With env null again, java_env yields null outside natives, and sm_java_init will start
    // afresh.
    s = JavaBridgeState{};
    s.natives_registered = registered;
    return 0;
}
