/*
 * qplcallsvc.cpp - a QPL call that hands back its failure's message number,
 * and the depth of the running calls.
 */
#include "korv/qpl/qplcallsvc.h"

#include <new>

#include "qplrec.h"

int qpl_call_for_result(const char *text, QPL_VALUE *result)
{
    try {
        *result = QPL_VALUE{};
        result->type = QV_INT;
        if (qpl_call_into_value(text, result, CALL_QUIET) == 0)
            return 0;
        int code = result->type == QV_INT ? result->v.integer : SM_MALLOC;
        calc_value_free(result);
        *result = QPL_VALUE{};
        return code ? code : -1;
    } catch (const std::bad_alloc &) {
        return SM_MALLOC;
    }
}

int qpl_call_depth() { return qpl_state().depth; }
