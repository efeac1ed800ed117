/*
 * builtins.cpp - the builtin functions written "@name(...)" and the object
 * resolvers the builtin table carries.
 */
#include <cstring>

#include "calcint.h"
#include "korv/executive/daycalc.h"
#include "korv/foundation/messages.h"
#include "korv/model/datacells.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/qpl/calcshared.h"
#include "qpllinks.h"

namespace {
// BF_LIST hands the whole argument list to the function, which checks the number of items itself.
// The other rows take at most one argument, converted to an integer with BF_INTEGER and to text
// without it, and BF_OPTIONAL lets that argument be left out.
enum { BF_LIST = 0x01, BF_INTEGER = 0x02, BF_OPTIONAL = 0x04 };
constexpr int SDATETIME = 45, UDATETIME = 46;
constexpr int DATE_FORMAT_MAX = 255;

using list_builtin_fn = int (*)(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result);
using number_builtin_fn = int (*)(int space, int scope, int32_t n);

// A row sets one of the three function pointers, and apply_builtin chooses which to call from the
// flags alone, so flag and pointer must agree: BF_LIST with list, BF_INTEGER with number, neither
// with resolver.
struct CALC_BUILTIN {
    const char *name;
    int length;
    list_builtin_fn list;       /* flag BF_LIST */
    calc_resolver_fn resolver;  /* named objects; also the resolver when resolves is set */
    number_builtin_fn number;   /* flag BF_INTEGER */
    bool resolves;              /* the row's function is also a resolver */
    unsigned flags;
};

// Turns an operand into a reference to object id. It answers -1 without recording a message, so
// callers add SM_MALLOC with their own position.
int object_result(CALC_OPERAND &result, int32_t id, uint32_t type)
{
    // The new reference is allocated before the old value is freed, so a failed allocation leaves
    // the operand as it was.
    PARSED_REF *r = calc_ref_new();
    if (!r)
        return -1;
    r->object_id = id;
    calc_value_free(&result.value);
    result.value.v.ref = r;
    result.value.type = type;
    return 0;
}

// Adds up the list as a real, so "@sum(2, 3.5)" gives 5.5 and an empty list gives 0. A reference
// contributes all its occurrences, not just the current one.
int sum_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    double total = 0;
    bool check = ctx.mode & CM_CHECK;
    for (CALC_OPERAND *a = args && args->count ? args : nullptr; a; a = a->next_arg) {
        uint32_t type = a->value.type;
        // Check mode judges the types alone and reads no field; the total stays 0 but the result
        // still gets its real type.
        if (check) {
            if (!(type & (QV_BASIC | QV_REF)) || type == QV_STRING)
                return calc_fail(ctx, SM_MISMATCH, a->position);
            continue;
        }
        if (type == QV_REAL) {
            total += a->value.v.real;
        } else if (type == QV_INT || type == QV_BOOL) {
            total += a->value.v.integer;
        } else if (operand_is_ref(a)) {
            DATA_REF ref{};
            PARSED_REF *parsed = a->value.v.ref;
            // ref lives for this loop pass only, so parsed->ref is cleared on success and on
            // failure alike, lest the operand keep a pointer to it. The release is likewise needed
            // on both paths.
            if (!dataref_from_parsed(parsed, &ref, ctx.occurrence, DR_READ)) {
                parsed->ref = nullptr;
                dataref_release(&ref, 0);
                return calc_fail(ctx, SM_FNUM, a->position);
            }
            parsed->ref = nullptr;
            int n = dataref_num_occurs(&ref);
            // Occurrences count from 1 to n inclusive. One that cannot be set is skipped and adds
            // nothing; it does not fail the sum.
            for (int occ = 1; occ <= n; ++occ)
                if (dataref_set_occurrence(&ref, occ, DR_READ))
                    total += dataref_double(&ref);
            dataref_release(&ref, 0);
        } else {
            if (calc_value_coerce(ctx, *a, QV_REAL))
                return -1;
            total += a->value.v.real;
        }
    }
    value_set_real(result.value, total);
    return 0;
}

