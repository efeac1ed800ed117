/*
 * qplstmtform.h - the compiled forms of simple statements: a condition, an
 * assignment, a return or a for loop's start and step whose expression uses
 * only decimal literals, quoted texts, plain variable names and their
 * occurrences, "@length" of a name or an occurrence, calls of QPL procedures with arguments,
 * substrings, parentheses, the prefixes and the arithmetic, comparison,
 * logic, bit, power and "##" operators; a cat of names and quoted texts; a
 * parameter list of plain names. A form is made once per statement, its expression as one postfix
 * code, and run with the frame's variables; whenever a value falls outside what a form can decide exactly
 * (a text that is not a plain number, a division by zero, a name that is no
 * local or module variable) the form answers "not done", and the statement
 * runs through the calculator as usual: untouched when no call was made,
 * else with the calls made answered from their kept results.
 */
#ifndef KORV_QPLSTMTFORM_H
#define KORV_QPLSTMTFORM_H

#include <cstdint>
#include <string>
#include <vector>

#include "qplcode.h"
#include "qplrec.h"

struct StmtForm;

/* What a form made of the statement's text is used as. */
enum { FAST_CONDITION = 1, FAST_ASSIGN = 2, FAST_RETURN = 3, FAST_CAT = 4, FAST_PARAMS = 5, FAST_VARS = 6, FAST_NUMBER = 7,
       FAST_FOR = 8 };
/* Calls one form may make, and arguments of one call (kept small: each
   nested call holds their records on the stack, and recursion goes as deep
   as the stack). */
enum { FAST_CALLS_KEPT = 8, FAST_CALL_ARGS = 8 };

/* The form of the statement for that use, made on first call; null when the
   statement has no form (or has colons to expand). */
StmtForm *qpl_stmt_form_find(QPL_STMT *st, int use);
void qpl_form_free(StmtForm *form);
/* Makes the form of every statement of the procedures that a form runs,
   once, as their module is read. */
void qpl_stmt_forms_make(QPL_PROC *procs);

/* Each answers true when it did the whole work, false when the calculator
   must run the statement instead (nothing was changed). */
bool qpl_form_condition(StmtForm *form, QPL_FRAME *frame, int *truth);
/* A for loop's step: the expression's value as a real. */
bool qpl_form_number(StmtForm *form, QPL_FRAME *frame, double *number);
/* A for loop's start into a plain name, a whole number stored as its
   digits, any other as the data layer writes it ("%g"): *name is the
   target's name. */
bool qpl_form_for_start(StmtForm *form, QPL_FRAME *frame, const char **name);
bool qpl_form_assign(StmtForm *form, QPL_FRAME *frame);
/* "cat target value ..." with plain names and quoted texts. */
bool qpl_form_cat(StmtForm *form, QPL_FRAME *frame);
bool qpl_form_return(StmtForm *form, QPL_FRAME *frame, QPL_VALUE *result);
/* "vars" of plain names with literal lengths and occurrences: declares
   them; false with nothing declared when the statement must run. */
bool qpl_form_vars(StmtForm *form, QPL_EXEC_CTX &ctx);
/* Opens a for loop (its for and step statements, st and the next) by
   their forms, without the handlers, when neither calls: 0 nothing done
   (the statements run as usual), 1 the for done and its node open (the
   step statement still to run), 2 both done. */
int qpl_form_for_open(QPL_STMT *st, QPL_FRAME *f);
/* Adds the step to a for variable named by a plain name (a value other
   than a plain whole number read and written as the data layer does). */
bool qpl_form_for_raise(BLOCK_NODE *node, QPL_FRAME *frame);

struct FormState {
    bool enabled = true; /* forms in use (tests compare with them off) */
    long made = 0;       /* forms compiled */
    long runs = 0;       /* statements a form finished */
    long calls = 0;      /* procedures a form called itself */
    long loops = 0;      /* loop runs that ran iterations at once */
    long plans = 0;      /* procedure runs a plan started */
    long handled = 0;    /* procedure runs a plan made statement by statement by their handlers */
    /* The statement a form finished last, and its frame. */
    const QPL_FRAME *done_frame = nullptr;
    const QPL_STMT *done_stmt = nullptr;
    /* The statement whose form was tried already, and its frame: its
       handler goes straight to the calculator. */
    const QPL_STMT *tried_stmt = nullptr;
    const QPL_FRAME *tried_frame = nullptr;
    /* Results of the calls a form made before it could not finish: the
       calculator's next calls in that frame take them in order. */
    const QPL_FRAME *replay_frame = nullptr;
    int replay_count = 0;
    int replay_next = 0;
    QPL_VALUE replay[FAST_CALLS_KEPT] = {};
};
extern FormState qpl_form_state_record;
inline FormState &qpl_form_state() { return qpl_form_state_record; }

/* qpl_stmt_form_find without the call for a form made already: asked for
   on every statement a form runs. */
inline StmtForm *qpl_stmt_form(QPL_STMT *st, int use)
{
    const FormState &fs = qpl_form_state();
    if (st && st->fast_state == 1 && st->fast_use == use && fs.enabled && st != fs.tried_stmt)
        return st->fast;
    return qpl_stmt_form_find(st, use);
}
/* An assignment or a cat of frame f by its form, as the plans' units run
   one: true when the form finished; false when its handler is to run it,
   without the form (which may have made calls that the calculator then
   takes as made). */
inline bool qpl_form_statement(QPL_STMT *st, QPL_FRAME *f)
{
    bool done = st->kind == K_CAT ? qpl_form_cat(qpl_stmt_form(st, FAST_CAT), f)
                                  : qpl_form_assign(qpl_stmt_form(st, FAST_ASSIGN), f);
    if (!done) {
        FormState &fs = qpl_form_state();
        fs.tried_stmt = st;
        fs.tried_frame = f;
    }
    return done;
}
/* Drops results no call took. */
void qpl_form_replay_clear();


