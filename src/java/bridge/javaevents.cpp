/*
 * javaevents.cpp - the Java hook: screen, field, group, grid and tab-card
 * events handed to the Java handler object of the object concerned, the
 * text conversions of the native methods, restarts of the loader and the
 * registration of the managers' native classes.
 *
 * A screen object names its handler by its Java tag (edit 109); the handler
 * factory turns the tag into a handler object once and the object's tag-27
 * block keeps it, so every later event of that object reuses it.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "javabridge.h"
#include "korv/foundation.h"
#include "korv/java/events.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/reftypes.h"
#include "korv/foundation/hookcells.h"
#include "korv/props/objid.h"
#include "korv/qpl/calc.h"
#include "javascripts.h"

namespace {
enum { JAVA_TAG = 109 };

/* One row per event 0-21: the factory method that hands out the handler
 * and the handler's method. Field events (2-4, 13, 14) go by widget kind. */
struct JAVA_HANDLER_ROW {
    // The members are all null in the rows of field events, which java_handler_call takes as no
    // handler.
    const char *factory_method, *factory_signature, *method, *signature;
};
// Each factory macro expands to two initializers, the method and its signature, so a row is one
// macro and two more values.
#define SCREEN_FACTORY "getScreenHandler", "(Ljava/lang/String;)Lcom/korvimund/jni/ScreenHandler;"
#define GROUP_FACTORY "getGroupHandler", "(Ljava/lang/String;)Lcom/korvimund/jni/GroupHandler;"
#define GRID_FACTORY "getGridHandler", "(Ljava/lang/String;)Lcom/korvimund/jni/GridHandler;"
#define CARD_FACTORY "getTabCardHandler", "(Ljava/lang/String;)Lcom/korvimund/jni/TabCardHandler;"
// The last letter of a signature matters beyond the lookup: handler_call reads it to choose
// between an int call and a void call.
#define SCREEN_ARGS "(Lcom/korvimund/jni/ScreenInterface;I)V"
#define GROUP_ARGS "(Lcom/korvimund/jni/GroupInterface;I)I"
#define GRID_ARGS "(Lcom/korvimund/jni/GridInterface;Lcom/korvimund/jni/FieldInterface;II)I"
#define CARD_ARGS "(Lcom/korvimund/jni/FieldInterface;I)V"
// The event number is the index, so rows can't be moved and the empty ones must stay. Event 7, for
// instance, gets its handler from getGroupHandler and calls groupValidate.
const JAVA_HANDLER_ROW handler_rows[22] = {
    {SCREEN_FACTORY, "screenEntry", SCREEN_ARGS},
    {SCREEN_FACTORY, "screenExit", SCREEN_ARGS},
    {},
    {},
    {},
    {GROUP_FACTORY, "groupEntry", GROUP_ARGS},
    {GROUP_FACTORY, "groupExit", GROUP_ARGS},
    {GROUP_FACTORY, "groupValidate", GROUP_ARGS},
    {GRID_FACTORY, "gridEntry", GRID_ARGS},
    {GRID_FACTORY, "gridExit", GRID_ARGS},
    {GRID_FACTORY, "gridValidate", GRID_ARGS},
    {GRID_FACTORY, "gridRowEntry", GRID_ARGS},
    {GRID_FACTORY, "gridRowExit", GRID_ARGS},
    {},
    {},
    {CARD_FACTORY, "cardCardEntry", CARD_ARGS},
    {CARD_FACTORY, "cardExpose", CARD_ARGS},
    {CARD_FACTORY, "cardCardExit", CARD_ARGS},
    {CARD_FACTORY, "cardHide", CARD_ARGS},
    {SCREEN_FACTORY, "screenKey", SCREEN_ARGS},
    {SCREEN_FACTORY, "screenWebEnter", "(Lcom/korvimund/jni/ScreenInterface;)V"},
    {SCREEN_FACTORY, "screenWebExit", "(Lcom/korvimund/jni/ScreenInterface;)V"},
};

