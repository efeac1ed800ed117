/*
 * qplstmtform.cpp - compiled forms of simple statements. The grammar is the
 * calculator's for the operators it takes (the same priorities, all left
 * associative, signs binding closest), and every conversion below follows
 * the calculator's value rules; whatever a form cannot decide the same way
 * sends the statement back to the calculator untouched.
 */
#include "qplstmtform.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calcint.h"
#include "korv/foundation/options.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/shorttext.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/qpl/calcshared.h"
#include "korv/qpl/fnbridge.h"
#include "qplpush.h"
#include "qplwalk.h"

FormState qpl_form_state_record;

namespace {
/* The code's steps, under the names the parser uses. */
enum : uint8_t {
    N_NUM = FLAT_NUM, N_VAR = FLAT_VAR, N_TEXT = FLAT_TEXT, N_LENGTH = FLAT_LENGTH, N_CALL = FLAT_CALL,
    N_NEG = FLAT_NEG, N_POS = FLAT_POS, N_ADD = FLAT_ADD, N_SUB = FLAT_SUB, N_MUL = FLAT_MUL, N_DIV = FLAT_DIV,
    N_EQ = FLAT_EQ, N_NE = FLAT_NE, N_LT = FLAT_LT, N_LE = FLAT_LE, N_GT = FLAT_GT, N_GE = FLAT_GE,
    N_ELEM = FLAT_ELEM, N_STR = FLAT_STR, N_LOR = FLAT_LOR, N_LAND = FLAT_LAND, N_CAT = FLAT_CAT,
    N_BAND = FLAT_BAND, N_BOR = FLAT_BOR, N_POW = FLAT_POW, N_BNOT = FLAT_BNOT, N_NOT = FLAT_NOT, N_PAIR = FLAT_PAIR,
    /* Only in a parse: "@length" of an occurrence, a FLAT_ELEM in the code. */
    N_ELEM_LENGTH = 0xf0
};
/* Integer texts of up to this many significant digits are integers. */
constexpr int INT_DIGITS_MAX = 9;
/* Digits a double holds exactly as a whole number. */
constexpr int EXACT_DIGITS_MAX = 15;
constexpr double INT_LIMIT_WHOLE = 2147483647.01;
constexpr double EXACT_WHOLE_LIMIT = 1e15;
constexpr double INT32_SPAN = 2147483648.0;
constexpr int NO_NODE = -1;
/* Longest result format of a math statement, its end included. */
constexpr size_t RESULT_FORMAT_MAX = 32;
/* Statement states: not looked at, has a form, has none. */
enum : uint8_t { FORM_UNSEEN = 0, FORM_MADE = 1, FORM_NONE = 2 };
/* Target states of a for node. */
enum : uint8_t { TARGET_UNSEEN = 0, TARGET_NAME = 1, TARGET_OTHER = 2 };

/* The model's record, reached once: every name read asks for its screen,
   and the record lives as long as the program. */
const ModelState *const model_record = &model();

/* The parse of a statement, made into its code and then dropped. */
struct Node {
    uint8_t op;
    int left = NO_NODE;
    int right = NO_NODE;
    double number = 0; /* N_NUM */
    int slot = 0;      /* N_VAR: the slot; N_TEXT: the text; N_CALL: the call */
};

using Op = FormOp;
/* Values a form's code stacks at most: a deeper expression has no form
   (each nested call keeps this stack on the machine stack). */
constexpr int CODE_STACK_MAX = 12;
} // namespace

/* A variable named in a form, with the frame and generation it was last
   resolved for, and the stamps of that frame's locals and module scope
   then: the pointer is used only while the generation or the stamps still
   match, so a variable freed or shadowed since is looked up again, while a
   callee's frames and variables coming and going change nothing. */
struct VarSlot {
    char name[QPL_NAME_MAX + 1] = {};
    uint16_t hash = 0;
    const QPL_FRAME *frame = nullptr;
    uint32_t generation = 0;
    uint64_t locals_generation = 0;
    const QPL_SCOPE *module_scope = nullptr;
    uint64_t module_generation = 0;
    QPL_VAR *var = nullptr;
    bool local = false; /* found among the frame's locals */
    /* The parameter list this name was last looked for in, and which
       parameter of it the name is (-1 none): a statement runs only in
       frames of its own procedure, so this holds for all of them. */
    const StmtForm *param_form = nullptr;
    int param = -1;
    /* The name's slot among the locals of the procedure holding the form,
       or -1: a frame running that procedure finds the local there. */
    const QPL_PROC *owner = nullptr;
    int index = -1;
};

/* A call of a QPL procedure from a form, with what its name was found as
   while the key (generation, screen and caller) still holds. */
struct CallSite {
    /* The name as a variable of the calling frame: then the parentheses
       take a substring of it. */
    VarSlot data;
    char name[QPL_NAME_MAX + 1] = {};
    size_t length = 0;
    uint16_t hash = 0;     /* of the name */
    int argc = 0;          /* its arguments */
    bool known = false;    /* the fields below are filled */
    uint32_t generation = 0;
    const void *screen = nullptr;
    const void *screen_module = nullptr;
    const QPL_PROC *caller_procs = nullptr;
    uint8_t caller_kind = 0;
    int caller_field = 0;
    int caller_occurrence = 0;
    bool callable = false;   /* a procedure a form can run itself */
    /* The calling frames' parameter list the name was last looked for in,
       and whether it is one of them. */
    const StmtForm *param_form = nullptr;
    bool is_param = false;
    bool from_caller = false; /* found in the calling frame's own code */
    ProcFound found;
    /* What params_waiting answers for a plan's call of the procedure found
       (fixed with it but for the forms' switch and the statement tried
       last), kept once asked: the parameter list, or null, and how many
       arguments it takes. */
    bool params_known = false;
    StmtForm *params = nullptr;
    int params_given = 0;
};

struct StmtForm {
    int use = 0;
    std::vector<Op> code;           /* the expression */
    std::vector<VarSlot> slots;
    std::vector<std::string> texts; /* quoted literals */
    std::vector<Op> values;         /* the values of a cat, leaves */
    std::vector<CallSite> calls;
    int target = NO_NODE; /* slot of an assignment's target */
    std::vector<Op> index_code; /* its subscript's code, or none */
    std::string format; /* a math statement's result format ("%.2f"), or empty */
    /* A vars statement's declarations: the names are the slots. */
    std::vector<int> lengths;     /* 0: the default */
    std::vector<int> occurrences; /* 0: one */
    /* The text the form was made of, and its length: where a run over it
       ends. */
    const char *made_of = nullptr;
    size_t made_length = 0;
};

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool name_start(char c) { return letter(c) || c == '_' || c == '$'; }
bool name_char(char c) { return name_start(c) || digit(c) || c == '.'; }

struct Parser {
    const char *p;
    StmtForm &form;
    bool ok = true;
    std::vector<Node> nodes;
    std::vector<std::vector<int>> call_args; /* argument nodes of each call */

    void blanks()
    {
        while (blank(*p))
            ++p;
    }
    int fail()
    {
        ok = false;
        return NO_NODE;
    }
    int node(uint8_t op, int left, int right)
    {
        Node n;
        n.op = op;
        n.left = left;
        n.right = right;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
    /* A plain name: the slot, or NO_NODE. */
    int name()
    {
        const char *start = p;
        if (!name_start(*p))
            return fail();
        while (name_char(*p))
            ++p;
        int n = static_cast<int>(p - start);
        if (n > QPL_NAME_MAX || identifier_length(start) != n)
            return fail();
        if (static_cast<unsigned char>(*p) >= 128)
            return fail();
        VarSlot slot;
        std::memcpy(slot.name, start, static_cast<size_t>(n));
        slot.name[n] = 0;
        slot.hash = qpl_global_hash(slot.name);
        form.slots.push_back(slot);
        return static_cast<int>(form.slots.size()) - 1;
    }
    int literal()
    {
        const char *start = p;
        /* A leading 0 is a number alone or before a fraction; else it may
           be an octal, hexadecimal or binary form, left to the calculator. */
        if (*p == '0' && !(p[1] == '.' && digit(p[2]))) {
            ++p;
        } else {
            while (digit(*p))
                ++p;
            if (*p == '.') {
                ++p;
                while (digit(*p))
                    ++p;
            }
        }
        /* What may follow a literal here: a blank, an operator or the end. */
        if (*p && !blank(*p) && !std::strchr("+-*/<>=!),]|&#^", *p))
            return fail();
        double d = 0;
        std::from_chars(start, p, d);
        int n = node(N_NUM, NO_NODE, NO_NODE);
        nodes[static_cast<size_t>(n)].number = d;
        return n;
    }
    /* "@length(name)" of one plain name or of one occurrence of it. */
    int length_call()
    {
        p += 7;
        blanks();
        if (*p != '(')
            return fail();
        ++p;
        blanks();
        int slot = name();
        if (!ok)
            return NO_NODE;
        int var = node(N_VAR, NO_NODE, NO_NODE);
        nodes[static_cast<size_t>(var)].slot = slot;
        int elem = *p == '[' ? occurrence(var) : NO_NODE;
        blanks();
        if (!ok || *p != ')')
            return fail();
        ++p;
        if (elem != NO_NODE)
            return node(N_ELEM_LENGTH, var, nodes[static_cast<size_t>(elem)].right);
        return node(N_LENGTH, var, NO_NODE);
    }
    /* One value of a cat: a plain name or a quoted text without escapes,
       ended by a blank or the end. */
    int cat_value()
    {
        int n;
        if (*p == '"' || *p == '\'' || *p == '`') {
            const char *close = std::strchr(p + 1, *p);
            if (!close || std::memchr(p + 1, '\\', static_cast<size_t>(close - p - 1)))
                return fail();
            form.texts.emplace_back(p + 1, close);
            n = node(N_TEXT, NO_NODE, NO_NODE);
            nodes[static_cast<size_t>(n)].slot = static_cast<int>(form.texts.size()) - 1;
            p = close + 1;
        } else {
            int slot = name();
            if (!ok)
                return NO_NODE;
            n = node(N_VAR, NO_NODE, NO_NODE);
            nodes[static_cast<size_t>(n)].slot = slot;
        }
        if (*p && !blank(*p))
            return fail();
        return n;
    }
    int primary()
    {
        blanks();
        if (*p == '(') {
            ++p;
            int inner = expr();
            blanks();
            if (!ok || *p != ')')
                return fail();
            ++p;
            return inner;
        }
        if (digit(*p))
            return literal();
        if (*p == '"' || *p == '\'' || *p == '`')
            return string();
        if (std::strncmp(p, "@length", 7) == 0 && !name_char(p[7]))
            return length_call();
        const char *start = p;
        int slot = name();
        if (!ok)
            return NO_NODE;
        if (*p == '(')
            return call(start, slot);
        int n = node(N_VAR, NO_NODE, NO_NODE);
        nodes[static_cast<size_t>(n)].slot = slot;
        if (*p == '[')
            return occurrence(n);
        return n;
    }
    /* A quoted string without escapes. */
    int string()
    {
        const char *close = std::strchr(p + 1, *p);
        if (!close || std::memchr(p + 1, '\\', static_cast<size_t>(close - p - 1)))
            return fail();
        form.texts.emplace_back(p + 1, close);
        int n = node(N_STR, NO_NODE, NO_NODE);
        nodes[static_cast<size_t>(n)].slot = static_cast<int>(form.texts.size()) - 1;
        p = close + 1;
        return n;
    }
    /* "[expression]" after a name: that occurrence of it. */
    int occurrence(int var)
    {
        if (p[1] == '[')
            return fail();
        ++p;
        int index = expr();
        blanks();
        if (!ok || *p != ']')
            return fail();
        ++p;
        if (*p == '[' || *p == '(')
            return fail();
        return node(N_ELEM, var, index);
    }
    /* "name(expression, ...)": one to eight arguments; the name plain
       letters, digits and underscores. */
    int call(const char *start, int slot)
    {
        form.slots.pop_back();
        (void)slot;
        CallSite site;
        std::vector<int> args;
        site.length = static_cast<size_t>(p - start);
        for (size_t k = 0; k < site.length; ++k)
            if (start[k] == '.' || start[k] == '$')
                return fail();
        std::memcpy(site.name, start, site.length);
        site.hash = qpl_global_hash(site.name);
        std::memcpy(site.data.name, start, site.length);
        site.data.hash = site.hash;
        ++p;
        for (;;) {
            if (args.size() >= FAST_CALL_ARGS)
                return fail();
            int arg = expr();
            blanks();
            if (!ok)
                return NO_NODE;
            args.push_back(arg);
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != ')')
                return fail();
            ++p;
            break;
        }
        if (form.calls.size() >= FAST_CALLS_KEPT)
            return fail();
        site.argc = static_cast<int>(args.size());
        form.calls.push_back(site);
        call_args.push_back(std::move(args));
        int n = node(N_CALL, NO_NODE, NO_NODE);
        nodes[static_cast<size_t>(n)].slot = static_cast<int>(form.calls.size()) - 1;
        return n;
    }
    /* The prefixes "-", "+", "~" and "!" bind looser than "^" and "##". */
    int unary()
    {
        blanks();
        uint8_t op;
        if (*p == '-')
            op = N_NEG;
        else if (*p == '+')
            op = N_POS;
        else if (*p == '~')
            op = N_BNOT;
        else if (*p == '!' && p[1] != '=')
            op = N_NOT;
        else
            return power();
        ++p;
        int operand = unary();
        return ok ? node(op, operand, NO_NODE) : NO_NODE;
    }
    /* "^" groups from the right and takes a prefixed operand. */
    int power()
    {
        int left = concatenation();
        blanks();
        if (!ok || *p != '^')
            return left;
        ++p;
        int right = unary();
        return ok ? node(N_POW, left, right) : NO_NODE;
    }
    /* "##" binds closer than the signs and every other operator; a
       prefixed right side takes in all that binds closer than its prefix. */
    int concatenation()
    {
        int left = primary();
        while (ok) {
            blanks();
            if (p[0] != '#' || p[1] != '#')
                break;
            p += 2;
            blanks();
            bool prefixed = *p == '-' || *p == '+' || *p == '~' || (*p == '!' && p[1] != '=');
            int right = prefixed ? unary() : primary();
            left = ok ? node(N_CAT, left, right) : NO_NODE;
        }
        return left;
    }
    int multiplicative()
    {
        int left = unary();
        while (ok) {
            blanks();
            uint8_t op;
            if (*p == '*')
                op = N_MUL;
            else if (*p == '/')
                op = N_DIV;
            else
                break;
            ++p;
            int right = unary();
            left = ok ? node(op, left, right) : NO_NODE;
        }
        return left;
    }
    int additive()
    {
        int left = multiplicative();
        while (ok) {
            blanks();
            uint8_t op;
            if (*p == '+')
                op = N_ADD;
            else if (*p == '-' && p[1] != '>')
                op = N_SUB;
            else
                break;
            ++p;
            int right = multiplicative();
            left = ok ? node(op, left, right) : NO_NODE;
        }
        return left;
    }
    int relational()
    {
        int left = additive();
        while (ok) {
            blanks();
            uint8_t op;
            int length = 1;
            if (*p == '<' && p[1] == '=')
                op = N_LE, length = 2;
            else if (*p == '<')
                op = N_LT;
            else if (*p == '>' && p[1] == '=')
                op = N_GE, length = 2;
            else if (*p == '>')
                op = N_GT;
            else
                break;
            p += length;
            int right = additive();
            left = ok ? node(op, left, right) : NO_NODE;
        }
        return left;
    }
    /* Loosest first: "||", "|", "&&", "&", as the calculator ranks them. */
    int expr()
    {
        int left = bit_or();
        while (ok) {
            blanks();
            if (p[0] != '|' || p[1] != '|')
                break;
            p += 2;
            int right = bit_or();
            left = ok ? node(N_LOR, left, right) : NO_NODE;
        }
        return left;
    }
    int bit_or()
    {
        int left = conjunction();
        while (ok) {
            blanks();
            if (p[0] != '|' || p[1] == '|')
                break;
            ++p;
            int right = conjunction();
            left = ok ? node(N_BOR, left, right) : NO_NODE;
        }
        return left;
    }
    int conjunction()
    {
        int left = bit_and();
        while (ok) {
            blanks();
            if (p[0] != '&' || p[1] != '&')
                break;
            p += 2;
            int right = bit_and();
            left = ok ? node(N_LAND, left, right) : NO_NODE;
        }
        return left;
    }
    int bit_and()
    {
        int left = equality();
        while (ok) {
            blanks();
            if (p[0] != '&' || p[1] == '&')
                break;
            ++p;
            int right = equality();
            left = ok ? node(N_BAND, left, right) : NO_NODE;
        }
        return left;
    }
    /* The code of the parse from node index on, appended in postfix order;
       false when it stacks more than a run keeps. */
    bool emit(int index, std::vector<Op> &code, int &depth)
    {
        const Node &nd = nodes[static_cast<size_t>(index)];
        Op op;
        op.op = nd.op;
        op.slot = nd.slot;
        op.number = nd.number;
        int effect = -1;
        switch (nd.op) {
        case N_NUM:
        case N_VAR:
        case N_TEXT:
        case N_STR: effect = 1; break;
        case N_LENGTH:
            op.slot = nodes[static_cast<size_t>(nd.left)].slot;
            effect = 1;
            break;
        case N_ELEM:
        case N_ELEM_LENGTH:
            if (!emit(nd.right, code, depth))
                return false;
            op.slot = nodes[static_cast<size_t>(nd.left)].slot;
            if (nd.op == N_ELEM_LENGTH) {
                op.op = N_ELEM;
                op.pair = N_LENGTH;
            }
            effect = 0;
            break;
        case N_CALL: {
            const std::vector<int> &args = call_args[static_cast<size_t>(nd.slot)];
            for (int arg : args)
                if (!emit(arg, code, depth))
                    return false;
            effect = 1 - static_cast<int>(args.size());
            break;
        }
        case N_NEG:
        case N_POS:
        case N_BNOT:
        case N_NOT:
            if (!emit(nd.left, code, depth))
                return false;
            effect = 0;
            break;
        default: {
            const Node &left = nodes[static_cast<size_t>(nd.left)];
            const Node &right = nodes[static_cast<size_t>(nd.right)];
            if (nd.op >= N_ADD && nd.op <= N_GE && left.op <= N_VAR && right.op <= N_VAR) {
                op.op = N_PAIR;
                op.pair = nd.op;
                op.left_op = left.op;
                op.right_op = right.op;
                op.slot = left.slot;
                op.right_slot = right.slot;
                op.number = left.number;
                op.right_number = right.number;
                effect = 1;
            } else if (!emit(nd.left, code, depth) || !emit(nd.right, code, depth)) {
                return false;
            }
            break;
        }
        }
        code.push_back(op);
        depth += effect;
        return depth <= CODE_STACK_MAX;
    }
    bool code_make(int index, std::vector<Op> &code)
    {
        int depth = 0;
        return emit(index, code, depth);
    }
    int equality()
    {
        int left = relational();
        while (ok) {
            blanks();
            uint8_t op;
            int length = 1;
            if (*p == '=' && p[1] == '=')
                op = N_EQ, length = 2;
            else if (*p == '=')
                op = N_EQ;
            else if (*p == '!' && p[1] == '=')
                op = N_NE, length = 2;
            else
                break;
            p += length;
            int right = relational();
            left = ok ? node(op, left, right) : NO_NODE;
        }
        return left;
    }
};

