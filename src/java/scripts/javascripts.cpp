/*
 * javascripts.cpp - Java objects and enterprise beans for scripts: the
 * operations of component systems 8 (Java) and 9 (EJB). Every operation
 * works through a UCI object made for it (com/korvimund/jni/UCIHelper or
 * com/korvimund/ejb/UCIEJBHelper), which resolves and calls the method; the
 * engine reads the script's text, passes the arguments as texts (arrays as
 * String arrays, objects as themselves), writes back what the UCI marks,
 * and turns the result into a text or a new object id.
 *
 * Script texts:
 *   create  [(] class-spec [, argument ...] [)]
 *   call    [(] object-id , method-spec [, argument ...] [)]
 * A spec is one value (quoted, a word, or a field's value) whose text is a
 * name (a letter, "_" or "$", then letters, digits, "_", "$", ".", "/")
 * and, for Java, a descriptor after blanks.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "javabridge.h"
#include "javascripts.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/wrap.h"
#include "korv/model/extobj.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "korv/qpl.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/extobj.h"

namespace {
// Creates Java objects and enterprise beans for scripts, calls their methods, reads and sets their
// properties, and removes them. A script text is parsed into a spec and arguments; a new helper
// object resolves the method and answers three type characters per argument; the arguments travel
// in an Object array, and marked ones are stored back into their references. Objects are held by
// records that own a global reference and are found by id. Create, call and property operations
// clear the shared last_error first, and java_error_set fills it. java_object_systems_register
// hands both operation tables to the engine.
enum : int {
    CODE_SYNTAX = -109,
    CODE_POSITION = -5,
    CODE_PROP_ITEM = -7,
    CODE_OBJ_TYPE = -10,
    CODE_OBJID = -3,
    CODE_MALLOC = -2,
};
/* Messages of the operations. */
enum {
    // These numbers go to sm_msg_get for their text. SM_YES is the one that reports no error:
    // is_yes_char reads its first character.
    SM_MALLOC = 32769,
    SM_FNUM = 32776,
    SM_YES = 32838,
    SM_EXCESS = 32872,
    SM_NONAME = 32878,
    SM_MISSPARENS = 32890,
    SM_PR_OBJID = 33083,
    SM_PR_PROP_ITEM = 33087,
    SM_PR_OBJ_TYPE = 33090,
    JV_EXCEPTION = 33240,
    JV_NOCLASS = 33241,
    JV_NOJAVA = 33242,
    JV_NOMETHOD = 33243,
    SM_MISSARGS = 33141,
    SM_MISSCOMMA = 33142,
};
// VALUE_MAX leaves out the closing zero, so buffers are one larger. ERROR_TEXT_MAX bounds message
// and details together, before any exception text is added.
enum { PR_PROVIDER_URL = 531, VALUE_MAX = 255, ERROR_TEXT_MAX = 254 };
constexpr const char *UCI_JAVA = "com/korvimund/jni/UCIHelper";
constexpr const char *UCI_EJB = "com/korvimund/ejb/UCIEJBHelper";

/* The last error of a Java operation; the exception text stays for the
 * next error's message. */
struct JavaLastError {
    // A code of 0 means no error; java_error_last returns it.
    int code = 0, message = 0;
    // The two are kept apart because each error replaces details, while exception stays until
    // another exception is taken or the text is cleared.
    std::string details, exception;
} last_error;

/* Every operation starts with no last error. */
void clear_last_error() { last_error = JavaLastError{}; }

// Comparing the lengths first lets one index serve both texts. The casts matter because tolower is
// undefined for negative char values.
bool same_ignoring_case(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/* Each operation runs inside QPL's statement state, put back after. */
struct InQpl {
    // The value returned here is put back at the end, not a plain 0, so an operation run inside
    // another leaves the outer one's state as it was.
    InQpl() : was(sm_set_inqpl(1)) {}
    ~InQpl() { sm_set_inqpl(was); }
    InQpl(const InQpl &) = delete;
    InQpl &operator=(const InQpl &) = delete;
    int was;
};

/* Local references made during one operation, deleted at its end. */
struct Locals {
    explicit Locals(JNIEnv *env) : env(env) {}
    ~Locals()
    {
        // Without this the references would stay until control returns to Java, which may be long
        // after a script's operation has ended. Null entries are allowed in the list and skipped.
        for (jobject o : list)
            if (o)
                env->DeleteLocalRef(o);
    }
    Locals(const Locals &) = delete;
    Locals &operator=(const Locals &) = delete;
    // Returns its argument so that it can wrap the call that makes the reference. A kept reference
    // must not be deleted by hand as well, since the destructor deletes it.
    template <class T> T keep(T o)
    {
        list.push_back(o);
        return o;
    }
    JNIEnv *env;
    std::vector<jobject> list;
};

// Stops at the closing zero too, so it may be called at the end of a text. A newline does not
// count as a blank.
const char *blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

/* Skips a leading function name the text may still carry. */
const char *after_prefix(const char *text, std::initializer_list<const char *> names)
{
    const char *p = blanks(text ? text : "");
    for (const char *name : names) {
        size_t n = std::strlen(name);
        // The character after the name must not continue a word: "sm_obj_call(3" loses its prefix,
        // while "sm_obj_callback" is left whole.
        if (std::strncmp(p, name, n) == 0 && !std::isalnum(static_cast<unsigned char>(p[n])) && p[n] != '_')
            return blanks(p + n);
    }
    return p;
}

/* The pending exception, described, as the retained exception text. */
bool take_exception()
{
    char *text = nullptr;
    int taken = java_exception_text(&text);
    // With no exception taken, an earlier exception text stays in place for the next error's
    // message.
    if (taken == 0)
        return false;
    last_error.exception = text ? text : "";
    sm_ffree(text);
    return true;
}

/* One argument: its source text, and a data reference or a constant. */
struct Arg {
    // Kept for error reports, where it becomes the details.
    std::string source;
    bool is_ref = false;
    bool one_occurrence = false; /* the reference names one occurrence */
    DATA_REF ref{};
    std::string constant;
};
struct Args {
    std::vector<Arg> list;
    // The release is here and not in Arg because an Arg is moved into the list, and again when the
    // list grows. A destructor in Arg would release the same reference more than once. This also
    // covers the early returns of the operations.
    ~Args()
    {
        for (Arg &a : list)
            if (a.is_ref)
                dataref_release(&a.ref, 0);
    }
};

/* A name at the start of spec: 0 and the name and descriptor, else the
 * error reported. */
int parse_name(const std::string &spec, std::string &name, std::string &descriptor)
{
    const char *p = spec.c_str();
    unsigned char c = static_cast<unsigned char>(*p);
    // A digit cannot come first, and an empty spec fails here as well, since its first character
    // is the closing zero.
    if (!(std::isalpha(c) || c == '_' || c == '$')) {
        java_error_set(CODE_SYNTAX, SM_NONAME, spec.c_str());
        return CODE_SYNTAX;
    }
    name.clear();
    for (; *p; ++p) {
        c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '.' || c == '/'))
            break;
        // Slashes become dots, so "java/lang/String" and "java.lang.String" give the same name.
        // object_create turns them back where JNI needs slashes.
        name += c == '/' ? '.' : static_cast<char>(c);
    }
    // Whatever follows the name is returned unchecked: "add (II)I" gives the name "add" and the
    // descriptor "(II)I". bean_property finds its "[...]" index list here.
    descriptor = blanks(p);
    return 0;
}