/* Field handler kind and method prefix by widget type; null: no handler. */
struct FieldKind {
    // The kind goes into the names of the factory method and of the handler class, the prefix into
    // the name of the handler's method.
    const char *kind, *prefix;
};
// Types that share a handler class, 2 with 3 and 10 with 11, are not told apart in Java.
FieldKind field_kind(int widget_type)
{
    switch (widget_type) {
    case 1: return {"DynamicLabel", "label"};
    case 2:
    case 3: return {"Text", "text"};
    case 4: return {"Button", "button"};
    case 5: return {"Togglebutton", "togglebutton"};
    case 6: return {"Radiobutton", "radiobutton"};
    case 7: return {"Checkbox", "checkbox"};
    case 8: return {"Optionmenu", "optionmenu"};
    case 9: return {"Listbox", "listbox"};
    case 10:
    case 11: return {"Scale", "scale"};
    case 12: return {"Combobox", "combobox"};
    case 15: return {"TabCard", "card"};
    case 20: return {"ActiveX", "activex"};
    default: return {nullptr, nullptr};
    }
}

struct FieldEvent {
    // The suffix completes the method name begun by the widget's prefix. Null for an event that is
    // not a field event.
    const char *suffix, *signature;
};
FieldEvent field_event(int event)
{
    // Entry, exit and validation pass two ints after the field, activation and double click one;
    // the argument lists built in dispatch and java_validation_event must agree.
    switch (event) {
    case 2: return {"Entry", "(Lcom/korvimund/jni/FieldInterface;II)I"};
    case 3: return {"Exit", "(Lcom/korvimund/jni/FieldInterface;II)I"};
    case 4: return {"Validate", "(Lcom/korvimund/jni/FieldInterface;II)I"};
    case 13: return {"Activate", "(Lcom/korvimund/jni/FieldInterface;I)I"};
    case 14: return {"DoubleClick", "(Lcom/korvimund/jni/FieldInterface;I)I"};
    default: return {nullptr, nullptr};
    }
}

// What the bridge keeps on an object: the Java object that stands for it in calls, and the handler
// that receives them. The handler is a global reference, set by java_handler_object at the first
// event that needs it.
struct JAVA_OBJ_EXT {
    jobject wrapper;
    jobject handler;
};
JAVA_OBJ_EXT *java_ext(void *object)
{
    // A null object and an object without a Java block both give null, so callers need one test.
    EXT_BLOCK *block = object ? ext_block_find(*obj_ext_chain(object), EXT_JAVA) : nullptr;
    return block ? ext_data<JAVA_OBJ_EXT>(block) : nullptr;
}

jobject wrapper_of(void *object)
{
    JAVA_OBJ_EXT *ext = java_ext(object);
    return ext ? ext->wrapper : nullptr;
}

jvalue obj(jobject o)
{
    // The union is zeroed before the one member is set; a null reference is a valid argument and
    // arrives in Java as null.
    jvalue v{};
    v.l = o;
    return v;
}
jvalue num(int i)
{
    jvalue v{};
    v.i = i;
    return v;
}

/* Calls the method on the handler of the object with the object's wrapper
 * first: the int answer for a method whose signature ends in I, else 0. */
int handler_call(void *object, jmethodID method, const char *signature, std::initializer_list<jvalue> tail)
{
    // The method must have been looked up before, since that lookup creates the wrapper and
    // handler read here. Without a method or handler the event counts as answered with 0.
    JAVA_OBJ_EXT *ext = java_ext(object);
    if (!method || !ext || !ext->handler)
        return 0;
    JNIEnv *env = java_state().env;
    std::vector<jvalue> args{obj(ext->wrapper)};
    args.insert(args.end(), tail.begin(), tail.end());
    std::string sig = signature;
    // A signature ending in "I)I" takes the int call, one ending in "I)V" the void call. Choosing
    // by signature keeps the call in step with the method that was looked up.
    if (!sig.empty() && sig.back() == 'I')
        return env->CallIntMethodA(ext->handler, method, args.data());
    env->CallVoidMethodA(ext->handler, method, args.data());
    return 0;
}

int object_event(int event, void *object, std::initializer_list<jvalue> tail)
{
    // The lookup runs as an argument, thus before handler_call reads the object's block. The table
    // is indexed without a check, so the event must be 0 to 21.
    return handler_call(object, java_handler_call(object, event), handler_rows[event].signature, tail);
}

int field_event_call(int event, FIELD_REC *element, std::initializer_list<jvalue> tail)
{
    // Handlers hang on the widget, not on the element. With no element or no widget the lookup
    // gives null and the answer is 0.
    WIDGET_REC *w = element ? element->widget : nullptr;
    return handler_call(w, java_field_handler_call(w, event), field_event(event).signature, tail);
}