// Adds the byte lengths of the arguments as text, so "@length("ab", "cde")" gives 5. A null text
// counts as 0, and so does an empty list.
int length_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    uint32_t total = 0;
    for (CALC_OPERAND *a = args && args->count ? args : nullptr; a; a = a->next_arg) {
        if (calc_value_coerce(ctx, *a, QV_STRING))
            return -1;
        total += static_cast<uint32_t>(std::strlen(a->value.v.text ? a->value.v.text : ""));
    }
    value_set_int(result.value, static_cast<int32_t>(total));
    return 0;
}

// Shared argument check of id_of and obj_of: exactly one item, converted to an integer. A non-zero
// answer means the error is already recorded, so callers just pass -1 on.
int single_integer(CALC_CTX &ctx, CALC_OPERAND *args, int32_t &n)
{
    if (!args || args->count != 1)
        return calc_fail(ctx, SM_SYNTAX, args ? args->position : nullptr);
    if (calc_value_coerce(ctx, *args, QV_INT))
        return -1;
    n = args->value.v.integer;
    return 0;
}

int id_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    int32_t n = 0;
    if (single_integer(ctx, args, n))
        return -1;
    int id = (ctx.mode & CM_CHECK) ? 1 : n > 0 ? sm_prop_objid_convert(CALC_ID_SPACE, 0, n) : 0;
    if (id <= 0)
        return calc_fail(ctx, SM_PR_OBJECT, args->position);
    return object_result(result, id, QV_REF) ? calc_fail(ctx, SM_MALLOC, args->position) : 0;
}

/* The id registry's kind of an id of the application's space, -1 none. */
int registry_kind(int id)
{
    OBJID_NODE *node = sm_prop_objid_lookup(PROP_SPACE_API, id);
    return node ? node->kind : -1;
}

// Unlike id_of, which stores a converted id, this keeps the number given and marks it QV_OBJECT
// once the registry shows it to be of one of the two external kinds.
int obj_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    int32_t n = 0;
    if (single_integer(ctx, args, n))
        return -1;
    // Check mode assumes an external kind, so the registry is not consulted and any integer
    // passes.
    int kind = (ctx.mode & CM_CHECK) ? OBJ_KIND_EXTERNAL : n > 0 ? registry_kind(n) : -1;
    if (kind != OBJ_KIND_EXTERNAL && kind != OBJ_KIND_EXTERNAL2)
        return calc_fail(ctx, SM_PR_OBJECT, args->position);
    return object_result(result, n, QV_OBJECT) ? calc_fail(ctx, SM_MALLOC, args->position) : 0;
}

/* The format text of a date or time edit record (length, kind, text). */
bool edit_format(const unsigned char *edit, char *out)
{
    // The length byte counts itself and the kind byte, so a value below 2 holds no text and would
    // wrap around in the subtraction below.
    if (!edit || edit[0] < 2)
        return false;
    // A length byte of 10 means 8 characters of format, starting at edit + 2. The record has no
    // terminator of its own that is relied on, so one is added; out must hold DATE_FORMAT_MAX + 1
    // bytes.
    size_t n = static_cast<size_t>(edit[0] - 2);
    if (n > DATE_FORMAT_MAX)
        n = DATE_FORMAT_MAX;
    std::memcpy(out, edit + 2, n);
    out[n] = 0;
    return true;
}

