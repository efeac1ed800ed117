/*
 * qplrec.h - the records of QPL: compiled procedures and statements,
 * variables and their scopes, modules, call frames with their block stacks,
 * the context of one statement run, and the process-wide state.
 */
#ifndef KORV_QPLREC_H
#define KORV_QPLREC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/qpl/calc.h"
#include "qplmsg.h"
#include "qpllinks.h"

/* calc_value_free without the call for a value that owns nothing: every
   statement and call frees one. */
inline void qpl_value_release(QPL_VALUE *v)
{
    if ((v->type & (QV_TEXT | QV_STRING | QV_REF | QV_OBJECT)) && v->v.text) {
        calc_value_free(v);
        return;
    }
    v->v.text = nullptr;
    v->amount = nullptr;
    v->type = QV_EMPTY;
    v->size = 0;
}

/* Statement kinds. */
enum {
    K_NONE = 0, K_FOR = 1, K_WHILE = 2, K_STEP = 3, K_BREAK = 4, K_NEXT = 5, K_IF = 6, K_ELSE = 7,
    K_ELSEIF = 8, K_SYSTEM = 9, K_ATCH = 10, K_CALL = 11, K_QPL = 12, K_LOAD = 13, K_UNLOAD = 14,
    K_CAT = 15, K_MATH = 16, K_RETURN = 17, K_PARMS = 18, K_RETVAR = 19, K_VARS = 20, K_MSG = 21,
    K_D_MSG = 22, K_EMSG = 23, K_ERR_RESET = 24, K_QUERY = 25, K_QUI_MSG = 26, K_QUIET = 27,
    K_SETBKSTAT = 28, K_SQL = 29, K_DBMS = 30, K_LBRACE = 31, K_RBRACE = 32, K_LENGTH = 33,
    K_FLUSH = 34, K_PUBLIC = 35, K_EMPTY_BLOCK = 36, K_RPTBAT = 37, K_SHELL = 38, K_GLOBAL = 39,
    K_INCLUDE = 40, K_NOTHING41 = 41, K_ASSIGN = 42, K_TPI = 43, K_RUNREPORT = 44, K_DEREF = 45,
    K_SEND = 46, K_RECEIVE = 47, K_NOTHING48 = 48, K_CLOSE_CHAIN = 49, K_LAST = 76,
};
/* Header keywords (negative codes of the keyword table). */
enum { K_DOUBLE_PROC = -3, K_STRING_PROC = -2, K_PROC = -1 };

/* Procedure flags. */
enum : uint32_t { PF_REAL = 0x2, PF_STRING = 0x8, PF_PARAMS = 0x800, PF_COMPILED = 0x1000 };

/* Statement marks: a database text's comment escapes dropped; an include
   already spliced. */
enum { MARK_ESCAPES_DROPPED = 1, MARK_INCLUDED = 2 };

struct StmtForm;
struct LoopPlan;
struct ProcPlan;
struct ProcSlots;

struct QPL_STMT {
    QPL_STMT *next;
    uint16_t kind;
    uint16_t line;
    uint16_t last_colon; /* offset of the last ":" in the text */
    uint16_t colons;     /* ":" characters in the text; 0 needs no expansion */
    char *text;          /* the words after the keyword */
    uint8_t marks;       /* MARK_ bits: work already done on the statement */
    uint8_t fast_state;  /* compiled form: 0 not looked at, 1 made, 2 none */
    uint8_t fast_use;    /* what the form was made for (FAST_ in qplstmtform.h) */
    StmtForm *fast;      /* the compiled form, or null */
    uint8_t loop_state;  /* a while's loop plan: 0 not looked at, 1 made, 2 none */
    LoopPlan *loop;      /* the plan, or null */
};

struct QPL_PROC {
    QPL_PROC *next;
    QPL_STMT *first;
    char *header; /* name and parameters; null for a module's top-level code */
    char *module; /* module of an included procedure, or null */
    uint32_t flags; /* PF_ bits */
    uint8_t plan_state; /* the procedure plan: 0 not looked at, 1 made, 2 none */
    ProcPlan *plan;     /* the plan, or null */
    ProcSlots *slots;   /* its locals' slots, or null (made as its module is read) */
};

