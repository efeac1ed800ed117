/*
 * com_fixture.h - the calculator installed for the call texts and argument
 * values, the COM status and id spaces clean for each test.
 */
#ifndef KORV_TEST_COM_FIXTURE_H
#define KORV_TEST_COM_FIXTURE_H

#include <gtest/gtest.h>

#include "comcall.h"
#include "installint.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/extobj.h"
#include "korv/model/modelstate.h"
#include "korv/props/cells.h"
#include "korv/qpl/qplinstall.h"
#include "korv/winstack/reset.h"
#include "qpl_cells.h"

class ComTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        qpl_reset();
        install_reset();
        qpl_install();
        qpl_model_cells_fill();
        com_status_reset();
    }
    void TearDown() override
    {
        com_status_reset();
        qpl_reset();
        install_reset();
        extobj_state_reset();
        props_reset();
        model_reset();
        messages_reset();
        smmem_reset();
    }
};

#endif