// Converts one date to its day number. A field is read by the format in its own date edit, any
// other value by the SM_CALC_DATE message format.
int date_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    if (!args || args->count != 1)
        return calc_fail(ctx, SM_SYNTAX, args ? args->position : nullptr);
    // The date itself is not parsed in check mode; day 1 merely gives the result its integer type.
    if (ctx.mode & CM_CHECK) {
        value_set_int(result.value, 1);
        return 0;
    }
    char format[DATE_FORMAT_MAX + 1];
    char text[256];
    if (operand_is_ref(args)) {
        DATA_REF ref{};
        PARSED_REF *parsed = args->value.v.ref;
        if (!dataref_from_parsed(parsed, &ref, ctx.occurrence, DR_READ)) {
            parsed->ref = nullptr;
            dataref_release(&ref, 0);
            return calc_fail(ctx, SM_FNUM, args->position);
        }
        parsed->ref = nullptr;
        // An SDATETIME edit wins over a UDATETIME one when the field has both. With neither, the
        // date is refused rather than read by the message format.
        unsigned char *edit = dataref_edit_find(&ref, SDATETIME);
        if (!edit)
            edit = dataref_edit_find(&ref, UDATETIME);
        // Format and text are both copied to local buffers before the reference is released, since
        // the parse below runs after that.
        bool have = edit_format(edit, format);
        text[0] = 0;
        dataref_copy_text(text, &ref);
        dataref_release(&ref, 0);
        if (!have)
            return calc_fail(ctx, SM_INVDATE, args->position);
    } else {
        if (calc_value_coerce(ctx, *args, QV_STRING))
            return -1;
        const char *f = sm_msgfind(SM_CALC_DATE);
        // strncpy does not terminate a text that fills its limit, so the last byte is set by hand
        // here and for text below. Longer input is cut to 255 characters.
        std::strncpy(format, f ? f : "", sizeof format - 1);
        format[sizeof format - 1] = 0;
        std::strncpy(text, args->value.v.text ? args->value.v.text : "", sizeof text - 1);
        text[sizeof text - 1] = 0;
    }
    // A negative day is the parser's sign of a bad date; day 0 is accepted.
    int day = day_number_parse(format, text);
    if (day < 0)
        return calc_fail(ctx, SM_INVDATE, args->position);
    value_set_int(result.value, day);
    return 0;
}

// Builds a reference with a property id and no object. apply_property recognises that shape and
// takes the id from it instead of looking up a name.
int property_of(CALC_CTX &ctx, CALC_OPERAND *args, CALC_OPERAND &result)
{
    if (!args || args->count != 1)
        return calc_fail(ctx, SM_SYNTAX, args ? args->position : nullptr);
    if (calc_value_coerce(ctx, *args, QV_STRING))
        return -1;
    int id = 1;
    if (!(ctx.mode & CM_CHECK)) {
        auto lookup = data_cells().prop_name_lookup;
        // When no lookup function is installed the id becomes -1 and ends in the same SM_BADPROP
        // error as an unknown name.
        id = lookup ? lookup(args->value.v.text ? args->value.v.text : "") : -1;
        if (id <= 0)
            return calc_fail(ctx, SM_BADPROP, args->position);
    }
    PARSED_REF *r = calc_ref_new();
    if (!r)
        return calc_fail(ctx, SM_MALLOC, args->position);
    r->prop_id = id;
    calc_value_free(&result.value);
    result.value.v.ref = r;
    result.value.type = QV_REF;
    return 0;
}

bool no_scope(int scope) { return scope == 0; }
bool app_scope(int scope) { return scope == 0 || scope == PR_APPLICATION; }

// Neither answer is an object id. A known variable gives PR_E_OBJID, which differs from
// PR_E_OBJECT and so ends the search in calc_object_resolve: an unscoped variable hides a widget
// or screen of the same name.
int qplvar_resolve(int, int scope, const char *name)
{
    return no_scope(scope) && qpl_is_variable(name) ? PR_E_OBJID : PR_E_OBJECT;
}

// Works like qplvar_resolve, but a global may also be looked up under the application. It comes
// after widgets in resolver_list, so a widget of the same name is found first.
int global_resolve(int, int scope, const char *name)
{
    return app_scope(scope) && qpl_is_global(name) ? PR_E_OBJID : PR_E_OBJECT;
}

// Scope 0 means no object stands to the left, and the search then starts from PR_CURSCREEN_OR_LDB.
int widget_resolve(int space, int scope, const char *name)
{
    return sm_prop_widget_id(space, scope ? scope : PR_CURSCREEN_OR_LDB, name);
}

int screen_resolve(int space, int scope, const char *name)
{
    return app_scope(scope) ? sm_prop_screen_id(space, name, 0) : PR_E_OBJECT;
}

int ldb_resolve(int space, int scope, const char *name)
{
    return app_scope(scope) ? sm_prop_ldb_id(space, name) : PR_E_OBJECT;
}