enum { QPL_NAME_MAX = 31, SCOPE_BITMAP = 32, GLOBAL_LISTS = 512, HASH_MASK = 0xfff };
enum { VAR_LENGTH_MAX = 255, VAR_BYTES_MAX = 8388607 };
/* Variable flag: survives a purge of the globals. */
enum { VF_KEEP = 1 };

enum { VAR_NUMBER_TEXT = 22 };

/* The number the first occurrence's text was last read as by a compiled
   form; it holds only while the text still reads the same, whoever wrote it. */
struct VAR_NUMBER {
    uint8_t kind;                  /* 0 none, else the form's reading of the text */
    uint8_t length;                /* length of the text (read length of a trusted text with no kind) */
    /* Set when a form of the frame owning this local variable wrote the
       text itself: nothing else can have written it since, as anything
       else reaches the variable only through a data reference, whose
       making clears this. */
    uint8_t trusted;
    /* Set (with trusted) while the text is not written at all: the number
       is the value, and its digits are written when anything reads the
       text (qpl_var_text_make). */
    uint8_t pending;
    char text[VAR_NUMBER_TEXT];    /* the text */
    int32_t integer;               /* its value as an integer */
    double real;                   /* or as a real */
};

struct QPL_VAR {
    QPL_VAR *next;
    VAR_DESC desc;  /* occurrences, length of each, storage: what data references read */
    int32_t flags;  /* VF_ bits */
    uint16_t hash;  /* 12-bit name hash */
    char name[QPL_NAME_MAX + 1];
    VAR_NUMBER number; /* zero when made */
};

/* The locals a procedure's parameter list and plain vars statements
   declare, each with a slot in every frame running the procedure: a name
   its statements read is resolved to its slot when the module is read. */
enum { PROC_SLOTS_MAX = 16 };
struct ProcSlots {
    int count = 0;
    uint16_t hash[PROC_SLOTS_MAX] = {};
    char name[PROC_SLOTS_MAX][QPL_NAME_MAX + 1] = {};
};

struct QPL_SCOPE {
    uint8_t bitmap[SCOPE_BITMAP]; /* one bit per hash value (folded); clear: no such name */
    QPL_VAR *list;
    /* The stamp of its last change (QplState::scope_stamp): no two changes
       of any scopes share one, so a scope whose stamp is the one a name
       was found under still finds it there. 0: never changed (empty). */
    uint64_t generation;
};

/* The code and module variables of a public or screen module. */
struct QPL_MODULE_SCOPE {
    QPL_PROC *procs;
    QPL_SCOPE vars;
};

/* Reference word of a module: the count in the low 15 bits, the kept bit. */
enum { MOD_KEPT = 0x8000, MOD_COUNT_MASK = 0x7fff };
/* Module kinds. */
enum { MODK_COMPILED = 1, MODK_SOURCE = 2 };

struct QPL_MODULE {
    QPL_MODULE *next;
    QPL_PROC *procs;         /* contents of a loaded module */
    QPL_MODULE_SCOPE *scope; /* contents of a public or screen module */
    uint16_t refs;           /* MOD_KEPT and the count of frames using it */
    int kind;                /* MODK_ */
    std::string name;        /* empty for a screen module */
};

/* Call kinds. */
enum { CK_OWN_SCOPE = 0x1, CK_SCREEN = 0x2, CK_KEEP = 0x4, CK_PUBLIC = 0x8, CK_OUTSIDE = 0x10 };
enum { CK_SCREEN_TOP = CK_OWN_SCOPE | CK_SCREEN, CK_LOADED = CK_OWN_SCOPE | CK_KEEP, CK_PUBLIC_TOP = CK_OWN_SCOPE | CK_PUBLIC };
/* Block kinds. */
enum { BK_FOR = 1, BK_WHILE = 2, BK_IF_TAKEN = 6, BK_ELSE = 7, BK_IF_OPEN = 8 };

struct QPL_FRAME;