/* One "(digits)" or "[digits]" of a declaration; false when it is not
   one the form takes (the statement then reads it itself). */
bool decl_number(Parser &ps, char close, int &value, int low, int high)
{
    const char *digits = ++ps.p;
    long n = 0;
    while (digit(*ps.p) && n <= high)
        n = n * 10 + (*ps.p++ - '0');
    if (ps.p == digits || *ps.p != close || n < low || n > high)
        return false;
    ++ps.p;
    value = static_cast<int>(n);
    return true;
}

/* Names, each with at most one literal length of 1-255 and one literal
   occurrence count, apart by blanks or commas. */
bool vars_make(Parser &ps, StmtForm &form)
{
    for (ps.blanks(); *ps.p; ps.blanks()) {
        const char *start = ps.p;
        int n = identifier_length(start);
        if (n <= 0 || digit(*start) || n > QPL_NAME_MAX)
            return false;
        VarSlot slot;
        std::memcpy(slot.name, start, static_cast<size_t>(n));
        slot.name[n] = 0;
        slot.hash = qpl_global_hash(slot.name);
        ps.p += n;
        int length = 0, count = 0;
        for (;;) {
            ps.blanks();
            if (*ps.p == '(' && !length) {
                if (!decl_number(ps, ')', length, 1, VAR_LENGTH_MAX))
                    return false;
            } else if (*ps.p == '[' && !count) {
                if (!decl_number(ps, ']', count, 1, VAR_BYTES_MAX))
                    return false;
            } else {
                break;
            }
        }
        if (*ps.p == '(' || *ps.p == '[' || *ps.p == '=')
            return false;
        if (*ps.p == ',')
            ++ps.p;
        form.slots.push_back(slot);
        form.lengths.push_back(length);
        form.occurrences.push_back(count);
    }
    return !form.slots.empty();
}

StmtForm *form_make(const char *text, int use)
{
    auto *form = new (std::nothrow) StmtForm{};
    if (!form)
        return nullptr;
    try {
        form->use = use;
        form->made_of = text;
        form->made_length = std::strlen(text);
        Parser ps{skip_blanks(text), *form, true, {}, {}};
        if (!*ps.p) {
            delete form;
            return nullptr;
        }
        if (use == FAST_CAT) {
            form->target = ps.name();
            if (ps.ok && *ps.p && !blank(*ps.p))
                ps.fail();
            for (ps.blanks(); ps.ok && *ps.p; ps.blanks()) {
                int value = ps.cat_value();
                if (!ps.ok)
                    break;
                const Node &nd = ps.nodes[static_cast<size_t>(value)];
                Op op;
                op.op = nd.op;
                op.slot = nd.slot;
                form->values.push_back(op);
            }
            if (!ps.ok) {
                delete form;
                return nullptr;
            }
            ++qpl_form_state().made;
            return form;
        }
        if (use == FAST_VARS) {
            if (!vars_make(ps, *form)) {
                delete form;
                return nullptr;
            }
            return form;
        }
        if (use == FAST_PARAMS) {
            /* Plain names, apart by commas or blanks, each once. */
            for (ps.blanks(); ps.ok && *ps.p; ps.blanks()) {
                ps.name();
                ps.blanks();
                if (ps.ok && *ps.p == ',')
                    ++ps.p;
            }
            for (size_t a = 0; ps.ok && a < form->slots.size(); ++a)
                for (size_t b = 0; b < a; ++b)
                    if (std::strcmp(form->slots[a].name, form->slots[b].name) == 0)
                        ps.ok = false;
            if (!ps.ok) {
                delete form;
                return nullptr;
            }
            ++qpl_form_state().made;
            return form;
        }
        if (use == FAST_ASSIGN && *ps.p == '%') {
            /* "%" up to a blank, a letter or the end, then "f", as the
               calculator reads it; "%t" forms are its own. */
            const char *q = ps.p + 1;
            while (*q && !blank(*q) && !letter(*q))
                ++q;
            size_t n = static_cast<size_t>(q - ps.p);
            if (ps.p[1] == 't' || n + 2 > RESULT_FORMAT_MAX) {
                delete form;
                return nullptr;
            }
            form->format.assign(ps.p, n);
            form->format += 'f';
            ps.p = q;
            ps.blanks();
        }
        int target_occurrence = NO_NODE;
        if (use == FAST_ASSIGN || use == FAST_FOR) {
            form->target = ps.name();
            if (ps.ok && *ps.p == '[') {
                int var = ps.node(N_VAR, NO_NODE, NO_NODE);
                ps.nodes[static_cast<size_t>(var)].slot = form->target;
                int elem = ps.occurrence(var);
                target_occurrence = ps.ok ? ps.nodes[static_cast<size_t>(elem)].right : NO_NODE;
            }
            ps.blanks();
            if (!ps.ok || *ps.p != '=' || ps.p[1] == '=') {
                delete form;
                return nullptr;
            }
            ++ps.p;
        }
        int root = ps.expr();
        ps.blanks();
        /* A subscript's value must not depend on what a call does: with
           one, the names in parentheses may only take substrings. */
        if (!ps.ok || *ps.p || (target_occurrence != NO_NODE && !qpl_form_sites_substring_shaped(form)) ||
            !ps.code_make(root, form->code) ||
            (target_occurrence != NO_NODE && !ps.code_make(target_occurrence, form->index_code))) {
            delete form;
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        delete form;
        return nullptr;
    }
    ++qpl_form_state().made;
    return form;
}

/* ---- variables ---- */

/* Which parameter of a parameter-list form a name is, or -1. */
int param_index(const StmtForm *params, const char *name, uint16_t hash)
{
    if (!params)
        return -1;
    int k = 0;
    for (const VarSlot &p : params->slots) {
        if (p.hash == hash && std::strcmp(p.name, name) == 0)
            return k;
        ++k;
    }
    return -1;
}

/* The variable a plain name reaches, as the data-reference layer finds it:
   a current screen is needed, then the frame's locals, then its module
   variables. */
QPL_VAR *var_find(const char *name, uint16_t hash, QPL_FRAME *f, bool *local = nullptr, bool no_param = false)
{
    if (!model_record->current_screen || (f->call_kind & CK_OUTSIDE))
        return nullptr;
    /* A name known to be no waiting parameter skips the parameter list. */
    QPL_VAR *v = no_param ? qpl_scope_find(f->locals, name, hash) : qpl_local_find(f, name, hash);
    if (local)
        *local = v != nullptr;
    if (!v && f->module_scope)
        v = qpl_scope_find(*f->module_scope, name, hash);
    return v && v->desc.count >= 1 ? v : nullptr;
}

/* Whether a lookup in frame f now finds what it found under these stamps:
   neither the frame's locals (nonzero stamps are never shared, and empty
   locals find nothing) nor its module scope changed since. */
inline bool scopes_same(const QPL_FRAME *f, uint64_t locals_generation, const QPL_SCOPE *module_scope,
                        uint64_t module_generation)
{
    const QPL_SCOPE *m = f->module_scope;
    return locals_generation == f->locals.generation && module_scope == m &&
           module_generation == (m ? m->generation : 0);
}

/* Which waiting parameter of the frame the slot's name is, or -1. */
inline int slot_param(VarSlot &slot, const QPL_FRAME *f)
{
    if (slot.param_form != f->lazy) {
        slot.param_form = f->lazy;
        slot.param = param_index(f->lazy, slot.name, slot.hash);
    }
    return slot.param;
}

/* Keeps what the slot's name was found as in frame f. */
inline QPL_VAR *slot_found(VarSlot &slot, QPL_FRAME *f, QPL_VAR *v, bool local, uint32_t generation)
{
    slot.frame = f;
    slot.generation = generation;
    slot.locals_generation = f->locals.generation;
    slot.module_scope = f->module_scope;
    slot.module_generation = f->module_scope ? f->module_scope->generation : 0;
    slot.var = v;
    slot.local = local;
    return v;
}

inline QPL_VAR *slot_var(VarSlot &slot, QPL_FRAME *f)
{
    uint32_t generation = qpl_state().var_generation;
    if (slot.frame == f && model_record->current_screen && !(f->call_kind & CK_OUTSIDE)) {
        if (slot.generation == generation)
            return slot.var;
        if (scopes_same(f, slot.locals_generation, slot.module_scope, slot.module_generation)) {
            slot.generation = generation;
            return slot.var;
        }
    }
    bool local = false;
    QPL_VAR *v = nullptr;
    if (slot.index >= 0 && f->proc == slot.owner && (v = f->slot_vars[slot.index]) &&
        model_record->current_screen && !(f->call_kind & CK_OUTSIDE))
        return slot_found(slot, f, v, true, generation);
    bool no_param = !f->lazy || slot_param(slot, f) < 0;
    /* A fresh frame's newest local (names are unique in a scope, and locals
       are looked at first) is found without the lookup. */
    v = f->locals.list;
    if (no_param && v && v->hash == slot.hash && v->desc.count >= 1 && model_record->current_screen &&
        !(f->call_kind & CK_OUTSIDE) && qpl_same_name(v->name, slot.name))
        local = true;
    else
        v = var_find(slot.name, slot.hash, f, &local, no_param);
    if (!v)
        return nullptr;
    return slot_found(slot, f, v, local, generation);
}

/* The first occurrence's text as a data reference reads it: up to the
   first NUL, trailing blanks dropped. */
int var_text(QPL_VAR *v, const char **text)
{
    qpl_var_text_make(v);
    const char *t = v->desc.data;
    /* A text a form of the owning frame wrote keeps its length. */
    if (v->number.trusted && !v->number.kind) {
        *text = t;
        return v->number.length;
    }
    int n = static_cast<int>(short_length(t, static_cast<size_t>(v->desc.elem_length)));
    while (n > 0 && t[n - 1] == ' ')
        --n;
    *text = t;
    return n;
}

DATA_REF var_ref(QPL_VAR *v)
{
    DATA_REF ref{};
    ref.kind = DR_VARIABLE;
    ref.length = static_cast<uint8_t>(v->desc.elem_length);
    ref.occurrence = 1;
    ref.text = v->desc.data;
    ref.object = &v->desc;
    ref.screen = nullptr;
    return ref;
}

/* ---- values ---- */

enum : uint8_t { V_TEXT, V_INT, V_REAL, V_BOOL, V_STRING };
/* Kinds of a text: not read yet, a number of each type, surely no number,
   or a text this reader leaves to the calculator. */
enum { K_UNREAD, K_INTEGER, K_DECIMAL, K_WORDS, K_UNSURE };

struct Val {
    uint8_t type = V_INT;
    int32_t i = 0;
    double r = 0;
    const char *s = nullptr; /* V_TEXT, V_STRING */
    int n = 0;
    int kind = K_UNREAD;     /* V_TEXT: the reading, when known */
    QPL_VAR *var = nullptr;  /* V_TEXT: the variable it is the text of */
};

/* A value's text: a variable's pending number written out first. */
[[gnu::always_inline]] inline const char *text_of(Val &v)
{
    if (!v.s && v.var) {
        qpl_var_text_make(v.var);
        v.s = v.var->desc.data;
    }
    return v.s;
}

/* Powers of ten a double holds exactly. */
constexpr int POWERS_EXACT = 23;
constexpr double powers_of_ten[POWERS_EXACT] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* The calculator's number reading for the plain forms: an optional sign,
   digits with an optional "." and digits, nothing else. */
int text_kind(const char *s, int n, int32_t &integer, double &real)
{
    if (n == 0)
        return K_WORDS;
    if (letter(s[0]))
        return calc_is_decimal_char(static_cast<unsigned char>(s[0])) ? K_UNSURE : K_WORDS;
    int k = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        k = 1;
    }
    int digits = k;
    if (k + 1 < n && s[k] == '0' && (letter(s[k + 1]) || digit(s[k + 1])))
        return K_UNSURE; /* octal, hexadecimal or binary forms */
    while (k < n && digit(s[k]))
        ++k;
    int whole_end = k;
    bool point = false, fraction = false;
    if (k < n && s[k] == '.') {
        point = true;
        ++k;
        while (k < n && digit(s[k])) {
            if (s[k] != '0')
                fraction = true;
            ++k;
        }
    }
    if (k != n || whole_end == digits)
        return K_UNSURE;
    int significant = digits;
    while (significant < whole_end && s[significant] == '0')
        ++significant;
    int count = whole_end - significant;
    if (!fraction && count <= INT_DIGITS_MAX) {
        uint32_t u = 0;
        for (int q = significant; q < whole_end; ++q)
            u = u * 10u + static_cast<uint32_t>(s[q] - '0');
        integer = static_cast<int32_t>(negative ? 0u - u : u);
        return K_INTEGER;
    }
    if (!point && count <= EXACT_DIGITS_MAX) {
        uint64_t u = 0;
        for (int q = significant; q < whole_end; ++q)
            u = u * 10u + static_cast<uint64_t>(s[q] - '0');
        real = negative ? -static_cast<double>(u) : static_cast<double>(u);
        return K_DECIMAL;
    }
    int places = k - whole_end - 1;
    if (point && count + places <= EXACT_DIGITS_MAX && places < POWERS_EXACT) {
        /* All the digits as one whole number over a power of ten, both
           exact: the one rounding of the division is the reading's. */
        uint64_t u = 0;
        for (int q = significant; q < whole_end; ++q)
            u = u * 10u + static_cast<uint64_t>(s[q] - '0');
        for (int q = whole_end + 1; q < k; ++q)
            u = u * 10u + static_cast<uint64_t>(s[q] - '0');
        double d = static_cast<double>(u) / powers_of_ten[places];
        real = negative ? -d : d;
        return K_DECIMAL;
    }
    double d = 0;
    std::from_chars(s + digits, s + k, d);
    real = negative ? -d : d;
    return K_DECIMAL;
}