// Accepts a missing or empty name, as "@app()" passes, or "@qor". Any scope is refused because the
// application lies inside no other object.
int app_resolve(int, int scope, const char *name)
{
    bool plain = !name || !*name || std::strcmp(name, "@qor") == 0;
    return no_scope(scope) && plain ? static_cast<int>(PR_APPLICATION) : static_cast<int>(PR_E_OBJECT);
}

int field_num_id(int space, int scope, int32_t n)
{
    return sm_prop_widget_num_id(space, scope, n);
}

int screen_num_id(int space, int scope, int32_t n)
{
    return app_scope(scope) ? sm_prop_screen_num_id(space, n) : PR_E_OBJECT;
}

// Gives a row its name and length together; sizeof counts the terminator, so "sum" yields 4 - 1 =
// 3.
#define ROW(n) n, static_cast<int>(sizeof(n) - 1)
const CALC_BUILTIN builtins[] = {
    {ROW("sum"), sum_of, nullptr, nullptr, false, BF_LIST},
    {ROW("length"), length_of, nullptr, nullptr, false, BF_LIST},
    {ROW("id"), id_of, nullptr, nullptr, false, BF_LIST},
    {ROW("obj"), obj_of, nullptr, nullptr, false, BF_LIST},
    {ROW("date"), date_of, nullptr, nullptr, false, BF_LIST},
    {ROW("property"), property_of, nullptr, nullptr, false, BF_LIST},
    {ROW("qplvar"), nullptr, qplvar_resolve, nullptr, true, 0},
    {ROW("widget"), nullptr, widget_resolve, nullptr, true, 0},
    {ROW("global"), nullptr, global_resolve, nullptr, true, 0},
    {ROW("screen"), nullptr, screen_resolve, nullptr, true, 0},
    {ROW("ldb"), nullptr, ldb_resolve, nullptr, true, 0},
    {ROW("app"), nullptr, app_resolve, nullptr, true, BF_OPTIONAL},
    {ROW("field_num"), nullptr, nullptr, field_num_id, false, BF_INTEGER},
    {ROW("screen_num"), nullptr, nullptr, screen_num_id, false, BF_INTEGER},
};
#undef ROW
constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtins / sizeof builtins[0]);

// The order is the precedence of a bare name: calc_object_resolve stops at the first answer other
// than PR_E_OBJECT. Moving an entry changes which object an ambiguous name means.
const calc_resolver_fn resolver_list[] = {qplvar_resolve, widget_resolve, global_resolve,
                                          screen_resolve, ldb_resolve,    app_resolve};

int property_message(int code) { return sm_prop_error_msgno(code); }
} // namespace

// The array is static, so the caller must not free it; count may be null.
const calc_resolver_fn *calc_resolvers(int *count)
{
    if (count)
        *count = static_cast<int>(sizeof resolver_list / sizeof resolver_list[0]);
    return resolver_list;
}

// The match is exact and case-sensitive, on the name without its "@". The answer is an index into
// builtins, or -1.
int calc_builtin_find(const char *name)
{
    for (int i = 0; i < BUILTIN_COUNT; ++i)
        if (std::strcmp(builtins[i].name, name) == 0)
            return i;
    return -1;
}

int calc_date_literal(const char *text)
{
    const char *format = sm_msgfind(SM_CALC_DATE);
    return format ? day_number_parse(format, text) : -1;
}