struct BLOCK_NODE {
    BLOCK_NODE *next;
    int kind;        /* BK_ */
    int depth;       /* brace depth of the frame when made */
    double step;     /* for step */
    QPL_VALUE value; /* released when an else branch starts */
    char *target;    /* the for variable's reference text, resolved at each raise */
    char target_room[QPL_NAME_MAX + 1]; /* holds a short one, unallocated */
    QPL_STMT *loop;  /* the loop's while statement */
    uint8_t fast_target;      /* the target: 0 not looked at, 1 a plain name, 2 other */
    QPL_VAR *var;             /* the target's variable, while frame and generation match */
    bool var_local;           /* that variable is a local of the frame */
    const QPL_FRAME *var_frame;
    uint32_t var_generation;
    /* Or while the frame's locals and module scope are as when it was found. */
    uint64_t var_locals_generation;
    const QPL_SCOPE *var_module_scope;
    uint64_t var_module_generation;
};

enum { CONTEXT_DEFAULT = 4, FRAME_ARGS_ROOM = 64, FRAME_PARAMS_MAX = 8 };

/* A parameter bound by a call from a compiled form and not made a variable
   yet: its text is the argument's (cut and trimmed as a read of the
   variable would find it), with the number a form would keep for it. */
struct FRAME_PARAM {
    uint16_t length;  /* of the text as read */
    uint8_t kind;     /* 0, or the kept reading of a whole number's digits */
    int32_t integer;  /* that number as an integer */
    double real;      /* or as a real; set for an integer too */
};
/* Ends the number list of qpl_message_format. */
enum { NUMBERS_END = -2147483647 - 1 };

struct QPL_FRAME {
    QPL_FRAME *prev;
    uint16_t field_number;
    uint16_t occurrence;
    uint8_t context;         /* the caller's validation context */
    uint8_t call_kind;       /* CK_ bits */
    QPL_PROC *procs;         /* the procedure list of the frame's module */
    QPL_PROC *proc;          /* the running procedure */
    QPL_STMT *stmt;          /* the current statement; null ends the run */
    char **args;             /* argument pointers and texts in one block (maybe args_room); read through qpl_frame_args */
    uint16_t argc;
    /* A plan's call leaves its whole-number arguments in params only: their
       texts are written into args when something reads them. */
    bool args_pending;
    uint16_t braces;         /* brace depth */
    BLOCK_NODE *blocks;      /* open control statements, newest first */
    std::string retvar;      /* return variable's reference text; empty none */
    QPL_SCOPE locals;
    QPL_SCOPE *module_scope; /* module variables in use */
    QPL_MODULE *module;      /* the module this frame holds a reference on */
    QPL_SCOPE own;           /* own module variables (CK_OWN_SCOPE) */
    std::string name;        /* the module name */
    /* The block of a few short arguments of a call from a compiled form. */
    alignas(char *) char args_room[FRAME_ARGS_ROOM];
    /* Parameters a call from a compiled form bound without making their
       variables: the procedure's parameter-list form, or null when none
       wait. While set, the locals hold only variables of other names
       (declared since); whatever looks into the locals for a parameter's
       name, or declares one, makes them all first (qpl_frame_params_make). */
    const StmtForm *lazy;
    uint8_t lazy_given;                   /* arguments given for them */
    FRAME_PARAM params[FRAME_PARAMS_MAX]; /* the first lazy_given */
    /* The local of each name of proc->slots, or null while the locals hold
       none of that name: kept as locals are added, cleared with them. */
    QPL_VAR *slot_vars[PROC_SLOTS_MAX];
};

struct QPL_EXEC_CTX {
    QPL_FRAME *frame;
    QPL_VALUE *result;    /* the frame's result value */
    const char *text;     /* the statement text being run (maybe an expanded copy) */
    const char *error_at; /* error position inside it */
    bool block_handled;   /* the handler did its own block bookkeeping */
    bool next_set;        /* the handler set the current statement */
    bool expanded;        /* text is a colon-expanded copy */
    bool kept;            /* the database hook kept the expanded copy */
    const char *cursor;   /* where the handler parses */
    bool global;          /* declarations go to the globals */
    bool end_after;       /* the procedure ends after this statement */
    int32_t end_result;   /* with this integer result */
    int truth;            /* a condition run alone (qpl_condition_calc): its truth */
};