/* One value (quoted, a word or a field's value) at the cursor. */
bool read_value(const char **cursor, std::string &out)
{
    char buffer[VALUE_MAX + 1];
    // Work is done on a copy, so a failed scan leaves the cursor where the second attempt below
    // has to start.
    const char *p = *cursor;
    int n = scan_value_text(&p, buffer, VALUE_MAX, 0, 0);
    if (n >= 0) {
        out.assign(buffer, static_cast<size_t>(n));
        *cursor = p;
        return true;
    }
    /* Not quoted, no number, no reference: the word itself. */
    p = blanks(*cursor);
    // A text that opens with a quote but did not scan is a broken quoted value and must not pass
    // as a word.
    if (*p == '"' || *p == '\'' || *p == '`')
        return false;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != ',' && *p != ')')
        ++p;
    // A word longer than 255 characters is refused, not cut short.
    if (p == start || p - start > VALUE_MAX)
        return false;
    out.assign(start, static_cast<size_t>(p - start));
    *cursor = p;
    return true;
}

/* A comma-separated list of arguments up to ")" or the end. */
int parse_args(const char **cursor, Args &args)
{
    const char *p = *cursor;
    // Each argument must have a comma before it, the first one too, so the cursor has to stand at
    // the comma after the spec. bean_property puts a comma in front of its list for this reason.
    while (*blanks(p) == ',') {
        p = blanks(blanks(p) + 1);
        const char *start = p;
        Arg a;
        PARSED_REF parsed{};
        const char *c = p;
        const char *error_at = nullptr;
        auto parse = data_cells().ref_parse;
        // A reference counts only when it is the whole argument. In "total + 1" the name parses
        // but "+" follows, so the argument is evaluated as an expression from its start. An index
        // directly before "]" also takes that path.
        if (parse && parse(&parsed, &c, 0, 0, REF_BLANK_ENDS, &error_at) == 0 && c != start &&
            (*blanks(c) == ',' || *blanks(c) == ')' || !*blanks(c))) {
            a.source.assign(start, static_cast<size_t>(c - start));
            // Opened for writing because the helper may mark the argument to be stored back after
            // the call; which arguments are marked is not known until the method is resolved.
            if (!dataref_from_parsed(&parsed, &a.ref, 0, DR_WRITE)) {
                java_error_set(CODE_SYNTAX, SM_FNUM, a.source.c_str());
                return CODE_SYNTAX;
            }
            a.is_ref = true;
            // An index above 0 means the script named an occurrence, and call_method then does not
            // move the reference through the array.
            a.one_occurrence = parsed.index > 0;
            p = c;
        } else {
            QPL_VALUE v{};
            v.type = QV_STRING;
            c = start;
            int rc = calc_expr_eval(&v, 0, 0, &c, 0, &error_at);
            a.source.assign(start, static_cast<size_t>(c - start));
            // Results of 0 and 1 are both accepted. An expression that consumed nothing, as
            // between the commas of "1,,2", is a missing argument.
            if (rc > 1 || c == start) {
                calc_value_free(&v);
                java_error_set(CODE_SYNTAX, SM_MISSARGS, a.source.empty() ? start : a.source.c_str());
                return CODE_SYNTAX;
            }
            // The text is copied before the value is freed. A value with neither text type becomes
            // an empty constant.
            a.constant = (v.type & (QV_STRING | QV_TEXT)) && v.v.text ? v.v.text : "";
            calc_value_free(&v);
            p = c;
        }
        args.list.push_back(std::move(a));
    }
    *cursor = p;
    return 0;
}

/* After the parsed parts only blanks, the closing parenthesis when one
 * opened. */
int check_closing(const char *p, bool opened)
{
    p = blanks(p);
    if (opened) {
        // Without an opening parenthesis a ")" counts as excess text, so "3, size)" is refused
        // below.
        if (*p != ')') {
            java_error_set(-1, SM_MISSPARENS, p);
            return -1;
        }
        p = blanks(p + 1);
    }
    if (*p) {
        java_error_set(-1, SM_EXCESS, p);
        return -1;
    }
    return 0;
}