// Replaces a name or field number in op by an object id, in place. Scope is the id of the object
// to search in, or 0 for none. It answers 0, or -1 with the error recorded.
int calc_object_resolve(CALC_CTX &ctx, int scope, CALC_OPERAND &op)
{
    if (!operand_is_ref(&op))
        return calc_fail(ctx, SM_MISMATCH, op.position);
    PARSED_REF *r = op.value.v.ref;
    // An operand that is already a plain object passes unchanged, so resolving twice does no harm.
    if (r->object_id && !r->prop_id)
        return 0;
    // An object id still set at this point comes with a property, and a property value cannot
    // serve as an object. A reference with its own scope, or with neither name nor field number,
    // is refused too.
    if (r->object_id || r->scope || !(r->kind & (PR_NAME | PR_FLDNO)))
        return calc_fail(ctx, SM_MISMATCH, op.position);
    int space = (r->sub_kind & PS_ELEMENT) ? CALC_ELEMENT_SPACE : CALC_ID_SPACE;
    int id = 1;
    if (!(ctx.mode & CM_CHECK)) {
        if (r->kind & PR_FLDNO) {
            id = field_num_id(space, scope, r->field_no);
        } else {
            // PR_E_OBJECT means "not mine, try the next". Another error code stops the loop as
            // surely as an id does, and is reported below with its own message.
            id = PR_E_OBJECT;
            for (calc_resolver_fn resolve : resolver_list) {
                id = resolve(space, scope, r->name);
                if (id != PR_E_OBJECT)
                    break;
            }
        }
    }
    if (id == PR_E_OBJECT)
        return calc_fail(ctx, SM_FNUM, op.position);
    if (id < 0)
        return calc_fail(ctx, property_message(id), op.position);
    // Clearing kind and name leaves the id as the sole identification, the form that the first
    // test here and apply_property expect of a resolved object.
    r->object_id = id;
    r->kind = 0;
    r->name[0] = 0;
    return 0;
}

// Expects the argument list on top of the operand stack and the builtin's name below it. When the
// call is the right side of a path, the object to search in lies below the name.
int apply_builtin(CALC_CTX &ctx, int, const char *position)
{
    CALC_OPERAND *args = calc_operand_pop(ctx);
    CALC_OPERAND *called = ctx.top;
    if (!args || !operand_is_ref(called)) {
        calc_operand_free(args);
        return calc_fail(ctx, SM_MISMATCH, position);
    }
    // The + 1 steps over the leading "@", so "@sum" is looked up as "sum".
    int index = calc_builtin_find(called->value.v.ref->name + 1);
    if (index < 0) {
        calc_operand_free(args);
        return calc_fail(ctx, SM_MISMATCH, called->position);
    }
    const CALC_BUILTIN &b = builtins[index];
    int rc = 0;
    if (b.flags & BF_LIST) {
        /* The function works on the list; the result replaces the name. */
        rc = b.list(ctx, args, *called);
        calc_operand_free(args);
        return rc;
    }
    int count = args->count;
    if (count >= 2) {
        rc = calc_fail(ctx, SM_SYNTAX, args->next_arg->position);
    } else if (count == 0 && !(b.flags & BF_OPTIONAL)) {
        rc = calc_fail(ctx, SM_SYNTAX, position);
    } else if (count == 1) {
        rc = calc_value_coerce(ctx, *args, (b.flags & BF_INTEGER) ? QV_INT : QV_STRING);
    }
    if (rc) {
        calc_operand_free(args);
        return -1;
    }
    int scope = 0;
    const char *at = called->position;
    // A resolver needs the left object as its scope before it runs, so the path is carried out
    // here. That is why an operator is taken off the stack now: apply_path must not handle the
    // same path again.
    bool path = calc_op_below(ctx) == R_PATH;
    CALC_OPERAND *left = path ? called->below : nullptr;
    if (path) {
        ctx.ops.pop_back();
        // With no left operand nothing has been recorded yet, so SM_ORAND is; a failed resolve has
        // already recorded its own error.
        if (!left || calc_object_resolve(ctx, 0, *left)) {
            calc_operand_free(args);
            return left ? -1 : calc_fail(ctx, SM_ORAND, position);
        }
        scope = left->value.v.ref->object_id;
        // Errors and the result now point to where the left object began, the start of the whole
        // path.
        at = left->position;
    }
    int id = 1;
    if (!(ctx.mode & CM_CHECK)) {
        const char *text = count && args->value.v.text ? args->value.v.text : "";
        if (b.flags & BF_INTEGER)
            id = b.number(CALC_ID_SPACE, scope, count ? args->value.v.integer : 0);
        else
            id = b.resolver(CALC_ID_SPACE, scope, text);
    }
    // The arguments are freed only after the call, because text points into them.
    calc_operand_free(args);
    if (id < 0)
        return calc_fail(ctx, property_message(id), at);
    // The name goes first, then the left object if there is one, and a single result takes their
    // place. called and left are invalid from here on, which is why the scope and position were
    // copied out earlier.
    calc_operand_free(calc_operand_pop(ctx));
    if (path)
        calc_operand_free(calc_operand_pop(ctx));
    CALC_OPERAND *result = calc_operand_push(ctx, at);
    if (!result)
        return -1;
    return object_result(*result, id, QV_REF) ? calc_fail(ctx, SM_MALLOC, at) : 0;
}