/* The argument buffer shared by every call. */
enum { ARG_BUFFER = 2048, ARGS_MAX = 20, CALL_NAME_MAX = 80 };
struct ArgBuffer {
    char text[ARG_BUFFER];
    int offsets[ARGS_MAX + 1];
    int count;
};

/* What the lookup chose, read by the frame push. */
struct LookupState {
    QPL_PROC *procs = nullptr;         /* the procedure list */
    QPL_PROC *proc = nullptr;          /* the chosen procedure */
    QPL_STMT *stmt = nullptr;          /* its first statement */
    int call_kind = 0;                 /* CK_ bits */
    QPL_MODULE *module = nullptr;      /* the module the frame will hold */
    QPL_MODULE_SCOPE *scope = nullptr; /* the module scope for kinds 2 and 8 */
    std::string frame_name;            /* the frame's module name */
    std::string args;                  /* the text after the name */
};

struct QplState {
    QPL_FRAME *frame = nullptr;                  /* the current frame */
    ArgBuffer *args = nullptr;                   /* the argument buffer, made on first use */
    QPL_VAR **global_lists = nullptr;            /* the globals by list, or null before the table */
    uint8_t *global_bits = nullptr;              /* one bit per hash value */
    int32_t default_var_flags = VF_KEEP;         /* flags of new variables */
    QPL_MODULE *publics = nullptr;               /* public modules, newest first */
    QPL_MODULE *loaded = nullptr;                /* loaded modules, newest first */
    QPL_MODULE *screens = nullptr;               /* screen modules, newest first */
    LookupState lookup;                          /* the lookup's working state */
    int hook_calls = 0;                          /* QPL procedures standing in for functions, or loads */
    /* Loads a module by name for the lookup's last step (set by the module
       loader); 0 with the lookup state filled, or an error code. */
    int (*module_loader)(const char *name, bool quiet) = nullptr;
    int load_depth = 0;                          /* module reads in progress */
    int depth = 0;                               /* frames on the stack */
    int attached_field = 0;                      /* top of the attached-field context */
    int attached_occurrence = 0;
    int attached_context = 0;
    /* Changes whenever a variable is made or freed or a frame comes or
       goes: a variable pointer kept with an older value is looked up again. */
    uint32_t var_generation = 0;
    /* Stamps of scope changes (QPL_SCOPE::generation), never reused. */
    uint64_t scope_stamp = 0;
    /* Changes whenever a statement runs outside the compiled forms, QPL is
       entered from outside or a module's code is freed: what a call from a
       compiled form found its name to be is then looked up again. */
    uint32_t slow_generation = 0;
};
/* The one record, reached without a function call: the forms read it on
   every step. */
extern QplState qpl_state_record;
inline QplState &qpl_state() { return qpl_state_record; }

/* Records freed by calls kept for the next ones, so that a call costs no
   trip to the allocator: raw memory, at most POOL_KEPT of each. Under the
   address sanitizer nothing is kept, so that it still sees every use of a
   freed record. */
#if defined(__SANITIZE_ADDRESS__)
#define KORV_QPL_POOL_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORV_QPL_POOL_KEPT 0
#endif
#endif
#ifndef KORV_QPL_POOL_KEPT
#define KORV_QPL_POOL_KEPT 64
#endif
enum { POOL_KEPT = KORV_QPL_POOL_KEPT, POOL_SLOTS = 64 };
struct QplPools {
    void *frames[POOL_SLOTS] = {}; /* QPL_FRAME-sized blocks */
    int frame_count = 0;
    void *nodes[POOL_SLOTS] = {};  /* BLOCK_NODE-sized blocks */
    int node_count = 0;
    void *vars[POOL_SLOTS] = {};   /* blocks of one-occurrence variables, each with room for the longest length */
    int var_count = 0;
};
extern QplPools qpl_pools_record;
/* Inline: a plan's call takes its frame from here. */
inline QplPools &qpl_pools() { return qpl_pools_record; }
/* Frees what the pools keep. */
void qpl_pools_free();
BLOCK_NODE *qpl_block_node_new();
void qpl_block_node_delete(BLOCK_NODE *node);
/* Test support: frees every frame, module and global. */
void qpl_core_reset();