/* The UCI object of one operation, with its class's methods and fields. */
struct Uci {
    JNIEnv *env = nullptr;
    // A local reference owned by the operation's Locals, so a Uci must not be used after that
    // Locals ends.
    jobject object = nullptr;
    // The resolve and call ids are present once uci_make succeeds. The others may be null and are
    // tested before use.
    jmethodID resolve = nullptr, call = nullptr, get = nullptr, set = nullptr, xlate = nullptr, create = nullptr;
    jfieldID result = nullptr, code = nullptr, message = nullptr, details = nullptr;
    bool ejb = false;
};

/* The UCI class's methods and fields, looked up on first use and kept
 * while the bridge runs; 0, or -1 after the error was set. */
int uci_ids(JNIEnv *env, bool ejb, JAVA_UCI_IDS &ids)
{
    // A set class marks the cache as filled; it is stored last, together with all the ids.
    if (ids.cls)
        return 0;
    const char *name = ejb ? UCI_EJB : UCI_JAVA;
    jclass cls = env->FindClass(name);
    if (!cls) {
        // A failed lookup leaves an exception pending, and JNI allows few calls until it is
        // cleared.
        env->ExceptionClear();
        java_error_set(-1, JV_NOCLASS, name);
        return -1;
    }
    JAVA_UCI_IDS found{};
    found.resolve = env->GetMethodID(cls, "resolveMethod",
                                     "(Ljava/lang/Class;Ljava/lang/Object;Ljava/lang/String;I)Ljava/lang/String;");
    found.call = env->GetMethodID(cls, "callMethod", "(Ljava/lang/Class;Ljava/lang/Object;[Ljava/lang/Object;)I");
    // Every method call goes through these two, so a helper class without them is refused, with
    // the missing one named in the details.
    if (!found.resolve || !found.call) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        java_error_set(-1, JV_NOMETHOD, found.resolve ? "callMethod" : "resolveMethod");
        return -1;
    }
    found.get = env->GetMethodID(cls, "getProperty", "(Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/String;");
    found.set = env->GetMethodID(cls, "setProperty", "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)I");
    found.xlate = env->GetMethodID(cls, "xlateDescriptor", "(Ljava/lang/String;)I");
    found.create = ejb ? env->GetMethodID(cls, "createEJB", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;")
                       : nullptr;
    env->ExceptionClear();
    found.result = env->GetFieldID(cls, "returnValue", "Ljava/lang/Object;");
    found.code = env->GetFieldID(cls, "lastObjError", "I");
    found.message = env->GetFieldID(cls, "lastError", "I");
    found.details = env->GetFieldID(cls, "lastMessage", "Ljava/lang/String;");
    found.ctor = env->GetMethodID(cls, "<init>", "()V");
    env->ExceptionClear();
    // Method and field ids are valid only while their class stays loaded. The global reference
    // ensures that after the local one is gone.
    found.cls = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
    // Without the global reference nothing is cached, and uci_make then finds no class and reports
    // the failure.
    if (found.cls)
        ids = found;
    return 0;
}

int uci_make(Uci &u, JNIEnv *env, bool ejb, Locals &locals)
{
    u.env = env;
    u.ejb = ejb;
    // Slot 0 holds the ids of the Java helper and slot 1 those of the bean helper.
    JAVA_UCI_IDS &ids = java_state().uci[ejb ? 1 : 0];
    if (uci_ids(env, ejb, ids) != 0)
        return -1;
    u.resolve = ids.resolve, u.call = ids.call, u.get = ids.get, u.set = ids.set, u.xlate = ids.xlate;
    u.create = ids.create;
    u.result = ids.result, u.code = ids.code, u.message = ids.message, u.details = ids.details;
    // Each operation gets a new helper, so error fields and a returnValue left by an earlier
    // operation cannot show up in this one.
    u.object = ids.cls && ids.ctor ? locals.keep(env->NewObject(ids.cls, ids.ctor)) : nullptr;
    if (!u.object) {
        // Taken before the error is set, so that the message can include what the constructor
        // threw.
        take_exception();
        java_error_set(-1, JV_NOCLASS, ejb ? UCI_EJB : UCI_JAVA);
        return -1;
    }
    return 0;
}

/* After a UCI call: its error fields and a pending exception reported
 * with the step's default details; 0 when all went well. */
int uci_check(Uci &u, bool failed, const char *default_details)
{
    JNIEnv *env = u.env;
    // The exception comes first because JNI permits reading fields only when none is pending.
    bool pending = take_exception();
    int code = u.code ? env->GetIntField(u.object, u.code) : 0;
    if (code == 0 && !pending && !failed)
        return 0;
    int message = 0;
    std::string details;
    // The helper's own message and details count only together with a nonzero code. A step that
    // just failed, with code 0, is reported as -1 with JV_EXCEPTION and the default details.
    if (code != 0) {
        message = u.message ? env->GetIntField(u.object, u.message) : 0;
        auto text = u.details ? static_cast<jstring>(env->GetObjectField(u.object, u.details)) : nullptr;
        if (text) {
            char *t = java_string_to_text(env, text);
            details = t ? t : "";
            sm_ffree(t);
            env->DeleteLocalRef(text);
        }
    }
    env->ExceptionClear();
    java_error_set(code ? code : -1, message ? message : JV_EXCEPTION,
                   details.empty() ? default_details : details.c_str());
    return last_error.code;
}

/* The engine's "yes" characters: the message's, in both cases. */
bool is_yes_char(char c)
{
    const char *yes = sm_msg_get(SM_YES);
    // Falls back to "y" when the message is absent or empty. With the message "Yes", both "Y" and
    // "y" are accepted.
    char y = yes && *yes ? *yes : 'y';
    return std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(y));
}