// Resolves the left operand by itself, then the right one within it, and leaves the right one as
// the result. The left must come first because its id is the scope of the second search.
int apply_path(CALC_CTX &ctx, int, const char *position)
{
    CALC_OPERAND *right = calc_operand_pop(ctx);
    CALC_OPERAND *left = ctx.top;
    int rc = 0;
    if (!right || !left) {
        rc = calc_fail(ctx, SM_ORAND, position);
    } else if (calc_object_resolve(ctx, 0, *left)) {
        rc = -1;
    } else if (!operand_is_ref(right)) {
        rc = calc_fail(ctx, SM_MISMATCH, right->position);
    } else if (calc_object_resolve(ctx, left->value.v.ref->object_id, *right)) {
        rc = -1;
    }
    // On failure the popped right operand belongs to this function and is freed here, while the
    // left one stays on the context's stack.
    if (rc) {
        calc_operand_free(right);
        return -1;
    }
    right->position = left->position;
    calc_operand_free(calc_operand_pop(ctx));
    // The right operand was popped earlier, so it is linked back by hand and counted again. Two
    // operands thus become one.
    right->below = ctx.top;
    ctx.top = right;
    ++ctx.operands;
    return 0;
}

// Merges the property on the right into the left reference, which stays on the stack as the
// result; the right operand is freed on success and failure alike.
int apply_property(CALC_CTX &ctx, int, const char *position)
{
    CALC_OPERAND *right = calc_operand_pop(ctx);
    CALC_OPERAND *left = ctx.top;
    int rc = 0;
    const PARSED_REF *pr = operand_is_ref(right) ? right->value.v.ref : nullptr;
    // Two shapes are valid on the right: a bare name without an element subscript, and the
    // nameless reference that property_of builds.
    bool plain_name = pr && !pr->object_id && (pr->kind & PR_NAME) && !(pr->sub_kind & PS_ELEMENT);
    bool property_only = pr && !pr->object_id && !pr->kind && pr->prop_id && !pr->sub_kind;
    if (!plain_name && !property_only) {
        rc = calc_fail(ctx, SM_BADPROP, right ? right->position : position);
    } else if (!operand_is_ref(left)) {
        rc = calc_fail(ctx, SM_SYNTAX, position);
    } else if (left->value.v.ref->prop_id || left->value.v.ref->sub_start) {
        rc = calc_fail(ctx, SM_SYNTAX, position);
    } else if (!left->value.v.ref->object_id && calc_object_resolve(ctx, 0, *left)) {
        rc = -1;
    }
    if (!rc) {
        PARSED_REF *l = left->value.v.ref;
        // A reference from property_of brings its id along; a name has id 0 here and is looked up,
        // or given id 1 in check mode.
        int prop = pr->prop_id;
        if (!prop) {
            auto lookup = data_cells().prop_name_lookup;
            prop = (ctx.mode & CM_CHECK) ? 1 : lookup ? lookup(pr->name) : -1;
            if (prop <= 0) {
                auto last = data_cells().prop_last_error;
                rc = calc_fail(ctx, last ? property_message(last()) : SM_BADPROP, right->position);
            }
        }
        if (!rc) {
            // Substring and subscript were written after the property name, so they apply to the
            // property's value and move to the merged reference. An empty "[]" is stored as index
            // -1.
            l->sub_start = pr->sub_start;
            l->sub_length = pr->sub_length;
            l->prop_id = prop;
            if (pr->sub_kind & PS_INDEX)
                l->prop_index = pr->index;
            else if (pr->sub_kind & PS_EMPTY)
                l->prop_index = -1;
        }
    }
    calc_operand_free(right);
    return rc;
}