/* Compiler. A line reader copies the next physical line when it fits into
   size bytes and answers its length; -1 at the end; another negative value
   is an error code negated. */
using line_reader_fn = int (*)(void *data, char *buffer, int size);
int qpl_compile(QPL_PROC **out, int *line, line_reader_fn reader, void *data, char *error_text);
int qpl_compile_text(QPL_PROC **out, const char *text, int *line, char *error_text);
void qpl_procs_free(QPL_PROC *procs);
const char *qpl_keyword_name(int kind);
enum { COMPILE_ERROR_TEXT = 1024 };

/* Variables. */
uint16_t qpl_global_hash(const char *name);
int qpl_symbols_init();
int qpl_var_declare(QPL_EXEC_CTX &ctx, const char *name, int length, int occurrences);
/* Where a declared local goes among the frame's slots: looked up by its
   name, none, or (0 and up) that slot of the procedure's. */
enum { SLOT_LOOK = -1, SLOT_NONE = -2 };
/* The same for a name of at most QPL_NAME_MAX characters with its hash,
   whether it is one of the frame's waiting parameters (-1: look) and its
   slot. */
int qpl_var_declare_known(QPL_EXEC_CTX &ctx, const char *name, uint16_t hash, int waiting, int length,
                          int occurrences, int slot = SLOT_LOOK);
/* Two names as the scopes compare them (strncmp(a, b, QPL_NAME_MAX) == 0
   without the library call: names are short and compared on every lookup). */
inline bool qpl_same_name(const char *a, const char *b)
{
    for (int k = 0; k < QPL_NAME_MAX; ++k) {
        if (a[k] != b[k])
            return false;
        if (!a[k])
            return true;
    }
    return true;
}
/* Records a variable just added to the frame's locals in its slot. */
inline void qpl_frame_slot_note(QPL_FRAME *f, QPL_VAR *v)
{
    const ProcSlots *t = f->proc ? f->proc->slots : nullptr;
    if (!t)
        return;
    for (int k = 0; k < t->count; ++k)
        if (t->hash[k] == v->hash && qpl_same_name(t->name[k], v->name)) {
            f->slot_vars[k] = v;
            return;
        }
}
QPL_VAR *qpl_scope_find_listed(QPL_SCOPE &scope, const char *name, uint16_t hash);
/* The bitmap answers most lookups without the call. */
inline QPL_VAR *qpl_scope_find(QPL_SCOPE &scope, const char *name, uint16_t hash)
{
    if (!(scope.bitmap[(hash >> 3) & (SCOPE_BITMAP - 1)] & (0x80 >> (hash & 7))))
        return nullptr;
    return qpl_scope_find_listed(scope, name, hash);
}
void qpl_scope_free(QPL_SCOPE &scope);
/* Gives a scope whose variables change a new stamp. */
inline void qpl_scope_changed(QPL_SCOPE &scope) { scope.generation = ++qpl_state().scope_stamp; }
DATA_REF *qpl_var_find(DATA_REF *ref, const char *name, int occurrence, int choice);
DATA_REF *qpl_var_resolve(QPL_FRAME *frame, DATA_REF *ref, const char *name, int occurrence, int choice,
                          bool first_only);
QPL_VAR *qpl_var_new(const char *name, int length, int occurrences);
/* The same for a name of at most QPL_NAME_MAX characters with its hash. */
QPL_VAR *qpl_var_new_hashed(const char *name, uint16_t hash, int length, int occurrences);
void qpl_var_free(QPL_VAR *var);
void qpl_var_link(QPL_VAR **head, QPL_VAR *var);
/* Links a new variable into a scope, in place of one of its name. */
void qpl_scope_add(QPL_SCOPE &scope, QPL_VAR *var);
QPL_VAR *qpl_global_find(const char *name);
QPL_VAR *qpl_global_find_front(const char *name);
/* A local of the frame by name, making waiting parameters first when the
   name is one of them; null when none. */
