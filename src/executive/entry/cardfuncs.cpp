/*
 * cardfuncs.cpp - a card's entry, exit, expose and hide functions as the
 * model's decks run them: the debugger told first, the Java handler before
 * entry and expose and after exit and hide, and the card's own function
 * (named by its edit) through the installed-function bridge.
 */
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/model.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "valstate.h"

namespace {
enum { LIST_TAB_CARD = 30, CALL_TAB_CARD = 30, DBG_CARD = 7 };

struct CardCall {
    int edit;          /* the edit naming the function */
    int debugger;      /* the debugger's event code */
    int java;          /* the Java event */
    bool java_before;  /* entry and expose tell Java first */
};
CardCall card_call(int call)
{
    switch (call) {
    case CARD_CALL_ENTRY: return {105, 4, 15, true};
    case CARD_CALL_EXIT: return {106, 5, 17, false};
    case CARD_CALL_EXPOSE: return {108, 6, 16, true};
    default: return {107, 7, 18, false};
    }
}

void tell_java(const CardCall &c, WIDGET_REC *card, FIELD_REC *tab, int reason)
{
    if (auto java = validation_state().cells.java_event)
        java(c.java, card, tab ? tab->field_no : 0, reason, 0);
}

void run_function(const CardCall &c, WIDGET_REC *card, FIELD_REC *tab, int reason)
{
    ValidationCells &v = validation_state().cells;
    const edit_item *edit = edit_find(obj_ext_chain(card), c.edit);
    if (!edit || !edit[2] || !v.func_lookup || !v.func_call)
        return;
    FNC_ENTRY *row = v.func_lookup(LIST_TAB_CARD, reinterpret_cast<const char *>(edit + 2));
    if (!row)
        return;
    auto objid = exec_cells().widget_objid;
    FIELD_CALL record{tab ? tab->field_no : 0, nullptr, 1, reason, objid ? objid(card) : 0};
    ActiveFieldCall active(record);
    v.func_call(CALL_TAB_CARD, row, 0, &record);
}
} // namespace

int card_function_run(WIDGET_REC *card, int call, int reason)
{
    if (!card)
        return 0;
    SCREEN_REC *screen = model().current_screen;
    int depth = sm_wcount();
    FIELD_REC *field = screen ? screen->cur_field : nullptr;
    FIELD_REC *tab = card->elements && card->elem_count > 0 ? &card->elements[0] : nullptr;
    CardCall c = card_call(call);
    if (auto debugger = validation_state().cells.debugger)
        debugger(DBG_CARD, c.debugger, tab, 0);
    if (c.java_before)
        tell_java(c, card, tab, reason);
    run_function(c, card, tab, reason);
    if (!c.java_before)
        tell_java(c, card, tab, reason);
    SCREEN_REC *now = model().current_screen;
    bool moved = now != screen || sm_wcount() != depth || (now && now->cur_field != field);
    return moved ? -1 : 0;
}