/* The reading kept with a variable whose text is still the same. */
bool number_cached(const QPL_VAR *v, const char *text, int n)
{
    return v->number.kind && v->number.length == n && std::memcmp(v->number.text, text, static_cast<size_t>(n)) == 0;
}

void number_keep(QPL_VAR *v, const char *text, int n, int kind, int32_t integer, double real)
{
    if ((kind != K_INTEGER && kind != K_DECIMAL) || n > VAR_NUMBER_TEXT)
        return;
    v->number.kind = static_cast<uint8_t>(kind);
    v->number.length = static_cast<uint8_t>(n);
    std::memcpy(v->number.text, text, static_cast<size_t>(n));
    v->number.integer = integer;
    v->number.real = real;
}

/* Whether the variable's first occurrence still reads as its kept text
   (which never ends in a blank): the text, then a NUL or the end. */
bool number_current(const QPL_VAR *v)
{
    size_t n = v->number.length;
    if (v->number.trusted)
        return v->number.kind != 0;
    return v->number.kind && std::memcmp(v->desc.data, v->number.text, n) == 0 &&
           (n == static_cast<size_t>(v->desc.elem_length) || v->desc.data[n] == 0);
}

/* Keeps the reading of a whole number just written as its digits, as
   text_kind reads such a text: an integer up to nine digits, else a real. */
void keep_whole(QPL_VAR *v, const char *text, int n, double d)
{
    int digits = n > 0 && text[0] == '-' ? n - 1 : n;
    if (digits <= INT_DIGITS_MAX)
        number_keep(v, text, n, K_INTEGER, static_cast<int32_t>(d), d);
    else
        number_keep(v, text, n, K_DECIMAL, 0, d);
}

/* A text's reading, through its variable's kept one when that still holds. */
inline int kind_of(Val &v, int32_t &integer, double &real)
{
    if (v.kind == K_UNREAD) {
        if (v.var && number_cached(v.var, v.s, v.n)) {
            v.kind = v.var->number.kind;
            v.i = v.var->number.integer;
            v.r = v.var->number.real;
        } else {
            v.kind = text_kind(v.s, v.n, v.i, v.r);
            if (v.var)
                number_keep(v.var, v.s, v.n, v.kind, v.i, v.r);
        }
    }
    integer = v.i;
    real = v.r;
    return v.kind;
}

/* A text made a number (int or real as it reads); false when unsure. */
inline bool text_number(Val &v)
{
    int32_t integer = 0;
    double real = 0;
    int kind = kind_of(v, integer, real);
    if (kind == K_INTEGER) {
        v.type = V_INT;
        v.i = integer;
        return true;
    }
    if (kind == K_DECIMAL) {
        v.type = V_REAL;
        v.r = real;
        return true;
    }
    return false;
}

[[gnu::noinline]] bool text_number_read(Val &v) { return text_number(v); }

inline bool to_real(Val &v)
{
    if (v.type == V_REAL)
        return true;
    if (v.type == V_STRING)
        return false;
    /* A text whose reading is known takes its type without the reader. */
    if (v.type == V_TEXT) {
        if (v.kind == K_INTEGER)
            v.type = V_INT;
        else if (v.kind == K_DECIMAL)
            v.type = V_REAL;
        else if (v.kind != K_UNREAD || !text_number_read(v))
            return false;
    }
    if (v.type == V_INT || v.type == V_BOOL) {
        v.r = v.i;
        v.type = V_REAL;
    }
    return true;
}

bool to_bool(Val &v)
{
    if (v.type == V_STRING)
        return false;
    if (v.type == V_TEXT) {
        if (!text_number(v))
            return false;
    }
    if (v.type == V_REAL)
        v.i = v.r != 0.0;
    else
        v.i = v.i != 0;
    v.type = V_BOOL;
    return true;
}