QPL_VAR *qpl_local_find(QPL_FRAME *frame, const char *name, uint16_t hash);
/* Makes a frame's waiting parameters its local variables; false when
   memory ran out (they still wait then). */
bool qpl_frame_params_make(QPL_FRAME *frame);
/* Whether the name is one of the frame's waiting parameters. */
bool qpl_frame_param_named(const QPL_FRAME *frame, const char *name, uint16_t hash);
/* Writes the argument texts a plan's call left pending. */
void qpl_frame_args_write(QPL_FRAME *frame);
/* The frame's argument texts, written first when pending. */
inline char **qpl_frame_args(QPL_FRAME *frame)
{
    if (frame->args_pending)
        qpl_frame_args_write(frame);
    return frame->args;
}
/* Writes a pending number's digits as the first occurrence's text. */
void qpl_var_text_write(QPL_VAR *var);
inline void qpl_var_text_make(QPL_VAR *var)
{
    if (var->number.pending)
        qpl_var_text_write(var);
}
/* Stores a text (cut to the length) into an occurrence. */
void qpl_var_put(QPL_VAR *var, int occurrence, const char *text, size_t length);
void qpl_globals_free();
int qpl_var_clear(VAR_DESC *desc);
int qpl_var_occurrences_used(const QPL_VAR *var);

/* Executor. */
int qpl_proc_execute(QPL_VALUE *result);
/* qpl_proc_execute for a procedure returning a number, called by a plan
   with no debugger hook set, its frame f just pushed (no block or brace
   open, a screen current) and its result's type set already. */
int qpl_proc_execute_numeric(QPL_FRAME *f, QPL_VALUE *result);
/* Runs statement st of frame f (f->stmt) by its handler, and leaves the
   end of a block to the caller: true when the
   procedure stopped there (its error shown, or the debugger's break);
   else ctx tells what the handler did. With heard, the debugger hook (when
   set) hears the statement first. */
bool qpl_statement_calc(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result, QPL_EXEC_CTX &ctx, bool heard = false);
/* The same for the condition of an if, else if or while alone, by the
   calculator (its form marked tried): its truth in *truth. With skip, the
   error skipping its body gives (a body running to the end of the text):
   when false, the statement's error. */
bool qpl_condition_calc(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result, int *truth, bool heard = false,
                        int skip = 0);
/* The debugger hook (when set) hears statement st of frame f, which runs
   no handler (an else, or an else if after the branch taken): true when
   the debugger's break stops the procedure there, *result then 0. */
bool qpl_statement_heard(QPL_FRAME *f, QPL_STMT *st, QPL_VALUE *result);
/* A condition at the cursor, its form first: 1 true, 0 false, or an error
   code above 1. */
int qpl_condition_eval(QPL_EXEC_CTX &ctx);
int qpl_block_skip(QPL_EXEC_CTX &ctx);
/* Skips one statement with everything that belongs to it; *last is the
   last statement skipped. 0 or an error code. */
int qpl_skip_unit(QPL_STMT *st, QPL_STMT **last);
int qpl_error_show(QPL_EXEC_CTX &ctx, int code);
int qpl_error_report(int code, const char *at);
void qpl_blocks_free();
void qpl_block_pop(QPL_FRAME *frame);
int qpl_for_raise(BLOCK_NODE *node);
int qpl_retvar_store(QPL_EXEC_CTX &ctx, int32_t value);
int qpl_retvar_store_value(QPL_EXEC_CTX &ctx, const QPL_VALUE &value);
using stmt_handler_fn = int (*)(QPL_EXEC_CTX &ctx);
stmt_handler_fn qpl_handler(int kind);
stmt_handler_fn qpl_handoff_handler(int kind);
int qpl_database_prefix(QPL_EXEC_CTX &ctx, const char *text, bool expanded_offered);
/* A plain target at the cursor: its text, checked to resolve; the cursor
   moves past it. 0 or an error code (error position set). */