/* A text with the amount formatting taken out: sign, digits, the decimal
 * character and an exponent stay. */
std::string unformatted(const std::string &text, bool cut_at_decimal)
{
    // With "." as the decimal character "$1,234.50" becomes "1234.50", or "1234" when cut at the
    // decimal. The result has "." whatever the engine's decimal character is.
    char decimal = static_cast<char>(scan_decimal_char());
    std::string out;
    for (char c : text) {
        if (c == decimal || c == '.') {
            if (cut_at_decimal)
                break;
            out += '.';
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == 'e' || c == 'E') {
            out += c;
        }
    }
    return out;
}

std::string trimmed(const char *text)
{
    std::string s = text ? text : "";
    size_t first = s.find_first_not_of(' ');
    // A text of nothing but spaces has no first character to start from and gives an empty one.
    // Tabs are not trimmed.
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

/* The text of an argument's current occurrence. */
std::string arg_text(Arg &a)
{
    if (!a.is_ref)
        return a.constant;
    /* A word-wrapped field's value is its whole text. */
    if (int length = dataref_scroll_length(&a.ref); length >= 0) {
        // One byte more than the length leaves room for the closing zero; the resize then cuts the
        // string to the count that was read.
        std::string whole(static_cast<size_t>(length) + 1, '\0');
        whole.resize(static_cast<size_t>(dataref_scroll_read(&a.ref, whole.data(), length + 1, 0)));
        return whole;
    }
    /* A reference's text is at most 255 characters. */
    char text[2 * (VALUE_MAX + 1)] = {};
    // A reference that cannot be read passes as an empty text and raises no error.
    if (dataref_copy_text(text, &a.ref) < 0)
        return "";
    return trimmed(text);
}

/* One value converted by its type character: a Java string, or the object
 * an id names for 'O'. Null with *ok false when it cannot be made. */
jobject convert(JNIEnv *env, char type, const std::string &text, bool *ok)
{
    *ok = true;
    std::string value;
    switch (type) {
    case '-': value = text; break;
    case 'B': {
        char *end = nullptr;
        double number = std::strtod(text.c_str(), &end);
        // Only blanks may follow the number, so "1x" is not numeric.
        bool numeric = end && end != text.c_str() && !*blanks(end);
        // With "y" as the yes character, "Yes", "TRUE" and "2" give "true", while "0", "no" and an
        // empty text give "false".
        bool yes = (!text.empty() && is_yes_char(text[0])) || same_ignoring_case(text, "true") ||
                   (numeric && number != 0);
        value = yes ? "true" : "false";
        break;
    }
    case 'O': {
        // An id that names no Java object gives null with *ok still true, so the method receives a
        // null argument. Otherwise a new local reference is made, which the caller may delete
        // while the record keeps its global one.
        JAVA_OBJ_RECORD *record = java_object_record(std::atoi(text.c_str()), nullptr);
        return record ? env->NewLocalRef(record->object) : nullptr;
    }
    // Integers lose their fraction without rounding: "12.75" is passed as "12".
    case 'I': value = unformatted(text, true); break;
    default: value = unformatted(text, false); break;
    }
    jstring made = java_text_to_string(env, value.c_str());
    if (!made) {
        env->ExceptionClear();
        *ok = false;
    }
    return made;
}

/* Stores one returned element into the reference by its type. */
void store_back(JNIEnv *env, Arg &a, char type, jobject element, bool ejb)
{
    std::string text;
    if (type == 'O') {
        // The new record owns a global reference of its own, so the caller may delete the element
        // afterwards. Each store makes a new id, even for an object that already has one; a null
        // element or a failure stores "0".
        int id = element ? java_object_record_new(env->NewGlobalRef(element), ejb ? 1 : 0) : 0;
        text = std::to_string(id > 0 ? id : 0);
        dataref_store(&a.ref, text.c_str());
        return;
    }
    // A null element leaves the text empty, which the cases below store as 0 for 'B', 'F' and 'L'.
    if (element) {
        char *t = java_string_to_text(env, static_cast<jstring>(element));
        text = t ? t : "";
        sm_ffree(t);
    }
    switch (type) {
    case 'B': dataref_store(&a.ref, text == "true" ? "1" : "0"); break;
    case 'F': dataref_store_double(&a.ref, std::strtod(text.c_str(), nullptr), nullptr); break;
    case 'L': dataref_store(&a.ref, std::to_string(std::strtoll(text.c_str(), nullptr, 10)).c_str()); break;
    default:
        // arg_text reads a word-wrapped field whole, so it is also written whole.
        if (dataref_scroll_length(&a.ref) >= 0)
            dataref_wrap_write(&a.ref, text.c_str());
        else
            dataref_store(&a.ref, text.c_str());
        break;
    }
}

/* Resolves, calls and writes back: the UCI's returnValue (a local
 * reference, possibly null) in *result; 0 or the error code. */
int call_method(Uci &u, jclass cls, jobject object, const char *name, Args &args, Locals &locals, jobject *result)
{
    JNIEnv *env = u.env;
    *result = nullptr;
    int count = static_cast<int>(args.list.size());
    jstring jname = locals.keep(java_text_to_string(env, name));
    // The helper picks the method by class, name and argument count. The object is null for a
    // constructor.
    auto types = static_cast<jstring>(env->CallObjectMethod(u.object, u.resolve, cls, object, jname, count));
    locals.keep(types);
    if (int rc = uci_check(u, types == nullptr, "resolveMethod failed"))
        return rc;
    char *type_text = java_string_to_text(env, types);
    std::string type_string = type_text ? type_text : "";
    sm_ffree(type_text);
    // Each argument needs three characters, so three arguments need nine. A shorter answer would
    // make types_of read past the end.
    if (type_string.size() < static_cast<size_t>(count) * 3) {
        java_error_set(-1, JV_EXCEPTION, "resolveMethod failed");
        return -1;
    }
    jclass object_class = locals.keep(env->FindClass("java/lang/Object"));
    jclass string_class = locals.keep(env->FindClass("java/lang/String"));
    jobjectArray array = locals.keep(env->NewObjectArray(count, object_class, nullptr));
    if (!array) {
        env->ExceptionClear();
        java_error_set(CODE_MALLOC, SM_MALLOC, name);
        return CODE_MALLOC;
    }
    /* The type string runs from the last argument to the first. */
    auto types_of = [&](int i) { return type_string.substr(static_cast<size_t>(count - 1 - i) * 3, 3); };
    for (int i = 0; i < count; ++i) {
        Arg &a = args.list[static_cast<size_t>(i)];
        // Of three arguments, the first has characters 6 to 8 and the last has 0 to 2. In each
        // triple an 'I' in front asks for the value to be stored back, an 'A' in the middle marks
        // an array, and the last character is the type used by convert and store_back.
        std::string t = types_of(i);
        bool ok = true;
        jobject value = nullptr;
        if (t[1] == 'A') {
            // A constant given for an array parameter is passed as an array of one element.
            int n = a.is_ref ? dataref_num_occurs(&a.ref) : 1;
            if (n < 0)
                n = 0;
            jobjectArray texts = env->NewObjectArray(n, string_class, nullptr);
            for (int j = 0; texts && ok && j < n; ++j) {
                // Occurrences count from 1 and array elements from 0, hence j + 1.
                if (a.is_ref && !a.one_occurrence && !dataref_set_occurrence(&a.ref, j + 1, DR_READ)) {
                    env->DeleteLocalRef(texts);
                    java_error_set(CODE_POSITION, SM_FNUM, a.source.c_str());
                    return CODE_POSITION;
                }
                jobject one = convert(env, t[2], arg_text(a), &ok);
                env->SetObjectArrayElement(texts, j, one);
                // The array holds its own reference to the element. Dropping the local one in each
                // round keeps a long array from filling the VM's local reference table.
                if (one)
                    env->DeleteLocalRef(one);
            }
            value = texts;
            ok = ok && texts;
        } else {
            value = convert(env, t[2], arg_text(a), &ok);
        }
        if (!ok) {
            if (value)
                env->DeleteLocalRef(value);
            env->ExceptionClear();
            java_error_set(CODE_MALLOC, SM_MALLOC, a.source.c_str());
            return CODE_MALLOC;
        }
        env->SetObjectArrayElement(array, i, value);
        if (value)
            env->DeleteLocalRef(value);
    }
    // This must be the same helper that resolved the method: callMethod is given no name, so the
    // helper has to remember its choice. The array is also the way back, since the loop below
    // reads the returned values from it.
    jint answer = env->CallIntMethod(u.object, u.call, cls, object, array);
    if (int rc = uci_check(u, answer != 0, "callMethod failed"))
        return rc;
    for (int i = 0; i < count; ++i) {
        Arg &a = args.list[static_cast<size_t>(i)];
        std::string t = types_of(i);
        // Constants have nowhere to be stored. A single value is stored back only when marked 'I',
        // an array that came from a reference even without the mark.
        if (!a.is_ref || (t[0] != 'I' && t[1] != 'A'))
            continue;
        jobject back = env->GetObjectArrayElement(array, i);
        // In Java an array of any class type, such as String[], is also an Object[], but an array
        // of a primitive type is not. Such a one is left unstored.
        if (t[1] == 'A' && back && env->IsInstanceOf(back, locals.keep(env->FindClass("[Ljava/lang/Object;")))) {
            auto elements = static_cast<jobjectArray>(back);
            // Clearing comes before the first store, and if it fails none of the returned elements
            // are stored.
            if (dataref_clear(&a.ref, 0) >= 0) {
                for (jsize j = 0; j < env->GetArrayLength(elements); ++j) {
                    // When the reference cannot move to a further occurrence, the remaining
                    // elements are dropped without an error.
                    if (!a.one_occurrence && !dataref_set_occurrence(&a.ref, j + 1, DR_WRITE))
                        break;
                    jobject element = env->GetObjectArrayElement(elements, j);
                    store_back(env, a, t[2], element, u.ejb);
                    if (element)
                        env->DeleteLocalRef(element);
                }
            }
        } else if (t[1] != 'A') {
            store_back(env, a, t[2], back, u.ejb);
        }
        if (back)
            env->DeleteLocalRef(back);
        // A failure while storing one argument is cleared here, so it neither stops the next one
        // nor fails the call.
        env->ExceptionClear();
    }
    *result = u.result ? locals.keep(env->GetObjectField(u.object, u.result)) : nullptr;
    return 0;
}

/* A call's result as the text scripts see: "" for none, a String's first
 * 255 characters, else the id of a new record for the object. */
char *result_text(JNIEnv *env, jobject result, bool ejb)
{
    // The text lies in a scratch buffer, so the caller must not free it and should copy it before
    // the buffer is used again.
    char *out = scratch_buffer();
    out[0] = '\0';
    if (!result)
        return out;
    jclass string_class = env->FindClass("java/lang/String");
    bool is_string = env->IsInstanceOf(result, string_class);
    env->DeleteLocalRef(string_class);
    if (is_string) {
        char *text = java_string_to_text(env, static_cast<jstring>(result));
        std::strncpy(out, text ? text : "", VALUE_MAX);
        // strncpy writes no closing zero when the text fills the limit. A text of 300 characters
        // keeps its first 255.
        out[VALUE_MAX] = '\0';
        sm_ffree(text);
    } else {
        // The result is a local reference that ends with the operation, so the record gets a
        // global one.
        int id = java_object_record_new(env->NewGlobalRef(result), ejb ? 1 : 0);
        std::snprintf(out, VALUE_MAX + 1, "%d", id);
    }
    return out;
}

/* A pending exception at the end of an operation. */
void exception_check(JNIEnv *env, jobject object, const char *operation)
{
    if (!env->ExceptionCheck())
        return;
    // The exception must be taken before toString is called below, because JNI does not allow
    // calling methods while one is pending.
    take_exception();
    std::string details = std::string(operation) + " failed";
    if (object) {
        jclass cls = env->GetObjectClass(object);
        jmethodID to_string = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
        env->DeleteLocalRef(cls);
        if (to_string) {
            auto text = static_cast<jstring>(env->CallObjectMethod(object, to_string));
            // toString may throw as well. Its text is then left out, and its exception is cleared
            // below so that it does not reach the next operation. Otherwise a failed "size" on an
            // object whose text is "[a]" reads "size failed for [a]".
            if (text && !env->ExceptionCheck()) {
                char *t = java_string_to_text(env, text);
                details += std::string(" for ") + (t ? t : "");
                sm_ffree(t);
            }
            if (text)
                env->DeleteLocalRef(text);
        }
        env->ExceptionClear();
    }
    java_error_set(-1, JV_EXCEPTION, details.c_str());
}

JNIEnv *bridge_env()
{
    JNIEnv *env = java_state().env;
    // No environment means that Java is not running. The error is reported here, so callers only
    // have to return.
    if (!env)
        java_error_set(-1, JV_NOJAVA, nullptr);
    return env;
}

int object_create(const char *text, bool ejb)
{
    clear_last_error();
    InQpl inside;
    JNIEnv *env = bridge_env();
    if (!env)
        return -1;
    Locals locals(env);
    const char *p = ejb ? after_prefix(text, {"sm_ejb_obj_create", "sm_obj_create"})
                        : after_prefix(text, {"sm_java_obj_create", "sm_obj_create"});
    // Remembered until the end, where check_closing asks for the matching parenthesis.
    bool opened = *p == '(';
    if (opened)
        p = blanks(p + 1);
    std::string spec, name, descriptor;
    if (!read_value(&p, spec)) {
        java_error_set(CODE_SYNTAX, SM_MISSARGS, p);
        return CODE_SYNTAX;
    }
    if (int rc = parse_name(spec, name, descriptor))
        return rc;
    Uci u;
    if (uci_make(u, env, ejb, locals) != 0)
        return -1;
    if (!ejb && !descriptor.empty()) {
        jstring d = locals.keep(java_text_to_string(env, descriptor.c_str()));
        // The descriptor reaches the helper only through this call, so it must come before
        // call_method resolves the constructor. A helper without the method counts as a failure.
        jint r = u.xlate ? env->CallIntMethod(u.object, u.xlate, d) : -1;
        if (int rc = uci_check(u, r != 0, "xlateDescriptor failed"))
            return rc;
    }
    Args args;
    // Beans take no arguments here, so any text after a bean's name is refused as excess by
    // check_closing.
    if (!ejb)
        if (int rc = parse_args(&p, args))
            return rc;
    if (check_closing(p, opened) != 0)
        return -1;
    // parse_name turned slashes into dots, but FindClass needs them: "java.util.Vector" becomes
    // "java/util/Vector". A bean's name is passed on with slashes too.
    for (char &c : name)
        if (c == '.')
            c = '/';
    int id = 0;
    if (ejb) {
        const char *url = sm_prop_get_str(PR_APPLICATION, PR_PROVIDER_URL);
        if (!url) {
            java_error_set(CODE_MALLOC, SM_MALLOC, text);
            return CODE_MALLOC;
        }
        jstring jname = locals.keep(java_text_to_string(env, name.c_str()));
        // An empty address is passed to the helper as null.
        jstring jurl = *url ? locals.keep(java_text_to_string(env, url)) : nullptr;
        jobject bean = u.create ? locals.keep(env->CallObjectMethod(u.object, u.create, jname, jurl)) : nullptr;
        if (int rc = uci_check(u, bean == nullptr, "createEJB failed"))
            return rc;
        id = java_object_record_new(env->NewGlobalRef(bean), 1);
    } else {
        jclass cls = locals.keep(env->FindClass(name.c_str()));
        if (!cls) {
            env->ExceptionClear();
            java_error_set(-1, JV_NOCLASS, name.c_str());
            return -1;
        }
        jobject made = nullptr;
        // A constructor is called like a method, with no object; the new object arrives as the
        // returnValue.
        if (int rc = call_method(u, cls, nullptr, "<init>", args, locals, &made))
            return rc;
        id = made ? java_object_record_new(env->NewGlobalRef(made), 0) : 0;
    }
    if (id <= 0) {
        java_error_set(CODE_MALLOC, SM_MALLOC, text);
        return CODE_MALLOC;
    }
    exception_check(env, nullptr, "createEJB");
    return last_error.code ? last_error.code : id;
}

/* The integer at the start of a value: sign and digits, a fraction skipped. */
bool integer_of(const std::string &text, int *out)
{
    // A value of "3.75" gives 3 and "-4x" gives -4. Without a digit after the sign the function
    // fails and leaves *out untouched.
    const char *p = blanks(text.c_str());
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && n < 1000000000L)
        n = n * 10 + (*p++ - '0');
    *out = static_cast<int>(negative ? -n : n);
    return true;
}

