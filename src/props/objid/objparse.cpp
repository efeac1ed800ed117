/*
 * objparse.cpp - object spec texts to ids, the resolvers of object names,
 * and the exported id functions of space 0.
 *
 * Forms read here: "@id(n)" with an id of space 0; "*" the application;
 * [screen "!"] object, where screen is a screen name or "#n" and object a
 * name or "#n" (a field number), optionally marked "[[]]" for the element
 * id. Other forms (such as "name@screen") go to the calculator's reference
 * reader when it is installed.
 */
#include <cctype>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/props/objid.h"
#include "propstate.h"

namespace {

// Turns a text that names an object into an id by trying readers in a fixed order: "*", the
// explicit form, the plain form, then the calculator's reader. The explicit and plain readers
// return 1 when the text is settled, even if the object was not found, and 0 to let the next
// reader try. Names from the plain form and from parsed references meet in resolve_name, which
// asks the built-in resolvers and then the registered ones. The public entry points that take a
// text or a parsed reference fold negative results into PR_E_OBJECT.
const char explicit_id[] = "@id(";
const char element_mark[] = "[[]]";

// Takes an unsigned char because a negative char would be out of range for isalnum and would fail
// the test for 192 and above.
bool name_char(unsigned char c) { return std::isalnum(c) || c == '$' || c == '.' || c == '_' || c >= 192; }

/* A name (not starting with a digit) or "#n"; its length, 0 when neither. */
int part_length(const char *s, bool *is_number)
{
    *is_number = false;
    // "#12" gives length 3 with the number flag set; a lone "#" gives 0.
    if (*s == '#') {
        int n = 1;
        while (std::isdigit(static_cast<unsigned char>(s[n])))
            ++n;
        *is_number = n > 1;
        return n > 1 ? n : 0;
    }
    if (std::isdigit(static_cast<unsigned char>(*s)))
        return 0;
    int n = 0;
    while (name_char(static_cast<unsigned char>(s[n])))
        ++n;
    return n;
}

// The limit is tested after each digit, so the 64-bit sum cannot overflow however long the text
// is: 2147483647 passes and 2147483648 gives -1. The characters must already be known to be
// digits.
int parse_number(const char *s, int length, int32_t *value)
{
    int64_t v = 0;
    for (int i = 0; i < length; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 2147483647)
            return -1;
    }
    *value = static_cast<int32_t>(v);
    return 0;
}

// A screen id of 0 means that no screen was named, and the search then falls to the current screen
// or LDB.
int resolve_widget(int flags, int screen_id, const char *name)
{
    return sm_prop_widget_id(flags, screen_id ? screen_id : PR_CURSCREEN_OR_LDB, name);
}

// A screen name cannot itself be qualified by a screen or marked as an element, so both cases are
// left to the other resolvers.
int resolve_screen(int flags, int screen_id, const char *name)
{
    if (screen_id || (flags & PROP_F_ELEMENT))
        return PR_E_OBJECT;
    return sm_prop_screen_id(flags, name, 1);
}

int resolve_ldb(int flags, int screen_id, const char *name)
{
    if (screen_id || (flags & PROP_F_ELEMENT))
        return PR_E_OBJECT;
    return sm_prop_ldb_id(flags, name);
}

// Order is precedence: a widget hides a screen of the same name, and a screen hides an LDB.
const objname_resolver_fn builtin_resolvers[] = {resolve_widget, resolve_screen, resolve_ldb};

int resolve_name(int flags, int screen_id, const char *name)
{
    // PR_E_OBJECT alone passes the name on; a different negative code from a resolver ends the
    // search as a hit would.
    for (objname_resolver_fn r : builtin_resolvers) {
        int id = r(flags, screen_id, name);
        if (id != PR_E_OBJECT)
            return id;
    }
    ObjidState &st = objid_state();
    for (int i = 0; i < st.resolver_count; ++i) {
        int id = st.resolvers[i](flags, screen_id, name);
        if (id != PR_E_OBJECT)
            return id;
    }
    return PR_E_OBJECT;
}

/* "@id(n)": the id of space 0 in the wanted space; 0 when the text is not
   of that form. */