int qpl_target_parse(QPL_EXEC_CTX &ctx, std::string &target);
/* Resolves a target text for writing: 0 or SM_FNUM. */
int qpl_target_resolve(const char *text, QPL_FRAME *frame, PARSED_REF *parsed, DATA_REF *ref);
/* Evaluates one expression at the cursor as the type asked: 0, or an error
   code with the error position set. */
int qpl_eval(QPL_EXEC_CTX &ctx, QPL_VALUE &value, uint32_t type);

/* A statement record with its text in the same block (freed as one). */
QPL_STMT *qpl_stmt_new(int kind, int line, int last_colon, int colons, const char *text, size_t n);

/* Call layer. */
enum { CALL_QUIET = 1 };
int qpl_call_text(const char *text, QPL_VALUE *result, int flags, int field_number, int occurrence, int context,
                  bool looked_up);
/* qpl_call_text with no field, occurrence or context (flags CALL_QUIET or
   0): 0, or -1 with the error code in the result. */
int qpl_call_to_value(const char *text, QPL_VALUE *result);
int qpl_call_into_value(const char *text, QPL_VALUE *result, int flags);
/* An installed control or prototyped function of the call's name, else
   the QPL procedure with quiet load errors; a result carrying
   QV_NOEXPAND asks the function not to expand colons. 0, or -1 with the
   error code in the result. */
int qpl_call_function_or_proc(const char *text, QPL_VALUE *result);
/* Push a frame for the procedure just looked up with the arguments of a
   field event (field number, text, occurrence, context), of a grid event
   (field number, occurrence, context) or of a tab card's event record
   (its object id and context), and run it: its integer result or -1. */
int qpl_run_field_args(int field_number, const char *text, int occurrence, int context);
int qpl_run_num_args(int field_number, int occurrence, int context);
struct FUNC_EVENT;
int qpl_run_record_args(const FUNC_EVENT &record);
/* Calls fn with each public module's name, newest first, until it
   answers non-zero: the number of calls. */
int public_modules_walk(int (*fn)(const char *name, void *data), void *data);
int qpl_frame_push();
/* Pushes a frame for a procedure found by qpl_proc_find, as qpl_frame_push
   does for the lookup's choice; 0 or SM_MALLOC. */
struct ProcFound;
int qpl_frame_push_found(const ProcFound &found);
/* The same for a call found in the calling frame's own code (from_caller):
   the caller's procedure list, module and name. */
int qpl_frame_push_site(const ProcFound &found, bool from_caller, const QPL_FRAME *caller);
void qpl_frame_pop();
int qpl_arg_push(const char *text, int length);
/* Pushes texts and numbers in the order is_number gives onto the new
   frame and sets its field, occurrence and context; non-zero on failure. */
int qpl_frame_args_push(int count, const bool *is_number, const char *const *texts, const int *numbers,
                        int field_number, int occurrence, int context);
int qpl_invoke(QPL_VALUE *result);
int qpl_load_error(int code, const char *context_text, bool quiet, bool plain);
#include "korv/qpl/qplscreen.h"
void qpl_module_release(QPL_MODULE *module);
void qpl_debug_event(int event, void *object, intptr_t value);
/* Formats a message whose text has %s and %d places, safely. */
std::string qpl_message_format(int number, const char *const *texts, const int *numbers);

/* Lookup. */
int qpl_proc_lookup(const char *text, bool quiet);
/* What the first three lookup steps (calling module, screen module, public
   modules) find for a name. */
struct ProcFound {
    QPL_PROC *procs = nullptr;
    QPL_PROC *proc = nullptr;
    int call_kind = 0;
    QPL_MODULE *module = nullptr;
    QPL_MODULE_SCOPE *scope = nullptr;
    const std::string *frame_name = nullptr; /* the calling frame's name, or null for the header */
};
/* Those steps without debugger events; false when they find nothing (the
   lookup would go on to loaded modules and loading). */
bool qpl_proc_find(const char *name, size_t length, ProcFound &found);
/* The name part of a header text, and its length. */
int qpl_header_name_length(const char *header);

void qpl_core_install();

#endif