char *object_call(const char *text)
{
    clear_last_error();
    InQpl inside;
    JNIEnv *env = bridge_env();
    if (!env)
        return nullptr;
    Locals locals(env);
    // Both component systems use this function, so the names of both are accepted. The record
    // decides later whether the object is a bean.
    const char *p = after_prefix(text, {"sm_java_call", "sm_ejb_call", "sm_obj_call"});
    bool opened = *p == '(';
    if (opened)
        p = blanks(p + 1);
    std::string value;
    int id = 0;
    if (!read_value(&p, value) || !integer_of(value, &id)) {
        java_error_set(CODE_SYNTAX, SM_MISSARGS, p);
        return nullptr;
    }
    int code = 0;
    JAVA_OBJ_RECORD *record = java_object_record(id, &code);
    if (!record) {
        // The code tells an id that is unknown or has no object from one that names another kind
        // of object.
        java_error_set(code, code == CODE_OBJID ? SM_PR_OBJID : SM_PR_OBJ_TYPE, value.c_str());
        return nullptr;
    }
    p = blanks(p);
    if (*p != ',') {
        java_error_set(CODE_SYNTAX, SM_MISSCOMMA, p);
        return nullptr;
    }
    p = blanks(p + 1);
    std::string spec, name, descriptor;
    if (!read_value(&p, spec)) {
        java_error_set(CODE_SYNTAX, SM_MISSARGS, p);
        return nullptr;
    }
    if (parse_name(spec, name, descriptor) != 0)
        return nullptr;
    bool ejb = record->ejb != 0;
    Uci u;
    if (uci_make(u, env, ejb, locals) != 0)
        return nullptr;
    // As in object_create, the helper must have the descriptor before the method is resolved. For
    // a bean it is ignored.
    if (!ejb && !descriptor.empty()) {
        jstring d = locals.keep(java_text_to_string(env, descriptor.c_str()));
        jint r = u.xlate ? env->CallIntMethod(u.object, u.xlate, d) : -1;
        if (uci_check(u, r != 0, "xlateDescriptor failed"))
            return nullptr;
    }
    Args args;
    if (parse_args(&p, args) != 0 || check_closing(p, opened) != 0)
        return nullptr;
    // The class comes from the object itself, so methods are looked up on its actual class.
    jclass cls = locals.keep(env->GetObjectClass(record->object));
    jobject result = nullptr;
    if (call_method(u, cls, record->object, name.c_str(), args, locals, &result) != 0)
        return nullptr;
    if (env->ExceptionCheck()) {
        exception_check(env, record->object, name.c_str());
        return nullptr;
    }
    // A method without a result gives an empty text, so a null answer from here means that the
    // call failed.
    return result_text(env, result, ejb);
}

