/*
 * objectnatives.cpp - the native methods of the wrapper classes: from the
 * application to screens and widgets, properties of any object, a field's
 * operations by occurrence, members of grids and groups, selection, and the
 * function objects. Their names and signatures are in data/java-natives.txt.
 *
 * Every method converts its string arguments, enters the Application
 * wrapper's monitor, calls the engine, converts the result inside the
 * monitor, leaves it and frees the converted texts; calls from different
 * Java threads reach the engine one at a time.
 */
#include <string>

#include "javabridge.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/model.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"

namespace {
enum { PROP_NAME = 47, PROP_MEMBER = 128 };

/* A string argument as an engine text for the length of the call. */
struct Text {
    Text(JNIEnv *env, jstring string) : env(env), string(string), text(java_string_to_text(env, string)) {}
    ~Text() { java_text_release(env, string, text); }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    JNIEnv *env;
    jstring string;
    char *text;
};

/* Inside: the Application wrapper's monitor held, the caller's environment
 * the one the services use. Declared after the texts, so it ends first. */
struct Call {
    explicit Call(JNIEnv *env) : env(env), calling(env), monitor(java_state().application)
    {
        if (monitor)
            env->MonitorEnter(monitor);
    }
    ~Call()
    {
        if (monitor)
            env->MonitorExit(monitor);
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    JNIEnv *env;
    JavaCallingEnv calling;
    jobject monitor;
};

int this_id(jobject self) { return java_object_id(self); }

/* A wrapper as a local reference the VM hands back to Java; null when the
 * id names no object (after the message). */
jobject wrapper_of(JNIEnv *env, int id)
{
    jobject global = java_wrapper_get(id);
    return global ? env->NewLocalRef(global) : nullptr;
}

jstring string_of(JNIEnv *env, const char *text) { return java_text_to_string(env, text); }

/* The field number of a widget on the current screen, for the calls that
 * work there; -1 when the id is no widget of the current screen. */
int field_on_current_screen(int id)
{
    void *object = sm_prop_objid_object(0, id);
    if (!object || obj_kind(object) != OBJ_WIDGET || sm_prop_objid_owner_screen(0, id) != model().current_screen)
        return -1;
    return widget_fldno(static_cast<WIDGET_REC *>(object));
}

std::string group_name(int id)
{
    const char *name = sm_prop_get_str(id, PROP_NAME);
    return name ? name : "";
}
} // namespace

extern "C" {

/* Widget: properties of any object, the application, the function objects. */
jint JNICALL jn_Widget_get_int(JNIEnv *env, jobject self, jint item, jint prop)
{
    Call call(env);
    return sm_prop_get_x_int(this_id(self), item, prop);
}

jstring JNICALL jn_Widget_get_str(JNIEnv *env, jobject self, jint item, jint prop)
{
    Call call(env);
    return string_of(env, sm_prop_get_x_str(this_id(self), item, prop));
}

jdouble JNICALL jn_Widget_get_dbl(JNIEnv *env, jobject self, jint item, jint prop)
{
    Call call(env);
    return sm_prop_get_x_dbl(this_id(self), item, prop);
}

jint JNICALL jn_Widget_set_int(JNIEnv *env, jobject self, jint item, jint prop, jint value)
{
    Call call(env);
    return sm_prop_set_x_int(this_id(self), item, prop, value);
}

jint JNICALL jn_Widget_set_str(JNIEnv *env, jobject self, jint item, jint prop, jstring value)
{
    Text text(env, value);
    Call call(env);
    return sm_prop_set_x_str(this_id(self), item, prop, text.text);
}

jint JNICALL jn_Widget_set_dbl(JNIEnv *env, jobject self, jint item, jint prop, jdouble value)
{
    Call call(env);
    return sm_prop_set_x_dbl(this_id(self), item, prop, value);
}

jobject JNICALL jn_Widget_getApplication(JNIEnv *env, jobject)
{
    Call call(env);
    return wrapper_of(env, PR_APPLICATION);
}

static jobject function_object(JNIEnv *env, int which)
{
    Call call(env);
    jobject cached = java_function_object(which);
    return cached ? env->NewLocalRef(cached) : nullptr;
}
jobject JNICALL jn_Widget_getComFunctions(JNIEnv *env, jobject) { return function_object(env, JF_COM); }
jobject JNICALL jn_Widget_getWLEServerFunctions(JNIEnv *env, jobject) { return function_object(env, JF_WLE_SERVER); }
jobject JNICALL jn_Widget_getWSFunctions(JNIEnv *env, jobject) { return function_object(env, JF_WS); }
jobject JNICALL jn_Widget_getTPFunctions(JNIEnv *env, jobject) { return function_object(env, JF_TP); }

/* Application: screens by name or level, any object by id. */
jobject JNICALL jn_Application_getScreenByName(JNIEnv *env, jobject, jstring name, jint n)
{
    Text text(env, name);
    Call call(env);
    return wrapper_of(env, sm_prop_id_screen(text.text, n));
}

jobject JNICALL jn_Application_getScreenByLevel(JNIEnv *env, jobject, jint level)
{
    Call call(env);
    return wrapper_of(env, sm_prop_id_screen_num(level));
}

jobject JNICALL jn_Application_getWidget(JNIEnv *env, jobject, jint id)
{
    Call call(env);
    return wrapper_of(env, id);
}

/* Screen: its widgets by field number or name. */
jobject JNICALL jn_Screen_getField(JNIEnv *env, jobject self, jint field_number)
{
    Call call(env);
    return wrapper_of(env, sm_prop_id_widget_num(this_id(self), field_number));
}

jobject JNICALL jn_Screen_getWidget(JNIEnv *env, jobject self, jstring name)
{
    Text text(env, name);
    Call call(env);
    return wrapper_of(env, sm_prop_id_widget(this_id(self), text.text));
}

/* Field: the field operations of a widget by occurrence. */
jobject JNICALL jn_Field_getScreen(JNIEnv *env, jobject self)
{
    Call call(env);
    return wrapper_of(env, sm_prop_owner_screen_id(0, this_id(self)));
}

jint JNICALL jn_Field_amt_format(JNIEnv *env, jobject self, jint occurrence, jstring value)
{
    Text text(env, value);
    Call call(env);
    return obj_id_amt_format(0, this_id(self), occurrence, text.text);
}

jint JNICALL jn_Field_clear_array(JNIEnv *env, jobject self)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? -1 : sm_clear_array(field);
}

jint JNICALL jn_Field_ioccur(JNIEnv *env, jobject self, jint occurrence, jint count)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? -1 : sm_o_ioccur(field, occurrence, count);
}