int text_compare(Val &a, Val &b)
{
    text_of(a);
    text_of(b);
    int n = a.n < b.n ? a.n : b.n;
    int c = std::memcmp(a.s, b.s, static_cast<size_t>(n));
    if (c)
        return c;
    return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

/* Both operands of a comparison brought to one type, as the calculator
   matches them; *words set when they compare as texts. */
bool type_match(Val &a, Val &b, bool &words)
{
    words = false;
    /* A string compares with a string or a text as text, with nothing
       else (the calculator's mismatch). */
    if (a.type == V_STRING || b.type == V_STRING) {
        Val &other = a.type == V_STRING ? b : a;
        words = other.type == V_STRING || other.type == V_TEXT;
        return words;
    }
    bool ta = a.type == V_TEXT, tb = b.type == V_TEXT;
    if (ta && tb) {
        int32_t ia = 0, ib = 0;
        double ra = 0, rb = 0;
        int ka = kind_of(a, ia, ra), kb = kind_of(b, ib, rb);
        if (ka == K_UNSURE || kb == K_UNSURE)
            return false;
        if (ka == K_WORDS || kb == K_WORDS) {
            words = true;
            return true;
        }
        if (ka == K_DECIMAL || kb == K_DECIMAL) {
            a.type = b.type = V_REAL;
            a.r = ka == K_DECIMAL ? ra : ia;
            b.r = kb == K_DECIMAL ? rb : ib;
            return true;
        }
        a.type = b.type = V_INT;
        a.i = ia;
        b.i = ib;
        return true;
    }
    if (ta || tb) {
        Val &text = ta ? a : b;
        Val &other = ta ? b : a;
        if (other.type == V_REAL)
            return to_real(text);
        if (other.type == V_BOOL)
            return to_bool(text);
        if (!text_number(text))
            return false;
        if (text.type == V_REAL)
            return to_real(other);
        return true;
    }
    if (a.type == b.type)
        return true;
    if (a.type == V_BOOL || b.type == V_BOOL)
        return to_bool(a) && to_bool(b);
    return to_real(a) && to_real(b);
}

/* Not an operator: a comparison of a NaN other than "!=". */
constexpr uint8_t UNORDERED_FALSE = 0xff;

bool compare(uint8_t op, Val &a, Val &b, Val &out)
{
    bool words = false;
    if (!type_match(a, b, words))
        return false;
    bool ordered = op == N_LT || op == N_LE || op == N_GT || op == N_GE;
    if (ordered && !words && a.type == V_BOOL)
        return false;
    int c;
    if (words)
        c = text_compare(a, b);
    else if (a.type == V_REAL)
        c = a.r < b.r ? -1 : a.r > b.r ? 1 : 0;
    else
        c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    bool truth = false;
    /* A NaN is unequal to every number and neither less nor greater. */
    if (!words && a.type == V_REAL && !(a.r == b.r || a.r < b.r || a.r > b.r))
        op = op == N_NE ? static_cast<uint8_t>(N_NE) : UNORDERED_FALSE;
    switch (op) {
    case UNORDERED_FALSE: truth = false; break;
    case N_EQ: truth = c == 0; break;
    case N_NE: truth = c != 0; break;
    case N_LT: truth = c < 0; break;
    case N_LE: truth = c <= 0; break;
    case N_GT: truth = c > 0; break;
    default: truth = c >= 0; break;
    }
    out.type = V_BOOL;
    out.i = truth;
    return true;
}

/* One evaluation of a form. A form with calls reads only the calling
   frame's locals, which no callee can reach, so the values it read before
   a call still hold after it; the results of the calls made are kept, so
   that when the form cannot finish, the calculator runs the statement with
   those calls answered from them instead of made again. */
struct Run {
    StmtForm *form;
    QPL_FRAME *frame;
    int calls = 0; /* calls made */
    /* Their results, in order; only the first `calls` are set. */
    QPL_VALUE results[FAST_CALLS_KEPT];
    bool kept = false;  /* the results went to the replay */
    bool texts = false; /* a result owns a text (a string procedure's) */
    /* Texts the evaluation made ("##"), alive while the run is: in the
       run's own room while they fit (used bytes of it), else on the heap
       (made). */
    static constexpr size_t ROOM = 256;
    size_t used = 0;
    char room[ROOM];
    std::vector<std::unique_ptr<char[]>> *made = nullptr;
    Run(StmtForm *f, QPL_FRAME *fr) : form(f), frame(fr) {}
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    /* A string procedure's result owns its text. */
    [[gnu::always_inline]] ~Run()
    {
        if ((texts && !kept) || made) [[unlikely]]
            free_texts();
    }
    /* Room for a text of bytes; throws std::bad_alloc. */
    char *take(size_t bytes)
    {
        if (bytes <= ROOM - used) {
            char *at = room + used;
            used += bytes;
            return at;
        }
        if (!made)
            made = new std::vector<std::unique_ptr<char[]>>();
        made->push_back(std::make_unique<char[]>(bytes));
        return made->back().get();
    }
    /* Whether text, n bytes long, is the last made in the room, whole
       (its NUL ends the room's used bytes) with room for more after it. */
    bool at_room_end(const char *text, int n, int more) const
    {
        auto t = reinterpret_cast<uintptr_t>(text), r = reinterpret_cast<uintptr_t>(room);
        return t >= r && t < r + used && t + static_cast<uintptr_t>(n) + 1 == r + used &&
               static_cast<size_t>(more) <= ROOM - used;
    }
    [[gnu::noinline]] void free_texts()
    {
        delete made;
        if (texts && !kept)
            for (int k = 0; k < calls; ++k)
                calc_value_free(&results[k]);
    }
};

/* A waiting parameter read as its variable would be read. */
[[gnu::always_inline]] inline bool param_read(QPL_FRAME *f, int k, Val &out)
{
    if (!model_record->current_screen || (f->call_kind & CK_OUTSIDE))
        return false;
    out.type = V_TEXT;
    out.var = nullptr;
    if (k >= f->lazy_given) {
        out.s = "";
        out.n = 0;
        out.kind = K_UNREAD;
        return true;
    }
    const FRAME_PARAM &p = f->params[k];
    out.s = qpl_frame_args(f)[k];
    out.n = p.length;
    out.kind = p.kind ? static_cast<int>(p.kind) : static_cast<int>(K_UNREAD);
    out.i = p.integer;
    out.r = p.real;
    return true;
}

/* Operands in the calculator's order: a name is read when its operator
   applies, a sub-expression (or call) when it is complete. */
/* A literal or a name, read without the node dispatch. */
[[gnu::always_inline]] inline bool leaf_read(Run &run, uint8_t op, double number, int index, Val &out)
{
    StmtForm &form = *run.form;
    if (op == N_NUM) {
        out.type = V_REAL;
        out.r = number;
        return true;
    }
    if (op == N_TEXT) {
        const std::string &t = form.texts[static_cast<size_t>(index)];
        out.type = V_TEXT;
        out.s = t.data();
        out.n = static_cast<int>(t.size());
        return true;
    }
    VarSlot &slot = form.slots[static_cast<size_t>(index)];
    if (run.frame->lazy && slot_param(slot, run.frame) >= 0)
        return param_read(run.frame, slot.param, out);
    QPL_VAR *v = slot_var(slot, run.frame);
    if (!v || (!form.calls.empty() && !slot.local))
        return false;
    out.type = V_TEXT;
    out.var = v;
    if (number_current(v)) {
        /* Checked against its text once, a local stays so until anything
           else takes a data reference to it. */
        if (slot.local)
            v->number.trusted = 1;
        out.s = v->number.pending ? nullptr : v->desc.data;
        out.n = v->number.length;
        out.kind = v->number.kind;
        out.i = v->number.integer;
        out.r = v->number.real;
        return true;
    }
    out.kind = K_UNREAD;
    out.n = var_text(v, &out.s);
    return true;
}

bool call_run(Run &run, CallSite &site, Val *args, Val &out);
bool site_ready(CallSite &c, QPL_FRAME *f);

/* A value as the whole number a subscript or a substring's position
   takes; false when the calculator must decide. */
bool whole_of(Val &v, int32_t &out)
{
    if (v.type == V_TEXT && !text_number(v))
        return false;
    if (v.type == V_INT) {
        out = v.i;
        return true;
    }
    if (v.type != V_REAL || !(std::fabs(v.r) <= INT_LIMIT_WHOLE) || v.r != std::floor(v.r))
        return false;
    out = static_cast<int32_t>(v.r);
    return true;
}

/* A value as "&", "|" and "~" take it: an integer, a truth, or a whole
   real or number text within 32 bits; false when the calculator must
   decide (it shows the mismatch). */
bool int_of(Val &v, int32_t &out)
{
    if (v.type == V_BOOL) {
        out = v.i;
        return true;
    }
    return whole_of(v, out);
}

/* "name(start[, length])" of a variable, as the calculator cuts its text:
   from start (from 1), at most length characters (0: the rest). */
bool substring(Run &run, CallSite &site, QPL_VAR *v, Val *args, Val &out)
{
    size_t count = static_cast<size_t>(site.argc);
    int32_t start = 0, length = -1;
    if (count > 2 || (!run.form->calls.empty() && !site.data.local) || !whole_of(args[0], start) ||
        (count == 2 && !whole_of(args[1], length)) || start < 1 || (count == 2 && length < 0))
        return false;
    const char *t = nullptr;
    int n = var_text(v, &t);
    out.type = V_TEXT;
    out.var = nullptr;
    out.kind = K_UNREAD;
    if (n < start) {
        out.s = t;
        out.n = 0;
        return true;
    }
    out.s = t + start - 1;
    out.n = n - (start - 1);
    if (length > 0 && length < out.n)
        out.n = length;
    return true;
}

/* The digits the number services write into occurrence k, cut to its
   length. */
void occurrence_digits(QPL_VAR *v, int32_t k, long long whole)
{
    size_t length = static_cast<size_t>(v->desc.elem_length);
    char *at = v->desc.data + length * static_cast<size_t>(k - 1);
    char text[32];
    auto r = std::to_chars(text, text + sizeof text, whole);
    size_t n = static_cast<size_t>(r.ptr - text);
    if (n > length)
        n = length;
    std::memcpy(at, text, n);
    if (n < length)
        at[n] = 0;
}

/* Occurrence k of a variable: its text up to a NUL, blanks dropped. */
[[gnu::always_inline]] inline int occurrence_text(QPL_VAR *v, int32_t k, const char **text)
{
    size_t length = static_cast<size_t>(v->desc.elem_length);
    const char *t = v->desc.data + length * static_cast<size_t>(k - 1);
    int n = static_cast<int>(strnlen(t, length));
    while (n > 0 && t[n - 1] == ' ')
        --n;
    *text = t;
    return n;
}

/* "name[index]" over its index (value): the name read when the subscript
   applies, its value in the index's place. Occurrences beyond the first
   keep no reading. */
bool elem_read(Run &run, int index, Val &value)
{
    StmtForm &form = *run.form;
    int32_t k = 0;
    if (!whole_of(value, k))
        return false;
    VarSlot &slot = form.slots[static_cast<size_t>(index)];
    if (run.frame->lazy && slot_param(slot, run.frame) >= 0)
        return false;
    QPL_VAR *v = slot_var(slot, run.frame);
    if (!v || (!form.calls.empty() && !slot.local) || k < 1 || k > v->desc.count)
        return false;
    value = Val{};
    if (k == 1)
        return leaf_read(run, N_VAR, 0, index, value);
    value.type = V_TEXT;
    value.kind = K_UNREAD;
    value.n = occurrence_text(v, k, &value.s);
    return true;
}

/* A value as the text "##" joins: a text or string as it is, a whole
   number's digits, a real as the calculator writes it (into room). */
bool joined_text(Val &v, std::string &room, const char *&s, int &n)
{
    if (v.type == V_TEXT || v.type == V_STRING) {
        s = text_of(v);
        n = v.n;
        return true;
    }
    if (v.type == V_REAL) {
        const char *t = calc_real_text(v.r);
        if (!t)
            return false;
        room = t;
    } else {
        room = std::to_string(v.i);
    }
    s = room.data();
    n = static_cast<int>(room.size());
    return true;
}

[[gnu::noinline]] bool concatenate(Run &run, Val &a, Val &b, Val &out)
{
    try {
        std::string ra, rb;
        const char *sa = nullptr, *sb = nullptr;
        int na = 0, nb = 0;
        if (!joined_text(a, ra, sa, na) || !joined_text(b, rb, sb, nb))
            return false;
        /* The calculator joins texts up to their first NUL. */
        na = static_cast<int>(strnlen(sa, static_cast<size_t>(na)));
        nb = static_cast<int>(strnlen(sb, static_cast<size_t>(nb)));
        char *joined;
        if (run.at_room_end(sa, na, nb)) {
            /* The left text was the last joined and nothing else holds
               it: the right one goes on after it, in place. */
            joined = const_cast<char *>(sa);
            run.used += static_cast<size_t>(nb);
        } else {
            joined = run.take(static_cast<size_t>(na + nb) + 1);
            std::memcpy(joined, sa, static_cast<size_t>(na));
        }
        std::memcpy(joined + na, sb, static_cast<size_t>(nb));
        joined[na + nb] = 0;
        out.type = V_STRING;
        out.var = nullptr;
        out.s = joined;
        out.n = na + nb;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

/* A call over its arguments, or a substring when a variable has the name. */
[[gnu::noinline]] bool eval_call(Run &run, CallSite &site, Val *args, Val &out)
{
    QPL_FRAME *f = run.frame;
    if (!site_ready(site, f)) {
        if (f->lazy && slot_param(site.data, f) >= 0)
            return false;
        QPL_VAR *v = slot_var(site.data, f);
        return v && substring(run, site, v, args, out);
    }
    return call_run(run, site, args, out);
}

/* A literal or a name whose text reads as a number, as that number; false
   when it is anything else (or leaf_read would fail). Reading has no
   effect but the kept marks leaf_read sets as well. */
[[gnu::always_inline]] inline bool leaf_number(Run &run, uint8_t op, double number, int index, double &d)
{
    if (op == N_NUM) {
        d = number;
        return true;
    }
    if (op != N_VAR)
        return false;
    StmtForm &form = *run.form;
    QPL_FRAME *f = run.frame;
    VarSlot &slot = form.slots[static_cast<size_t>(index)];
    if (f->lazy && slot_param(slot, f) >= 0) {
        if (slot.param >= f->lazy_given || !model_record->current_screen || (f->call_kind & CK_OUTSIDE) ||
            !qpl_frame_param_number(f, slot.param))
            return false;
        const FRAME_PARAM &p = f->params[slot.param];
        d = p.kind == K_INTEGER ? p.integer : p.real;
        return true;
    }
    QPL_VAR *v = slot_var(slot, f);
    if (!v || (!form.calls.empty() && !slot.local) || !number_current(v))
        return false;
    if (slot.local)
        v->number.trusted = 1;
    d = v->number.kind == K_INTEGER ? v->number.integer : v->number.real;
    return true;
}

/* An operator on two leaves that read as numbers: both become reals (or
   compare as the integers they are, which reals do alike), so the result
   is the one the general path makes. False when the general path must
   decide. */
[[gnu::noinline]] bool leaves_apply(Run &run, const Op &op, Val &out, bool &failed)
{
    double a = 0, b = 0;
    if (!leaf_number(run, op.left_op, op.number, op.slot, a) ||
        !leaf_number(run, op.right_op, op.right_number, op.right_slot, b))
        return false;
    int truth = 0;
    if (!code_apply(op.pair, a, b, &truth)) {
        failed = true;
        return false;
    }
    if (op.pair >= N_EQ) {
        out.type = V_BOOL;
        out.i = truth;
    } else {
        out.type = V_REAL;
        out.r = a;
    }
    return true;
}

/* A two-operand operator over its operands' values. */
bool apply(Run &run, uint8_t op, Val &a, Val &b, Val &out)
{
    if (op == N_CAT)
        return concatenate(run, a, b, out);
    if (op == N_LOR || op == N_LAND) {
        /* Both sides evaluated, as the calculator applies the operator. */
        if (!to_bool(a) || !to_bool(b))
            return false;
        out.type = V_BOOL;
        out.i = op == N_LOR ? (a.i || b.i) : (a.i && b.i);
        return true;
    }
    if (op >= N_EQ)
        return compare(op, a, b, out);
    if (!to_real(a) || !to_real(b))
        return false;
    out.type = V_REAL;
    out.r = a.r;
    int unused = 0;
    return code_apply(op, out.r, b.r, &unused);
}

/* Two leaves and their operator: as numbers when both read as numbers,
   else as the general operator takes them. */
bool pair_apply(Run &run, const Op &op, Val &out)
{
    bool failed = false;
    if (leaves_apply(run, op, out, failed))
        return true;
    if (failed)
        return false;
    Val a, b;
    return leaf_read(run, op.left_op, op.number, op.slot, a) &&
           leaf_read(run, op.right_op, op.right_number, op.right_slot, b) && apply(run, op.pair, a, b, out);
}

/* A form's code run over values (code_walk's mode). */
struct ValueWalk {
    using Value = Val;
    static constexpr int STACK = CODE_STACK_MAX;
    Run &run;

    void next() {}
    int covers(const Op *&, Val *, int &) { return 0; }
    [[gnu::always_inline]] bool leaf(const Op &op, Val &v) { return leaf_read(run, op.op, op.number, op.slot, v); }
    bool length(const Op &op, Val &v)
    {
        if (!leaf_read(run, N_VAR, 0, op.slot, v))
            return false;
        v.type = V_INT;
        v.i = v.n;
        v.var = nullptr;
        return true;
    }
    bool string(const Op &op, Val &v)
    {
        const std::string &t = run.form->texts[static_cast<size_t>(op.slot)];
        v.type = V_STRING;
        v.s = t.data();
        v.n = static_cast<int>(t.size());
        return true;
    }
    bool element(const Op &op, Val &v)
    {
        if (!elem_read(run, op.slot, v))
            return false;
        if (op.pair != N_LENGTH)
            return true;
        int32_t n = v.n;
        v = Val{};
        v.type = V_INT;
        v.i = n;
        return true;
    }
    bool call(const Op &op, Val *stack, int &top)
    {
        CallSite &site = run.form->calls[static_cast<size_t>(op.slot)];
        top -= site.argc;
        Val result;
        if (!eval_call(run, site, &stack[top], result))
            return false;
        stack[top++] = result;
        return true;
    }
    bool pair(const Op *&op, Val *stack, int &top)
    {
        if (!pair_apply(run, *op, *new (&stack[top]) Val()))
            return false;
        ++top;
        return true;
    }
    bool sign(uint8_t op, Val &v)
    {
        if (!to_real(v))
            return false;
        if (op == N_NEG)
            v.r = -v.r;
        return true;
    }
    bool prefix(uint8_t op, Val &v)
    {
        if (op == N_NOT) {
            if (!to_bool(v))
                return false;
            v.i = !v.i;
            return true;
        }
        int32_t n = 0;
        if (!int_of(v, n))
            return false;
        v.type = V_INT;
        v.var = nullptr;
        v.i = static_cast<int32_t>(~static_cast<uint32_t>(n));
        return true;
    }
    bool bits(uint8_t op, Val &a, Val &b)
    {
        if (op == N_POW) {
            if (!to_real(a) || !to_real(b))
                return false;
            /* The calculator's errors are its own to show. */
            bool whole = b.r == std::floor(b.r);
            if ((a.r < 0 && !whole) || (a.r == 0.0 && b.r <= 0))
                return false;
            a.r = calc_power(a.r, b.r);
            a.var = nullptr;
            return true;
        }
        int32_t x = 0, y = 0;
        if (!int_of(a, x) || !int_of(b, y))
            return false;
        a.type = V_INT;
        a.var = nullptr;
        a.i = op == N_BAND ? (x & y) : (x | y);
        return true;
    }
    template <uint8_t Operator> bool arith(Val &a, Val &b) { return binary(Operator, a, b); }
    bool binary(uint8_t op, Val &a, Val &b)
    {
        Val result;
        if (!apply(run, op, a, b, result))
            return false;
        a = result;
        return true;
    }
    bool result(Val *stack, int top, Val &out)
    {
        if (top != 1)
            return false;
        out = stack[0];
        return true;
    }
};

/* Runs a form's code. A form with calls reads only locals no callee can
   reach, and one without calls changes nothing while it runs, so reading
   each name where its step stands reads what the calculator reads. */
bool run_code(Run &run, const std::vector<Op> &code, Val &out)
{
    /* A name or a literal alone needs no stack. */
    if (code.size() == 1) {
        const Op &op = code[0];
        if (op.op == N_VAR || op.op == N_TEXT || op.op == N_NUM)
            return leaf_read(run, op.op, op.number, op.slot, out);
    }
    ValueWalk walk{run};
    return code_walk(walk, code.data(), code.data() + code.size(), out);
}

/* ---- calls ---- */

/* What a call reads on every call, reached once: each record lives as long
   as the program and is rewritten in place, so each read sees the value of
   the moment (a called procedure may change any of them). */
const qpl_debugger_hook_fn *const debugger_cell = &qpl_debugger_hook_cell();
const int32_t *const decimal_places = option_cell(DECIMAL_PLACES);

/* Whether the model's formatter writes the calculator's real texts with any
   or no decimal places: then a whole number below 2^31 is its plain
   digits. */
inline bool reals_as_digits()
{
    int32_t places = *decimal_places;
    return places == PRECISION_ANY || places == 0;
}

bool real_digits(double d) { return reals_as_digits() && d == std::trunc(d) && std::fabs(d) < INT32_SPAN; }

/* Whether the name is what a call from a form can run itself: not data
   (a substring then), not an installed function, and a procedure of the
   first three lookup steps returning a number. */
bool site_find(CallSite &c, QPL_FRAME *f)
{
    PARSED_REF r{};
    r.kind = PR_NAME;
    std::memcpy(r.name, c.name, c.length + 1);
    DATA_REF ref{};
    bool data = dataref_from_parsed(&r, &ref, f->occurrence, DR_POSITION) != nullptr;
    r.ref = nullptr;
    dataref_release(&ref, 0);
    if (data)
        return false;
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, c.name);
    if (entry && entry->kind != FNC_NOT_FOUND)
        return false;
    if (!qpl_proc_find(c.name, c.length, c.found))
        return false;
    c.from_caller = c.found.frame_name != nullptr;
    return true;
}

[[gnu::always_inline]] inline bool site_ready(CallSite &c, QPL_FRAME *f)
{
    if (*debugger_cell)
        return false;
    QplState &s = qpl_state();
    SCREEN_REC *screen = model_record->current_screen;
    const void *screen_module = screen ? screen->qpl_module : nullptr;
    if (!(c.known && c.generation == s.slow_generation && c.screen == screen && c.screen_module == screen_module &&
          c.caller_procs == f->procs && c.caller_kind == f->call_kind && c.caller_field == f->field_number &&
          c.caller_occurrence == f->occurrence)) {
        c.known = true;
        c.generation = s.slow_generation;
        c.screen = screen;
        c.screen_module = screen_module;
        c.caller_procs = f->procs;
        c.caller_kind = f->call_kind;
        c.caller_field = f->field_number;
        c.caller_occurrence = f->occurrence;
        c.callable = site_find(c, f);
        c.params_known = false;
    }
    if (!c.callable)
        return false;
    /* A variable of this frame by that name makes the call a substring:
       a waiting parameter, or a local (declared beside them too). */
    uint16_t h = c.hash;
    if (f->lazy) {
        if (c.param_form != f->lazy) {
            c.param_form = f->lazy;
            c.is_param = param_index(f->lazy, c.name, h) >= 0;
        }
        if (c.is_param)
            return false;
    }
    if (qpl_scope_find(f->locals, c.name, h))
        return false;
    return !(f->module_scope && qpl_scope_find(*f->module_scope, c.name, h));
}

/* memcpy for the few characters an argument mostly has; gives the length
   up to the first NUL, found while copying so the callee's parameters need
   no second pass. */
inline int text_copy(char *to, const char *from, int n)
{
    if (n > 16) {
        std::memcpy(to, from, static_cast<size_t>(n));
    } else if (n >= 8 ? !short_words_move<uint64_t>(to, from, static_cast<size_t>(n))
                      : n >= 4 && !short_words_move<uint32_t>(to, from, static_cast<size_t>(n))) {
        return n;
    } else if (n < 4) {
        int read = n;
        for (int k = 0; k < n; ++k) {
            to[k] = from[k];
            if (!from[k] && read == n)
                read = k;
        }
        return read;
    }
    const void *nul = std::memchr(to, 0, static_cast<size_t>(n));
    return nul ? static_cast<int>(static_cast<const char *>(nul) - to) : n;
}

/* An argument as the calculator passes it: its text, and the number it
   reads as when that is a whole number written as its digits. */
struct ArgText {
    int n;      /* length of its text */
    int read;   /* up to its first NUL (set when written) */
    bool whole; /* the text is a whole number's digits */
    double d;   /* that number */
};

[[gnu::always_inline]] inline int digits_of(long long whole);

/* Whether a number argument goes as its plain digits, and which. */
inline bool arg_whole(const Val &v, long long &whole)
{
    if (v.type == V_INT || v.type == V_BOOL || real_digits(v.r)) {
        whole = v.type == V_REAL ? static_cast<long long>(v.r) : v.i;
        return true;
    }
    return false;
}

/* The length of an argument's text; false when it has none to give. */
bool arg_measure(Val &v, ArgText &a)
{
    a.whole = false;
    long long whole = 0;
    if (v.type == V_TEXT || v.type == V_STRING) {
        text_of(v);
        a.n = v.n;
    } else if (arg_whole(v, whole)) {
        a.n = digits_of(whole);
        a.whole = true;
        a.d = static_cast<double>(whole);
    } else {
        const char *made = calc_real_text(v.r);
        if (!made)
            return false;
        a.n = static_cast<int>(std::strlen(made));
    }
    return true;
}

/* Writes the text measured by arg_measure; false when a real's text came
   out otherwise the second time. */
bool arg_write(Val &v, ArgText &a, char *at)
{
    a.read = a.n;
    if (v.type == V_TEXT || v.type == V_STRING) {
        a.read = text_copy(at, v.s, a.n);
    } else if (a.whole) {
        std::to_chars(at, at + a.n, v.type == V_REAL ? static_cast<long long>(v.r) : static_cast<long long>(v.i));
    } else {
        const char *made = calc_real_text(v.r);
        if (!made || std::strlen(made) != static_cast<size_t>(a.n))
            return false;
        std::memcpy(at, made, static_cast<size_t>(a.n));
    }
    at[a.n] = 0;
    return true;
}

/* The parameter list of a callee whose parameters may wait in its frame,
   and how many of count arguments it takes; null when they cannot wait. */
inline StmtForm *params_waiting(QPL_FRAME *callee, int count, int *given)
{
    QPL_STMT *first = callee->stmt;
    if (!first || first->kind != K_DEREF || (callee->call_kind & CK_OWN_SCOPE))
        return nullptr;
    StmtForm *params = qpl_stmt_form(first, FAST_PARAMS);
    if (!params || count > FRAME_PARAMS_MAX)
        return nullptr;
    int n = static_cast<int>(params->slots.size());
    *given = count < n ? count : n;
    return params;
}

/* The parameters left waiting; the callee starts after its list. */
inline void params_wait(QPL_FRAME *callee, StmtForm *params, int given)
{
    callee->lazy = params;
    callee->lazy_given = static_cast<uint8_t>(given);
    callee->stmt = callee->stmt->next;
}

/* Binds the arguments to the parameters named by the procedure's parameter
   list as that statement would, without making the variables yet: the
   frame keeps what a read of each would find (qpl_frame_params_make makes
   them when anything else looks); false when the statement must run
   instead. */
bool params_bind(QPL_FRAME *callee, char *const *texts, const ArgText *args, int count)
{
    int given = 0;
    StmtForm *params = params_waiting(callee, count, &given);
    if (!params)
        return false;
    for (int k = 0; k < given; ++k) {
        const ArgText &a = args[k];
        const char *text = texts[k];
        FRAME_PARAM &p = callee->params[k];
        int n = a.n < VAR_LENGTH_MAX ? a.n : VAR_LENGTH_MAX;
        p.kind = 0;
        p.integer = 0;
        p.real = 0;
        if (a.whole && n == a.n && n <= VAR_NUMBER_TEXT) {
            /* As keep_whole reads a whole number's digits. */
            int digits = n > 0 && text[0] == '-' ? n - 1 : n;
            p.kind = static_cast<uint8_t>(digits <= INT_DIGITS_MAX ? K_INTEGER : K_DECIMAL);
            p.integer = digits <= INT_DIGITS_MAX ? static_cast<int32_t>(a.d) : 0;
            p.real = a.d;
        }
        /* What a read of the variable finds: up to a NUL, blanks dropped. */
        if (a.read < n)
            n = a.read;
        while (n > 0 && text[n - 1] == ' ')
            --n;
        p.length = static_cast<uint16_t>(n);
    }
    params_wait(callee, params, given);
    return true;
}

/* Makes a call from a form in frame f: true with the callee's result in
   *result, false when it was not made (nothing done). */
bool call_make(QPL_FRAME *f, CallSite &site, Val *args, QPL_VALUE &result, bool ready = false)
{
    if (!ready && !site_ready(site, f))
        return false;
    /* The texts are measured here and written straight into the new
       frame's argument block. */
    ArgText made[FAST_CALL_ARGS];
    int count = site.argc;
    size_t bytes = 0;
    for (int k = 0; k < count; ++k) {
        if (!arg_measure(args[k], made[k]))
            return false;
        bytes += static_cast<size_t>(made[k].n) + 1;
    }
    if (bytes >= ARG_BUFFER)
        return false;
    ProcFound found = site.found;
    if (site.from_caller) {
        found.procs = f->procs;
        found.module = f->module;
        found.frame_name = &f->name;
    }
    int field_number = f->field_number, occurrence = f->occurrence, context = f->context;
    size_t pointers = sizeof(char *) * static_cast<size_t>(count);
    if (qpl_frame_push_found(found))
        return false;
    QplState &s = qpl_state();
    QPL_FRAME *callee = s.frame;
    char *block = callee->args_room;
    if (pointers + bytes + 1 > sizeof callee->args_room) {
        block = static_cast<char *>(sm_fmalloc(pointers + bytes + 1));
        if (!block) {
            qpl_frame_pop();
            return false;
        }
    }
    auto **list = reinterpret_cast<char **>(block);
    char *at = block + pointers;
    for (int k = 0; k < count; ++k) {
        list[k] = at;
        if (!arg_write(args[k], made[k], at)) {
            if (block != callee->args_room)
                sm_ffree(block);
            qpl_frame_pop();
            return false;
        }
        at += made[k].n + 1;
    }
    callee->field_number = static_cast<uint16_t>(field_number);
    callee->occurrence = static_cast<uint16_t>(occurrence);
    callee->context = static_cast<uint8_t>(context);
    result = QPL_VALUE{};
    result.type = QV_TEXT;
    if (!callee->stmt) {
        if (block != callee->args_room)
            sm_ffree(block);
        result.type = QV_INT;
    } else {
        callee->args = list;
        callee->argc = static_cast<uint16_t>(count);
        params_bind(callee, list, made, count);
        qpl_proc_execute(&result);
    }
    qpl_frame_pop();
    ++qpl_form_state().calls;
    return true;
}

[[gnu::noinline]] bool call_run(Run &run, CallSite &site, Val *args, Val &out)
{
    if (run.calls >= FAST_CALLS_KEPT)
        return false;
    QPL_VALUE result;
    if (!call_make(run.frame, site, args, result, true))
        return false;
    run.results[run.calls++] = result;
    uint32_t type = result.type & QV_BASIC;
    if (type == QV_INT || type == QV_BOOL) {
        out.type = type == QV_INT ? V_INT : V_BOOL;
        out.i = result.v.integer;
        return true;
    }
    if (type == QV_REAL) {
        out.type = V_REAL;
        out.r = result.v.real;
        return true;
    }
    if (type == QV_STRING) {
        run.texts = true;
        out.type = V_STRING;
        out.var = nullptr;
        out.s = result.v.text ? result.v.text : "";
        /* A buffer's text is read within its size. */
        out.n = static_cast<int>(result.size > 0 ? short_length(out.s, static_cast<size_t>(result.size))
                                                 : std::strlen(out.s));
        return true;
    }
    return false;
}

/* The kept results become the answers of the calculator's first calls in
   this frame, when the form made calls and cannot finish. */
void replay_arm(Run &run)
{
    if (run.calls == 0)
        return;
    FormState &fs = qpl_form_state();
    qpl_form_replay_clear();
    fs.replay_frame = run.frame;
    fs.replay_count = run.calls;
    fs.replay_next = 0;
    for (int k = 0; k < run.calls; ++k)
        fs.replay[k] = run.results[k];
    run.kept = true;
}

[[gnu::always_inline]] inline bool run_form(Run &run, Val &out)
{
    if (!run.form || !run.frame)
        return false;
    if (run_code(run, run.form->code, out))
        return true;
    replay_arm(run);
    return false;
}

/* Marks the statement as finished by its form. */
void finished(QPL_FRAME *f)
{
    FormState &fs = qpl_form_state();
    ++fs.runs;
    fs.done_frame = f;
    fs.done_stmt = f->stmt;
}

/* ---- stores ---- */

/* Characters of a whole number's digits, with its sign. */
[[gnu::always_inline]] inline int digits_of(long long whole)
{
    static constexpr unsigned long long powers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                                    10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                                    100000000000ull, 1000000000000ull, 10000000000000ull,
                                                    100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                                    100000000000000000ull, 1000000000000000000ull,
                                                    10000000000000000000ull};
    unsigned long long u = whole < 0 ? 0ull - static_cast<unsigned long long>(whole) : static_cast<unsigned long long>(whole);
    /* From the bit width: t digits or one more (1233 / 4096 ~ log10 2). */
    int t = ((64 - std::countl_zero(u | 1ull)) * 1233) >> 12;
    int n = u == 0 ? 1 : t + (u >= powers[t] ? 1 : 0);
    return n + (whole < 0 ? 1 : 0);
}

/* A whole number written as its digits, cut to the variable's length, as
   the data-reference layer writes a text into a variable. */
void store_digits(QPL_VAR *v, long long whole, bool local)
{
    int digits = digits_of(whole);
    /* A local of this frame keeps the number alone until its text is read. */
    if (local && digits <= v->desc.elem_length && digits <= VAR_NUMBER_TEXT) {
        VAR_NUMBER &number = v->number;
        int count = whole < 0 ? digits - 1 : digits;
        number.kind = static_cast<uint8_t>(count <= INT_DIGITS_MAX ? K_INTEGER : K_DECIMAL);
        number.integer = count <= INT_DIGITS_MAX ? static_cast<int32_t>(whole) : 0;
        number.real = static_cast<double>(whole);
        number.length = static_cast<uint8_t>(digits);
        number.trusted = 1;
        number.pending = 1;
        return;
    }
    qpl_var_text_make(v);
    char text[32];
    auto r = std::to_chars(text, text + sizeof text, whole);
    size_t n = static_cast<size_t>(r.ptr - text);
    size_t length = static_cast<size_t>(v->desc.elem_length);
    bool fits = n <= length;
    if (!fits)
        n = length;
    std::memcpy(v->desc.data, text, n);
    if (n < length)
        v->desc.data[n] = 0;
    v->number.trusted = 0;
    if (fits) {
        keep_whole(v, text, static_cast<int>(n), static_cast<double>(whole));
        v->number.trusted = local && v->number.kind;
    }
}

/* A real written into a variable. The model's own service writes a whole
   number below 10^15 as its digits when the places are any or none;
   anything else goes through the service itself. */
int store_real(QPL_VAR *v, double d, bool local)
{
    int places = option_value(DECIMAL_PLACES);
    if (d == std::trunc(d) && std::fabs(d) < EXACT_WHOLE_LIMIT &&
        (places == PRECISION_ANY || places == 0)) {
        store_digits(v, static_cast<long long>(d), local);
        return 0;
    }
    v->number.trusted = v->number.pending = 0;
    DATA_REF ref = var_ref(v);
    int rc = dataref_store_double(&ref, d, nullptr);
    dataref_release(&ref, 0);
    return rc;
}

/* A text written into a variable through the data-reference layer: the
   characters stored, or -1 when refused. */
int text_store(QPL_VAR *target, const char *s, int n)
{
    if (n > VAR_LENGTH_MAX)
        return -1;
    target->number.trusted = target->number.pending = 0;
    return dataref_variable_store(target->desc.data, target->desc.elem_length, s, n);
}

/* A local keeps what a read of the n characters just stored finds, as a
   cat's store keeps it, so that reads skip the scan. */
void text_keep(QPL_VAR *target, int n)
{
    while (n > 0 && target->desc.data[n - 1] == ' ')
        --n;
    target->number.kind = 0;
    target->number.length = static_cast<uint8_t>(n);
    target->number.trusted = 1;
}

bool store_value(QPL_VAR *target, Val &value, bool local)
{
    bool numeric_format = calc_fmt_is_numeric();
    int rc = 0;
    if (value.type == V_TEXT || value.type == V_STRING) {
        if (numeric_format)
            return false;
        int n = text_store(target, text_of(value), value.n);
        if (n < 0)
            return false;
        if (local)
            text_keep(target, n);
        return true;
    } else if (value.type == V_REAL || numeric_format) {
        rc = store_real(target, value.type == V_REAL ? value.r : value.i, local);
    } else {
        /* The digits the integer service writes. */
        store_digits(target, value.i, local);
    }
    return rc >= 0;
}
/* A value written into occurrence k as the data-reference layer writes
   it; the first occurrence's kept reading is the plain store's. */
bool store_occurrence(QPL_VAR *v, int32_t k, Val &value, bool local)
{
    if (k == 1)
        return store_value(v, value, local);
    bool numeric_format = calc_fmt_is_numeric();
    size_t length = static_cast<size_t>(v->desc.elem_length);
    DATA_REF ref = var_ref(v);
    ref.occurrence = k;
    ref.text = v->desc.data + length * static_cast<size_t>(k - 1);
    int rc = 0;
    if (value.type == V_TEXT || value.type == V_STRING) {
        if (numeric_format || value.n > VAR_LENGTH_MAX)
            return false;
        char text[VAR_LENGTH_MAX + 1];
        std::memcpy(text, text_of(value), static_cast<size_t>(value.n));
        text[value.n] = 0;
        rc = dataref_store(&ref, text);
    } else {
        double d = value.type == V_REAL ? value.r : value.i;
        int places = option_value(DECIMAL_PLACES);
        bool digits = value.type != V_REAL && !numeric_format;
        if (!digits && d == std::trunc(d) && std::fabs(d) < EXACT_WHOLE_LIMIT &&
            (places == PRECISION_ANY || places == 0))
            digits = true;
        if (digits) {
            occurrence_digits(v, k, static_cast<long long>(d));
        } else {
            rc = dataref_store_double(&ref, d, nullptr);
        }
    }
    dataref_release(&ref, 0);
    return rc >= 0;
}
} // namespace