/* A bean's property through its get or set method, with index arguments
 * in "[...]" after the name; for set the value comes first. */
int bean_property(JAVA_OBJ_RECORD *record, const char *spec, const char *value, char **text)
{
    // Used without a test because property_get and property_set have already checked it through
    // bridge_env.
    JNIEnv *env = java_state().env;
    Locals locals(env);
    std::string name, rest;
    if (int rc = parse_name(blanks(spec ? spec : ""), name, rest))
        return rc;
    const char *p = rest.c_str();
    Args args;
    // The value goes in front of the indexes: setting "Price[2]" to "9" calls setPrice with "9"
    // and then 2. A null value is what selects the get method.
    if (value) {
        Arg v;
        v.source = value;
        v.constant = value;
        args.list.push_back(std::move(v));
    }
    if (*p == '[') {
        // parse_args wants a comma before each argument, so "[2, 3]" is handed over as ",2, 3]".
        std::string list = std::string(",") + (p + 1);
        const char *q = list.c_str();
        if (int rc = parse_args(&q, args))
            return rc;
        q = blanks(q);
        if (*q != ']') {
            java_error_set(CODE_PROP_ITEM, SM_PR_PROP_ITEM, q);
            return CODE_PROP_ITEM;
        }
        /* list is rest with "[" made ",": the same offsets; past "]". */
        p = rest.c_str() + (q - list.c_str()) + 1;
    }
    if (check_closing(p, false) != 0)
        return -1;
    Uci u;
    if (uci_make(u, env, true, locals) != 0)
        return -1;
    // The name is joined as written: "Price" calls getPrice, but "price" calls getprice.
    std::string method = (value ? "set" : "get") + name;
    jclass cls = locals.keep(env->GetObjectClass(record->object));
    jobject result = nullptr;
    if (int rc = call_method(u, cls, record->object, method.c_str(), args, locals, &result))
        return rc;
    if (text)
        *text = result_text(env, result, true);
    return 0;
}