/* A grid event: the grid's handler with the wrapper of the element's widget. */
int grid_event(int event, void *grid, FIELD_REC *element, int occurrence, int flags)
{
    void *widget = element ? element->widget : nullptr;
    // The handler lookup makes a wrapper for the grid alone, so the one for the cell's widget is
    // made here. Without a widget Java receives null as the field.
    if (widget && !wrapper_of(widget))
        java_wrapper_get(sm_prop_objid_of(0, widget));
    return object_event(event, grid, {obj(wrapper_of(widget)), num(occurrence), num(flags)});
}

/* The signature of a service function by the type of the value that
 * receives its result. */
enum : uint32_t { VALUE_OBJECT = 0x80 };
std::string service_signature(uint32_t type, bool xa)
{
    const char *ws = "(Lcom/korvimund/jni/ScreenInterface;Lcom/korvimund/jni/WSFunctionsInterface;)";
    // The result type decides the last part: a QV_REAL value looks for a method ending in "D", a
    // QV_STRING value for one returning a String. The flag matters to QV_INT alone.
    switch (type) {
    case QV_REAL: return std::string(ws) + "D";
    case QV_BOOL: return std::string(ws) + "Z";
    case QV_STRING: return std::string(ws) + "Ljava/lang/String;";
    case QV_INT:
        return xa ? std::string(ws) + "I"
                  : "(Lcom/korvimund/jni/ScreenInterface;Lcom/korvimund/jni/TPFunctionsInterface;)I";
    case VALUE_OBJECT: return std::string(ws) + "Ljava/lang/Object;";
    default: return std::string(ws) + "V";
    }
}