StmtForm *qpl_stmt_form_find(QPL_STMT *st, int use)
{
    FormState &fs = qpl_form_state();
    if (!st || !fs.enabled || (st == fs.tried_stmt && fs.tried_frame == qpl_state().frame))
        return nullptr;
    if (st->fast_state == FORM_UNSEEN) {
        st->fast = st->colons ? nullptr : form_make(st->text, use);
        st->fast_state = st->fast ? FORM_MADE : FORM_NONE;
        st->fast_use = static_cast<uint8_t>(use);
    }
    return st->fast && st->fast->use == use ? st->fast : nullptr;
}

void qpl_form_free(StmtForm *form) { delete form; }

namespace {
/* What a plan runs a statement of that kind by: its form's use, or 0
   for a kind no form runs. */
int use_of(const QPL_STMT *st)
{
    switch (st->kind) {
    case K_MATH:
    case K_ASSIGN: return FAST_ASSIGN;
    case K_CAT: return FAST_CAT;
    case K_RETURN: return *st->text ? FAST_RETURN : 0;
    case K_IF:
    case K_ELSEIF:
    case K_WHILE: return FAST_CONDITION;
    case K_STEP: return FAST_NUMBER;
    case K_FOR: return FAST_FOR;
    case K_VARS: return FAST_VARS;
    case K_DEREF: return FAST_PARAMS;
    default: return 0;
    }
}
} // namespace