int explicit_form(int flags, const char *s, int *id)
{
    size_t prefix = sizeof explicit_id - 1;
    if (std::strncmp(s, explicit_id, prefix) != 0)
        return 0;
    const char *p = s + prefix;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(p[n])))
        ++n;
    int32_t value = 0;
    // Blanks may follow the bracket, but other text, a missing number or one above the 32-bit
    // limit makes this not the explicit form, and the later readers get the text.
    if (n == 0 || p[n] != ')' || *skip_blanks(p + n + 1) || parse_number(p, n, &value))
        return 0;
    *id = sm_prop_objid_convert(flags, PROP_SPACE_API, value);
    return 1;
}

/* [screen "!"] object ["[[]]"]: 1 with *id set when the text has this form. */
int plain_form(int flags, const char *s, int *id)
{
    bool number = false;
    int n = part_length(s, &number);
    if (n == 0)
        return 0;
    int screen_id = 0;
    const char *object = s;
    // For "#3!total" the first part has length 2, screen number 3 is read from its one digit, and
    // object then points at "total".
    if (s[n] == '!') {
        int32_t value = 0;
        char screen_name[PR_SCOPE_NAME_MAX + 1];
        if (number) {
            if (parse_number(s + 1, n - 1, &value))
                return 0;
            // The element flag is masked off because it belongs to the object, not to the screen
            // that qualifies it.
            screen_id = sm_prop_screen_num_id(flags & PROP_F_SPACE, value);
        } else {
            // The length is checked before the copy, since screen_name has room for
            // PR_SCOPE_NAME_MAX characters and the terminator.
            if (n > PR_SCOPE_NAME_MAX)
                return 0;
            std::memcpy(screen_name, s, static_cast<size_t>(n));
            screen_name[n] = 0;
            screen_id = sm_prop_screen_id(flags & PROP_F_SPACE, screen_name, 1);
        }
        object = s + n + 1;
        n = part_length(object, &number);
        if (n == 0)
            return 0;
        // A failed screen lookup is reported once an object part is known to follow; without one
        // the text goes on to the calculator's reader.
        if (screen_id < 0) {
            *id = PR_E_OBJECT;
            return 1;
        }
    }
    const char *rest = object + n;
    if (std::strncmp(rest, element_mark, sizeof element_mark - 1) == 0) {
        flags |= PROP_F_ELEMENT;
        rest += sizeof element_mark - 1;
    }
    // Text left over, such as the "[3]" of "total[3]", means this is not the plain form.
    if (*skip_blanks(rest))
        return 0;
    if (number) {
        int32_t field = 0;
        if (parse_number(object + 1, n - 1, &field))
            return 0;
        *id = sm_prop_widget_num_id(flags, screen_id, field);
        return 1;
    }
    // An overlong name settles the text as not found, unlike an overlong screen name, which lets
    // the calculator's reader try.
    if (n > PR_NAME_MAX) {
        *id = PR_E_OBJECT;
        return 1;
    }
    char name[PR_NAME_MAX + 1];
    std::memcpy(name, object, static_cast<size_t>(n));
    name[n] = 0;
    *id = resolve_name(flags, screen_id, name);
    return 1;
}

/* The object a parsed reference names, in the flags' space. */
int parsed_to_id(int flags, const PARSED_REF &r)
{
    // Set before the branches below so that an object id, a name and a field number all honour the
    // element mark.
    if (r.sub_kind & PS_ELEMENT)
        flags |= PROP_F_ELEMENT;
    // An object id already in the reference wins; its scope and name are then not read.
    if (r.object_id)
        return sm_prop_objid_convert(flags, PROP_SPACE_QPL, r.object_id);
    int space = flags & PROP_F_SPACE;
    int screen_id = 0;
    switch (r.scope) {
    case SCOPE_CURRENT: break;
    case SCOPE_WINDOW_NAME: screen_id = sm_prop_screen_id(space, r.scope_name, 1); break;
    case SCOPE_LDB_NAME: screen_id = sm_prop_ldb_id(space, r.scope_name); break;
    case SCOPE_WINDOW_NUMBER: screen_id = sm_prop_screen_num_id(space, r.scope_number); break;
    default: return PR_E_OBJECT;
    }
    if (screen_id < 0)
        return PR_E_OBJECT;
    // "*" means the application when no scope gave a screen id; with one, it is resolved like
    // other names.
    if (r.kind == PR_NAME) {
        if (r.name[0] == '*' && r.name[1] == 0 && !screen_id)
            return PR_APPLICATION;
        return resolve_name(flags, screen_id, r.name);
    }
    if (r.kind == PR_FLDNO)
        return sm_prop_widget_num_id(flags, screen_id, r.field_no);
    return PR_E_OBJECT;
}

