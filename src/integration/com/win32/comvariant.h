/*
 * comvariant.h - calculator values into VARIANTs for automation arguments
 * and put values, and VARIANT results into texts.
 */
#ifndef KORV_INTEGRATION_COMVARIANT_H
#define KORV_INTEGRATION_COMVARIANT_H

#include <memory>
#include <vector>

#include "comobj.h"
#include "comvalue.h"

enum { SM_MALLOC_CODE = SM_MALLOC_MSG };

/* The VARIANTs that VT_BYREF arguments point into, cleared with the call. */
struct ComCells {
    std::vector<std::unique_ptr<VARIANT>> cells;
    ComCells() = default;
    ComCells(const ComCells &) = delete;
    ComCells &operator=(const ComCells &) = delete;
    ~ComCells()
    {
        for (auto &c : cells)
            VariantClear(c.get());
    }
};

/* The type an argument is passed as, by its parameter or by its value. */
VARTYPE sm_com_arg_type(const QPL_VALUE *value, const MEMBER_PARAM *param);
/* Builds the argument VARIANT (value null: an omitted argument): 0, or
 * SM_MALLOC_MSG, SM_MISMATCH_MSG, SM_FNUM_MSG. */
int sm_com_arg_variant(const QPL_VALUE *value, const MEMBER_PARAM *param, VARIANT *out, ComCells &cells);
/* The value into the data of a VARIANT of the type (VT_VARIANT: the whole
 * VARIANT, its type chosen from the value). */
int sm_com_value_to_variant(const QPL_VALUE *value, VARTYPE type, void *data);
/* A result or [out] VARIANT into the referenced field or variable (every
 * occurrence for an array): 0, SM_FNUM_MSG or SM_MISMATCH_MSG. */
int sm_com_variant_to_field(VARTYPE type, void *data, DATA_REF *ref);
/* The text of a result: interfaces become sub-objects of the owner (made
 * tells whether a new node was made), VT_NULL the empty text. */
HRESULT sm_com_result_text(VARIANT *value, OBJ_HEADER *owner, char **text, bool *made);

#endif
