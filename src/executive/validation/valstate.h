/*
 * valstate.h - process-wide state of field validation (the active field
 * and group calls, which nest) and the cells through which validation
 * reaches the installed-function bridge, QPL, the calculator, the debugger,
 * the Java bridge and the transaction manager (grids: gridservices.h).
 */
#ifndef KORV_VALSTATE_H
#define KORV_VALSTATE_H

#include <cstdint>

#include "korv/foundation/installed.h"
#include "korv/model/screen.h"

/* Call types of the installed-function bridge used by validation. */
enum { CALL_CKDIGIT = 4, CALL_FIELD = 15, CALL_GROUP = 19, CALL_GRID = 29 };
/* Single-hook slots: the check-digit hook, the default field and group functions. */
enum { SLOT_CKDIGIT = 4, SLOT_FIELD_DEFAULT = 100, SLOT_GROUP_DEFAULT = 103 };

/* Debugger classes and events of validation. */
enum { DBG_FIELD = 7, DBG_GROUP = 8, DBG_GRID = 12 };
enum { DBG_ENTRY = 0, DBG_EXIT = 1, DBG_VALIDATE = 2, DBG_CALC = 3, DBG_GRID_VALIDATE = 4, DBG_GRID_CALC = 5,
       DBG_ROW_ENTRY = 2, DBG_ROW_EXIT = 3 };

/* Java event requests. */
enum { JV_FIELD_ENTRY = 2, JV_FIELD_EXIT = 3, JV_FIELD_VALIDATE = 4, JV_GROUP_ENTRY = 5, JV_GROUP_EXIT = 6,
       JV_GROUP_VALIDATE = 7, JV_GRID_ENTRY = 8, JV_GRID_EXIT = 9, JV_GRID_VALIDATE = 10, JV_ROW_ENTRY = 11,
       JV_ROW_EXIT = 12 };

/* Transaction manager field-event requests. */
enum { TM_FIELD_VALIDATE = 6, TM_FIELD_ENTRY = 8 };

/* The record of the field and grid call types: field number, text,
   occurrence, context, and an object id (tab cards). */
struct FIELD_CALL {
    intptr_t field_number;
    char *text;
    intptr_t occurrence;
    intptr_t context;
    intptr_t object_id;
};

struct ValidationCells {
    /* The installed-function bridge: lookup by list type and name (null:
       not installed), and the call by call type. */
    FNC_ENTRY *(*func_lookup)(int list_type, const char *name) = nullptr;
    intptr_t (*func_call)(int call_type, FNC_ENTRY *entry, intptr_t value, void *data) = nullptr;
    /* QPL debugger hook: class, event, object, value. */
    void (*debugger)(int cls, int event, void *object, int value) = nullptr;
    /* Java event hook: request, object, two values, context. */
    int (*java_event)(int request, void *object, int value1, int value2, int context) = nullptr;
    /* QPL text of an object run for a field: its answer. */
    int (*qpl_text_run)(void *object, int field, char *text, int occurrence, int context) = nullptr;
    /* Math edit: 0 or a message number. */
    int (*calc_assign)(int field, int occurrence, const char *text) = nullptr;
    /* Transaction manager's field-event hook. */
    int (*tm_field_event)(int request, int context, int field, int occurrence, const char *text) = nullptr;
    /* Application property validate_pushbuttons. */
    int (*validate_pushbuttons)() = nullptr;
};

struct ValidationState {
    ValidationCells cells;
    FIELD_CALL active_field = {};         /* arguments of the running field or grid function */
    int active_field_depth = 0;           /* field calls running, nested */
    const char *active_group = nullptr;   /* group name of the running group function */
    int active_group_context = 0;         /* its context */
    int active_group_depth = 0;           /* group calls running, nested */
};

ValidationState &validation_state();
void validation_state_reset();

/* The active field call set for a scope and the previous one restored after. */
class ActiveFieldCall {
  public:
    explicit ActiveFieldCall(const FIELD_CALL &call) : saved_(validation_state().active_field)
    {
        validation_state().active_field = call;
        ++validation_state().active_field_depth;
    }
    ~ActiveFieldCall()
    {
        validation_state().active_field = saved_;
        --validation_state().active_field_depth;
    }
    ActiveFieldCall(const ActiveFieldCall &) = delete;
    ActiveFieldCall &operator=(const ActiveFieldCall &) = delete;

  private:
    FIELD_CALL saved_;
};

#endif