/* Through the calculator's reference reader. */
int calculator_form(int flags, const char *s)
{
    auto reader = data_cells().ref_parse;
    if (!reader)
        return PR_E_OBJECT;
    PARSED_REF r{};
    const char *cursor = s;
    if (reader(&r, &cursor, 0, 0, REF_BLANK_ENDS, nullptr) != 0 || *skip_blanks(cursor))
        return PR_E_OBJECT;
    // The text must name a whole object, so a single occurrence, a property or a substring is
    // refused. An index is accepted when the reference is also marked as an element.
    bool occurrence = (r.sub_kind & PS_EMPTY) || ((r.sub_kind & PS_INDEX) && !(r.sub_kind & PS_ELEMENT));
    if (occurrence || r.prop_id || r.sub_start)
        return PR_E_OBJECT;
    return parsed_to_id(flags, r);
}

} // namespace

// Resolvers are asked in the order they were added. A null function or a full table gives -1, and
// objid_state_reset drops the registrations.
int sm_prop_resolver_add(objname_resolver_fn resolver)
{
    ObjidState &st = objid_state();
    if (!resolver || st.resolver_count >= RESOLVER_MAX)
        return -1;
    st.resolvers[st.resolver_count++] = resolver;
    return 0;
}

int sm_prop_id_parse(int flags, const char *text)
{
    if (!text)
        return PR_E_OBJECT;
    const char *s = skip_blanks(text);
    int id = PR_E_OBJECT;
    // The star must stand alone apart from blanks. The application's id is the same whatever space
    // or element flag was asked for.
    if (s[0] == '*' && !*skip_blanks(s + 1))
        return PR_APPLICATION;
    if (explicit_form(flags, s, &id) || plain_form(flags, s, &id))
        return id < 0 ? PR_E_OBJECT : id;
    id = calculator_form(flags, s);
    return id < 0 ? PR_E_OBJECT : id;
}

int sm_prop_id(const char *object_spec) { return sm_prop_id_parse(PROP_SPACE_API, object_spec); }

int sm_prop_id_app(void) { return PR_APPLICATION; }

int sm_prop_id_screen(const char *screen_name, int n) { return sm_prop_screen_id(PROP_SPACE_API, screen_name, n); }

int sm_prop_id_screen_num(int n) { return sm_prop_screen_num_id(PROP_SPACE_API, n); }

// The screen id is passed on unchanged; the replacement of 0 by the current screen or LDB belongs
// to resolve_widget and does not happen here.
int sm_prop_id_widget(int screen_id, const char *name) { return sm_prop_widget_id(PROP_SPACE_API, screen_id, name); }

int sm_prop_id_widget_num(int screen_id, int field_number)
{
    return sm_prop_widget_num_id(PROP_SPACE_API, screen_id, field_number);
}

int sm_prop_id_element(int screen_id, const char *name)
{
    return sm_prop_widget_id(PROP_SPACE_API | PROP_F_ELEMENT, screen_id, name);
}

int sm_prop_id_element_num(int screen_id, int field_number)
{
    return sm_prop_widget_num_id(PROP_SPACE_API | PROP_F_ELEMENT, screen_id, field_number);
}

// Serves callers that already hold a parsed reference: the text readers are skipped and the id
// belongs to PROP_SPACE_QPL, not to the space of the functions above.
int prop_parsed_object_id(const PARSED_REF *parsed)
{
    if (!parsed)
        return PR_E_OBJECT;
    int id = parsed_to_id(PROP_SPACE_QPL, *parsed);
    return id < 0 ? PR_E_OBJECT : id;
}