int dispatch(int event, va_list ap)
{
    // Arguments are read by position and type without any check, so each case must match exactly
    // what callers of java_event_dispatch pass for that event.
    JavaBridgeState &s = java_state();
    JNIEnv *env = s.env;
    switch (event) {
    case 0:
    case 1:
    case 19: {
        auto *screen = va_arg(ap, SCREEN_REC *);
        int value = va_arg(ap, int);
        // Screen handler methods return nothing, so these events answer 0 whatever the handler
        // did.
        object_event(event, screen, {num(value)});
        return 0;
    }
    case 20:
    case 21: {
        auto *screen = va_arg(ap, SCREEN_REC *);
        object_event(event, screen, {});
        return 0;
    }
    case 2:
    case 3: {
        auto *element = va_arg(ap, FIELD_REC *);
        int flags = va_arg(ap, int);
        return field_event_call(event, element, {num(element ? elem_occurrence(element) : 0), num(flags)});
    }
    case 4: {
        // Validation comes with a data reference instead of an element; the occurrence is taken
        // from the reference and the widget from the element it leads to.
        auto *ref = va_arg(ap, DATA_REF *);
        int flags = va_arg(ap, int);
        FIELD_REC *element = ref ? dataref_element(ref) : nullptr;
        return field_event_call(event, element, {num(ref ? ref->occurrence : 0), num(flags)});
    }
    case 5:
    case 6:
    case 7: {
        auto *group = va_arg(ap, GROUP_REC *);
        int flags = va_arg(ap, int);
        return object_event(event, group, {num(flags)});
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: {
        // The grid receives the event, while the element only tells which field is passed along;
        // it may be null.
        void *grid = va_arg(ap, void *);
        auto *element = va_arg(ap, FIELD_REC *);
        int occurrence = va_arg(ap, int);
        int flags = va_arg(ap, int);
        return grid_event(event, grid, element, occurrence, flags);
    }
    case 13: {
        auto *element = va_arg(ap, FIELD_REC *);
        int key = va_arg(ap, int);
        return field_event_call(event, element, {num(key)});
    }
    case 14: {
        auto *element = va_arg(ap, FIELD_REC *);
        return field_event_call(event, element, {num(element ? elem_occurrence(element) : 0)});
    }
    case 15:
    case 16:
    case 17:
    case 18: {
        void *card = va_arg(ap, void *);
        int value = va_arg(ap, int);
        // The card's handler comes from getTabCardHandler, the same factory method that field
        // events of widget type 15 use, so one cached handler serves both.
        object_event(event, card, {num(value)});
        return 0;
    }
    case 22:
        *va_arg(ap, JNIEnv **) = env;
        return 0;
    case 23: {
        auto *out = va_arg(ap, jstring *);
        // The conversion uses the environment passed in, not the stored one: a JNIEnv is valid
        // only on its own thread, and native methods may run on another.
        auto *caller = va_arg(ap, JNIEnv *);
        *out = java_text_to_string(caller, va_arg(ap, const char *));
        return 0;
    }
    case 24:
        // Releases a text such as event 25 hands out; that text belongs to the caller until then.
        sm_ffree(va_arg(ap, char *));
        return 0;
    case 25: {
        auto *out = va_arg(ap, char **);
        auto *caller = va_arg(ap, JNIEnv *);
        *out = java_string_to_text(caller, va_arg(ap, jstring));
        return 0;
    }
    case 1000:
        // Does nothing while a loader exists. After event 1001 it is the way to get a new one.
        if (!s.loader)
            java_vm_start();
        return 0;
    case 1001:
        // A loader marked as taken is neither discarded nor freed here; the state just lets go of
        // it.
        if (s.loader && !s.loader_taken) {
            java_class_discard(s.loader->loader);
            sm_ffree(s.loader);
        }
        s.loader = nullptr;
        s.loader_taken = false;
        // The factory goes with the loader. Until a new loader is there, java_handler_object finds
        // no handlers and events answer 0.
        if (s.factory) {
            env->DeleteGlobalRef(s.factory->factory);
            sm_ffree(s.factory);
            s.factory = nullptr;
        }
        return 0;
    case 1005: {
        auto *screen = va_arg(ap, SCREEN_REC *);
        const char *name = va_arg(ap, const char *);
        auto *value = va_arg(ap, QPL_VALUE *);
        HookCells &hooks = hook_cells();
        // Without either hook there is no function object to pass, so the Java method is not
        // looked for.
        if (!hooks.xa_hook && !hooks.middleware_hook)
            return 0;
        return java_ws_function_call(screen, name, value);
    }
    case 1002: {
        const char *name = va_arg(ap, const char *);
        auto *table = va_arg(ap, JNINativeMethod *);
        int count = va_arg(ap, int);
        // The class reference is local and needed only for the registration, so it is deleted as
        // soon as that is done, whatever the result.
        jclass cls = java_class_find(nullptr, name);
        if (!cls)
            return -1;
        int result = java_natives_register_class(name, cls, table, count);
        env->DeleteLocalRef(cls);
        return result == 0 ? 0 : -1;
    }
    default:
        return 0;
    }
}
} // namespace

jmethodID java_handler_call(void *object, int event)
{
    // The range is tested before the table is read. Field events end here too, because their rows
    // have no method; they go through java_field_handler_call.
    if (event < 0 || event >= 22 || !handler_rows[event].method)
        return nullptr;
    const JAVA_HANDLER_ROW &row = handler_rows[event];
    return java_handler_object(object, row.factory_method, row.factory_signature, row.method, row.signature);
}

jmethodID java_field_handler_call(WIDGET_REC *widget, int event)
{
    if (!widget)
        return nullptr;
    FieldKind kind = field_kind(widget->widget_type);
    FieldEvent what = field_event(event);
    if (!kind.kind || !what.suffix)
        return nullptr;
    // Entering and leaving a card as a field become cardTabEntry and cardTabExit, apart from the
    // cardCardEntry and cardCardExit of events 15 and 17. Other field events keep the plain
    // prefix, as in cardValidate.
    const char *prefix = widget->widget_type == 15 && (event == 2 || event == 3) ? "cardTab" : kind.prefix;
    // For widget type 7 and event 4 this gives getCheckboxHandler, a signature returning
    // CheckboxHandler, and the method checkboxValidate.
    std::string factory = std::string("get") + kind.kind + "Handler";
    std::string factory_signature = std::string("(Ljava/lang/String;)Lcom/korvimund/jni/") + kind.kind + "Handler;";
    std::string method = std::string(prefix) + what.suffix;
    return java_handler_object(widget, factory.c_str(), factory_signature.c_str(), method.c_str(), what.signature);
}