/* A form's code and parts as they stand in the form, for the plans. */
struct FormCode {
    int use = 0;
    const std::vector<FormOp> *code = nullptr;   /* the expression */
    const std::vector<FormOp> *index = nullptr;  /* the target's subscript, or empty */
    const std::vector<FormOp> *values = nullptr; /* a cat's values, FLAT_VAR or FLAT_TEXT */
    int target = -1;                             /* the slot stored into */
    int slots = 0;                               /* names read or written (qpl_form_name_at) */
    int calls = 0;                               /* call sites */
};
/* False when there is no form, or its code has a step or a result format
   the plans do not take ("##", "!", a math statement's format). */
bool qpl_form_code(const StmtForm *form, FormCode &out);
/* "&", "|", "^" (a with b) or "~" (a) over numbers as the forms apply
   them; false when the calculator must decide (a fraction or a number
   beyond 32 bits, a power it refuses). */
bool qpl_form_bits(uint8_t op, double &a, double b);
/* A form's quoted text k, and the arguments of its call site. */
const std::string &qpl_form_text_at(const StmtForm *form, int k);
int qpl_form_site_argc(const StmtForm *form, int call);
/* Whether a form names no procedure (nor substring) in parentheses: it
   then runs without making a frame or calling out. */
bool qpl_form_callless(const StmtForm *form);
/* Whether every name in parentheses of the form is a variable of frame f,
   so that the form takes substrings and calls nothing there. */
bool qpl_form_sites_data(StmtForm *form, QPL_FRAME *f);
/* Whether every name in parentheses of the form has the one or two
   numbers of a substring (else it can only be a call). */
bool qpl_form_sites_substring_shaped(const StmtForm *form);
/* A call of a form's call site made by a procedure plan, each argument a
   real (an arithmetic result or a literal): true when made, with the
   callee's result in *result; false when not made (nothing done). */
bool qpl_form_plan_call(StmtForm *form, int call, const double *args, int count, QPL_FRAME *f, QPL_VALUE *result);
/* Results of calls made before a statement could not finish: the
   calculator's next calls in that frame take them in order. */
void qpl_form_replay_set(QPL_FRAME *frame, QPL_VALUE *values, int count);
/* Whether a whole real below 10^15 is stored as its digits (the model's
   number service, any or no decimal places, no numeric format rule). */
bool qpl_form_digits_direct();
/* Whether the calculator writes a whole real below 2^31 as its digits
   (the model's formatter with any or no decimal places). */
bool qpl_form_reals_as_digits();
/* Whether waiting parameter k of frame f reads as a number, its reading
   worked out from its text (and kept) when no call wrote it as digits. */
bool qpl_frame_param_read(QPL_FRAME *f, int k);
inline bool qpl_frame_param_number(QPL_FRAME *f, int k) { return f->params[k].kind || qpl_frame_param_read(f, k); }
/* Occurrence k (beyond the first) of a variable as a form reads it as a
   number; false when its text is no plain number. */
bool qpl_form_occurrence_number(QPL_VAR *v, int32_t k, double *d);
/* Occurrence k (beyond the first) of a variable as a form reads its text:
   up to a NUL, trailing blanks dropped; its length. */
int qpl_form_occurrence_text(QPL_VAR *v, int32_t k, const char **text);
/* Whether a comparison reads the text as words: then it compares as a
   text with any other text. */
bool qpl_form_text_words(const char *text, int n);
/* A whole number below 10^15 written into occurrence k (beyond the first)
   as its digits, as a form writes it when qpl_form_digits_direct holds. */
void qpl_form_occurrence_store_whole(QPL_VAR *v, int32_t k, long long whole);
/* Stores a whole number's digits as an assignment's form does. */
void qpl_form_store_whole(QPL_VAR *v, long long whole, bool local);
/* Characters of a whole number's digits, with its sign. */
int qpl_form_digits_of(long long whole);
/* Stores a text of n characters as an assignment's form stores a text
   (into a local of the frame, keeping what a read of it finds); false when
   the calculator must store it. */
bool qpl_form_store_text(QPL_VAR *v, const char *s, int n, bool local);
/* Stores an integer or real result as an assignment's form does; false when
   the calculator must store it. */
bool qpl_form_store_number(QPL_VAR *v, bool integer, int32_t i, double r, bool local);

/* A vars form's declarations: how many, and the k-th name with its length
   and occurrence count (0: the default). */
int qpl_form_vars_count(const StmtForm *form);
const char *qpl_form_vars_decl(const StmtForm *form, int k, int *length, int *occurrences);
/* The names a form reads or writes: its variables, then the names in its
   parentheses. */
int qpl_form_names_count(const StmtForm *form);
const char *qpl_form_name_at(const StmtForm *form, int k);
/* The name a form's call site calls (or takes a substring of). */
const char *qpl_form_site_name(const StmtForm *form, int call);
/* Whether the name is one of a parameter-list form's names. */
bool qpl_form_param_named(const StmtForm *params, const char *name);

/* For a pure run: the procedure a plan's call of the form's call site
   (argc arguments) would run from frame f, when it is found in f's own code
   and keeps f's call kind, so that the callee's frame looks up names as f
   does; params is the parameter list of the procedure holding the site
   (the callee frame's waiting parameters). Null when a plan could not make
   the call so. */
QPL_PROC *qpl_form_site_numeric(StmtForm *form, int call, int argc, QPL_FRAME *f, const StmtForm *params);

#endif