namespace {
/* The slot of a name among the procedure's locals, or -1. */
int proc_slot_of(const ProcSlots &t, const char *name, uint16_t hash)
{
    for (int k = 0; k < t.count; ++k)
        if (t.hash[k] == hash && qpl_same_name(t.name[k], name))
            return k;
    return -1;
}

/* The procedure's locals as its parameter list and vars statements name
   them (the first PROC_SLOTS_MAX), and each name its forms read resolved
   to its slot; nothing when it names none. */
void proc_slots_make(QPL_PROC *p)
{
    if (p->slots || !p->header)
        return;
    ProcSlots t;
    for (QPL_STMT *st = p->first; st; st = st->next) {
        if (st->fast_state != FORM_MADE || (st->fast_use != FAST_PARAMS && st->fast_use != FAST_VARS))
            continue;
        for (const VarSlot &v : st->fast->slots)
            if (t.count < PROC_SLOTS_MAX && proc_slot_of(t, v.name, v.hash) < 0) {
                std::memcpy(t.name[t.count], v.name, sizeof v.name);
                t.hash[t.count++] = v.hash;
            }
    }
    if (!t.count)
        return;
    p->slots = new (std::nothrow) ProcSlots(t);
    if (!p->slots)
        return;
    auto resolve = [&](VarSlot &v) {
        v.index = proc_slot_of(t, v.name, v.hash);
        v.owner = p;
    };
    for (QPL_STMT *st = p->first; st; st = st->next) {
        if (st->fast_state != FORM_MADE)
            continue;
        for (VarSlot &v : st->fast->slots)
            resolve(v);
        for (CallSite &c : st->fast->calls)
            resolve(c.data);
    }
}
} // namespace

void qpl_stmt_forms_make(QPL_PROC *procs)
{
    for (QPL_PROC *p = procs; p; p = p->next) {
        for (QPL_STMT *st = p->first; st; st = st->next) {
            int use = use_of(st);
            if (st->fast_state != FORM_UNSEEN || !use)
                continue;
            /* A statement with colons is expanded each time it runs. */
            st->fast = st->colons ? nullptr : form_make(st->text, use);
            st->fast_state = st->fast ? FORM_MADE : FORM_NONE;
            st->fast_use = static_cast<uint8_t>(use);
        }
        proc_slots_make(p);
    }
}

bool qpl_form_replay(QPL_VALUE *result)
{
    FormState &fs = qpl_form_state();
    if (fs.replay_next >= fs.replay_count || fs.replay_frame != qpl_state().frame)
        return false;
    *result = fs.replay[fs.replay_next];
    fs.replay[fs.replay_next++] = QPL_VALUE{};
    return true;
}

void qpl_form_replay_clear()
{
    FormState &fs = qpl_form_state();
    for (int k = fs.replay_next; k < fs.replay_count; ++k) {
        calc_value_free(&fs.replay[k]);
        fs.replay[k] = QPL_VALUE{};
    }
    fs.replay_count = fs.replay_next = 0;
    fs.replay_frame = nullptr;
}

bool qpl_form_number(StmtForm *form, QPL_FRAME *frame, double *number)
{
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    if (!to_real(v)) {
        replay_arm(run);
        return false;
    }
    *number = v.r;
    finished(frame);
    return true;
}

bool qpl_form_for_start(StmtForm *form, QPL_FRAME *frame, const char **name)
{
    if (!form || !frame || !form->index_code.empty())
        return false;
    VarSlot &slot = form->slots[static_cast<size_t>(form->target)];
    if ((frame->lazy && slot_param(slot, frame) >= 0) || !slot_var(slot, frame) ||
        (!form->calls.empty() && !slot.local))
        return false;
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    QPL_VAR *target = slot_var(slot, frame);
    if (!to_real(v) || !target) {
        replay_arm(run);
        return false;
    }
    if (std::fabs(v.r) < INT32_SPAN && v.r == std::trunc(v.r)) {
        store_digits(target, static_cast<int32_t>(v.r), slot.local);
    } else if (!std::isnan(v.r)) {
        /* Any other start as the data layer writes it, "%g". */
        target->number.trusted = target->number.pending = 0;
        DATA_REF ref = var_ref(target);
        int rc = dataref_store_double(&ref, v.r, "%g");
        dataref_release(&ref, 0);
        if (rc < 0) {
            replay_arm(run);
            return false;
        }
    } else {
        replay_arm(run);
        return false;
    }
    *name = slot.name;
    finished(frame);
    return true;
}

bool qpl_form_condition(StmtForm *form, QPL_FRAME *frame, int *truth)
{
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    if (!to_bool(v)) {
        replay_arm(run);
        return false;
    }
    *truth = v.i;
    finished(frame);
    return true;
}