jmethodID java_handler_object(void *object, const char *factory_method, const char *factory_signature,
                              const char *method, const char *signature)
{
    JavaBridgeState &s = java_state();
    JNIEnv *env = s.env;
    // An object without a Java tag leaves here, before a wrapper is made for it, so untagged
    // objects cost just this search.
    edit_item *tag_edit = object ? edit_find(obj_ext_chain(object), JAVA_TAG) : nullptr;
    if (!env || !tag_edit)
        return nullptr;
    // The addition counts in whole edit_item units: the tag's text starts two of them past the
    // start of the edit.
    const char *tag = reinterpret_cast<const char *>(tag_edit + 2);
    if (!wrapper_of(object) && !java_wrapper_get(sm_prop_objid_of(0, object)))
        return nullptr;
    // Read after the wrapper call, since an object without a wrapper may have had no Java block
    // before it.
    JAVA_OBJ_EXT *ext = java_ext(object);
    if (!s.loader || !ext)
        return nullptr;
    // The factory is asked once per object. A failure stores nothing, so the next event asks again
    // and reports again.
    if (!ext->handler) {
        if (!s.factory)
            return nullptr;
        jmethodID get = env->GetMethodID(s.factory->factory_class, factory_method, factory_signature);
        if (!get) {
            // A failed lookup leaves an exception pending, and it must be cleared before further
            // JNI calls are made for the message.
            env->ExceptionClear();
            std::string described = std::string(factory_method) + factory_signature;
            java_message(JV_NO_METHOD, {described.c_str(), "class tag factory"});
            return nullptr;
        }
        jstring text = java_text_to_string(env, tag);
        jobject handler = env->CallObjectMethod(s.factory->factory, get, text);
        env->DeleteLocalRef(text);
        if (!handler) {
            // Null can mean that the factory threw or that it knows no such tag; the exception is
            // shown first, then the tag is named.
            java_exception_show();
            java_message(JV_NO_TAG, {factory_method, tag});
            return nullptr;
        }
        // A local reference would end when control returns to Java, but the handler must last for
        // later events, so a global one is kept.
        ext->handler = env->NewGlobalRef(handler);
        env->DeleteLocalRef(handler);
    }
    // The method is looked up on the handler's actual class at every event; only the handler
    // object is cached.
    jclass cls = env->GetObjectClass(ext->handler);
    jmethodID found = env->GetMethodID(cls, method, signature);
    env->DeleteLocalRef(cls);
    return found;
}

int java_ws_function_call(SCREEN_REC *screen, const char *name, QPL_VALUE *value)
{
    if (!screen || !name || !value)
        return 0;
    JAVA_OBJ_EXT *ext = java_ext(screen);
    // No handler is created here: the screen must have received one through an earlier event, or
    // the function counts as not found.
    if (!ext || !ext->handler || !ext->wrapper)
        return 0;
    JavaBridgeState &s = java_state();
    if (!s.env && java_vm_start() != 0)
        return 0;
    JNIEnv *env = s.env;
    bool xa = hook_cells().xa_hook != nullptr;
    jobject functions = java_function_object(xa ? JF_WS : JF_TP);
    if (!functions)
        return 0;
    // The type the value has on entry chooses the signature and the kind of call. It is kept apart
    // because the value is changed below.
    uint32_t type = value->type;
    std::string signature = service_signature(type, xa);
    jclass cls = env->GetObjectClass(ext->handler);
    jmethodID method = env->GetMethodID(cls, name, signature.c_str());
    env->DeleteLocalRef(cls);
    // Having no method of this name and result type is an ordinary outcome: the exception is
    // cleared without a message, and 0 tells the caller that nothing was called.
    if (!method) {
        env->ExceptionClear();
        return 0;
    }
    switch (type) {
    case QV_REAL: value->v.real = env->CallDoubleMethod(ext->handler, method, ext->wrapper, functions); break;
    case QV_BOOL:
        value->v.integer = env->CallBooleanMethod(ext->handler, method, ext->wrapper, functions) ? 1 : 0;
        break;
    case QV_INT: value->v.integer = env->CallIntMethod(ext->handler, method, ext->wrapper, functions); break;
    case QV_STRING: {
        auto result = static_cast<jstring>(env->CallObjectMethod(ext->handler, method, ext->wrapper, functions));
        char *text = result ? java_string_to_text(env, result) : nullptr;
        // A null result becomes an empty string. The copy is made before the old value is freed,
        // so when memory runs out the value stays as it was.
        char *copy = sm_strdup(text ? text : "");
        sm_ffree(text);
        if (result)
            env->DeleteLocalRef(result);
        if (copy) {
            calc_value_free(value);
            value->type = QV_STRING;
            value->v.text = copy;
            // The size counts the terminator: "abc" gives 4.
            value->size = static_cast<int32_t>(std::strlen(copy) + 1);
        }
        break;
    }
    case VALUE_OBJECT: {
        jobject result = env->CallObjectMethod(ext->handler, method, ext->wrapper, functions);
        // The object outlives this call through a global reference held under a record number, and
        // the value receives that number; 0 stands for a null result or a record that could not be
        // made.
        int id = result ? java_object_record_new(env->NewGlobalRef(result), 0) : 0;
        if (result)
            env->DeleteLocalRef(result);
        value->v.integer = id > 0 ? id : 0;
        break;
    }
    default: env->CallVoidMethod(ext->handler, method, ext->wrapper, functions); break;
    }
    // Says that the method was called, not that it succeeded.
    return 1;
}

