/*
 * modelreset.cpp - the one place that resets every layer of the model; it
 * sits above all of them so that none has to include another to reset it.
 */
#include "korv/model/modelstate.h"

#include "arraystate.h"
#include "attrs.h"
#include "bits.h"
#include "korv/model/cursor.h"
#include "korv/model/containers.h"
#include "korv/model/datacells.h"
#include "korv/model/extobj.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/ldb.h"
#include "korv/model/numbers.h"
#include "korv/model/screenstack.h"
#include "korv/model/wrap.h"

void model_layers_reset()
{
    ldb_state_reset();
    saved_data_reset();
    window_state_reset();
    inquiry_state_reset();
    model() = ModelState{};
    data_state_reset();
    array_state_reset();
    bit_state_reset();
    number_state_reset();
    attr_state_reset();
    cursor_state_reset();
    fieldset_state_reset();
    wrap_state_reset();
    containers_reset();
    extobj_state_reset();
}
