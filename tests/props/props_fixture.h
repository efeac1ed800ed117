/*
 * props_fixture.h - common fixture of the property-system tests: a clean
 * model and property system with the built-in family installed, and a
 * small screen made current.
 */
#ifndef KORV_TEST_PROPS_FIXTURE_H
#define KORV_TEST_PROPS_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/model/screenstack.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"
#include "props_cells.h"

class PropsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        builder = std::make_unique<ScreenBuilder>();
        builder->screen()->name = sm_strdup("main.scr");
        model().current_screen = builder->screen();
        window_state().display_top = builder->screen();
    }
    void TearDown() override
    {
        builder.reset();
        props_reset();
        model_reset();
        messages_reset();
        smmem_reset();
        foundation_cells() = FoundationCells{};
        hook_cells() = HookCells{};
    }
    /* Space-0 id of an object of the fixture screen. */
    int id_of(void *object) { return sm_prop_objid_of(PROP_SPACE_API, object); }
    int screen_id() { return id_of(builder->screen()); }

    std::unique_ptr<ScreenBuilder> builder;
};

#endif