bool qpl_form_assign(StmtForm *form, QPL_FRAME *frame)
{
    if (!form || !frame)
        return false;
    VarSlot &slot = form->slots[static_cast<size_t>(form->target)];
    /* With calls, the target too must be beyond any callee's reach; with a
       subscript, the names in parentheses only take substrings. */
    if (!form->calls.empty() && (!slot_var(slot, frame) || !slot.local ||
                                 (!form->index_code.empty() && !qpl_form_sites_data(form, frame))))
        return false;
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    if (!form->format.empty()) {
        /* Any number is stored as a real through the format. */
        int32_t k = 1;
        Val index;
        if (!form->index_code.empty() && (!run_code(run, form->index_code, index) || !whole_of(index, k)))
            return false;
        QPL_VAR *target = slot_var(slot, frame);
        if (!to_real(v) || (frame->lazy && slot_param(slot, frame) >= 0) || !target || k < 1 ||
            k > target->desc.count) {
            replay_arm(run);
            return false;
        }
        if (k == 1)
            target->number.trusted = target->number.pending = 0;
        DATA_REF ref = var_ref(target);
        ref.occurrence = k;
        ref.text = target->desc.data + static_cast<size_t>(target->desc.elem_length) * static_cast<size_t>(k - 1);
        int rc = dataref_store_double(&ref, v.r, form->format.c_str());
        dataref_release(&ref, 0);
        if (rc < 0) {
            replay_arm(run);
            return false;
        }
        finished(frame);
        return true;
    }
    if (!form->index_code.empty()) {
        /* No calls here: nothing is replayed. */
        Val index;
        int32_t k = 0;
        if (!run_code(run, form->index_code, index) || !whole_of(index, k) ||
            (frame->lazy && slot_param(slot, frame) >= 0))
            return false;
        QPL_VAR *target = slot_var(slot, frame);
        if (!target || k < 1 || k > target->desc.count || !store_occurrence(target, k, v, slot.local))
            return false;
        finished(frame);
        return true;
    }
    QPL_VAR *target = slot_var(slot, frame);
    if (!target || !store_value(target, v, slot.local)) {
        replay_arm(run);
        return false;
    }
    finished(frame);
    return true;
}

namespace {
/* A string procedure's return of a text or a string: the result is that
   text, as the calculator gives it. */
bool string_return(StmtForm *form, QPL_FRAME *frame, QPL_VALUE *result)
{
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    /* A number is returned as the text "##" would join. */
    std::string digits;
    const char *text = nullptr;
    int length = 0;
    if (!joined_text(v, digits, text, length)) {
        replay_arm(run);
        return false;
    }
    size_t n = static_cast<size_t>(length);
    char kept[VAR_LENGTH_MAX + 1];
    if (n > VAR_LENGTH_MAX) {
        replay_arm(run);
        return false;
    }
    /* The text may be the result's own buffer (a call's): copied first. */
    if (result->size > 0 && result->v.text && (result->type & (QV_TEXT | QV_STRING)) &&
        std::less_equal<const char *>{}(result->v.text, text) &&
        std::less<const char *>{}(text, result->v.text + result->size)) {
        std::memcpy(kept, text, n);
        text = kept;
    }
    calc_value_free(result);
    *result = QPL_VALUE{};
    char *buffer = qpl_value_reserve(result, static_cast<int>(n) + 1);
    if (!buffer) {
        result->type = QV_STRING;
        replay_arm(run);
        return false;
    }
    short_move(buffer, text, n);
    buffer[n] = 0;
    result->type = QV_STRING;
    finished(frame);
    return true;
}
} // namespace

bool qpl_form_return(StmtForm *form, QPL_FRAME *frame, QPL_VALUE *result)
{
    uint32_t type = result->type & QV_BASIC;
    if (type == QV_STRING && frame->proc && (frame->proc->flags & PF_STRING))
        return string_return(form, frame, result);
    if (type != QV_INT && type != QV_REAL)
        return false;
    Val v;
    Run run{form, frame};
    if (!run_form(run, v))
        return false;
    QPL_VALUE made{};
    bool ok = v.type != V_STRING && !(v.type == V_TEXT && !text_number(v));
    if (ok && type == QV_REAL) {
        ok = to_real(v);
        made.type = QV_REAL;
        made.v.real = v.r;
    } else if (ok) {
        if (v.type == V_REAL) {
            ok = std::fabs(v.r) <= INT_LIMIT_WHOLE && v.r == std::floor(v.r);
            v.i = ok ? static_cast<int32_t>(v.r) : 0;
        }
        made.type = QV_INT;
        made.v.integer = v.i;
    }
    if (!ok) {
        replay_arm(run);
        return false;
    }
    qpl_value_release(result);
    *result = made;
    finished(frame);
    return true;
}

bool qpl_form_cat(StmtForm *form, QPL_FRAME *frame)
{
    if (!form || !frame)
        return false;
    char work[VAR_LENGTH_MAX + 1];
    int used = 0;
    /* Its values are names and texts: read as leaves, calling nothing. */
    Run run{form, frame};
    for (const Op &value : form->values) {
        Val v;
        if (!leaf_read(run, value.op, value.number, value.slot, v))
            return false;
        int n = v.n < VAR_LENGTH_MAX - used ? v.n : VAR_LENGTH_MAX - used;
        short_move(work + used, text_of(v), static_cast<size_t>(n));
        used += n;
    }
    work[used] = 0;
    QPL_VAR *target = slot_var(form->slots[static_cast<size_t>(form->target)], frame);
    if (!target)
        return false;
    target->number.trusted = target->number.pending = 0;
    int n = dataref_variable_store(target->desc.data, target->desc.elem_length, work, used);
    if (n < 0)
        return false;
    VarSlot &slot = form->slots[static_cast<size_t>(form->target)];
    if (slot.local) {
        /* What a read of the text finds: cut to the length and at a NUL,
           blanks dropped. */
        while (n > 0 && work[n - 1] == ' ')
            --n;
        target->number.kind = 0;
        target->number.length = static_cast<uint8_t>(n);
        target->number.trusted = 1;
    }
    finished(frame);
    return true;
}

bool qpl_form_vars(StmtForm *form, QPL_EXEC_CTX &ctx)
{
    if (!form || ctx.global)
        return false;
    const char *cursor = ctx.cursor;
    QPL_FRAME *f = ctx.frame;
    for (size_t k = 0; k < form->slots.size(); ++k) {
        ctx.cursor = "";
        VarSlot &slot = form->slots[k];
        int waiting = f && f->lazy ? slot_param(slot, f) >= 0 : 0;
        /* The procedure's own frame: its slot is known. */
        int known = f && slot.owner && slot.owner == f->proc ? (slot.index >= 0 ? slot.index : SLOT_NONE) : SLOT_LOOK;
        if (qpl_var_declare_known(ctx, slot.name, slot.hash, waiting, form->lengths[k], form->occurrences[k],
                                  known)) {
            /* Declared again from the start by the statement: the same
               fresh variables. */
            ctx.cursor = cursor;
            ctx.error_at = nullptr;
            return false;
        }
    }
    ctx.cursor = ctx.text == form->made_of ? form->made_of + form->made_length : cursor + std::strlen(cursor);
    return true;
}

namespace {
/* A for variable that holds no plain whole number raised as the data
   layer reads and writes it, as the statement does. */
bool for_raise_data(QPL_VAR *v, double step)
{
    qpl_var_text_make(v);
    v->number.trusted = v->number.pending = 0;
    DATA_REF ref = var_ref(v);
    double value = dataref_double(&ref) + step;
    int rc = std::fabs(value) < INT32_SPAN && value == std::trunc(value)
                 ? dataref_store_int(&ref, static_cast<int32_t>(value))
                 : dataref_store_double(&ref, value, "%g");
    dataref_release(&ref, 0);
    if (rc < 0)
        return false;
    ++qpl_form_state().runs;
    return true;
}
} // namespace

int qpl_form_for_open(QPL_STMT *st, QPL_FRAME *f)
{
    QPL_STMT *step = st->next;
    if (!step || step->kind != K_STEP || st->colons || step->colons)
        return 0;
    StmtForm *start = qpl_stmt_form(st, FAST_FOR), *by = qpl_stmt_form(step, FAST_NUMBER);
    /* Forms that call nothing: one that cannot finish leaves no call made
       for the handler to take. */
    if (!start || !by || !start->calls.empty() || !by->calls.empty())
        return 0;
    const VarSlot &slot = start->slots[static_cast<size_t>(start->target)];
    BLOCK_NODE *n = qpl_block_node_new();
    if (!n)
        return 0;
    f->stmt = st;
    FormState &fs = qpl_form_state();
    fs.done_stmt = nullptr;
    const char *name = nullptr;
    if (!qpl_form_for_start(start, f, &name)) {
        qpl_block_node_delete(n);
        return 0;
    }
    /* A form's name fits the node's room. */
    std::memcpy(n->target_room, name, sizeof n->target_room);
    n->kind = BK_FOR;
    n->depth = f->braces;
    n->target = n->target_room;
    /* The variable the start just stored into, as the raise would find it. */
    n->fast_target = TARGET_NAME;
    n->var = slot.var;
    n->var_frame = f;
    n->var_local = slot.local;
    n->var_generation = qpl_state().var_generation;
    n->var_locals_generation = f->locals.generation;
    n->var_module_scope = f->module_scope;
    n->var_module_generation = f->module_scope ? f->module_scope->generation : 0;
    n->next = f->blocks;
    f->blocks = n;
    f->stmt = step;
    fs.tried_stmt = nullptr;
    double d = 0;
    if (!qpl_form_number(by, f, &d))
        return 1;
    n->step = d;
    n->loop = step->next;
    return 2;
}

bool qpl_form_for_raise(BLOCK_NODE *node, QPL_FRAME *frame)
{
    if (!qpl_form_state().enabled || !frame || !node->target)
        return false;
    if (node->fast_target == TARGET_UNSEEN) {
        const char *t = node->target;
        int n = identifier_length(t);
        bool plain = n > 0 && n <= QPL_NAME_MAX && !t[n] && name_start(t[0]);
        for (int k = 0; plain && k < n; ++k)
            plain = name_char(t[k]);
        node->fast_target = plain ? TARGET_NAME : TARGET_OTHER;
    }
    if (node->fast_target != TARGET_NAME)
        return false;
    uint32_t generation = qpl_state().var_generation;
    QPL_VAR *v = node->var;
    if (!(v && node->var_frame == frame && model_record->current_screen && !(frame->call_kind & CK_OUTSIDE) &&
          (node->var_generation == generation ||
           scopes_same(frame, node->var_locals_generation, node->var_module_scope, node->var_module_generation)))) {
        bool local = false;
        v = var_find(node->target, qpl_global_hash(node->target), frame, &local);
        if (!v)
            return false;
        node->var = v;
        node->var_frame = frame;
        node->var_local = local;
        node->var_locals_generation = frame->locals.generation;
        node->var_module_scope = frame->module_scope;
        node->var_module_generation = frame->module_scope ? frame->module_scope->generation : 0;
    }
    /* Found under the current generation, for a loop plan's check. */
    node->var_generation = generation;
    /* The value as read for a real: whole numbers of plain digits here,
       anything else as the data layer reads and writes it. */
    double value = 0;
    bool plain = true;
    if (v->number.trusted && v->number.kind == K_INTEGER) {
        value = v->number.integer;
    } else {
        const char *s = nullptr;
        int n = var_text(v, &s);
        int k = s && n > 0 && s[0] == '-' ? 1 : 0;
        plain = n - k >= 1 && n - k <= EXACT_DIGITS_MAX;
        uint64_t u = 0;
        for (int q = k; plain && q < n; ++q) {
            plain = digit(s[q]);
            u = u * 10u + static_cast<uint64_t>(s[q] - '0');
        }
        value = k ? -static_cast<double>(u) : static_cast<double>(u);
    }
    if (!plain)
        return for_raise_data(v, node->step);
    value += node->step;
    if (!(std::fabs(value) < INT32_SPAN) || value != static_cast<double>(static_cast<int32_t>(value)))
        return for_raise_data(v, node->step);
    /* The digits the integer service writes. */
    store_digits(v, static_cast<int32_t>(value), node->var_local);
    ++qpl_form_state().runs;
    return true;
}

/* ---- the code as the plans read it ---- */

bool qpl_form_code(const StmtForm *form, FormCode &out)
{
    if (!form || !form->format.empty())
        return false;
    for (const std::vector<Op> *code : {&form->code, &form->index_code})
        for (const Op &op : *code)
            if (op.op == N_CAT || op.op == N_NOT || (op.op == N_ELEM && op.pair == N_LENGTH))
                return false;
    out.use = form->use;
    out.code = &form->code;
    out.index = &form->index_code;
    out.values = &form->values;
    out.target = form->target;
    out.slots = static_cast<int>(form->slots.size());
    out.calls = static_cast<int>(form->calls.size());
    return true;
}

const std::string &qpl_form_text_at(const StmtForm *form, int k) { return form->texts[static_cast<size_t>(k)]; }

int qpl_form_site_argc(const StmtForm *form, int call) { return form->calls[static_cast<size_t>(call)].argc; }

static_assert(int{K_INTEGER} == int{FAST_KIND_INTEGER} && int{K_DECIMAL} == int{FAST_KIND_DECIMAL});

bool qpl_form_bits(uint8_t op, double &a, double b)
{
    if (op == N_POW) {
        bool whole = b == std::floor(b);
        if ((a < 0 && !whole) || (a == 0.0 && b <= 0))
            return false;
        a = calc_power(a, b);
        return true;
    }
    if (!(std::fabs(a) <= INT_LIMIT_WHOLE) || a != std::floor(a))
        return false;
    auto x = static_cast<int32_t>(a);
    if (op == N_BNOT) {
        a = static_cast<int32_t>(~static_cast<uint32_t>(x));
        return true;
    }
    if (!(std::fabs(b) <= INT_LIMIT_WHOLE) || b != std::floor(b))
        return false;
    auto y = static_cast<int32_t>(b);
    a = op == N_BAND ? (x & y) : (x | y);
    return true;
}