int java_event_dispatch(int event, ...)
{
    JavaBridgeState &s = java_state();
    // Without an environment every event answers -1, the loader start of event 1000 included.
    if (!s.env)
        return -1;
    va_list ap;
    va_start(ap, event);
    int result = dispatch(event, ap);
    va_end(ap);
    /* A handler's exception, or one a native method left pending between
     * two conversions, reaches the user after every event; on another Java
     * thread it stays pending for that thread's caller. */
    if (s.env && java_env() == s.env)
        java_exception_show();
    return result;
}

int java_natives_register_class(const char *name, jclass cls, const JNINativeMethod *table, int count)
{
    JNIEnv *env = java_state().env;
    int result = env->RegisterNatives(cls, table, count);
    if (result != 0) {
        // Cleared before the message is made, which needs JNI in a state without a pending
        // exception.
        env->ExceptionClear();
        char *dotted = java_name_char_replace(name, '/', '.');
        // The message shows the class name with dots, as Java writes it, or the slashed name when
        // the replaced copy could not be made.
        java_message(JV_REGISTER, {dotted ? dotted : name});
        sm_ffree(dotted);
    }
    return result;
}

int java_validation_event(int request, void *object, int value1, int value2, int context)
{
    JavaBridgeState &s = java_state();
    if (!s.env || !object)
        return 0;
    int result = 0;
    // Request numbers are the event numbers of dispatch, but the values arrive as plain ints. The
    // first value is used by grids alone; the second is the occurrence, row, key or reason bits.
    switch (request) {
    case 2:
    case 3:
    case 4:
        /* Field entry, exit and validation of the occurrence given. */
        result = field_event_call(request, static_cast<FIELD_REC *>(object), {num(value2), num(context)});
        break;
    case 5:
    case 6:
    case 7: result = object_event(request, object, {num(context)}); break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: {
        /* A grid: the column's element by field number, and the row. */
        auto *grid = static_cast<BOX_REC *>(object);
        SCREEN_REC *screen = grid->h.owner;
        // Field numbers start at 1 and the array at 0, so number 3 reads fields[2]. Zero, a number
        // past field_count or a grid without an owner gives a null element, and the event still
        // goes out.
        FIELD_REC *element = screen && value1 >= 1 && value1 <= screen->field_count ? screen->fields[value1 - 1]
                                                                                    : nullptr;
        result = grid_event(request, grid, element, value2, context);
        break;
    }
    case 13:
    case 14:
        /* Activation with its key, a double click with the occurrence. */
        result = field_event_call(request, static_cast<FIELD_REC *>(object), {num(value2)});
        break;
    case 15:
    case 16:
    case 17:
    case 18:
        /* A tab card: the card widget with the reason bits. */
        object_event(request, object, {num(value2)});
        break;
    default: return 0;
    }
    // This path does not pass through java_event_dispatch, so a handler's exception has to be
    // shown here.
    if (s.env)
        java_exception_show();
    return result;
}

void java_screen_event(int event, SCREEN_REC *screen, int value)
{
    // The value is passed for every event; events 20 and 21 do not read it, and an unread trailing
    // argument does no harm.
    if (java_state().env)
        java_event_dispatch(event, screen, value);
}