char *property_get(int id, const char *name)
{
    clear_last_error();
    InQpl inside;
    JNIEnv *env = bridge_env();
    if (!env)
        return nullptr;
    int code = 0;
    JAVA_OBJ_RECORD *record = java_object_record(id, &code);
    if (!record) {
        java_error_set(code, code == CODE_OBJID ? SM_PR_OBJID : SM_PR_OBJ_TYPE, name);
        return nullptr;
    }
    if (record->ejb) {
        char *text = nullptr;
        return bean_property(record, name, nullptr, &text) == 0 ? text : nullptr;
    }
    Locals locals(env);
    Uci u;
    if (uci_make(u, env, false, locals) != 0 || !u.get)
        return nullptr;
    jstring jname = locals.keep(java_text_to_string(env, name ? name : ""));
    auto value = static_cast<jstring>(locals.keep(env->CallObjectMethod(u.object, u.get, record->object, jname)));
    std::string operation = std::string("getProperty(") + (name ? name : "") + ")";
    // Checked before uci_check, which would take the exception and report only its default
    // details, without the property name or the object's text.
    if (env->ExceptionCheck()) {
        exception_check(env, record->object, operation.c_str());
        return nullptr;
    }
    if (uci_check(u, value == nullptr, "getProperty failed"))
        return nullptr;
    // The text is copied into the scratch buffer before Locals deletes the string.
    return result_text(env, value, false);
}

