/*
 * javabridge.h - the Java bridge inside: its one state record, the loader
 * and factory records, and the services every part of the bridge uses.
 * Only the bridge includes jni.h.
 */
#ifndef KORV_JAVABRIDGE_H
#define KORV_JAVABRIDGE_H

#include <initializer_list>
#include <string>

#include "korvjni.h"

#include "korv/java/events.h"

/* The bridge's messages in the message file. */
enum {
    JV_LOAD_DLL = 33228,
    JV_NO_SYMBOL = 33229,
    JV_INIT_JVM = 33230,
    JV_NO_CLASS = 33231,
    JV_NO_METHOD = 33232,
    JV_NO_CTOR = 33233,
    JV_NEW_OBJECT = 33234,
    JV_NO_ASSIGN = 33235,
    JV_NO_OBJECT = 33236,
    JV_NO_TAG = 33237,
    JV_REGISTER = 33238,
};

/* The application's class loader: com.korvimund.jni.Loader and its methods. */
struct JAVA_LOADER_REC {
    jclass loader_class;  /* as found (a local reference of the start-up call) */
    jobject loader;       /* global reference of the instance */
    jmethodID load_class; /* loadClass(String, boolean) */
    jmethodID set_loader; /* setKrvLoader(Loader) */
    jmethodID add_path;   /* addPath(String) */
};

/* The methods and fields of a UCI helper class (scripts' Java and EJB
 * objects), looked up once per class. */
struct JAVA_UCI_IDS {
    jclass cls; /* global reference; null: not looked up yet */
    jmethodID ctor, resolve, call, get, set, xlate, create;
    jfieldID result, code, message, details;
};

/* The handler factory. */
struct JAVA_FACTORY_REC {
    jclass factory_class; /* as found through the application loader */
    jobject factory;      /* global reference of the instance */
};

using jni_get_default_args_fn = jint(JNICALL *)(void *args);
using jni_get_created_vms_fn = jint(JNICALL *)(JavaVM **vms, jsize size, jsize *count);
using jni_create_vm_fn = jint(JNICALL *)(JavaVM **vm, void **env, void *args);

/* The bridge's one state for the process; all empty before start-up. */
struct JavaBridgeState {
    JNIEnv *env = nullptr;                          /* the engine thread's; null: not running */
    JavaVM *vm = nullptr;                           /* the VM attached to or created */
    bool created = false;                           /* the bridge created the VM (else attached) */
    jni_get_default_args_fn get_default_args = nullptr; /* the three entry points of the VM library */
    jni_get_created_vms_fn get_created_vms = nullptr;
    jni_create_vm_fn create_vm = nullptr;
    char *library_path = nullptr;                   /* built from JAVA_HOME, rebuilt each time */
    JAVA_LOADER_REC *loader = nullptr;              /* the application loader */
    bool loader_taken = false;                      /* the XA hook took the loader over: it releases it */
    JAVA_FACTORY_REC *factory = nullptr;            /* the handler factory */
    jobject application = nullptr;                  /* global ref: the Application wrapper, monitor of every native */
    jobject functions[4] = {};                      /* global refs: WLEServer, WS, Com, TP function objects */
    bool natives_registered = false;                /* set once, kept across sm_java_end */
    bool monitor_held = false;                      /* the engine thread holds the Application's monitor */
    JAVA_UCI_IDS uci[2] = {};                       /* the Java and the EJB UCI classes, kept while running */
};
JavaBridgeState &java_state();
/* The environment of the calling thread: a native method's own while it
 * runs (a Java thread may call it), else the engine thread's. */
JNIEnv *java_env();
/* Set by a native method for its duration; see java_env. */
struct JavaCallingEnv {
    explicit JavaCallingEnv(JNIEnv *env);
    ~JavaCallingEnv();
    JavaCallingEnv(const JavaCallingEnv &) = delete;
    JavaCallingEnv &operator=(const JavaCallingEnv &) = delete;
    JNIEnv *previous;
};

