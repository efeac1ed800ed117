/*
 * wwinstall.cpp - joins the word-wrap engine to the array and data-reference
 * layers below it, and makes its text functions callable from QPL.
 */

#include "arraystate.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldset.h"
#include "wwstate.h"

/* Also after the array's block was replaced: the engine follows it. */
void ww_reposition(ARRAY_INFO *info)
{
    if (info->scroll_method != ww_scroll_method)
        return;
    ww_array_moved(info);
    ww_elements_refresh(static_cast<WW_STATE *>(info->method_handle), false);
}

int ww_piece_write(FIELD_REC *first, int offset, const char *text, int length)
{
    DATA_REF ref{};
    int n = -1;
    if (dataref_of_widget(&ref, first->widget, 1, DR_WRITE))
        n = dataref_ww_write(&ref, text, length, offset);
    dataref_release(&ref, 0);
    return n == length ? 0 : -1;
}

int ww_initial_text_append(WIDGET_REC *w, const char *text, int length)
{
    DATA_REF ref{};
    if (!widget_ww_state(w) || !dataref_of_widget(&ref, w, 1, DR_WRITE)) {
        dataref_release(&ref, 0);
        return -1;
    }
    ++wrap_state().quiet;
    int n = dataref_ww_write(&ref, text, length, dataref_scroll_length(&ref));
    --wrap_state().quiet;
    dataref_release(&ref, 0);
    return n;
}

namespace {
const BuiltinRow builtins[] = {
    {"sm_ww_length(i)", builtin_fn(sm_ww_length), CALL_PROTO},
    {"sm_n_ww_length(s)", builtin_fn(sm_n_ww_length), CALL_PROTO},
    {"sm_ww_write(i,s,i)", builtin_fn(sm_ww_write), CALL_PROTO},
    {"sm_n_ww_write(s,s,i)", builtin_fn(sm_n_ww_write), CALL_PROTO},
};
} // namespace

void model_wrap_install()
{
    builtins_install(builtins);
}