jdouble JNICALL jn_Field_dblval(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    return obj_id_dblval(0, this_id(self), occurrence);
}

jint JNICALL jn_Field_dtofield(JNIEnv *env, jobject self, jint occurrence, jdouble value, jstring format)
{
    Text text(env, format);
    Call call(env);
    return obj_id_dtofield(0, this_id(self), occurrence, value, text.text);
}

jint JNICALL jn_Field_fval(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? -1 : sm_o_fval(field, occurrence);
}

jstring JNICALL jn_Field_getfield(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    const char *text = obj_id_getfield(0, this_id(self), occurrence);
    return string_of(env, text ? text : "");
}

jint JNICALL jn_Field_gofield(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? -1 : sm_o_gofield(field, occurrence);
}

jint JNICALL jn_Field_intval(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    return obj_id_intval(0, this_id(self), occurrence);
}

/* Booleans keep the low byte of the engine's answer. */
static jboolean low_byte(int answer) { return (answer & 0xFF) != 0; }

jboolean JNICALL jn_Field_is_no(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? JNI_FALSE : low_byte(sm_o_is_no(field, occurrence));
}

jboolean JNICALL jn_Field_is_yes(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? JNI_FALSE : low_byte(sm_o_is_yes(field, occurrence));
}

jboolean JNICALL jn_Field_is_null(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    return low_byte(obj_id_null(0, this_id(self), occurrence));
}

jint JNICALL jn_Field_off_gofield(JNIEnv *env, jobject self, jint occurrence, jint offset)
{
    Call call(env);
    int field = field_on_current_screen(this_id(self));
    return field < 0 ? -1 : sm_o_off_gofield(field, occurrence, offset);
}

jint JNICALL jn_Field_putfield(JNIEnv *env, jobject self, jint occurrence, jstring value)
{
    Text text(env, value);
    Call call(env);
    return obj_id_putfield(0, this_id(self), occurrence, text.text);
}

jint JNICALL jn_Field_itofield(JNIEnv *env, jobject self, jint occurrence, jint value)
{
    Call call(env);
    return obj_id_ltofield(0, this_id(self), occurrence, value);
}

/* Grid and Group: members; Group: selection. */
jint JNICALL jn_members_count(JNIEnv *env, jobject self)
{
    Call call(env);
    return sm_prop_num_items(0, this_id(self), 0, PROP_MEMBER);
}

jobject JNICALL jn_member_get(JNIEnv *env, jobject self, jint n)
{
    Call call(env);
    return wrapper_of(env, sm_prop_get_m_int(this_id(self), PROP_MEMBER, n));
}

jboolean JNICALL jn_Group_isSelected(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    return sm_isselected(group_name(this_id(self)).c_str(), occurrence) == 1;
}

void JNICALL jn_Group_select(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    sm_select(group_name(this_id(self)).c_str(), occurrence);
}

void JNICALL jn_Group_deselect(JNIEnv *env, jobject self, jint occurrence)
{
    Call call(env);
    sm_deselect(group_name(this_id(self)).c_str(), occurrence);
}

} // extern "C"