int property_set(int id, const char *name, const char *value)
{
    clear_last_error();
    InQpl inside;
    JNIEnv *env = bridge_env();
    if (!env)
        return -1;
    int code = 0;
    JAVA_OBJ_RECORD *record = java_object_record(id, &code);
    if (!record) {
        java_error_set(code, code == CODE_OBJID ? SM_PR_OBJID : SM_PR_OBJ_TYPE, name);
        return code;
    }
    // A null value is turned into an empty text, because bean_property would take null as a
    // request to get the property.
    if (record->ejb)
        return bean_property(record, name, value ? value : "", nullptr);
    Locals locals(env);
    Uci u;
    if (uci_make(u, env, false, locals) != 0 || !u.set)
        return -1;
    jstring jname = locals.keep(java_text_to_string(env, name ? name : ""));
    jstring jvalue = locals.keep(java_text_to_string(env, value ? value : ""));
    jint r = env->CallIntMethod(u.object, u.set, record->object, jname, jvalue);
    uci_check(u, r != 0, "setProperty failed");
    return last_error.code;
}

int object_remove(void *object)
{
    auto *record = static_cast<JAVA_OBJ_RECORD *>(object);
    JNIEnv *env = java_state().env;
    if (!record)
        return 0;
    // A bean is told to remove itself while its reference is still valid. A class without a remove
    // method is accepted, and the failed lookup is cleared.
    if (env && record->ejb && record->object) {
        jclass cls = env->GetObjectClass(record->object);
        jmethodID remove = env->GetMethodID(cls, "remove", "()V");
        env->DeleteLocalRef(cls);
        if (remove)
            env->CallVoidMethod(record->object, remove);
        else
            env->ExceptionClear();
    }
    obj_release_links(record);
    if (env) {
        // Must come before the reference is deleted, since the report calls the object's toString.
        // A remove that threw is reported, but the record is still freed.
        exception_check(env, record->object, "remove");
        if (record->object)
            env->DeleteGlobalRef(record->object);
    }
    sm_ffree(record);
    return env ? 0 : last_error.code;
}

// A create operation receives nothing but the text, so these two wrappers supply the kind of
// object.
int java_create(const char *text) { return object_create(text, false); }
int ejb_create(const char *text) { return object_create(text, true); }

// The entries are matched by position, so their order must follow SERVICE_OPS. The two tables
// differ only in their create function.
SERVICE_OPS java_ops = {object_call, java_create, object_remove, nullptr, nullptr, nullptr,
                        property_get, property_set, nullptr};
SERVICE_OPS ejb_ops = {object_call, ejb_create, object_remove, nullptr, nullptr, nullptr,
                       property_get, property_set, nullptr};
} // namespace

// Takes over the global reference in every case: the record owns it on success, and it is deleted
// on failure while the bridge has an environment. Callers can therefore pass the result of
// NewGlobalRef directly; a null from that call gives -2.
int java_object_record_new(jobject global, int ejb)
{
    if (!global)
        return CODE_MALLOC;
    auto *record = static_cast<JAVA_OBJ_RECORD *>(sm_fmalloc(sizeof(JAVA_OBJ_RECORD)));
    if (!record) {
        if (JNIEnv *env = java_state().env)
            env->DeleteGlobalRef(global);
        return CODE_MALLOC;
    }
    *record = JAVA_OBJ_RECORD{};
    record->h.obj_kind = OBJ_JAVA;
    record->ejb = ejb;
    record->object = global;
    int id = sm_prop_objid_make(PROP_SPACE_API, OBJ_JAVA, record);
    if (id <= 0) {
        if (JNIEnv *env = java_state().env)
            env->DeleteGlobalRef(global);
        sm_ffree(record);
        return CODE_MALLOC;
    }
    return id;
}

// The record still belongs to its id, so callers must not free it, and the pointer is valid only
// until object_remove. An unknown id gives -3, an id of another kind -10; code may be null.
JAVA_OBJ_RECORD *java_object_record(int id, int *code)
{
    OBJID_NODE *node = sm_prop_objid_lookup(PROP_SPACE_API, id);
    int failure = !node || !node->object ? CODE_OBJID : node->kind != OBJ_JAVA ? CODE_OBJ_TYPE : 0;
    if (code)
        *code = failure;
    return failure ? nullptr : static_cast<JAVA_OBJ_RECORD *>(node->object);
}

void java_error_set(int code, int message, const char *details)
{
    // A code of 0 drops only the retained exception text; the last code, message and details stay.
    if (code == 0) {
        last_error.exception.clear();
        return;
    }
    // Stored before the handler is called, so that the handler can already read the code through
    // java_error_last.
    last_error.code = code;
    last_error.message = message;
    last_error.details = details ? details : "";
    const char *base = sm_msg_get(message);
    std::string text = base ? base : "";
    // The details are not added when the message text already contains "===>".
    if (details && *details && text.find("===>") == std::string::npos)
        text += std::string("\nDetails: ") + details;
    // A message of 200 characters with details of 100 makes 310 with the label between them, and
    // is cut to 254.
    if (text.size() > ERROR_TEXT_MAX)
        text.resize(ERROR_TEXT_MAX);
    // An answer of 1 means the handler dealt with the error, so no message is shown. The handler
    // does not receive the exception text, which is added afterwards and not cut.
    if (obj_onerror_call(COMPONENT_JAVA, message, text.c_str()) == 1)
        return;
    if (!last_error.exception.empty())
        text += "\n\n" + last_error.exception;
    sm_qui_msg(text.c_str());
}

// Keeps its value until the next create, call or property operation clears it.
int java_error_last() { return last_error.code; }

int java_object_systems_register()
{
    // When the first registration fails, the second is not attempted.
    if (object_system_register(COMPONENT_JAVA, &java_ops) < 0 || object_system_register(COMPONENT_BEAN, &ejb_ops) < 0)
        return -1;
    return 0;
}