bool qpl_form_callless(const StmtForm *form) { return form && form->calls.empty(); }

bool qpl_form_reals_as_digits() { return reals_as_digits(); }

bool qpl_frame_param_read(QPL_FRAME *f, int k)
{
    FRAME_PARAM &p = f->params[k];
    const char *text = qpl_frame_args(f)[k];
    /* Only a text read as it stands (no blanks dropped), as a variable
       made of it keeps its reading. */
    if (text[p.length] != 0 || p.length > VAR_NUMBER_TEXT)
        return false;
    int32_t integer = 0;
    double real = 0;
    int kind = text_kind(text, p.length, integer, real);
    if (kind != K_INTEGER && kind != K_DECIMAL)
        return false;
    p.kind = static_cast<uint8_t>(kind);
    p.integer = kind == K_INTEGER ? integer : 0;
    p.real = kind == K_INTEGER ? integer : real;
    return true;
}

bool qpl_form_sites_substring_shaped(const StmtForm *form)
{
    for (const CallSite &site : form->calls)
        if (site.argc > 2)
            return false;
    return true;
}

bool qpl_form_sites_data(StmtForm *form, QPL_FRAME *f)
{
    for (CallSite &site : form->calls)
        if ((f->lazy && slot_param(site.data, f) >= 0) || !slot_var(site.data, f))
            return false;
    return true;
}

bool qpl_frame_params_make(QPL_FRAME *f)
{
    const StmtForm *params = f->lazy;
    if (!params)
        return true;
    /* Every block first, so that running out of memory changes nothing. */
    QPL_VAR *made = nullptr;
    QPL_VAR **tail = &made;
    for (const VarSlot &slot : params->slots) {
        QPL_VAR *v = qpl_var_new_hashed(slot.name, slot.hash, VAR_LENGTH_MAX, 1);
        if (!v) {
            while (made) {
                QPL_VAR *next = made->next;
                qpl_var_free(made);
                made = next;
            }
            return false;
        }
        *tail = v;
        tail = &v->next;
    }
    f->lazy = nullptr;
    int k = 0;
    while (QPL_VAR *v = made) {
        made = v->next;
        v->next = nullptr;
        if (k < f->lazy_given) {
            const char *text = qpl_frame_args(f)[k];
            size_t n = strnlen(text, VAR_LENGTH_MAX);
            std::memcpy(v->desc.data, text, n);
            const FRAME_PARAM &p = f->params[k];
            if (p.kind) {
                number_keep(v, text, static_cast<int>(n), p.kind, p.integer, p.real);
                /* Written at the frame's birth: its own. */
                v->number.trusted = 1;
            }
        }
        ++k;
        qpl_scope_add(f->locals, v);
        qpl_frame_slot_note(f, v);
    }
    return true;
}

bool qpl_form_digits_direct()
{
    int places = option_value(DECIMAL_PLACES);
    return !calc_fmt_is_numeric() && (places == PRECISION_ANY || places == 0);
}

void qpl_form_store_whole(QPL_VAR *v, long long whole, bool local) { store_digits(v, whole, local); }

bool qpl_form_occurrence_number(QPL_VAR *v, int32_t k, double *d)
{
    const char *text = nullptr;
    int n = occurrence_text(v, k, &text);
    int32_t integer = 0;
    double real = 0;
    int kind = text_kind(text, n, integer, real);
    if (kind == K_INTEGER)
        *d = integer;
    else if (kind == K_DECIMAL)
        *d = real;
    return kind == K_INTEGER || kind == K_DECIMAL;
}

int qpl_form_occurrence_text(QPL_VAR *v, int32_t k, const char **text) { return occurrence_text(v, k, text); }
bool qpl_form_text_words(const char *text, int n)
{
    int32_t integer = 0;
    double real = 0;
    return text_kind(text, n, integer, real) == K_WORDS;
}

void qpl_form_occurrence_store_whole(QPL_VAR *v, int32_t k, long long whole) { occurrence_digits(v, k, whole); }

int qpl_form_digits_of(long long whole) { return digits_of(whole); }

bool qpl_form_store_text(QPL_VAR *v, const char *s, int n, bool local)
{
    if (calc_fmt_is_numeric())
        return false;
    int stored = text_store(v, s, n);
    if (stored < 0)
        return false;
    if (local)
        text_keep(v, stored);
    return true;
}

bool qpl_form_store_number(QPL_VAR *v, bool integer, int32_t i, double r, bool local)
{
    Val value;
    value.type = integer ? V_INT : V_REAL;
    value.i = i;
    value.r = r;
    return store_value(v, value, local);
}

bool qpl_frame_param_named(const QPL_FRAME *f, const char *name, uint16_t hash)
{
    return f->lazy && param_index(f->lazy, name, hash) >= 0;
}

QPL_VAR *qpl_local_find(QPL_FRAME *f, const char *name, uint16_t hash)
{
    if (f->lazy && param_index(f->lazy, name, hash) >= 0 && !qpl_frame_params_make(f))
        return nullptr;
    return qpl_scope_find(f->locals, name, hash);
}

namespace {
/* params_waiting for a plan's call, kept with the site while neither the
   forms' switch nor the statement tried last could change its answer. */
inline StmtForm *site_params(CallSite &site, QPL_FRAME *callee, int count, int *given)
{
    const FormState &fs = qpl_form_state();
    bool usual = fs.enabled && callee->stmt != fs.tried_stmt;
    if (site.params_known && usual) {
        *given = site.params_given;
        return site.params;
    }
    *given = 0;
    StmtForm *params = params_waiting(callee, count, given);
    site.params_known = usual;
    site.params = params;
    site.params_given = *given;
    return params;
}

/* params_bind for arguments that are whole numbers' digits: each reads as
   its number, with no NUL or blank to cut. */
bool params_bind_digits(CallSite &site, QPL_FRAME *callee, const int32_t *whole, const ArgText *args, int count)
{
    int given = 0;
    StmtForm *params = site_params(site, callee, count, &given);
    if (!params)
        return false;
    for (int k = 0; k < given; ++k) {
        FRAME_PARAM &p = callee->params[k];
        int n = args[k].n;
        int digits = whole[k] < 0 ? n - 1 : n;
        bool integer = digits <= INT_DIGITS_MAX;
        p.kind = static_cast<uint8_t>(integer ? K_INTEGER : K_DECIMAL);
        p.integer = integer ? whole[k] : 0;
        p.real = whole[k];
        p.length = static_cast<uint16_t>(n);
    }
    params_wait(callee, params, given);
    return given == count;
}

/* A whole number's digits, from the end as to_chars writes them. */
void digits_write(char *at, int n, int32_t whole)
{
    uint32_t u = whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
    at[n] = 0;
    for (int q = n - 1; q >= 0; --q) {
        at[q] = static_cast<char>('0' + u % 10);
        u /= 10;
    }
    if (whole < 0)
        at[0] = '-';
}

/* qpl_frame_push_call for a procedure not found in the caller's code. */
[[gnu::noinline]] QPL_FRAME *plan_frame_push(const CallSite &site, QPL_FRAME *f, int count)
{
    int field_number = f->field_number, occurrence = f->occurrence, context = f->context;
    if (qpl_frame_push_site(site.found, false, f))
        return nullptr;
    QPL_FRAME *callee = qpl_state().frame;
    callee->field_number = static_cast<uint16_t>(field_number);
    callee->occurrence = static_cast<uint16_t>(occurrence);
    callee->context = static_cast<uint8_t>(context);
    callee->args = reinterpret_cast<char **>(callee->args_room);
    callee->argc = static_cast<uint16_t>(count);
    return callee;
}

/* A plan's call whose arguments are all whole reals the model writes as
   their digits: the texts made without the general measuring. */
bool plan_call_digits(CallSite &site, const double *args, int count, QPL_FRAME *f, QPL_VALUE &result)
{
    if (!reals_as_digits())
        return false;
    ArgText made[FAST_CALL_ARGS];
    int32_t whole[FAST_CALL_ARGS];
    size_t bytes = 0;
    for (int k = 0; k < count; ++k) {
        double d = args[k];
        if (!(std::fabs(d) < INT32_SPAN) || d != static_cast<double>(static_cast<int32_t>(d)))
            return false;
        whole[k] = static_cast<int32_t>(d);
        /* Most arguments are a digit or two: counted without the call. */
        uint32_t small = static_cast<uint32_t>(whole[k]);
        made[k].n = small < 10 ? 1 : small < 100 ? 2 : digits_of(whole[k]);
        bytes += static_cast<size_t>(made[k].n) + 1;
    }
    size_t pointers = sizeof(char *) * static_cast<size_t>(count);
    if (!site_ready(site, f) || pointers + bytes + 1 > FRAME_ARGS_ROOM)
        return false;
    QPL_FRAME *callee = site.from_caller ? qpl_frame_push_call(site.found, f, count) : plan_frame_push(site, f, count);
    if (!callee)
        return false;
    auto **list = callee->args;
    result = QPL_VALUE{};
    /* Procedures a form calls return numbers: the result's type as a
       procedure's run sets it first (the site found a procedure). */
    result.type = (site.found.proc->flags & PF_REAL) ? QV_REAL : QV_INT;
    if (!callee->stmt) {
        result.type = QV_INT;
    } else {
        /* Parameters holding every argument's number write its digits when
           something reads them: mostly nothing does. */
        if (params_bind_digits(site, callee, whole, made, count)) {
            callee->args_pending = true;
        } else {
            char *at = callee->args_room + pointers;
            for (int k = 0; k < count; ++k) {
                list[k] = at;
                digits_write(at, made[k].n, whole[k]);
                at += made[k].n + 1;
            }
        }
        qpl_proc_execute_numeric(callee, &result);
    }
    qpl_frame_pop();
    ++qpl_form_state().calls;
    return true;
}
} // namespace

void qpl_frame_args_write(QPL_FRAME *f)
{
    f->args_pending = false;
    auto **list = f->args;
    char *at = reinterpret_cast<char *>(list) + sizeof(char *) * f->argc;
    for (int k = 0; k < f->argc; ++k) {
        const FRAME_PARAM &p = f->params[k];
        list[k] = at;
        digits_write(at, p.length, static_cast<int32_t>(p.real));
        at += p.length + 1;
    }
}

bool qpl_form_plan_call(StmtForm *form, int call, const double *args, int count, QPL_FRAME *f, QPL_VALUE *result)
{
    CallSite &site = form->calls[static_cast<size_t>(call)];
    if (count != site.argc || count > FAST_CALL_ARGS)
        return false;
    /* A plan works with numbers: a string procedure is the calculator's. */
    if (!site_ready(site, f) || (site.found.proc->flags & PF_STRING))
        return false;
    if (plan_call_digits(site, args, count, f, *result))
        return true;
    alignas(Val) unsigned char raw[sizeof(Val) * FAST_CALL_ARGS];
    Val *values = reinterpret_cast<Val *>(raw);
    for (int k = 0; k < count; ++k) {
        new (&values[k]) Val();
        values[k].type = V_REAL;
        values[k].r = args[k];
    }
    return call_make(f, site, values, *result);
}

void qpl_form_replay_set(QPL_FRAME *frame, QPL_VALUE *values, int count)
{
    FormState &fs = qpl_form_state();
    qpl_form_replay_clear();
    if (count <= 0)
        return;
    fs.replay_frame = frame;
    fs.replay_count = count;
    fs.replay_next = 0;
    for (int k = 0; k < count; ++k)
        fs.replay[k] = values[k];
}

int qpl_form_vars_count(const StmtForm *form)
{
    return form && form->use == FAST_VARS ? static_cast<int>(form->slots.size()) : 0;
}

const char *qpl_form_vars_decl(const StmtForm *form, int k, int *length, int *occurrences)
{
    auto at = static_cast<size_t>(k);
    *length = form->lengths[at];
    *occurrences = form->occurrences[at];
    return form->slots[at].name;
}

int qpl_form_names_count(const StmtForm *form)
{
    return form ? static_cast<int>(form->slots.size() + form->calls.size()) : 0;
}

const char *qpl_form_name_at(const StmtForm *form, int k)
{
    auto at = static_cast<size_t>(k);
    return at < form->slots.size() ? form->slots[at].name : form->calls[at - form->slots.size()].name;
}

const char *qpl_form_site_name(const StmtForm *form, int call) { return form->calls[static_cast<size_t>(call)].name; }

bool qpl_form_param_named(const StmtForm *params, const char *name)
{
    return param_index(params, name, qpl_global_hash(name)) >= 0;
}

QPL_PROC *qpl_form_site_numeric(StmtForm *form, int call, int argc, QPL_FRAME *f, const StmtForm *params)
{
    if (!form || call < 0 || static_cast<size_t>(call) >= form->calls.size() || !f->lazy || !params)
        return nullptr;
    CallSite &c = form->calls[static_cast<size_t>(call)];
    if (argc != c.argc || argc > FAST_CALL_ARGS)
        return nullptr;
    /* A parameter's name is no call in its frame; and looked up as data in
       f it would make f's parameters. */
    if (param_index(f->lazy, c.name, c.hash) >= 0 || param_index(params, c.name, c.hash) >= 0)
        return nullptr;
    if (!site_ready(c, f) || !c.from_caller || c.found.call_kind != f->call_kind || !c.found.proc ||
        (c.found.proc->flags & PF_STRING))
        return nullptr;
    return c.found.proc;
}