/* Start-up. */
int java_vm_library_load();
const char *java_vm_library_name(int *configured);
int java_vm_start();
const char *java_class_path_build(const char *prefix);
int java_loader_create(int flag);
int java_factory_create();
void java_class_discard(jobject object);

/* Classes, objects and wrappers. */
jclass java_class_find(JAVA_LOADER_REC *loader, const char *name);
char *java_name_char_replace(const char *text, char from, char to);
jobject java_object_new(JAVA_LOADER_REC *loader, jclass cls, const char *name);
jobject java_object_new_with_app(JAVA_LOADER_REC *loader, jclass cls, const char *name);
jobject java_wrapper_get(int object_id);
int java_object_id(jobject wrapper);
/* Forgets the cached wrapper classes and the Application wrapper's class
 * (the VM they came from is gone). */
void java_wrapper_classes_forget();

/* Exceptions and messages. */
int java_exception_text(char **text);
void java_exception_show();
/* One argument of a bridge message: a text for "%s" or a number for "%d". */
struct JavaMessageArg {
    const char *text = nullptr;
    long number = 0;
    JavaMessageArg(const char *t) : text(t) {}
    JavaMessageArg(int n) : number(n) {}
};
void java_message(int number, std::initializer_list<JavaMessageArg> args = {});
/* The message text with its "%s" and "%d" filled in, cut to 4095 bytes. */
std::string java_message_format(const char *format, std::initializer_list<JavaMessageArg> args);

/* The Java hook and handler calls. */
struct WIDGET_REC;
int java_event_dispatch(int event, ...);
jmethodID java_handler_call(void *object, int event);
jmethodID java_field_handler_call(WIDGET_REC *widget, int event);
jmethodID java_handler_object(void *object, const char *factory_method, const char *factory_signature,
                              const char *method, const char *signature);
int java_natives_register_class(const char *name, jclass cls, const JNINativeMethod *table, int count);
/* Event 1005: the screen handler's service function of that name called
 * with the screen's wrapper and a function object, its result stored into
 * the value by the value's type; 1 when it was called. */
struct SCREEN_REC;
struct QPL_VALUE;
int java_ws_function_call(SCREEN_REC *screen, const char *name, QPL_VALUE *value);

/* Native-method registration: one row per class of the generated table. */
struct JNI_CLASS_ROW {
    const char *name;               /* dotted class name */
    const JNINativeMethod *methods; /* JNI's own rows */
    int count;
};
/* What the database and transaction managers, the middleware, the XA
 * layer and the report writer are handed when the natives are registered. */
struct JAVA_BRIDGE_INFO {
    int (*hook)(int event, ...); /* java_event_dispatch */
    jobject application;         /* the Application wrapper */
};
int java_natives_register_all();

/* Whose hook and monitor a forwarding native uses: the bridge's own, or
 * the words the transaction or the database manager kept of the
 * announcement when they registered their classes. */
enum class ForwardOwner { bridge, tm, dm };
JAVA_BRIDGE_INFO java_forward_info(ForwardOwner owner);
/* The managers' part of the announcement: keep the words, register the
 * class through the kept hook (event 1002); its answer. */
int sm_tm_jni_register(const JAVA_BRIDGE_INFO *info);
/* A generated table by class name (without the package): its rows, their
 * count, and the methods the class declares that this build has not got. */
struct JavaNativeTable {
    const JNINativeMethod *methods = nullptr;
    int count = 0;
    const char *const *absent = nullptr;
};
JavaNativeTable java_native_table(const char *class_name);
/* The cached function objects of the natives and event 1005. */
jobject java_function_object(int which);
enum { JF_WLE_SERVER, JF_WS, JF_COM, JF_TP, JF_COUNT };

/* Texts: one byte per character on the engine side. */
char *java_string_to_text(JNIEnv *env, jstring string);
jstring java_text_to_string(JNIEnv *env, const char *text);
void java_text_release(JNIEnv *env, jstring string, char *text);

#endif
